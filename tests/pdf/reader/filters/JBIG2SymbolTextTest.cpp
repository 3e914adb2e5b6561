// Symbol dictionaries and text regions, through whole JBIG2 streams built
// here: Huffman-coded dictionaries whose height classes carry uncompressed
// collective bitmaps, and Huffman-coded text regions placing their symbols.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "JBIG2TestSupport.h"
#include "pdf/reader/filters/JBIG2HuffmanTables.h"

namespace jbig2_symbol_text_test {

namespace {

using namespace JBIG2HuffmanTables;

// A symbol as rows of '#' (black) and '.' (white).
using Symbol = std::vector<std::string>;

// Dictionary fields that a test changes; the rest is one height class of
// the given symbols (all of one height), exported as a whole.
struct DictionaryFields {
    uint32_t flags = 1 | (1 << 4);  // Huffman, width deltas with B.3
    int64_t exportedCount = -1;     // the number of new symbols
    int64_t newCount = -1;
    int64_t heightDelta = 0;          // 0: the symbols' height
    std::vector<int64_t> exportRuns;  // empty: left out 0, then all
};

Bytes symbolDictionary(const std::vector<Symbol>& symbols, const DictionaryFields& fields = {},
                       uint32_t inputCount = 0) {
    Bytes data;
    appendUInt16(data, fields.flags);
    appendUInt32(data,
                 static_cast<uint32_t>(fields.exportedCount >= 0 ? fields.exportedCount : symbols.size() + inputCount));
    appendUInt32(data, static_cast<uint32_t>(fields.newCount >= 0 ? fields.newCount : symbols.size()));
    BitWriter bits;
    if (!symbols.empty()) {
        const size_t height = symbols[0].size();
        bits.putValue(tableB4, fields.heightDelta ? fields.heightDelta : static_cast<int64_t>(height));
        size_t previousWidth = 0;
        std::string rows(height, '\0');
        std::vector<std::string> collective(height);
        for (const Symbol& symbol : symbols) {
            bits.putValue(tableB3, static_cast<int64_t>(symbol[0].size()) - static_cast<int64_t>(previousWidth));
            previousWidth = symbol[0].size();
            for (size_t y = 0; y < height; ++y) collective[y] += symbol[y];
        }
        bits.putOutOfBand(tableB3);
        bits.putValue(tableB1, 0);
        for (const std::string& row : collective) {
            bits.align();
            for (char pixel : row) bits.putBit(pixel == '#');
        }
        bits.align();
    }
    std::vector<int64_t> runs = fields.exportRuns;
    if (runs.empty()) runs = {0, static_cast<int64_t>(symbols.size() + inputCount)};
    for (int64_t run : runs) bits.putValue(tableB1, run);
    append(data, bits.bytes());
    return data;
}

// One text region instance: the symbol, and the S gap to the next one in
// its strip (the strip ends after its last instance).
struct Strip {
    int64_t deltaT;
    int64_t firstS;
    std::vector<uint32_t> ids;
    std::vector<int64_t> gaps;
};

struct TextFields {
    uint32_t width = 16, height = 16;
    int32_t x = 0, y = 0;
    uint32_t flags = 1 | (1 << 4);  // Huffman, top left, OR, no refinement
    int64_t firstDeltaT = 0;
    // The symbol ID table: 35 run-code lengths, then the run codes as
    // (bits, count), extra bits included.
    std::vector<uint32_t> runCodeLengths;
    std::vector<std::pair<uint32_t, uint32_t>> runCodes;
    std::vector<Strip> strips;
    int64_t instanceCount = -1;
};

// A symbol ID table giving every one of `count` symbols a code of `bits`
// bits (codes 0, 1, ... in order): run code `bits` has the only 1-bit run
// code, 0.
void defaultSymbolIdTable(TextFields& fields, uint32_t bits, uint32_t count) {
    fields.runCodeLengths.assign(35, 0);
    fields.runCodeLengths[bits] = 1;
    fields.runCodes.assign(count, {0, 1});
}

// The text region segment data; symbol IDs are written with `idBits` bits
// each (the table of defaultSymbolIdTable).
Bytes textRegion(const TextFields& fields, uint32_t idBits) {
    Bytes data;
    appendUInt32(data, fields.width);
    appendUInt32(data, fields.height);
    appendUInt32(data, static_cast<uint32_t>(fields.x));
    appendUInt32(data, static_cast<uint32_t>(fields.y));
    data.push_back(0);
    appendUInt16(data, fields.flags);
    appendUInt16(data, 0);
    size_t instances = 0;
    for (const Strip& strip : fields.strips) instances += strip.ids.size();
    appendUInt32(data, static_cast<uint32_t>(fields.instanceCount >= 0 ? fields.instanceCount : instances));
    BitWriter bits;
    for (uint32_t length : fields.runCodeLengths) bits.put(length, 4);
    for (auto [code, count] : fields.runCodes) bits.put(code, count);
    bits.align();
    bits.putValue(tableB11, fields.firstDeltaT);
    for (const Strip& strip : fields.strips) {
        bits.putValue(tableB11, strip.deltaT);
        bits.putValue(tableB6, strip.firstS);
        for (size_t i = 0; i < strip.ids.size(); ++i) {
            bits.put(strip.ids[i], idBits);
            if (i + 1 < strip.ids.size()) {
                bits.putValue(tableB8, strip.gaps[i]);
            } else {
                bits.putOutOfBand(tableB8);
            }
        }
    }
    append(data, bits.bytes());
    return data;
}

const std::vector<Symbol> kThreeSymbols = {
    {"#.", "##"},
    {"###", "#.#"},
    {"#", "#"},
};

// A 6 × 4 page with one dictionary (segment 1) and one immediate text
// region (segment 2) that uses it.
Bytes pageWithText(const Bytes& dictionary, const TextFields& text, uint32_t idBits, uint32_t width = 6,
                   uint32_t height = 4) {
    Bytes stream = pageInfo(width, height);
    append(stream, segment(1, 0, dictionary));
    append(stream, segment(2, 6, textRegion(text, idBits), {1}));
    return stream;
}

TEST(JBIG2SymbolDictionaryTest, CollectiveBitmapIsCutByWidthsAndPlaced) {
    TextFields text;
    text.width = 6;
    text.height = 4;
    defaultSymbolIdTable(text, 2, 3);
    // T = −1 + 2; each symbol starts right after the one before (gaps of 1).
    text.firstDeltaT = 1;
    text.strips = {{2, 0, {0, 1, 2}, {1, 1}}};
    const auto rows = pageRows(pageWithText(symbolDictionary(kThreeSymbols), text, 2), 6, 4);
    const std::vector<std::string> expected = {"......", "#.####", "###.##", "......"};
    EXPECT_EQ(rows, expected);
}

struct DictionaryFailure {
    const char* name;
    DictionaryFields fields;
    const char* message;
};

class JBIG2SymbolDictionaryFailureTest : public testing::TestWithParam<DictionaryFailure> {};

TEST_P(JBIG2SymbolDictionaryFailureTest, ReportsAndEndsTheStream) {
    ReportLog log;
    TextFields text;
    defaultSymbolIdTable(text, 2, 3);
    text.firstDeltaT = 1;
    text.strips = {{2, 0, {0}, {}}};
    const auto rows = pageRows(pageWithText(symbolDictionary(kThreeSymbols, GetParam().fields), text, 2), 6, 4);
    EXPECT_TRUE(log.contains(GetParam().message)) << GetParam().name;
    // Parsing ended with the dictionary: the text region drew nothing.
    EXPECT_EQ(rows, std::vector<std::string>(4, "......"));
}

DictionaryFields withRuns(std::vector<int64_t> runs, int64_t exported = -1) {
    DictionaryFields fields;
    fields.exportRuns = std::move(runs);
    fields.exportedCount = exported;
    return fields;
}

DictionaryFields withFlags(uint32_t flags) {
    DictionaryFields fields;
    fields.flags = flags;
    return fields;
}

DictionaryFields withCounts(int64_t exported, int64_t newCount) {
    DictionaryFields fields;
    fields.exportedCount = exported;
    fields.newCount = newCount;
    return fields;
}

INSTANTIATE_TEST_SUITE_P(Cases, JBIG2SymbolDictionaryFailureTest,
                         testing::Values(DictionaryFailure{"one exported more than declared", withRuns({0, 3}, 2),
                                                           "Too many exported symbols in JBIG2 symbol dictionary"},
                                         DictionaryFailure{"a run past the symbols", withRuns({1, 3}),
                                                           "Too many exported symbols in JBIG2 symbol dictionary"},
                                         DictionaryFailure{"fewer exported than declared", withRuns({1, 2}),
                                                           "Too few symbols in JBIG2 symbol dictionary"},
                                         DictionaryFailure{"height table from a missing code table",
                                                           withFlags(1 | (1 << 4) | (3 << 2)),
                                                           "Missing code table in JBIG2 symbol dictionary"},
                                         DictionaryFailure{"more symbols in the class than declared", withCounts(2, 2),
                                                           "Too many symbols in JBIG2 symbol dictionary"},
                                         // Counts size the symbol array and the ID contexts: refused before
                                         // anything is allocated.
                                         DictionaryFailure{"new symbols past the bound", withCounts(3, (1 << 20) + 1),
                                                           "Too many input symbols in JBIG2 symbol dictionary"},
                                         DictionaryFailure{"exported symbols past the bound", withCounts(0xFFFFFFFF, 3),
                                                           "Too many exported symbols in JBIG2 symbol dictionary"}),
                         [](const testing::TestParamInfo<DictionaryFailure>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(JBIG2SymbolDictionaryTest, NegativeHeightDeltaFails) {
    ReportLog log;
    Bytes data;
    appendUInt16(data, 1 | (1 << 2));  // height deltas with B.5, which has negative values
    appendUInt32(data, 0);
    appendUInt32(data, 1);
    BitWriter bits;
    bits.putValue(tableB5, -1);
    append(data, bits.bytes());
    Bytes stream = pageInfo(4, 4);
    append(stream, segment(1, 0, data));
    pageRows(stream, 4, 4);
    EXPECT_TRUE(log.contains("Bad delta-height value in JBIG2 symbol dictionary"));
}

TEST(JBIG2SymbolDictionaryTest, DictionaryWithoutNewSymbolsExportsCopiesOfItsInput) {
    // Dictionary 2 refers to 1 and re-exports its three symbols; the text
    // region uses 2 only, after 1 is gone from its reach.
    Bytes stream = pageInfo(6, 4);
    append(stream, segment(1, 0, symbolDictionary(kThreeSymbols)));
    DictionaryFields reexport;
    reexport.exportRuns = {0, 3};
    append(stream, segment(2, 0, symbolDictionary({}, reexport, 3), {1}));
    TextFields text;
    defaultSymbolIdTable(text, 2, 3);
    text.firstDeltaT = 1;
    text.strips = {{2, 1, {1}, {}}};
    append(stream, segment(3, 6, textRegion(text, 2), {2}));
    const std::vector<std::string> expected = {"......", ".###..", ".#.#..", "......"};
    EXPECT_EQ(pageRows(stream, 6, 4), expected);
}

struct Placement {
    const char* name;
    uint32_t flags;
    std::vector<std::string> expected;
};

class JBIG2TextPlacementTest : public testing::TestWithParam<Placement> {};

// Symbol 1 ("###" over "#.#") placed at T = 2, S = 1, then symbol 0 after a
// gap of 1, by reference corner and transposition.
TEST_P(JBIG2TextPlacementTest, PlacesSymbolsByCornerAndTransposition) {
    TextFields text;
    text.width = 6;
    text.height = 6;
    text.flags = GetParam().flags;
    defaultSymbolIdTable(text, 2, 3);
    text.firstDeltaT = 1;
    text.strips = {{3, 1, {1, 0}, {1}}};
    EXPECT_EQ(pageRows(pageWithText(symbolDictionary(kThreeSymbols), text, 2, 6, 6), 6, 6), GetParam().expected)
        << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JBIG2TextPlacementTest,
    testing::Values(
        // Corner bits 4–5, transposed bit 6.
        Placement{
            "bottom left: bottom row at T", 1 | (0 << 4), {"......", ".####.", ".#.###", "......", "......", "......"}},
        Placement{"top left: top row at T", 1 | (1 << 4), {"......", "......", ".####.", ".#.###", "......", "......"}},
        Placement{"bottom right", 1 | (2 << 4), {"......", ".####.", ".#.###", "......", "......", "......"}},
        Placement{"top right", 1 | (3 << 4), {"......", "......", ".####.", ".#.###", "......", "......"}},
        // Transposed: S runs down, T across; a left corner puts the left
        // column at T, a right corner the right column.
        Placement{"transposed top left",
                  1 | (1 << 4) | (1 << 6),
                  {"......", "..###.", "..#.#.", "..#...", "..##..", "......"}},
        Placement{"transposed bottom left",
                  1 | (0 << 4) | (1 << 6),
                  {"......", "..###.", "..#.#.", "..#...", "..##..", "......"}},
        Placement{"transposed top right: right column at T",
                  1 | (3 << 4) | (1 << 6),
                  {"......", "###...", "#.#...", ".#....", ".##...", "......"}},
        Placement{"transposed bottom right",
                  1 | (2 << 4) | (1 << 6),
                  {"......", "###...", "#.#...", ".#....", ".##...", "......"}},
        // SBDSOFFSET 0b11111 is −1: the second symbol overlaps the first's
        // last column.
        Placement{
            "S offset −1", 1 | (1 << 4) | (0x1F << 10), {"......", "......", ".###..", ".#.##.", "......", "......"}}),
    [](const testing::TestParamInfo<Placement>& info) { return "Case" + std::to_string(info.index); });

TEST(JBIG2TextRegionTest, FirstRunRepeatingThePreviousLengthRepeatsZero) {
    // Four symbols of widths 1 to 4. Run code 1 (value 1) gets code 0, run
    // code 32 (repeat the previous length 3 to 6 times) code 1: the first
    // run repeats 0 three times, so only symbol 3 has a code ("0").
    const std::vector<Symbol> symbols = {{"#"}, {"##"}, {"###"}, {"####"}};
    TextFields text;
    text.width = 6;
    text.height = 1;
    text.runCodeLengths.assign(35, 0);
    text.runCodeLengths[1] = 1;
    text.runCodeLengths[32] = 1;
    text.runCodes = {{0b100, 3}, {0, 1}};  // run 32 with extra bits 00, then run 1
    text.firstDeltaT = 1;
    text.strips = {{1, 1, {0}, {}}};
    Bytes stream = pageInfo(6, 1);
    append(stream, segment(1, 0, symbolDictionary(symbols)));
    append(stream, segment(2, 6, textRegion(text, 1), {1}));
    EXPECT_EQ(pageRows(stream, 6, 1), std::vector<std::string>{".####."});
}

TEST(JBIG2TextRegionTest, InvalidSymbolNumberDrawsNothingButCounts) {
    ReportLog log;
    TextFields text;
    text.width = 6;
    text.height = 4;
    defaultSymbolIdTable(text, 2, 3);
    text.firstDeltaT = 1;
    // ID 3 has no symbol (and no code: the table gives none past 2); its
    // instance still counts, so the strip's second instance is the last.
    text.strips = {{2, 0, {3, 2}, {2}}};
    const auto rows = pageRows(pageWithText(symbolDictionary(kThreeSymbols), text, 2), 6, 4);
    EXPECT_TRUE(log.contains("Invalid symbol number in JBIG2 text region"));
    const std::vector<std::string> expected = {"......", "..#...", "..#...", "......"};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2TextRegionTest, PositionsBeyond32BitsLandOutsideAndComeBack) {
    // A first S of 2^32 + 2 puts the first symbol far outside; a gap of
    // −2^32 + 2 brings the second back to S = 4. Summed in 32 bits, the first
    // would wrap onto the page at S = 2.
    const int64_t far = (int64_t{1} << 32) + 2;
    TextFields text;
    text.width = 6;
    text.height = 4;
    defaultSymbolIdTable(text, 2, 3);
    text.firstDeltaT = 1;
    text.strips = {{2, far, {2, 2}, {-far + 4}}};
    const auto rows = pageRows(pageWithText(symbolDictionary(kThreeSymbols), text, 2), 6, 4);
    const std::vector<std::string> expected = {"......", "....#.", "....#.", "......"};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2TextRegionTest, MissingReferenceDropsTheRegion) {
    ReportLog log;
    TextFields text;
    defaultSymbolIdTable(text, 2, 3);
    text.firstDeltaT = 1;
    text.strips = {{2, 0, {0}, {}}};
    Bytes stream = pageInfo(6, 4);
    append(stream, segment(1, 0, symbolDictionary(kThreeSymbols)));
    append(stream, segment(2, 6, textRegion(text, 2), {1, 9}));
    EXPECT_EQ(pageRows(stream, 6, 4), std::vector<std::string>(4, "......"));
    EXPECT_TRUE(log.contains("Invalid segment reference in JBIG2 text region"));
}

TEST(JBIG2TextRegionTest, SpentBudgetEndsAHugeInstanceCountAtOnce) {
    ReportLog log;
    Bytes stream = pageInfo(4, 4);
    append(stream, segment(1, 0, symbolDictionary(kThreeSymbols)));
    // Arithmetic-coded regions without instances spend all but 2^14 − 10 or
    // so of the budget of 2^30; the last claims 2^32 − 1 instances of fill
    // data and ends when the rest is spent.
    const uint32_t side = 1 << 14;
    const uint32_t heights[5] = {side, side, side, side - 1, 4};
    for (uint32_t number = 2; number < 7; ++number) {
        Bytes data;
        appendUInt32(data, number < 6 ? side : 4);
        appendUInt32(data, heights[number - 2]);
        appendUInt32(data, 0);
        appendUInt32(data, 0);
        data.push_back(0);
        appendUInt16(data, 0);
        appendUInt32(data, number < 6 ? 0 : 0xFFFFFFFF);
        // Arithmetic data enough for the first strip's T.
        data.insert(data.end(), 16, 0);
        append(stream, segment(number, 6, data, {1}));
    }
    pageRows(stream, 4, 4);
    EXPECT_TRUE(log.contains("JBIG2 stream decodes too many pixels; the rest is dropped"));
}

}  // namespace

}  // namespace jbig2_symbol_text_test
