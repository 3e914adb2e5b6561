/*
 * Turns decoded code-block values back into image samples. bandQuantisation derives a band's
 * scaling and dequantiseBlock applies it in place; inverseWaveletLevel then merges four bands into
 * the next resolution, running inverseLifting1D over rows and columns; a component transform
 * recombines three components, and levelShiftAndClip yields the final range. The fraction bits
 * added during dequantisation stay in the values until levelShiftAndClip removes them, so both
 * must be given the same number.
 */
#include "pdf/reader/filters/JPXTransforms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "pdf/reader/filters/JPXCodeBlockDecoder.h"

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

inline int32_t saturate(int64_t value) {
    return int32_t(std::clamp(value, kInt32Min, kInt32Max));
}

// Truncation toward zero, kept inside the 32-bit range.
inline int32_t truncateToInt32(double value) {
    // The negated test also catches NaN, which becomes 0. Both limits are checked first because
    // converting an out-of-range double to an integer is undefined.
    if (!(value > double(kInt32Min))) return value != value ? 0 : int32_t(kInt32Min);
    if (value >= double(kInt32Max)) return int32_t(kInt32Max);
    return int32_t(value);
}

// Reconstruction of a decoded value v ≠ 0 whose least significant decoded
// bit stands for 2^shift: the middle of its interval, or for shift ≤ 0 the
// value without the bits below the unit.
inline int64_t reconstruct(int32_t v, int shift) {
    // With shift 2, v = 3 stands for 12 up to 16 and becomes 12 + 2 = 14; −3 becomes −14. The
    // cut-offs at 32 keep the shifts and the product within their types.
    if (shift > 0) {
        if (shift >= 32) return v < 0 ? kInt32Min : kInt32Max;
        const int64_t half = int64_t(1) << (shift - 1);
        const int64_t scaled = int64_t(v) * (int64_t(1) << shift);
        return v < 0 ? scaled - half : scaled + half;
    }
    if (shift <= -32) return v < 0 ? -1 : 0;
    return v >> -shift;
}

// The lifting constants of the 9-7 filter.
constexpr double kK = 1.230174104914001;
constexpr double kInverseK = 0.8128930661159609;
constexpr double kDelta = 0.443506852043971;
constexpr double kGamma = 0.882911075530934;
constexpr double kBeta = -0.052980118572961;
constexpr double kAlpha = -1.586134342059924;

// Buffer index of coordinate c: the first sample (coordinate 0 or 1) sits
// at index 3 or 4, so every coordinate from −3 to the end + 3 has a place.
constexpr int kOrigin = 3;

// Over coordinates c = first, first + 2, .. ≤ last: x[c] −= factor × (x[c − 1] + x[c + 1]).
inline void liftingStep(int32_t* x, int first, int last, double factor) {
    for (int c = first; c <= last; c += 2) {
        x[c] = truncateToInt32(double(x[c]) - factor * (double(x[c - 1]) + double(x[c + 1])));
    }
}

inline void scaleStep(int32_t* x, int first, int last, double factor) {
    for (int c = first; c <= last; c += 2) x[c] = truncateToInt32(factor * double(x[c]));
}

}  // namespace

int irreversibleFractionBits(int precision) {
    // Higher precision leaves less headroom: 8 bits get 16 fraction bits, 16 bits get 12, and 28
    // or more get none.
    return std::clamp(28 - precision, 0, 16);
}

JPXBandQuantisation bandQuantisation(uint8_t quantisationStyle, uint16_t stepValue, int precision, int gain,
                                     int fractionBits) {
    JPXBandQuantisation q;
    const int guardBits = quantisationStyle >> 5;
    // Style 0 has an exponent and no step: 2 guard bits and stepValue 0x48 give 2 + 9 − 1 = 10.
    // For the others the step's exponent cancels out, as it raises the plane count by what it
    // takes off the step, leaving the 11-bit mantissa: 0x400 gives a factor of 1.5.
    if ((quantisationStyle & 0x1F) == 0) {
        q.baseShift = guardBits + ((stepValue & 0xFF) >> 3) - 1;
    } else {
        q.baseShift = guardBits + precision + gain - 1;
        q.scaled = true;
        q.factor = double(2048 + (stepValue & 0x7FF)) / 2048.0;
    }
    q.fractionBits = fractionBits;
    q.baseShift += fractionBits;
    return q;
}

