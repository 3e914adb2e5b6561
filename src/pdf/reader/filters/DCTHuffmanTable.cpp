/*
 * Builds canonical Huffman codes from the number of codes per length, then copies each short code
 * into all lookup slots that begin with it.
 */
#include "pdf/reader/filters/DCTHuffmanTable.h"

DCTHuffmanTable::DCTHuffmanTable() = default;

void DCTHuffmanTable::clear() {
    *this = DCTHuffmanTable();
}

bool DCTHuffmanTable::build(const uint8_t* counts, const uint8_t* symbols) {
    clear();
    int total = 0;
    int code = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[length - 1];
        if (total + count > 256 || code + count > (1 << length)) {
            clear();
            return false;
        }
        firstIndex_[length] = total;
        firstCode_[length] = code;
        count_[length] = count;
        total += count;
        // Codes of one length are consecutive: a single code 00 of length 2 makes length 3 start
        // at (0 + 1) * 2, binary 010.
        code = (code + count) * 2;
    }
    for (int i = 0; i < total; ++i) symbols_[i] = symbols[i];

    for (int length = 1; length <= kLookaheadBits; ++length) {
        // A 2-bit code fills 128 of the 512 slots, one for each value of the 7 bits after it.
        const int spread = 1 << (kLookaheadBits - length);
        for (int i = 0; i < count_[length]; ++i) {
            const int first = (firstCode_[length] + i) * spread;
            const ShortCode entry{static_cast<uint8_t>(length), symbols_[firstIndex_[length] + i]};
            for (int j = 0; j < spread; ++j) shortCodes_[first + j] = entry;
        }
    }
    return true;
}
