// Image rows with one byte per sample at every component width.
#include "pdf/reader/filters/ImageRowReader.h"

#include <gtest/gtest.h>

#include "FilterTestSupport.h"

namespace image_row_reader_test {

namespace {

// Each test feeds bytes through a stream into an ImageRowReader and compares the unpacked rows
// with values worked out by hand. The order of calls is construct, restart, then nextRow until it
// returns null. readRows does this for well-formed data and copies each row into its own vector
// before asking for the next; the other tests call the reader directly to check truncation,
// refused sizes and a filter as the source.
std::vector<Bytes> readRows(const Bytes& data, int width, int components, int bits) {
    MemStream stream(data, PdfObjectValue());
    ImageRowReader reader(&stream, width, components, bits);
    reader.restart();
    std::vector<Bytes> rows;
    // One output byte per sample whatever the bit depth, so two pixels of three components give
    // six values.
    const size_t values = static_cast<size_t>(width) * components;
    while (const uint8_t* row = reader.nextRow()) rows.emplace_back(row, row + values);
    return rows;
}

TEST(ImageRowReader, UnpacksEveryComponentWidth) {
    const struct {
        int width;
        int components;
        int bits;
        Bytes data;
        std::vector<Bytes> rows;
    } cases[] = {
        {8, 1, 1, {0xa5}, {{1, 0, 1, 0, 0, 1, 0, 1}}},
        // Rows start on a byte boundary: the bits past the third are padding.
        {3, 1, 1, {0xbf, 0x40}, {{1, 0, 1}, {0, 1, 0}}},
        {4, 1, 2, {0xe4}, {{3, 2, 1, 0}}},
        {3, 1, 2, {0x1b, 0xff}, {{0, 1, 2}, {3, 3, 3}}},
        {1, 2, 4, {0xa5, 0x3c}, {{10, 5}, {3, 12}}},
        {3, 1, 4, {0x12, 0x30}, {{1, 2, 3}}},
        {2, 3, 8, {1, 2, 3, 4, 5, 6}, {{1, 2, 3, 4, 5, 6}}},
        // 16-bit samples keep their most significant byte.
        {2, 1, 16, {0x12, 0x34, 0xfe, 0xdc}, {{0x12, 0xfe}}},
        {5, 1, 3, {0b00101001, 0b11000000}, {{1, 2, 3, 4, 0}}},
    };
    // In the 3-bit case the 16 bits split into 001 010 011 100 000, giving 1, 2, 3, 4, 0 with one
    // padding bit left.
    for (const auto& c : cases) EXPECT_EQ(readRows(c.data, c.width, c.components, c.bits), c.rows) << c.bits;
}

TEST(ImageRowReader, StopsAtARowCutShortAndRestarts) {
    // Seven bytes make two rows of three and a lone byte, which must not come back as a partial
    // row.
    const Bytes data = {1, 2, 3, 4, 5, 6, 7};
    MemStream stream(data, PdfObjectValue());
    ImageRowReader reader(&stream, 3, 1, 8);
    for (int pass = 0; pass < 2; ++pass) {
        reader.restart();
        ASSERT_NE(reader.nextRow(), nullptr);
        const uint8_t* second = reader.nextRow();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Bytes(second, second + 3), (Bytes{4, 5, 6}));
        EXPECT_EQ(reader.nextRow(), nullptr);
    }
}

// Sizes from the file that no image row can have are reported before any
// buffer is sized by them.
TEST(ImageRowReader, RejectsImpossibleRows) {
    const struct {
        int width;
        int components;
        int bits;
    } cases[] = {
        {0, 1, 8},   {-5, 1, 8},  {10, 0, 8},      {10, 33, 8},          {10, 1, 0},
        {10, 1, 12}, {10, 1, 32}, {1 << 30, 4, 8}, {2147483647, 32, 16}, {1 << 25, 1, 1},
    };
    for (const auto& c : cases) {
        // Declared before the reader so that a report made during construction is captured too.
        const ReportLog log;
        MemStream stream(Bytes(64, 0), PdfObjectValue());
        ImageRowReader reader(&stream, c.width, c.components, c.bits);
        EXPECT_FALSE(reader.valid());
        reader.restart();
        EXPECT_EQ(reader.nextRow(), nullptr);
        EXPECT_TRUE(log.contains("Bad image row parameters")) << c.width << " " << c.components << " " << c.bits;
    }
}

TEST(ImageRowReader, ReadsRowsThroughADecoder) {
    // The hex text decodes to 0x0F, 0xF0, 0x0F; a row of two 4-bit samples takes one byte, so the
    // first rows are {0, 15} and {15, 0}.
    const Bytes encoded = bytesOf("0F F0 0F>");
    auto stream = makeFilter("AHx", encoded);
    ImageRowReader reader(stream.get(), 2, 1, 4);
    reader.restart();
    const uint8_t* row = reader.nextRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + 2), (Bytes{0, 15}));
    row = reader.nextRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Bytes(row, row + 2), (Bytes{15, 0}));
}

}  // namespace

}  // namespace image_row_reader_test
