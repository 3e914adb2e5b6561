// DCTDecode on JPEG files made by cjpeg and jpegtran (tests/data/dct, see
// make-fixtures.py there): lossless rewrites (progressive, optimised codes,
// restart intervals, one scan per component) decode to the same bytes, the
// baselines come close to MuPDF's samples, and damaged copies decode
// without a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "FilterTestSupport.h"

namespace dct_fixture_test {

namespace {

constexpr int kWidth = 70;
constexpr int kHeight = 50;

struct Kind {
    const char* name;
    int components;
};

const Kind kKinds[] = {{"grey", 1}, {"444", 3}, {"420", 3}, {"422", 3}, {"rgb", 3}};

Bytes fixture(const std::string& name) {
    std::ifstream file(std::string(QD_TEST_DATA_DIR) + "/dct/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Bytes decode(const Bytes& jpeg, int colorTransform = -1) {
    return decodeWith(
        "DCTDecode", jpeg,
        colorTransform == -1 ? PdfObjectValue() : integerParameters({{"ColorTransform", colorTransform}}));
}

double psnr(const Bytes& a, const Bytes& b) {
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

TEST(DCTFixtureTest, LosslessRewritesDecodeToTheSameSamples) {
    for (const Kind& kind : kKinds) {
        const std::string name = kind.name;
        const Bytes baseline = decode(fixture(name + ".jpg"));
        ASSERT_EQ(baseline.size(), size_t{kWidth} * kHeight * kind.components) << name;
        for (const char* rewrite : {"-progressive", "-optimize", "-restart", "-progressive-restart", "-separate"}) {
            if (kind.components == 1 && std::string(rewrite) == "-separate") continue;
            EXPECT_EQ(decode(fixture(name + rewrite + ".jpg")), baseline) << name << rewrite;
        }
    }
}

TEST(DCTFixtureTest, BaselinesComeCloseToMuPDFSamples) {
    for (const Kind& kind : kKinds) {
        const std::string name = kind.name;
        const Bytes reference = fixture(name + ".samples");
        const Bytes samples = decode(fixture(name + ".jpg"));
        ASSERT_EQ(samples.size(), reference.size()) << name;
        EXPECT_GE(psnr(samples, reference), 30) << name;
    }
}

// Decoded as coded (no conversion), each chroma sample of a 4:2:0 image
// covers 2 x 2 pixels and one of a 4:2:2 image 2 x 1.
TEST(DCTFixtureTest, SubsampledChromaIsReplicated) {
    const std::pair<const char*, int> kinds[] = {{"420.jpg", 2}, {"422.jpg", 1}};
    for (const auto& [name, rows] : kinds) {
        const Bytes samples = decode(fixture(name), 0);
        ASSERT_EQ(samples.size(), size_t{kWidth} * kHeight * 3);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int cellX = x & ~1, cellY = rows == 2 ? y & ~1 : y;
                for (int c = 1; c < 3; ++c) {
                    ASSERT_EQ(samples[(y * kWidth + x) * 3 + c], samples[(cellY * kWidth + cellX) * 3 + c])
                        << name << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(DCTFixtureTest, ArithmeticCodingIsRefused) {
    ReportLog log;
    EXPECT_TRUE(decode(fixture("grey-arithmetic.jpg")).empty());
    EXPECT_TRUE(log.contains("Unknown DCT marker <c9>"));
}

// Position of the n-th marker `code` (n from 0), or npos.
size_t findMarker(const Bytes& data, uint8_t code, int n = 0) {
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0xff && data[i + 1] == code && n-- == 0) return i;
    }
    return std::string::npos;
}

// With a restart interval of one MCU row, the grey image's third interval
// names RST3 where RST1 belongs: the first two MCU rows come out, then the
// data ends.
TEST(DCTFixtureTest, RestartMarkerOutOfOrderEndsTheData) {
    Bytes jpeg = fixture("grey-restart.jpg");
    const size_t at = findMarker(jpeg, 0xd1);
    ASSERT_NE(at, std::string::npos);
    jpeg[at + 1] = 0xd3;
    ReportLog log;
    const Bytes samples = decode(jpeg);
    EXPECT_TRUE(log.contains("Bad DCT data: incorrect restart marker"));
    const Bytes whole = decode(fixture("grey.jpg"));
    ASSERT_EQ(samples.size(), size_t{kWidth} * 16);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), whole.begin()));
}

TEST(DCTFixtureTest, GarbageInsteadOfTheEndMarkerKeepsEveryRow) {
    Bytes jpeg = fixture("444.jpg");
    ASSERT_EQ(jpeg[jpeg.size() - 1], 0xd9);
    jpeg[jpeg.size() - 1] = 0xc8;
    jpeg.insert(jpeg.end(), {'j', 'u', 'n', 'k'});
    ReportLog log;
    EXPECT_EQ(decode(jpeg), decode(fixture("444.jpg")));
    EXPECT_TRUE(log.contains("Bad DCT trailer"));
}

// The last scans of a progressive image refine its detail: with the last
// scan's data damaged, the image still comes out whole and close to the
// undamaged one.
TEST(DCTFixtureTest, DamagedLaterScanKeepsTheEarlierScans) {
    Bytes jpeg = fixture("444-progressive.jpg");
    size_t lastScan = 0;
    int scans = 0;
    for (size_t at = 0; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xff && jpeg[at + 1] == 0xda) {
            lastScan = at;
            ++scans;
        }
    }
    ASSERT_GT(scans, 2);
    const size_t data = lastScan + 2 + (jpeg[lastScan + 2] << 8 | jpeg[lastScan + 3]);
    for (size_t i = data; i < jpeg.size() - 2; ++i) jpeg[i] = 0xff;
    ReportLog log;
    const Bytes samples = decode(jpeg);
    const Bytes whole = decode(fixture("444.jpg"));
    ASSERT_EQ(samples.size(), whole.size());
    EXPECT_FALSE(log.messages().empty());
    EXPECT_GE(psnr(samples, whole), 25);
}

// Cut short at many lengths and with bytes flipped at random (fixed seed):
// the sanitizers see no fault, and decoding again after a restart gives the
// same bytes, so no state of the damaged pass leaks into the next.
TEST(DCTFixtureTest, DamagedDataDecodesWithoutFault) {
    std::mt19937 random(2024);
    ReportLog quiet;
    for (const char* name : {"grey.jpg", "420.jpg", "444-progressive.jpg", "420-progressive.jpg", "rgb-restart.jpg"}) {
        const Bytes jpeg = fixture(name);
        for (size_t length = 0; length < jpeg.size(); length += 23) {
            std::unique_ptr<Stream> stream = makeFilter("DCTDecode", Bytes(jpeg.begin(), jpeg.begin() + length));
            const Bytes first = readByBlock(*stream);
            EXPECT_EQ(readByBlock(*stream, 333), first) << name << " cut at " << length;
        }
        for (int trial = 0; trial < 150; ++trial) {
            Bytes damaged = jpeg;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            std::unique_ptr<Stream> stream = makeFilter("DCTDecode", damaged);
            const Bytes first = readByBlock(*stream);
            EXPECT_EQ(readByBlock(*stream, 333), first) << name << " trial " << trial;
        }
    }
}

}  // namespace

}  // namespace dct_fixture_test
