/*
 * Assembles values from successive stream bytes, keeping the unread low bits of the last byte for
 * the next call.
 */
#include "pdf/graphics/PdfBitReader.h"

#include <algorithm>

#include "pdf/reader/Stream.h"

bool PdfBitReader::readBits(int count, uint32_t& value) {
    if (count < 1 || count > 32) return false;
    uint64_t bits = 0;
    while (count > 0) {
        if (bitsLeft_ == 0) {
            const int byte = stream_.readChar();
            if (byte < 0) return false;
            buffer_ = byte;
            bitsLeft_ = 8;
        }
        const int taken = std::min(count, bitsLeft_);
        bitsLeft_ -= taken;
        // With 3 bits left and 5 wanted, the first pass takes those 3 and the second the top 2 of
        // the next byte.
        bits = (bits << taken) | ((buffer_ >> bitsLeft_) & ((1 << taken) - 1));
        count -= taken;
    }
    value = static_cast<uint32_t>(bits);
    return true;
}
