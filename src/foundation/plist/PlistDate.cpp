#include "foundation/plist/PlistDate.h"

#include <chrono>
#include <limits>

#include "foundation/plist/PlistError.h"

namespace Plist {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDiv(int64_t value, int64_t divisor) {
    return value / divisor - (value % divisor < 0 ? 1 : 0);
}

// Days from 1970-01-01 to the first day of the month in the proleptic
// Gregorian calendar; month is 1 to 12, the year any 64-bit value that keeps
// the arithmetic far from overflow (our years come from 32-bit fields).
int64_t daysFromCivil(int64_t year, int64_t month) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// A broken-down time keeps its year as a 32-bit count from 1900; results
// outside that range are the ones the calendar cannot represent.
constexpr int64_t kFirstYear = int64_t{std::numeric_limits<int32_t>::min()} + 1900;
constexpr int64_t kLastYear = int64_t{std::numeric_limits<int32_t>::max()} + 1900;

}  // namespace

Date::Date()
    : seconds_(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                   .count()) {}

void Date::set(int32_t month, int32_t day, int32_t year, int32_t hour, int32_t minute, int32_t second) {
    const int64_t monthIndex = int64_t{month} - 1;
    const int64_t fullYear = int64_t{year} + floorDiv(monthIndex, 12);
    const int64_t monthOfYear = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const int64_t days = daysFromCivil(fullYear, monthOfYear) + (int64_t{day} - 1);
    const int64_t seconds = days * kSecondsPerDay + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
    const int64_t earliest = daysFromCivil(kFirstYear, 1) * kSecondsPerDay;
    const int64_t latest = daysFromCivil(kLastYear + 1, 1) * kSecondsPerDay - 1;
    if (seconds < earliest || seconds > latest) throw Error("Plist::Date::set() date invalid");
    seconds_ = seconds;
}

}  // namespace Plist