void dequantiseBlock(int32_t* coefficients, size_t stride, const JPXCodeBlockDecoder* decoder, int zeroBitPlanes,
                     const JPXBandQuantisation& quantisation) {
    if (!decoder) return;
    // The fewer planes were decoded, the more the last one weighs: baseShift 10 with 3 zero and 5
    // decoded planes leaves a shift of 2.
    const int64_t planes = int64_t(zeroBitPlanes) + decoder->decodedBitPlanes();
    const int64_t shiftOfBlock = int64_t(quantisation.baseShift) - planes;
    const int shift = int(std::clamp<int64_t>(shiftOfBlock, -64, 64));
    // Background coefficients have at most this many bits (one more when
    // touched): their top bit lies below the region's shift.
    const int64_t backgroundBits = quantisation.roiShift > 0 ? planes - quantisation.magnitudeBits : -1;
    for (uint32_t y = 0; y < decoder->height(); ++y) {
        int32_t* row = coefficients + size_t(y) * stride;
        for (uint32_t x = 0; x < decoder->width(); ++x) {
            const int32_t v = row[x];
            if (v == 0) continue;
            const bool touched = decoder->touched(x, y);
            int coefficientShift = touched ? shift - 1 : shift;
            if (backgroundBits >= 0) {
                // Negating as unsigned is defined even for the smallest int32_t. With 12 planes
                // and 8 magnitude bits, an untouched 9 fits the 4 background bits and is raised by
                // roiShift, while 16 needs 5 bits and is not.
                const uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
                if (std::bit_width(magnitude) <= backgroundBits + touched) coefficientShift += quantisation.roiShift;
            }
            int64_t value = reconstruct(v, coefficientShift);
            if (quantisation.scaled) {
                value = truncateToInt32(double(value) * quantisation.factor);
            } else {
                value &= ~((int64_t(1) << quantisation.fractionBits) - 1);
            }
            row[x] = saturate(value);
        }
    }
}

// The samples start at `firstIndex`, 3 or 4, whose parity tells low-pass from high-pass. The
// caller's buffer must hold count + 8 values, as the extension writes around the samples.
void inverseLifting1D(int32_t* buffer, int firstIndex, int count, bool reversible) {
    if (count <= 0) return;
    int32_t* x = buffer + kOrigin;
    const int i0 = firstIndex - kOrigin;
    const int i1 = i0 + count;
    if (count == 1) {
        if (i0 & 1) x[i0] >>= 1;
        return;
    }
    // Periodic symmetric extension: mirror about the first and last samples.
    const int period = 2 * (count - 1);
    auto mirrored = [&](int c) {
        // For 4 samples from 0 the period is 6: coordinate −1 maps to 1 and 4 maps to 2. The
        // remainder is needed because the 3-sample reach can exceed a short signal.
        int m = (c - i0) % period;
        if (m < 0) m += period;
        return i0 + std::min(m, period - m);
    };
    for (int c = -kOrigin; c < i0; ++c) x[c] = x[mirrored(c)];
    for (int c = i1; c <= i1 + 3; ++c) x[c] = x[mirrored(c)];

    // Coordinates 0 and 1 share the lifting ranges: they start at the
    // first even coordinate, 0.
    const int lastEven = 2 * (i1 / 2);
    // Even samples are restored first, since the odd ones are rebuilt from the finished evens,
    // including one that may lie just past the end.
    if (reversible) {
        for (int c = 0; c <= lastEven; c += 2) {
            x[c] -= int32_t((int64_t(x[c - 1]) + x[c + 1] + 2) >> 2);
        }
        for (int c = 1; c <= lastEven - 1; c += 2) {
            x[c] += int32_t((int64_t(x[c - 1]) + x[c + 1]) >> 1);
        }
        return;
    }
    // Each lifting range is one shorter at both ends than the range before it, because a step
    // reads neighbours the previous step must have finished.
    scaleStep(x, -2, lastEven + 2, kK);
    scaleStep(x, -3, lastEven + 3, kInverseK);
    liftingStep(x, -2, lastEven + 2, kDelta);
    liftingStep(x, -1, lastEven + 1, kGamma);
    liftingStep(x, 0, lastEven, kBeta);
    liftingStep(x, 1, lastEven - 1, kAlpha);
}

