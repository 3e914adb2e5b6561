/*
 * Turns a list of code lengths into a lookup array for Deflate symbols. The build checks the
 * lengths, works out the first code of each length, and writes every code to all the indexes whose
 * low bits match it. The two fixed tables are built on first use and then shared.
 */
#include "pdf/reader/filters/HuffmanTable.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kMaxCodeLength = 15;

// Codes are built with the first bit on top, but the reader holds the first bit lowest. Code 110
// thus becomes index 011.
uint32_t reverseBits(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

// Counts the codes still free at each length, doubling for every added bit. Lengths 1, 2, 2 leave
// 1, then 0; three codes of length 1 leave -1. The lengths must be at most 15, since they index
// perLength.
bool oversubscribed(const uint8_t* lengths, int count) {
    std::array<int, kMaxCodeLength + 1> perLength{};
    for (int i = 0; i < count; ++i) ++perLength[lengths[i]];
    int64_t left = 1;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        left = left * 2 - perLength[length];
        if (left < 0) return true;
    }
    return false;
}

HuffmanTable buildFixed(int count, const uint8_t* lengths) {
    HuffmanTable table;
    table.build(lengths, count);
    return table;
}

}  // namespace

// Canonical codes: the first code of each length follows from the number
// of shorter codes, and symbols of one length take consecutive codes.
bool HuffmanTable::build(const uint8_t* lengths, int count) {
    if (count < 0 || std::any_of(lengths, lengths + count, [](uint8_t l) { return l > kMaxCodeLength; })) {
        return false;
    }
    if (oversubscribed(lengths, count)) return false;
    maxLength_ = count > 0 ? *std::max_element(lengths, lengths + count) : 0;
    // Reached only after both checks, so a refused set leaves the earlier table as it was. With no
    // codes, one entry of length 0 remains.
    entries_.assign(size_t{1} << maxLength_, HuffmanCode{});
    std::array<uint32_t, kMaxCodeLength + 2> nextCode{};
    // Counts are stored one place up, so the loop below can turn them into first codes in place.
    // Lengths 2, 1, 3, 3 give the first codes 0, 10 and 110. Slot 1 is cleared because it counted
    // the unused symbols.
    for (int symbol = 0; symbol < count; ++symbol) ++nextCode[lengths[symbol] + 1];
    nextCode[1] = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        nextCode[length + 1] = (nextCode[length] + nextCode[length + 1]) << 1;
    }
    for (int symbol = 0; symbol < count; ++symbol) {
        const int length = lengths[symbol];
        if (length == 0) continue;
        const size_t step = size_t{1} << length;
        const HuffmanCode entry{static_cast<uint16_t>(length), static_cast<uint16_t>(symbol)};
        // A short code fills every index that ends in its bits: with maxLength_ 3, code 10 is
        // reversed to 01 and fills indexes 1 and 5.
        for (size_t index = reverseBits(nextCode[length]++, length); index < entries_.size(); index += step) {
            entries_[index] = entry;
        }
    }
    return true;
}

const HuffmanTable& HuffmanTable::fixedLiterals() {
    static const HuffmanTable table = [] {
        std::array<uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        return buildFixed(static_cast<int>(lengths.size()), lengths.data());
    }();
    return table;
}

const HuffmanTable& HuffmanTable::fixedDistances() {
    // Only 30 of the 32 five-bit codes are assigned; the other two entries keep length 0, which
    // readSymbol treats as an error.
    static const HuffmanTable table = [] {
        std::array<uint8_t, 30> lengths{};
        lengths.fill(5);
        return buildFixed(static_cast<int>(lengths.size()), lengths.data());
    }();
    return table;
}
