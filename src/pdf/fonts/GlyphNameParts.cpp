#include "pdf/fonts/GlyphNameParts.h"

#include <algorithm>
#include <utility>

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

// The sizes the extension font names its signs by, with the extent of the
// sign in ems (the font's own metrics).
struct SignSize {
    std::string_view suffix;
    double top;
    double bottom;
    double integralBottom;
    bool isOperator;
};

constexpr SignSize kSignSizes[] = {
    {"Bigg", 0.04, -2.96, -2.96, false}, {"bigg", 0.04, -2.36, -2.36, false}, {"Big", 0.04, -1.76, -1.76, false},
    {"big", 0.04, -1.16, -1.16, false},  {"display", 0, -1.4, -2.222, true},  {"text", 0, -1, -1.111, true},
};

// The operators the extension font sizes whose glyph names name the sign
// between two terms ("union", "circleplus"): sized, each is the operator
// over a whole formula, which Unicode gives a character of its own.
constexpr std::pair<std::string_view, uint32_t> kLargeOperators[] = {
    {"union", 0x22C3},     {"intersection", 0x22C2}, {"logicaland", 0x22C0},
    {"logicalor", 0x22C1}, {"circleplus", 0x2A01},   {"circlemultiply", 0x2A02},
    {"circledot", 0x2A00}, {"unionsq", 0x2A06},      {"unionmulti", 0x2A04},
};

// The pieces the extension font stacks into a bar as tall as the formula
// needs, each 0.6 em high and hung from its origin like the signs.
constexpr std::pair<std::string_view, uint32_t> kBarPieces[] = {{"vextendsingle", 0x7C}, {"vextenddouble", 0x2016}};
constexpr GfxSignExtent kBarPieceExtent{0, -0.6, false};

const SignSize* sizeOfSignName(std::string_view name) {
    for (const SignSize& size : kSignSizes) {
        if (name.size() > size.suffix.size() && name.ends_with(size.suffix)) return &size;
    }
    return nullptr;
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
    for (const auto& [pieceName, unicode] : kBarPieces) {
        if (name == pieceName) return unicode;
    }
    const SignSize* size = sizeOfSignName(name);
    if (!size) return 0;
    const std::string_view sign = name.substr(0, name.size() - size->suffix.size());
    for (const auto& [operatorName, unicode] : kLargeOperators) {
        if (sign == operatorName) return unicode;
    }
    return params.unicodeForGlyphName(sign);
}

std::optional<GfxSignExtent> extentOfSizedSignName(std::string_view name, const GlobalParams& params) {
    for (const auto& piece : kBarPieces) {
        if (name == piece.first) return kBarPieceExtent;
    }
    const SignSize* size = sizeOfSignName(name);
    if (!size || unicodeOfSizedSignName(name, params) == 0) return std::nullopt;
    const bool integral = name.find("integral") != std::string_view::npos;
    return GfxSignExtent{size->top, integral ? size->integralBottom : size->bottom, size->isOperator};
}
