#include "QdWritingScripts.h"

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

size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool isWrittenWithoutBlanks(char32_t character) {
    for (const CodeRange& range : kWithoutBlanks) {
        if (character >= range.first && character <= range.last) return true;
    }
    return false;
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
