// QdRGBA: a colour of four 0 ... 255 components as the property records and
// picture descriptions keep it, and its WordprocessingML text.
#pragma once

#include <array>
#include <cstdint>

struct QdRGBA {
    int32_t red = 0, green = 0, blue = 0, alpha = 0;
};

inline bool operator==(const QdRGBA& a, const QdRGBA& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// "RRGGBB" in upper-case hexadecimal, alpha dropped; components outside
// 0 ... 255 are held to that range so that the text is always six digits.
std::array<char, 7> rgbHexText(const QdRGBA& color);
