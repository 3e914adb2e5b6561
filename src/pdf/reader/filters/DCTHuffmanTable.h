// One Huffman table of a DCT stream: the canonical codes of a DHT segment
// (ITU-T T.81, annex C) with a lookup array for the short codes, so that
// most symbols take a single lookup.
#pragma once

#include <array>
#include <cstdint>

class DCTHuffmanTable {
public:
    static constexpr int kLookaheadBits = 9;

    struct ShortCode {
        uint8_t length = 0;  // 0: no code of up to kLookaheadBits bits
        uint8_t symbol = 0;
    };

    // A table without codes: every lookup fails, so a scan that names a
    // table that no DHT segment defined fails its first block.
    DCTHuffmanTable();

    // counts[L - 1] codes of length L, for L = 1..16, taking `symbols` in
    // order. False, leaving the table without codes, when the counts name
    // more than 256 symbols or more codes of a length than its bits can hold.
    bool build(const uint8_t* counts, const uint8_t* symbols);
    void clear();

    // The code that begins the next kLookaheadBits bits (first bit most
    // significant).
    ShortCode lookUp(uint32_t bits) const { return shortCodes_[bits]; }
    // The symbol whose code of `length` bits is `code`, or -1.
    int symbolOf(uint32_t code, int length) const {
        const int offset = static_cast<int>(code) - firstCode_[length];
        return offset >= 0 && offset < count_[length] ? symbols_[firstIndex_[length] + offset] : -1;
    }

private:
    std::array<int, 17> firstIndex_{};
    std::array<int, 17> firstCode_{};
    std::array<int, 17> count_{};
    std::array<uint8_t, 256> symbols_{};
    std::array<ShortCode, 1 << kLookaheadBits> shortCodes_{};
};
