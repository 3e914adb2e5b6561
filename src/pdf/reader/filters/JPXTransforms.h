// The arithmetic of a JPEG 2000 tile after its code-blocks are decoded:
// dequantisation, the inverse wavelet transforms (reversible 5-3 on
// integers, irreversible 9-7 on fixed point, 16.16 for samples of up to 12
// bits), the inverse component transforms and the level shift. Pure
// functions over arrays, in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class JPXCodeBlockDecoder;

// How one band's decoded magnitudes become coefficients.
struct JPXBandQuantisation {
    // Bit-planes above the least significant one of a fully decoded block.
    int baseShift = 0;
    // Scalar quantisation: the mantissa factor μ applied after the shift.
    bool scaled = false;
    double factor = 1.0;
    // 9-7 transform: the fractional bits coefficients carry (0 for 5-3).
    int fractionBits = 0;
    // A region of interest's shift (max-shift) and the band's magnitude
    // bits without it: a coefficient whose most significant bit lies below
    // the shift belongs to the background, which was coded that many
    // bit-planes lower.
    int roiShift = 0;
    int magnitudeBits = 0;
};

// `quantisationStyle`: the Sqcd/Sqcc byte (style in the low 5 bits, guard
// bits in the top 3); `stepValue`: the band's byte (no quantisation) or
// 16-bit value; `gain`: 0 for LL, 1 for HL and LH, 2 for HH;
// `fractionBits`: those of the 9-7 transform, 0 for the 5-3 transform.
JPXBandQuantisation bandQuantisation(uint8_t quantisationStyle, uint16_t stepValue, int precision, int gain,
                                     int fractionBits);

// The fractional bits of the 9-7 transform's fixed point for samples of up
// to `precision` bits: 16, fewer above 12 bits, so that coefficients, which
// take a few bits more than the samples, and their lifting stay within 32
// bits.
int irreversibleFractionBits(int precision);

// Dequantises one code-block's coefficients in place, reconstructing at the
// middle of each coefficient's interval. `decoder` (null for a block that
// got no data, which stays zero) tells the decoded bit-planes and which
// coefficients received a bit in an unfinished one. With a region of
// interest, background coefficients move up by its shift. Shifts beyond the
// 32-bit range saturate.
void dequantiseBlock(int32_t* coefficients, size_t stride, const JPXCodeBlockDecoder* decoder, int zeroBitPlanes,
                     const JPXBandQuantisation& quantisation);

// One level of the two-dimensional inverse transform over the rectangle
// (x0, y0)–(x1, y1) of the level, stored at the top left of `samples` as
// four quarters: low-pass rows and columns first (LL | HL over LH | HH).
// x0 and y0 give the parities of the first row and column. `work` grows to
// max(width, height) + 8 values.
void inverseWaveletLevel(int32_t* samples, size_t stride, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                         bool reversible, std::vector<int32_t>& work);

// One interleaved signal of `count` samples at buffer[firstIndex] onwards:
// firstIndex 3 when the first sample has an even coordinate (low-pass), 4
// when odd. The buffer holds firstIndex + count + 4 values; the symmetric
// extension is written into the margins.
void inverseLifting1D(int32_t* buffer, int firstIndex, int count, bool reversible);

// Inverse multiple-component transforms over three components of `count`
// samples: reversible (integers) and irreversible (fixed point).
void reversibleComponentTransform(int32_t* c0, int32_t* c1, int32_t* c2, size_t count);
void irreversibleComponentTransform(int32_t* c0, int32_t* c1, int32_t* c2, size_t count);

// Drops the `fractionBits` of the 9-7 transform, shifts unsigned samples
// back by 2^(precision − 1) and clips to the component's range.
void levelShiftAndClip(int32_t* samples, size_t count, int precision, bool isSigned, int fractionBits);
