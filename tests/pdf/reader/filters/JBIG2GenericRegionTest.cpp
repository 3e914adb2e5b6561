// Generic regions: pictures coded by encoders of the tests (an arithmetic
// coder with the templates' context rules, a two-dimensional fax coder for
// MMR) must decode back pixel for pixel, over every template, typical
// prediction and AT pixels near and far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>

#include "../PdfErrorCapture.h"
#include "JBIG2TestSupport.h"
#include "MQTestEncoder.h"

namespace jbig2_generic_region_test {

namespace {

// The region segment information of a region at (0, y), drawn with OR.
Bytes regionInfo(const Picture& picture, uint32_t y) {
    Bytes data;
    appendUInt32(data, static_cast<uint32_t>(picture[0].size()));
    appendUInt32(data, static_cast<uint32_t>(picture.size()));
    appendUInt32(data, 0);
    appendUInt32(data, y);
    data.push_back(0);
    return data;
}

// Random rows of varying density, some repeating the row above, some
// white; the first rows may be white so that typical prediction starts at
// once.
Picture randomPicture(std::mt19937& random, int width, int height, bool whiteStart) {
    Picture picture(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width), 0));
    for (int y = 0; y < height; ++y) {
        const unsigned kind = random() % 10;
        if (whiteStart && y < 3) continue;
        if (kind < 3 && y > 0) {
            picture[y] = picture[y - 1];
        } else if (kind < 4) {
            continue;
        } else {
            const unsigned density = 1 + random() % 7;  // in eighths
            for (uint8_t& pixel : picture[y]) pixel = random() % 8 < density;
        }
    }
    return picture;
}

// The arithmetic coder of generic regions, pixel by pixel. A pixel that
// is outside the picture or not yet coded reads as 0, as in the decoder.
class GenericEncoder {
public:
    GenericEncoder(const Picture& picture, int templateId, std::vector<AtPixel> at)
        : picture_(picture), template_(templateId), at_(std::move(at)) {}

    Bytes encode(bool typicalPrediction) const {
        MQTestEncoder encoder(1 << kContextBits[template_]);
        bool typical = false;
        for (int y = 0; y < height(); ++y) {
            if (typicalPrediction) {
                const bool repeats =
                    picture_[y] == (y > 0 ? picture_[y - 1] : std::vector<uint8_t>(picture_[y].size()));
                encoder.encode(kTypicalContexts[template_], repeats != typical);
                typical = repeats;
                if (typical) continue;
            }
            for (int x = 0; x < width(); ++x) encoder.encode(context(x, y), picture_[y][x]);
        }
        Bytes data = encoder.finish();
        data.insert(data.end(), {0xFF, 0xAC});
        return data;
    }

private:
    struct Span {
        int dy;
        int from;
        int to;
    };
    static constexpr int kContextBits[4] = {16, 13, 10, 10};
    // The standard's typical-prediction contexts (0x9B25, 0x0795, 0x00E5,
    // 0x0195 in its raster order) in the numbering below.
    static constexpr int kTypicalContexts[4] = {0x3953, 0x079A, 0x0E3, 0x18B};
    // The fixed pixels, rows y-2, y-1, y, each left to right.
    static constexpr Span kSpans[4][3] = {
        {{-2, -1, 1}, {-1, -2, 2}, {0, -4, -1}},
        {{-2, -1, 2}, {-1, -2, 2}, {0, -3, -1}},
        {{-2, -1, 1}, {-1, -2, 1}, {0, -2, -1}},
        {{-1, -3, 1}, {0, -4, -1}, {0, 0, -1}},
    };

    int width() const { return static_cast<int>(picture_[0].size()); }
    int height() const { return static_cast<int>(picture_.size()); }

