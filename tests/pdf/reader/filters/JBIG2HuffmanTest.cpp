// The Huffman reader of JBIG2: bit reading against a bit-string model,
// canonical code assignment, decoding with special lines, and the fifteen
// standard tables, each checked as a whole code and line by line.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "JBIG2TestSupport.h"
#include "pdf/reader/filters/JBIG2HuffmanReader.h"
#include "pdf/reader/filters/JBIG2HuffmanTables.h"

namespace jbig2_huffman_test {

namespace {

// The whole input is spelt out as a string of 0s and 1s, and reader and string are walked together
// with one shared position. The seed is fixed, so a failure comes back with the same bytes and the
// same sequence of reads.
TEST(JBIG2HuffmanReaderTest, ReadsBitsAsTheBitStringHoldsThem) {
    std::mt19937 random(11);
    Bytes bytes(400);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    std::string bitString;
    for (uint8_t byte : bytes) {
        // Most significant bit first, the order in which the reader must deliver them: 0xA0
        // becomes "10100000".
        for (int i = 7; i >= 0; --i) bitString += ((byte >> i) & 1) ? '1' : '0';
    }
    ReaderOver<JBIG2HuffmanReader> over(bytes);
    size_t position = 0;
    // The longest read is 32 bits, so a margin of 40 keeps each step inside the data and the rules
    // for reading past the end out of this test.
    while (position + 40 < bitString.size()) {
        const int action = static_cast<int>(random() % 40);
        if (action == 0) {
            over.reader.resetBits();
            // Dropping the rest of a begun byte rounds the position up to a byte boundary: 9
            // becomes 16, while 16 stays 16.
            position = (position + 7) / 8 * 8;
        } else if (action == 1) {
            ASSERT_EQ(over.reader.readBit(), bitString[position] == '1' ? 1u : 0u) << position;
            ++position;
        } else {
            // Actions 2 to 33 ask for 1 to 32 bits and 34 to 39 for 32 again, so whole-word reads
            // come up more often than any other width.
            const int count = action <= 33 ? action - 1 : 32;
            if (count == 0) continue;
            const uint32_t expected = static_cast<uint32_t>(std::stoull(bitString.substr(position, count), nullptr, 2));
            // A fatal assertion, since after one wrong read the position no longer matches the
            // reader and the later comparisons would mean nothing.
            ASSERT_EQ(over.reader.readBits(count), expected) << count << " bits at " << position;
            position += count;
        }
        // A byte counts as consumed once its first bit is taken: at position 9 the count is 2.
        ASSERT_EQ(over.reader.bytesConsumed(), (position + 7) / 8);
    }
}

TEST(JBIG2HuffmanReaderTest, ReadsAcrossBytesAndWholeWords) {
    ReaderOver<JBIG2HuffmanReader> over({0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_EQ(over.reader.readBits(32), 0xDEADBEEFu);
    EXPECT_EQ(over.reader.readBits(3), 0b000u);
    // The 5 bits left of 0x12, then 0x34, 0x56 and 0x78, then the top 3 of
    // 0x9A.
    EXPECT_EQ(over.reader.readBits(32), 0b10010'00110100'01010110'01111000'100u);
    EXPECT_EQ(over.reader.readBits(5), 0b11010u);
    // 32 + 3 + 32 + 5 bits are exactly the 72 bits of the nine bytes. Using up the last bit does
    // not yet count as reading past the end.
    EXPECT_EQ(over.reader.bytesConsumed(), 9u);
    EXPECT_FALSE(over.reader.readPastEnd());
    // Past the end the data reads as 0xFF bytes.
    EXPECT_EQ(over.reader.readBits(12), 0xFFFu);
    EXPECT_TRUE(over.reader.readPastEnd());
    // The 12 bits touch two bytes beyond the data, and these are counted like real ones: 9 + 2.
    EXPECT_EQ(over.reader.bytesConsumed(), 11u);
}

std::vector<uint32_t> codesOf(const std::vector<JBIG2HuffmanLine>& lines) {
    std::vector<uint32_t> codes;
    for (const JBIG2HuffmanLine& line : lines) codes.push_back(line.code);
    return codes;
}

// Lines are given as value, prefix length, range length and code. The 99s are junk that buildTable
// has to overwrite, and the line for 40 has prefix length 0, meaning no code, so it must vanish.
TEST(JBIG2HuffmanReaderTest, BuildTableOrdersByPrefixLengthAndAssignsCanonicalCodes) {
    std::vector<JBIG2HuffmanLine> lines = {
        {30, 3, 0, 99}, {40, 0, 0, 99}, {10, 2, 0, 99}, {20, 2, 0, 99}, {0, 0, kJBIG2HuffmanEnd, 0},
    };
    JBIG2HuffmanReader::buildTable(lines);
    ASSERT_EQ(lines.size(), 4u);
    // 10 and 20 share the prefix length 2 and keep their input order, which decides who gets the
    // lower code. 30 has length 3 and moves behind them.
    EXPECT_EQ(lines[0].value, 10);
    EXPECT_EQ(lines[1].value, 20);
    EXPECT_EQ(lines[2].value, 30);
    EXPECT_EQ(lines[3].rangeLength, kJBIG2HuffmanEnd);
    // Codes count up within a length and gain a zero bit at each longer one: 00, 01, then (01 + 1)
    // << 1 = 100. The end marker stays last with code 0.
    EXPECT_EQ(codesOf(lines), (std::vector<uint32_t>{0b00, 0b01, 0b100, 0}));

    // With no coded line at all, the end marker alone must survive, because walks over a table
    // stop at it.
    std::vector<JBIG2HuffmanLine> none = {{5, 0, 0, 0}, {0, 0, kJBIG2HuffmanEnd, 0}};
    JBIG2HuffmanReader::buildTable(none);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].rangeLength, kJBIG2HuffmanEnd);
}

// The prefix lengths 1, 2, 3 and 4 give the codes 0, 10, 110 and 1110. All five decodes run on one
// stream, so each also depends on the previous one having taken exactly its own bits.
TEST(JBIG2HuffmanReaderTest, DecodesSpecialLinesInSixtyFourBits) {
    std::vector<JBIG2HuffmanLine> lines = {
        {7, 1, 0, 0},
        {2147483000, 2, 32, 0},
        {-2147483000, 3, kJBIG2HuffmanLowerRange, 0},
        {0, 4, kJBIG2HuffmanOutOfBand, 0},
        {0, 0, kJBIG2HuffmanEnd, 0},
    };
    JBIG2HuffmanReader::buildTable(lines);
    BitWriter bits;
    bits.put(0b0, 1);
    bits.put(0b10, 2), bits.put(0xFFFFFFFF, 32);
    bits.put(0b110, 3), bits.put(0xFFFFFFFF, 32);
    bits.put(0b1110, 4);
    bits.put(0b1111, 4);  // no line has this code
    ReaderOver<JBIG2HuffmanReader> over(bits.bytes());
    int64_t value = 0;
    ASSERT_TRUE(over.reader.decodeValue(lines.data(), value));
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(over.reader.decodeValue(lines.data(), value));
    // The sum is 6442450295, too large for 32 bits.
    EXPECT_EQ(value, 2147483000LL + 0xFFFFFFFFLL);
    ASSERT_TRUE(over.reader.decodeValue(lines.data(), value));
    // A lower-range line subtracts its 32-bit offset from its value, giving -6442450295.
    EXPECT_EQ(value, -2147483000LL - 0xFFFFFFFFLL);
    // The out-of-band code and, after it, the unassigned code 1111 both give false, so the return
    // value alone does not tell them apart.
    EXPECT_FALSE(over.reader.decodeValue(lines.data(), value));
    EXPECT_FALSE(over.reader.decodeValue(lines.data(), value));
}

// Copies a table up to and including its end marker, which buildTable needs in its input. The
// table must not be null and must hold that marker, as nothing else ends the loop.
std::vector<JBIG2HuffmanLine> linesOf(const JBIG2HuffmanLine* table) {
    std::vector<JBIG2HuffmanLine> lines;
    for (; table->rangeLength != kJBIG2HuffmanEnd; ++table) lines.push_back(*table);
    lines.push_back(*table);
    return lines;
}

TEST(JBIG2HuffmanTablesTest, EveryStandardTableIsSortedWithItsCanonicalCodes) {
    for (int number = 1; number <= 15; ++number) {
        const std::vector<JBIG2HuffmanLine> typed = linesOf(JBIG2HuffmanTables::standardTable(number));
        std::vector<JBIG2HuffmanLine> built = typed;
        // Clearing the typed codes makes the comparison below depend on what buildTable assigns.
        for (JBIG2HuffmanLine& line : built) line.code = 0;
        JBIG2HuffmanReader::buildTable(built);
        // Equal sizes show that no typed line has prefix length 0, as such lines are removed.
        // Equal values at each index then show that the table was already in sorted order.
        ASSERT_EQ(built.size(), typed.size()) << "B." << number;
        for (size_t i = 0; i < typed.size(); ++i) {
            EXPECT_EQ(built[i].value, typed[i].value) << "B." << number << " line " << i;
            EXPECT_EQ(built[i].code, typed[i].code) << "B." << number << " line " << i;
        }
    }
    EXPECT_EQ(JBIG2HuffmanTables::standardTable(0), nullptr);
    EXPECT_EQ(JBIG2HuffmanTables::standardTable(16), nullptr);
}

// Facts of the standard that the typing must agree with: every table is a
// complete prefix code, its ranges follow on without gap or overlap from
// the lower range to the upper range, every table but B.14 has an upper
// range, the signed ones a lower range, and exactly the tables B.2, B.3
// and B.8 to B.10 have an out-of-band value.
TEST(JBIG2HuffmanTablesTest, EveryStandardTableIsACompleteCodeOverContiguousRanges) {
    const std::set<int> hasOutOfBand = {2, 3, 8, 9, 10};
    const std::set<int> hasLowerRange = {3, 5, 6, 7, 8, 9, 10, 15};
    for (int number = 1; number <= 15; ++number) {
        const std::vector<JBIG2HuffmanLine> lines = linesOf(JBIG2HuffmanTables::standardTable(number));
        // A prefix of length p takes 2^(32-p) units, so lengths 1, 2, 3 and 3 add up to 2^31 +
        // 2^30 + 2^29 + 2^29 = 2^32, a full code. That total needs more than 32 bits.
        uint64_t kraft = 0;  // in units of 2^-32
        bool outOfBand = false;
        // Keyed by the low value, so neighbours in the map are neighbours in value although the
        // table is ordered by prefix length. The end is exclusive: value 16 with range length 4 is
        // stored as 16 -> 32.
        std::map<int64_t, int64_t> ranges;  // low -> end
        // INT64_MIN stands for "no such line seen".
        int64_t lowerTop = INT64_MIN, upperLow = INT64_MIN;
        for (const JBIG2HuffmanLine& line : lines) {
            if (line.rangeLength == kJBIG2HuffmanEnd) break;
            kraft += uint64_t{1} << (32 - line.prefixLength);
            if (line.rangeLength == kJBIG2HuffmanOutOfBand) {
                outOfBand = true;
            } else if (line.rangeLength == kJBIG2HuffmanLowerRange) {
                lowerTop = line.value;
            } else if (line.rangeLength == 32) {
                upperLow = line.value;
            } else {
                ranges[line.value] = line.value + (int64_t{1} << line.rangeLength);
            }
        }
        EXPECT_EQ(kraft, uint64_t{1} << 32) << "B." << number;
        EXPECT_EQ(outOfBand, hasOutOfBand.count(number) == 1) << "B." << number;
        // Fatal, because the checks below dereference the first and last range.
        ASSERT_FALSE(ranges.empty());
        if (hasLowerRange.count(number)) {
            // The lower-range line's value is the highest number it covers, so the first ordinary
            // range begins one above it.
            EXPECT_EQ(lowerTop + 1, ranges.begin()->first) << "B." << number;
        } else {
            EXPECT_EQ(lowerTop, INT64_MIN) << "B." << number;
        }
        for (auto it = ranges.begin(); std::next(it) != ranges.end(); ++it) {
            EXPECT_EQ(it->second, std::next(it)->first) << "B." << number << " after " << it->first;
        }
        if (number != 14) {
            // No + 1 here: the stored end is already the first value after the last ordinary
            // range.
            EXPECT_EQ(ranges.rbegin()->second, upperLow) << "B." << number;
        } else {
            EXPECT_EQ(upperLow, INT64_MIN);
        }
    }
}

// Each line's code with its smallest and largest offset, then a marker,
// decodes to the line's value and leaves the reader at the marker.
TEST(JBIG2HuffmanTablesTest, EveryCodeOfTheStandardTablesReadsBackAsItsEntry) {
    for (int number = 1; number <= 15; ++number) {
        const JBIG2HuffmanLine* table = JBIG2HuffmanTables::standardTable(number);
        for (const JBIG2HuffmanLine* line = table; line->rangeLength != kJBIG2HuffmanEnd; ++line) {
            const bool lower = line->rangeLength == kJBIG2HuffmanLowerRange;
            const bool outOfBand = line->rangeLength == kJBIG2HuffmanOutOfBand;
            // A lower-range line is followed by 32 offset bits and an out-of-band line by none;
            // for the others the range length is the number of offset bits.
            const int offsetBits = lower ? 32 : outOfBand ? 0 : static_cast<int>(line->rangeLength);
            const uint64_t largest = offsetBits == 0 ? 0 : (uint64_t{1} << offsetBits) - 1;
            for (uint64_t offset : {uint64_t{0}, largest}) {
                BitWriter bits;
                bits.put(line->code, static_cast<int>(line->prefixLength));
                bits.put(offset, offsetBits);
                bits.put(0x5A, 8);
                ReaderOver<JBIG2HuffmanReader> over(bits.bytes());
                int64_t value = 12345;
                const bool found = over.reader.decodeValue(table, value);
                const std::string where = "B." + std::to_string(number) + " value " + std::to_string(line->value);
                if (outOfBand) {
                    EXPECT_FALSE(found) << where;
                } else {
                    ASSERT_TRUE(found) << where;
                    const int64_t offsetValue = static_cast<int64_t>(offset);
                    EXPECT_EQ(value, lower ? line->value - offsetValue : line->value + offsetValue) << where;
                }
                // Reading the marker intact shows that decodeValue took the prefix and offset and
                // not one bit more or less, for out-of-band codes too.
                EXPECT_EQ(over.reader.readBits(8), 0x5Au) << where;
            }
        }
    }
}

// A few values worked by hand from the tables as printed.
TEST(JBIG2HuffmanTablesTest, DecodesValuesWorkedByHand) {
    // The bits are right-aligned, and the count restores leading zeros that the number cannot
    // show: 0b0'0101 is just 5 without its width of 5 bits.
    struct Case {
        int table;
        uint32_t bits;
        int count;
        int64_t value;
    };
    // The digit separator splits prefix from offset. In table 2, 1110 starts the range at 3 and
    // the offset 111 adds 7, giving 10; in table 6, 1011 starts at -32 and 11111 adds 31, giving
    // -1.
    const Case cases[] = {
        {1, 0b0'0101, 5, 5},      {1, 0b10'00000000, 10, 16},
        {2, 0b1110'111, 7, 10},   {3, 0b11111110'00000000, 16, -256},
        {6, 0b1011'11111, 9, -1}, {7, 0b011'0000000000, 13, 1024},
        {8, 0b1111100, 7, -2},    {10, 0b00'11, 4, 1},
        {14, 0b101, 3, -1},       {15, 0b11101'1, 6, 4},
    };
    for (const Case& c : cases) {
        BitWriter bits;
        bits.put(c.bits, c.count);
        ReaderOver<JBIG2HuffmanReader> over(bits.bytes());
        int64_t value = 0;
        ASSERT_TRUE(over.reader.decodeValue(JBIG2HuffmanTables::standardTable(c.table), value)) << "B." << c.table;
        EXPECT_EQ(value, c.value) << "B." << c.table;
    }
}

}  // namespace

}  // namespace jbig2_huffman_test
