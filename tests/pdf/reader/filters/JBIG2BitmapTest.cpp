// The JBIG2 bitmap and the dictionary segments: size checks before any
// allocation, pixels, combination with every operator against a
// pixel-by-pixel model, growth, extraction, and the zero byte after the
// rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>

#include "pdf/reader/PdfMemory.h"
#include "pdf/reader/filters/JBIG2CodeTableSegment.h"
#include "pdf/reader/filters/JBIG2Segment.h"

namespace jbig2_bitmap_test {

namespace {

// Bitmaps with known or random pixels go through each operation and are then checked pixel by
// pixel, and also as raw bytes where the packing matters. Random sources come from generators with
// fixed seeds, so a failing trial repeats exactly. Rows are packed with the leftmost pixel in the
// top bit and rounded up to whole bytes, which leaves padding bits that paddingOf isolates. One
// further zero byte follows the last row, and several tests read it to catch writes past the
// pixels. combinePixel is the one-pixel model that the combination test compares against.
std::unique_ptr<JBIG2Bitmap> randomBitmap(std::mt19937& random, int32_t width, int32_t height) {
    auto bitmap = std::make_unique<JBIG2Bitmap>(1, width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (random() & 1) bitmap->setPixel(x, y);
        }
    }
    return bitmap;
}

// The padding bits after the last pixel of each row.
uint8_t paddingOf(const JBIG2Bitmap& bitmap, int32_t y) {
    // A width of 13 takes 2 bytes, so 3 bits are spare and the mask is 0b111; a width that is a
    // multiple of 8 gives an empty mask.
    const int spare = bitmap.bytesPerRow() * 8 - bitmap.width();
    return static_cast<uint8_t>(bitmap.row(y)[bitmap.bytesPerRow() - 1] & ((1 << spare) - 1));
}

// Works on single pixels of 0 or 1, so operator 3 can invert the XOR by subtracting from 1. Values
// outside 0 to 4 leave the destination unchanged.
int combinePixel(int destination, int source, int combinationOperator) {
    switch (combinationOperator) {
        case 0:
            return destination | source;
        case 1:
            return destination & source;
        case 2:
            return destination ^ source;
        case 3:
            return 1 - (destination ^ source);
        case 4:
            return source;
        default:
            return destination;
    }
}

TEST(JBIG2BitmapTest, RefusesImpossibleSizesBeforeAllocating) {
    struct Size {
        int32_t width, height;
    };
    // The last ones would ask the heap for terabytes, which the sanitizer's
    // allocator does not survive: they are refused before that.
    for (Size size : {Size{0, 1}, Size{1, 0}, Size{-8, 8}, Size{8, -8}, Size{INT32_MAX, 1}, Size{1, INT32_MAX},
                      Size{1 << 14, (1 << 14) + 1}, Size{1 << 20, 1 << 20}, Size{INT32_MAX, INT32_MAX}}) {
        // 2^14 by 2^14 + 1 is only one row over the accepted 2^28 pixels, while 2^20 by 2^20 is
        // 2^40, a product that would wrap to 0 in 32 bits.
        EXPECT_THROW(JBIG2Bitmap(0, size.width, size.height), GMemException) << size.width << " x " << size.height;
    }
    // The bound is on the pixel count, not on either side: both accepted shapes hold exactly 2^28
    // pixels, and 2 by 2^28 holds twice that.
    EXPECT_TRUE(JBIG2Bitmap::isAllowedSize(1 << 14, 1 << 14));
    EXPECT_TRUE(JBIG2Bitmap::isAllowedSize(1, 1 << 28));
    EXPECT_FALSE(JBIG2Bitmap::isAllowedSize(2, 1 << 28));

    const JBIG2Bitmap bitmap(3, 13, 2);
    EXPECT_EQ(bitmap.bytesPerRow(), 2);
    EXPECT_EQ(bitmap.segmentNumber(), 3u);
    EXPECT_EQ(bitmap.kind(), JBIG2SegmentKind::Bitmap);
}

TEST(JBIG2BitmapTest, PixelsAndClearingKeepTheZeroByteAfterTheRows) {
    // Ten pixels take two bytes per row with six bits of padding, so the three rows fill bytes 0
    // to 5 and the zero byte is at index 6.
    JBIG2Bitmap bitmap(0, 10, 3);
    bitmap.clear(1);
    EXPECT_EQ(bitmap.row(2)[1], 0xFF);
    EXPECT_EQ(bitmap.data()[3 * 2], 0);
    bitmap.clearPixel(9, 2);
    bitmap.clearPixel(10, 2);  // outside: nothing
    EXPECT_EQ(bitmap.getPixel(9, 2), 0);
    EXPECT_EQ(bitmap.getPixel(8, 2), 1);
    EXPECT_EQ(bitmap.getPixel(10, 2), 0);
    EXPECT_EQ(bitmap.getPixel(-1, 0), 0);
    EXPECT_EQ(bitmap.getPixel(0, 3), 0);
    // Pixel 9 is the second bit of its byte, and 0xFF without 0x40 is 0xBF. Had the call for
    // column 10 cleared a padding bit, this would read 0x9F.
    EXPECT_EQ(bitmap.row(2)[1], 0xBF);
    bitmap.clear(0);
    bitmap.setPixel(0, 0);
    bitmap.setPixel(-1, 0);
    // Row 3 would start at the byte after the rows, so a missing height check would show up in the
    // last expectation.
    bitmap.setPixel(0, 3);
    EXPECT_EQ(bitmap.row(0)[0], 0x80);
    EXPECT_EQ(bitmap.getPixel(0, 0), 1);
    EXPECT_EQ(bitmap.data()[3 * 2], 0);
}

// Sources of awkward widths placed at offsets on every side of the
// destination, with every operator and one that is none: each pixel
// covered changes as the operator says, every other pixel and the row
// padding stay.
TEST(JBIG2BitmapTest, CombinesWithEveryOperatorAsPixelByPixel) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t destinationWidth = 1 + static_cast<int32_t>(random() % 40);
        const int32_t destinationHeight = 1 + static_cast<int32_t>(random() % 6);
        const int32_t sourceWidth = 1 + static_cast<int32_t>(random() % 40);
        const int32_t sourceHeight = 1 + static_cast<int32_t>(random() % 6);
        // Offsets run from -45 to 44 and from -7 to 6, wide enough for sources of up to 40 by 6 to
        // miss the destination entirely on any side.
        const int32_t x = static_cast<int32_t>(random() % 90) - 45;
        const int32_t y = static_cast<int32_t>(random() % 14) - 7;
        // 0 to 4 are the operators; 5 is the one that must change nothing.
        const int combinationOperator = static_cast<int>(random() % 6);
        auto destination = randomBitmap(random, destinationWidth, destinationHeight);
        const auto source = randomBitmap(random, sourceWidth, sourceHeight);
        // Padding bits set to 1, which no combination may touch.
        for (int32_t row = 0; row < destinationHeight; ++row) {
            const int spare = destination->bytesPerRow() * 8 - destinationWidth;
            destination->row(row)[destination->bytesPerRow() - 1] |= static_cast<uint8_t>((1 << spare) - 1);
        }
        // Taken after the padding is set, so the later comparison expects those ones to survive.
        const auto before = destination->copy();
        destination->combineAt(*source, x, y, combinationOperator);
        for (int32_t j = 0; j < destinationHeight; ++j) {
            for (int32_t i = 0; i < destinationWidth; ++i) {
                // Source pixel (0, 0) lands on (x, y); the right and bottom edges are exclusive.
                const bool covered = i >= x && i < x + sourceWidth && j >= y && j < y + sourceHeight;
                const int old = before->getPixel(i, j);
                const int expected =
                    covered ? combinePixel(old, source->getPixel(i - x, j - y), combinationOperator) : old;
                ASSERT_EQ(destination->getPixel(i, j), expected)
                    << "trial " << trial << " operator " << combinationOperator << " pixel " << i << "," << j;
            }
            ASSERT_EQ(paddingOf(*destination, j), paddingOf(*before, j)) << "trial " << trial;
        }
        ASSERT_EQ(destination->data()[destinationHeight * destination->bytesPerRow()], 0);
    }
}

