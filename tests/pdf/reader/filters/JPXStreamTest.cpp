// JPXDecode against pictures encoded by opj_compress (tests/data/jpx, see
// make-fixtures.sh there): reversible codestreams decode exactly to their
// source samples, irreversible ones to the same samples in every
// progression order. Hand-built headers and packets cover the refusals, and
// cut and damaged files must decode to something or nothing without fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "FilterTestSupport.h"
#include "JPXStream.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QD_TEST_DATA_DIR) / "jpx";

Bytes readFile(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of a binary PGM or PPM file (16-bit ones big-endian, as the
// decoder delivers them).
Bytes pnmSamples(const std::string& name) {
    const Bytes file = readFile(name);
    size_t at = 0;
    int fields = 0;
    while (fields < 4 && at < file.size()) {
        while (at < file.size() && isspace(file[at])) ++at;
        while (at < file.size() && !isspace(file[at])) ++at;
        ++fields;
    }
    return Bytes(file.begin() + static_cast<long>(at) + 1, file.end());
}

Bytes decode(const Bytes& encoded) {
    return decodeWith("JPXDecode", encoded);
}

// Collects the category and text of every report while it lives.
class Reports {
public:
    Reports() { setPdfErrorCallback(&Reports::collect, this); }
    ~Reports() { setPdfErrorCallback(nullptr, nullptr); }
    bool has(PdfErrorCategory category, const std::string& text) const {
        for (const auto& [c, message] : entries_) {
            if (c == category && message.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    static void collect(void* data, PdfErrorCategory category, int64_t, const char* message) {
        static_cast<Reports*>(data)->entries_.emplace_back(category, message);
    }
    std::vector<std::pair<PdfErrorCategory, std::string>> entries_;
};

struct ExactCase {
    const char* file;
    const char* source;
};

class JPXReversibleTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(JPXReversibleTest, DecodesToTheSourceSamples) {
    const Bytes decoded = decode(readFile(GetParam().file));
    const Bytes expected = pnmSamples(GetParam().source);
    ASSERT_EQ(decoded.size(), expected.size());
    EXPECT_TRUE(decoded == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JPXReversibleTest,
    ::testing::Values(ExactCase{"grey-LRCP.j2k", "grey.pgm"}, ExactCase{"grey-RLCP.j2k", "grey.pgm"},
                      ExactCase{"grey-RPCL.j2k", "grey.pgm"}, ExactCase{"grey-PCRL.j2k", "grey.pgm"},
                      ExactCase{"grey-CPRL.j2k", "grey.pgm"}, ExactCase{"grey-tiles.j2k", "grey.pgm"},
                      ExactCase{"grey-tileparts.j2k", "grey.pgm"}, ExactCase{"grey-sop-eph.j2k", "grey.pgm"},
                      ExactCase{"grey-reset.j2k", "grey.pgm"}, ExactCase{"grey-termall.j2k", "grey.pgm"},
                      ExactCase{"grey-causal.j2k", "grey.pgm"}, ExactCase{"grey-segmentation.j2k", "grey.pgm"},
                      ExactCase{"grey-all-styles.j2k", "grey.pgm"}, ExactCase{"grey-no-levels.j2k", "grey.pgm"},
                      ExactCase{"rgb.jp2", "rgb.ppm"}, ExactCase{"rgb-no-mct.j2k", "rgb.ppm"},
                      ExactCase{"grey16.j2k", "grey16.pgm"}),
    [](const ::testing::TestParamInfo<ExactCase>& info) {
        std::string name = info.param.file;
        for (char& c : name) {
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

int largestDifference(const Bytes& a, const Bytes& b) {
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// The 9-7 path computes in fixed point where MuPDF uses floating point:
// a sample may differ from MuPDF's by one.
TEST(JPXIrreversibleTest, EveryProgressionOrderGivesTheSameSamplesAsMuPDF) {
    const Bytes reference = readFile("grey-97-LRCP.mupdf");
    const Bytes first = decode(readFile("grey-97-LRCP.j2k"));
    ASSERT_EQ(first.size(), reference.size());
    EXPECT_LE(largestDifference(first, reference), 1);
    for (const char* order : {"RLCP", "RPCL", "PCRL", "CPRL"}) {
        EXPECT_TRUE(decode(readFile(std::string("grey-97-") + order + ".j2k")) == first) << order;
    }
}

TEST(JPXIrreversibleTest, ColourImageWithTheIrreversibleComponentTransformMatchesMuPDF) {
    const Bytes reference = readFile("rgb-97.mupdf");
    const Bytes decoded = decode(readFile("rgb-97.jp2"));
    ASSERT_EQ(decoded.size(), reference.size());
    EXPECT_LE(largestDifference(decoded, reference), 1);
}

// Offset of the first SOT marker of a codestream that has one tile-part.
size_t firstSOT(const Bytes& data) {
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0x90) return i;
    }
    return data.size();
}

TEST(JPXTilePartTest, ALengthOfZeroRunsToEOCOrToTheEndOfTheData) {
    const Bytes expected = pnmSamples("grey.pgm");
    Bytes data = readFile("grey-LRCP.j2k");
    const size_t sot = firstSOT(data);
    ASSERT_LT(sot + 10, data.size());
    std::fill_n(data.begin() + static_cast<long>(sot) + 6, 4, 0);
    EXPECT_TRUE(decode(data) == expected);
    data.erase(data.end() - 2, data.end());  // without EOC
    EXPECT_TRUE(decode(data) == expected);
}

TEST(JPXImageParametersTest, ComeFromTheHeaderBoxesOrTheCodestream) {
    struct Case {
        const char* file;
        int bits;
        int mode;
    };
    for (const Case& c : {Case{"rgb.jp2", 8, 2}, Case{"grey-LRCP.j2k", 8, 1}, Case{"grey16.j2k", 16, 1}}) {
        std::unique_ptr<Stream> stream = makeFilter("JPXDecode", readFile(c.file));
        int bits = 0;
        int mode = 0;
        stream->imageParameters(bits, mode);
        EXPECT_EQ(bits, c.bits) << c.file;
        EXPECT_EQ(mode, c.mode) << c.file;
    }
}

// A codestream written field by field: one component of `precision` bits,
// one tile, no decomposition levels, one code-block, 5-3, no quantisation
// with exponent 9 and two guard bits (10 magnitude bits), and one
// tile-part holding `packets`.
struct HandBuilt {
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t tileWidth = 1;
    uint32_t tileHeight = 1;
    uint8_t precision = 8;
    uint16_t tileIndex = 0;
    // A tile-part length of 0: the tile-part runs to EOC.
    bool runsToEnd = false;
    Bytes packets = {0x00};
    // Marker segments after QCD.
    Bytes mainHeaderEnd;

    Bytes codestream() const {
        Bytes out = {0xFF, 0x4F};
        Bytes siz = {0, 0};
        for (uint32_t v : {width, height, 0u, 0u, tileWidth, tileHeight, 0u, 0u}) put32(siz, v);
        siz.insert(siz.end(), {0, 1, static_cast<uint8_t>(precision - 1), 1, 1});
        segment(out, 0x51, siz);
        segment(out, 0x52, {0, 0, 0, 1, 0, 0, 4, 4, 0, 1});
        segment(out, 0x5C, {0x40, 9 << 3});
        out.insert(out.end(), mainHeaderEnd.begin(), mainHeaderEnd.end());
        Bytes sot = {static_cast<uint8_t>(tileIndex >> 8), static_cast<uint8_t>(tileIndex)};
        put32(sot, runsToEnd ? 0 : static_cast<uint32_t>(14 + packets.size()));
        sot.insert(sot.end(), {0, 1});
        segment(out, 0x90, sot);
        out.insert(out.end(), {0xFF, 0x93});
        out.insert(out.end(), packets.begin(), packets.end());
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }

    static void put32(Bytes& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
    }
    static void segment(Bytes& out, uint8_t marker, const Bytes& body) {
        const size_t length = body.size() + 2;
        out.insert(out.end(), {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        out.insert(out.end(), body.begin(), body.end());
    }
};

// Packet header bits written as text, padded with zeros to whole bytes.
Bytes bits(const std::string& text) {
    Bytes out((text.size() + 7) / 8, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return out;
}

TEST(JPXHeaderTest, HandBuiltCodestreamWithAnEmptyPacketDecodesToMidGrey) {
    EXPECT_EQ(decode(HandBuilt().codestream()), Bytes{0x80});
}

// Each of these once passed a check it should not have, or wrapped around.
TEST(JPXHeaderTest, DamagedHeadersAndPacketsAreRefused) {
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    HandBuilt tileIndexPastEnd;
    tileIndexPastEnd.tileIndex = 1;
    HandBuilt manyTiles;
    manyTiles.width = manyTiles.height = 300;
    HandBuilt huge;
    huge.width = 1 << 15;
    huge.height = (1 << 13) + 1;
    huge.tileWidth = huge.width;
    huge.tileHeight = huge.height;
    // Present, included at layer 0, then the zero bit-planes of the block.
    HandBuilt zeroBitPlanes;
    zeroBitPlanes.packets = bits("11" + std::string(11, '0') + "1");
    HandBuilt longSegment;
    longSegment.packets = bits(
        "111"
        "0" +
        std::string(29, '1') + "0");
    HandBuilt manyPasses;
    manyPasses.packets = bits(
        "111"
        "1111"
        "11111"
        "0000000"
        "0");
    const Case cases[] = {
        {"box length 4", {0, 0, 0, 4, 'j', 'P', ' ', ' '}, "Bad box length"},
        {"extended length 8", {0, 0, 0, 1, 'j', 'p', '2', 'h', 0, 0, 0, 0, 0, 0, 0, 8}, "Bad box length"},
        {"tile index equal to the count", tileIndexPastEnd.codestream(), "Weird tile index"},
        {"90,000 tiles", manyTiles.codestream(), "Bad tile count"},
        {"2^28 pixels and more", huge.codestream(), "too large"},
        {"zero bit-planes past the magnitude bits", zeroBitPlanes.codestream(), "Error in JPX stream"},
        {"32-bit segment length", longSegment.codestream(), "Error in JPX stream"},
        {"37 passes for 10 bit-planes", manyPasses.codestream(), "Error in JPX stream"},
    };
    for (const Case& c : cases) {
        ReportLog reports;
        EXPECT_TRUE(decode(c.data).empty()) << c.name;
        EXPECT_TRUE(reports.contains(c.message)) << c.name;
    }
}

// What stays out of reach is refused with a report and no data rather than
// decoded into a wrong picture: samples of more than 24 bits, and regions of
// interest other than by scaling.
TEST(JPXRefusalTest, UnimplementedFeaturesGiveNoDataAndAReport) {
    HandBuilt deep;
    deep.precision = 25;
    HandBuilt shapedRegion;
    HandBuilt::segment(shapedRegion.mainHeaderEnd, 0x5E, {0, 1, 3});
    for (const HandBuilt& codestream : {deep, shapedRegion}) {
        Reports reports;
        EXPECT_TRUE(decode(codestream.codestream()).empty());
        EXPECT_TRUE(reports.has(PdfErrorCategory::Unimplemented, "not supported"));
    }
}

// A segment length of 2^30 − 1 in a tile-part without a length: the
// decoder gets the bytes that are there and the picture is kept.
TEST(JPXHeaderTest, SegmentLengthsPastTheDataAreCutToIt) {
    HandBuilt promising;
    promising.runsToEnd = true;
    promising.packets = bits(
        "111"
        "0" +
        std::string(27, '1') + "0" + std::string(30, '1'));
    EXPECT_EQ(decode(promising.codestream()).size(), 1u);
}

TEST(JPXImageParametersTest, HeaderBitsOf255TakeTheCodestreamsPrecision) {
    HandBuilt twelveBits;
    twelveBits.precision = 12;
    const Bytes codestream = twelveBits.codestream();
    Bytes file = {0, 0, 0, 45, 'j', 'p', '2', 'h'};
    const Bytes header = {0, 0, 0, 22, 'i', 'h', 'd', 'r', 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 255, 7, 0, 0};
    const Bytes colour = {0, 0, 0, 15, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 17};
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), colour.begin(), colour.end());
    HandBuilt::put32(file, static_cast<uint32_t>(codestream.size() + 8));
    file.insert(file.end(), {'j', 'p', '2', 'c'});
    file.insert(file.end(), codestream.begin(), codestream.end());
    std::unique_ptr<Stream> stream = makeFilter("JPXDecode", file);
    int bitsPerComponent = 0;
    int mode = 0;
    stream->imageParameters(bitsPerComponent, mode);
    EXPECT_EQ(bitsPerComponent, 12);
    EXPECT_EQ(mode, 1);
    // 12-bit samples: one pixel, padded to two bytes.
    EXPECT_EQ(decode(file), (Bytes{0x80, 0x00}));
}

// Cut at many places and with bytes flipped (fixed seed): whatever comes
// out, the sanitizers see no fault and the decoder returns.
TEST(JPXHostileTest, CutAndDamagedFilesDecodeWithoutFault) {
    std::mt19937 random(4242);
    for (const char* file :
         {"grey-RPCL.j2k", "rgb.jp2", "grey-termall.j2k", "grey-97-CPRL.j2k", "grey-tileparts.j2k"}) {
        const Bytes data = readFile(file);
        for (size_t cut = 0; cut < data.size(); cut += 1 + data.size() / 40) {
            decode(Bytes(data.begin(), data.begin() + static_cast<long>(cut)));
        }
        for (int round = 0; round < 60; ++round) {
            Bytes damaged = data;
            for (int flips = 0; flips < 1 + round % 4; ++flips) {
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            }
            decode(damaged);
        }
    }
}

}  // namespace
