// Refinement regions: pictures refined by an arithmetic coder of the tests
// with the templates' context rules must decode back, over both templates,
// typical prediction and AT pixels, refining the page or a bitmap segment.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "../PdfErrorCapture.h"
#include "JBIG2TestSupport.h"
#include "MQTestEncoder.h"

namespace jbig2_refinement_region_test {

namespace {

// The y tests come first, so an empty picture returns 0 before picture[0] is read for the width.
// Each row is taken to be as wide as the first.
int pixel(const Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || y >= static_cast<int>(picture.size()) || x >= static_cast<int>(picture[0].size())) return 0;
    return picture[y][x];
}

// Each row draws its own share of black, from 0 to 8 eighths. A draw of 0 leaves the row all white
// and 8 makes it all black; such rows favour the uniform 3 x 3 neighbourhoods that typical
// prediction needs.
Picture randomPicture(std::mt19937& random, int width, int height) {
    Picture picture(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width), 0));
    for (auto& row : picture) {
        const unsigned density = random() % 9;  // in eighths
        for (uint8_t& p : row) p = random() % 8 < density;
    }
    return picture;
}

// The reference with a few pixels flipped, except in some rows: those stay
// typical for typical prediction.
Picture nearCopy(std::mt19937& random, const Picture& reference) {
    Picture picture = reference;
    for (auto& row : picture) {
        if (random() % 3 == 0) continue;
        // The comparison binds tighter than the assignment, so one pixel in twenty on average is
        // XORed with 1 and the values stay 0 or 1.
        for (uint8_t& p : row) p ^= random() % 20 == 0;
    }
    return picture;
}

// The arithmetic coder of refinement regions, reference pixel (x, y) under
// pixel (x, y). Pixels outside either picture, or not yet coded, read as 0.
class RefinementEncoder {
public:
    // Only references to the two pictures are kept, so both must outlive the encoder. Template 0
    // needs two entries in `at`; template 1 reads none.
    RefinementEncoder(const Picture& picture, const Picture& reference, int templateId, std::vector<AtPixel> at)
        : picture_(picture), reference_(reference), template_(templateId), at_(std::move(at)) {}

    // Codes the rows from top to bottom, each row's flag before its pixels when typical prediction
    // is on. With it off, `typical` stays false and every pixel is coded.
    Bytes encode(bool typicalPrediction) const {
        // One context for each value that context() can return: template 0 has 11 fixed places and
        // 2 AT pixels, 13 bits, and template 1 has 10 fixed places.
        MQTestEncoder encoder(1 << (template_ == 0 ? 13 : 10));
        // A row's flag takes the context of a pixel whose neighbours are
        // all white but the reference pixel at its place.
        const int typicalContext =
            context([](int, int) { return 0; }, [](int i, int j) { return i == 0 && j == 0 ? 1 : 0; });
        bool typical = false;
        for (int y = 0; y < height(); ++y) {
            if (typicalPrediction) {
                // A row is typical when each pixel over a uniform neighbourhood has that
                // neighbourhood's colour. A single exception makes the whole row untypical, since
                // a skipped pixel could not be told apart.
                bool rowTypical = true;
                for (int x = 0; x < width(); ++x) {
                    const int uniform = uniformNeighbourhood(x, y);
                    if (uniform >= 0 && picture_[y][x] != uniform) rowTypical = false;
                }
                // The coded bit says whether the state changed from the row above, not the state
                // itself. Rows that are typical, typical, untypical give the bits 1, 0, 1, because
                // the state before the first row is false.
                encoder.encode(typicalContext, rowTypical != typical);
                typical = rowTypical;
            }
            for (int x = 0; x < width(); ++x) {
                // The decoder can fill in this pixel from the reference alone, so nothing is coded
                // for it. Coding it anyway would put the decoder out of step for the rest of the
                // data.
                if (typical && uniformNeighbourhood(x, y) >= 0) continue;
                const auto own = [&](int i, int j) {
                    const int yy = y + j;
                    const int xx = x + i;
                    // The picture is complete here, but the decoder has only the pixels before (x,
                    // y). An AT pixel at (1, 0) must therefore read as 0, or the two sides would
                    // compute different contexts.
                    if (yy > y || (yy == y && xx >= x)) return 0;
                    return pixel(picture_, xx, yy);
                };
                const auto ref = [&](int i, int j) { return pixel(reference_, x + i, y + j); };
                encoder.encode(context(own, ref), picture_[y][x]);
            }
        }
        Bytes data = encoder.finish();
        data.insert(data.end(), {0xFF, 0xAC});
        return data;
    }

private:
    using Fetch = std::function<int(int, int)>;

