/*
 * Checks the conversion between page image records and Leptonica images in both directions. A
 * generated image with a different colour at each pixel goes through pageImageToPix, is compared,
 * and comes back through pixToPageImage as 32-bit words. Neither call takes over its input, so
 * each test frees the record's buffer with free and the Pix with pixDestroy. Records that cannot
 * be read, a null Pix and an 8-bit Pix are covered apart from the round trip.
 */
#include "converter/ocr/QdOCRPageImagePix.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qd_ocr_page_image_pix_test {

namespace {

struct Color {
    uint8_t red, green, blue;
};

// The colour of pixel (x, y) of the test images: every pixel differs.
Color colorAt(int32_t x, int32_t y) {
    // Red depends on x alone and green on y alone, so a swapped or shifted pixel shows. The values
    // fit a byte up to x = 12 and y = 6; the tests stay at 5 by 4 or less.
    return {uint8_t(10 + x * 20), uint8_t(200 - y * 30), uint8_t(x * 7 + y * 11)};
}

// A record of width × height pixels in `layout` with `padding` bytes after
// every row; the buffer is from malloc.
PageImage makeImage(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t layout, int32_t padding) {
    PageImage image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = bytesPerPixel;
    image.bytesPerRow = width * bytesPerPixel + padding;
    image.resolution = 144;
    image.layout = layout;
    image.data = static_cast<uint8_t*>(std::malloc(size_t(image.bytesPerRow) * height));
    // The filler stays in the padding, so a conversion that ignores bytesPerRow picks up wrong
    // colours from the second row on.
    std::memset(image.data, 0xEE, size_t(image.bytesPerRow) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = image.data + y * image.bytesPerRow + x * bytesPerPixel;
            const Color c = colorAt(x, y);
            // With three bytes a pixel the order is red, green, blue, whatever the layout says.
            if (bytesPerPixel == 3) {
                pixel[0] = c.red, pixel[1] = c.green, pixel[2] = c.blue;
            } else if (layout == kPageImageRGBA) {
                pixel[0] = c.red, pixel[1] = c.green, pixel[2] = c.blue, pixel[3] = 255;
            } else if (layout == kPageImageARGB) {
                pixel[0] = 255, pixel[1] = c.red, pixel[2] = c.green, pixel[3] = c.blue;
            } else {
                // Red is the highest byte of the word and the lowest is 0. The order in memory
                // follows the machine: on a little-endian one it is 0, blue, green, red.
                const uint32_t word = (uint32_t(c.red) << 24) | (uint32_t(c.green) << 16) | (uint32_t(c.blue) << 8);
                std::memcpy(pixel, &word, 4);
            }
        }
    }
    return image;
}

struct Shape {
    int32_t bytesPerPixel, layout, padding;
};

class PageImagePixTest : public testing::TestWithParam<Shape> {};

TEST_P(PageImagePixTest, PixelsSurviveTheRoundTrip) {
    const Shape shape = GetParam();
    PageImage source = makeImage(5, 4, shape.bytesPerPixel, shape.layout, shape.padding);
    Pix* pix = pageImageToPix(source);
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pixGetDepth(pix), 32);
    EXPECT_EQ(pixGetXRes(pix), 144);
    EXPECT_EQ(pixGetYRes(pix), 144);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            l_int32 red, green, blue;
            pixGetRGBPixel(pix, x, y, &red, &green, &blue);
            const Color c = colorAt(x, y);
            EXPECT_EQ(red, c.red) << x << "," << y;
            EXPECT_EQ(green, c.green) << x << "," << y;
            EXPECT_EQ(blue, c.blue) << x << "," << y;
        }
    }

    PageImage back = pixToPageImage(pix);
    // Destroyed before the record is read, so the record must hold pixels of its own.
    pixDestroy(&pix);
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 4);
    EXPECT_EQ(back.bytesPerPixel, 4);
    // Rows come back without padding, 5 pixels of 4 bytes, whatever the source had.
    EXPECT_EQ(back.bytesPerRow, 20);
    EXPECT_EQ(back.layout, kPageImageWordRGB);
    EXPECT_EQ(back.resolution, 144);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            uint32_t word;
            std::memcpy(&word, back.data + y * back.bytesPerRow + x * 4, 4);
            const Color c = colorAt(x, y);
            // The shift drops the lowest byte, which is left unchecked. Pixel (1, 1) is 30, 170,
            // 18 and must read 0x1EAA12.
            EXPECT_EQ(word >> 8, (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue) << x << "," << y;
        }
    }
    std::free(back.data);
    std::free(source.data);
}

// Padding of 12, 4 and 1 bytes gives rows of 32, 24 and 16 bytes for the five pixels.
INSTANTIATE_TEST_SUITE_P(Layouts, PageImagePixTest,
                         testing::Values(Shape{4, kPageImageRGBA, 0}, Shape{4, kPageImageARGB, 0},
                                         Shape{4, kPageImageWordRGB, 0}, Shape{3, kPageImageRGBA, 0},
                                         Shape{4, kPageImageRGBA, 12}, Shape{4, kPageImageWordRGB, 4},
                                         Shape{3, kPageImageRGBA, 1}));

TEST(PageImagePixTest, UnreadableRecordsGiveNoImage) {
    PageImage image = makeImage(4, 2, 4, kPageImageRGBA, 0);
    // A plain copy of the record: all the bad ones but the first point at the same buffer, which
    // is freed once at the end.
    const PageImage good = image;
    std::vector<PageImage> bad(6, good);
    bad[0].data = nullptr;
    bad[1].width = 0;
    bad[2].height = -1;
    bad[3].bytesPerPixel = 1;
    bad[4].layout = 7;
    // Rows shorter than their pixels would be read past.
    bad[5].bytesPerRow = 15;
    for (const PageImage& record : bad) EXPECT_EQ(pageImageToPix(record), nullptr);
    std::free(image.data);

    // A null Pix gives an empty record, not a failure.
    const PageImage none = pixToPageImage(nullptr);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.layout, kPageImageRGBA);
    EXPECT_EQ(none.width, 0);
}

TEST(PageImagePixTest, OtherDepthsComeBackAsWords) {
    Pix* gray = pixCreate(3, 2, 8);
    pixSetPixel(gray, 1, 1, 200);
    pixSetResolution(gray, 300, 300);
    PageImage record = pixToPageImage(gray);
    pixDestroy(&gray);
    ASSERT_NE(record.data, nullptr);
    EXPECT_EQ(record.bytesPerRow, 12);
    EXPECT_EQ(record.resolution, 300);
    uint32_t word;
    // Skips one row of 12 bytes and one word of 4 to reach pixel (1, 1), the one set above.
    std::memcpy(&word, record.data + record.bytesPerRow + 4, 4);
    // Gray 200 is 0xC8 and appears in all three channels.
    EXPECT_EQ(word >> 8, 0xC8C8C8u);
    std::free(record.data);
}

}  // namespace

}  // namespace qd_ocr_page_image_pix_test