    int coded(int x, int y, int atX, int atY) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return 0;
        if (y > atY || (y == atY && x >= atX)) return 0;
        return picture_[y][x];
    }

    int context(int x, int y) const {
        int context = 0;
        for (const Span& span : kSpans[template_]) {
            for (int i = span.from; i <= span.to; ++i) context = (context << 1) | coded(x + i, y + span.dy, x, y);
        }
        const size_t atCount = template_ == 0 ? 4 : 1;
        for (size_t i = 0; i < atCount; ++i) context = (context << 1) | coded(x + at_[i].x, y + at_[i].y, x, y);
        return context;
    }

    const Picture& picture_;
    int template_;
    std::vector<AtPixel> at_;
};

Bytes arithmeticRegion(uint32_t number, const Picture& picture, uint32_t y, int templateId, bool typicalPrediction,
                       const std::vector<AtPixel>& at) {
    Bytes data = regionInfo(picture, y);
    data.push_back(static_cast<uint8_t>(templateId << 1 | (typicalPrediction ? 8 : 0)));
    for (size_t i = 0; i < (templateId == 0 ? 4u : 1u); ++i) {
        data.push_back(static_cast<uint8_t>(at[i].x));
        data.push_back(static_cast<uint8_t>(at[i].y));
    }
    const Bytes coded = GenericEncoder(picture, templateId, at).encode(typicalPrediction);
    data.insert(data.end(), coded.begin(), coded.end());
    return segment(number, 38, data);
}

std::string describe(const std::vector<AtPixel>& at) {
    std::string text;
    for (const AtPixel& pixel : at) text += "(" + std::to_string(pixel.x) + "," + std::to_string(pixel.y) + ")";
    return text;
}

TEST(JBIG2GenericRegionTest, ArithmeticPicturesDecodeBack) {
    // Sets of AT pixels; templates 1 to 3 take the first of each.
    const std::vector<std::vector<AtPixel>> atSets = {
        {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}},    // the nominal places
        {{-8, 0}, {8, -1}, {-5, -2}, {7, -2}},     // near: the row buffers
        {{-9, -1}, {12, -2}, {-20, 0}, {9, -1}},   // farther than 8 to the side
        {{0, -5}, {-3, -3}, {4, -8}, {-1, -128}},  // rows above y - 2
        {{2, 0}, {0, 0}, {1, -1}, {-1, -1}},       // not yet decoded: 0
        {{-1, 0}, {-70, 0}, {3, -1}, {-2, -3}},    // fetched beside the registers
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 7}, {37, 23}, {64, 16}, {100, 9}, {150, 120}};
    std::mt19937 random(2024);
    for (const auto& [width, height] : sizes) {
        for (bool whiteStart : {false, true}) {
            const Picture picture = randomPicture(random, width, height, whiteStart);
            for (int templateId = 0; templateId < 4; ++templateId) {
                for (bool typicalPrediction : {false, true}) {
                    for (const std::vector<AtPixel>& at : atSets) {
                        PdfErrorCapture errors;
                        const Bytes out =
                            decodeWith("JBIG2Decode",
                                       concat({pageInfo(static_cast<uint32_t>(width), static_cast<uint32_t>(height)),
                                               arithmeticRegion(1, picture, 0, templateId, typicalPrediction, at)}));
                        const std::string name = std::to_string(width) + "x" + std::to_string(height) + " template " +
                                                 std::to_string(templateId) + " TPGDON " +
                                                 std::to_string(typicalPrediction) + " AT " + describe(at);
                        EXPECT_EQ(out, pageBytes(picture)) << name;
                        EXPECT_TRUE(errors.errors().empty()) << name << ": " << errors.errors()[0].message;
                    }
                }
            }
        }
    }
}

// A picture that starts white: the first decision sets typical prediction,
// the first row stays white and the rows that follow copy it until the
// flag flips back.
TEST(JBIG2GenericRegionTest, TypicalPredictionFromTheFirstRow) {
    Picture picture(6, std::vector<uint8_t>(12, 0));
    picture[3] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0};
    picture[4] = picture[3];
    const Bytes out =
        decodeWith("JBIG2Decode", concat({pageInfo(12, 6), arithmeticRegion(1, picture, 0, 2, true, {{2, -1}})}));
    EXPECT_EQ(out, pageBytes(picture));
}

