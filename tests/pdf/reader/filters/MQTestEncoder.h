// The arithmetic encoder of the bi-level and wavelet image standards, for
// tests: what it writes, the decoder must read back decision for decision.
// Written from the encoder's flow charts (initialisation, MPS and LPS
// coding, renormalisation, byte output with carry and bit stuffing, flush),
// with its own copy of the probability table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

class MQTestEncoder {
public:
    // Contexts start at state 0, MPS 0, unless set.
    explicit MQTestEncoder(int contextCount) : index_(size_t(contextCount), 0), mps_(size_t(contextCount), 0) {
        start();
    }

    void setState(int context, int stateIndex, int mps) {
        index_[size_t(context)] = uint8_t(stateIndex);
        mps_[size_t(context)] = uint8_t(mps);
    }
    void resetStates() {
        std::fill(index_.begin(), index_.end(), 0);
        std::fill(mps_.begin(), mps_.end(), 0);
    }

    void encode(int context, int decision) {
        const size_t cx = size_t(context);
        const Row& row = kTable[index_[cx]];
        a_ -= row.qe;
        if (decision == mps_[cx]) {
            if (a_ & 0x8000) {
                c_ += row.qe;
                return;
            }
            if (a_ < row.qe) {
                a_ = row.qe;
            } else {
                c_ += row.qe;
            }
            index_[cx] = row.nmps;
        } else {
            if (a_ < row.qe) {
                c_ += row.qe;
            } else {
                a_ = row.qe;
            }
            if (row.switchMps) mps_[cx] = uint8_t(1 - mps_[cx]);
            index_[cx] = row.nlps;
        }
        renormalise();
    }

    // Bytes written so far (the last may still change by a carry).
    size_t size() const { return out_.size() - 1; }

    // Ends the code word; the encoder starts a new one, keeping the
    // contexts. A final 0xFF is dropped: the decoder makes it up.
    std::vector<uint8_t> finish() {
        setBits();
        c_ <<= ct_;
        byteOut();
        c_ <<= ct_;
        byteOut();
        std::vector<uint8_t> word(out_.begin() + 1, out_.end());
        while (!word.empty() && word.back() == 0xFF) word.pop_back();
        start();
        return word;
    }

private:
    struct Row {
        uint32_t qe;
        uint8_t nmps, nlps, switchMps;
    };
    static constexpr Row kTable[47] = {
        {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
        {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
        {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
        {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
        {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
        {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
        {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
        {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
        {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
        {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
    };

    void start() {
        a_ = 0x8000;
        c_ = 0;
        ct_ = 12;
        out_.assign(1, 0);  // the byte before the code word, never written out
    }

    void renormalise() {
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0) byteOut();
        } while (!(a_ & 0x8000));
    }

    void byteOut() {
        if (out_.back() == 0xFF) {
            emitStuffed();
            return;
        }
        if (c_ < 0x8000000) {
            emit();
            return;
        }
        ++out_.back();
        if (out_.back() == 0xFF) {
            c_ &= 0x7FFFFFF;
            emitStuffed();
        } else {
            emit();
        }
    }
    void emit() {
        out_.push_back(uint8_t(c_ >> 19));
        c_ &= 0x7FFFF;
        ct_ = 8;
    }
    void emitStuffed() {
        out_.push_back(uint8_t(c_ >> 20));
        c_ &= 0xFFFFF;
        ct_ = 7;
    }

    void setBits() {
        const uint32_t top = c_ + a_;
        c_ |= 0xFFFF;
        if (c_ >= top) c_ -= 0x8000;
    }

    std::vector<uint8_t> index_;
    std::vector<uint8_t> mps_;
    std::vector<uint8_t> out_;
    uint32_t a_ = 0;
    uint32_t c_ = 0;
    int ct_ = 0;
};
