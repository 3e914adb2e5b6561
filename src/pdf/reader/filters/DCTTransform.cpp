#include "pdf/reader/filters/DCTTransform.h"

#include <algorithm>
#include <cstring>

// The fast integer inverse DCT of Loeffler, Ligtenberg and Moschytz with
// 12-bit constants: 5793 = sqrt 2, 2896 = sqrt 1/2, 4017/799 = cos/sin pi/16,
// 3406/2276 = cos/sin 3pi/16, 1567/3784 = cos/sin 6pi/16, each x 4096. The
// row pass keeps 4 more bits of precision than the column pass; products are
// 64-bit since a hostile block can reach past 32 bits.

namespace {

constexpr int avg(int a, int b) {
    return (a + b + 1) >> 1;
}

constexpr int dif(int a, int b) {
    return (a - b + 1) >> 1;
}

int scaled(int64_t product, int rounding, int shift) {
    return static_cast<int>((product + rounding) >> shift);
}

// One row or column in place: `values[i * step]`, i = 0..7. The row pass
// rounds its first products to 8 bits and scales u3 and u5 by 16; the column
// pass rounds every product to 12 bits.
template <bool kRows>
void transformLine(int* values, int step) {
    int u[8];
    for (int i = 0; i < 8; ++i) u[i] = values[i * step];
    if ((u[1] | u[2] | u[3] | u[4] | u[5] | u[6] | u[7]) == 0) {
        const int flat = kRows ? scaled(5793LL * u[0], 512, 10) : scaled(5793LL * u[0], 8192, 14);
        for (int i = 0; i < 8; ++i) values[i * step] = flat;
        return;
    }
    constexpr int kRound = kRows ? 128 : 2048;
    constexpr int kShift = kRows ? 8 : 12;
    const int a0 = scaled(5793LL * u[0], kRound, kShift);
    const int a1 = scaled(5793LL * u[4], kRound, kShift);
    const int a4 = scaled(2896LL * (int64_t{u[1]} - u[7]), kRound, kShift);
    const int a7 = scaled(2896LL * (int64_t{u[1]} + u[7]), kRound, kShift);
    const int a5 = kRows ? u[3] * 16 : u[3];
    const int a6 = kRows ? u[5] * 16 : u[5];

    const int b0 = avg(a0, a1);
    const int b1 = dif(a0, a1);
    const int b2 = scaled(1567LL * u[2] - 3784LL * u[6], kRound, kShift);
    const int b3 = scaled(3784LL * u[2] + 1567LL * u[6], kRound, kShift);
    const int b4 = avg(a4, a6);
    const int b6 = dif(a4, a6);
    const int b7 = avg(a7, a5);
    const int b5 = dif(a7, a5);

    const int c0 = avg(b0, b3);
    const int c3 = dif(b0, b3);
    const int c1 = avg(b1, b2);
    const int c2 = dif(b1, b2);
    const int c4 = scaled(3406LL * b4 - 2276LL * b7, 2048, 12);
    const int c7 = scaled(2276LL * b4 + 3406LL * b7, 2048, 12);
    const int c5 = scaled(4017LL * b5 - 799LL * b6, 2048, 12);
    const int c6 = scaled(799LL * b5 + 4017LL * b6, 2048, 12);

    values[0 * step] = c0 + c7;
    values[7 * step] = c0 - c7;
    values[1 * step] = c1 + c6;
    values[6 * step] = c1 - c6;
    values[2 * step] = c2 + c5;
    values[5 * step] = c2 - c5;
    values[3 * step] = c3 + c4;
    values[4 * step] = c3 - c4;
}

// Most blocks of a picture hold a DC value alone: the two shortcuts of the
// passes then give one value for all 64 samples.
bool onlyDC(const int16_t* coefficients) {
    uint64_t words[15];
    memcpy(words, coefficients + 4, sizeof words);
    uint64_t ac = static_cast<uint16_t>(coefficients[1] | coefficients[2] | coefficients[3]);
    for (uint64_t word : words) ac |= word;
    return ac == 0;
}

}  // namespace

void transformDCTBlock(const uint16_t* quantisation, const int16_t* coefficients, uint8_t* out, int stride) {
    if (onlyDC(coefficients)) {
        const int dc = std::clamp(coefficients[0] * static_cast<int>(quantisation[0]), -32768, 32767);
        const int row = scaled(5793LL * dc, 512, 10);
        const uint8_t sample = clipDCTSample(128 + ((scaled(5793LL * row, 8192, 14) + 8) >> 4));
        for (int y = 0; y < 8; ++y) memset(out + y * stride, sample, 8);
        return;
    }
    int values[64];
    for (int i = 0; i < 64; ++i) {
        values[i] = std::clamp(coefficients[i] * static_cast<int>(quantisation[i]), -32768, 32767);
    }
    for (int row = 0; row < 8; ++row) transformLine<true>(values + row * 8, 1);
    for (int column = 0; column < 8; ++column) transformLine<false>(values + column, 8);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            out[row * stride + column] = clipDCTSample(128 + ((values[row * 8 + column] + 8) >> 4));
        }
    }
}