Bytes fixture(const char* name) {
    std::ifstream in(std::filesystem::path(QD_TEST_DATA_DIR) / "jbig2" / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Coded outside this program in the standard's own context numbering and
// checked against another decoder (tests/data/jbig2/make-fixtures.py): the
// rows' typical-prediction bits share their context with pixels of the
// picture, so a wrong typical-prediction context loses step.
TEST(JBIG2GenericRegionTest, Template3TypicalPredictionDecodesAStreamCodedElsewhere) {
    const Bytes picture = fixture("template3-tpgdon.pbm");
    const std::string header = "P4\n16 8\n";
    ASSERT_EQ(std::string(picture.begin(), picture.begin() + static_cast<long>(header.size())), header);
    Bytes expected(picture.begin() + static_cast<long>(header.size()), picture.end());
    for (uint8_t& byte : expected) byte ^= 0xFF;
    PdfErrorCapture errors;
    EXPECT_EQ(decodeWith("JBIG2Decode", fixture("template3-tpgdon.jb2")), expected);
    for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << e.message;
}

// Each region starts from zeroed contexts, whether its template needs a
// table of another size or the one of the region before.
TEST(JBIG2GenericRegionTest, EachRegionStartsWithFreshContexts) {
    std::mt19937 random(7);
    const Picture first = randomPicture(random, 40, 10, false);
    const Picture second = randomPicture(random, 40, 10, false);
    const Picture third = randomPicture(random, 40, 10, false);
    const std::vector<AtPixel> at = {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}};
    const Bytes out = decodeWith("JBIG2Decode", concat({pageInfo(40, 30), arithmeticRegion(1, first, 0, 3, false, at),
                                                        arithmeticRegion(2, second, 10, 0, true, at),
                                                        arithmeticRegion(3, third, 20, 0, false, at)}));
    Picture page = first;
    page.insert(page.end(), second.begin(), second.end());
    page.insert(page.end(), third.begin(), third.end());
    EXPECT_EQ(out, pageBytes(page));
}

const FaxCode& codeFor(std::span<const FaxCode> codes, int value) {
    for (const FaxCode& code : codes) {
        if (code.value == value) return code;
    }
    for (const FaxCode& code : FaxCodeTables::extendedMakeUpCodes()) {
        if (code.value == value) return code;
    }
    ADD_FAILURE() << "no code for " << value;
    return codes[0];
}

// A run: the 2560 make-up code while it fits, one more make-up code, the
// terminating code.
void putRun(BitWriter& out, bool white, int run) {
    const std::span<const FaxCode> codes = white ? FaxCodeTables::whiteRunCodes() : FaxCodeTables::blackRunCodes();
    for (; run >= 2560; run -= 2560) out.put(codeFor(codes, 2560));
    if (run >= 64) {
        out.put(codeFor(codes, run / 64 * 64));
        run %= 64;
    }
    out.put(codeFor(codes, run));
}

// The two-dimensional coding of the fax standard, row by row against the
// row above (white above the first), choosing pass, vertical or
// horizontal mode as the standard's flow chart does.
class MMREncoder {
public:
    explicit MMREncoder(const Picture& picture) : picture_(picture) {}

    BitWriter encode() const {
        BitWriter out;
        const std::vector<uint8_t> white(picture_[0].size(), 0);
        for (size_t y = 0; y < picture_.size(); ++y) encodeRow(out, y > 0 ? picture_[y - 1] : white, picture_[y]);
        return out;
    }

private:
    // The first changing element right of `after` whose colour is `colour`
    // (the width when there is none); pixel -1 is white.
    static int change(const std::vector<uint8_t>& row, int after, int colour) {
        const int width = static_cast<int>(row.size());
        for (int x = after + 1; x < width; ++x) {
            const int left = x > 0 ? row[x - 1] : 0;
            if (row[x] != left && row[x] == colour) return x;
        }
        return width;
    }
    static const FaxCode& mode(FaxMode value) { return codeFor(FaxCodeTables::modeCodes(), static_cast<int>(value)); }

    static void encodeRow(BitWriter& out, const std::vector<uint8_t>& reference, const std::vector<uint8_t>& row) {
        const int width = static_cast<int>(row.size());
        int a0 = -1;
        int colour = 0;
        while (a0 < width) {
            const int a1 = change(row, a0, 1 - colour);
            const int b1 = change(reference, a0, 1 - colour);
            const int b2 = change(reference, b1, colour);
            if (b2 < a1) {
                out.put(mode(FaxMode::Pass));
                a0 = b2;
            } else if (std::abs(a1 - b1) <= 3) {
                const int offset = a1 - b1;
                out.put(mode(offset >= 0 ? static_cast<FaxMode>(static_cast<int>(FaxMode::Vertical0) + offset)
                                         : static_cast<FaxMode>(static_cast<int>(FaxMode::VerticalRight3) - offset)));
                a0 = a1;
                colour = 1 - colour;
            } else {
                const int a2 = change(row, a1, colour);
                out.put(mode(FaxMode::Horizontal));
                putRun(out, colour == 0, a1 - std::max(a0, 0));
                putRun(out, colour != 0, a2 - a1);
                a0 = a2;
            }
        }
    }

    const Picture& picture_;
};

// An immediate MMR region at (0, 0): with the data length, or unknown
// (the data then ends with the end-of-block pattern and a row count).
Bytes mmrRegion(const Picture& picture, bool knownLength, bool endOfBlock = true) {
    Bytes data = regionInfo(picture, 0);
    data.push_back(1);
    BitWriter bits = MMREncoder(picture).encode();
    if (endOfBlock) {
        bits.put(FaxCodeTables::endOfLineCode());
        bits.put(FaxCodeTables::endOfLineCode());
    }
    append(data, bits.bytes());
    if (knownLength) return segment(1, 38, data);
    appendUInt32(data, static_cast<uint32_t>(picture.size()));
    return segmentWithLength(1, 38, data, 0xFFFFFFFF);
}

// Random pictures use every mode; the wide ones need make-up codes, up to
// the extended codes shared by both colours and runs beyond 2560.
TEST(JBIG2GenericRegionTest, MMRPicturesDecodeBack) {
    std::mt19937 random(99);
    struct Case {
        const char* name;
        Picture picture;
    };
    std::vector<Case> cases = {
        {"random 1x1", randomPicture(random, 1, 1, false)},
        {"random 37x23", randomPicture(random, 37, 23, false)},
        {"random 150x60", randomPicture(random, 150, 60, true)},
    };
    Picture wide(4, std::vector<uint8_t>(6000, 0));
    // White 200 then black 1800; black 2600 after white 3; white 5999 then
    // one black pixel; all black.
    std::fill(wide[0].begin() + 200, wide[0].begin() + 2000, 1);
    std::fill(wide[1].begin() + 3, wide[1].begin() + 2603, 1);
    wide[2][5999] = 1;
    std::fill(wide[3].begin(), wide[3].end(), 1);
    cases.push_back({"make-up codes", wide});
    for (const Case& c : cases) {
        const auto width = static_cast<uint32_t>(c.picture[0].size());
        const auto height = static_cast<uint32_t>(c.picture.size());
        for (bool knownLength : {true, false}) {
            PdfErrorCapture errors;
            const Bytes out =
                decodeWith("JBIG2Decode", concat({pageInfo(width, height), mmrRegion(c.picture, knownLength)}));
            EXPECT_EQ(out, pageBytes(c.picture)) << c.name << (knownLength ? "" : ", ended by EOFB");
            for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << c.name << ": " << e.message;
        }
    }
}

TEST(JBIG2GenericRegionTest, AMissingEndOfBlockIsReportedAndTheRegionKept) {
    std::mt19937 random(5);
    const Picture picture = randomPicture(random, 30, 12, false);
    PdfErrorCapture errors;
    const Bytes out = decodeWith("JBIG2Decode", concat({pageInfo(30, 12), mmrRegion(picture, false, false)}));
    EXPECT_EQ(out, pageBytes(picture));
    EXPECT_GE(errors.count("Missing EOFB in JBIG2 MMR bitmap data"), 1);
}

// Horizontal mode, white 0 and black 20, in a row 8 wide: the row is cut
// at the width with one message naming the position.
TEST(JBIG2GenericRegionTest, AnMMRRowPastTheWidthIsCut) {
    const Picture picture(1, std::vector<uint8_t>(8, 1));
    BitWriter bits;
    bits.put(codeFor(FaxCodeTables::modeCodes(), static_cast<int>(FaxMode::Horizontal)));
    putRun(bits, true, 0);
    putRun(bits, false, 20);
    Bytes data = regionInfo(picture, 0);
    data.push_back(1);
    append(data, bits.bytes());
    PdfErrorCapture errors;
    const Bytes out = decodeWith("JBIG2Decode", concat({pageInfo(8, 1), segment(1, 38, data)}));
    EXPECT_EQ(out, pageBytes(picture));
    // decodeWith decodes three times.
    EXPECT_EQ(errors.count("JBIG2 MMR row is wrong length (20)"), 3);
    EXPECT_EQ(errors.count("JBIG2 MMR row is wrong length"), 3);
}

// Rows of white 3 then black 12: horizontal mode (3 + 4 + 7 bits) and then
// two vertical-0 codes fill exactly two bytes. Reading the last code looks
// past the region's data; the region that follows must still be decoded.
TEST(JBIG2GenericRegionTest, AnMMRRegionEndingInItsLastByteLeavesTheNextSegment) {
    Picture first(2, std::vector<uint8_t>(15, 1));
    for (std::vector<uint8_t>& row : first) std::fill(row.begin(), row.begin() + 3, 0);
    std::mt19937 random(8);
    const Picture second = randomPicture(random, 15, 2, false);
    auto region = [](uint32_t number, const Picture& picture, uint32_t y) {
        Bytes data = regionInfo(picture, y);
        data.push_back(1);
        const Bytes coded = MMREncoder(picture).encode().bytes();
        data.insert(data.end(), coded.begin(), coded.end());
        return segment(number, 38, data);
    };
    const Bytes firstRegion = region(1, first, 0);
    ASSERT_EQ(MMREncoder(first).encode().bytes(), (Bytes{0x30, 0x1F}));
    Picture page = first;
    page.insert(page.end(), second.begin(), second.end());
    PdfErrorCapture errors;
    const Bytes out = decodeWith("JBIG2Decode", concat({pageInfo(15, 4), firstRegion, region(2, second, 2)}));
    EXPECT_EQ(out, pageBytes(page));
    for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << e.message;
}

// A code that is no two-dimensional code loses the bit position: its row
// is finished at the width and the rows below stay white, with one report.
TEST(JBIG2GenericRegionTest, ADamagedMMRCodeEndsTheRegion) {
    Picture picture(6, std::vector<uint8_t>(16, 0));
    picture[0][4] = 1;
    // Row 0: horizontal mode (white 4, black 1), then vertical 0 to the end.
    BitWriter bits;
    bits.put(codeFor(FaxCodeTables::modeCodes(), static_cast<int>(FaxMode::Horizontal)));
    putRun(bits, true, 4);
    putRun(bits, false, 1);
    bits.put(codeFor(FaxCodeTables::modeCodes(), static_cast<int>(FaxMode::Vertical0)));
    // Seven zero bits and a one begin no code; the ones that follow would
    // read as vertical-0 codes, copying row 0 down, if decoding went on.
    bits.put(0, 7);
    bits.put(0xFFFF, 16);
    Bytes data = regionInfo(picture, 0);
    data.push_back(1);
    append(data, bits.bytes());
    PdfErrorCapture errors;
    const Bytes out = decodeWith("JBIG2Decode", concat({pageInfo(16, 6), segment(1, 38, data)}));
    EXPECT_EQ(out, pageBytes(picture));
    EXPECT_EQ(errors.count("Bad two dim code in JBIG2 MMR stream"), 3);
}

}  // namespace

}  // namespace jbig2_generic_region_test
