// The bit reader and table-driven Huffman decoder of JBIG2's Huffman-coded
// segments, and the canonical code assignment of its tables.
//
// A table is an array of lines ending with an end-of-table line. Each line
// codes a range of values: a prefix of `prefixLength` bits selects the line,
// then `rangeLength` offset bits select the value within it. Three marks
// in place of a range length make the special lines.
#pragma once

#include <cstdint>
#include <vector>

class Stream;

// Range-length marks of the special lines.
constexpr uint32_t kJBIG2HuffmanEnd = 0xFFFFFFFFu;         // end of table
constexpr uint32_t kJBIG2HuffmanOutOfBand = 0xFFFFFFFEu;   // the out-of-band value
constexpr uint32_t kJBIG2HuffmanLowerRange = 0xFFFFFFFDu;  // value minus a 32-bit offset

// The longest prefix and the widest offset a line may have: codes and
// offsets are read into 32 bits.
constexpr uint32_t kJBIG2HuffmanMaxBits = 32;

struct JBIG2HuffmanLine {
    // The range low, or for a lower-range line the range top.
    int32_t value = 0;
    // 0: the line takes no part.
    uint32_t prefixLength = 0;
    // Offset bits, or one of the marks above.
    uint32_t rangeLength = 0;
    // The prefix, right-aligned; assigned by `buildTable`.
    uint32_t code = 0;
};

class JBIG2HuffmanReader {
public:
    JBIG2HuffmanReader() = default;
    JBIG2HuffmanReader(const JBIG2HuffmanReader&) = delete;
    JBIG2HuffmanReader& operator=(const JBIG2HuffmanReader&) = delete;

    // Reads from `source` (not owned) from now on; drops buffered bits.
    void attachSource(Stream* source);
    Stream* source() const { return source_; }

    // Drops the bits left of the current byte, so that the next read starts
    // on a byte boundary.
    void resetBits() { bitsLeft_ = 0; }
    // Bits of the current byte not read yet.
    int bufferedBits() const { return bitsLeft_; }
    uint32_t readBit();
    // `count` from 1 to 32 bits, the first one read in the highest place.
    uint32_t readBits(int count);

    // Decodes one value with `table`, whose lines are ordered by prefix
    // length and carry their codes. False for the out-of-band value and for
    // bits that match no line. The value is exact for every offset: upper
    // and lower ranges reach beyond 32 bits.
    bool decodeValue(const JBIG2HuffmanLine* table, int64_t& value);

    // Bytes taken from the source since the count was last reset.
    uint32_t bytesConsumed() const { return bytesConsumed_; }
    void resetBytesConsumed() { bytesConsumed_ = 0; }
    // Whether a read went past the end of the source (those bytes read as
    // 0xFF).
    bool readPastEnd() const { return readPastEnd_; }

    // Assigns the canonical codes of `lines`, which end with their
    // end-of-table line: the lines are ordered by prefix length (keeping
    // their order within a length), lines of prefix length 0 are removed,
    // and each length's codes follow on from the shorter ones'.
    static void buildTable(std::vector<JBIG2HuffmanLine>& lines);

private:
    uint32_t nextByte();

    Stream* source_ = nullptr;
    uint32_t buffer_ = 0;
    int bitsLeft_ = 0;
    uint32_t bytesConsumed_ = 0;
    bool readPastEnd_ = false;
};
