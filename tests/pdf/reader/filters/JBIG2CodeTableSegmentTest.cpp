// Code table segments: a table read from its fields and decoded with, and
// the tables that must be refused without reading past the segment or
// looping: missing fields, lengths above 32, range sums beyond 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "JBIG2TestSupport.h"
#include "pdf/reader/filters/JBIG2CodeTableSegment.h"

namespace jbig2_code_table_segment_test {

namespace {

// The flags byte and the two limits of a table whose prefix lengths take
// `prefixBits` bits and range lengths `rangeBits`.
BitWriter tableHeader(bool outOfBand, int prefixBits, int rangeBits, int32_t low, int32_t high) {
    BitWriter bits;
    bits.put(static_cast<uint32_t>((rangeBits - 1) << 4 | (prefixBits - 1) << 1 | (outOfBand ? 1 : 0)), 8);
    bits.put(static_cast<uint32_t>(low), 32);
    bits.put(static_cast<uint32_t>(high), 32);
    return bits;
}

struct Decoded {
    std::unique_ptr<JBIG2CodeTable> table;
    uint32_t bytesConsumed;
};

// Decodes a segment of `dataLength` bytes at the start of `stream`, which
// may hold more.
Decoded decode(uint32_t dataLength, MemStream& stream, JBIG2HuffmanReader& reader) {
    stream.restart();
    reader.attachSource(&stream);
    std::unique_ptr<JBIG2CodeTable> table = decodeCodeTableSegment(7, dataLength, reader);
    return {std::move(table), reader.bytesConsumed()};
}

Decoded decode(const Bytes& bytes, uint32_t dataLength) {
    MemStream stream(bytes, PdfObjectValue());
    JBIG2HuffmanReader reader;
    return decode(dataLength, stream, reader);
}

TEST(JBIG2CodeTableSegmentTest, ReadsATableAndDecodesWithIt) {
    // Out-of-band on, 3-bit prefix lengths, 4-bit range lengths, values
    // from -5 below 20: ranges -5..2, 3..18, 19..20.
    BitWriter bits = tableHeader(true, 3, 4, -5, 20);
    bits.put(2, 3), bits.put(3, 4);
    bits.put(3, 3), bits.put(4, 4);
    bits.put(3, 3), bits.put(1, 4);
    bits.put(4, 3);  // lower range
    bits.put(4, 3);  // upper range
    bits.put(3, 3);  // out of band
    const Bytes data = bits.bytes();
    ReportLog reports;
    const Decoded decoded = decode(data, static_cast<uint32_t>(data.size()));
    ASSERT_NE(decoded.table, nullptr);
    EXPECT_TRUE(reports.messages().empty());
    EXPECT_EQ(decoded.table->segmentNumber(), 7u);
    EXPECT_EQ(decoded.table->kind(), JBIG2SegmentKind::CodeTable);
    EXPECT_EQ(decoded.bytesConsumed, data.size());

    struct Line {
        int32_t value;
        uint32_t prefixLength, rangeLength, code;
    };
    const std::vector<Line> expected = {
        {-5, 2, 3, 0b00},
        {3, 3, 4, 0b010},
        {19, 3, 1, 0b011},
        {0, 3, kJBIG2HuffmanOutOfBand, 0b100},
        {-6, 4, kJBIG2HuffmanLowerRange, 0b1010},
        {20, 4, 32, 0b1011},
        {0, 0, kJBIG2HuffmanEnd, 0},
    };
    const std::vector<JBIG2HuffmanLine>& lines = decoded.table->lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].value, expected[i].value) << i;
        EXPECT_EQ(lines[i].prefixLength, expected[i].prefixLength) << i;
        EXPECT_EQ(lines[i].rangeLength, expected[i].rangeLength) << i;
        EXPECT_EQ(lines[i].code, expected[i].code) << i;
    }

    BitWriter coded;
    coded.put(0b00, 2), coded.put(7, 3);            // 2
    coded.put(0b011, 3), coded.put(1, 1);           // 20
    coded.put(0b1011, 4), coded.put(1u << 31, 32);  // 20 + 2^31
    coded.put(0b1010, 4), coded.put(1, 32);         // -7
    coded.put(0b100, 3);                            // out of band
    MemStream codedStream(coded.bytes(), PdfObjectValue());
    codedStream.restart();
    JBIG2HuffmanReader reader;
    reader.attachSource(&codedStream);
    int64_t value = 0;
    for (int64_t wanted : {int64_t{2}, int64_t{20}, 20 + (int64_t{1} << 31), int64_t{-7}}) {
        ASSERT_TRUE(reader.decodeValue(decoded.table->table(), value));
        EXPECT_EQ(value, wanted);
    }
    EXPECT_FALSE(reader.decodeValue(decoded.table->table(), value));
}

