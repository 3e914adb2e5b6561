/*
 * Converts single bytes to Unicode through two small tables, and UTF-8 text back to bytes by
 * searching that same conversion, so both directions follow one set of tables. A text is handled
 * one character at a time, and the first one that is malformed or has no byte ends the conversion.
 */
#include "pdf/reader/PdfDocEncoding.h"

namespace {

// Where the encoding differs from Latin-1: 0x18..0x1F and 0x80..0xA0.
constexpr uint32_t kAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr uint32_t kHighCodes[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC,
};

// The smallest character that needs 1, 2, 3 or 4 bytes of UTF-8.
constexpr uint32_t kSmallestOfLength[4] = {0, 0x80, 0x800, 0x10000};

// One character of UTF-8 at `text[at]`, moving `at` past it; false for a
// malformed, overlong or surrogate sequence.
bool decodeUtf8(std::string_view text, size_t& at, uint32_t& code) {
    const auto lead = static_cast<uint8_t>(text[at++]);
    const int following = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (following < 0 || lead > 0xF4) return false;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 following bytes. E2 82
    // AC gives 2, then 0x82, then 0x20AC, which encodes as byte 0xA0.
    code = following == 0 ? lead : lead & (0x3F >> following);
    for (int i = 0; i < following; ++i, ++at) {
        if (at >= text.size() || (static_cast<uint8_t>(text[at]) & 0xC0) != 0x80) return false;
        code = code << 6 | (static_cast<uint8_t>(text[at]) & 0x3F);
    }
    return code >= kSmallestOfLength[following] && code < 0x110000 && (code < 0xD800 || code > 0xDFFF);
}

// Undefined bytes convert to 0 as well, but the upward search meets byte 0 first, so U+0000
// becomes 0x00. U+007F and U+00AD match no byte and fail.
bool encode(uint32_t code, char& byte) {
    for (int candidate = 0; candidate < 256; ++candidate) {
        if (pdfDocEncodingToUnicode(static_cast<uint8_t>(candidate)) == code) {
            byte = static_cast<char>(candidate);
            return true;
        }
    }
    return false;
}

}  // namespace

uint32_t pdfDocEncodingToUnicode(uint8_t byte) {
    if (byte >= 0x18 && byte <= 0x1F) return kAccents[byte - 0x18];
    if (byte >= 0x80 && byte <= 0xA0) return kHighCodes[byte - 0x80];
    if (byte == 0x7F || byte == 0xAD) return 0;
    return byte;
}

bool utf8ToPdfDocEncoding(std::string_view utf8, std::string& out) {
    // After a failure `out` keeps the characters converted before it.
    out.clear();
    for (size_t at = 0; at < utf8.size();) {
        uint32_t code;
        char byte;
        if (!decodeUtf8(utf8, at, code) || !encode(code, byte)) return false;
        out.push_back(byte);
    }
    return true;
}
