// InstalledFontSource: where the names of the installed font faces come from.
// The converter asks fontconfig (FontconfigFontSource); tests hand in a fixed
// list, so that font lookups answer the same on every machine.
#pragma once

#include <string>
#include <utility>
#include <vector>

class InstalledFontSource {
public:
    virtual ~InstalledFontSource() = default;

    // Every face name the platform reports, in an order that stays the same
    // from run to run on one machine. Names may repeat; the caller filters.
    virtual std::vector<std::u16string> faceNames() const = 0;
};

class FixedFontSource final : public InstalledFontSource {
public:
    explicit FixedFontSource(std::vector<std::u16string> names) : names_(std::move(names)) {}

    std::vector<std::u16string> faceNames() const override { return names_; }

private:
    std::vector<std::u16string> names_;
};
