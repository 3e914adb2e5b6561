// The coding passes of one JPEG 2000 code-block (tier-1): significance
// propagation, magnitude refinement and cleanup, bit-plane by bit-plane, on
// the block's own arithmetic decoder or, with selective arithmetic coding
// bypass, as raw bits, once all the block's data has arrived.
//
// Coefficients are written straight into the tile-component's samples as
// signed magnitudes: a coefficient becomes ±1 when it turns significant and
// doubles (plus the new bit) at each refinement. What the passes need about
// the neighbours lives in one flag byte per coefficient, with a border of
// always-empty flags around the block, so no pass tests the block's edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/reader/filters/MQArithmeticDecoder.h"

enum class JPXBandOrientation { LL, HL, LH, HH };

// Code-block style bits of COD and COC.
enum : uint8_t {
    kJPXStyleBypass = 0x01,
    kJPXStyleResetProbabilities = 0x02,
    kJPXStyleTerminateEachPass = 0x04,
    kJPXStyleVerticallyCausal = 0x08,
    kJPXStylePredictableTermination = 0x10,
    kJPXStyleSegmentationSymbols = 0x20,
};

// A run of a code-block's coding passes coded as one piece: one arithmetic
// code word, or with selective arithmetic coding bypass the raw bits of
// passes coded without it.
struct JPXCodewordSegment {
    uint32_t length = 0;
    uint32_t passCount = 0;
};

class JPXCodeBlockDecoder {
public:
    // `width` × `height`: the block's area clipped to its band.
    JPXCodeBlockDecoder(uint32_t width, uint32_t height, JPXBandOrientation orientation, uint8_t codeBlockStyle);
    JPXCodeBlockDecoder(const JPXCodeBlockDecoder&) = delete;
    JPXCodeBlockDecoder& operator=(const JPXCodeBlockDecoder&) = delete;

    // Whether pass `pass` (0 the first cleanup pass) of a block of
    // `codeBlockStyle` ends a codeword segment: every pass with termination
    // on each pass; with bypass the fourth cleanup pass, then each raw
    // pair of passes and each cleanup pass after them.
    static bool endsSegment(uint8_t codeBlockStyle, uint32_t pass);
    // Whether pass `pass` is coded raw (bypass: significance propagation
    // and magnitude refinement after the fourth bit-plane).
    static bool isRawPass(uint8_t codeBlockStyle, uint32_t pass);

    // Runs the passes of `segments`, whose bytes follow one another in
    // `data` (`size` bytes; a segment reaching past them reads 0xFF).
    // `coefficients` is the block's top-left coefficient in the
    // tile-component's samples, rows `stride` apart, zero before the call.
    void decode(const uint8_t* data, size_t size, const std::vector<JPXCodewordSegment>& segments,
                int32_t* coefficients, size_t stride);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Completed cleanup passes.
    int decodedBitPlanes() const { return decodedBitPlanes_; }
    // Whether the coefficient received a bit in the unfinished bit-plane.
    bool touched(uint32_t x, uint32_t y) const { return flags_[flagIndex(x, y)] & kVisited; }

    // Passes beyond this many are skipped: a coefficient of 32 bits has no
    // room for further bit-planes.
    static constexpr int kMaxPasses = 3 * 31 - 2;

private:
    enum : uint8_t {
        kSignificant = 0x01,
        kNegative = 0x02,
        kVisited = 0x04,  // coded in the current bit-plane
    };
    enum PassKind { Cleanup, SignificancePropagation, MagnitudeRefinement };
    class RawBits;

    static PassKind kindOf(uint32_t pass);
    size_t flagIndex(uint32_t x, uint32_t y) const { return (size_t(y) + 1) * rowPitch_ + x + 1; }
    void resetContexts();
    void runPass(PassKind kind, int32_t* coefficients, size_t stride);
    void runRawPass(PassKind kind, RawBits& bits, int32_t* coefficients, size_t stride);
    void significancePropagation(int32_t* coefficients, size_t stride);
    void magnitudeRefinement(int32_t* coefficients, size_t stride);
    void cleanup(int32_t* coefficients, size_t stride);
    void rawSignificancePropagation(RawBits& bits, int32_t* coefficients, size_t stride);
    void rawMagnitudeRefinement(RawBits& bits, int32_t* coefficients, size_t stride);
    void checkSegmentationSymbol();
    // The neighbours below a coefficient count only through `belowMask`
    // (0 at the last row of a stripe with vertically causal contexts).
    uint8_t belowMask(uint32_t y) const { return (style_ & kJPXStyleVerticallyCausal) && (y & 3) == 3 ? 0 : 0xFF; }
    inline int significanceContext(const uint8_t* flags, uint8_t belowMask) const;
    // Decodes the sign of a coefficient that has just become significant.
    inline void decodeSign(uint8_t* flags, int32_t* coefficient, uint8_t belowMask);

    uint32_t width_;
    uint32_t height_;
    JPXBandOrientation orientation_;
    uint8_t style_;
    size_t rowPitch_;
    // The significance context of the band's orientation for each count of
    // significant neighbours: horizontal × 15 + vertical × 5 + diagonal.
    uint8_t significanceContexts_[3 * 3 * 5];
    // (height + 2) × (width + 2) flag bytes; the border stays 0.
    std::vector<uint8_t> flags_;
    MQArithmeticDecoder decoder_;
    MQContextStates contexts_;
    int decodedBitPlanes_ = 0;
};
