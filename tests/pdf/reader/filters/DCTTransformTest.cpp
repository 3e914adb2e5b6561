// The DCT decoder's block arithmetic and tables: the zig-zag order and the
// clipping table against their definitions, the integer inverse DCT against
// the exact transform, and the Huffman table's checks of its counts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <set>

#include "pdf/reader/filters/DCTHuffmanTable.h"
#include "pdf/reader/filters/DCTTransform.h"

namespace dct_transform_test {

namespace {

TEST(DCTZigZagTest, WalksTheAntiDiagonalsAlternatelyThroughEveryPosition) {
    const std::set<int> positions(kDCTZigZag.begin(), kDCTZigZag.end());
    ASSERT_EQ(positions.size(), 64u);
    EXPECT_EQ(*positions.rbegin(), 63);
    for (int i = 1; i < 64; ++i) {
        const int row = kDCTZigZag[i] / 8, column = kDCTZigZag[i] % 8;
        const int previousRow = kDCTZigZag[i - 1] / 8, previousColumn = kDCTZigZag[i - 1] % 8;
        const int diagonal = row + column, previousDiagonal = previousRow + previousColumn;
        if (diagonal == previousDiagonal) {
            // Within a diagonal: odd ones go down-left, even ones up-right.
            const int direction = diagonal % 2 ? 1 : -1;
            EXPECT_EQ(row - previousRow, direction) << i;
            EXPECT_EQ(column - previousColumn, -direction) << i;
        } else {
            // Onto the next diagonal by one step right or down.
            EXPECT_EQ(diagonal, previousDiagonal + 1) << i;
            EXPECT_LE(std::abs(row - previousRow) + std::abs(column - previousColumn), 1) << i;
        }
    }
}

TEST(DCTClipTest, ClampsEveryValueToAByte) {
    for (int value = -1000; value <= 1000; ++value) {
        EXPECT_EQ(clipDCTSample(value), std::clamp(value, 0, 255)) << value;
    }
}

using Block = std::array<int16_t, 64>;
using Samples = std::array<uint8_t, 64>;

Samples transformed(const Block& coefficients, const std::array<uint16_t, 64>& quantisation) {
    Samples out{};
    transformDCTBlock(quantisation.data(), coefficients.data(), out.data(), 8);
    return out;
}

std::array<uint16_t, 64> flatQuantisation(uint16_t value) {
    std::array<uint16_t, 64> table;
    table.fill(value);
    return table;
}

// The inverse DCT of ITU-T T.81 (A.3.3) in floating point, level-shifted
// and clipped.
Samples exactTransform(const Block& coefficients) {
    Samples out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v) {
                for (int u = 0; u < 8; ++u) {
                    const double cu = u ? 1 : std::numbers::sqrt2 / 2, cv = v ? 1 : std::numbers::sqrt2 / 2;
                    sum += cu * cv * coefficients[v * 8 + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                }
            }
            out[y * 8 + x] = static_cast<uint8_t>(std::clamp(std::lround(sum / 4 + 128), 0L, 255L));
        }
    }
    return out;
}

TEST(DCTTransformTest, DCOnlyBlockIsFlat) {
    Block block{};
    block[0] = 8;
    // Dequantised DC 80: rows (5793 x 80 + 512) >> 10 = 453, columns
    // (5793 x 453 + 8192) >> 14 = 160, sample 128 + ((160 + 8) >> 4).
    const Samples out = transformed(block, flatQuantisation(10));
    for (uint8_t sample : out) EXPECT_EQ(sample, 138);
}

TEST(DCTTransformTest, StaysWithinTwoOfTheExactTransform) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 300; ++trial) {
        Block block{};
        // Natural images: a large DC, a few smaller low-frequency values.
        block[0] = static_cast<int16_t>(static_cast<int>(random() % 1600) - 800);
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            block[kDCTZigZag[1 + random() % 30]] = static_cast<int16_t>(static_cast<int>(random() % 400) - 200);
        }
        const Samples got = transformed(block, flatQuantisation(1));
        const Samples want = exactTransform(block);
        for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(got[i] - want[i]), 2) << "trial " << trial << " at " << i;
    }
}

// Hostile coefficients and tables: the arithmetic must not overflow (the
// sanitizers watch), and a huge DC still gives a flat block.
TEST(DCTTransformTest, ExtremeValuesSaturate) {
    Block block;
    for (int16_t value : {int16_t{32767}, int16_t{-32768}}) {
        block.fill(value);
        transformed(block, flatQuantisation(65535));
        block.fill(0);
        block[0] = value;
        for (uint8_t sample : transformed(block, flatQuantisation(65535))) EXPECT_EQ(sample, value > 0 ? 255 : 0);
    }
}

TEST(DCTHuffmanTableTest, BuildsCanonicalCodesAndRefusesImpossibleCounts) {
    struct Case {
        std::array<uint8_t, 16> counts;
        bool valid;
    };
    const Case cases[] = {
        {{1}, true},                          // one code of length 1
        {{2}, true},                          // both 1-bit codes
        {{3}, false},                         // three codes of one bit
        {{0, 0, 0, 0, 0, 0, 0, 0}, true},     // no codes
        {{0, 4, 0, 0, 0, 0, 0, 255}, false},  // 259 symbols
        {{0, 0, 0, 0, 0, 0, 0, 255}, true},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, true},  // a complete code to 16 bits
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, false},
    };
    std::array<uint8_t, 256> symbols;
    for (int i = 0; i < 256; ++i) symbols[i] = static_cast<uint8_t>(i);
    for (const Case& c : cases) {
        DCTHuffmanTable table;
        EXPECT_EQ(table.build(c.counts.data(), symbols.data()), c.valid);
    }

    // Lengths 1, 2 and 12: codes 0, 10 and 110000000000.
    const std::array<uint8_t, 16> counts = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const std::array<uint8_t, 3> mixed = {7, 9, 11};
    DCTHuffmanTable table;
    ASSERT_TRUE(table.build(counts.data(), mixed.data()));
    EXPECT_EQ(table.lookUp(0b000000000).length, 1);
    EXPECT_EQ(table.lookUp(0b011111111).symbol, 7);
    EXPECT_EQ(table.lookUp(0b101010101).length, 2);
    EXPECT_EQ(table.lookUp(0b101010101).symbol, 9);
    EXPECT_EQ(table.lookUp(0b110000000).length, 0);
    EXPECT_EQ(table.symbolOf(0b110000000000, 12), 11);
    EXPECT_EQ(table.symbolOf(0b110000000001, 12), -1);

    table.clear();
    EXPECT_EQ(table.lookUp(0).length, 0);
    for (int length = 10; length <= 16; ++length) EXPECT_EQ(table.symbolOf(0, length), -1);
}

}  // namespace

}  // namespace dct_transform_test
