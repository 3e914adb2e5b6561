// Every colour space kind: 16.16 conversions, initial colours and ranges,
// parse errors, nesting, copies, and lookups and tint transforms that a file
// gets wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "pdf/graphics/GfxCalColorSpace.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxIndexedColorSpace.h"
#include "pdf/graphics/GfxPatternColorSpace.h"

namespace gfx_color_space_test {

namespace {

// Components are 16.16 fixed point, so kOne is 65536 and kHalf is 32768. The expected numbers in
// the tables below are in the same unit.
constexpr GfxColorComp kOne = kGfxColorOne;
constexpr GfxColorComp kHalf = kGfxColorOne / 2;

// Objects that the spaces below refer to.
class GfxColorSpaceTest : public ::testing::Test {
protected:
    // The object numbers are part of the test texts, which refer to them as "1 0 R" and so on, so
    // renumbering one changes the cases that use it. Streams 1 to 3 and 7 to 10 serve ICCBased
    // spaces, 4 and 5 are tint transforms, and 6, 11 and 12 are lookup tables for Indexed spaces.
    GfxColorSpaceTest() {
        objects_.addStream(1, "/N 3", "");
        objects_.addStream(2, "/N 1 /Alternate /DeviceGray", "");
        objects_.addStream(3, "/N 3 /Alternate [/CalRGB << >>]", "");
        // The program repeats its one input, so a tint t becomes (t, t, t), a gray in RGB.
        objects_.addStream(4, "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup dup }");
        // The program pushes two zeros behind its two inputs, so (c, m) becomes the CMYK colour
        // (c, m, 0, 0).
        objects_.addStream(5, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ 0 0 }");
        // One CMYK entry, pure black. The explicit length keeps the leading zero bytes.
        objects_.addStream(6, "", std::string("\x00\x00\x00\xff", 4));
        objects_.addStream(7, "/N 2", "");
        objects_.addStream(8, "/N 6 /Alternate /DeviceCMYK", "");
        objects_.addStream(9, "/N 0 /Alternate /DeviceRGB", "");
        // The first two ranges leave out 0, so the initial colour can't be all zeros and has to
        // move to the nearest allowed value.
        objects_.addStream(10, "/N 3 /Range [0.2 1 -1 -0.5 -1 1]", "");
        // Four one-byte gray entries of which only the first is white, so the result tells whether
        // entry 0 was read.
        objects_.addStream(11, "", std::string("\xff\x00\x00\x00", 4));
        // Two bytes are less than one RGB entry, so no whole entry can be taken from it.
        objects_.addStream(12, "", "\x01\x02");
    }

    std::unique_ptr<GfxColorSpace> parse(const std::string& text) { return GfxColorSpace::parse(objects_.parse(text)); }

