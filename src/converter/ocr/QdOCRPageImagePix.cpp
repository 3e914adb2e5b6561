/*
 * Copies page images between the program's byte records and Leptonica's 32-bit images, one row at
 * a time because the two sides may pad their rows differently. On the way in, the record is
 * checked first and each pixel is packed by its layout into a word with red on top. On the way
 * out, the words are copied unchanged and the record is marked with the layout that says so. Both
 * directions make a new copy and leave the source with its owner.
 */
#include "converter/ocr/QdOCRPageImagePix.h"

#include <leptonica/allheaders.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

uint32_t wordOf(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return (uint32_t(red) << 24) | (uint32_t(green) << 16) | (uint32_t(blue) << 8) | alpha;
}

// One pixel of a 4-byte record as the library's word.
uint32_t wordOfPixel(const uint8_t* pixel, int32_t layout) {
    switch (layout) {
        case kPageImageARGB:
            return wordOf(pixel[1], pixel[2], pixel[3], pixel[0]);
        // The word is copied out bytewise because the record's bytes need not be aligned for a
        // 32-bit read.
        case kPageImageWordRGB: {
            uint32_t word;
            std::memcpy(&word, pixel, sizeof word);
            // The low byte of the record's word is padding, not coverage.
            return word & 0xFFFFFF00u;
        }
        default:
            return wordOf(pixel[0], pixel[1], pixel[2], pixel[3]);
    }
}

// The layout matters for 4-byte pixels only; 3-byte pixels are read as red, green, blue. The row
// length is compared in 64 bits, so a huge width cannot overflow: 100 pixels of 4 bytes need at
// least 400 bytes a row.
bool canRead(const PageImage& image) {
    if (!image.data || image.width <= 0 || image.height <= 0) return false;
    if (image.bytesPerPixel != 3 && image.bytesPerPixel != 4) return false;
    if (image.bytesPerPixel == 4 && image.layout != kPageImageRGBA && image.layout != kPageImageARGB &&
        image.layout != kPageImageWordRGB) {
        return false;
    }
    return int64_t(image.bytesPerRow) >= int64_t(image.width) * image.bytesPerPixel;
}

}  // namespace

Pix* pageImageToPix(const PageImage& image) {
    if (!canRead(image)) return nullptr;
    Pix* pix = pixCreate(image.width, image.height, 32);
    if (!pix) return nullptr;
    pixSetResolution(pix, image.resolution, image.resolution);
    l_uint32* words = pixGetData(pix);
    const int64_t wordsPerLine = pixGetWpl(pix);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.data + int64_t(y) * image.bytesPerRow;
        l_uint32* line = words + y * wordsPerLine;
        if (image.bytesPerPixel == 3) {
            for (int32_t x = 0; x < image.width; ++x, row += 3) line[x] = wordOf(row[0], row[1], row[2], 255);
        } else {
            for (int32_t x = 0; x < image.width; ++x, row += 4) line[x] = wordOfPixel(row, image.layout);
        }
    }
    return pix;
}

PageImage pixToPageImage(Pix* image) {
    if (!image) return {};
    // Cloning adds a reference, so the pixDestroy calls below fit both cases and the caller's
    // image stays alive.
    Pix* converted = pixGetDepth(image) == 32 ? pixClone(image) : pixConvertTo32(image);
    if (!converted) return {};
    PageImage record;
    const int32_t width = pixGetWidth(converted);
    const int32_t height = pixGetHeight(converted);
    const int64_t rowBytes = int64_t(width) * 4;
    // The record keeps its row length in 32 bits, which limits the width to 536870911 pixels.
    if (rowBytes > INT32_MAX) {
        pixDestroy(&converted);
        return {};
    }
    auto* data = static_cast<uint8_t*>(std::malloc(size_t(rowBytes) * size_t(height)));
    // Without memory the record stays empty, but the converted image still has to be released
    // below.
    if (data) {
        const l_uint32* words = pixGetData(converted);
        const int64_t wordsPerLine = pixGetWpl(converted);
        for (int32_t y = 0; y < height; ++y) {
            std::memcpy(data + y * rowBytes, words + y * wordsPerLine, size_t(rowBytes));
        }
        record.data = data;
        record.width = width;
        record.height = height;
        record.bytesPerPixel = 4;
        record.bytesPerRow = int32_t(rowBytes);
        record.resolution = pixGetXRes(converted);
        record.layout = kPageImageWordRGB;
    }
    pixDestroy(&converted);
    return record;
}
