/*
 * Runs short content strings through the content interpreter and checks the graphics state left at
 * the end, the paths handed to the delegate and the errors recorded. Each run starts again from
 * the initial graphics state on a 200 x 200 page, while recorded errors add up until a test clears
 * them. Tests that need patterns or ExtGState dictionaries first build a OnePageDocument and open
 * it, so that the names in the next run can be looked up. scan() draws the content stored in the
 * opened document instead of a string passed to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "PdfContentInterpreterTestSupport.h"
#include "pdf/graphics/ClipPathRing.h"
#include "pdf/graphics/GfxPattern.h"

namespace pdf_content_interpreter_graphics_test {

namespace {

using GraphicsOperatorTest = InterpreterTest;

// With N 1 the blend is linear: an input of 0.5 gives the colour (0.5, 0, 0.5).
constexpr const char* kRedToBlue = "<</FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1>>";

std::string axialShading(const std::string& extra = "") {
    return std::string("<</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function ") + kRedToBlue + " " +
           extra + ">>";
}

TEST_F(GraphicsOperatorTest, PaintsReportThePathWithItsFillRule) {
    // The triangle is built again before each operator because painting uses up the current path.
    run("10 10 m 90 10 l 50 80 l f 10 10 m 90 10 l 50 80 l f* 10 10 m 90 10 l 50 80 l b*");
    ASSERT_EQ(delegate.paths.size(), 3u);
    EXPECT_TRUE(delegate.paths[0].fill && !delegate.paths[0].stroke && !delegate.paths[0].eoFill);
    EXPECT_EQ(delegate.paths[0].path->fillMode, QdFillNonZero);
    EXPECT_TRUE(delegate.paths[1].eoFill);
    EXPECT_EQ(delegate.paths[1].path->fillMode, QdFillEvenOdd);
    EXPECT_TRUE(delegate.paths[2].fill && delegate.paths[2].stroke && delegate.paths[2].eoFill);
    // b* closes the path before it paints, so a close element follows the two lines although the
    // content has no h.
    EXPECT_EQ(delegate.paths[2].path->elementAtIndex(delegate.paths[2].path->count() - 1).kind, QdPathClose);
}

TEST_F(GraphicsOperatorTest, PathOperatorsNeedACurrentPoint) {
    const std::pair<const char*, const char*> cases[] = {
        {"5 5 l", "No current point in lineto"},       {"1 2 3 4 5 6 c", "No current point in curveto"},
        {"1 2 3 4 v", "No current point in curveto1"}, {"1 2 3 4 y", "No current point in curveto2"},
        {"h", "No current point in closepath"},
    };
    // Each operator runs with no m before it. It must give its own message exactly once and must
    // not create a current point, or later operators would draw from a place the content never
    // set.
    for (const auto& [content, message] : cases) {
        errors.clear();
        run(content);
        EXPECT_EQ(errors.count(message), 1) << content;
        EXPECT_FALSE(state().getPath().hasCurrentPoint()) << content;
    }
}

TEST_F(GraphicsOperatorTest, CurvesAndRectanglesMoveTheCurrentPoint) {
    // The points are stored as m (index 0), c (1 to 3), v (4 to 6) and y (7 to 9), ten in all. The
    // v and y operators give only two points each, and the third is filled in by repeating a
    // neighbour.
    run("10 20 m 30 40 50 60 70 80 c 1 2 3 4 v 5 6 7 8 y");
    EXPECT_DOUBLE_EQ(state().currentX, 7);
    EXPECT_DOUBLE_EQ(state().currentY, 8);
    const PdfSubpath& subpath = state().getPath().getSubpath(0);
    ASSERT_EQ(subpath.getPointCount(), 10);
    EXPECT_DOUBLE_EQ(subpath.getX(4), 70);  // v: first control point at the current point
    EXPECT_DOUBLE_EQ(subpath.getX(6), 3);
    EXPECT_DOUBLE_EQ(subpath.getX(8), 7);  // y: second control point at the end point
    // A rectangle ends where it starts, so the current point is its corner (7, 8) and not the
    // opposite corner (27, 38).
    run("7 8 20 30 re");
    EXPECT_DOUBLE_EQ(state().currentX, 7);
    EXPECT_DOUBLE_EQ(state().currentY, 8);
    EXPECT_TRUE(state().getPath().getSubpath(0).isClosed());
}

TEST_F(GraphicsOperatorTest, OnlyEndingAPathKeepsItsClip) {
    // The operands of re are x, y, width and height, so the box reaches from (10, 10) to (10 + 50,
    // 10 + 50).
    run("10 10 50 50 re W n");
    EXPECT_EQ(state().getClipPaths().count(), 1);
    EXPECT_EQ(state().getClipBox(), (PdfBox{10, 10, 60, 60}));

    // Here the W goes with a fill. The clip box is still cut down to the rectangle and limits the
    // later stroke, but no clip path is held in the state at the end.
    run("10 10 50 50 re W f 0 0 m 100 100 l S");
    EXPECT_EQ(state().getClipPaths().count(), 0);
    EXPECT_EQ(state().getClipBox(), (PdfBox{10, 10, 60, 60}));
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_EQ(delegate.paths[0].clipBox, (PdfBox{0, 0, 200, 200}));  // the clip applies after the paint
    EXPECT_EQ(delegate.paths[1].clipBox, (PdfBox{10, 10, 60, 60}));

    // Without a W, n only discards the path, so the clip stays the whole page.
    run("10 10 50 50 re n");
    EXPECT_EQ(state().getClipPaths().count(), 0);
    EXPECT_EQ(state().getClipBox(), (PdfBox{0, 0, 200, 200}));
}

// A W whose path was empty when it was painted does not clip the next path.
TEST_F(GraphicsOperatorTest, PaintingAnEmptyPathConsumesThePendingClip) {
    // Both W f and W* S act on an empty path. They report nothing, which leaves two paths, and the
    // pending clip must end with them: otherwise the rectangle or the last line would become the
    // clip.
    run("W f 10 10 50 50 re f W* S 20 20 m 80 80 l S");
    EXPECT_EQ(state().getClipBox(), (PdfBox{0, 0, 200, 200}));
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_EQ(delegate.paths[1].clipBox, (PdfBox{0, 0, 200, 200}));
}

TEST_F(GraphicsOperatorTest, RestoreKeepsThePathAndIgnoresAnUnmatchedQ) {
    // The path is built at width 5, but the Q before S brings back width 2 without dropping the
    // path, so the stroke is reported with 2. The two further Qs have no save to match and must
    // not disturb the 3 w after them.
    run("2 w q 5 w 0 0 m 50 50 l Q S Q Q 3 w");
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate.paths[0].lineWidth, 2);
    EXPECT_DOUBLE_EQ(state().lineWidth, 3);
}

// Saves past the limit and the restores that match them are ignored, so
// the state set among them lasts until the restores reach the limit again.
TEST_F(GraphicsOperatorTest, DeeplyNestedSavesAreBounded) {
    const int limit = PdfContentInterpreter::kMaxSaveDepth;
    std::string content;
    for (int i = 0; i < 3000; ++i) content += "q ";
    content += "7 w ";
    // These restores cancel only the saves that were ignored, so the width is still 7 for the
    // first stroke. The next `limit` restores undo the real saves and bring back the initial width
    // 1 for the second one.
    for (int i = 0; i < 3000 - limit; ++i) content += "Q ";
    content += "0 0 m 9 9 l S ";
    for (int i = 0; i < limit; ++i) content += "Q ";
    content += "0 0 m 9 9 l S";
    run(content);
    EXPECT_EQ(errors.count("Too deeply nested saved graphics states"), 1);
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate.paths[0].lineWidth, 7);
    EXPECT_DOUBLE_EQ(delegate.paths[1].lineWidth, 1);
}

TEST_F(GraphicsOperatorTest, DashesReachThePathReports) {
    run("[3 2] 1 d 0 0 m 9 9 l S [-1 2] 5 d 0 0 m 9 9 l S [] 0 d 0 0 m 9 9 l S");
    ASSERT_EQ(delegate.paths.size(), 3u);
    EXPECT_EQ(delegate.paths[0].dash, (std::vector<double>{3, 2}));
    EXPECT_DOUBLE_EQ(delegate.paths[0].dashPhase, 1);
    EXPECT_TRUE(delegate.paths[1].dash.empty());  // a negative length cannot be drawn: solid
    EXPECT_TRUE(delegate.paths[2].dash.empty());
    // An array of 5000 lengths is cut to kMaxDashValues entries and not rejected as a whole.
    std::string many = "[";
    for (int i = 0; i < 5000; ++i) many += "1 ";
    run(many + "] 0 d");
    EXPECT_EQ(state().getLineDash().size(), static_cast<size_t>(PdfContentInterpreter::kMaxDashValues));
}

TEST_F(GraphicsOperatorTest, LineStyleOperators) {
    // Each cm is applied in front of the current matrix: the scale by 2 acts first and the shift
    // by (10, 20) after it. The other order would give a shift of (20, 40).
    run("2.5 w 1 J 2 j 4 M 12.7 i /Perceptual ri 1 0 0 1 10 20 cm 2 0 0 2 0 0 cm");
    EXPECT_DOUBLE_EQ(state().lineWidth, 2.5);
    EXPECT_EQ(state().lineCap, 1);
    EXPECT_EQ(state().lineJoin, 2);
    EXPECT_DOUBLE_EQ(state().miterLimit, 4);
    // Flatness is held as an integer, and the fraction is cut off: 12.7 becomes 12.
    EXPECT_EQ(state().flatness, 12);
    EXPECT_EQ(state().renderingIntent, 3);
    EXPECT_EQ(state().getCTM(), (PdfMatrix{2, 0, 0, 2, 10, 20}));
    // The flatness value is beyond the range of int and is held at the largest one, 2147483647. An
    // intent name that is not known falls back to 1.
    run("3000000000.5 i /Unknown ri");
    EXPECT_EQ(state().flatness, 2147483647);
    EXPECT_EQ(state().renderingIntent, 1);
}

TEST_F(GraphicsOperatorTest, ColourOperatorsSetSpaceAndColour) {
    run("0.5 g 1 0 0 RG");
    EXPECT_EQ(state().getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceGray);
    // Colour components are fixed point with 0x10000 standing for 1, so 0.5 is 0x8000 and 0.25 is
    // 0x4000.
    EXPECT_EQ(state().fillColor.c[0], 0x8000);
    EXPECT_EQ(state().getStrokeColorSpace().getKind(), GfxColorSpaceKind::DeviceRGB);
    run("0 0 0 1 k /DeviceRGB CS 0.25 0.5 1 SC");
    EXPECT_EQ(state().getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceCMYK);
    EXPECT_EQ(state().fillColor.c[3], 0x10000);
    EXPECT_EQ(state().strokeColor.c[0], 0x4000);
    EXPECT_EQ(state().strokeColor.c[2], 0x10000);
    // RGB needs three components, so a single operand is refused and does not set only the first
    // one.
    run("/DeviceRGB cs 0.5 sc /Nonsense CS");
    EXPECT_EQ(errors.count("Incorrect number of arguments in 'sc' command"), 1);
    EXPECT_EQ(errors.count("Bad color space (stroke)"), 1);
    EXPECT_EQ(state().fillColor.c[0], 0);  // the space's initial colour stays
}

TEST_F(GraphicsOperatorTest, ColourIsIgnoredAfterD1ExceptForSC) {
    // After d1 the rg, g and cs are each refused with a report, which makes three, and the fill
    // keeps the red set before. SC still works, and one operand is enough because the stroke space
    // is still the initial gray.
    run("1 0 0 rg 0 0 0 0 10 10 d1 0 1 0 rg 0.5 g /DeviceRGB cs 0.2 SC /Perceptual ri");
    EXPECT_EQ(errors.count("Ignoring color setting in uncolored Type 3 char or tiling pattern"), 3);
    EXPECT_EQ(errors.count("Ignoring rendering intent setting"), 1);
    EXPECT_EQ(state().getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceRGB);
    EXPECT_EQ(state().fillColor.c[0], 0x10000);
    EXPECT_EQ(state().strokeColor.c[0], doubleToColor(0.2));
}

OnePageDocument patternDocument(const std::string& content) {
    OnePageDocument description;
    description.content = content;
    // P1 is a shading pattern. PG is a pattern space with DeviceGray beneath it, so a number may
    // come before the pattern name. Sep names the colorant None, whose paints leave no mark.
    description.resources =
        "/Pattern <</P1 10 0 R>> /ColorSpace <</PG [/Pattern /DeviceGray] "
        "/Sep [/Separation /None /DeviceGray <</FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] "
        "/N 1>>]>>";
    description.objects[10] = "<</PatternType 2 /Shading " + axialShading() + ">>";
    return description;
}

TEST_F(GraphicsOperatorTest, PatternColourSelectsThePattern) {
    open(patternDocument(""));
    // The g in between leaves the Pattern space, so the space must be selected again before P1 is
    // accepted by scn.
    run("/Pattern cs 0.3 g /Pattern cs /P1 scn");
    ASSERT_NE(state().getFillPattern(), nullptr);
    EXPECT_EQ(state().getFillPattern()->getName(), "P1");
    // In PG the 0.5 goes to the underlying gray and is kept as 0x8000 beside the pattern. The
    // unknown name at the end is reported and leaves P1 selected.
    run("/PG cs 0.5 /P1 scn /PG CS /P1 SCN 0.5 0.5 /P1 SCN /Absent scn");
    EXPECT_EQ(state().fillColor.c[0], 0x8000);
    ASSERT_NE(state().getStrokePattern(), nullptr);
    EXPECT_EQ(errors.count("Incorrect number of arguments in 'SCN' command"), 1);
    EXPECT_EQ(errors.count("Unknown pattern 'Absent'"), 1);
    EXPECT_EQ(state().getFillPattern()->getName(), "P1");
}

TEST_F(GraphicsOperatorTest, PatternAndPlainPaintsAreReportedApart) {
    // One B operator gives two reports here because the fill uses a pattern and the stroke does
    // not. The plain stroke is reported first and the pattern fill second.
    open(patternDocument("/Pattern cs /P1 scn 1 0 0 RG 10 10 50 50 re B"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 2u);
    EXPECT_FALSE(delegate.paths[0].pattern);
    EXPECT_TRUE(delegate.paths[0].stroke && !delegate.paths[0].fill);
    EXPECT_TRUE(delegate.paths[1].pattern);
    EXPECT_TRUE(delegate.paths[1].fill && !delegate.paths[1].stroke);
}

// A paint is judged by its own colour space: a stroke stays when only the
// fill colour space leaves no mark.
TEST_F(GraphicsOperatorTest, StrokesInMarkingColourSurviveANonMarkingFillSpace) {
    // The first stroke is made in the initial gray and is reported although the fill space is Sep.
    // The fill, and the second stroke after /Sep CS, leave no mark and are dropped.
    open(patternDocument("/Sep cs 1 sc 0 0 m 50 50 l S 0 0 50 50 re f /Sep CS 1 SC 0 0 m 50 50 l S"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_TRUE(delegate.paths[0].stroke);
}

OnePageDocument extGStateDocument(const std::string& content, const std::string& states) {
    OnePageDocument description;
    description.content = content;
    description.resources = "/ExtGState <<" + states + ">>";
    return description;
}

// A Font entry sets the font and size as Tf does; the font is one of the
// resources' fonts, named by its object.
TEST_F(GraphicsOperatorTest, AnExtendedGraphicsStateFontSetsTheFontAndSize) {
    // Object 6 is a font of the resources, while 99 is not, and GS gives a name where the size
    // belongs.
    open(extGStateDocument("", "/GF <</Font [6 0 R 24]>> /GX <</Font [99 0 R 12]>> /GS <</Font [6 0 R /Big]>>"));
    run("/F1 10 Tf /GF gs");
    ASSERT_NE(state().font, nullptr);
    EXPECT_EQ(state().font->fontId().number, 6);
    EXPECT_DOUBLE_EQ(state().fontSize, 24);
    // Both entries are refused as a whole: F1, which is object 5, stays with its size of 10.
    run("/F1 10 Tf /GX gs /GS gs");
    EXPECT_EQ(state().font->fontId().number, 5);
    EXPECT_DOUBLE_EQ(state().fontSize, 10);
    EXPECT_EQ(errors.count("Invalid font in ExtGState"), 2);
}

TEST_F(GraphicsOperatorTest, ExtendedGraphicsStateEntriesApplyInOrder) {
    open(extGStateDocument("",
                           "/G1 <</LW 3 /LC 2 /LJ 1 /ML 7 /D [[4 1] 2] /FL 3.9 /BM /Multiply /ca 1.5 /CA -0.2 "
                           "/OP true /OPM 1 /SA true /TR /Identity>> /G2 <</op false /OP true /BM /NoSuchMode "
                           "/TR 5>> /G3 7"));
    // Values are brought into range: ca 1.5 becomes 1, CA -0.2 becomes 0 and FL 3.9 is cut to 3.
    // An OP without an op sets the overprint of fills as well as strokes.
    run("/G1 gs");
    EXPECT_DOUBLE_EQ(state().lineWidth, 3);
    EXPECT_EQ(state().lineCap, 2);
    EXPECT_EQ(state().lineJoin, 1);
    EXPECT_DOUBLE_EQ(state().miterLimit, 7);
    EXPECT_EQ(state().getLineDash(), (std::vector<double>{4, 1}));
    EXPECT_EQ(state().flatness, 3);
    EXPECT_EQ(state().blendMode, 1);
    EXPECT_DOUBLE_EQ(state().fillOpacity, 1);
    EXPECT_DOUBLE_EQ(state().strokeOpacity, 0);
    EXPECT_TRUE(state().fillOverprint && state().strokeOverprint);
    EXPECT_EQ(state().overprintMode, 1);
    EXPECT_TRUE(state().strokeAdjust);
    // When op is present it decides for fills alone, so fill and stroke overprint now differ. The
    // bad BM and TR are reported one by one without stopping the other entries of G2.
    run("/G2 gs /G3 gs /G4 gs");
    EXPECT_FALSE(state().fillOverprint);
    EXPECT_TRUE(state().strokeOverprint);
    EXPECT_EQ(errors.count("Invalid blend mode in ExtGState"), 1);
    EXPECT_EQ(errors.count("Invalid transfer function in ExtGState"), 1);
    EXPECT_EQ(errors.count("ExtGState 'G3' is wrong type"), 1);
    EXPECT_EQ(errors.count("ExtGState 'G4' is unknown"), 1);
}

// Four sampled functions of 1.5 million samples each pass the bound one
// function may reach; four of a million stay within it.
TEST_F(GraphicsOperatorTest, TheFourTransferFunctionsShareOneSampleBound) {
    OnePageDocument description = extGStateDocument("",
                                                    "/Big <</TR [10 0 R 10 0 R 10 0 R 10 0 R]>> "
                                                    "/Fits <</TR [11 0 R 11 0 R 11 0 R 11 0 R]>>");
    const std::string sampled = "/FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 /Size ";
    // The streams are empty, so only the declared Size can count against the bound: 4 x 1,500,000
    // is 6 million samples and 4 x 1,000,000 is 4 million.
    description.streams[10] = {sampled + "[1500000]", ""};
    description.streams[11] = {sampled + "[1000000]", ""};
    open(description);
    run("/Big gs");
    EXPECT_EQ(errors.count("Invalid transfer function in ExtGState"), 1);
    EXPECT_EQ(state().getTransferFunction(0), nullptr);
    run("/Fits gs");
    // The count is still the one from /Big, as errors are not cleared between the runs.
    EXPECT_EQ(errors.count("Invalid transfer function in ExtGState"), 1);
    EXPECT_NE(state().getTransferFunction(3), nullptr);
}

TEST_F(GraphicsOperatorTest, TransparentFillsAreNotReported) {
    // The negative ca is held at 0, which makes the fill fully transparent. The stroke has an
    // opacity of its own and is still reported.
    open(extGStateDocument("/Clear gs 0 0 50 50 re f 0 0 m 50 50 l S", "/Clear <</ca -0.2>>"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_TRUE(delegate.paths[0].stroke);
}

TEST_F(GraphicsOperatorTest, SoftMasksHalveAPartialFillOpacity) {
    OnePageDocument description = extGStateDocument(
        "",
        "/Half <</ca 0.5>> /Mask <</SMask <</S /Alpha /G 10 0 R>>>> /None <</SMask /None>> "
        "/NoGroup <</SMask <</S /Luminosity /G 11 0 R>>>> /BadBox <</SMask <</S /Alpha /G 12 0 R>>>>");
    description.streams[10] = {"/Subtype /Form /BBox [0 0 10 10]", "0 g 0 0 10 10 re f"};
    // This object is a dictionary without a stream, so it cannot serve as a mask's group. Object
    // 12 is a stream, but its BBox is a number.
    description.objects[11] = "<<>>";
    description.streams[12] = {"/Subtype /Form /BBox 4", ""};
    open(description);
    run("/Mask gs");
    EXPECT_DOUBLE_EQ(state().fillOpacity, 1);
    EXPECT_TRUE(delegate.paths.empty());  // the mask's own content is not drawn
    // The result is 0.5 halved once, 0.25. The run before shows that a mask leaves a full opacity
    // of 1 as it is.
    run("/Half gs /Mask gs /None gs /NoGroup gs /BadBox gs");
    EXPECT_DOUBLE_EQ(state().fillOpacity, 0.25);
    EXPECT_EQ(errors.count("Invalid soft mask in ExtGState - missing group"), 1);
    EXPECT_EQ(errors.count("Bad form bounding box"), 1);
}

}  // namespace

}  // namespace pdf_content_interpreter_graphics_test