    int width() const { return static_cast<int>(picture_[0].size()); }
    int height() const { return static_cast<int>(picture_.size()); }

    // 0 or 1 when the 3 x 3 reference pixels around (x, y) all are; else -1.
    int uniformNeighbourhood(int x, int y) const {
        // Pixels outside the reference count as white, so a place on its border can be uniformly 0
        // but never uniformly 1.
        int sum = 0;
        for (int j = -1; j <= 1; ++j) {
            for (int i = -1; i <= 1; ++i) sum += pixel(reference_, x + i, y + j);
        }
        return sum == 0 ? 0 : sum == 9 ? 1 : -1;
    }

    // Packs the template's pixels into a number, the first place in the highest bit and the AT
    // pixels last. With only reference pixel (0, 0) set, as for the row flag, template 0 gives 1
    // << 6 = 64 and template 1 gives 1 << 3 = 8.
    int context(const Fetch& own, const Fetch& ref) const {
        struct Place {
            bool own;
            int i;
            int j;
        };
        static const std::vector<Place> kTemplate0 = {
            {true, 0, -1}, {true, 1, -1}, {true, -1, 0},  {false, 0, -1}, {false, 1, -1}, {false, -1, 0},
            {false, 0, 0}, {false, 1, 0}, {false, -1, 1}, {false, 0, 1},  {false, 1, 1},
        };
        static const std::vector<Place> kTemplate1 = {
            {true, -1, -1}, {true, 0, -1}, {true, 1, -1}, {true, -1, 0}, {false, 0, -1},
            {false, -1, 0}, {false, 0, 0}, {false, 1, 0}, {false, 0, 1}, {false, 1, 1},
        };
        int context = 0;
        for (const Place& place : template_ == 0 ? kTemplate0 : kTemplate1) {
            context = (context << 1) | (place.own ? own(place.i, place.j) : ref(place.i, place.j));
        }
        // The first AT pixel is taken from the picture being coded, the second from the reference.
        if (template_ == 0) {
            context = (context << 1) | own(at_[0].x, at_[0].y);
            context = (context << 1) | ref(at_[1].x, at_[1].y);
        }
        return context;
    }

    const Picture& picture_;
    const Picture& reference_;
    int template_;
    std::vector<AtPixel> at_;
};

struct Refinement {
    int templateId;
    bool typicalPrediction;
    std::vector<AtPixel> at;
};

// A refinement region at (x, y) refining `reference` into `picture`.
Bytes refinementData(const Picture& picture, const Picture& reference, const Refinement& how, uint32_t x, uint32_t y,
                     uint8_t combinationOperator) {
    Bytes data;
    appendUInt32(data, static_cast<uint32_t>(picture[0].size()));
    appendUInt32(data, static_cast<uint32_t>(picture.size()));
    appendUInt32(data, x);
    appendUInt32(data, y);
    data.push_back(combinationOperator);
    // Template in bit 0, typical prediction in bit 1: template 1 with prediction gives 3.
    data.push_back(static_cast<uint8_t>(how.templateId | (how.typicalPrediction ? 2 : 0)));
    // The AT offsets are signed bytes, so -1 is written as 0xFF. Template 1 has no such bytes, and
    // writing some would shift the coded data.
    if (how.templateId == 0) {
        for (const AtPixel& at : how.at) {
            data.push_back(static_cast<uint8_t>(at.x));
            data.push_back(static_cast<uint8_t>(at.y));
        }
    }
    const Bytes coded = RefinementEncoder(picture, reference, how.templateId, how.at).encode(how.typicalPrediction);
    data.insert(data.end(), coded.begin(), coded.end());
    return data;
}

constexpr uint8_t kOr = 0;
constexpr uint8_t kReplace = 4;

// Ten variants: four AT sets with template 0, and template 1 once, each without and with typical
// prediction.
const std::vector<Refinement>& refinements() {
    static const std::vector<Refinement> all = [] {
        std::vector<Refinement> list;
        const std::vector<std::vector<AtPixel>> atSets = {
            {{-1, -1}, {-1, -1}},  // the nominal places
            {{-3, -2}, {3, 2}},    // elsewhere, the reference's below
            {{10, -1}, {-9, 5}},   // far
            {{1, 0}, {0, -7}},     // not yet decoded: 0
        };
        for (bool typicalPrediction : {false, true}) {
            for (const auto& at : atSets) list.push_back({0, typicalPrediction, at});
            list.push_back({1, typicalPrediction, {}});
        }
        return list;
    }();
    return all;
}

std::string describe(const Refinement& how) {
    std::string text =
        "template " + std::to_string(how.templateId) + " TPGRON " + std::to_string(how.typicalPrediction);
    for (const AtPixel& at : how.at) text += " (" + std::to_string(at.x) + "," + std::to_string(at.y) + ")";
    return text;
}

