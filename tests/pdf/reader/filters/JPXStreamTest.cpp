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

TEST(JPXRefusalTest, UnimplementedFeaturesGiveNoDataAndAReport) {
    for (const char* file : {"grey-precincts.j2k", "grey-bypass.j2k"}) {
        Reports reports;
        EXPECT_TRUE(decode(readFile(file)).empty()) << file;
        EXPECT_TRUE(reports.has(PdfErrorCategory::Unimplemented, "not supported")) << file;
    }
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

// Cut at many places and with bytes flipped (fixed seed): whatever comes
// out, the sanitizers see no fault and the decoder returns.
TEST(JPXHostileTest, CutAndDamagedFilesDecodeWithoutFault) {
    std::mt19937 random(4242);
    for (const char* file : {"grey-RPCL.j2k", "rgb.jp2", "grey-termall.j2k", "grey-97-CPRL.j2k", "grey-tileparts.j2k"}) {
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