TEST(JBIG2BitmapTest, CombinesOnlyTheColumnsInside) {
    JBIG2Bitmap destination(0, 16, 1);
    JBIG2Bitmap source(0, 10, 1);
    source.clear(1);
    // Source columns 3 to 9 land on columns 0 to 6: seven ones, 0xFE.
    destination.combineAt(source, -3, 0, kJBIG2CombineOr);
    EXPECT_EQ(destination.row(0)[0], 0xFE);
    EXPECT_EQ(destination.row(0)[1], 0x00);
    // Adding the source size to INT32_MAX does not fit in 32 bits. None of these placements
    // overlaps the destination, so both bytes must stay as they were.
    destination.combineAt(source, 0, INT32_MIN, kJBIG2CombineOr);
    destination.combineAt(source, INT32_MIN, 0, kJBIG2CombineOr);
    destination.combineAt(source, INT32_MAX, 0, kJBIG2CombineOr);
    destination.combineAt(source, 0, INT32_MAX, kJBIG2CombineOr);
    EXPECT_EQ(destination.row(0)[0], 0xFE);
    EXPECT_EQ(destination.row(0)[1], 0x00);
}

TEST(JBIG2BitmapTest, GrowsWithTheDefaultPixelWithinTheBound) {
    JBIG2Bitmap bitmap(0, 12, 2);
    bitmap.setPixel(3, 1);
    bitmap.growToHeight(5, 1);
    ASSERT_EQ(bitmap.height(), 5);
    EXPECT_EQ(bitmap.getPixel(3, 1), 1);
    EXPECT_EQ(bitmap.getPixel(4, 1), 0);
    // Columns 12 to 15 are padding, yet the second byte is 0xFF: new rows are filled by whole
    // bytes.
    EXPECT_EQ(bitmap.row(4)[0], 0xFF);
    EXPECT_EQ(bitmap.row(4)[1], 0xFF);
    EXPECT_EQ(bitmap.data()[5 * 2], 0);
    bitmap.growToHeight(7, 0);
    EXPECT_EQ(bitmap.row(6)[1], 0x00);
    // Heights that do not exceed the current one are ignored, and so are those over the pixel
    // bound, without an exception. (1 << 28) / 12 + 1 is 22369622 rows, which at 12 columns is 8
    // pixels too many.
    for (int32_t height : {3, 7, INT32_MAX, (1 << 28) / 12 + 1}) {
        bitmap.growToHeight(height, 1);
        EXPECT_EQ(bitmap.height(), 7) << height;
    }
}

