// The block arithmetic of the DCT decoder: the zig-zag order of the
// coefficients, the clipping of samples to 0..255, and the integer inverse
// DCT that turns one dequantised 8 x 8 block into samples.
#pragma once

#include <array>
#include <cstdint>

// Natural (row-major) position of the coefficient at each zig-zag index
// (ITU-T T.81, figure A.6).
inline constexpr std::array<uint8_t, 64> kDCTZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Index value + 256 for values -256..511: 0 below 0, 255 above 255. A
// constant, so that streams made on several threads at once share it safely.
inline constexpr std::array<uint8_t, 768> kDCTClip = [] {
    std::array<uint8_t, 768> table{};
    for (int i = 0; i < 768; ++i) table[i] = static_cast<uint8_t>(i < 256 ? 0 : i < 512 ? i - 256 : 255);
    return table;
}();

inline uint8_t clipDCTSample(int value) {
    if (value < -256) return 0;
    if (value > 511) return 255;
    return kDCTClip[value + 256];
}

// Dequantises `coefficients` (natural order) with `quantisation` and writes
// the 8 x 8 samples, rows `stride` bytes apart. Products saturate to 16 bits
// and the arithmetic is wide enough that no input overflows it.
void transformDCTBlock(const uint16_t* quantisation, const int16_t* coefficients, uint8_t* out, int stride);