    GraphicsObjects objects_;
};

// Sets only the components given; the list must not be longer than the array in GfxColor.
GfxColor colorOf(const std::vector<GfxColorComp>& components) {
    GfxColor color;
    std::copy(components.begin(), components.end(), color.c);
    return color;
}

struct ConversionCase {
    const char* name;
    std::string space;
    std::vector<GfxColorComp> color;
    GfxGray gray;
    GfxRGB rgb;
    GfxCMYK cmyk;
};

TEST_F(GfxColorSpaceTest, ConversionsOfEveryKind) {
    // Tint 0 gives no ink and tint 1 gives full cyan, so the row that uses it expects the same
    // numbers as "CMYK cyan".
    const std::string type2Cyan = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>";
    // Device colours weigh red, green and blue by 0.3, 0.59 and 0.11, so red gives 0.3 * 65536 =
    // 19661; CalRGB uses 0.299 and gives 19595. CMYK gray takes the weighted inks from one: full
    // cyan leaves 0.7 * 65536 = 45875. The CalGray row passes its quarter through unchanged, so
    // its Gamma has no part in the conversion. Indexed rows clamp the index: 7 reads the last
    // entry and -3 the first. An identity tint transform fills just the first component of the
    // alternate space, and a Pattern space converts to black.
    const std::vector<ConversionCase> cases = {
        {"gray half", "/DeviceGray", {kHalf}, kHalf, {kHalf, kHalf, kHalf}, {0, 0, 0, kHalf}},
        {"gray above one", "/G", {70000}, kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}},
        {"gray below zero", "[/DeviceGray]", {-5}, 0, {0, 0, 0}, {0, 0, 0, kOne}},
        {"RGB red", "/DeviceRGB", {kOne, 0, 0}, 19661, {kOne, 0, 0}, {0, kOne, kOne, 0}},
        {"RGB black", "/RGB", {0, 0, 0}, 0, {0, 0, 0}, {0, 0, 0, kOne}},
        {"RGB white", "[/RGB]", {kOne, kOne, kOne}, kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}},
        {"RGB mid gray", "/DeviceRGB", {kHalf, kHalf, kHalf}, kHalf, {kHalf, kHalf, kHalf}, {0, 0, 0, kHalf}},
        {"RGB out of range", "/DeviceRGB", {INT32_MIN, INT32_MAX, kHalf}, kOne, {0, kOne, kHalf}, {kOne, 0, kHalf, 0}},
        {"CMYK white", "/DeviceCMYK", {0, 0, 0, 0}, kOne, {kOne, kOne, kOne}, {0, 0, 0, 0}},
        {"CMYK black", "/CMYK", {0, 0, 0, kOne}, 0, {8998, 7969, 8224}, {0, 0, 0, kOne}},
        {"CMYK cyan", "[/DeviceCMYK]", {kOne, 0, 0, 0}, 45875, {0, 44459, 61426}, {kOne, 0, 0, 0}},
        {"CMYK red", "/DeviceCMYK", {0, kOne, kOne, 0}, 19661, {60909, 7195, 9253}, {0, kOne, kOne, 0}},
        {"CMYK all", "/DeviceCMYK", {kOne, kOne, kOne, kOne}, 0, {0, 0, 0}, {kOne, kOne, kOne, kOne}},
        {"CMYK half cyan", "/DeviceCMYK", {kHalf, 0, 0, 0}, 55706, {kHalf, 54997, 63481}, {kHalf, 0, 0, 0}},
        {"CalGray",
         "[/CalGray << /Gamma 2.2 /WhitePoint [0.95 1 1.09] >>]",
         {kHalf / 2},
         kHalf / 2,
         {kHalf / 2, kHalf / 2, kHalf / 2},
         {0, 0, 0, 49152}},
        {"CalRGB red",
         "[/CalRGB << /Matrix [1 0 0 0 1 0 0 0 1] >>]",
         {kOne, 0, 0},
         19595,
         {kOne, 0, 0},
         {0, kOne, kOne, 0}},
        {"Lab white",
         "[/Lab << /WhitePoint [0.9505 1 1.089] >>]",
         {100 * kOne, 0, 0},
         kOne,
         {kOne, kOne, kOne},
         {0, 0, 0, 0}},
        {"Lab mid gray", "[/Lab << >>]", {50 * kOne, 0, 0}, 28126, {28126, 28126, 28126}, {0, 0, 0, 37410}},
        {"Lab reddish",
         "[/Lab << /WhitePoint [0.9505 1 1.089] >>]",
         {50 * kOne, 50 * kOne, 0},
         28392,
         {48112, 18310, 28587},
         {0, 29802, 19525, 17424}},
        {"Lab black", "[/Lab << >>]", {0, 0, 0}, 0, {0, 0, 0}, {0, 0, 0, kOne}},
        {"Lab zero white point", "[/Lab << /WhitePoint [0 0 0] >>]", {50 * kOne, 0, 0}, 0, {0, 0, 0}, {0, 0, 0, kOne}},
        {"ICCBased without alternate", "[/ICCBased 1 0 R]", {kOne, 0, 0}, 19661, {kOne, 0, 0}, {0, kOne, kOne, 0}},
        {"ICCBased gray alternate", "[/ICCBased 2 0 R]", {kHalf}, kHalf, {kHalf, kHalf, kHalf}, {0, 0, 0, kHalf}},
        {"ICCBased CalRGB alternate", "[/ICCBased 3 0 R]", {kOne, 0, 0}, 19595, {kOne, 0, 0}, {0, kOne, kOne, 0}},
        {"Indexed",
         "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]",
         {1 * kOne},
         38666,
         {0, kOne, 0},
         {kOne, 0, kOne, 0}},
        {"Indexed above hival",
         "[/I /RGB 2 <FF0000 00FF00 0000FF>]",
         {7 * kOne},
         7209,
         {0, 0, kOne},
         {kOne, kOne, 0, 0}},
        {"Indexed below zero",
         "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]",
         {-3 * kOne},
         19661,
         {kOne, 0, 0},
         {0, kOne, kOne, 0}},
        {"Indexed stream over CMYK", "[/Indexed /DeviceCMYK 0 6 0 R]", {0}, 0, {8998, 7969, 8224}, {0, 0, 0, kOne}},
        {"Separation, type 2",
         "[/Separation /Spot /DeviceCMYK " + type2Cyan + "]",
         {kOne},
         45875,
         {0, 44459, 61426},
         {kOne, 0, 0, 0}},
        {"Separation, type 4",
         "[/Separation /Spot /DeviceRGB 4 0 R]",
         {kHalf},
         kHalf,
         {kHalf, kHalf, kHalf},
         {0, 0, 0, kHalf}},
        {"Separation, identity",
         "[/Separation /Spot /DeviceRGB /Identity]",
         {kHalf},
         9830,
         {kHalf, 0, 0},
         {0, kHalf, kHalf, kHalf}},
        {"DeviceN, type 4",
         "[/DeviceN [/Cyan /Magenta] /DeviceCMYK 5 0 R]",
         {kOne, kOne},
         7209,
         {11822, 12596, 37519},
         {kOne, kOne, 0, 0}},
        {"DeviceN, type 2",
         "[/DeviceN [/Black] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
         {kOne},
         0,
         {0, 0, 0},
         {0, 0, 0, kOne}},
        {"Pattern", "/Pattern", {kOne, kOne, kOne}, 0, {0, 0, 0}, {0, 0, 0, kOne}},
        {"Pattern with underlying space", "[/Pattern /DeviceRGB]", {kOne, kOne, kOne}, 0, {0, 0, 0}, {0, 0, 0, kOne}},
    };
    for (const ConversionCase& c : cases) {
        PdfErrorCapture errors;
        const auto space = parse(c.space);
        ASSERT_NE(space, nullptr) << c.name;
        const GfxColor color = colorOf(c.color);
        // The results start at -1, which no row expects, so a conversion that leaves a component
        // unwritten fails the comparison.
        GfxGray gray = -1;
        GfxRGB rgb{-1, -1, -1};
        GfxCMYK cmyk{-1, -1, -1, -1};
        space->toGray(color, gray);
        space->toRGB(color, rgb);
        space->toCMYK(color, cmyk);
        EXPECT_EQ(gray, c.gray) << c.name;
        // Comparing vectors makes gtest print all the components when one of them differs.
        EXPECT_EQ((std::vector<GfxColorComp>{rgb.r, rgb.g, rgb.b}),
                  (std::vector<GfxColorComp>{c.rgb.r, c.rgb.g, c.rgb.b}))
            << c.name;
        EXPECT_EQ((std::vector<GfxColorComp>{cmyk.c, cmyk.m, cmyk.y, cmyk.k}),
                  (std::vector<GfxColorComp>{c.cmyk.c, c.cmyk.m, c.cmyk.y, c.cmyk.k}))
            << c.name;
        // Colours out of range, high indexes and a zero white point are corrected silently; none
        // of them may report an error.
        EXPECT_EQ(errors.errors().size(), 0u) << c.name;
    }
}

