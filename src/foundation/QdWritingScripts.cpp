#include "foundation/QdWritingScripts.h"

#include <utility>

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

constexpr CodeRange kWithoutBlanks[] = {
    {0x0E00, 0x0EFF},    // Thai, Lao
    {0x1000, 0x109F},    // Myanmar
    {0x1100, 0x11FF},    // Hangul Jamo
    {0x1780, 0x17FF},    // Khmer
    {0x2E80, 0x2FDF},    // CJK and Kangxi radicals
    {0x3000, 0x9FFF},    // CJK symbols, kana, Bopomofo, Hangul compatibility, CJK ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xA960, 0xA97F},    // Hangul Jamo extended A
    {0xAC00, 0xD7FF},    // Hangul syllables and Jamo extended B
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFFEF},    // full- and half-width forms
    {0x1B000, 0x1B16F},  // kana supplement and extension
    {0x20000, 0x3FFFF},  // supplementary ideographs
};

constexpr CodeRange kHangul[] = {
    {0x1100, 0x11FF},  // Hangul Jamo
    {0x3130, 0x318F},  // Hangul compatibility Jamo
    {0xA960, 0xA97F},  // Hangul Jamo extended A
    {0xAC00, 0xD7FF},  // Hangul syllables and Jamo extended B
    {0xFFA0, 0xFFDC},  // half-width Hangul
};

constexpr CodeRange kFullWidthLatin[] = {
    {0xFF10, 0xFF19},  // digits
    {0xFF21, 0xFF3A},  // capitals
    {0xFF41, 0xFF5A},  // small letters
};

constexpr CodeRange kRightToLeft[] = {
    {0x0590, 0x08FF},    // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic, Arabic supplements
    {0xFB1D, 0xFDFF},    // Hebrew and Arabic presentation forms A
    {0xFE70, 0xFEFE},    // Arabic presentation forms B
    {0x10800, 0x10FFF},  // right-to-left scripts of the supplementary plane
    {0x1E800, 0x1EFFF},  // Mende Kikakui, Adlam, Arabic mathematical letters
};

// Digits that read left to right inside right-to-left text.
constexpr CodeRange kRightToLeftDigits[] = {
    {0x0660, 0x0669},  // Arabic-Indic
    {0x06F0, 0x06F9},  // extended Arabic-Indic
};

// Signs of right-to-left scripts that separate or punctuate, taking the
// direction around them.
constexpr CodeRange kRightToLeftNeutral[] = {
    {0x060C, 0x060C},  // Arabic comma
    {0x066A, 0x066C},  // Arabic percent sign and separators
    {0xFD3E, 0xFD3F},  // ornate parentheses
};

constexpr CodeRange kCombiningMarks[] = {
    {0x0300, 0x036F},  // combining diacritical marks
    {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},  // Hebrew points
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},  // Arabic signs
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x08D3, 0x08FF}, {0xFB1E, 0xFB1E}, {0xFE20, 0xFE2F},
    {0x200C, 0x200D},  // joiners
};

template <size_t N>
bool inRanges(char32_t character, const CodeRange (&ranges)[N]) {
    for (const CodeRange& range : ranges) {
        if (character >= range.first && character <= range.last) return true;
    }
    return false;
}

// ASCII and Latin-1 punctuation and symbols, general punctuation, symbols
// and arrows, CJK punctuation, and the full-width signs.
bool isNeutral(char32_t character) {
    if (character < 0x80) return !((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z'));
    return character <= 0xBF || character == 0xD7 || character == 0xF7 ||
           (character >= 0x2000 && character <= 0x2BFF) || (character >= 0x3000 && character <= 0x303F) ||
           (character >= 0xFF00 && character <= 0xFF0F) || (character >= 0xFF1A && character <= 0xFF20) ||
           (character >= 0xFF3B && character <= 0xFF40) || (character >= 0xFF5B && character <= 0xFF65) ||
           character == 0xFEFF || character == 0xFFFD;
}

bool isDigit(char32_t character) {
    return (character >= '0' && character <= '9') || (character >= 0xFF10 && character <= 0xFF19) ||
           inRanges(character, kRightToLeftDigits);
}

size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool isWrittenWithoutBlanks(char32_t character) {
    return inRanges(character, kWithoutBlanks);
}

bool isHangul(char32_t character) {
    return inRanges(character, kHangul);
}

bool isHangulSyllable(char32_t character) {
    return character >= 0xAC00 && character <= 0xD7AF;
}

bool isFullWidthLatin(char32_t character) {
    return inRanges(character, kFullWidthLatin);
}

char32_t firstCodePoint(std::string_view text, size_t* length) {
    if (length) *length = text.empty() ? 0 : 1;
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t size = sequenceLength(lead);
    if (size == 0 || size > text.size()) return 0xFFFD;
    if (size == 1) return lead;
    char32_t value = lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        value = value << 6 | (next & 0x3F);
    }
    if (length) *length = size;
    return value;
}

bool isMostlyWrittenWithoutBlanks(std::string_view text) {
    int withoutBlanks = 0;
    int others = 0;
    while (!text.empty()) {
        size_t length = 0;
        const char32_t character = firstCodePoint(text, &length);
        (isWrittenWithoutBlanks(character) ? withoutBlanks : others) += 1;
        text.remove_prefix(length);
    }
    return withoutBlanks > 0 && 3 * withoutBlanks > others;
}

QdTextDirection directionOfText(std::string_view text) {
    int rightToLeft = 0;
    int leftToRight = 0;
    int digits = 0;
    while (!text.empty()) {
        size_t length = 0;
        const char32_t character = firstCodePoint(text, &length);
        text.remove_prefix(length);
        if (isDigit(character)) {
            ++digits;
        } else if (inRanges(character, kRightToLeftNeutral)) {
            continue;
        } else if (inRanges(character, kRightToLeft)) {
            ++rightToLeft;
        } else if (!isNeutral(character) && !inRanges(character, kCombiningMarks)) {
            ++leftToRight;
        }
    }
    if (rightToLeft > 0 || leftToRight > 0) {
        return rightToLeft > leftToRight ? QdTextDirection::RightToLeft : QdTextDirection::LeftToRight;
    }
    return digits > 0 ? QdTextDirection::Digits : QdTextDirection::Neutral;
}

bool isOnlyCombiningMarks(std::string_view text) {
    if (text.empty()) return false;
    while (!text.empty()) {
        size_t length = 0;
        if (!inRanges(firstCodePoint(text, &length), kCombiningMarks)) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string readBackwards(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> kMirrored[] = {
        {"(", ")"}, {")", "("}, {"[", "]"},           {"]", "["},           {"{", "}"},           {"}", "{"},
        {"<", ">"}, {">", "<"}, {"\u00AB", "\u00BB"}, {"\u00BB", "\u00AB"}, {"\u2039", "\u203A"}, {"\u203A", "\u2039"},
    };
    std::string reversed;
    reversed.reserve(text.size());
    while (!text.empty()) {
        size_t length = 0;
        firstCodePoint(text, &length);
        std::string_view character = text.substr(0, length);
        for (const auto& [from, to] : kMirrored) {
            if (character == from) {
                character = to;
                break;
            }
        }
        reversed.insert(0, character);
        text.remove_prefix(length);
    }
    return reversed;
}
