// The MMR code-word reader: every run and mode code of the fax tables reads
// back in a stream of codes, bad codes are reported and move on by one bit,
// and the byte counters follow the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "JBIG2TestSupport.h"
#include "pdf/reader/filters/JBIG2MMRReader.h"

namespace jbig2_mmr_reader_test {

namespace {

std::vector<FaxCode> runCodes(std::span<const FaxCode> own) {
    std::vector<FaxCode> codes(own.begin(), own.end());
    for (const FaxCode& code : FaxCodeTables::extendedMakeUpCodes()) codes.push_back(code);
    codes.push_back(FaxCodeTables::endOfLineCode());
    return codes;
}

// All codes of a colour in a shuffled order, twice, written back to back;
// reading them gives their values in that order.
TEST(JBIG2MMRReaderTest, EveryRunCodeReadsBackInAStreamOfCodes) {
    struct Colour {
        const char* name;
        std::vector<FaxCode> codes;
        std::function<int(JBIG2MMRReader&)> read;
    };
    const Colour colours[] = {
        {"white", runCodes(FaxCodeTables::whiteRunCodes()), [](JBIG2MMRReader& r) { return r.readWhiteRun(); }},
        {"black", runCodes(FaxCodeTables::blackRunCodes()), [](JBIG2MMRReader& r) { return r.readBlackRun(); }},
    };
    std::mt19937 random(3);
    for (const Colour& colour : colours) {
        std::vector<FaxCode> sequence = colour.codes;
        sequence.insert(sequence.end(), colour.codes.begin(), colour.codes.end());
        std::shuffle(sequence.begin(), sequence.end(), random);
        BitWriter bits;
        for (const FaxCode& code : sequence) bits.put(code);
        ReportLog reports;
        ReaderOver<JBIG2MMRReader> over(bits.bytes());
        for (const FaxCode& code : sequence) ASSERT_EQ(colour.read(over.reader), code.value) << colour.name;
        EXPECT_TRUE(reports.messages().empty()) << colour.name;
    }
}

TEST(JBIG2MMRReaderTest, EveryModeCodeReadsBackAndOtherBitsAreNoMode) {
    BitWriter bits;
    for (const FaxCode& code : FaxCodeTables::modeCodes()) bits.put(code);
    bits.put(0, 7);
    ReaderOver<JBIG2MMRReader> over(bits.bytes());
    for (const FaxCode& code : FaxCodeTables::modeCodes()) {
        const std::optional<FaxMode> mode = over.reader.readTwoDimCode();
        ASSERT_TRUE(mode.has_value());
        EXPECT_EQ(static_cast<int>(*mode), code.value);
    }
    EXPECT_FALSE(over.reader.readTwoDimCode().has_value());
}

// A zero bit before the end-of-line code starts no white or black code:
// the reader reports, drops that bit and gives a run of 1, and then reads
// the end of line.
TEST(JBIG2MMRReaderTest, BadRunCodesMoveOnByOneBit) {
    struct Case {
        const char* name;
        std::function<int(JBIG2MMRReader&)> read;
        const char* message;
    };
    const Case cases[] = {
        {"white", [](JBIG2MMRReader& r) { return r.readWhiteRun(); }, "Bad white code in JBIG2 MMR stream"},
        {"black", [](JBIG2MMRReader& r) { return r.readBlackRun(); }, "Bad black code in JBIG2 MMR stream"},
    };
    for (const Case& c : cases) {
        BitWriter bits;
        bits.put(0, 1);
        bits.put(FaxCodeTables::endOfLineCode());
        ReaderOver<JBIG2MMRReader> over(bits.bytes());
        ReportLog reports;
        EXPECT_EQ(c.read(over.reader), 1) << c.name;
        EXPECT_EQ(c.read(over.reader), kFaxEndOfLine) << c.name;
        EXPECT_EQ(reports.messages(), std::vector<std::string>{c.message}) << c.name;
    }
}

TEST(JBIG2MMRReaderTest, CountsDataAndSegmentBytes) {
    BitWriter bits;
    bits.put(FaxCodeTables::whiteRunCodes()[0]);  // 8 bits
    bits.put(0xABCDEF, 24);
    Bytes data = bits.bytes();
    data.insert(data.end(), {0x11, 0x22, 0x33});
    ReaderOver<JBIG2MMRReader> over(data);
    EXPECT_EQ(over.reader.readWhiteRun(), 0);
    // The look-up reads 12 bits ahead: two bytes are taken.
    EXPECT_EQ(over.reader.dataBytesRead(), 2u);
    EXPECT_EQ(over.reader.segmentBytesRead(), 2u);
    over.reader.skipTo(5);
    EXPECT_EQ(over.reader.dataBytesRead(), 5u);
    EXPECT_EQ(over.reader.segmentBytesRead(), 5u);
    EXPECT_EQ(over.stream.readChar(), 0x22);

    over.reader.resetBits();
    EXPECT_EQ(over.reader.dataBytesRead(), 0u);
    EXPECT_EQ(over.reader.segmentBytesRead(), 5u);
    over.reader.resetSegmentBytes();
    // Skipping stops at the end of the source.
    over.reader.skipTo(10);
    EXPECT_EQ(over.reader.dataBytesRead(), 1u);
    EXPECT_EQ(over.reader.segmentBytesRead(), 1u);
}

// A code in the region's last byte: the look-ahead past the data limit
// reads zero bits (no mode code) and leaves the next segment's bytes in the
// source; resetBits lifts the limit.
TEST(JBIG2MMRReaderTest, TheDataLimitStopsTheLookAhead) {
    BitWriter bits;
    bits.put(FaxCodeTables::whiteRunCodes()[0]);  // 8 bits
    Bytes data = bits.bytes();
    data.insert(data.end(), {0xAB, 0xCD});
    ReaderOver<JBIG2MMRReader> over(data);
    over.reader.limitData(1);
    ReportLog reports;
    EXPECT_EQ(over.reader.readWhiteRun(), 0);
    EXPECT_FALSE(over.reader.readTwoDimCode().has_value());
    over.reader.skipTo(1);
    EXPECT_EQ(over.reader.dataBytesRead(), 1u);
    EXPECT_EQ(over.reader.segmentBytesRead(), 1u);
    EXPECT_EQ(over.stream.readChar(), 0xAB);
    EXPECT_TRUE(reports.messages().empty());

    over.reader.resetBits();
    EXPECT_EQ(over.reader.readTwoDimCode(), FaxMode::Vertical0) << "0xCD starts with a 1 bit";
    EXPECT_EQ(over.reader.dataBytesRead(), 1u);
}

}  // namespace

}  // namespace jbig2_mmr_reader_test
