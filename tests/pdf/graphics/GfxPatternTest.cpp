// Tiling and shading patterns parsed from their objects: the entries that
// fall back to defaults with a report, the kinds that give no pattern, and
// copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxShadingPattern.h"
#include "pdf/graphics/GfxTilingPattern.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace gfx_pattern_test {

namespace {

// Feeds small PDF objects, written as text, to GfxPattern::parse and checks the pattern that comes
// back, the reports made on the way, or the null result. Objects come from parseObject for
// dictionaries and streamObject for streams, and that choice matters: the tiling kind is read from
// a stream, the shading kind from a dictionary. A PdfErrorCapture has to be in place before the
// parse whose reports a test counts. The tests share no state but this constant, which is a
// complete shading dictionary ready to stand after a /Shading key.
const std::string kAxial =
    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";

TEST(GfxPatternTest, TilingPatternKeepsItsEntriesAndStream) {
    PdfErrorCapture errors;
    // The negative YStep is deliberate: a step may run backwards, and 0 is the number refused in
    // the fallback test below.
    const PdfObjectValue stream = streamObject(
        "/PatternType 1 /PaintType 2 /TilingType 3 /BBox [0 0 10 20] "
        "/XStep 12 /YStep -22 /Resources << /Font << >> >> "
        "/Matrix [1 0 0 1 5 6]",
        "0 0 10 20 re f");
    const std::unique_ptr<GfxPattern> pattern = GfxPattern::parse(stream);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getType(), 1);
    EXPECT_EQ(pattern->getName(), "TilingPattern");
    // The cast is to a reference, so a pattern of another kind throws std::bad_cast and fails the
    // test here.
    const auto& tiling = dynamic_cast<const GfxTilingPattern&>(*pattern);
    EXPECT_EQ(tiling.getPaintType(), 2);
    EXPECT_EQ(tiling.getTilingType(), 3);
    EXPECT_EQ(std::vector<double>(tiling.getBBox(), tiling.getBBox() + 4), (std::vector<double>{0, 0, 10, 20}));
    EXPECT_EQ(tiling.getXStep(), 12);
    EXPECT_EQ(tiling.getYStep(), -22);
    EXPECT_TRUE(tiling.getResources().isDictionary());
    EXPECT_EQ(tiling.getMatrix(), (PdfMatrix{1, 0, 0, 1, 5, 6}));
    // Compares the stream values themselves, so the pattern must refer to the stream it was parsed
    // from and not to a duplicate.
    EXPECT_EQ(tiling.getContentStream().streamValue(), stream.streamValue());
    EXPECT_TRUE(errors.errors().empty());

    // Renaming the copy must leave the original's name alone, while the entries and the content
    // stream stay reachable through the copy.
    const std::unique_ptr<GfxPattern> copy = pattern->copy();
    copy->setName("P1");
    EXPECT_EQ(pattern->getName(), "TilingPattern");
    EXPECT_EQ(dynamic_cast<const GfxTilingPattern&>(*copy).getXStep(), 12);
    EXPECT_EQ(readAll(*dynamic_cast<const GfxTilingPattern&>(*copy).getContentStream().streamValue()),
              "0 0 10 20 re f");
}

struct MissingEntryCase {
    const char* name;
    std::string entries;
    const char* message;
    // A bad PaintType or TilingType counts as a warning; a bad BBox, step or Resources counts as
    // an error.
    PdfErrorCategory category;
};

