#include "pdf/reader/filters/MQArithmeticDecoder.h"

#include <algorithm>
#include <cstring>

#include "pdf/reader/Stream.h"

// The probability estimation table: Qe, next state after an MPS, next
// state after an LPS, and whether an LPS swaps the MPS.
const MQProbability MQArithmeticDecoder::kProbabilities[kStateCount] = {
    {0x56010000, 1, 1, 1},   {0x34010000, 2, 6, 0},   {0x18010000, 3, 9, 0},   {0x0AC10000, 4, 12, 0},
    {0x05210000, 5, 29, 0},  {0x02210000, 38, 33, 0}, {0x56010000, 7, 6, 1},   {0x54010000, 8, 14, 0},
    {0x48010000, 9, 14, 0},  {0x38010000, 10, 14, 0}, {0x30010000, 11, 17, 0}, {0x24010000, 12, 18, 0},
    {0x1C010000, 13, 20, 0}, {0x16010000, 29, 21, 0}, {0x56010000, 15, 14, 1}, {0x54010000, 16, 14, 0},
    {0x51010000, 17, 15, 0}, {0x48010000, 18, 16, 0}, {0x38010000, 19, 17, 0}, {0x34010000, 20, 18, 0},
    {0x30010000, 21, 19, 0}, {0x28010000, 22, 19, 0}, {0x24010000, 23, 20, 0}, {0x22010000, 24, 21, 0},
    {0x1C010000, 25, 22, 0}, {0x18010000, 26, 23, 0}, {0x16010000, 27, 24, 0}, {0x14010000, 28, 25, 0},
    {0x12010000, 29, 26, 0}, {0x11010000, 30, 27, 0}, {0x0AC10000, 31, 28, 0}, {0x09C10000, 32, 29, 0},
    {0x08A10000, 33, 30, 0}, {0x05210000, 34, 31, 0}, {0x04410000, 35, 32, 0}, {0x02A10000, 36, 33, 0},
    {0x02210000, 37, 34, 0}, {0x01410000, 38, 35, 0}, {0x01110000, 39, 36, 0}, {0x00850000, 40, 37, 0},
    {0x00490000, 41, 38, 0}, {0x00250000, 42, 39, 0}, {0x00150000, 43, 40, 0}, {0x00090000, 44, 41, 0},
    {0x00050000, 45, 42, 0}, {0x00010000, 45, 43, 0}, {0x56010000, 46, 46, 0},
};

MQContextStates::MQContextStates(int count)
    : count_(count), bytes_(static_cast<uint8_t*>(checkedAllocArray(count, 1))) {
    reset();
}

void MQContextStates::reset() {
    if (count_ > 0) memset(bytes_.get(), 0, size_t(count_));
}

std::unique_ptr<MQContextStates> MQContextStates::copy() const {
    auto copied = std::make_unique<MQContextStates>(count_);
    copied->copyFrom(*this);
    return copied;
}

void MQContextStates::copyFrom(const MQContextStates& other) {
    if (count_ > 0) memcpy(bytes_.get(), other.bytes_.get(), size_t(count_));
}

void MQContextStates::setState(int context, int stateIndex, int mps) {
    bytes_.get()[context] = static_cast<uint8_t>((stateIndex << 1) | (mps & 1));
}

void MQArithmeticDecoder::attachSource(Stream* source) {
    source_ = source;
    remaining_ = 0;
    limited_ = false;
    pending_.clear();
    pendingRead_ = 0;
    lastRealByte_ = 0;
}

void MQArithmeticDecoder::limitToSegment(Stream* source, int32_t length) {
    source_ = source;
    remaining_ = length;
    limited_ = true;
    pending_.clear();
    pendingRead_ = 0;
    lastRealByte_ = 0;
}

uint32_t MQArithmeticDecoder::nextByte() {
    if (limited_) {
        // Past the segment's end the data reads as 0xFF; the count goes on
        // down so that continueWithSegment knows how much was made up.
        if (remaining_ <= 0) {
            if (remaining_ > INT32_MIN) --remaining_;
            return 0xFF;
        }
        --remaining_;
        if (pendingRead_ < pending_.size()) return lastRealByte_ = pending_[pendingRead_++];
    }
    const int c = source_ ? source_->readChar() : -1;
    if (c < 0) return 0xFF;
    ++bytesConsumed_;
    return lastRealByte_ = uint32_t(c);
}

