// ASCIIHexDecode, ASCII85Decode and RunLengthDecode, and the names under
// which the filter table finds each decoder.
#include <gtest/gtest.h>

#include <string>

#include "FilterTestSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"

namespace simple_filters_test {

namespace {

// A pair of encoded text and the bytes it must decode to, shared by the ASCIIHex and ASCII85
// tables. An empty list means that the text must deliver nothing, not that the check is left out.
struct TextCase {
    const char* encoded;
    Bytes decoded;
};

// Without ">" the end of the data closes the text the same way: no byte is
// made up after a complete pair, and a digit left alone is completed with 0.
TEST(ASCIIHexStream, DecodesPairsUpToTheEnd) {
    // White space may fall between the two digits of a pair, as in " 4 \n1\t>", which is still
    // 0x41. Digits behind ">" are ignored, so "4142>4344" stops after 0x42.
    const TextCase cases[] = {
        {" 4 \n1\t>", {0x41}}, {"414>", {0x41, 0x40}},
        {"7>", {0x70}},        {"a0fF\v\f\r9c>", {0xa0, 0xff, 0x9c}},
        {">41", {}},           {"", {}},
        {"41", {0x41}},        {"41 ", {0x41}},
        {"414", {0x41, 0x40}}, {"4142>4344", {0x41, 0x42}},
    };
    // Created before the loop so that it covers the whole table: neither an odd digit nor a
    // missing ">" may be reported as an error.
    const ReportLog log;
    for (const TextCase& c : cases) EXPECT_EQ(decodeWith("ASCIIHexDecode", bytesOf(c.encoded)), c.decoded) << c.encoded;
    EXPECT_TRUE(log.messages().empty());
}

TEST(ASCIIHexStream, ReportsIllegalCharactersAndCountsThemAsZero) {
    const ReportLog log;
    // The bad character keeps its place in the pair as a 0 digit: "G1" gives 0x01. If it were
    // skipped, the 1 would become the high digit and the result would be 0x10. The message shows
    // the character code in hex, 0x47 for "G".
    EXPECT_EQ(decodeWith("AHx", bytesOf("G1>")), (Bytes{0x01}));
    EXPECT_TRUE(log.contains("Illegal character <47> in ASCIIHex stream"));
    EXPECT_EQ(decodeWith("AHx", bytesOf("4z>")), (Bytes{0x40}));
}

TEST(ASCII85Stream, DecodesGroupsZerosAndPartialGroups) {
    // Five characters give four bytes, and a last group of n + 1 characters gives n, so "@:E" is
    // "ab" and a lone "@" gives nothing. "z" stands for a whole group of four zero bytes, and
    // "s8W-!" is the largest group value, 0xffffffff.
    const TextCase cases[] = {
        {"87cURD_*#TDfTZ)+T~>", bytesOf("Hello, world!")},
        {"87cUR D_*#T\nDfTZ)\r+T\t~>", bytesOf("Hello, world!")},
        {"z@:E^~>", {0, 0, 0, 0, 'a', 'b', 'c'}},
        {"zz~>", Bytes(8, 0)},
        {"@:E^~>", bytesOf("abc")},
        {"@:E^", bytesOf("abc")},
        {"@:E", bytesOf("ab")},
        {"@:E~>", bytesOf("ab")},
        {"@:", bytesOf("a")},
        {"@", {}},
        {"s8W-!~>", Bytes(4, 0xff)},
        {"~>@:E^", {}},
        {"", {}},
    };
    for (const TextCase& c : cases) EXPECT_EQ(decodeWith("ASCII85Decode", bytesOf(c.encoded)), c.decoded) << c.encoded;
}

// A small encoder, so that every length of the last group is covered.
std::string ascii85(const Bytes& data) {
    std::string text;
    for (size_t i = 0; i < data.size(); i += 4) {
        const size_t n = std::min<size_t>(4, data.size() - i);
        uint32_t value = 0;
        // A short last group is filled with zero bytes at its low end, so the value is built from
        // four bytes at every length.
        for (size_t j = 0; j < 4; ++j) value = value << 8 | (j < n ? data[i + j] : 0);
        char group[5];
        // The remainders come lowest digit first, so the group is filled from its back.
        for (int j = 4; j >= 0; --j) {
            group[j] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        // Cutting the group to n + 1 characters rounds its value down, so the decoder has to fill
        // the gap with high digits. The single byte 0x61 becomes "@/"; filled with zero digits,
        // that would read back as 0x60.
        text.append(group, n + 1);
    }
    return text;
}

TEST(ASCII85Stream, RoundTripsEveryLengthOfTheLastGroup) {
    for (size_t length = 0; length <= 13; ++length) {
        Bytes data;
        // From i = 7 on the unsigned subtraction wraps, and the cast keeps the low byte: 247 - 259
        // becomes 0xf4.
        for (size_t i = 0; i < length; ++i) data.push_back(static_cast<uint8_t>(0xf7 - 37 * i));
        EXPECT_EQ(decodeWith("A85", bytesOf(ascii85(data) + "~>")), data) << length;
        EXPECT_EQ(decodeWith("A85", bytesOf(ascii85(data))), data) << length;
    }
}

// A run cut short by the end of the data gives only the bytes it has.
TEST(RunLengthStream, DecodesLiteralAndRepeatedRuns) {
    // A length byte below 128 copies that many bytes plus one; above 128 it repeats the next byte
    // 257 minus length times, so 0xfe gives three and 129 gives 128. 128 itself ends the data,
    // which is why "z" is not delivered.
    const std::pair<Bytes, Bytes> cases[] = {
        {{2, 'a', 'b', 'c', 0xfe, 'x', 128}, bytesOf("abcxxx")},
        {{0, 'q', 128, 0, 'z'}, bytesOf("q")},
        {{129, 7}, Bytes(128, 7)},
        {{255, 9, 0, 1}, {9, 9, 1}},
        {{4, 'a', 'b'}, bytesOf("ab")},
        {{0xfd}, {}},
        {{}, {}},
    };
    for (const auto& [encoded, decoded] : cases) EXPECT_EQ(decodeWith("RunLengthDecode", encoded), decoded);
}

TEST(RunLengthStream, DeliversLongDataAcrossRuns) {
    Bytes encoded;
    Bytes expected;
    // Each round is one literal and one repeated run, both of the longest length, 128, for 76800
    // decoded bytes in all. No end byte follows, so the end of the data has to finish the last
    // run.
    for (int run = 0; run < 300; ++run) {
        encoded.push_back(127);
        for (int i = 0; i < 128; ++i) {
            encoded.push_back(static_cast<uint8_t>(run + i));
            expected.push_back(static_cast<uint8_t>(run + i));
        }
        encoded.insert(encoded.end(), {0x81, static_cast<uint8_t>(run)});
        expected.insert(expected.end(), 128, static_cast<uint8_t>(run));
    }
    EXPECT_EQ(decodeWith("RL", encoded), expected);
}

TEST(FilterTable, FindsEachDecoderByNameAndAbbreviation) {
    const struct {
        const char* name;
        StreamKind kind;
    } cases[] = {
        {"ASCIIHexDecode", StreamKind::ASCIIHex},
        {"AHx", StreamKind::ASCIIHex},
        {"ASCII85Decode", StreamKind::ASCII85},
        {"A85", StreamKind::ASCII85},
        {"LZWDecode", StreamKind::LZW},
        {"LZW", StreamKind::LZW},
        {"RunLengthDecode", StreamKind::RunLength},
        {"RL", StreamKind::RunLength},
        {"FlateDecode", StreamKind::Flate},
        {"Fl", StreamKind::Flate},
    };
    for (const auto& c : cases) EXPECT_EQ(makeFilter(c.name, {})->streamKind(), c.kind) << c.name;

    const ReportLog log;
    // Names are matched by case, and an unknown one still yields a stream, of kind Other, beside
    // the report.
    EXPECT_EQ(makeFilter("flatedecode", {})->streamKind(), StreamKind::Other);
    EXPECT_TRUE(log.contains("Unknown filter 'flatedecode'"));
}

TEST(FilterTable, ChainsFiltersInArrayOrder) {
    PdfObjectValue dictionary;
    dictionary.initDictionary(nullptr);
    PdfObjectValue filters;
    filters.initArray(nullptr);
    PdfObjectValue first;
    first.initName("AHx");
    PdfObjectValue second;
    second.initName("RL");
    // The first array item is applied first to the raw data, so the hex text is decoded before the
    // run lengths are read.
    filters.arrayValue()->addItem(std::move(first));
    filters.arrayValue()->addItem(std::move(second));
    dictionary.dictionaryValue()->addEntry("Filter", std::move(filters));
    // ASCIIHex over the RunLength data 1, "h", "i", 128.
    std::unique_ptr<Stream> chain =
        Stream::applyFilterChain(std::make_unique<MemStream>(bytesOf("01 68 69 80>"), PdfObjectValue()), dictionary);
    // The chain is held by its last filter, which pulls its input through the ones before it.
    EXPECT_EQ(chain->streamKind(), StreamKind::RunLength);
    EXPECT_EQ(readByChar(*chain), bytesOf("hi"));
}

TEST(FilterTable, DescribesTheChainForPostScript) {
    std::unique_ptr<Stream> hex = makeFilter("AHx", {});
    // The first argument is the PostScript language level and the second is put in front of the
    // text. A null result means that the filter can't be described at that level: hex needs level
    // 2, flate level 3.
    EXPECT_EQ(hex->postScriptFilter(1, "  "), nullptr);
    EXPECT_STREQ(hex->postScriptFilter(2, "  ")->data(), "  /ASCIIHexDecode filter\n");
    EXPECT_FALSE(hex->isBinaryContent(true));
    std::unique_ptr<Stream> lzw = makeFilter("LZW", {}, integerParameters({{"EarlyChange", 0}}));
    EXPECT_STREQ(lzw->postScriptFilter(2, "")->data(), "<< /EarlyChange 0 >> /LZWDecode filter\n");
    EXPECT_TRUE(lzw->isBinaryContent(false));
    std::unique_ptr<Stream> flate = makeFilter("Fl", {});
    EXPECT_EQ(flate->postScriptFilter(2, ""), nullptr);
    EXPECT_STREQ(flate->postScriptFilter(3, "")->data(), "<< >> /FlateDecode filter\n");
    // A predictor rules out the description even at level 3, where plain flate has one.
    EXPECT_EQ(makeFilter("Fl", {}, integerParameters({{"Predictor", 12}}))->postScriptFilter(3, ""), nullptr);
}

// What each decoder of the table answers of itself: its kind, whether
// PostScript has a filter for it, and whether its encoded data is binary
// (the text encodings' is not).
TEST(FilterTable, EachDecoderAnswersItsKindDescriptionAndContent) {
    struct Case {
        const char* name;
        StreamKind kind;
        bool describedForPostScript;
        bool binary;
    };
    const Case cases[] = {
        {"AHx", StreamKind::ASCIIHex, true, false},
        {"A85", StreamKind::ASCII85, true, false},
        {"LZW", StreamKind::LZW, true, true},
        {"RL", StreamKind::RunLength, true, true},
        {"CCF", StreamKind::CCITTFax, true, true},
        {"Fl", StreamKind::Flate, true, true},
        {"DCT", StreamKind::DCT, true, true},
        {"JPXDecode", StreamKind::JPX, false, true},
        {"JBIG2Decode", StreamKind::JBIG2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Stream> stream = makeFilter(c.name, {});
        EXPECT_EQ(stream->streamKind(), c.kind);
        // Asked at level 3 because flate has no description below it; a lower level would make its
        // row fail.
        EXPECT_EQ(stream->postScriptFilter(3, "") != nullptr, c.describedForPostScript);
        EXPECT_EQ(stream->isBinaryContent(false), c.binary);
    }
}

}  // namespace

}  // namespace simple_filters_test
