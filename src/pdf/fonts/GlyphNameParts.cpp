#include "pdf/fonts/GlyphNameParts.h"

#include <algorithm>

#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/reader/GlobalParams.h"

namespace {

constexpr uint32_t kMaxUnicode = 0x10FFFF;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of 4 to 6 hex digits; 0 for anything else or a value past
// Unicode or among the surrogates.
uint32_t hexCodePoint(std::string_view digits) {
    if (digits.size() < 4 || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), isHexDigit)) return 0;
    uint32_t value = 0;
    for (const char c : digits) value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    return value > kMaxUnicode || (value >= 0xD800 && value <= 0xDFFF) ? 0 : value;
}

uint32_t unicodeOfPart(std::string_view part, const GlobalParams& params) {
    if (const uint32_t known = params.unicodeForGlyphName(part)) return known;
    if (part.size() == 7 && part.starts_with("uni")) return hexCodePoint(part.substr(3));
    if (part.starts_with('u')) return hexCodePoint(part.substr(1));
    return 0;
}

}  // namespace

std::vector<uint32_t> unicodeOfGlyphNameParts(std::string_view name, const GlobalParams& params) {
    if (name.find_first_of("._") == std::string_view::npos) return {};
    const std::string_view base = name.substr(0, name.find('.'));
    std::vector<uint32_t> values;
    for (size_t start = 0; start <= base.size();) {
        const size_t end = std::min(base.find('_', start), base.size());
        const uint32_t value = end > start ? unicodeOfPart(base.substr(start, end - start), params) : 0;
        if (value == 0 || values.size() == PdfCodeToUnicodeMap::kMaxUnitsPerCode) return {};
        values.push_back(value);
        start = end + 1;
    }
    return values;
}

uint32_t unicodeOfSizedSignName(std::string_view name, const GlobalParams& params) {
    for (const std::string_view size : {"Bigg", "bigg", "Big", "big", "display", "text"}) {
        if (name.size() > size.size() && name.ends_with(size)) {
            return params.unicodeForGlyphName(name.substr(0, name.size() - size.size()));
        }
    }
    return 0;
}