void inverseWaveletLevel(int32_t* samples, size_t stride, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                         bool reversible, std::vector<int32_t>& work) {
    if (x1 <= x0 || y1 <= y0) return;
    const size_t width = x1 - x0;
    const size_t height = y1 - y0;
    if (work.size() < std::max(width, height) + 8) work.resize(std::max(width, height) + 8);
    int32_t* buffer = work.data();

    // Rows: low-pass samples on the left, high-pass on the right.
    const int rowFirst = kOrigin + int(x0 & 1);
    // Counts the even coordinates: from 3 to 8 there are 4 − 2 = 2, namely 4 and 6.
    const size_t lowAcross = (size_t(x1) + 1) / 2 - (size_t(x0) + 1) / 2;
    for (size_t y = 0; y < height; ++y) {
        int32_t* row = samples + y * stride;
        const int32_t* low = row;
        const int32_t* high = row + lowAcross;
        for (size_t k = 0; k < width; ++k) buffer[rowFirst + k] = ((x0 + k) & 1) ? *high++ : *low++;
        inverseLifting1D(buffer, rowFirst, int(width), reversible);
        std::copy(buffer + rowFirst, buffer + rowFirst + width, row);
    }

    // Columns: low-pass samples above, high-pass below.
    const int columnFirst = kOrigin + int(y0 & 1);
    // Rows are finished before columns start; the reversible steps round, so swapping the passes
    // could change the result.
    const size_t lowDown = (size_t(y1) + 1) / 2 - (size_t(y0) + 1) / 2;
    for (size_t x = 0; x < width; ++x) {
        int32_t* column = samples + x;
        size_t low = 0;
        size_t high = lowDown;
        for (size_t k = 0; k < height; ++k) {
            buffer[columnFirst + k] = column[(((y0 + k) & 1) ? high++ : low++) * stride];
        }
        inverseLifting1D(buffer, columnFirst, int(height), reversible);
        for (size_t k = 0; k < height; ++k) column[k * stride] = buffer[columnFirst + k];
    }
}

void reversibleComponentTransform(int32_t* c0, int32_t* c1, int32_t* c2, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int64_t y0 = c0[i], y1 = c1[i], y2 = c2[i];
        // For y = 57, y1 = −20 and y2 = 50, g is 57 − 7 = 50, and the outputs are 100, 50 and 30.
        const int64_t g = y0 - ((y1 + y2) >> 2);
        c0[i] = saturate(y2 + g);
        c1[i] = saturate(g);
        c2[i] = saturate(y1 + g);
    }
}

void irreversibleComponentTransform(int32_t* c0, int32_t* c1, int32_t* c2, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const double y = c0[i], cb = c1[i], cr = c2[i];
        c0[i] = truncateToInt32(y + 1.402 * cr + 0.5);
        c1[i] = truncateToInt32(y - 0.34413 * cb - 0.71414 * cr + 0.5);
        c2[i] = truncateToInt32(y + 1.772 * cb + 0.5);
    }
}

void levelShiftAndClip(int32_t* samples, size_t count, int precision, bool isSigned, int fractionBits) {
    // Ranges beyond 32 bits are those of 32 bits.
    const int bits = std::clamp(precision, 1, 32);
    // Unsigned 8-bit data has half = 128 and the range 0 to 255, so −130 becomes −2 and is clipped
    // to 0. The fraction bits go first, as the offset is in whole units.
    const int64_t half = int64_t(1) << (bits - 1);
    const int64_t low = isSigned ? -half : 0;
    const int64_t high = isSigned ? half - 1 : 2 * half - 1;
    const int64_t offset = isSigned ? 0 : half;
    for (size_t i = 0; i < count; ++i) {
        int64_t value = samples[i];
        value >>= fractionBits;
        samples[i] = saturate(std::clamp(value + offset, low, high));
    }
}
