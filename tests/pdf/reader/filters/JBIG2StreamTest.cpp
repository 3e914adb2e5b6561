// JBIG2Decode over hand-made segment sequences: headers, page information
// and growth, the length check, globals, and hostile input.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

#include "../DocumentTestSupport.h"
#include "../PdfErrorCapture.h"
#include "JBIG2TestSupport.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/filters/JBIG2Segment.h"

namespace jbig2_stream_test {

namespace {

// An immediate MMR generic region of white rows (one V0 code, a 1 bit,
// per row) placed with REPLACE, ending with the end-of-block pattern.
Bytes whiteMMRRegion(uint32_t number, uint32_t width, uint32_t height, int32_t x, int32_t y) {
    Bytes data;
    appendUInt32(data, width);
    appendUInt32(data, height);
    appendUInt32(data, static_cast<uint32_t>(x));
    appendUInt32(data, static_cast<uint32_t>(y));
    data.push_back(4);  // REPLACE
    data.push_back(1);  // MMR
    for (uint32_t bits = 0; bits < height; bits += 8) {
        data.push_back(static_cast<uint8_t>(0xFF00 >> std::min<uint32_t>(height - bits, 8)));
    }
    data.insert(data.end(), {0x00, 0x10, 0x01});
    return segment(number, 38, data);
}

Bytes decode(const Bytes& encoded) {
    return decodeWith("JBIG2Decode", encoded);
}

TEST(JBIG2StreamTest, PageInformationMakesThePage) {
    PdfErrorCapture errors;
    // Default pixel 1 and no regions: black, which reads as 0 bits.
    EXPECT_EQ(decode(pageInfo(10, 3, 4)), Bytes(6, 0x00));
    EXPECT_EQ(decode(pageInfo(16, 2)), Bytes(4, 0xFF));
    EXPECT_TRUE(errors.errors().empty());
}

TEST(JBIG2StreamTest, ARegionBeforeThePageYieldsNothing) {
    PdfErrorCapture errors;
    EXPECT_TRUE(decode(whiteMMRRegion(1, 8, 8, 0, 0)).empty());
    EXPECT_GE(errors.count("First JBIG2 segment associated with a page must be a page information segment"), 1);
}

TEST(JBIG2StreamTest, APageOfUnknownHeightGrowsWithItsRegions) {
    PdfErrorCapture errors;
    // Striping 0x8040: stripes of at most 64 rows; a region at 60 of 16 rows
    // makes 76, the new rows in the default pixel (black here).
    const Bytes out = decode(concat({pageInfo(8, 0xFFFFFFFF, 4, 0x8040), whiteMMRRegion(1, 8, 16, 0, 60)}));
    ASSERT_EQ(out.size(), 76u);
    for (size_t y = 0; y < 60; ++y) EXPECT_EQ(out[y], 0x00) << y;
    for (size_t y = 60; y < 76; ++y) EXPECT_EQ(out[y], 0xFF) << y;
    for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << e.message;
}

TEST(JBIG2StreamTest, RegionsFarOutsideThePageDrawNothing) {
    PdfErrorCapture errors;
    const Bytes out = decode(concat({pageInfo(8, 4, 4), whiteMMRRegion(1, 8, 8, 0, 0x7FFFFFF0),
                                     whiteMMRRegion(2, 8, 8, INT32_MIN, -4), whiteMMRRegion(3, 8, 8, -4, 0)}));
    // Only the last covers pixels: columns 0 to 3 become white.
    EXPECT_EQ(out, Bytes(4, 0xF0));
}

TEST(JBIG2StreamTest, TheLengthCheckSkipsOrStops) {
    struct Case {
        const char* name;
        uint32_t extra;  // bytes of the end-of-stripe data the reader leaves
        size_t rows;     // rows of the page info segment that follows
        int reports;
    };
    const Case cases[] = {
        {"a few bytes are skipped", 10, 2, 0},
        {"65536 bytes are skipped", 65536, 2, 0},
        {"70000 end parsing", 70000, 0, 1},
    };
    for (const Case& c : cases) {
        PdfErrorCapture errors;
        const Bytes out = decode(concat({segment(1, 50, Bytes(c.extra, 0)), pageInfo(8, 2)}));
        EXPECT_EQ(out.size(), c.rows) << c.name;
        EXPECT_EQ(errors.count("Invalid segment length in JBIG2 stream") > 0, c.reports > 0) << c.name;
    }
}

TEST(JBIG2StreamTest, ReferredToSegmentsAreRead) {
    struct Case {
        const char* name;
        uint32_t number;
        Bytes countAndReferences;
    };
    const Case cases[] = {
        {"three short references", 5, {0x60, 1, 2, 3}},
        {"long form, 7: one retention byte", 9, {0xE0, 0, 0, 7, 0, 1, 2, 3, 4, 5, 6, 7}},
        {"long form, 8: two retention bytes", 9, {0xE0, 0, 0, 8, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"segment 300: two-byte references", 300, {0x40, 0, 1, 0, 2}},
        {"segment 70000: four-byte references", 70000, {0x20, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        PdfErrorCapture errors;
        Bytes stream;
        appendUInt32(stream, c.number);
        stream.push_back(50);
        stream.insert(stream.end(), c.countAndReferences.begin(), c.countAndReferences.end());
        stream.push_back(1);
        appendUInt32(stream, 0);
        EXPECT_EQ(decode(concat({stream, pageInfo(8, 3)})).size(), 3u) << c.name;
        EXPECT_TRUE(errors.errors().empty()) << c.name;
    }
}

TEST(JBIG2StreamTest, AHugeReferredToCountCostsOnlyTheData) {
    PdfErrorCapture errors;
    Bytes stream;
    appendUInt32(stream, 70000);
    stream.push_back(50);
    // 2^29 - 1 references, of which the data holds two.
    stream.insert(stream.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    stream.insert(stream.end(), 200, 0);
    EXPECT_TRUE(decode(stream).empty());
    EXPECT_GE(errors.count("Unexpected EOF in JBIG2 stream"), 1);
}

TEST(JBIG2StreamTest, UnknownSegmentsAreSkipped) {
    PdfErrorCapture errors;
    EXPECT_EQ(decode(concat({segment(1, 49, Bytes(5, 0)), pageInfo(8, 1)})).size(), 1u);
    EXPECT_GE(errors.count("Unknown segment type in JBIG2 stream"), 1);
}

TEST(JBIG2StreamTest, PagesBeyondTheBoundAreRefused) {
    PdfErrorCapture errors;
    EXPECT_TRUE(decode(concat({pageInfo(0x10000, 0x10000), whiteMMRRegion(1, 8, 8, 0, 0)})).empty());
    EXPECT_GE(errors.count("Bad JBIG2 region size"), 1);
}

TEST(JBIG2StreamTest, RestartingWithoutClosingStartsAfresh) {
    std::unique_ptr<Stream> stream = makeFilter("JBIG2Decode", concat({pageInfo(8, 2), whiteMMRRegion(1, 8, 2, 0, 0)}));
    const Bytes first = readByChar(*stream);
    EXPECT_EQ(readByChar(*stream), first);
    EXPECT_EQ(first.size(), 2u);
}

// A stream to damage: page information, then an arithmetic generic region
// (template 0, TPGDON, random data) at (3, 2) of 40 x 30, an MMR region at
// (10, 20) of 30 x 40 and a refinement of the page at (5, 5) of 20 x 20.
// `starts` receives where each segment begins, the end last.
Bytes streamToDamage(const Bytes& page, std::vector<size_t>& starts) {
    Bytes arithmetic;
    appendUInt32(arithmetic, 40);
    appendUInt32(arithmetic, 30);
    appendUInt32(arithmetic, 3);
    appendUInt32(arithmetic, 2);
    arithmetic.insert(arithmetic.end(), {0, 0x08, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE});
    std::mt19937 random(1234);
    for (int i = 0; i < 200; ++i) arithmetic.push_back(static_cast<uint8_t>(random()));
    Bytes refinement;
    appendUInt32(refinement, 20);
    appendUInt32(refinement, 20);
    appendUInt32(refinement, 5);
    appendUInt32(refinement, 5);
    refinement.insert(refinement.end(), {2, 0x02, 0xFF, 0xFF, 0x01, 0x01});
    for (int i = 0; i < 100; ++i) refinement.push_back(static_cast<uint8_t>(random()));
    Bytes stream;
    starts.clear();
    for (const Bytes& part :
         {page, segment(1, 38, arithmetic), whiteMMRRegion(2, 30, 40, 10, 20), segment(3, 42, refinement)}) {
        starts.push_back(stream.size());
        append(stream, part);
    }
    starts.push_back(stream.size());
    return stream;
}

// What the decoder promises for damaged data, whatever the damage: decoding
// ends, a restart gives the same bytes, and the output is the page, one row
// of (width + 7) / 8 bytes after another, never more. A page of known
// height keeps its size; one of unknown height starts at its stripe height
// and grows only with the regions drawn on it. The stream is cut at every
// byte: a cut inside a segment, past its number, is reported (the
// arithmetic decoder reads on past the end without a word, the length check
// notices), a cut between segments is the end of the data. The flipped
// copies need not report anything (damaged arithmetic data decodes to other
// pixels); while the page information and the segment headers are whole,
// the page is the declared one.
TEST(JBIG2StreamTest, DamagedStreamsEndSafely) {
    constexpr size_t kRowBytes = 8;
    constexpr size_t kHeaderBytes = 11;
    constexpr size_t kSoundRows = 60;  // the MMR region reaches row 60
    struct Page {
        const char* name;
        Bytes segment;
        size_t firstRows;  // before any region is drawn
        size_t mostRows;   // a damaged region may reach as far
    };
    const Page pages[] = {
        {"known height", pageInfo(64, kSoundRows), kSoundRows, kSoundRows},
        {"unknown height", pageInfo(64, 0xFFFFFFFF, 0, 0x8020), 32, JBIG2Bitmap::kMaxPixels / 64},
    };
    for (const Page& page : pages) {
        std::vector<size_t> starts;
        const Bytes sound = streamToDamage(page.segment, starts);
        {
            PdfErrorCapture errors;
            EXPECT_EQ(decode(sound).size(), kSoundRows * kRowBytes) << page.name;
            for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << page.name << ": " << e.message;
        }
        for (size_t cut = 0; cut < sound.size(); ++cut) {
            PdfErrorCapture errors;
            const Bytes out = decode(Bytes(sound.begin(), sound.begin() + static_cast<long>(cut)));
            const std::string where = std::string(page.name) + ", cut at " + std::to_string(cut);
            if (cut < starts[1]) {
                EXPECT_TRUE(out.empty()) << where;
            } else {
                EXPECT_EQ(out.size() % kRowBytes, 0u) << where;
                EXPECT_GE(out.size(), page.firstRows * kRowBytes) << where;
                EXPECT_LE(out.size(), kSoundRows * kRowBytes) << where;
            }
            const size_t start = *std::prev(std::upper_bound(starts.begin(), starts.end(), cut));
            EXPECT_EQ(errors.errors().empty(), cut - start < 4) << where;
        }
        std::mt19937 random(page.firstRows);
        for (int round = 0; round < 150; ++round) {
            Bytes damaged = sound;
            bool headersWhole = true;
            for (int flips = 0; flips < 3; ++flips) {
                const size_t at = random() % damaged.size();
                damaged[at] ^= static_cast<uint8_t>(1 + random() % 255);
                const size_t start = *std::prev(std::upper_bound(starts.begin(), starts.end(), at));
                if (start == 0 || at - start < kHeaderBytes) headersWhole = false;
            }
            setPdfErrorQuiet(true);
            std::unique_ptr<Stream> stream = makeFilter("JBIG2Decode", damaged);
            const Bytes out = readByBlock(*stream);
            EXPECT_EQ(stream->readChar(), -1);
            setPdfErrorQuiet(false);
            const std::string where = std::string(page.name) + ", round " + std::to_string(round);
            // No page holds more pixels, nor more bytes than pixels.
            EXPECT_LE(out.size(), static_cast<size_t>(JBIG2Bitmap::kMaxPixels)) << where;
            if (!headersWhole) continue;
            EXPECT_EQ(out.size() % kRowBytes, 0u) << where;
            EXPECT_GE(out.size(), page.firstRows * kRowBytes) << where;
            EXPECT_LE(out.size(), page.mostRows * kRowBytes) << where;
        }
    }
}

// JBIG2Globals naming the image itself, or a pair naming each other, would
// build chains without end; a globals stream decoded as JBIG2 is not used.
TEST(JBIG2StreamTest, GlobalsThatReferToThemselvesEnd) {
    const std::string page(reinterpret_cast<const char*>(pageInfo(8, 2).data()), pageInfo(8, 2).size());
    PdfFileBuilder file;
    file.addObject(1, kOnePageCatalog);
    file.addObject(2, kOnePageTree);
    file.addObject(3, kOnePage);
    file.addStream(4, "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 4 0 R >>", page);
    file.addStream(5, "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 6 0 R >>", page);
    file.addStream(6, "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 5 0 R >>", page);
    file.addStream(7, "", page);
    file.addStream(8, "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 7 0 R >>", "");
    file.addXRefTable("/Size 9 /Root 1 0 R");
    TemporaryFolder folder;
    PdfErrorCapture errors;
    const auto document = openDocument(folder, file.bytes());
    ASSERT_TRUE(document->isOk());
    for (int number : {4, 5, 6, 8}) {
        PdfObjectValue object;
        document->crossRefTable()->fetchObject(number, 0, object, 0);
        ASSERT_TRUE(object.isStream()) << number;
        // Each image holds its page; the globals of 8 bring the page.
        EXPECT_EQ(readByBlock(*object.streamValue()).size(), 2u) << number;
    }
}

}  // namespace

}  // namespace jbig2_stream_test