// The initial colour is in 16.16, while low and range are plain numbers. The range is the width
// above low and not the upper limit: Lab's a runs from -100 to 100 and has low -100 and range 200.
struct DefaultsCase {
    std::string space;
    GfxColorSpaceKind kind;
    std::vector<GfxColorComp> initial;
    std::vector<double> low;
    std::vector<double> range;
};

TEST_F(GfxColorSpaceTest, InitialColoursAndRanges) {
    using Kind = GfxColorSpaceKind;
    // Zero is the usual start, moved to the nearest limit where the range leaves it out: Lab with
    // [10 20 -30 -5] starts at a = 10 and b = -5, with widths 10 and 25. ICCBased object 10 starts
    // at 0.2 * 65536 = 13107, yet its default ranges stay 0 to 1. N 0 in object 9 gives way to the
    // three components of its alternate, and N 6 in object 8 is cut to four. Separation and
    // DeviceN start at full tint, and DeviceCMYK starts at black.
    const std::vector<DefaultsCase> cases = {
        {"/DeviceGray", Kind::DeviceGray, {0}, {0}, {1}},
        {"[/CalGray << >>]", Kind::CalGray, {0}, {0}, {1}},
        {"/DeviceRGB", Kind::DeviceRGB, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"[/CalRGB << >>]", Kind::CalRGB, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"/DeviceCMYK", Kind::DeviceCMYK, {0, 0, 0, kOne}, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"[/Lab << >>]", Kind::Lab, {0, 0, 0}, {0, -100, -100}, {100, 200, 200}},
        {"[/Lab << /Range [10 20 -30 -5] >>]", Kind::Lab, {0, 10 * kOne, -5 * kOne}, {0, 10, -30}, {100, 10, 25}},
        {"[/ICCBased 1 0 R]", Kind::ICCBased, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"[/ICCBased 10 0 R]", Kind::ICCBased, {13107, -kHalf, 0}, {0, 0, 0}, {1, 1, 1}},
        {"[/ICCBased 8 0 R]", Kind::ICCBased, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"[/ICCBased 9 0 R]", Kind::ICCBased, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"[/Indexed /DeviceRGB 1 <000000FFFFFF>]", Kind::Indexed, {0}, {0}, {15}},
        {"[/Separation /Spot /DeviceRGB 4 0 R]", Kind::Separation, {kOne}, {0}, {1}},
        {"[/DeviceN [/A /B /C] /DeviceRGB /Identity]", Kind::DeviceN, {kOne, kOne, kOne}, {0, 0, 0}, {1, 1, 1}},
        {"/Pattern", Kind::Pattern, {}, {}, {}},
    };
    for (const DefaultsCase& c : cases) {
        const auto space = parse(c.space);
        ASSERT_NE(space, nullptr) << c.space;
        EXPECT_EQ(space->getKind(), c.kind) << c.space;
        const int count = space->getComponentCount();
        // Has to stop the test on a mismatch, because the count is used below to read that many
        // elements of the fixed arrays.
        ASSERT_EQ(count, static_cast<int>(c.initial.size())) << c.space;
        GfxColor color;
        space->getDefaultColor(color);
        EXPECT_EQ(std::vector<GfxColorComp>(color.c, color.c + count), c.initial) << c.space;
        GfxColorRanges low{};
        GfxColorRanges range{};
        // 15 is the largest value of a 4-bit sample. The Indexed row takes it as its range, even
        // though its own highest index is 1.
        space->getDefaultRanges(low, range, 15);
        EXPECT_EQ(std::vector<double>(low.begin(), low.begin() + count), c.low) << c.space;
        EXPECT_EQ(std::vector<double>(range.begin(), range.begin() + count), c.range) << c.space;
    }
}