TEST(JBIG2BitmapTest, ExtractsRegionsWhiteOutsideAndCopiesWhole) {
    std::mt19937 random(5);
    const auto bitmap = randomBitmap(random, 21, 9);
    struct Region {
        int32_t x, y, width, height;
    };
    // In order: wholly inside, larger than the bitmap on every side, across the bottom right
    // corner, and wholly to the right of it.
    for (Region region : {Region{3, 2, 11, 4}, Region{-5, -2, 30, 14}, Region{17, 7, 9, 9}, Region{40, 0, 3, 3}}) {
        const auto extracted = bitmap->extractRegion(region.x, region.y, region.width, region.height);
        EXPECT_EQ(extracted->segmentNumber(), 0u);
        for (int32_t j = 0; j < region.height; ++j) {
            for (int32_t i = 0; i < region.width; ++i) {
                // getPixel returns 0 outside the bitmap, so this one comparison also checks that
                // the uncovered parts are white.
                ASSERT_EQ(extracted->getPixel(i, j), bitmap->getPixel(region.x + i, region.y + j))
                    << region.x << "," << region.y << " pixel " << i << "," << j;
            }
            ASSERT_EQ(paddingOf(*extracted, j), 0);
        }
    }
    EXPECT_THROW(bitmap->extractRegion(0, 0, 0, 4), GMemException);

    // A copy keeps the segment number, unlike an extracted region, whose number is 0.
    bitmap->setSegmentNumber(9);
    const auto copy = bitmap->copy();
    EXPECT_EQ(copy->segmentNumber(), 9u);
    ASSERT_EQ(copy->width(), 21);
    ASSERT_EQ(copy->height(), 9);
    // 21 pixels take 3 bytes per row; the extra 1 brings the zero byte after the rows into the
    // comparison.
    EXPECT_TRUE(std::equal(copy->data(), copy->data() + 9 * 3 + 1, bitmap->data()));
    // The copy has pixels of its own.
    const uint8_t first = bitmap->row(0)[0];
    copy->row(0)[0] = static_cast<uint8_t>(~first);
    EXPECT_EQ(bitmap->row(0)[0], first);
}

TEST(JBIG2BitmapTest, DictionariesHoldTheirBitmapsAndContexts) {
    JBIG2SymbolDict symbols(4, 3);
    EXPECT_EQ(symbols.kind(), JBIG2SegmentKind::SymbolDict);
    EXPECT_EQ(symbols.symbolCount(), 3u);
    // Slots are null until filled, so code that walks a dictionary has to allow for missing
    // bitmaps.
    EXPECT_EQ(symbols.symbol(2), nullptr);
    // The dictionary takes over the bitmap through the unique_ptr; symbol() only lends a pointer
    // to it.
    symbols.setSymbol(2, std::make_unique<JBIG2Bitmap>(0, 5, 5));
    EXPECT_EQ(symbols.symbol(2)->width(), 5);
    EXPECT_EQ(symbols.genericRegionStates(), nullptr);
    EXPECT_EQ(symbols.refinementRegionStates(), nullptr);
    symbols.setGenericRegionStates(std::make_unique<MQContextStates>(65536));
    symbols.setRefinementRegionStates(std::make_unique<MQContextStates>(8192));
    EXPECT_EQ(symbols.genericRegionStates()->count(), 65536);
    EXPECT_EQ(symbols.refinementRegionStates()->count(), 8192);

    JBIG2PatternDict patterns(5, 2);
    EXPECT_EQ(patterns.kind(), JBIG2SegmentKind::PatternDict);
    EXPECT_EQ(patterns.patternCount(), 2u);
    patterns.setPattern(0, std::make_unique<JBIG2Bitmap>(0, 4, 4));
    EXPECT_EQ(patterns.pattern(0)->height(), 4);
    EXPECT_EQ(patterns.pattern(1), nullptr);

    // A count this large has to end in the memory exception, as an impossible bitmap size does.
    EXPECT_THROW(JBIG2SymbolDict(6, UINT32_MAX), GMemException);
    EXPECT_THROW(JBIG2PatternDict(6, UINT32_MAX), GMemException);
    EXPECT_EQ(static_cast<int>(JBIG2SegmentKind::CodeTable), 3);
}

}  // namespace

}  // namespace jbig2_bitmap_test