TEST(GfxPatternTest, TilingPatternEntriesFallBackWithAReport) {
    const std::string all =
        "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 "
        "/Resources << >> ";
    // Cuts from the key up to the next " /" and puts value in its place, so "/XStep" with "/XStep
    // 0" turns "/XStep 5 /YStep 5" into "/XStep 0 /YStep 5". For /Resources, the last entry, find
    // gives npos and replace then runs to the end of the string. The key must occur in the text,
    // as replace throws for a start of npos.
    const auto without = [&](const std::string& key, const std::string& value) {
        std::string entries = all;
        const size_t at = entries.find(key);
        const size_t end = entries.find(" /", at + 1);
        entries.replace(at, end - at, value);
        return entries;
    };
    const std::vector<MissingEntryCase> cases = {
        {"no PaintType", without("/PaintType", ""), "Invalid or missing PaintType in pattern",
         PdfErrorCategory::SyntaxWarning},
        {"TilingType a name", without("/TilingType", "/TilingType /One"), "Invalid or missing TilingType in pattern",
         PdfErrorCategory::SyntaxWarning},
        {"BBox of three", without("/BBox", "/BBox [0 0 5]"), "Invalid or missing BBox in pattern",
         PdfErrorCategory::SyntaxError},
        {"no XStep", without("/XStep", ""), "Invalid or missing XStep in pattern", PdfErrorCategory::SyntaxError},
        {"XStep of 0", without("/XStep", "/XStep 0"), "Invalid or missing XStep in pattern",
         PdfErrorCategory::SyntaxError},
        {"YStep a string", without("/YStep", "/YStep (5)"), "Invalid or missing YStep in pattern",
         PdfErrorCategory::SyntaxError},
        {"Resources an array", without("/Resources", "/Resources [ ]"), "Invalid or missing Resources in pattern",
         PdfErrorCategory::SyntaxError},
    };
    for (const MissingEntryCase& c : cases) {
        PdfErrorCapture errors;
        const std::unique_ptr<GfxPattern> pattern = GfxPattern::parse(streamObject(c.entries, ""));
        ASSERT_NE(pattern, nullptr) << c.name;
        // A case spoils one entry of an otherwise good set, so a second report would mean that the
        // fallback itself caused trouble.
        ASSERT_EQ(errors.errors().size(), 1u) << c.name;
        EXPECT_EQ(errors.errors()[0].message, c.message) << c.name;
        EXPECT_EQ(errors.errors()[0].category, c.category) << c.name;
        const auto& tiling = dynamic_cast<const GfxTilingPattern&>(*pattern);
        EXPECT_EQ(tiling.getPaintType(), 1) << c.name;
        EXPECT_EQ(tiling.getTilingType(), 1) << c.name;
        // A step of 0 would give no advance from one tile to the next, so the fallback has to be
        // some other number.
        EXPECT_NE(tiling.getXStep(), 0) << c.name;
        EXPECT_NE(tiling.getYStep(), 0) << c.name;
        // The array given as Resources must not be passed on: callers find a dictionary or null.
        EXPECT_TRUE(tiling.getResources().isDictionary() || tiling.getResources().isNull()) << c.name;
    }
    // The loop can't tell which BBox was put in, so the default of 0 0 1 1 is checked on its own.
    // None of these objects has a /Matrix, hence the identity.
    const std::unique_ptr<GfxPattern> defaults = GfxPattern::parse(streamObject(without("/BBox", ""), ""));
    const auto& tiling = dynamic_cast<const GfxTilingPattern&>(*defaults);
    EXPECT_EQ(std::vector<double>(tiling.getBBox(), tiling.getBBox() + 4), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(tiling.getMatrix(), kIdentityMatrix);
}

TEST(GfxPatternTest, ShadingPatternOwnsItsShadingUnderItsMatrix) {
    // The fifth matrix entry is a name. It keeps the identity's 0 while the 7 after it is still
    // read, so one bad entry does not discard the rest.
    const std::unique_ptr<GfxPattern> pattern =
        GfxPattern::parse(parseObject("<< /PatternType 2 /Shading " + kAxial + " /Matrix [2 0 0 2 /x 7] >>"));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->getType(), 2);
    EXPECT_EQ(pattern->getName(), "ShadingPattern");
    const auto& shading = dynamic_cast<const GfxShadingPattern&>(*pattern);
    EXPECT_EQ(shading.getShading().getType(), 2);
    EXPECT_EQ(shading.getMatrix(), (PdfMatrix{2, 0, 0, 2, 0, 7})) << "a matrix entry that is not a number stays";

    const std::unique_ptr<GfxPattern> copy = pattern->copy();
    EXPECT_EQ(dynamic_cast<const GfxShadingPattern&>(*copy).getMatrix(), shading.getMatrix());
    EXPECT_EQ(dynamic_cast<const GfxShadingPattern&>(*copy).getShading().getType(), 2);
}

struct NoPatternCase {
    const char* name;
    PdfObjectValue object;
    // Number of reports expected from the parse. An object that is simply no pattern passes
    // silently; the single report belongs to the shading whose type is unknown.
    int reports;
};

TEST(GfxPatternTest, ObjectsThatAreNoPattern) {
    // The objects are parsed while this table is built, before the capture in the loop exists, so
    // the counts cover GfxPattern::parse alone. The 2.0 row shows that a real is refused even
    // where its value equals a valid type.
    const std::vector<NoPatternCase> cases = {
        {"a number", parseObject("5"), 0},
        {"no PatternType", parseObject("<< /Shading " + kAxial + " >>"), 0},
        {"PatternType a real", parseObject("<< /PatternType 2.0 /Shading " + kAxial + " >>"), 0},
        {"PatternType 3", parseObject("<< /PatternType 3 >>"), 0},
        {"tiling as a dictionary", parseObject("<< /PatternType 1 /XStep 1 /YStep 1 >>"), 0},
        {"shading pattern as a stream", streamObject("/PatternType 2 /Shading " + kAxial, ""), 0},
        {"shading pattern without a shading", parseObject("<< /PatternType 2 >>"), 0},
        {"shading pattern with a bad shading", parseObject("<< /PatternType 2 /Shading << /ShadingType 9 >> >>"), 1},
    };
    for (const NoPatternCase& c : cases) {
        PdfErrorCapture errors;
        EXPECT_EQ(GfxPattern::parse(c.object), nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(errors.errors().size()), c.reports) << c.name;
    }
}

TEST(GfxPatternTest, LongResourceNamesAreKeptWhole) {
    const std::unique_ptr<GfxPattern> pattern =
        GfxPattern::parse(parseObject("<< /PatternType 2 /Shading " + kAxial + " >>"));
    ASSERT_NE(pattern, nullptr);
    // 102 bytes, ending in a two-byte UTF-8 character. A fixed-size name buffer, or a cut inside
    // that character, would show up in the comparison.
    const std::string name = std::string(100, 'P') + "\xc3\xa9";
    pattern->setName(name);
    EXPECT_EQ(pattern->copy()->getName(), name);
}

}  // namespace

}  // namespace gfx_pattern_test