// Numbers are taken from arrays of the right length only; an entry that is
// not a number keeps the default at its place.
TEST_F(GfxColorSpaceTest, CalibratedParametersAreKept) {
    // WhitePoint and Matrix have the right lengths and are taken. BlackPoint has two entries
    // instead of three, so it is dropped whole and stays at zero. Gamma has the right length but a
    // name in the middle, so that entry alone keeps its default of 1.
    const auto space = parse(
        "[/CalRGB << /WhitePoint [0.5 1 1.25] /BlackPoint [0.25 0.25] /Gamma [2.5 /G 1.75] "
        "/Matrix [0.5 0.25 0 0.25 0.75 0 0 0 1] >>]");
    ASSERT_NE(space, nullptr);
    // The parameters are read from a copy, which tests parsing and copying together.
    const auto copy = space->copy();
    const auto& calRGB = static_cast<const GfxCalRGBColorSpace&>(*copy);
    // The lexer's reals may be off in the last bits.
    const auto expectNear = [](const double* values, const std::vector<double>& expected, const char* name) {
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-12) << name << " " << i;
    };
    expectNear(calRGB.getWhitePoint(), {0.5, 1, 1.25}, "white point");
    expectNear(calRGB.getBlackPoint(), {0, 0, 0}, "black point");
    expectNear(calRGB.getGamma(), {2.5, 1, 1.75}, "gamma");
    expectNear(calRGB.getMatrix(), {0.5, 0.25, 0, 0.25, 0.75, 0, 0, 0, 1}, "matrix");

    // WhitePoint has four entries here, so the array is ignored and its first value stays 1,
    // although 0.5 was given.
    const auto gray = parse("[/CalGray << /Gamma 2.5 /WhitePoint [0.5 1 1.25 0] >>]");
    ASSERT_NE(gray, nullptr);
    const auto grayCopy = gray->copy();
    const auto& calGray = static_cast<const GfxCalGrayColorSpace&>(*grayCopy);
    EXPECT_NEAR(calGray.getGamma(), 2.5, 1e-12);
    EXPECT_EQ(calGray.getWhitePoint()[0], 1);
}

