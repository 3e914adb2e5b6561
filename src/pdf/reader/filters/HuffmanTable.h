// A canonical Huffman code of Deflate as one lookup array indexed by the
// next maxLength input bits (least significant bit first), so that a symbol
// takes a single lookup.
#pragma once

#include <cstdint>
#include <vector>

struct HuffmanCode {
    uint16_t length = 0;  // 0: no code ends here
    uint16_t symbol = 0;
};

class HuffmanTable {
public:
    // Symbol i has code length lengths[i] (0: unused; at most 15). False for
    // an over-subscribed set of lengths, which no encoder makes; an
    // incomplete set leaves entries without a code.
    bool build(const uint8_t* lengths, int count);

    int maxLength() const { return maxLength_; }
    const HuffmanCode& lookUp(uint32_t bits) const { return entries_[bits & ((1u << maxLength_) - 1)]; }

    // The fixed codes of Deflate block type 1.
    static const HuffmanTable& fixedLiterals();
    static const HuffmanTable& fixedDistances();

private:
    std::vector<HuffmanCode> entries_ = std::vector<HuffmanCode>(1);
    int maxLength_ = 0;
};
