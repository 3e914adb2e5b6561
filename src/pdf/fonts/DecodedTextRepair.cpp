/*
 * Turns the values decoded for one character into clean UTF-8. QdPdfDecodedTextToUTF8 runs the
 * passes in a fixed order: the first folds code values in place and may lower the count, the
 * second encodes what is left into a zeroed buffer, and the third rewrites that buffer as
 * NUL-terminated text. The passes share no state beyond the arrays and counts handed to them.
 */
#include "pdf/fonts/DecodedTextRepair.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "foundation/QdDiagnostics.h"

namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool isHighSurrogate(uint32_t value) {
    return value >= 0xD800 && value <= 0xDBFF;
}
bool isLowSurrogate(uint32_t value) {
    return value >= 0xDC00 && value <= 0xDFFF;
}

// Reads as many values as `expected` holds without knowing how many exist, so callers must test
// the count first, as FixUnusualUnicodeMap does.
bool startsWith(const uint32_t* values, std::initializer_list<uint32_t> expected) {
    return std::equal(expected.begin(), expected.end(), values);
}

// Radicals and compatibility forms that a ToUnicode map lists beside the
// unified ideograph they stand for.
bool isCJKCompanion(uint32_t value) {
    return (value >= 0x2E80 && value <= 0x2EFF) || (value >= 0x2F00 && value <= 0x2FDF) ||
           (value >= 0xF900 && value <= 0xFAFF) || (value >= 0xFE30 && value <= 0xFE4F);
}

// Code point to UTF-8; the caller has ruled out surrogates and values above
// U+10FFFF.
int encodeUTF8(uint32_t codePoint, char* out) {
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits, the middle 6 and the low 6.
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 4;
}

// Bytes of the well-formed UTF-8 sequence that starts at `text`, 0 when
// none does (a stray continuation byte, an invalid lead, an overlong form,
// a surrogate, a value above U+10FFFF, or a sequence cut short). The NUL
// that ends the text is never a continuation byte, so no read passes it.
size_t wellFormedLength(const unsigned char* text) {
    const unsigned char lead = text[0];
    size_t length = 0;
    // Only the second byte ever has a narrower range than 80 to BF. After E0 or F0 a smaller one
    // would be an overlong form, after ED a larger one would encode a surrogate, and after F4 a
    // larger one would pass U+10FFFF. Leads C0 and C1 could start only overlong forms, so the
    // two-byte case begins at C2.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {
        // ASCII ends up here too; FixUnusualUTF8Text deals with it before calling.
        return 0;
    }
    if (text[1] < secondLow || text[1] > secondHigh) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (text[i] < 0x80 || text[i] > 0xBF) return 0;
    }
    return length;
}

}  // namespace

void FixUnusualUnicodeMap(uint32_t* values, int32_t* count) {
    if (!values || !count) return;
    debugLog("FixUnusualUnicodeMap: %d", *count);
    // The count must match exactly: a longer list that merely begins with these values is left
    // alone.
    if (*count == 4 && startsWith(values, {0x0009, 0x000D, 0x0020, 0x00A0})) {
        values[0] = 0x0020;
        *count = 1;
    } else if (*count == 3 && startsWith(values, {0x002D, 0x00AD, 0x2010})) {
        values[0] = 0x2010;
        *count = 1;
    } else if (*count == 1 && (isHighSurrogate(values[0]) || isLowSurrogate(values[0]))) {
        debugLog("FixUnusualUnicodeMap: 拦截非法孤立代理对 0x%X", values[0]);
        values[0] = kReplacementCharacter;
    } else if (*count == 1 && (values[0] == 0 || values[0] == 0xFFFF)) {
        debugLog("FixUnusualUnicodeMap: 拦截无效控制符 0x%X", values[0]);
        values[0] = kReplacementCharacter;
    }
}

int32_t QdPdfUTF162UTF8(const uint32_t* values, int32_t count, char* buffer, int32_t capacity) {
    if (!values || count <= 0 || !buffer || capacity <= 0) return 0;
    int32_t written = 0;
    for (int32_t i = values[0] == 0xFEFF ? 1 : 0; i < count; ++i) {
        uint32_t codePoint = values[i];
        // Tests the whole count, so a radical that is the only value survives: {0x2F00} is
        // encoded, while {0x4E00, 0x2F00} gives U+4E00 alone.
        if (count > 1 && isCJKCompanion(codePoint)) continue;
        if (isHighSurrogate(codePoint)) {
            if (i + 1 >= count || !isLowSurrogate(values[i + 1])) return 0;
            // The increment consumes the low half as well. D83D DE00 gives 0x10000 + (0x3D << 10)
            // + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (values[++i] - 0xDC00);
        } else if (isLowSurrogate(codePoint)) {
            // Encoded, it would be ill-formed UTF-8.
            continue;
        }
        // encodeUTF8 relies on this test and on the surrogate handling above.
        if (codePoint > 0x10FFFF) return 0;
        // A NUL would end the text early and cut off the values after it.
        if (codePoint == 0 || (codePoint >= 0xFFF0 && codePoint <= 0xFFFF)) continue;
        char bytes[4];
        const int length = encodeUTF8(codePoint, bytes);
        // `written` never exceeds `capacity`, so the subtraction cannot go negative, whereas a sum
        // could overflow. Bytes already written stay in the buffer although the answer is 0.
        if (length > capacity - written) return 0;
        std::memcpy(buffer + written, bytes, static_cast<size_t>(length));
        written += length;
    }
    return written;
}

void FixUnusualUTF8Text(char* text) {
    if (!text) return;
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    size_t read = 0;
    // Each branch writes at most as many bytes as it reads, so `write` never overtakes `read` and
    // the text can be cleaned in place.
    size_t write = 0;
    while (bytes[read] != 0) {
        const unsigned char byte = bytes[read];
        if (byte == 0x09 || byte == 0x0A || byte == 0x0D) {
            bytes[write++] = ' ';
            ++read;
        } else if (byte < 0x20) {
            ++read;
        } else if (byte < 0x80) {
            bytes[write++] = byte;
            ++read;
        } else if (const size_t length = wellFormedLength(bytes + read); length > 0) {
            // Source and target may overlap once something has been dropped, hence memmove.
            std::memmove(bytes + write, bytes + read, length);
            write += length;
            read += length;
        } else {
            // Skips a single byte, so that reading resumes at the very next one: C3 41 loses C3
            // but keeps the "A".
            ++read;
        }
    }
    bytes[write] = 0;
}

std::optional<std::string> QdPdfDecodedTextToUTF8(const uint32_t* values, int32_t count) {
    // Four bytes per value must fit the capacity argument.
    constexpr int32_t kMaxValues = (INT32_MAX - 1) / 4;
    if (!values || count < 1 || count > kMaxValues) return std::nullopt;
    // The folding writes into its array, so it works on a copy and leaves the caller's values
    // untouched.
    std::vector<uint32_t> repaired(values, values + count);
    FixUnusualUnicodeMap(repaired.data(), &count);
    if (count < 1) return std::nullopt;
    // The encoder writes no terminator and is told of count * 4 bytes only; the extra zero byte
    // ends the text for the pass that follows.
    std::vector<char> buffer(static_cast<size_t>(count) * 4 + 1, 0);
    if (QdPdfUTF162UTF8(repaired.data(), count, buffer.data(), count * 4) < 1) return std::nullopt;
    FixUnusualUTF8Text(buffer.data());
    // The length is taken from the NUL, since cleaning may have shortened the text. A lone U+0001
    // is encoded, then removed, and gives an empty string rather than nullopt.
    return std::string(buffer.data());
}
