#include <gtest/gtest.h>

#include <string>

#include "PdfContentInterpreterTestSupport.h"

namespace pdf_content_interpreter_text_test {

namespace {

using TextOperatorTest = InterpreterTest;

// Helvetica's advance for "A".
constexpr double kA = 0.667;

// Fonts beyond F1 and F2: F3 a simple font whose codes 1 and 2 have no
// Unicode value (code 1 is 0.6 wide, code 2 has no width), F4 a Type 3
// font, F5 and F6 horizontal and vertical CID fonts over Identity.
OnePageDocument fontDocument(const std::string& content) {
    OnePageDocument description;
    description.content = content;
    std::string widths;
    for (int code = 1; code <= 65; ++code) widths += code == 1 ? "600 " : code == 65 ? "700 " : "0 ";
    description.fonts = "/F3 10 0 R /F4 11 0 R /F5 12 0 R /F6 13 0 R";
    description.objects[10] = "<</Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 1 /LastChar 65 /Widths [" +
                              widths + "] /Encoding <</Differences [1 /foo /qux 65 /A]>>>>";
    description.objects[11] =
        "<</Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs <</a 20 0 R>> /Encoding <</Type /Encoding /Differences [97 /a]>> /FirstChar 97 /LastChar 97 "
        "/Widths [500]>>";
    description.streams[20] = {"", "500 0 0 0 500 500 d1 0 0 500 500 re f"};
    description.objects[12] =
        "<</Type /Font /Subtype /Type0 /BaseFont /H /Encoding /Identity-H /DescendantFonts [14 0 R]>>";
    description.objects[13] =
        "<</Type /Font /Subtype /Type0 /BaseFont /V /Encoding /Identity-V /DescendantFonts [14 0 R]>>";
    description.objects[14] =
        "<</Type /Font /Subtype /CIDFontType0 /BaseFont /C /CIDSystemInfo <</Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0>> /DW 1000>>";
    return description;
}

TEST_F(TextOperatorTest, TextStateReachesEveryCharacter) {
    run("BT /F1 10 Tf 2 Tc 3 Tw 50 Tz 14 TL 4 Ts 2 Tr (A A) Tj ET");
    ASSERT_EQ(delegate.texts.size(), 3u);
    const ReportedText& first = delegate.texts[0];
    EXPECT_DOUBLE_EQ(first.fontSize, 10);
    EXPECT_DOUBLE_EQ(first.charSpacing, 2);
    EXPECT_DOUBLE_EQ(first.wordSpacing, 3);
    EXPECT_DOUBLE_EQ(first.horizScaling, 0.5);
    EXPECT_DOUBLE_EQ(first.leading, 14);
    EXPECT_DOUBLE_EQ(first.rise, 4);
    EXPECT_EQ(first.renderMode, 2);
    EXPECT_NEAR(first.dx, (kA * 10 + 2) * 0.5, 1e-5);  // scaling halves character spacing too
    EXPECT_NEAR(delegate.texts[1].dx, (0.278 * 10 + 2 + 3) * 0.5, 1e-5);
    EXPECT_NEAR(delegate.texts[2].x, first.dx + delegate.texts[1].dx, 1e-5);
    EXPECT_DOUBLE_EQ(delegate.texts[2].y, 0);
}

TEST_F(TextOperatorTest, WordSpacingAppliesToSingleByteSpacesOnly) {
    open(fontDocument("BT /F5 10 Tf 3 Tw <0020> Tj /F1 10 Tf ( ) Tj ET"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.texts.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate.texts[0].dx, 10);
    EXPECT_NEAR(delegate.texts[1].dx, 2.78 + 3, 1e-5);
}

TEST_F(TextOperatorTest, NumbersInTJMoveTheNextString) {
    run("BT /F1 10 Tf [(A) -500 (B) 250.5 (C) /Bad (D)] TJ ET");
    ASSERT_EQ(delegate.texts.size(), 4u);
    EXPECT_NEAR(delegate.texts[1].x, kA * 10 + 5, 1e-9);
    EXPECT_NEAR(delegate.texts[2].x, delegate.texts[1].x + delegate.texts[1].dx - 2.505, 1e-5);
    EXPECT_EQ(errors.count("Element of show/space array must be number or string"), 1);
}

TEST_F(TextOperatorTest, LinePositioningOperators) {
    run("BT /F1 10 Tf 5 -14 TD (A) Tj T* (B) Tj 20 30 Td (C) ' 1 2 (D) \" 1 0 0 1 50 60 Tm (E) Tj ET");
    ASSERT_EQ(delegate.texts.size(), 5u);
    EXPECT_DOUBLE_EQ(delegate.texts[0].textMatrix[5], -14);
    EXPECT_DOUBLE_EQ(delegate.texts[1].textMatrix[5], -28);  // TD set the leading to 14
    EXPECT_DOUBLE_EQ(delegate.texts[1].x, 0);
    EXPECT_DOUBLE_EQ(delegate.texts[2].textMatrix[4], 25);
    EXPECT_DOUBLE_EQ(delegate.texts[2].textMatrix[5], -12);
    EXPECT_DOUBLE_EQ(delegate.texts[3].textMatrix[5], -26);
    EXPECT_DOUBLE_EQ(delegate.texts[3].wordSpacing, 1);
    EXPECT_DOUBLE_EQ(delegate.texts[3].charSpacing, 2);
    EXPECT_EQ(delegate.texts[4].textMatrix, (PdfMatrix{1, 0, 0, 1, 50, 60}));
    EXPECT_DOUBLE_EQ(delegate.texts[4].x, 0);
}

TEST_F(TextOperatorTest, ShowingNeedsAFontAndAnUnknownTagKeepsTheLastOne) {
    run("BT (A) Tj (B) ' 1 2 (C) \" [(D)] TJ /F1 10 Tf /F9 20 Tf (E) Tj ET");
    for (const char* message :
         {"No font in show", "No font in move/show", "No font in move/set/show", "No font in show/space"}) {
        EXPECT_EQ(exactCount(errors, message), 1) << message;
    }
    EXPECT_EQ(errors.count("Unknown font tag 'F9'"), 1);
    ASSERT_EQ(delegate.texts.size(), 1u);
    EXPECT_EQ(delegate.texts[0].text, "E");
    EXPECT_DOUBLE_EQ(delegate.texts[0].fontSize, 10);
    EXPECT_DOUBLE_EQ(delegate.texts[0].x, 0);
}

// A code without Unicode keeps its own advance; one without an advance
// takes that of the code before it, or half the size in a proportional font.
TEST_F(TextOperatorTest, CodesWithoutUnicodeStillAdvance) {
    open(fontDocument("BT /F3 10 Tf (\\001\\002A) Tj (\\002A) Tj ET"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.texts.size(), 2u);
    EXPECT_NEAR(delegate.texts[0].x, 12, 1e-5);  // the previous width is kept as a float
    EXPECT_NEAR(delegate.texts[0].dx, 7, 1e-5);
    EXPECT_NEAR(delegate.texts[1].x, 12 + 7 + 5, 1e-5);
}

TEST_F(TextOperatorTest, TypeThreeGlyphsAdvanceByTheirScaledWidths) {
    open(fontDocument("BT /F4 10 Tf (aa) Tj ET"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.texts.size(), 2u);
    EXPECT_EQ(delegate.text(), "aa");
    EXPECT_DOUBLE_EQ(delegate.texts[0].dx, 5);
    EXPECT_DOUBLE_EQ(delegate.texts[1].x, 5);
}

// Vertical text advances down the line by the glyphs' heights, with the
// character spacing; numbers in TJ move along the same line.
TEST_F(TextOperatorTest, VerticalWritingAdvancesDownward) {
    open(fontDocument("BT /F6 10 Tf 0 100 Td 2 Tc 50 Tz <00410042> Tj [-300] TJ /F1 10 Tf (A) Tj ET"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_FALSE(delegate.texts.empty());
    const ReportedText& after = delegate.texts.back();
    EXPECT_EQ(after.text, "A");
    EXPECT_DOUBLE_EQ(after.x, 0);
    EXPECT_DOUBLE_EQ(after.y, 2 * (-10 + 2) + 3);
}

OnePageDocument patternTextDocument(const std::string& content) {
    OnePageDocument description;
    description.content = content;
    description.resources = "/Pattern <</Sh 10 0 R /Tile 11 0 R>>";
    description.objects[10] =
        "<</PatternType 2 /Matrix [1 0 0 1 5 0] /Shading <</ShadingType 2 /ColorSpace "
        "/DeviceRGB /Coords [0 0 100 0] /Function <</FunctionType 2 /Domain [0 1] /C0 [1 0 0] "
        "/C1 [0 0 1] /N 1>>>>>>";
    description.streams[11] = {"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                               "0 0 5 5 re f"};
    return description;
}

// A run of text cannot be filled with a picture: a shading fill over the
// text's box hid the text and the lines around it.
TEST_F(TextOperatorTest, PatternFilledTextTakesThePatternsColourUnderEachGlyph) {
    // The shading runs from red at x 5 to blue at x 105 and paints nothing
    // beyond; C is shown past its end.
    open(patternTextDocument("BT /F1 10 Tf 1 0 0 1 20 30 Tm /Pattern cs /Sh scn (AB) Tj 160 0 Td (C) Tj ET"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(delegate.text(), "ABC");
    EXPECT_TRUE(delegate.shadings.empty());
    ASSERT_EQ(delegate.texts.size(), 3u);
    const ReportedText& a = delegate.texts[0];
    const ReportedText& b = delegate.texts[1];
    EXPECT_EQ(a.renderMode, 0);
    EXPECT_EQ(b.renderMode, 0);
    // A's middle lies 0.18 of the way along, B's 0.25.
    EXPECT_NEAR(colorToDouble(a.fillColor.r), 0.82, 0.03);
    EXPECT_NEAR(colorToDouble(a.fillColor.b), 0.18, 0.03);
    EXPECT_NEAR(colorToDouble(b.fillColor.b), 0.25, 0.03);
    EXPECT_NE(a.show, b.show);  // glyphs of other colours stay runs of their own
    EXPECT_EQ(delegate.texts[2].renderMode, 3);
    EXPECT_NEAR(delegate.texts[1].x, kA * 10, 1e-9);
}

TEST_F(TextOperatorTest, TextInClippingModesClipsFromTheEndOfItsObjectToTheRestore) {
    open(
        patternTextDocument("q BT /F1 10 Tf 0 Tr (A) Tj ET 0 0 9 9 re f BT 7 Tr (B) Tj ET 0 0 9 9 re f Q "
                            "0 0 9 9 re f BT 4 Tr () Tj ET 0 0 9 9 re f"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    ASSERT_EQ(delegate.texts.size(), 2u);
    EXPECT_EQ(delegate.texts[1].textClip, 0) << "the clip starts at the end of the text object";
    ASSERT_EQ(delegate.paths.size(), 4u);
    EXPECT_EQ(delegate.paths[0].textClip, 0);
    EXPECT_EQ(delegate.paths[1].textClip, 2);
    EXPECT_EQ(delegate.paths[2].textClip, 0);
    EXPECT_EQ(delegate.paths[3].textClip, 0) << "no glyph shown, no clip";
}

TEST_F(TextOperatorTest, TilingPatternTextTakesTheMeanOfItsCell) {
    open(patternTextDocument("BT /F1 10 Tf /Pattern cs /Tile scn (AB) Tj 1 Tr (C) Tj ET"));
    EXPECT_EQ(scan(), QdPdfScanDrawn);
    EXPECT_EQ(delegate.text(), "ABC");
    EXPECT_TRUE(delegate.shadings.empty());
    ASSERT_EQ(delegate.texts.size(), 3u);
    EXPECT_EQ(delegate.texts[0].renderMode, 0);  // the cell paints black squares
    EXPECT_EQ(delegate.texts[0].fillColor.r, 0);
    EXPECT_EQ(delegate.texts[0].show, delegate.texts[1].show);
    EXPECT_EQ(delegate.texts[2].renderMode, 1);
}

}  // namespace

}  // namespace pdf_content_interpreter_text_test
