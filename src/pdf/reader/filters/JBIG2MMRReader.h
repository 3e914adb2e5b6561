// The code-word reader of MMR-coded JBIG2 generic regions: white and black
// run lengths and two-dimensional mode codes of fax coding, looked up in the
// shared fax code tables. The rows themselves are decoded by the generic
// region decoder.
#pragma once

#include <cstdint>
#include <optional>

#include "pdf/reader/filters/FaxCodeTables.h"

class Stream;

class JBIG2MMRReader {
public:
    JBIG2MMRReader() = default;
    JBIG2MMRReader(const JBIG2MMRReader&) = delete;
    JBIG2MMRReader& operator=(const JBIG2MMRReader&) = delete;

    // Reads from `source` (not owned) from now on.
    void attachSource(Stream* source);

    // Empties the bit buffer, starts the data byte count again and lifts the
    // data limit: the region's MMR data begins at the next byte.
    void resetBits();
    // The region's data is `length` bytes from resetBits on: the look-ahead
    // past them reads zero bits and takes nothing from the source, so that
    // a last code ending in the last byte leaves the next segment unread.
    void limitData(uint32_t length) { dataLimit_ = length; }

    // One mode code; nothing for seven bits that start no mode code.
    std::optional<FaxMode> readTwoDimCode();
    // One terminating or make-up code (a make-up code is 64 or more, and a
    // terminating code follows). The end-of-line code gives kFaxEndOfLine.
    // Bits that start no code are reported, one of them is dropped and the
    // run is 1, so that the row always moves on.
    int readWhiteRun();
    int readBlackRun();

    // Reads and drops bytes until `length` bytes of data have been taken
    // since resetBits (those buffered count as taken).
    void skipTo(uint32_t length);

    // Bytes taken since resetBits.
    uint32_t dataBytesRead() const { return dataBytes_; }
    // Bytes taken since resetSegmentBytes, for the check of a segment's
    // length.
    uint32_t segmentBytesRead() const { return segmentBytes_; }
    void resetSegmentBytes() { segmentBytes_ = 0; }

private:
    // Buffers at least `count` bits (at most 25).
    void fill(int count);
    uint32_t peek(int count) const { return (buffer_ >> (bitsHeld_ - count)) & ((1u << count) - 1); }
    void consume(int count) { bitsHeld_ -= count; }
    int readRun(const FaxCodeEntry& (*lookUp)(uint32_t), int lookupBits, const char* badCodeMessage);

    Stream* source_ = nullptr;
    // The buffered bits are the low `bitsHeld_` bits, the oldest highest.
    uint32_t buffer_ = 0;
    int bitsHeld_ = 0;
    uint32_t dataBytes_ = 0;
    uint32_t segmentBytes_ = 0;
    std::optional<uint32_t> dataLimit_;
};
