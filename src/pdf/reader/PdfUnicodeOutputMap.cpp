/*
 * Turns one Unicode code point at a time into the bytes of an output encoding. A map is backed
 * either by an encoder function or by a sorted range table, and mapUnicode uses the encoder when
 * there is one and otherwise searches the table. Table and encoders here share one contract: the
 * result is the number of bytes written, and 0 means that nothing was written.
 */
#include "pdf/reader/PdfUnicodeOutputMap.h"

#include <algorithm>

int encodeUTF8(uint32_t unicode, char* buffer, int size) {
    int count;
    if (unicode < 0x80)
        count = 1;
    else if (unicode < 0x800)
        count = 2;
    else if (unicode < 0x10000)
        count = 3;
    else if (unicode <= 0x10FFFF)
        count = 4;
    else
        return 0;
    if (size < count) return 0;
    if (count == 1) {
        buffer[0] = static_cast<char>(unicode);
        return 1;
    }
    static constexpr unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // U+20AC needs three bytes: the loop peels off six bits at a time from the end, giving AC and
    // 82, and the 2 that is left joins the lead mark E0 as E2.
    for (int i = count - 1; i > 0; --i) {
        buffer[i] = static_cast<char>(0x80 | (unicode & 0x3F));
        unicode >>= 6;
    }
    buffer[0] = static_cast<char>(kLeadMarks[count] | unicode);
    return count;
}

int encodeUCS2(uint32_t unicode, char* buffer, int size) {
    if (unicode > 0xFFFF || size < 2) return 0;
    buffer[0] = static_cast<char>(unicode >> 8);
    buffer[1] = static_cast<char>(unicode & 0xFF);
    return 2;
}

PdfUnicodeOutputMap::PdfUnicodeOutputMap(const char* name, bool unicodeOutput, std::span<const PdfUnicodeRange> ranges,
                                         PdfUnicodeEncoder encoder)
    : name_(name), unicodeOutput_(unicodeOutput), ranges_(ranges), encoder_(encoder) {}

PdfUnicodeOutputMap* PdfUnicodeOutputMap::fromRanges(const char* name, bool unicodeOutput,
                                                     std::span<const PdfUnicodeRange> ranges) {
    return new PdfUnicodeOutputMap(name, unicodeOutput, ranges, nullptr);
}

PdfUnicodeOutputMap* PdfUnicodeOutputMap::fromEncoder(const char* name, bool unicodeOutput, PdfUnicodeEncoder encoder) {
    return new PdfUnicodeOutputMap(name, unicodeOutput, {}, encoder);
}

int PdfUnicodeOutputMap::mapUnicode(uint32_t unicode, char* buffer, int size) const {
    if (encoder_) return encoder_(unicode, buffer, size);
    // The last range that starts at or before the code point.
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), unicode,
                                        [](uint32_t u, const PdfUnicodeRange& range) { return u < range.first; });
    // Also covers an empty table; without this check, after - 1 would point before the first
    // range.
    if (after == ranges_.begin()) return 0;
    const PdfUnicodeRange& range = *(after - 1);
    if (unicode > range.last || size < range.byteCount) return 0;
    // With first 0x100, code 0x8140 and two bytes, code point 0x105 gives 0x8145, stored from the
    // last byte back as 81 45.
    uint32_t code = range.code + (unicode - range.first);
    for (int i = range.byteCount - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>(code & 0xFF);
        code >>= 8;
    }
    return range.byteCount;
}

// Four maps use range tables and two use the encoders above; only those two are marked as Unicode
// output.
std::vector<PdfSharedRef<PdfUnicodeOutputMap>> createResidentUnicodeOutputMaps() {
    std::vector<PdfSharedRef<PdfUnicodeOutputMap>> maps;
    maps.emplace_back(PdfUnicodeOutputMap::fromRanges("Latin1", false, latin1UnicodeRanges()));
    maps.emplace_back(PdfUnicodeOutputMap::fromRanges("ASCII7", false, ascii7UnicodeRanges()));
    maps.emplace_back(PdfUnicodeOutputMap::fromRanges("Symbol", false, symbolUnicodeRanges()));
    maps.emplace_back(PdfUnicodeOutputMap::fromRanges("ZapfDingbats", false, zapfDingbatsUnicodeRanges()));
    maps.emplace_back(PdfUnicodeOutputMap::fromEncoder("UTF-8", true, encodeUTF8));
    maps.emplace_back(PdfUnicodeOutputMap::fromEncoder("UCS-2", true, encodeUCS2));
    return maps;
}
