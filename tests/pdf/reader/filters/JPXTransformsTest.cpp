/*
 * Checks the inverse wavelet, the inverse component transforms, level shift with clipping, and the
 * dequantisation of code-blocks against values worked out independently. The wavelet tests run a
 * forward transform from the largest rectangle to the smallest, then call inverseWaveletLevel over
 * the same rectangles in the opposite order and compare with the original. Both directions share
 * one layout: a level occupies the top left of the buffer at a fixed stride, low-pass samples
 * before high-pass. Random inputs come from fixed seeds, so a failure repeats. The reversible
 * paths must match exactly, while the irreversible ones work in fixed point with 16 fractional
 * bits and are allowed a small error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "pdf/reader/filters/JPXCodeBlockDecoder.h"
#include "pdf/reader/filters/JPXTransforms.h"

namespace jpx_transforms_test {

namespace {

// The forward transforms, written here from the analysis side of the
// standard, to check that the inverse undoes them.

// One signal, extended symmetrically far
// enough that every lifting step is exact inside the signal.
template <typename T>
std::vector<T> extended(const std::vector<T>& signal, int pad) {
    const int n = int(signal.size());
    std::vector<T> out(size_t(n + 2 * pad));
    for (int k = -pad; k < n + pad; ++k) {
        int c = k;
        if (n > 1) {
            // Mirroring does not repeat the end samples, so the pattern has period 2(n − 1). With
            // n = 4 the period is 6: k = −1 becomes 5 and folds to 1, and k = 4 folds to 2. The
            // second modulo is needed because % keeps the sign of a negative k.
            const int period = 2 * (n - 1);
            c = ((c % period) + period) % period;
            c = std::min(c, period - c);
        } else {
            // With one sample the period would be 0 and the modulo undefined, so the sample is
            // simply repeated.
            c = 0;
        }
        out[size_t(k + pad)] = signal[size_t(c)];
    }
    return out;
}

// Forward 5-3 of one signal: low-pass samples (even coordinates) first.
std::vector<int32_t> forward53(const std::vector<int32_t>& x, int i0) {
    const int n = int(x.size()), pad = 8;
    // A lone sample skips the lifting. At an odd coordinate it counts as high-pass and is doubled,
    // which the inverse has to halve again.
    if (n == 1) return {i0 & 1 ? 2 * x[0] : x[0]};
    std::vector<int32_t> y = extended(x, pad);
    // Parity belongs to the coordinate in the image, not to the index in the vector: with i0 = 3
    // the first sample is an odd one.
    auto odd = [&](int k) { return ((i0 + k) & 1) != 0; };
    // Odd samples are predicted first, because the update of the even ones below reads the new odd
    // values. The range stops one short of the padding at both ends, since each step reads both
    // neighbours.
    for (int k = -pad + 1; k < n + pad - 1; ++k) {
        // The floor of a real quotient rounds towards minus infinity: a sum of −3 gives −2, where
        // integer division would give −1 and break exact reversal.
        if (odd(k)) y[size_t(k + pad)] -= int32_t(std::floor((y[size_t(k + pad - 1)] + y[size_t(k + pad + 1)]) / 2.0));
    }
    // One sample narrower again, so that both neighbours were already updated by the loop above.
    for (int k = -pad + 2; k < n + pad - 2; ++k) {
        if (!odd(k)) {
            y[size_t(k + pad)] += int32_t(std::floor((y[size_t(k + pad - 1)] + y[size_t(k + pad + 1)] + 2) / 4.0));
        }
    }
    // Splits by coordinate parity. For i0 = 3 and four samples, coordinates 4 and 6 come out
    // first, then 3 and 5.
    std::vector<int32_t> out;
    for (int k = 0; k < n; ++k)
        if (!odd(k)) out.push_back(y[size_t(k + pad)]);
    for (int k = 0; k < n; ++k)
        if (odd(k)) out.push_back(y[size_t(k + pad)]);
    return out;
}

// Forward 9-7 of one signal, in real numbers.
std::vector<double> forward97(const std::vector<double>& x, int i0) {
    const int n = int(x.size()), pad = 12;
    if (n == 1) return {i0 & 1 ? 2 * x[0] : x[0]};
    std::vector<double> y = extended(x, pad);
    auto odd = [&](int k) { return ((i0 + k) & 1) != 0; };
    // Adds the weighted sum of both neighbours to the samples of one parity. The margin grows by
    // one per step, so a step reads only neighbours that the step before has covered; the padding
    // of 12 leaves ample room for the four steps.
    auto step = [&](bool onOdd, double factor, int margin) {
        for (int k = -pad + margin; k < n + pad - margin; ++k) {
            if (odd(k) == onOdd) y[size_t(k + pad)] += factor * (y[size_t(k + pad - 1)] + y[size_t(k + pad + 1)]);
        }
    };
    step(true, -1.586134342059924, 1);
    step(false, -0.052980118572961, 2);
    step(true, 0.882911075530934, 3);
    step(false, 0.443506852043971, 4);
    std::vector<double> out;
    // Low-pass samples are divided by the scaling constant and high-pass ones multiplied by it, so
    // the inverse has to scale the opposite way before lifting.
    for (int k = 0; k < n; ++k)
        if (!odd(k)) out.push_back(y[size_t(k + pad)] / 1.230174104914001);
    for (int k = 0; k < n; ++k)
        if (odd(k)) out.push_back(y[size_t(k + pad)] * 1.230174104914001);
    return out;
}

// A half-open rectangle in the coordinates of its level. Halving rounds both ends up, which counts
// the even coordinates: 3 to 20 becomes 2 to 10, for the eight even values 4 to 18.
struct Rect {
    uint32_t x0, y0, x1, y1;
    Rect half() const { return {(x0 + 1) / 2, (y0 + 1) / 2, (x1 + 1) / 2, (y1 + 1) / 2}; }
};

// One forward level over the rectangle at the top left of `samples`:
// columns, then rows, each leaving low-pass before high-pass.
template <typename T, typename Forward>
void forwardLevel(std::vector<T>& samples, size_t stride, Rect r, Forward forward) {
    const size_t w = r.x1 - r.x0, h = r.y1 - r.y0;
    // Halving can leave an empty rectangle, as {0, 1, 1, 2} does after one level. Without this
    // return the forward transform would read the first element of an empty signal.
    if (w == 0 || h == 0) return;
    for (size_t x = 0; x < w; ++x) {
        std::vector<T> column;
        for (size_t y = 0; y < h; ++y) column.push_back(samples[y * stride + x]);
        // The origin is passed along because its parity decides which samples are low-pass.
        column = forward(column, int(r.y0));
        for (size_t y = 0; y < h; ++y) samples[y * stride + x] = column[y];
    }
    // Rows work on the output of the columns. The 5-3 rounding makes this order matter, so an
    // exact inverse must undo the rows first.
    for (size_t y = 0; y < h; ++y) {
        std::vector<T> row(samples.begin() + ptrdiff_t(y * stride), samples.begin() + ptrdiff_t(y * stride + w));
        row = forward(row, int(r.x0));
        std::copy(row.begin(), row.end(), samples.begin() + ptrdiff_t(y * stride));
    }
}

// The first entry is the full rectangle, and each later one is the low-pass quarter of the one
// before, so `levels` counts the transforms to run.
std::vector<Rect> levelsOf(Rect full, int levels) {
    std::vector<Rect> rects = {full};
    for (int l = 1; l < levels; ++l) rects.push_back(rects.back().half());
    return rects;
}

// The origins mix even and odd coordinates, and some sizes are a single row, column or sample, to
// reach the short-signal cases.
const Rect kRects[] = {
    {0, 0, 16, 16}, {1, 0, 8, 5}, {3, 7, 20, 9}, {5, 2, 6, 13}, {0, 1, 1, 2}, {2, 3, 33, 40}, {7, 7, 9, 8},
};

TEST(JPXTransformsTest, ReversibleWaveletUndoesTheForwardTransformExactly) {
    std::mt19937 random(4);
    for (const Rect& rect : kRects) {
        for (int levels = 1; levels <= 3; ++levels) {
            SCOPED_TRACE(testing::Message()
                         << rect.x0 << "," << rect.y0 << "-" << rect.x1 << "," << rect.y1 << " levels " << levels);
            // The three spare columns in each row are zero and take part in the final comparison,
            // so a write past the width shows up as a failure.
            const size_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0, stride = w + 3;
            std::vector<int32_t> original(stride * h, 0);
            for (size_t y = 0; y < h; ++y) {
                for (size_t x = 0; x < w; ++x) original[y * stride + x] = int32_t(random() % 2001) - 1000;
            }
            std::vector<int32_t> samples = original;
            const auto rects = levelsOf(rect, levels);
            for (const Rect& r : rects) forwardLevel(samples, stride, r, forward53);
            std::vector<int32_t> work;
            // Smallest rectangle first: a level needs its low-pass quarter restored before it can
            // be undone itself. Empty rectangles are passed on too and must change nothing.
            for (auto r = rects.rbegin(); r != rects.rend(); ++r) {
                inverseWaveletLevel(samples.data(), stride, r->x0, r->y0, r->x1, r->y1, true, work);
            }
            EXPECT_EQ(samples, original);
        }
    }
}

TEST(JPXTransformsTest, IrreversibleWaveletUndoesTheForwardTransformInFixedPoint) {
    std::mt19937 random(9);
    for (const Rect& rect : kRects) {
        SCOPED_TRACE(testing::Message() << rect.x0 << "," << rect.y0 << "-" << rect.x1 << "," << rect.y1);
        const size_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0, stride = w;
        std::vector<double> original(w * h);
        for (double& v : original) v = double(random() % 256) - 128.0;
        std::vector<double> coefficients = original;
        const auto rects = levelsOf(rect, 2);
        for (const Rect& r : rects) forwardLevel(coefficients, stride, r, forward97);
        std::vector<int32_t> samples;
        // The inverse works on integers, so the coefficients are scaled by 2^16 and rounded.
        for (double c : coefficients) samples.push_back(int32_t(std::lround(c * 65536.0)));
        std::vector<int32_t> work;
        for (auto r = rects.rbegin(); r != rects.rend(); ++r) {
            inverseWaveletLevel(samples.data(), stride, r->x0, r->y0, r->x1, r->y1, false, work);
        }
        for (size_t i = 0; i < samples.size(); ++i) {
            // The tolerance of 0.002 is about 131 units of the fixed-point scale, room for the
            // rounding of coefficients and lifting steps.
            ASSERT_NEAR(samples[i] / 65536.0, original[i], 0.002) << "sample " << i;
        }
    }
}

TEST(JPXTransformsTest, SingleSampleAtAnOddCoordinateIsHalved) {
    // A level one sample wide starting at an odd x holds only a high-pass
    // sample; at an even x only a low-pass one, which stays.
    for (bool reversible : {true, false}) {
        std::vector<int32_t> work;
        int32_t odd[1] = {-7};
        inverseWaveletLevel(odd, 1, 1, 0, 2, 1, reversible, work);
        // Halving rounds down: −3.5 becomes −4, not −3.
        EXPECT_EQ(odd[0], -4);
        int32_t even[1] = {-7};
        inverseWaveletLevel(even, 1, 2, 0, 3, 1, reversible, work);
        EXPECT_EQ(even[0], -7);
        // Calls the one-dimensional filter directly, with four spare entries on either side of the
        // sample at index 4.
        int32_t buffer[9] = {0, 0, 0, 0, 10, 0, 0, 0, 0};
        inverseLifting1D(buffer, 4, 1, reversible);
        EXPECT_EQ(buffer[4], 5);
    }
}

TEST(JPXTransformsTest, ComponentTransformsUndoTheForwardOnes) {
    std::mt19937 random(2);
    const size_t count = 500;
    std::vector<int32_t> r(count), g(count), b(count);
    for (size_t i = 0; i < count; ++i) {
        r[i] = int32_t(random() % 512) - 256;
        g[i] = int32_t(random() % 512) - 256;
        b[i] = int32_t(random() % 512) - 256;
    }
    std::vector<int32_t> c0(count), c1(count), c2(count);
    for (size_t i = 0; i < count; ++i) {
        // Exact despite the floor, because r + 2g + b = 4g + c1 + c2, so g = c0 − floor((c1 + c2)
        // / 4). For 10, 4, −3: c0 = 3, c1 = −7, c2 = 6, and g = 3 + 1 = 4.
        c0[i] = int32_t(std::floor((r[i] + 2 * g[i] + b[i]) / 4.0));
        c1[i] = b[i] - g[i];
        c2[i] = r[i] - g[i];
    }
    // Works in place: the three planes come back as red, green and blue in that order.
    reversibleComponentTransform(c0.data(), c1.data(), c2.data(), count);
    EXPECT_EQ(c0, r);
    EXPECT_EQ(c1, g);
    EXPECT_EQ(c2, b);

    for (size_t i = 0; i < count; ++i) {
        const double y = 0.299 * r[i] + 0.587 * g[i] + 0.114 * b[i];
        const double cb = -0.16875 * r[i] - 0.33126 * g[i] + 0.5 * b[i];
        const double cr = 0.5 * r[i] - 0.41869 * g[i] - 0.08131 * b[i];
        // The same planes are reused, now holding fixed-point values. The weights are rounded
        // decimals, hence the wider tolerance of 0.02 below.
        c0[i] = int32_t(std::lround(y * 65536));
        c1[i] = int32_t(std::lround(cb * 65536));
        c2[i] = int32_t(std::lround(cr * 65536));
    }
    irreversibleComponentTransform(c0.data(), c1.data(), c2.data(), count);
    for (size_t i = 0; i < count; ++i) {
        ASSERT_NEAR(c0[i] / 65536.0, r[i], 0.02);
        ASSERT_NEAR(c1[i] / 65536.0, g[i], 0.02);
        ASSERT_NEAR(c2[i] / 65536.0, b[i], 0.02);
    }
}

TEST(JPXTransformsTest, LevelShiftAndClipping) {
    struct Case {
        int32_t value;
        int precision;
        bool isSigned;
        int fractionBits;
        int32_t expected;
    };
    // Unsigned samples gain half their range before clipping: −129 at 8 bits becomes −1 and is
    // clipped to 0. Signed ones are only clipped. At 38 bits the range exceeds int32_t, so the
    // results stop at the limits of that type.
    const Case cases[] = {
        {172, 8, false, 0, 255},               // 300 after the shift
        {-200, 8, true, 0, -128},              //
        {-129, 8, false, 0, 0},                //
        {0, 8, false, 0, 128},                 //
        {127, 8, true, 0, 127},                //
        {172 << 16, 8, false, 16, 255},        // fixed point
        {(-3 << 16) + 5, 8, true, 16, -3},     // fractions dropped downwards
        {(5 << 16) + 0xFFFF, 8, true, 16, 5},  //
        {(9 << 12) + 0xFFF, 16, true, 12, 9},  // fewer fractional bits for deep samples
        {1, 1, false, 0, 1},                   //
        {-2, 1, false, 0, 0},                  //
        {std::numeric_limits<int32_t>::max(), 38, false, 0, std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<int32_t>::min(), 38, true, 0, std::numeric_limits<int32_t>::min()},
        {1000, 16, false, 0, 33768},
    };
    for (const Case& c : cases) {
        int32_t sample = c.value;
        levelShiftAndClip(&sample, 1, c.precision, c.isSigned, c.fractionBits);
        EXPECT_EQ(sample, c.expected) << c.value << " precision " << c.precision;
    }
}

TEST(JPXTransformsTest, BandQuantisationFromTheMarkerValues) {
    // No quantisation: guard bits + exponent − 1.
    JPXBandQuantisation q = bandQuantisation(0x40, 9 << 3, 8, 2, 0);
    // Gives 10; neither the precision 8 nor the gain 2 enters without quantisation.
    EXPECT_EQ(q.baseShift, 2 + 9 - 1);
    EXPECT_FALSE(q.scaled);
    // Scalar: guard bits + precision + gain − 1, mantissa as the factor.
    q = bandQuantisation(0x22, uint16_t((13 << 11) | 1024), 8, 1, 0);
    // Gives 9; the exponent 13 does not enter. The factor is 1 + 1024/2048 = 1.5.
    EXPECT_EQ(q.baseShift, 1 + 8 + 1 - 1);
    EXPECT_TRUE(q.scaled);
    EXPECT_DOUBLE_EQ(q.factor, 1.5);
    q = bandQuantisation(0x41, uint16_t((8 << 11) | 0x7FF), 12, 0, irreversibleFractionBits(12));
    // The fractional bits of the 9-7 path, 16 at this precision, are added to the shift, giving
    // 29.
    EXPECT_EQ(q.baseShift, 2 + 12 + 0 - 1 + 16);
    EXPECT_DOUBLE_EQ(q.factor, 4095.0 / 2048.0);
}

TEST(JPXTransformsTest, DequantisationReconstructsAtTheMiddleAndSaturates) {
    // A block after one complete cleanup pass: one decoded bit-plane and no
    // coefficient touched in an unfinished one.
    const uint8_t noData = 0;
    JPXCodeBlockDecoder decoder(4, 1, JPXBandOrientation::LL, 0);
    std::vector<int32_t> block(4, 0);
    // One segment of no bytes and one pass: the decoder still counts the pass, which is what the
    // cases below depend on.
    decoder.decode(&noData, 0, {{0, 1}}, block.data(), 4);
    ASSERT_EQ(decoder.decodedBitPlanes(), 1);

    // The shift in effect is the base shift less the zero bit-planes less the one decoded plane.
    // In the scaled case that is 9 − 5 − 1 = 3, so 5 becomes 44 and then 44 × 1.5 = 66.
    struct Case {
        JPXBandQuantisation quantisation;
        int zeroBitPlanes;
        std::vector<int32_t> values, expected;
    };
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        // Shift 3: v × 8 ± 4.
        {{4, false, 1.0, 0}, 0, {5, -5, 0, 1}, {44, -44, 0, 12}},
        // Shift −1: bits below the unit dropped, downwards.
        {{0, false, 1.0, 0}, 0, {5, -5, 1, -1}, {2, -3, 0, -1}},
        // Shifts of 32 and more saturate.
        {{40, false, 1.0, 0}, 0, {1, -1, 0, 3}, {max, min, 0, max}},
        {{33, false, 1.0, 0}, 0, {1, -1, 0, 0}, {max, min, 0, 0}},
        // Shifts of −32 and less leave the sign.
        {{1, false, 1.0, 0}, 40, {5, -5, 0, 0}, {0, -1, 0, 0}},
        // Zero bit-planes shift less; the factor scales after the shift.
        {{9, true, 1.5, 0}, 5, {5, -5, 0, 0}, {66, -66, 0, 0}},
        // The 9-7 transform without quantisation keeps whole units only.
        {{20, false, 1.0, 16}, 0, {1, -2, 0, 0}, {12 << 16, -20 << 16, 0, 0}},
        // A region of interest 3 bit-planes up, 4 magnitude bits and 5 zero
        // bit-planes: values of 3 bits and more are the region's (shift
        // −2), the others the background's (shift 1).
        {{4, false, 1.0, 0, 3, 4}, 5, {5, -3, 12, 1}, {1, -7, 3, 3}},
    };
    for (const Case& c : cases) {
        // Dequantisation overwrites the block, so it is refilled for each case, while the decoder
        // is reused for its count of bit-planes.
        block = c.values;
        dequantiseBlock(block.data(), 4, &decoder, c.zeroBitPlanes, c.quantisation);
        EXPECT_EQ(block, c.expected) << "base shift " << c.quantisation.baseShift;
    }

    // A block that never got data stays as it is.
    block = {1, 2, 3, 4};
    dequantiseBlock(block.data(), 4, nullptr, 0, {4, false, 1.0, 0});
    EXPECT_EQ(block, (std::vector<int32_t>{1, 2, 3, 4}));
}

}  // namespace

}  // namespace jpx_transforms_test
