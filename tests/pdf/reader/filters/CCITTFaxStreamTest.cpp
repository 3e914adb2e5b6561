// CCITTFaxDecode: pictures coded by the TIFF tools in every coding decode to
// their PBM rows (as MuPDF decodes them, which the fixture maker checks),
// hand-made codes show the parameters and the recovery from damage, and
// cut or damaged data ends in bounded time without a sanitizer report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "TestFiles.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/filters/CCITTFaxStream.h"
#include "pdf/reader/filters/FaxCodeTables.h"

namespace ccitt_fax_stream_test {

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QD_TEST_DATA_DIR) / "ccitt";

PdfObjectValue dictionaryOf(const CCITTFaxParameters& parameters) {
    PdfObjectValue dictionary =
        integerParameters({{"K", parameters.k}, {"Columns", parameters.columns}, {"Rows", parameters.rows}});
    const std::pair<const char*, bool> flags[] = {{"EndOfLine", parameters.endOfLine},
                                                  {"EncodedByteAlign", parameters.encodedByteAlign},
                                                  {"EndOfBlock", parameters.endOfBlock},
                                                  {"BlackIs1", parameters.blackIs1}};
    for (const auto& [key, value] : flags) {
        PdfObjectValue item;
        item.initBoolean(value);
        dictionary.dictionaryValue()->addEntry(key, std::move(item));
    }
    return dictionary;
}

Bytes decodeFax(const Bytes& encoded, const CCITTFaxParameters& parameters) {
    return decodeWith("CCITTFaxDecode", encoded, dictionaryOf(parameters));
}

// Writes fax codes most significant bit first, taking them from the code
// lists under test.
class FaxWriter {
public:
    FaxWriter& bits(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            if ((value >> i) & 1) current_ |= static_cast<uint8_t>(0x80 >> count_);
            if (++count_ == 8) flush();
        }
        return *this;
    }
    FaxWriter& code(const FaxCode& code) { return bits(code.bits, code.length); }
    FaxWriter& white(int run) { return runOf(FaxCodeTables::whiteRunCodes(), run); }
    FaxWriter& black(int run) { return runOf(FaxCodeTables::blackRunCodes(), run); }
    FaxWriter& mode(FaxMode mode) { return code(find(FaxCodeTables::modeCodes(), static_cast<int>(mode))); }
    FaxWriter& endOfLine() { return code(FaxCodeTables::endOfLineCode()); }
    FaxWriter& align() {
        if (count_ > 0) flush();
        return *this;
    }
    Bytes finish() {
        align();
        return out_;
    }

private:
    static const FaxCode& find(std::span<const FaxCode> list, int value) {
        for (const FaxCode& code : list) {
            if (code.value == value) return code;
        }
        for (const FaxCode& code : FaxCodeTables::extendedMakeUpCodes()) {
            if (code.value == value) return code;
        }
        throw std::logic_error("no fax code for " + std::to_string(value));
    }
    FaxWriter& runOf(std::span<const FaxCode> list, int run) {
        for (; run >= 2560 + 64; run -= 2560) code(find(list, 2560));
        if (run >= 64) code(find(list, run / 64 * 64));
        return code(find(list, run % 64));
    }
    void flush() {
        out_.push_back(current_);
        current_ = 0;
        count_ = 0;
    }

    Bytes out_;
    uint8_t current_ = 0;
    int count_ = 0;
};

struct Fixture {
    std::string file;
    CCITTFaxParameters parameters;
    std::string expected;
};

std::vector<Fixture> fixtures() {
    std::ifstream in(kFixtures / "fixtures.tsv");
    std::vector<Fixture> list;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Fixture fixture;
        int endOfLine = 0;
        int byteAlign = 0;
        int blackIs1 = 0;
        CCITTFaxParameters& p = fixture.parameters;
        fields >> fixture.file >> p.k >> endOfLine >> byteAlign >> blackIs1 >> p.columns >> p.rows >> fixture.expected;
        p.endOfLine = endOfLine != 0;
        p.encodedByteAlign = byteAlign != 0;
        p.blackIs1 = blackIs1 != 0;
        list.push_back(fixture);
    }
    return list;
}

Bytes fileBytes(const std::string& name) {
    return bytesOf(readFile(kFixtures / name));
}

// The packed rows of a binary PBM file (1 is black).
Bytes pbmRows(const std::string& name) {
    const std::string data = readFile(kFixtures / name);
    size_t offset = 0;
    for (int newlines = 0; newlines < 2; ++offset) {
        if (data[offset] == '\n') ++newlines;
    }
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end());
}

Bytes inverted(Bytes bytes) {
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(~byte);
    return bytes;
}