void MQArithmeticDecoder::beginDecoding() {
    b_ = nextByte();
    b1_ = nextByte();
    c_ = (b_ ^ 0xFF) << 16;
    ct_ = 0;
    byteIn();
    c_ <<= 7;
    ct_ -= 7;
    a_ = 0x80000000u;
}

void MQArithmeticDecoder::byteIn() {
    if (b_ == 0xFF) {
        if (b1_ > 0x8F) {
            // A marker ends the data of a JBIG2 segment: from here on the
            // register receives 1-bits. A code-block's length is known, so
            // in limited mode the pair is plain data.
            if (!limited_) {
                ct_ = 8;
                return;
            }
            b_ = b1_;
            b1_ = nextByte();
            c_ += 0xFF00 - (b_ << 8);
            ct_ = 8;
            return;
        }
        b_ = b1_;
        b1_ = nextByte();
        c_ += 0xFE00 - (b_ << 9);
        ct_ = 7;
        return;
    }
    b_ = b1_;
    b1_ = nextByte();
    c_ += 0xFF00 - (b_ << 8);
    ct_ = 8;
}

bool MQArithmeticDecoder::decodeInteger(MQContextStates& states, int64_t& value) {
    uint32_t prev = 1;
    auto decide = [&]() {
        const int bit = decodeDecision(int(prev), states);
        prev = prev < 256 ? (prev << 1) | uint32_t(bit) : (((prev << 1) | uint32_t(bit)) & 511) | 256;
        return bit;
    };
    const int sign = decide();
    int bits;
    int64_t offset;
    if (!decide()) {
        bits = 2, offset = 0;
    } else if (!decide()) {
        bits = 4, offset = 4;
    } else if (!decide()) {
        bits = 6, offset = 20;
    } else if (!decide()) {
        bits = 8, offset = 84;
    } else if (!decide()) {
        bits = 12, offset = 340;
    } else {
        bits = 32, offset = 4436;
    }
    int64_t magnitude = 0;
    for (int i = 0; i < bits; ++i) magnitude = (magnitude << 1) | decide();
    magnitude += offset;
    if (sign && magnitude == 0) return false;
    value = sign ? -magnitude : magnitude;
    return true;
}

uint32_t MQArithmeticDecoder::decodeSymbolId(int codeLength, MQContextStates& states) {
    uint32_t prev = 1;
    for (int i = 0; i < codeLength; ++i) prev = (prev << 1) | uint32_t(decodeDecision(int(prev), states));
    return prev - (1u << codeLength);
}

void MQArithmeticDecoder::continueWithSegment(int32_t length) {
    if (!limited_) return;
    const int32_t before = remaining_;
    if (before >= 0) {
        // Unread bytes of the earlier segments (kept by finishSegment) come
        // first, then the new ones.
        remaining_ = int32_t(std::min<int64_t>(int64_t(before) + length, INT32_MAX));
        return;
    }
    remaining_ = length;
    if (before == -1) {
        // Only the look-ahead byte was made up: read the real one instead.
        b1_ = nextByte();
        return;
    }
    // Made-up bytes have already entered the code register: replace their
    // bits (each 0xFF added nothing) with those of the real bytes.
    int64_t missing = (int64_t(-before) - 1) * 8 - ct_;
    uint32_t correction = 0;
    bool afterFF = lastRealByte_ == 0xFF;
    for (;;) {
        b_ = nextByte();
        uint32_t part;
        int bits;
        if (afterFF) {
            part = 0xFE00 - (b_ << 9);
            bits = 7;
        } else {
            part = 0xFF00 - (b_ << 8);
            bits = 8;
        }
        correction += part;
        if (bits >= missing) {
            correction <<= missing;
            ct_ = bits - int(missing);
            break;
        }
        correction <<= bits;
        missing -= bits;
        afterFF = b_ == 0xFF;
    }
    c_ += correction;
    b1_ = nextByte();
}

void MQArithmeticDecoder::finishSegment() {
    if (!limited_ || remaining_ <= 0) return;
    // The decoder has not reached the segment's end: keep what it has not
    // read for the next segment, and leave the source after this one.
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(pendingRead_));
    pendingRead_ = 0;
    const size_t unread = size_t(remaining_) - pending_.size();
    for (size_t i = 0; i < unread; ++i) {
        const int c = source_ ? source_->readChar() : -1;
        if (c < 0) break;
        ++bytesConsumed_;
        pending_.push_back(uint8_t(c));
    }
    remaining_ = int32_t(pending_.size());
}