// A page with the reference drawn at (3, 2) by a first refinement of the
// white page; a second refinement of that page area draws the picture
// there, replacing the reference or ORed onto it.
TEST(JBIG2RefinementRegionTest, RefiningThePage) {
    std::mt19937 random(11);
    const Picture white(40, std::vector<uint8_t>(50, 0));
    const Refinement plain = {1, false, {}};
    for (const Refinement& how : refinements()) {
        for (uint8_t combinationOperator : {kReplace, kOr}) {
            // At (3, 2) the 45 x 35 reference ends at column 48 and row 37 of the 50 x 40 page, so
            // a white margin surrounds it. That agrees with the encoder, which reads 0 outside the
            // reference.
            const Picture reference = randomPicture(random, 45, 35);
            const Picture picture = nearCopy(random, reference);
            Picture expected = white;
            for (size_t y = 0; y < 35; ++y) {
                for (size_t x = 0; x < 45; ++x) {
                    // With OR, a pixel that nearCopy turned white stays black, since the reference
                    // is already on the page.
                    expected[y + 2][x + 3] =
                        combinationOperator == kReplace ? picture[y][x] : (picture[y][x] | reference[y][x]);
                }
            }
            PdfErrorCapture errors;
            const Bytes out = decodeWith(
                "JBIG2Decode",
                concat({pageInfo(50, 40), segment(1, 42, refinementData(reference, white, plain, 3, 2, kOr)),
                        segment(2, 42, refinementData(picture, reference, how, 3, 2, combinationOperator))}));
            const std::string name = describe(how) + (combinationOperator == kReplace ? " REPLACE" : " OR");
            EXPECT_EQ(out, pageBytes(expected)) << name;
            for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << name << ": " << e.message;
        }
    }
}

// The reference is an intermediate refinement region; the refined picture
// is drawn at the region's place and the reference is used up.
TEST(JBIG2RefinementRegionTest, RefiningAnIntermediateBitmap) {
    std::mt19937 random(12);
    const Picture white(30, std::vector<uint8_t>(40, 0));
    const Refinement plain = {0, false, {{-1, -1}, {-1, -1}}};
    for (const Refinement& how : refinements()) {
        const Picture reference = randomPicture(random, 40, 30);
        const Picture picture = nearCopy(random, reference);
        PdfErrorCapture errors;
        const Bytes out = decodeWith(
            "JBIG2Decode", concat({pageInfo(40, 30), segment(1, 40, refinementData(reference, white, plain, 0, 0, kOr)),
                                   segment(2, 42, refinementData(picture, reference, how, 0, 0, kOr), {1})}));
        // The page equals the picture only if the intermediate region was not drawn itself: under
        // OR, its black pixels would survive where the picture has white.
        EXPECT_EQ(out, pageBytes(picture)) << describe(how);
        for (const CapturedPdfError& e : errors.errors()) ADD_FAILURE() << describe(how) << ": " << e.message;
    }
}

TEST(JBIG2RefinementRegionTest, BadReferencesDropTheRegion) {
    const Picture white(4, std::vector<uint8_t>(8, 0));
    const Picture black(4, std::vector<uint8_t>(8, 1));
    // The region would turn the whole page black, so a white page afterwards shows that it was
    // dropped. The same data also serves as the intermediate segments of the first case.
    const Bytes refinement = refinementData(black, white, {1, false, {}}, 0, 0, kOr);
    struct Case {
        const char* name;
        Bytes before;
        std::vector<uint8_t> referredTo;
        const char* message;
    };
    const Case cases[] = {
        {"two references",
         concat({segment(1, 40, refinement), segment(2, 40, refinement)}),
         {1, 2},
         "Bad reference in JBIG2 generic refinement segment"},
        {"a symbol dictionary",
         segment(1, 0, Bytes(24, 0)),
         {1},
         "Bad bitmap reference in JBIG2 generic refinement segment"},
        {"no such segment", {}, {9}, "Bad bitmap reference in JBIG2 generic refinement segment"},
    };
    for (const Case& c : cases) {
        PdfErrorCapture errors;
        const Bytes out =
            decodeWith("JBIG2Decode", concat({pageInfo(8, 4), c.before, segment(3, 42, refinement, c.referredTo)}));
        EXPECT_EQ(out, pageBytes(white)) << c.name;
        // At least one report is asked for, not exactly one, so further messages do not fail the
        // case.
        EXPECT_GE(errors.count(c.message), 1) << c.name;
    }
}

}  // namespace

}  // namespace jbig2_refinement_region_test
