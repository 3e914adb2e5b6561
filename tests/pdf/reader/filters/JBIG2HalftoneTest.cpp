// Pattern dictionaries and halftone regions, through whole JBIG2 streams
// built here: the collective bitmap and the gray-scale bit-planes are
// arithmetic-coded with generic template 3 by the test's own encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "JBIG2TestSupport.h"
#include "MQTestEncoder.h"

namespace jbig2_halftone_test {

namespace {

// Rows of '#' and '.'.
using Drawing = std::vector<std::string>;

// The encoder's code word with the marker that ends arithmetic data, which
// the decoder reads ahead into.
Bytes finishCodeWord(MQTestEncoder& encoder) {
    Bytes word = encoder.finish();
    word.push_back(0xFF);
    word.push_back(0xAC);
    return word;
}

// Codes `picture` as a generic region of template 3 with the adaptive pixel
// (atX, atY); pixels where `skip` is '#' are not coded.
void encodeTemplate3(MQTestEncoder& encoder, const Drawing& picture, int atX, int atY, const Drawing* skip = nullptr) {
    const int height = static_cast<int>(picture.size());
    const int width = static_cast<int>(picture[0].size());
    auto pixel = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && picture[size_t(y)][size_t(x)] == '#' ? 1 : 0;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (skip && (*skip)[size_t(y)][size_t(x)] == '#') continue;
            int context = 0;
            for (int dx = -3; dx <= 1; ++dx) context = context << 1 | pixel(x + dx, y - 1);
            for (int dx = -4; dx <= -1; ++dx) context = context << 1 | pixel(x + dx, y);
            context = context << 1 | pixel(x + atX, y + atY);
            encoder.encode(context, pixel(x, y));
        }
    }
}

// A pattern dictionary of equal patterns, side by side in its collective
// bitmap, coded with template 3.
Bytes patternDictionary(const std::vector<Drawing>& patterns, uint32_t width, uint32_t height, int64_t grayMax = -1) {
    Bytes data;
    data.push_back(3 << 1);
    data.push_back(static_cast<uint8_t>(width));
    data.push_back(static_cast<uint8_t>(height));
    appendUInt32(data, static_cast<uint32_t>(grayMax >= 0 ? grayMax : patterns.size() - 1));
    if (patterns.empty()) return data;
    Drawing collective(height);
    for (const Drawing& pattern : patterns) {
        for (uint32_t y = 0; y < height; ++y) collective[y] += pattern[y];
    }
    MQTestEncoder encoder(1 << 10);
    encodeTemplate3(encoder, collective, -static_cast<int>(width), 0);
    const Bytes word = finishCodeWord(encoder);
    data.insert(data.end(), word.begin(), word.end());
    return data;
}

struct Grid {
    uint32_t regionWidth = 4, regionHeight = 4;
    uint32_t flags = 3 << 1;  // arithmetic, template 3, OR
    uint32_t width = 2, height = 2;
    int32_t x = 0, y = 0;
    uint32_t vectorX = 2 << 8, vectorY = 0;
};

// A halftone region whose cells take `grays` (rows of values), Gray-coded
// in `bitsPerValue` planes, most significant first.
Bytes halftoneRegion(const Grid& grid, const std::vector<std::vector<uint32_t>>& grays, uint32_t bitsPerValue,
                     const Drawing* skip = nullptr) {
    Bytes data;
    appendUInt32(data, grid.regionWidth);
    appendUInt32(data, grid.regionHeight);
    appendUInt32(data, 0);
    appendUInt32(data, 0);
    data.push_back(0);
    data.push_back(static_cast<uint8_t>(grid.flags));
    appendUInt32(data, grid.width);
    appendUInt32(data, grid.height);
    appendUInt32(data, static_cast<uint32_t>(grid.x));
    appendUInt32(data, static_cast<uint32_t>(grid.y));
    appendUInt16(data, grid.vectorX);
    appendUInt16(data, grid.vectorY);
    if (bitsPerValue == 0) return data;
    MQTestEncoder encoder(1 << 10);
    for (uint32_t j = bitsPerValue; j-- > 0;) {
        Drawing plane;
        for (const auto& row : grays) {
            std::string line;
            for (uint32_t gray : row) line += (((gray >> j) ^ (gray >> (j + 1))) & 1) ? '#' : '.';
            plane.push_back(line);
        }
        encodeTemplate3(encoder, plane, 2, -1, skip);
    }
    const Bytes word = finishCodeWord(encoder);
    data.insert(data.end(), word.begin(), word.end());
    return data;
}

