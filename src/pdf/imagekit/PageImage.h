// A page drawn as pixels, as the page renderer hands it to the OCR engine
// wrapper: a plain record over a pixel buffer from malloc, which whoever
// holds the record frees with free.
#pragma once

#include <cstdint>

// The order of the bytes of a pixel.
enum PageImageLayout : int32_t {
    // Red, green, blue, alpha bytes (also the layout of an empty record).
    kPageImageRGBA = 3,
    // Alpha, red, green, blue bytes.
    kPageImageARGB = 4,
    // One 32-bit word per pixel in machine byte order: red in the top byte,
    // then green, then blue.
    kPageImageWordRGB = 5,
};

struct PageImage {
    // Rows top to bottom, `bytesPerRow` apart; null for an empty record.
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // 4 for the images of this system; 3 (red, green, blue) is accepted too.
    int32_t bytesPerPixel = 0;
    int32_t bytesPerRow = 0;
    // Dots per inch.
    int32_t resolution = 0;
    int32_t layout = kPageImageRGBA;
};
