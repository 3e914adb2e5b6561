// A property-list date: whole seconds since 1970-01-01 00:00:00 UTC.
#pragma once

#include <cstdint>

namespace Plist {

class Date {
public:
    // The current time.
    Date();
    explicit Date(int64_t secondsSince1970) : seconds_(secondsSince1970) {}

    // Takes the fields as UTC whatever the process's time zone is. Fields out
    // of their usual range carry over as a calendar normalises them (month 13
    // is January of the next year); raises Plist::Error when the resulting
    // year does not fit a broken-down time.
    void set(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second);

    int64_t secondsSince1970() const { return seconds_; }

    bool operator==(const Date&) const = default;

private:
    int64_t seconds_;
};

}  // namespace Plist