const std::vector<Drawing> kFourPatterns = {
    {"..", ".."},
    {"#.", ".."},
    {"##", "##"},
    {".#", "#."},
};

Bytes halftonePage(const Bytes& patterns, const Bytes& halftone, uint32_t width = 4, uint32_t height = 4) {
    Bytes stream = pageInfo(width, height);
    append(stream, segment(1, 16, patterns));
    append(stream, segment(2, 22, halftone, {1}));
    return stream;
}

TEST(JBIG2HalftoneTest, CellsDrawThePatternsTheirGrayValuesSelect) {
    // Cell (n, m) at (2n, 2m): the vector (HRX, HRY) = (2, 0) pixels.
    Grid grid;
    grid.vectorX = 2 << 8;
    const auto rows =
        pageRows(halftonePage(patternDictionary(kFourPatterns, 2, 2), halftoneRegion(grid, {{1, 2}, {3, 0}}, 2)), 4, 4);
    const std::vector<std::string> expected = {"#.##", "..##", ".#..", "#..."};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2HalftoneTest, GridVectorTurnsTheGrid) {
    // (HRX, HRY) = (0, 2): cell (n, m) lands at (2m, −2n) + (0, 2).
    Grid grid;
    grid.vectorX = 0;
    grid.vectorY = 2 << 8;
    grid.y = 2 << 8;
    const auto rows =
        pageRows(halftonePage(patternDictionary(kFourPatterns, 2, 2), halftoneRegion(grid, {{1, 2}, {3, 0}}, 2)), 4, 4);
    const std::vector<std::string> expected = {"##..", "##..", "#..#", "..#."};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2HalftoneTest, GrayValuePastTheLastPatternDrawsNothing) {
    // Three patterns take 2 bits; the value 3 selects none.
    const std::vector<Drawing> three(kFourPatterns.begin(), kFourPatterns.begin() + 3);
    Grid grid;
    const auto rows =
        pageRows(halftonePage(patternDictionary(three, 2, 2), halftoneRegion(grid, {{3, 2}, {1, 3}}, 2)), 4, 4);
    const std::vector<std::string> expected = {"..##", "..##", "#...", "...."};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2HalftoneTest, OnePatternNeedsNoPlanes) {
    Grid grid;
    const auto rows =
        pageRows(halftonePage(patternDictionary({{"#.", ".#"}}, 2, 2), halftoneRegion(grid, {}, 0)), 4, 4);
    const std::vector<std::string> expected = {"#.#.", ".#.#", "#.#.", ".#.#"};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2HalftoneTest, SkippedCellsAreNotDecoded) {
    // The grid starts 2 pixels left of the region: column 0 lies wholly
    // outside and is skipped in every plane; its coded values would shift
    // the others if the decoder read them.
    Grid grid;
    grid.flags = (3 << 1) | (1 << 3);
    grid.width = 3;
    grid.x = -(2 << 8);
    const Drawing skip = {"#..", "#.."};
    const auto rows = pageRows(
        halftonePage(patternDictionary(kFourPatterns, 2, 2), halftoneRegion(grid, {{0, 2, 1}, {0, 3, 2}}, 2, &skip)), 4,
        4);
    const std::vector<std::string> expected = {"###.", "##..", ".###", "#.##"};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2HalftoneTest, CellsPartlyInsideAreNotSkipped) {
    // The grid starts 1 pixel left of the region: column 0 and column 2
    // (at x = 3) show one pixel column each and are decoded and drawn. The
    // skip test is in whole pixels: the pattern width is added to the
    // shifted position, not to the position in 1/256 pixel.
    Grid grid;
    grid.flags = (3 << 1) | (1 << 3);
    grid.width = 3;
    grid.x = -(1 << 8);
    const Drawing skip = {"...", "..."};
    const auto rows = pageRows(
        halftonePage(patternDictionary(kFourPatterns, 2, 2), halftoneRegion(grid, {{2, 1, 3}, {1, 0, 2}}, 2, &skip)), 4,
        4);
    const std::vector<std::string> expected = {"##..", "#..#", "...#", "...#"};
    EXPECT_EQ(rows, expected);
}

