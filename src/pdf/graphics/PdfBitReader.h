// Reads values of 1 to 32 bits, most significant bit first, from a stream.
#pragma once

#include <cstdint>

class Stream;

class PdfBitReader {
public:
    explicit PdfBitReader(Stream& stream) : stream_(stream) {}

    // False at the end of the data, or for a count outside 1..32; the bits
    // buffered so far are then dropped.
    bool readBits(int count, uint32_t& value);
    // Drops the rest of the current byte, so that the next read starts at a
    // byte boundary.
    void flushBits() { bitsLeft_ = 0; }

private:
    Stream& stream_;
    int buffer_ = 0;
    int bitsLeft_ = 0;
};
