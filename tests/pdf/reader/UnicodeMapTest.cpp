/*
 * Checks how Unicode code points are turned into output bytes, both by table-driven maps and by
 * the UTF-8 and UCS-2 encoders. The tests create the resident maps, pick one by name and compare
 * the bytes it writes into a caller's buffer. The range tables are also checked directly, because
 * lookups depend on their order. Throughout, a count of 0 means that nothing was written, either
 * because the code point has no mapping or because the buffer is too small.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/reader/PdfUnicodeOutputMap.h"

namespace unicode_map_test {

namespace {

// The bytes a map writes for one code point into a buffer of `size`.
std::string mapped(const PdfUnicodeOutputMap& map, uint32_t unicode, int size = 8) {
    char buffer[8] = {};
    const int count = map.mapUnicode(unicode, buffer, size);
    return std::string(buffer, count);
}

// The reference points into an object held by maps, so the vector must outlive it. An unknown name
// throws, which fails the test instead of passing on a null reference.
const PdfUnicodeOutputMap& residentMap(const std::vector<PdfSharedRef<PdfUnicodeOutputMap>>& maps,
                                       const std::string& name) {
    for (const auto& map : maps) {
        if (map->name().data() == name) return *map;
    }
    throw std::runtime_error("no map " + name);
}

TEST(UnicodeMapTest, ResidentMapsAreTheSixEncodings) {
    const auto maps = createResidentUnicodeOutputMaps();
    struct Expected {
        const char* name;
        PdfUnicodeOutputMap::Kind kind;
        bool unicodeOutput;
    };
    const Expected expected[] = {
        {"Latin1", PdfUnicodeOutputMap::Kind::Ranges, false},
        {"ASCII7", PdfUnicodeOutputMap::Kind::Ranges, false},
        {"Symbol", PdfUnicodeOutputMap::Kind::Ranges, false},
        {"ZapfDingbats", PdfUnicodeOutputMap::Kind::Ranges, false},
        {"UTF-8", PdfUnicodeOutputMap::Kind::Encoder, true},
        {"UCS-2", PdfUnicodeOutputMap::Kind::Encoder, true},
    };
    // The loop below runs over maps but also indexes expected, so the sizes must agree before it
    // starts. The order of the maps is part of the check.
    ASSERT_EQ(maps.size(), std::size(expected));
    for (size_t i = 0; i < maps.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(maps[i]->name().data(), expected[i].name);
        EXPECT_EQ(maps[i]->kind(), expected[i].kind);
        EXPECT_EQ(maps[i]->isUnicodeOutput(), expected[i].unicodeOutput);
    }
}

// The lookup searches the tables by halves, so each must be sorted and its
// ranges disjoint.
TEST(UnicodeMapTest, RangeTablesAreSortedAndDisjoint) {
    struct Table {
        const char* name;
        std::span<const PdfUnicodeRange> ranges;
        size_t count;
    };
    const Table tables[] = {
        {"Latin1", latin1UnicodeRanges(), 60},
        {"ASCII7", ascii7UnicodeRanges(), 131},
        {"Symbol", symbolUnicodeRanges(), 121},
        {"ZapfDingbats", zapfDingbatsUnicodeRanges(), 30},
    };
    for (const Table& table : tables) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.ranges.size(), table.count);
        for (size_t i = 0; i < table.ranges.size(); ++i) {
            const PdfUnicodeRange& range = table.ranges[i];
            // A range may hold a single code point, where first equals last, but never runs
            // backwards.
            EXPECT_LE(range.first, range.last) << i;
            EXPECT_GE(range.byteCount, 1) << i;
            // Three bytes are enough for the longest replacements, such as "ffl" for U+FB04.
            EXPECT_LE(range.byteCount, 3) << i;
            // The last code of the range still fits the byte count.
            EXPECT_LT(uint64_t{range.code} + (range.last - range.first), uint64_t{1} << (8 * range.byteCount)) << i;
            if (i > 0) {
                // The comparison is strict because both ends belong to a range: one ending at 5
                // may be followed by one starting at 6, but not at 5.
                EXPECT_LT(table.ranges[i - 1].last, range.first) << i;
            }
        }
    }
}

// The cases mix single bytes, replacements of several characters and code points without a
// mapping, which give an empty string. Two encoder maps close the list: U+20AC becomes three bytes
// in UTF-8, but the two bytes 20 AC in UCS-2.
TEST(UnicodeMapTest, RangeMapsWriteTheirCodes) {
    const auto maps = createResidentUnicodeOutputMaps();
    struct Case {
        const char* map;
        uint32_t unicode;
        std::string bytes;
    };
    const Case cases[] = {
        {"Latin1", 0x000A, "\x0A"},       {"Latin1", 0x000D, "\x0D"},       {"Latin1", 0x0041, "A"},
        {"Latin1", 0x00A0, " "},          {"Latin1", 0x00E9, "\xE9"},       {"Latin1", 0x00FF, "\xFF"},
        {"Latin1", 0x010D, "c"},          {"Latin1", 0xFB04, "ffl"},        {"Latin1", 0xFB05, "st"},
        {"Latin1", 0xFB06, "st"},         {"Latin1", 0x0009, ""},           {"Latin1", 0x0100, ""},
        {"Latin1", 0x10FFFF, ""},         {"ASCII7", 0x005F, "_"},          {"ASCII7", 0x007E, "~"},
        {"ASCII7", 0x00A6, "|"},          {"ASCII7", 0x00A9, "(c)"},        {"ASCII7", 0x00AE, "(R)"},
        {"ASCII7", 0x00B7, "*"},          {"ASCII7", 0x00E9, "e"},          {"ASCII7", 0xFB01, "fi"},
        {"ASCII7", 0x007F, ""},           {"Symbol", 0x0021, "!"},          {"Symbol", 0x0022, ""},
        {"Symbol", 0x03B1, "a"},          {"Symbol", 0x2200, "\x22"},       {"Symbol", 0xF8F0, "\xEB"},
        {"Symbol", 0xF8F5, "\xF4"},       {"Symbol", 0xF8FE, "\xFE"},       {"Symbol", 0xF8FF, ""},
        {"ZapfDingbats", 0x0020, " "},    {"ZapfDingbats", 0x2192, "\xD5"}, {"ZapfDingbats", 0x2195, "\xD7"},
        {"ZapfDingbats", 0x2469, "\xB5"}, {"ZapfDingbats", 0x25A0, "\x6E"}, {"ZapfDingbats", 0x2794, "\xD4"},
        {"ZapfDingbats", 0x27B0, ""},     {"ZapfDingbats", 0x27BE, "\xFE"}, {"UTF-8", 0x20AC, "\xE2\x82\xAC"},
        {"UCS-2", 0x20AC, "\x20\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapped(residentMap(maps, c.map), c.unicode), c.bytes) << c.map << " U+" << std::hex << c.unicode;
    }
}

// A replacement is written whole or not at all. "(c)" needs three bytes, so room for two gives an
// empty result rather than "(c".
TEST(UnicodeMapTest, TooSmallBufferGetsNothing) {
    const auto maps = createResidentUnicodeOutputMaps();
    EXPECT_EQ(mapped(residentMap(maps, "ASCII7"), 0x00A9, 2), "");
    EXPECT_EQ(mapped(residentMap(maps, "ASCII7"), 0x00A9, 3), "(c)");
    EXPECT_EQ(mapped(residentMap(maps, "Latin1"), 0x0041, 0), "");
}

// The cases stand on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and 10000.
// U+0080, for example, splits into the bits 00010 and 000000, giving C2 80. Values above 10FFFF
// are no code points and yield 0.
TEST(UnicodeMapTest, EncodeUTF8WritesTheShortestForm) {
    struct Case {
        uint32_t unicode;
        // U+0000 is one real byte, so its case builds the string from a count; a plain literal
        // would end at the zero and look like no output.
        std::string bytes;
    };
    const Case cases[] = {
        {0x0000, std::string(1, '\0')},
        {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},
        {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        char buffer[4];
        const int count = encodeUTF8(c.unicode, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, count), c.bytes) << std::hex << c.unicode;
        // For a count of 0 the check inside would pass a size of -1. For U+0000 it passes 0, which
        // must also write nothing.
        if (count > 0) {
            EXPECT_EQ(encodeUTF8(c.unicode, buffer, count - 1), 0) << "room for one byte less";
        }
    }
}

TEST(UnicodeMapTest, EncodeUCS2WritesTwoBytesBigEndian) {
    char buffer[2];
    // The buffer starts uninitialised, so the test stops here unless both bytes were written.
    ASSERT_EQ(encodeUCS2(0x03B1, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "\x03\xB1");
    // U+10000 does not fit in 16 bits, and it is refused rather than cut or written as a surrogate
    // pair.
    EXPECT_EQ(encodeUCS2(0x10000, buffer, 2), 0);
    EXPECT_EQ(encodeUCS2(0x0041, buffer, 1), 0);
}

}  // namespace

}  // namespace unicode_map_test