TEST_F(GfxColorSpaceTest, NonMarkingColorants) {
    const struct {
        std::string space;
        bool nonMarking;
    } cases[] = {
        {"[/Separation /None /DeviceGray /Identity]", true},
        {"[/Separation /Cyan /DeviceGray /Identity]", false},
        {"[/DeviceN [/None /Cyan] /DeviceRGB /Identity]", false},
        {"[/DeviceN [/None /None] /DeviceRGB /Identity]", true},
        {"[/DeviceN [] /DeviceRGB /Identity]", true},
        {"/DeviceGray", false},
    };
    for (const auto& c : cases) {
        const auto space = parse(c.space);
        ASSERT_NE(space, nullptr) << c.space;
        EXPECT_EQ(space->isNonMarking(), c.nonMarking) << c.space;
    }
}

TEST_F(GfxColorSpaceTest, ParseErrors) {
    // 33 names are one more than the 32 components a colour can hold.
    std::string manyNames = "[";
    for (int i = 0; i < 33; ++i) manyNames += "/N" + std::to_string(i) + " ";
    manyNames += "]";
    // The rows tell near cases apart. CalRGB as a bare name is unknown, because it needs an array
    // with a dictionary. Object 6 is a stream without N, while object 7 has an N of 2, and each
    // has its own message. A lookup of two bytes can't fill one three-byte RGB entry, so the space
    // is refused; tables that hold at least one whole entry are covered by a later test.
    const struct {
        std::string space;
        const char* message;
    } cases[] = {
        {"/Unknown", "Bad color space 'Unknown'"},
        {"/CalRGB", "Bad color space 'CalRGB'"},
        {"[1]", "Bad color space"},
        {"[/Unknown]", "Bad color space"},
        {"[]", "Bad color space - expected name or array"},
        {"12", "Bad color space - expected name or array"},
        {"[/CalGray]", "Bad CalGray color space"},
        {"[/CalRGB 1]", "Bad CalRGB color space"},
        {"[/Lab [1 1 1]]", "Bad Lab color space"},
        {"[/ICCBased]", "Bad ICCBased color space"},
        {"[/ICCBased << /N 3 >>]", "Bad ICCBased color space (stream)"},
        {"[/ICCBased 6 0 R]", "Bad ICCBased color space (N)"},
        {"[/ICCBased 7 0 R]", "Bad ICCBased color space - invalid N"},
        {"[/Indexed /DeviceRGB 1]", "Bad Indexed color space"},
        {"[/Indexed /Nothing 1 <00>]", "Bad Indexed color space (base color space)"},
        {"[/Indexed /DeviceRGB 1.5 <000000FFFFFF>]", "Bad Indexed color space (hival)"},
        {"[/Indexed /DeviceRGB 256 <000000>]", "Bad Indexed color space (invalid indexHigh value)"},
        {"[/Indexed /DeviceRGB -1 <000000>]", "Bad Indexed color space (invalid indexHigh value)"},
        {"[/Indexed /DeviceRGB 0 5]", "Bad Indexed color space (lookup table)"},
        {"[/Indexed /DeviceRGB 0 <0102>]", "Bad Indexed color space (lookup table string too short)"},
        {"[/Indexed /DeviceRGB 0 12 0 R]", "Bad Indexed color space (lookup table stream too short)"},
        {"[/Separation /Spot /DeviceRGB]", "Bad Separation color space"},
        {"[/Separation (Spot) /DeviceRGB /Identity]", "Bad Separation color space (name)"},
        {"[/Separation /Spot /Nothing /Identity]", "Bad Separation color space (alternate color space)"},
        {"[/Separation /Spot /DeviceRGB 3]", "Expected function dictionary or stream"},
        {"[/DeviceN [/A] /DeviceRGB]", "Bad DeviceN color space"},
        {"[/DeviceN /A /DeviceRGB /Identity]", "Bad DeviceN color space (names)"},
        {"[/DeviceN [/A (B)] /DeviceRGB /Identity]", "Bad DeviceN color space (names)"},
        {"[/DeviceN [/A] /Nothing /Identity]", "Bad DeviceN color space (alternate color space)"},
        {"[/DeviceN [/A] /DeviceRGB << /FunctionType 7 >>]", "Unimplemented function type (7)"},
        {"[/Pattern 1 2]", "Bad Pattern color space"},
        {"[/Pattern /Nothing]", "Bad Pattern color space (underlying color space)"},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        EXPECT_EQ(parse(c.space), nullptr) << c.space;
        // A nested failure may add messages of the enclosing space, so this looks for the row's
        // own message and not for a total of one.
        EXPECT_EQ(errors.count(c.message), 1) << c.space;
        // Whatever the kind of failure, an error must be a syntax error with position -1, because
        // colour spaces are parsed from objects and not from a place in the file.
        for (const CapturedPdfError& error : errors.errors()) {
            EXPECT_EQ(error.category, PdfErrorCategory::SyntaxError) << c.space;
            EXPECT_EQ(error.position, -1) << c.space;
        }
    }

    PdfErrorCapture errors;
    // Too many components are reported but not fatal: the space is still made, with the first 32
    // of the 33 names, and the ICCBased one below keeps 4 of 6. One capture serves both, because
    // their messages differ.
    const auto wide = parse("[/DeviceN " + manyNames + " /DeviceRGB /Identity]");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getComponentCount(), 32);
    EXPECT_EQ(errors.count("DeviceN color space with too many (33 > 32) components"), 1);
    const auto icc = parse("[/ICCBased 8 0 R]");
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(icc->getComponentCount(), 4);
    EXPECT_EQ(errors.count("ICCBased color space with too many (6 > 4) components"), 1);
}