TEST(CCITTFaxStreamTest, TiffToolPicturesDecodeToTheirRows) {
    const std::vector<Fixture> list = fixtures();
    ASSERT_EQ(list.size(), 12u);
    for (const Fixture& fixture : list) {
        SCOPED_TRACE(fixture.file);
        const Bytes encoded = fileBytes(fixture.file);
        const Bytes expected = pbmRows(fixture.expected);
        ReportLog log;
        CCITTFaxParameters parameters = fixture.parameters;
        EXPECT_EQ(decodeFax(encoded, parameters), expected);
        // White is 1 without BlackIs1; the padding stays white.
        parameters.blackIs1 = false;
        EXPECT_EQ(decodeFax(encoded, parameters), inverted(expected));
        // A stream that starts with an end-of-line needs no EndOfLine.
        parameters.endOfLine = false;
        EXPECT_EQ(decodeFax(encoded, parameters), inverted(expected));
        // Without the end of the block the count of rows ends the data.
        parameters.endOfBlock = false;
        EXPECT_EQ(decodeFax(encoded, parameters), inverted(expected));
        EXPECT_TRUE(log.messages().empty()) << log.messages().front();
    }
}

TEST(CCITTFaxStreamTest, HandMadeRowsDecode) {
    struct Case {
        const char* name;
        CCITTFaxParameters parameters;
        Bytes encoded;
        Bytes expected;
    };
    const Bytes allWhite1728(216, 0xFF);
    const std::vector<Case> cases = {
        {"Group 4 white rows are one vertical code each",
         {.k = -1, .columns = 16},
         FaxWriter().mode(FaxMode::Vertical0).mode(FaxMode::Vertical0).mode(FaxMode::Vertical0).finish(),
         Bytes(6, 0xFF)},
        {"a white row of 1728", {.k = 0}, FaxWriter().white(1728).finish(), allWhite1728},
        {"BlackIs1 inverts", {.k = 0, .blackIs1 = true}, FaxWriter().white(1728).finish(), Bytes(216, 0x00)},
        {"Columns 0 is taken as 1",
         {.k = -1, .columns = 0},
         FaxWriter().mode(FaxMode::Vertical0).mode(FaxMode::Horizontal).white(0).black(1).finish(),
         {0xFF, 0x7F}},
        {"EndOfBlock false stops at Rows",
         {.k = -1, .columns = 8, .rows = 2, .endOfBlock = false},
         FaxWriter().mode(FaxMode::Vertical0).mode(FaxMode::Vertical0).mode(FaxMode::Vertical0).finish(),
         {0xFF, 0xFF}},
        // Row 1 ends in zeros, its padding is zeros and row 2 starts with
        // seven: sixteen zeros in a row that are no end-of-line.
        {"EncodedByteAlign starts each row on a byte",
         {.k = 0, .encodedByteAlign = true, .columns = 1800},
         FaxWriter().white(1787).black(13).align().white(1800).finish(),
         [] {
             Bytes rows(2 * 225, 0xFF);
             rows[223] = 0xE0;  // pixels 1784..1791: three white, five black
             rows[224] = 0x00;
             return rows;
         }()},
        {"Group 3 two-dimensional rows follow their tag bits",
         {.k = 2, .endOfLine = true, .columns = 8},
         FaxWriter()
             .endOfLine()
             .bits(1, 1)
             .white(2)
             .black(3)
             .white(3)
             .endOfLine()
             .bits(0, 1)
             .mode(FaxMode::VerticalRight1)
             .mode(FaxMode::VerticalLeft1)
             .mode(FaxMode::Vertical0)
             .endOfLine()
             .bits(1, 1)
             .white(8)
             .finish(),
         {0xC7, 0xEF, 0xFF}},
        {"Group 4 with the end of the block and data after it",
         {.k = -1, .columns = 8},
         FaxWriter().mode(FaxMode::Horizontal).white(1).black(7).endOfLine().endOfLine().white(8).finish(),
         {0x80}},
        {"Group 3 with the six end-of-lines of its end",
         {.k = 0, .columns = 8},
         [] {
             FaxWriter writer;
             writer.white(4).black(4);
             for (int i = 0; i < 6; ++i) writer.endOfLine();
             return writer.white(8).finish();
         }(),
         {0xF0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportLog log;
        EXPECT_EQ(decodeFax(c.encoded, c.parameters), c.expected);
        EXPECT_TRUE(log.messages().empty()) << log.messages().front();
    }
}

TEST(CCITTFaxStreamTest, DamagedRowsAreReportedAndRecovered) {
    {
        SCOPED_TRACE("a row longer than Columns is cut");
        ReportLog log;
        EXPECT_EQ(decodeFax(FaxWriter().white(3).black(9).finish(), {.columns = 8}), Bytes{0xE0});
        // The black run of 9 stops growing at Columns: 3 + 8.
        EXPECT_TRUE(log.contains("CCITTFax row is wrong length (11)"));
    }
    {
        SCOPED_TRACE("a bad code counts as a run of one bit");
        ReportLog log;
        // Twelve zero bits and a one start no white code.
        const Bytes encoded = FaxWriter().bits(0, 7).white(2).black(2).finish();
        const Bytes decoded = decodeFax(encoded, {.columns = 4});
        EXPECT_TRUE(log.contains("Bad white code"));
        EXPECT_FALSE(decoded.empty());
    }
    {
        SCOPED_TRACE("a bad two-dimensional code ends the data with the row completed in white");
        ReportLog log;
        const Bytes encoded =
            FaxWriter().mode(FaxMode::Vertical0).mode(FaxMode::Horizontal).white(0).black(2).bits(1, 7).finish();
        EXPECT_EQ(decodeFax(encoded, {.k = -1, .columns = 8}), (Bytes{0xFF, 0x3F}));
        EXPECT_TRUE(log.contains("Bad two dim code (0001) in CCITTFax stream"));
    }
    {
        SCOPED_TRACE("with end-of-lines, damage stays in its row");
        const Fixture fixture = fixtures().front();  // features, Group 3 one-dimensional
        ASSERT_EQ(fixture.parameters.k, 0);
        Bytes encoded = fileBytes(fixture.file);
        for (size_t i = 300; i < 310; ++i) encoded[i] ^= 0x5A;
        ReportLog log;
        const Bytes decoded = decodeFax(encoded, fixture.parameters);
        const Bytes expected = pbmRows(fixture.expected);
        EXPECT_FALSE(log.messages().empty());
        ASSERT_EQ(decoded.size(), expected.size());
        const size_t tail = expected.size() / 2;
        EXPECT_TRUE(std::equal(decoded.end() - tail, decoded.end(), expected.end() - tail));
    }
}

// With EncodedByteAlign alone, an end-of-line inside a row cuts it and is
// then passed. One that starts on a byte (here after the eight bits of a
// white run of 0) is not moved by the alignment: were it left in place,
// every later row would stop on it and the rows would never end (the fuzz
// input of tests/fuzz/findings/FuzzCCITT ran so). A few bytes more than the
// two rows are read, so that such a fault fails rather than hangs.
TEST(CCITTFaxStreamTest, AnEndOfLineThatCutsAByteAlignedRowIsPassed) {
    const Bytes encoded = FaxWriter().white(0).endOfLine().white(8).finish();
    ReportLog log;
    std::unique_ptr<Stream> stream =
        makeFilter("CCITTFaxDecode", encoded, dictionaryOf({.k = 0, .encodedByteAlign = true, .columns = 8}));
    stream->restart();
    Bytes decoded;
    for (int c; decoded.size() < 8 && (c = stream->readChar()) >= 0;) decoded.push_back(static_cast<uint8_t>(c));
    // The cut row ends in the colour of its open run, black.
    EXPECT_EQ(decoded, (Bytes{0x00, 0xFF}));
    EXPECT_TRUE(log.contains("CCITTFax row is wrong length (0)"));
}

// A vertical-left step near the row's end leaves b past the two closing
// entries of the reference line, which the previous row fills entirely
// with its four changes; the pass code that follows reads beyond them.
TEST(CCITTFaxStreamTest, PassAfterAStepLeftAtTheRowEndReadsColumns) {
    FaxWriter writer;
    // Row 1, black white black white: the reference line of row 2 is full.
    writer.mode(FaxMode::Horizontal).white(0).black(1).mode(FaxMode::Horizontal).white(1).black(1);
    writer.mode(FaxMode::Vertical0);
    // Row 2: four vertical codes bring b to the closing entries, a step
    // left takes it past them, and a pass code follows.
    writer.mode(FaxMode::Vertical0).mode(FaxMode::Vertical0).mode(FaxMode::Vertical0).mode(FaxMode::Vertical0);
    writer.mode(FaxMode::VerticalLeft1).mode(FaxMode::Pass);
    const Bytes encoded = writer.endOfLine().endOfLine().finish();
    // Black white black white, then black white black black; the padding
    // is white.
    EXPECT_EQ(decodeFax(encoded, {.k = -1, .columns = 4}), (Bytes{0x5F, 0x4F}));
}

TEST(CCITTFaxStreamTest, ARunOfManyMakeUpCodesStopsAtColumns) {
    FaxWriter writer;
    // 900,000 codes of 2560 would sum past the 32-bit limit.
    for (int i = 0; i < 900000; ++i) writer.code(FaxCodeTables::extendedMakeUpCodes().back());
    const Bytes encoded = writer.white(0).finish();
    std::unique_ptr<Stream> stream = makeFilter("CCITTFaxDecode", encoded, dictionaryOf({.columns = 100}));
    EXPECT_EQ(readByBlock(*stream), Bytes(13, 0xFF));
}

TEST(CCITTFaxStreamTest, ColumnsBeyondAMillionYieldNothing) {
    const Bytes oneWhiteRow = FaxWriter().mode(FaxMode::Vertical0).finish();
    {
        ReportLog log;
        std::unique_ptr<Stream> stream = makeFilter(
            "CCITTFaxDecode", oneWhiteRow, dictionaryOf({.k = -1, .columns = CCITTFaxStream::kMaxColumns + 1}));
        EXPECT_EQ(stream->streamKind(), StreamKind::Other);
        EXPECT_TRUE(readByBlock(*stream).empty());
        EXPECT_TRUE(log.contains("Bad CCITTFax Columns (1048577)"));
    }
    std::unique_ptr<Stream> widest =
        makeFilter("CCF", oneWhiteRow, dictionaryOf({.k = -1, .columns = CCITTFaxStream::kMaxColumns}));
    EXPECT_EQ(widest->streamKind(), StreamKind::CCITTFax);
    EXPECT_EQ(readByBlock(*widest, 4096), Bytes(CCITTFaxStream::kMaxColumns / 8, 0xFF));
}

TEST(CCITTFaxStreamTest, PostScriptFilterWritesTheParametersBack) {
    std::unique_ptr<Stream> defaults = makeFilter("CCITTFaxDecode", Bytes{0x80});
    EXPECT_STREQ(defaults->postScriptFilter(2, " ")->data(), " << /Columns 1728 >> /CCITTFaxDecode filter\n");
    EXPECT_EQ(defaults->postScriptFilter(1, " "), nullptr);

    std::unique_ptr<Stream> all = makeFilter(
        "CCITTFaxDecode", Bytes{0x80},
        dictionaryOf(
            {.k = -1, .encodedByteAlign = true, .columns = 9, .rows = 3, .endOfBlock = false, .blackIs1 = true}));
    EXPECT_STREQ(all->postScriptFilter(3, "")->data(),
                 "<< /K -1 /EncodedByteAlign true /Columns 9 /Rows 3 /EndOfBlock false /BlackIs1 true >> "
                 "/CCITTFaxDecode filter\n");

    // Data that starts with an end-of-line turns EndOfLine on.
    std::unique_ptr<Stream> lined =
        makeFilter("CCITTFaxDecode", FaxWriter().endOfLine().white(8).finish(), dictionaryOf({.columns = 8}));
    lined->restart();
    EXPECT_STREQ(lined->postScriptFilter(2, "")->data(), "<< /EndOfLine true /Columns 8 >> /CCITTFaxDecode filter\n");
}

// Every row takes at least one bit, so the rows out are bounded by the bits
// in; sanitizer builds catch any read past the lines.
void expectBounded(const Bytes& encoded, const CCITTFaxParameters& parameters) {
    std::unique_ptr<Stream> stream = makeFilter("CCITTFaxDecode", encoded, dictionaryOf(parameters));
    const size_t rowBytes = (static_cast<size_t>(std::max(parameters.columns, 1)) + 7) / 8;
    const Bytes decoded = readByBlock(*stream, 4096);
    EXPECT_LE(decoded.size(), (encoded.size() * 8 + 1) * rowBytes);
    EXPECT_EQ(decoded.size() % rowBytes, 0u);
}

TEST(CCITTFaxStreamTest, CutAndDamagedDataEndsWithoutHarm) {
    ReportLog quiet;
    std::mt19937 random(1234);
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.file);
        const Bytes encoded = fileBytes(fixture.file);
        for (size_t length = 0; length < encoded.size(); length += 1 + encoded.size() / 40) {
            expectBounded(Bytes(encoded.begin(), encoded.begin() + static_cast<std::ptrdiff_t>(length)),
                          fixture.parameters);
        }
        for (int trial = 0; trial < 40; ++trial) {
            Bytes damaged = encoded;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            CCITTFaxParameters parameters = fixture.parameters;
            parameters.endOfLine = (trial & 1) != 0;
            expectBounded(damaged, parameters);
        }
    }
    // Noise under every coding.
    for (int trial = 0; trial < 60; ++trial) {
        Bytes noise(1 + random() % 600);
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
        const CCITTFaxParameters parameters{.k = static_cast<int>(trial % 3) - 1,
                                            .endOfLine = (trial & 4) != 0,
                                            .encodedByteAlign = (trial & 8) != 0,
                                            .columns = 1 + trial * 37,
                                            .rows = trial % 5,
                                            .endOfBlock = (trial & 16) != 0};
        expectBounded(noise, parameters);
    }
}

}  // namespace

}  // namespace ccitt_fax_stream_test