TEST(JBIG2HalftoneTest, GridPositionsAreSummedBeyond32Bits) {
    // Every cell lies far right of the region. Summed in 32 bits, cell
    // 32769's x (HGX + 32769 × 65535) would wrap to 256, pixel 1.
    Grid grid;
    grid.regionHeight = 1;
    grid.width = 32770;
    grid.height = 1;
    grid.x = 2147451137;
    grid.vectorX = 65535;
    const auto rows =
        pageRows(halftonePage(patternDictionary({{"##"}}, 2, 1), halftoneRegion(grid, {}, 0), 4, 1), 4, 1);
    EXPECT_EQ(rows, std::vector<std::string>{"...."});
}

struct HalftoneFailure {
    const char* name;
    Bytes patterns;
    Grid grid;
    std::vector<uint8_t> referredTo;
    const char* message;
};

Grid gridWith(void (*change)(Grid&)) {
    Grid grid;
    change(grid);
    return grid;
}

class JBIG2HalftoneFailureTest : public testing::TestWithParam<HalftoneFailure> {};

TEST_P(JBIG2HalftoneFailureTest, DropsTheSegment) {
    ReportLog log;
    const HalftoneFailure& failure = GetParam();
    Bytes stream = pageInfo(4, 4);
    append(stream, segment(1, 16, failure.patterns));
    append(stream, segment(3, 16, patternDictionary(kFourPatterns, 2, 2)));
    append(stream, segment(4, 22, halftoneRegion(failure.grid, {{1, 2}, {3, 0}}, 2), failure.referredTo));
    EXPECT_EQ(pageRows(stream, 4, 4), std::vector<std::string>(4, "....")) << failure.name;
    EXPECT_TRUE(log.contains(failure.message)) << failure.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JBIG2HalftoneFailureTest,
    testing::Values(
        // GRAYMAX + 1 wraps to 0 in 32 bits.
        // Refused pattern dictionaries leave the halftone without patterns.
        HalftoneFailure{"GRAYMAX 0xFFFFFFFF",
                        patternDictionary({}, 2, 2, 0xFFFFFFFF),
                        Grid{},
                        {1},
                        "Bad pattern dictionary in JBIG2 stream"},
        HalftoneFailure{
            "pattern width 0", patternDictionary({}, 0, 2, 3), Grid{}, {1}, "Bad pattern dictionary in JBIG2 stream"},
        HalftoneFailure{
            "pattern height 0", patternDictionary({}, 2, 0, 3), Grid{}, {1}, "Bad pattern dictionary in JBIG2 stream"},
        HalftoneFailure{"collective bitmap over the bound",
                        patternDictionary({}, 255, 2, (1 << 20) - 1),
                        Grid{},
                        {1},
                        "Bad JBIG2 region size"},
        HalftoneFailure{"no pattern dictionary",
                        patternDictionary({}, 2, 2, 0xFFFFFFFF),
                        Grid{},
                        {1},
                        "Bad symbol dictionary reference in JBIG2 halftone segment"},
        HalftoneFailure{"two references",
                        patternDictionary(kFourPatterns, 2, 2),
                        Grid{},
                        {1, 3},
                        "Bad symbol dictionary reference in JBIG2 halftone segment"},
        HalftoneFailure{"region width 0",
                        patternDictionary(kFourPatterns, 2, 2),
                        gridWith([](Grid& g) { g.regionWidth = 0; }),
                        {1},
                        "Bad bitmap size in JBIG2 halftone segment"},
        HalftoneFailure{"grid height 0",
                        patternDictionary(kFourPatterns, 2, 2),
                        gridWith([](Grid& g) { g.height = 0; }),
                        {1},
                        "Bad grid size in JBIG2 halftone segment"},
        HalftoneFailure{"grid over the bound",
                        patternDictionary(kFourPatterns, 2, 2),
                        gridWith([](Grid& g) { g.width = g.height = 1 << 15; }),
                        {1},
                        "Bad grid size in JBIG2 halftone segment"}),
    [](const testing::TestParamInfo<HalftoneFailure>& info) {
        std::string name = info.param.name;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace

}  // namespace jbig2_halftone_test