TEST(JBIG2CodeTableSegmentTest, MissingFieldsAddNothing) {
    const Bytes header = tableHeader(false, 2, 2, 0, 4).bytes();
    for (size_t length : {size_t{0}, size_t{1}, size_t{5}, size_t{8}}) {
        ReportLog reports;
        const Bytes data(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(decode(data, 9).table, nullptr) << length;
        EXPECT_EQ(reports.messages(), std::vector<std::string>{"Unexpected EOF in JBIG2 stream"}) << length;
    }
}

// Lines that would go on past the segment's data end the table there: the
// bytes that follow belong to the next segment and are not read, however
// many lines the limits ask for.
TEST(JBIG2CodeTableSegmentTest, ReadsLinesOnlyWithinTheSegment) {
    BitWriter bits = tableHeader(false, 2, 2, 0, INT32_MAX);
    for (int i = 0; i < 8; ++i) bits.put(1, 2), bits.put(0, 2);
    Bytes data = bits.bytes();
    const uint32_t dataLength = static_cast<uint32_t>(data.size());
    data.insert(data.end(), 64, 0xFF);
    ReportLog reports;
    MemStream stream(data, PdfObjectValue());
    JBIG2HuffmanReader reader;
    const Decoded decoded = decode(dataLength, stream, reader);
    EXPECT_EQ(decoded.table, nullptr);
    EXPECT_EQ(reports.messages(), std::vector<std::string>{"Unexpected EOF in JBIG2 stream"});
    EXPECT_EQ(decoded.bytesConsumed, dataLength);

    // A length that claims more than the source holds stops at its end.
    ReportLog atEnd;
    const Decoded unbounded = decode(bits.bytes(), 0xFFFFFFFFu);
    EXPECT_EQ(unbounded.table, nullptr);
    EXPECT_EQ(atEnd.messages(), std::vector<std::string>{"Unexpected EOF in JBIG2 stream"});
}

// Range lows are summed in 64 bits: ranges of 2^31 and 2^32 values end
// the lines once past the high limit instead of wrapping below it.
TEST(JBIG2CodeTableSegmentTest, SumsRangesBeyondThirtyTwoBits) {
    struct Case {
        int32_t low, high;
        uint32_t rangeLength;
        size_t rangeLines;
    };
    for (const Case& c : {Case{INT32_MIN + 1, INT32_MAX, 31, 2}, Case{-10, INT32_MAX, 32, 1}}) {
        BitWriter bits = tableHeader(false, 6, 6, c.low, c.high);
        for (size_t i = 0; i < c.rangeLines; ++i) bits.put(2, 6), bits.put(c.rangeLength, 6);
        bits.put(2, 6), bits.put(2, 6);
        const Bytes data = bits.bytes();
        const Decoded decoded = decode(data, static_cast<uint32_t>(data.size()));
        ASSERT_NE(decoded.table, nullptr) << c.rangeLength;
        // The range lines, the lower and upper range, the end.
        EXPECT_EQ(decoded.table->lines().size(), c.rangeLines + 3) << c.rangeLength;
        EXPECT_EQ(decoded.table->lines()[0].value, c.low);
    }
}

TEST(JBIG2CodeTableSegmentTest, RefusesTablesThatCannotBeDecoded) {
    struct Case {
        const char* name;
        int32_t low;
        uint32_t prefixLength, rangeLength;
    };
    const Case cases[] = {
        {"range length 33", 0, 3, 33},
        {"prefix length 33", 0, 33, 3},
        {"no value below the lowest", INT32_MIN, 3, 3},
    };
    for (const Case& c : cases) {
        BitWriter bits = tableHeader(false, 8, 8, c.low, c.low + 4);
        bits.put(c.prefixLength, 8), bits.put(c.rangeLength, 8);
        bits.put(4, 8), bits.put(4, 8);
        const Bytes data = bits.bytes();
        ReportLog reports;
        EXPECT_EQ(decode(data, static_cast<uint32_t>(data.size())).table, nullptr) << c.name;
        EXPECT_EQ(reports.messages(), std::vector<std::string>{"Bad code table in JBIG2 stream"}) << c.name;
    }
}

}  // namespace

}  // namespace jbig2_code_table_segment_test