TEST_F(GfxColorSpaceTest, ShortLookupsLowerHivalToTheWholeEntries) {
    PdfErrorCapture errors;
    // Five bytes at three per RGB entry make one whole entry, so the highest index drops from 3 to
    // 0 and the bytes 4 and 5 are left out. The error is still reported.
    const auto fromString = parse("[/Indexed /DeviceRGB 3 <0102030405>]");
    ASSERT_NE(fromString, nullptr);
    const auto& indexed = static_cast<const GfxIndexedColorSpace&>(*fromString);
    EXPECT_EQ(indexed.getIndexHigh(), 0);
    EXPECT_EQ(indexed.getLookup(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(errors.count("Bad Indexed color space (lookup table string too short)"), 1);

    // Object 11 holds four bytes at one per gray entry, so the highest index drops from 9 to 3.
    const auto fromStream = parse("[/Indexed /DeviceGray 9 11 0 R]");
    ASSERT_NE(fromStream, nullptr);
    EXPECT_EQ(static_cast<const GfxIndexedColorSpace&>(*fromStream).getIndexHigh(), 3);
    EXPECT_EQ(errors.count("Bad Indexed color space (lookup table stream too short)"), 1);
    // Every index, in range or not, reads inside the four entries.
    for (int index = -2; index <= 12; ++index) {
        GfxGray gray = -1;
        fromStream->toGray(colorOf({index * kOne}), gray);
        // Entry 0 is white and entries 1 to 3 are black. Indexes below zero must read entry 0, and
        // those above 3, up to 12 here, must read entry 3.
        EXPECT_EQ(gray, index <= 0 ? kOne : 0) << index;
    }
}

TEST_F(GfxColorSpaceTest, NestingStopsAtDepthNine) {
    // Wraps DeviceRGB in the given number of Pattern arrays, so with the outermost space at depth
    // 0 the name itself sits at depth equal to levels.
    const auto nested = [](int levels) {
        std::string text = "/DeviceRGB";
        for (int i = 0; i < levels; ++i) text = "[/Pattern " + text + "]";
        return text;
    };
    PdfErrorCapture errors;
    const auto eight = parse(nested(8));
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(errors.errors().size(), 0u);
    EXPECT_EQ(parse(nested(9)), nullptr);
    EXPECT_EQ(errors.count("Loop detected in color space objects"), 1);
    // The refusal at the innermost space passes up as null, and each of the nine Pattern arrays
    // around it reports its own failure.
    EXPECT_EQ(errors.count("Bad Pattern color space (underlying color space)"), 9);

    // A space whose base is itself.
    objects_.add(20, "[/Indexed 20 0 R 0 <00>]");
    // The loop message was already counted once above, so the capture must be emptied before
    // counting it again.
    errors.clear();
    // Following the base leads back to the same object without end; the depth limit is what stops
    // it.
    EXPECT_EQ(GfxColorSpace::parse(objects_.fetch(20)), nullptr);
    EXPECT_EQ(errors.count("Loop detected in color space objects"), 1);
}

TEST_F(GfxColorSpaceTest, CopiesAreDeep) {
    // The spaces are chosen for what they own or hold: a tint function, a lookup table, an
    // alternate or underlying space, or plain calibration numbers.
    for (const std::string text : {"[/Separation /Spot /DeviceRGB 4 0 R]", "[/Indexed /DeviceRGB 1 <000000FF8000>]",
                                   "[/DeviceN [/Cyan /Magenta] /DeviceCMYK 5 0 R]", "[/ICCBased 3 0 R]",
                                   "[/Pattern [/CalRGB << >>]]", "[/Lab << /WhitePoint [0.9505 1 1.089] >>]"}) {
        auto original = parse(text);
        ASSERT_NE(original, nullptr) << text;
        // The same components serve every space: Indexed reads the first as index 1, the last
        // entry of its table, and Separation reads it as full tint.
        const GfxColor color = colorOf({kOne, kHalf, kHalf});
        GfxRGB expected;
        original->toRGB(color, expected);
        const auto copy = original->copy();
        // The original is gone before the copy is used, so parts shared without ownership would be
        // read after being freed.
        original.reset();
        GfxRGB rgb;
        copy->toRGB(color, rgb);
        EXPECT_EQ((std::vector<GfxColorComp>{rgb.r, rgb.g, rgb.b}),
                  (std::vector<GfxColorComp>{expected.r, expected.g, expected.b}))
            << text;
    }
    // A Pattern space converts to black whatever lies under it, so the loop above can't show
    // whether the underlying space was copied. This checks it directly.
    const auto pattern = parse("[/Pattern /DeviceCMYK]");
    ASSERT_NE(pattern, nullptr);
    const auto copy = pattern->copy();
    const GfxColorSpace* under = static_cast<const GfxPatternColorSpace&>(*copy).getUnder();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->getKind(), GfxColorSpaceKind::DeviceCMYK);
    // A plain Pattern has no underlying space, so callers of getUnder() must expect null. The
    // parsed temporary lives until the end of the statement, which is long enough for the
    // comparison.
    EXPECT_EQ(static_cast<const GfxPatternColorSpace&>(*parse("/Pattern")).getUnder(), nullptr);
}

}  // namespace

}  // namespace gfx_color_space_test
