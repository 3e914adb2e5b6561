// The adaptive binary arithmetic decoder shared by the JBIG2 and JPEG 2000
// filters, with its table of context states, and the two JBIG2 procedures
// built on it: integers (IAx) and symbol IDs (IAID).
//
// JBIG2 reads one segment's data freely (`attachSource`). A JPEG 2000
// code-block reads in limited mode (`limitToSegment`): its data arrives in
// pieces of known length, one per packet, between other blocks' data, so
// bytes past a piece's end read as 0xFF and the next piece is appended with
// `continueWithSegment` once the caller has found it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/reader/PdfMemory.h"

class Stream;

// One byte per context: (probability state index << 1) | MPS.
class MQContextStates {
public:
    explicit MQContextStates(int count);

    int count() const { return count_; }
    // Every context back to state 0, MPS 0.
    void reset();
    std::unique_ptr<MQContextStates> copy() const;
    // `other` has the same count.
    void copyFrom(const MQContextStates& other);
    void setState(int context, int stateIndex, int mps);
    int stateIndex(int context) const { return bytes_.get()[context] >> 1; }
    int mps(int context) const { return bytes_.get()[context] & 1; }

private:
    friend class MQArithmeticDecoder;

    int count_;
    std::unique_ptr<uint8_t, PdfFreeDeleter> bytes_;
};

// One row of the probability estimation table; Qe is kept shifted left by
// 16 to match the interval register.
struct MQProbability {
    uint32_t qe;
    uint8_t nextIfMps;
    uint8_t nextIfLps;
    uint8_t switchMps;
};

class MQArithmeticDecoder {
public:
    static constexpr int kStateCount = 47;
    static const MQProbability kProbabilities[kStateCount];

    MQArithmeticDecoder() = default;
    MQArithmeticDecoder(const MQArithmeticDecoder&) = delete;
    MQArithmeticDecoder& operator=(const MQArithmeticDecoder&) = delete;

    // Unlimited reading from `source` (not owned).
    void attachSource(Stream* source);
    // Limited reading of the next `length` bytes of `source`.
    void limitToSegment(Stream* source, int32_t length);
    // Where the bytes of later segments come from; the position in the
    // block's data is kept.
    void setSource(Stream* source) { source_ = source; }

    void beginDecoding();
    inline int decodeDecision(int context, MQContextStates& states);

    // An integer of the JBIG2 integer procedure with the integer type's own
    // 512-context table; false for the out-of-band value. The longest range
    // reaches 2^32 + 4435 either way, so the value needs 64 bits: callers
    // bound it to what their field allows.
    bool decodeInteger(MQContextStates& states, int64_t& value);
    // A symbol ID of `codeLength` bits with the IAID table of 2^codeLength
    // contexts.
    uint32_t decodeSymbolId(int codeLength, MQContextStates& states);

    // Limited mode: appends the block's next segment of `length` bytes,
    // which the source is now positioned at.
    void continueWithSegment(int32_t length);
    // Limited mode: takes the rest of the current segment from the source,
    // so that the source is left after it. Bytes the decoder has not reached
    // are kept for the segment that `continueWithSegment` appends.
    void finishSegment();

    uint32_t bytesConsumed() const { return bytesConsumed_; }
    void resetBytesConsumed() { bytesConsumed_ = 0; }

private:
    uint32_t nextByte();
    void byteIn();
    inline void renormalise();

    Stream* source_ = nullptr;
    uint32_t b_ = 0;
    uint32_t b1_ = 0;
    uint32_t c_ = 0;
    uint32_t a_ = 0;
    int ct_ = 0;
    uint32_t bytesConsumed_ = 0;
    int32_t remaining_ = 0;
    bool limited_ = false;
    // Bytes of the current segment taken from the source by finishSegment
    // before the decoder needed them, oldest first.
    std::vector<uint8_t> pending_;
    size_t pendingRead_ = 0;
    // The last byte of the data (not made up): a byte after a 0xFF carries
    // 7 bits.
    uint32_t lastRealByte_ = 0;
};

inline int MQArithmeticDecoder::decodeDecision(int context, MQContextStates& states) {
    uint8_t& state = states.bytes_.get()[context];
    const MQProbability& row = kProbabilities[state >> 1];
    int mps = state & 1;
    int decision;
    a_ -= row.qe;
    if (c_ < a_) {
        if (a_ & 0x80000000u) return mps;
        // MPS path with the conditional exchange.
        if (a_ < row.qe) {
            decision = 1 - mps;
            if (row.switchMps) mps = 1 - mps;
            state = static_cast<uint8_t>((row.nextIfLps << 1) | mps);
        } else {
            decision = mps;
            state = static_cast<uint8_t>((row.nextIfMps << 1) | mps);
        }
    } else {
        c_ -= a_;
        if (a_ < row.qe) {
            decision = mps;
            state = static_cast<uint8_t>((row.nextIfMps << 1) | mps);
        } else {
            decision = 1 - mps;
            if (row.switchMps) mps = 1 - mps;
            state = static_cast<uint8_t>((row.nextIfLps << 1) | mps);
        }
        a_ = row.qe;
    }
    renormalise();
    return decision;
}

inline void MQArithmeticDecoder::renormalise() {
    do {
        if (ct_ == 0) byteIn();
        a_ <<= 1;
        c_ <<= 1;
        --ct_;
    } while (!(a_ & 0x80000000u));
}
