// JPXDecode against pictures encoded by opj_compress (tests/data/jpx, see
// make-fixtures.sh there): lossless codestreams decode exactly to their
// source samples, lossy ones to opj_decompress's samples (exactly with the
// 5-3 filter, within one with the 9-7 filter), irreversible ones to the same
// samples in every progression order; packed packet headers and progression
// order changes are built from them here. Hand-built headers and packets
// cover the refusals and the bounds, and cut and damaged files give the
// whole picture or nothing, with a report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "FilterTestSupport.h"
#include "JPXTestCodestream.h"
#include "pdf/reader/filters/JPXStream.h"

namespace jpx_stream_test {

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
    // Anything more than a warning.
    bool hasError() const {
        for (const auto& entry : entries_) {
            if (entry.first != PdfErrorCategory::SyntaxWarning) return true;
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
    ::testing::Values(
        ExactCase{"grey-LRCP.j2k", "grey.pgm"}, ExactCase{"grey-RLCP.j2k", "grey.pgm"},
        ExactCase{"grey-RPCL.j2k", "grey.pgm"}, ExactCase{"grey-PCRL.j2k", "grey.pgm"},
        ExactCase{"grey-CPRL.j2k", "grey.pgm"}, ExactCase{"grey-tiles.j2k", "grey.pgm"},
        ExactCase{"grey-tileparts.j2k", "grey.pgm"}, ExactCase{"grey-sop-eph.j2k", "grey.pgm"},
        ExactCase{"grey-reset.j2k", "grey.pgm"}, ExactCase{"grey-termall.j2k", "grey.pgm"},
        ExactCase{"grey-causal.j2k", "grey.pgm"}, ExactCase{"grey-segmentation.j2k", "grey.pgm"},
        ExactCase{"grey-all-styles.j2k", "grey.pgm"}, ExactCase{"grey-no-levels.j2k", "grey.pgm"},
        ExactCase{"rgb.jp2", "rgb.ppm"}, ExactCase{"rgb-no-mct.j2k", "rgb.ppm"}, ExactCase{"grey16.j2k", "grey16.pgm"},
        // Precinct partitions.
        ExactCase{"grey-precincts.j2k", "grey.pgm"}, ExactCase{"precincts-64-32.j2k", "grey-large.pgm"},
        ExactCase{"precincts-uneven-LRCP.j2k", "grey.pgm"}, ExactCase{"precincts-uneven-RLCP.j2k", "grey.pgm"},
        ExactCase{"precincts-uneven-RPCL.j2k", "grey.pgm"}, ExactCase{"precincts-uneven-PCRL.j2k", "grey.pgm"},
        ExactCase{"precincts-uneven-CPRL.j2k", "grey.pgm"},
        // Selective arithmetic coding bypass.
        ExactCase{"grey-bypass.j2k", "grey.pgm"}, ExactCase{"bypass-layers.j2k", "grey.pgm"},
        ExactCase{"bypass-reset.j2k", "grey.pgm"}, ExactCase{"bypass-termall.j2k", "grey.pgm"},
        ExactCase{"bypass-causal.j2k", "grey.pgm"}, ExactCase{"bypass-predictable.j2k", "grey.pgm"},
        ExactCase{"bypass-segmentation.j2k", "grey.pgm"}, ExactCase{"bypass-all-styles.j2k", "rgb.ppm"},
        // A progression order change, and everything together.
        ExactCase{"poc.j2k", "rgb.ppm"}, ExactCase{"tiles-layers.j2k", "rgb.ppm"},
        ExactCase{"packets-tiles.j2k", "rgb.ppm"}, ExactCase{"packets-lrcp.j2k", "rgb.ppm"},
        // Regions of interest; opj_decompress gets the one with
        // bypass wrong, which decodes to its source here.
        ExactCase{"roi.j2k", "grey.pgm"}, ExactCase{"roi-bypass.j2k", "grey.pgm"}),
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

// The largest difference of two pictures' 16-bit samples.
int largestDifference16(const Bytes& a, const Bytes& b) {
    int largest = 0;
    for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
        largest = std::max(largest, std::abs((a[i] << 8 | a[i + 1]) - (b[i] << 8 | b[i + 1])));
    }
    return largest;
}

// Lossy pictures against opj_decompress's samples. 16-bit samples take the
// 9-7 transform with 12 fractional bits where 8-bit ones have 16: a few
// units of 65,535 apart.
TEST(JPXLossyTest, GiveTheSamplesOfTheReferenceDecoder) {
    struct Case {
        const char* file;
        int tolerance;
        bool sixteenBits;
    };
    for (const Case& c :
         {Case{"precincts-64-32-lossy.j2k", 0, false}, Case{"precincts-97.j2k", 1, false},
          Case{"bypass-97.j2k", 1, false}, Case{"tiles-layers-97.j2k", 1, false}, Case{"grey16-97.j2k", 3, true}}) {
        const std::string name = c.file;
        const Bytes reference = readFile(name.substr(0, name.size() - 4) + ".opj");
        const Bytes decoded = decode(readFile(name));
        ASSERT_EQ(decoded.size(), reference.size()) << name;
        EXPECT_LE(c.sixteenBits ? largestDifference16(decoded, reference) : largestDifference(decoded, reference),
                  c.tolerance)
            << name;
    }
}

// Components sampled every other column: each pixel takes the sample of
// column ⌈x / 2⌉, and the precincts of the position orders are walked on
// the reference grid.
TEST(JPXPrecinctTest, SubsampledComponentsWithPrecinctsInAPositionOrder) {
    const Bytes source = pnmSamples("rgb.ppm");
    const size_t sourceWidth = 33;
    const size_t width = 2 * sourceWidth - 1;
    Bytes expected;
    for (size_t row = 0; row < source.size() / (3 * sourceWidth); ++row) {
        for (size_t x = 0; x < width; ++x) {
            const auto sample = source.begin() + long(3 * (row * sourceWidth + (x + 1) / 2));
            expected.insert(expected.end(), sample, sample + 3);
        }
    }
    EXPECT_TRUE(decode(readFile("precincts-subsampled.j2k")) == expected);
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

// The packet headers of a codestream with tiles, tile-parts, layers and
// precincts moved into PPM marker segments (one record per tile-part, the
// records running on across segments) or PPT marker segments of each
// tile-part, with and without the SOP markers left in the bodies.
TEST(JPXPackedHeadersTest, HeadersInPPMOrPPTDecodeAsInThePackets) {
    const Bytes expected = pnmSamples("rgb.ppm");
    for (bool inMainHeader : {true, false}) {
        for (bool keepSOP : {true, false}) {
            JPXTestCodestream codestream = JPXTestCodestream::parse(readFile("packets-tiles.j2k"));
            ASSERT_GT(codestream.parts.size(), 6u);
            codestream.packHeaders(inMainHeader, keepSOP);
            EXPECT_TRUE(decode(codestream.write()) == expected)
                << (inMainHeader ? "PPM" : "PPT") << (keepSOP ? " with SOP" : "");
        }
    }
}

// One progression of a POC marker segment: Ppoc over the layers below
// LYEpoc, the levels RSpoc to REpoc and the components CSpoc to CEpoc
// (ends excluded, a CEpoc of 0 standing for 256).
struct TestVolume {
    uint8_t levelStart, componentStart;
    uint16_t layerEnd;
    uint8_t levelEnd, componentEnd;
    JPXProgressionOrder order;

    Bytes bytes() const {
        return {levelStart, componentStart, uint8_t(layerEnd >> 8), uint8_t(layerEnd),
                levelEnd,   componentEnd,   uint8_t(order)};
    }
};

Bytes pocBody(const std::vector<TestVolume>& volumes) {
    Bytes body;
    for (const TestVolume& volume : volumes) {
        const Bytes entry = volume.bytes();
        body.insert(body.end(), entry.begin(), entry.end());
    }
    return body;
}

// The packets `volumes` send, in turn, of a tile of 3 layers, 3 levels and
// 3 components with one precinct per level, as indexes in the LRCP order;
// packets sent already are passed over.
std::vector<size_t> packetsSent(const std::vector<TestVolume>& volumes, std::vector<bool>& sent) {
    constexpr int kCount = 3;
    std::vector<size_t> order;
    for (const TestVolume& v : volumes) {
        const int layers = std::min<int>(v.layerEnd, kCount);
        const int levelEnd = std::min<int>(v.levelEnd, kCount);
        const int componentEnd = std::min(v.componentEnd == 0 ? 256 : int(v.componentEnd), kCount);
        auto visit = [&](int layer, int level, int component) {
            const size_t index = size_t((layer * kCount + level) * kCount + component);
            if (sent[index]) return;
            sent[index] = true;
            order.push_back(index);
        };
        for (int a = 0; a < kCount; ++a) {
            for (int b = 0; b < kCount; ++b) {
                for (int c = 0; c < kCount; ++c) {
                    // The loops in the order's nesting, outermost first.
                    int layer = 0, level = 0, component = 0;
                    switch (v.order) {
                        case JPXProgressionOrder::LRCP:
                            layer = a, level = b, component = c;
                            break;
                        case JPXProgressionOrder::RLCP:
                            level = a, layer = b, component = c;
                            break;
                        case JPXProgressionOrder::RPCL:
                            level = a, component = b, layer = c;
                            break;
                        case JPXProgressionOrder::PCRL:
                        case JPXProgressionOrder::CPRL:
                            component = a, level = b, layer = c;
                            break;
                    }
                    if (layer < layers && level >= v.levelStart && level < levelEnd && component >= v.componentStart &&
                        component < componentEnd) {
                        visit(layer, level, component);
                    }
                }
            }
        }
    }
    return order;
}

// The packets of an LRCP codestream put in the order of three progressions
// (a corner of levels and components, then the first layer of everything,
// then the rest with ranges past the tile's), their POC marker segment in
// the main header, in the tile-part header, or split over two tile-parts
// whose second adds to the first's progression.
TEST(JPXProgressionChangeTest, PacketsInTheOrderOfPOCMarkerSegmentsDecode) {
    const Bytes expected = pnmSamples("rgb.ppm");
    const JPXTestCodestream original = JPXTestCodestream::parse(readFile("packets-lrcp.j2k"));
    ASSERT_EQ(original.parts.size(), 1u);
    const std::vector<JPXTestCodestream::Packet> packets = JPXTestCodestream::packetsOf(original.parts[0].data);
    ASSERT_EQ(packets.size(), 27u);
    const std::vector<TestVolume> first = {{0, 1, 2, 2, 3, JPXProgressionOrder::RPCL}};
    const std::vector<TestVolume> rest = {{0, 0, 1, 3, 3, JPXProgressionOrder::LRCP},
                                          {0, 0, 65535, 33, 0, JPXProgressionOrder::CPRL}};
    std::vector<bool> sent(packets.size());
    const std::vector<size_t> firstPackets = packetsSent(first, sent);
    const std::vector<size_t> restPackets = packetsSent(rest, sent);
    ASSERT_EQ(firstPackets.size() + restPackets.size(), packets.size());
    auto data = [&](const std::vector<size_t>& order) {
        Bytes out;
        for (size_t index : order) {
            const JPXTestCodestream::Packet& packet = packets[index];
            for (const Bytes* part : {&packet.sop, &packet.header, &packet.body}) {
                out.insert(out.end(), part->begin(), part->end());
            }
        }
        return out;
    };
    std::vector<TestVolume> all = first;
    all.insert(all.end(), rest.begin(), rest.end());
    std::vector<size_t> allPackets = firstPackets;
    allPackets.insert(allPackets.end(), restPackets.begin(), restPackets.end());

    JPXTestCodestream inMainHeader = original;
    inMainHeader.mainHeader.push_back({JPXTestCodestream::kPOC, pocBody(all)});
    inMainHeader.parts[0].data = data(allPackets);
    EXPECT_TRUE(decode(inMainHeader.write()) == expected) << "main header";

    JPXTestCodestream inTileHeader = original;
    inTileHeader.parts[0].header.push_back({JPXTestCodestream::kPOC, pocBody(all)});
    inTileHeader.parts[0].data = data(allPackets);
    EXPECT_TRUE(decode(inTileHeader.write()) == expected) << "tile header";

    JPXTestCodestream split = original;
    split.parts[0].partCount = 2;
    split.parts[0].header.push_back({JPXTestCodestream::kPOC, pocBody(first)});
    split.parts[0].data = data(firstPackets);
    JPXTestCodestream::TilePart second = split.parts[0];
    second.part = 1;
    second.header = {{JPXTestCodestream::kPOC, pocBody(rest)}};
    second.data = data(restPackets);
    split.parts.push_back(second);
    EXPECT_TRUE(decode(split.write()) == expected) << "two tile-parts";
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
    // Precinct sizes for COD (one byte per level), none for the largest.
    Bytes precinctSizes;
    // Marker segments after QCD.
    Bytes mainHeaderEnd;

    Bytes codestream() const {
        Bytes out = {0xFF, 0x4F};
        Bytes siz = {0, 0};
        for (uint32_t v : {width, height, 0u, 0u, tileWidth, tileHeight, 0u, 0u}) put32(siz, v);
        siz.insert(siz.end(), {0, 1, static_cast<uint8_t>(precision - 1), 1, 1});
        segment(out, 0x51, siz);
        Bytes cod = {static_cast<uint8_t>(precinctSizes.empty() ? 0 : 1), 0, 0, 1, 0, 0, 4, 4, 0, 1};
        cod.insert(cod.end(), precinctSizes.begin(), precinctSizes.end());
        segment(out, 0x52, cod);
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
        JPXTestCodestream::putSegment(out, marker, body);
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
    HandBuilt badOrder;
    HandBuilt::segment(badOrder.mainHeaderEnd, 0x5F, {0, 0, 0, 1, 1, 1, 5});
    HandBuilt regionOfNoComponent;
    HandBuilt::segment(regionOfNoComponent.mainHeaderEnd, 0x5E, {1, 0, 3});
    HandBuilt noRecord;
    HandBuilt::segment(noRecord.mainHeaderEnd, 0x60, {0});
    HandBuilt shortRecord;
    HandBuilt::segment(shortRecord.mainHeaderEnd, 0x60, {0, 0, 0, 0, 9, 0});
    const Case cases[] = {
        {"no box", {}, "No JPEG 2000 codestream"},
        {"box length 4", {0, 0, 0, 4, 'j', 'P', ' ', ' '}, "Bad box length"},
        {"extended length 8", {0, 0, 0, 1, 'j', 'p', '2', 'h', 0, 0, 0, 0, 0, 0, 0, 8}, "Bad box length"},
        {"tile index equal to the count", tileIndexPastEnd.codestream(), "Weird tile index"},
        {"90,000 tiles", manyTiles.codestream(), "Bad tile count"},
        {"2^28 pixels and more", huge.codestream(), "too large"},
        {"zero bit-planes past the magnitude bits", zeroBitPlanes.codestream(), "Error in JPX stream"},
        {"32-bit segment length", longSegment.codestream(), "Error in JPX stream"},
        {"37 passes for 10 bit-planes", manyPasses.codestream(), "Error in JPX stream"},
        {"progression order 5", badOrder.codestream(), "Error in JPX POC marker segment"},
        {"region of component 1 of 1", regionOfNoComponent.codestream(), "Error in JPX RGN marker segment"},
        {"no packed headers for the tile-part", noRecord.codestream(), "Error in JPX PPM marker segment"},
        {"packed headers past their segment", shortRecord.codestream(), "Error in JPX PPM marker segment"},
    };
    for (const Case& c : cases) {
        ReportLog reports;
        EXPECT_TRUE(decode(c.data).empty()) << c.name;
        EXPECT_TRUE(reports.contains(c.message)) << c.name;
    }
}

// Progressions that order 65,536 precincts over and over stop at the
// decode's bound on that work, with a report.
TEST(JPXHeaderTest, ProgressionsPastTheWorkBoundAreRefused) {
    HandBuilt manyPrecincts;
    manyPrecincts.width = manyPrecincts.height = 256;
    manyPrecincts.tileWidth = manyPrecincts.tileHeight = 256;
    manyPrecincts.precinctSizes = {0x00};
    Bytes volumes;
    // Each over a level the tile does not have.
    for (int i = 0; i < 2100; ++i) volumes.insert(volumes.end(), {1, 0, 0, 1, 2, 1, 0});
    HandBuilt::segment(manyPrecincts.mainHeaderEnd, 0x5F, volumes);
    ReportLog reports;
    std::unique_ptr<Stream> stream = makeFilter("JPXDecode", manyPrecincts.codestream());
    stream->restart();
    EXPECT_EQ(stream->readChar(), -1);
    EXPECT_TRUE(reports.contains("JPX packet progression too long"));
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

// The bytes of the picture a codestream's SIZ marker segment declares: its
// rows of every component's samples, padded to whole bytes; 0 without one.
size_t declaredSize(const Bytes& data) {
    const Bytes start = {0xFF, 0x4F, 0xFF, 0x51};
    const auto at = std::search(data.begin(), data.end(), start.begin(), start.end());
    auto field = [&](size_t offset, size_t bytes) {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value = value << 8 | at[long(offset + i)];
        return value;
    };
    if (data.end() - at < 42) return 0;
    const uint64_t components = field(40, 2);
    if (uint64_t(data.end() - at) < 42 + 3 * components) return 0;
    uint64_t bitsPerPixel = 0;
    for (uint64_t c = 0; c < components; ++c) bitsPerPixel += (field(42 + 3 * c, 1) & 0x7F) + 1;
    const uint64_t width = field(8, 4) > field(16, 4) ? field(8, 4) - field(16, 4) : 0;
    const uint64_t height = field(12, 4) > field(20, 4) ? field(12, 4) - field(20, 4) : 0;
    return size_t(height * ((width * bitsPerPixel + 7) / 8));
}

// Cut at many places and with bytes flipped (fixed seed). The decoder gives
// the whole picture its header declares or nothing, and nothing only with a
// report of what went wrong: a cut file gives nothing (or, past the end of
// its codestream, the whole picture); a damaged one may decode to other
// samples, never to more or fewer bytes.
TEST(JPXHostileTest, CutAndDamagedFilesDecodeWithoutFault) {
    std::mt19937 random(4242);
    for (const char* file :
         {"grey-RPCL.j2k", "rgb.jp2", "grey-termall.j2k", "grey-97-CPRL.j2k", "grey-tileparts.j2k", "tiles-layers.j2k",
          "precincts-uneven-PCRL.j2k", "bypass-all-styles.j2k", "poc.j2k", "roi.j2k"}) {
        SCOPED_TRACE(file);
        const Bytes data = readFile(file);
        const Bytes whole = decode(data);
        ASSERT_EQ(whole.size(), declaredSize(data));
        for (size_t cut = 0; cut < data.size(); cut += 1 + data.size() / 40) {
            Reports reports;
            const Bytes decoded = decode(Bytes(data.begin(), data.begin() + static_cast<long>(cut)));
            EXPECT_TRUE(decoded.empty() ? reports.hasError() : decoded == whole) << "cut at " << cut;
        }
        for (int round = 0; round < 60; ++round) {
            Bytes damaged = data;
            for (int flips = 0; flips < 1 + round % 4; ++flips) {
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            }
            Reports reports;
            const Bytes decoded = decode(damaged);
            if (decoded.empty()) {
                EXPECT_TRUE(reports.hasError()) << "round " << round;
            } else {
                EXPECT_EQ(decoded.size(), declaredSize(damaged)) << "round " << round;
            }
        }
    }
}

}  // namespace

}  // namespace jpx_stream_test
