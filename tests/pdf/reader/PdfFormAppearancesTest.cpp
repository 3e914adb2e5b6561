/*
 * Writes annotations as PDF source into an in-memory document, has the annotation list generate
 * their appearance streams, and compares the resulting operators as text. A test calls build (or
 * adds the objects itself), which parses the Annots array, makes the list and runs the generator;
 * text(index) then gives the content of one annotation, and the error capture holds what was
 * reported on the way. The stub fonts give each byte the same width, so the coordinates in the
 * expected strings can be worked out by hand.
 */
#include "pdf/reader/PdfFormAppearances.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PdfErrorCapture.h"
#include "ReaderTestSupport.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"

namespace pdf_form_appearances_test {

namespace {

// Every byte of /Helv and /ZaDb is 0.6 wide, so that a known font is told
// apart from the 0.5 used without one.
class FixedWidthFonts : public PdfFormFonts {
public:
    // Other tags count as unknown, which the test with /Nope relies on.
    bool hasFont(const char* tag) const override { return std::string(tag) == "Helv" || std::string(tag) == "ZaDb"; }
    // The width is a fraction of the font size: at size 10 a byte takes 6 units, so "Hi" is 12
    // wide and "Yes" 18.
    double glyphWidth(const char*, unsigned char) const override { return 0.6; }
};

class FixedWidthFontReader : public PdfFormFontReader {
public:
    std::unique_ptr<PdfFormFonts> read(PdfReferenceResolver*, const PdfDictionaryObject&) const override {
        return std::make_unique<FixedWidthFonts>();
    }
};

// The AcroForm is object 1 and lists the fields of `fieldList`; Annots
// lists `annots`. Objects are written as given.
class FormAppearanceTest : public testing::Test {
protected:
    // Objects 1 and 2 are taken by the form and its font, so tests number theirs from 10. The
    // form's DA has size 0, which asks for an automatic size; a field without a DA of its own
    // falls back to it. The objects must be in the document before the list is made and the form
    // is fetched, as both read from it.
    void build(const std::map<int, std::string>& objects, const std::string& fieldList, const std::string& annots,
               const std::string& acroFormExtra = "") {
        document.addObject(1, "<</Fields [" + fieldList + "] /DA (/Helv 0 Tf 0 g) /DR <</Font <</Helv 2 0 R>>>> " +
                                  acroFormExtra + ">>");
        document.addObject(2, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
        for (const auto& [number, body] : objects) document.addObject(number, body);
        annotsValue = parse("[" + annots + "]");
        list = std::make_unique<PdfAnnotationList>(nullptr, &document, annotsValue);
        PdfObjectValue acroForm;
        document.fetch(1, acroForm);
        list->buildFormAppearances(*acroForm.dictionaryValue(), fonts);
    }

    // One text-like field, object 10, that is its own widget.
    std::string single(const std::string& entries) {
        build({{10, "<</Subtype /Widget /Rect [0 0 100 20] " + entries + ">>"}}, "10 0 R", "10 0 R");
        return text(0);
    }

    // The index is the position in Annots, not the object number.
    std::string text(int index) const { return list->annotationAt(index).appearanceText(); }

    // The parser is given the document as well, so references inside the parsed text belong to the
    // same objects.
    PdfObjectValue parse(const std::string& bytes) {
        PdfObjectValue value;
        parserOver(bytes, &document)->readObject(value);
        return value;
    }

    // The order of these members matters. The capture is made first and destroyed last, so it
    // covers the reports of the others, and the list is destroyed before the document and the
    // Annots value it was made from.
    PdfErrorCapture errors;
    InMemoryDocument document;
    FixedWidthFontReader fonts;
    PdfObjectValue annotsValue;
    std::unique_ptr<PdfAnnotationList> list;
};

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(FormAppearanceTest, GeneratedStreamIsAFormOverTheRectangleWithTheFormResources) {
    // The text starts at 3.00, the border of 1 plus a margin of 2. The baseline fits half the
    // height less 0.4 of the size: 10 - 0.4 x 18 = 2.80 here, and 10 - 0.4 x 10 = 6.00 in the
    // cases below that use size 10.
    const std::string text = single("/FT /Tx /V (Hi)");
    // Size 0: floor(min((100 - 4 - 2) / 1.2, 20 - 2)) written back with two decimals.
    EXPECT_EQ(text, "/Tx BMC\nq\nBT\n/Helv 18.00 Tf 0 g 1 0 0 1 3.00 2.80 Tm\n(Hi) Tj\nET\nQ\nEMC\n");
    const PdfObjectValue& appearance = list->annotationAt(0).appearance();
    ASSERT_TRUE(appearance.isStream());
    EXPECT_EQ(readAll(*appearance.streamValue()), text);
    const PdfDictionaryObject* dictionary = appearance.streamValue()->streamDict();
    PdfObjectValue entry;
    dictionary->valueForKey("Length", entry);
    EXPECT_EQ(entry.integerValue(), static_cast<int>(text.size()));
    dictionary->valueForKey("Subtype", entry);
    EXPECT_TRUE(entry.isName("Form"));
    dictionary->valueForKey("BBox", entry);
    ASSERT_TRUE(entry.isArray());
    PdfObjectValue corner;
    // BBox is [left bottom right top], so item 2 is the right edge and equals the field's width of
    // 100.
    entry.arrayValue()->itemAt(2, corner);
    EXPECT_EQ(corner.numberValue(), 100);
    dictionary->valueForKey("Resources", entry);
    EXPECT_TRUE(entry.isDictionary());
}

struct TextFieldCase {
    const char* name;
    const char* entries;
    const char* expected;  // a part of the appearance text
};

class TextFieldTest : public FormAppearanceTest, public testing::WithParamInterface<TextFieldCase> {};

TEST_P(TextFieldTest, LaysTheValueOut) {
    // The second call to single runs only when the check fails, to show the whole text; it
    // rebuilds the list from the same entries.
    EXPECT_NE(single(GetParam().entries).find(GetParam().expected), std::string::npos) << single(GetParam().entries);
}

// "Hi" is 12 wide at size 10, so centring starts it at (100 - 12) / 2 = 44 and right alignment at
// 100 - 3 - 12 = 85. With MaxLen 10 a comb cell is 98 / 10 = 9.8 wide, which is rounded down to
// size 9. The backslashes pass through two readers: "\\n" in C++ is \n in the PDF string, which
// becomes a line feed and is written back as \012. In the UTF-16 case the unit 2022 does not fit
// one byte and comes out as a question mark.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldTest,
    testing::Values(
        TextFieldCase{"LeftAligned", "/FT /Tx /V (Hi) /DA (/Helv 10 Tf 0 g)", "1 0 0 1 3.00 6.00 Tm\n(Hi) Tj"},
        TextFieldCase{"Centred", "/FT /Tx /V (Hi) /Q 1 /DA (/Helv 10 Tf 0 g)", "1 0 0 1 44.00 6.00 Tm"},
        TextFieldCase{"RightAligned", "/FT /Tx /V (Hi) /Q 2 /DA (/Helv 10 Tf 0 g)", "1 0 0 1 85.00 6.00 Tm"},
        TextFieldCase{"DefaultValueWithoutValue", "/FT /Tx /DV (D)", "(D) Tj"},
        TextFieldCase{"OwnTm", "/FT /Tx /V (Hi) /DA (/Helv 10 Tf 1 0 0 1 7 7 Tm)", "1 0 0 1 3.00 6.00 Tm (Hi) Tj"},
        // MaxLen 5, two bytes, centred: 1.5 cells of (100 - 2) / 5 in from bw + 2.
        TextFieldCase{"CombCentred", "/FT /Tx /Ff 16777216 /MaxLen 5 /Q 1 /V (ab) /DA (/Helv 10 Tf)",
                      "1 0 0 1 32.40 6.00 Tm\n(a) Tj\n19.60 0 Td\n(b) Tj\n"},
        TextFieldCase{"CombSizeFromTheCell", "/FT /Tx /Ff 16777216 /MaxLen 10 /V (ab)", "/Helv 9.00 Tf"},
        TextFieldCase{"LineFeedEscaped", "/FT /Tx /V (a\\nb) /DA (/Helv 10 Tf)", "(a\\012b) Tj"},
        TextFieldCase{"CombLineFeedEscaped", "/FT /Tx /Ff 16777216 /MaxLen 4 /V (a\\nb) /DA (/Helv 10 Tf)",
                      "(\\012) Tj"},
        TextFieldCase{"ParenthesesAndBackslash", "/FT /Tx /V (a\\(b\\)\\\\) /DA (/Helv 10 Tf)", "(a\\(b\\)\\\\) Tj"},
        TextFieldCase{"HighBytesInOctal", "/FT /Tx /V <E9FF> /DA (/Helv 10 Tf)", "(\\351\\377) Tj"},
        TextFieldCase{"Utf16OneBytePerUnit", "/FT /Tx /V <FEFF00412022> /DA (/Helv 10 Tf)", "(A?) Tj"},
        TextFieldCase{"Utf16OddLengthDropsTheLastByte", "/FT /Tx /V <FEFF0041004200> /DA (/Helv 10 Tf)", "(AB) Tj"},
        // An empty text has no width: the size comes from the height alone.
        TextFieldCase{"EmptyValueSize", "/FT /Tx /V ()", "/Helv 18.00 Tf"},
        TextFieldCase{"ComboRotated180", "/FT /Ch /Ff 131072 /V (Yes) /Q 2 /DA (/Helv 10 Tf) /MK <</R 180>>",
                      "-1 0 0 -1 100.00 20.00 cm\nBT\n/Helv 10 Tf 1 0 0 1 79.00 6.00 Tm"}),
    [](const testing::TestParamInfo<TextFieldCase>& info) { return std::string(info.param.name); });

// The transform is the text expected directly before BT. Without rotation no matrix is written, so
// that case names the "q" that comes there instead.
struct RotationCase {
    int rotation;
    const char* rect;
    const char* transform;
};

class RotationTest : public FormAppearanceTest, public testing::WithParamInterface<RotationCase> {};

// Rotated text runs along the field's longer side: the right-aligned value
// ends 3 units before the far end of a field 100 long and 20 across.
TEST_P(RotationTest, LaysTheValueOutAlongTheRotatedWidth) {
    const RotationCase& c = GetParam();
    build({{10, std::string("<</Subtype /Widget /Rect ") + c.rect + " /FT /Tx /V (Yes) /Q 2 /DA (/Helv 10 Tf) " +
                    "/MK <</R " + std::to_string(c.rotation) + ">>>>"}},
          "10 0 R", "10 0 R");
    EXPECT_NE(text(0).find(std::string(c.transform) + "BT\n/Helv 10 Tf 1 0 0 1 79.00 6.00 Tm"), std::string::npos)
        << text(0);
}

// At 90 and 270 the rectangle is upright, so its sides swap and the text is still laid out in 100
// by 20; that is why one Tm serves the four cases. The matrix then turns the result into the
// rectangle: at 90 the point (79, 6) lands on (20 - 6, 79) = (14, 79), at 270 on (6, 100 - 79) =
// (6, 21).
INSTANTIATE_TEST_SUITE_P(Cases, RotationTest,
                         testing::Values(RotationCase{0, "[0 0 100 20]", "q\n"},
                                         RotationCase{90, "[0 0 20 100]", "0 1 -1 0 20.00 0 cm\n"},
                                         RotationCase{180, "[0 0 100 20]", "-1 0 0 -1 100.00 20.00 cm\n"},
                                         RotationCase{270, "[0 0 20 100]", "0 -1 1 0 0 100.00 cm\n"}));

TEST_F(FormAppearanceTest, MultilineTakesTheLargestSizeThatLeavesAThirdOfALine) {
    // The text begins at the top less 3, 40 - 3 = 37, and each Td is relative to the line before.
    // The second line therefore moves by 0.00 across and by the font size down. Size 16 fails on
    // height, not width: two lines leave 37 - 32 = 5, less than 0.33 x 16 = 5.28.
    build({{10, "<</Subtype /Widget /Rect [0 0 100 40] /FT /Tx /Ff 4096 /V (aaaa bbbb cccc dddd)>>"}}, "10 0 R",
          "10 0 R");
    // At 15 two lines of 9 bytes fit in 94 and leave 37 - 30 >= 0.33 x 15;
    // at 16 they leave less.
    EXPECT_EQ(text(0),
              "/Tx BMC\nq\nBT\n/Helv 15.00 Tf 0 g 1 0 0 1 0 37.00 Tm\n3.00 -15.00 Td\n(aaaa bbbb) Tj\n"
              "0.00 -15.00 Td\n(cccc dddd) Tj\nET\nQ\nEMC\n");
}

TEST_F(FormAppearanceTest, MultilineBreaksAtLineEndsAndQuadsEachLine) {
    build({{10,
            "<</Subtype /Widget /Rect [0 0 100 40] /FT /Tx /Ff 4096 /Q 1 /V (ab\\r\\ncd\\nx) "
            "/DA (/Helv 10 Tf)>>"}},
          "10 0 R", "10 0 R");
    // The carriage return and line feed together make one break, not an empty line between. "ab"
    // and "cd" are 12 wide and start at 44, so the second moves by 0.00; "x" is 6 wide and starts
    // at 47, hence 3.00.
    EXPECT_NE(text(0).find("44.00 -10.00 Td\n(ab) Tj\n0.00 -10.00 Td\n(cd) Tj\n3.00 -10.00 Td\n(x) Tj\n"),
              std::string::npos)
        << text(0);
}

// Sizes are finite and not negative where the width to fit into is gone.
TEST_F(FormAppearanceTest, AutomaticSizeOfAFieldNarrowerThanItsBorderIsZero) {
    // With a width of 3, the available width 3 - 4 - 2 is -3. The size must then stop at zero,
    // since a negative one would turn the text over. The second field is a list box that is also
    // only 1 high, so its own way of choosing a size is covered too.
    build({{10, "<</Subtype /Widget /Rect [0 0 3 20] /FT /Tx /V (Hi)>>"},
           {11, "<</Subtype /Widget /Rect [0 0 3 1] /FT /Ch /Opt [(a)] /V (a)>>"}},
          "10 0 R 11 0 R", "10 0 R 11 0 R");
    EXPECT_NE(text(0).find("/Helv 0.00 Tf"), std::string::npos) << text(0);
    EXPECT_NE(text(1).find("/Helv 0.00 Tf"), std::string::npos) << text(1);
}

TEST_F(FormAppearanceTest, DefaultAppearanceProblemsAreReportedAndTheTextStillWritten) {
    // One fault per field: no Tf at all, a font the form fonts do not have, and a font operand
    // that lacks the slash of a name. The reports share one capture, and the counts of 1 show that
    // no field sets off the report of another.
    build({{10, "<</Subtype /Widget /Rect [0 0 100 20] /FT /Tx /V (A) /DA (0 g)>>"},
           {11, "<</Subtype /Widget /Rect [0 0 100 20] /FT /Tx /V (B) /DA (/Nope 10 Tf)>>"},
           {12, "<</Subtype /Widget /Rect [0 0 100 20] /FT /Tx /V (C) /DA (Helv 10 Tf)>>"}},
          "10 0 R 11 0 R 12 0 R", "10 0 R 11 0 R 12 0 R");
    EXPECT_EQ(errors.count("Missing 'Tf' operator in field's DA string"), 1);
    EXPECT_EQ(errors.count("Unknown font in field's DA string"), 1);
    EXPECT_EQ(errors.count("Invalid font name in 'Tf' operator in field's DA string"), 1);
    // Without a Tf the computed size places the text but is not written.
    EXPECT_EQ(text(0), "/Tx BMC\nq\nBT\n0 g 1 0 0 1 3.00 2.80 Tm\n(A) Tj\nET\nQ\nEMC\n");
    // An unknown font's bytes are 0.5 wide: centred text would show it.
    EXPECT_NE(text(1).find("(B) Tj"), std::string::npos);
}

TEST_F(FormAppearanceTest, CheckBoxDrawsItsMarkOnlyWhenOn) {
    // BG [1] fills the rectangle in white and BC [0] strokes it in black. The line is 1 wide by
    // default and is stroked on its centre, so the rectangle is moved in by 0.5 and is 19 wide;
    // the clip that follows lies inside the line, 1 in and 18 wide.
    const std::string widget = "/Subtype /Widget /Rect [0 0 20 20] /FT /Btn /MK <</BG [1] /BC [0]>> ";
    build({{10, "<<" + widget + "/V /Off>>"}, {11, "<<" + widget + "/V /Yes /DA (/Helv 0 Tf 0 g)>>"}}, "10 0 R 11 0 R",
          "10 0 R 11 0 R");
    const std::string backgroundAndBorder =
        "1.00 g\n0 0 20.00 20.00 re f\n1.00 w\n0.00 G\n0.50 0.50 19.00 19.00 re s\n1.00 1.00 18.00 18.00 re W n\n";
    EXPECT_EQ(text(0), backgroundAndBorder);
    // Finding the text at position 0 means the appearance starts with it. The mark is drawn in
    // /ZaDb although the DA names /Helv, and without the /Tx marks that enclose the content of a
    // text field.
    EXPECT_EQ(text(1).rfind(backgroundAndBorder + "q\nBT\n/ZaDb ", 0), 0u) << text(1);
    EXPECT_NE(text(1).find("(3) Tj\nET\nQ\n"), std::string::npos);
    EXPECT_EQ(text(1).find("/Tx BMC"), std::string::npos);
}

TEST_F(FormAppearanceTest, PushButtonWithoutACaptionKeepsTheAppearanceItsAuthorDrew) {
    const std::string button = "/Subtype /Widget /Rect [0 0 40 20] /FT /Btn /Ff 65536 /AP <</N 20 0 R>> ";
    // The two buttons differ only in CA, so the caption alone decides between keeping and
    // replacing. The kept appearance is still the reference to object 20, and its generated text
    // stays empty.
    build({{10, "<<" + button + "/MK <</BC [1 0 0]>>>>"},
           {11, "<<" + button + "/MK <</BC [1 0 0] /CA (Go)>>>>"},
           {20, "<</Subtype /Form /BBox [0 0 40 20] /Length 0>>stream\nendstream"}},
          "10 0 R 11 0 R", "10 0 R 11 0 R");
    const PdfObjectValue& kept = list->annotationAt(0).appearance();
    EXPECT_TRUE(kept.isRef() && kept.refNumber() == 20) << "the stored appearance, with the caption drawn in it";
    EXPECT_TRUE(text(0).empty());
    EXPECT_NE(text(1).find("(Go) Tj"), std::string::npos) << "a caption of its own is drawn anew: " << text(1);
}

TEST_F(FormAppearanceTest, RadioButtonDrawsADotForTheChosenStateInARoundBorder) {
    const std::string widget = "/Subtype /Widget /Rect [0 0 20 20] /FT /Btn /Ff 32768 /MK <</BC [0 0 1]>> ";
    // Both fields have the value A, so the widget whose AS names that state is on and the other
    // one is off.
    build({{10, "<<" + widget + "/AS /A /V /A>>"}, {11, "<<" + widget + "/AS /B /V /A>>"}}, "10 0 R 11 0 R",
          "10 0 R 11 0 R");
    // The circle starts at its rightmost point: the centre is 10 and the radius 10 - 0.5 = 9.5,
    // which gives 19.50.
    const std::string border = "1.00 w\n0.00 0.00 1.00 RG\n19.50 10.00 m\n";
    EXPECT_EQ(text(0).rfind(border, 0), 0u) << text(0);
    // The dot takes the border colour as its fill and has a radius of 4, so it starts at 10 + 4 =
    // 14. No BG is given, so nothing but the dot sets a fill colour, and the missing "rg" in the
    // other widget means that no dot was drawn.
    EXPECT_NE(text(0).find("0.00 0.00 1.00 rg\n14.00 10.00 m\n"), std::string::npos) << text(0);
    EXPECT_EQ(text(0).substr(text(0).size() - 2), "f\n");
    EXPECT_EQ(text(1).find(" rg\n"), std::string::npos) << text(1);
}

TEST_F(FormAppearanceTest, BorderStylesAndColourAdjustments) {
    // The bevel shades lie halfway between the border colour and white or black: grey 0.4 gives
    // (0.4 + 1) / 2 = 0.70 for the light side and 0.4 / 2 = 0.20 for the dark one. On CMYK the
    // dark side moves halfway to full ink, so 0 0 0 0.4 becomes 0.50 0.50 0.50 0.70. An inset
    // border starts with the dark side, a beveled one with the light.
    build({{10, "<</Subtype /Widget /Rect [0 0 40 20] /FT /Sig /BS <</S /B /W 2>> /MK <</BC [0.4]>>>>"},
           {11, "<</Subtype /Widget /Rect [0 0 40 20] /FT /Sig /BS <</S /I /W 2>> /MK <</BC [0 0 0 0.4]>>>>"},
           {12, "<</Subtype /Widget /Rect [0 0 40 20] /FT /Sig /BS <</S /U /W 2>> /MK <</BG [0 1 0]>>>>"},
           {13, "<</Subtype /Widget /Rect [0 0 40 20] /FT /Sig /BS <</S /D /D [3 1]>> /MK <</BC [1]>>>>"}},
          "10 0 R 11 0 R 12 0 R 13 0 R", "10 0 R 11 0 R 12 0 R 13 0 R");
    // Beveled: lightened upper left, darkened lower right.
    EXPECT_EQ(text(0).rfind("0.70 g\n0 0 m\n0 20.00 l\n40.00 20.00 l\n38.00 18.00 l\n2.00 18.00 l\n2.00 2.00 l\nf\n"
                            "0.20 g\n0 0 m\n40.00 0 l\n",
                            0),
              0u)
        << text(0);
    // Inset on CMYK: darkening adds ink the other way round.
    EXPECT_EQ(text(1).rfind("0.50 0.50 0.50 0.70 k\n", 0), 0u) << text(1);
    // Without BC the background colours the border.
    EXPECT_NE(text(2).find("2.00 w\n0.00 1.00 0.00 RG\n0 0 m 40.00 0 l s\n2.00 2.00 36.00 16.00 re W n\n"),
              std::string::npos)
        << text(2);
    // BS gives no W here, so the line keeps the width of 1 and is again moved in by 0.5.
    EXPECT_EQ(text(3).rfind("[ 3.00 1.00] 0 d\n1.00 w\n1.00 G\n0.50 0.50 39.00 19.00 re s\n", 0), 0u) << text(3);
}

// The number shown counts the options from the top index to the end: of three options, index 1
// leaves two. An index of -1 acts as 0 and 99 as the last one, which leaves one.
struct ListBoxCase {
    int topIndex;
    int shown;
    const char* first;
};

class ListBoxTest : public FormAppearanceTest, public testing::WithParamInterface<ListBoxCase> {};

// The top index lies inside the options whatever TI says.
TEST_P(ListBoxTest, ShowsTheOptionsFromTheTopIndex) {
    // The middle option is a pair, of which the second string is shown. The value "two" matches
    // it, so it is written in white (1 g) when it comes first.
    build({{10, "<</Subtype /Widget /Rect [0 0 100 40] /FT /Ch /DA (/Helv 10 Tf) /V (two) /TI " +
                    std::to_string(GetParam().topIndex) + " /Opt [(one) [(2) (two)] (three)]>>"}},
          "10 0 R", "10 0 R");
    const std::string& appearance = text(0);
    EXPECT_EQ(occurrences(appearance, " Tj\n"), GetParam().shown) << appearance;
    // The first baseline is the height less the border and one line: 40 - 1 - 10 = 29.
    EXPECT_NE(appearance.find(std::string("1 0 0 1 3.00 29.00 Tm\n") + GetParam().first), std::string::npos)
        << appearance;
}

INSTANTIATE_TEST_SUITE_P(Cases, ListBoxTest,
                         testing::Values(ListBoxCase{-1, 3, "(one) Tj"}, ListBoxCase{0, 3, "(one) Tj"},
                                         ListBoxCase{1, 2, "1 g\n(two) Tj"}, ListBoxCase{99, 1, "(three) Tj"}));

TEST_F(FormAppearanceTest, ListBoxHighlightsEverySelectedOption) {
    build({{10,
            "<</Subtype /Widget /Rect [0 0 100 40] /FT /Ch /DA (/Helv 10 Tf) /V [(one) (three)] "
            "/Opt [(one) (two) (three)]>>"}},
          "10 0 R", "10 0 R");
    // White text marks a selected option, so two matches mean that both strings of the V array
    // were found and "two" was left alone.
    EXPECT_EQ(occurrences(text(0), "1 g\n("), 2);
    // The bar spans the field inside the border, 100 - 2 = 98, and starts 2 below the baseline of
    // 29, at 27, so that descenders are covered.
    EXPECT_NE(text(0).find("q\n0 g f\n1.00 27.00 98.00 11.00 re f\nBT\n"), std::string::npos) << text(0);
}

TEST_F(FormAppearanceTest, ValuesAreInheritedThroughParentsAndTheForm) {
    // Object 10 names its Parent, while 11 is tied to the field only by being in its Kids. Object
    // 13 is listed as a field and has a type and a value, so its Subtype alone keeps it from
    // getting an appearance.
    build({{20, "<</FT /Tx /V (Shared) /Kids [10 0 R 11 0 R]>>"},
           {10, "<</Subtype /Widget /Rect [0 0 100 20] /Parent 20 0 R>>"},
           {11, "<</Subtype /Widget /Rect [0 0 100 20]>>"},
           {12, "<</Subtype /Widget /Rect [0 0 100 20] /FT /Tx /V (Alone)>>"},
           {13, "<</Subtype /Text /Rect [0 0 100 20] /FT /Tx /V (Note)>>"}},
          "20 0 R 12 0 R 13 0 R", "10 0 R 11 0 R 12 0 R 13 0 R");
    // Through the widget's Parent, and through the field that holds a kid
    // without one.
    EXPECT_NE(text(0).find("(Shared) Tj"), std::string::npos);
    EXPECT_NE(text(1).find("(Shared) Tj"), std::string::npos);
    // A top-level widget with neither Kids nor Parent is its own field.
    EXPECT_NE(text(2).find("/Helv 18.00 Tf 0 g"), std::string::npos) << text(2);
    EXPECT_NE(text(2).find("(Alone) Tj"), std::string::npos);
    // Only widgets get appearances.
    EXPECT_EQ(text(3), "");
    EXPECT_TRUE(list->annotationAt(3).appearance().isNone() || list->annotationAt(3).appearance().isNull());
}

// Fields that are direct dictionaries are found again through the Kids
// that hold them.
TEST_F(FormAppearanceTest, WidgetsInheritThroughDirectParents) {
    // Object 20 has no type or value of its own, so "Inner" can only come from the direct
    // dictionary nested in its Kids. Neither widget has a Parent, so both must be reached from the
    // field list downwards.
    build({{20, "<</Kids [<</FT /Tx /V (Inner) /Kids [11 0 R]>>]>>"},
           {10, "<</Subtype /Widget /Rect [0 0 100 20]>>"},
           {11, "<</Subtype /Widget /Rect [0 0 100 20]>>"}},
          "<</FT /Tx /V (Top) /Kids [10 0 R]>> 20 0 R", "10 0 R 11 0 R");
    EXPECT_NE(text(0).find("(Top) Tj"), std::string::npos) << text(0);
    EXPECT_NE(text(1).find("(Inner) Tj"), std::string::npos) << text(1);
}

TEST_F(FormAppearanceTest, LoopsInTheFieldTreeEndWithAReport) {
    // Object 21 lists its own parent 20 before widget 10, so the walk has to drop the repeated
    // field and go on with the next kid, or 10 would get no value. Widget 11 climbs from 30 to 31
    // and back to 30 without meeting an FT: both the loop and the missing type are reported once,
    // and a stream is still made.
    build({{20, "<</FT /Tx /Kids [21 0 R]>>"},
           {21, "<</Parent 20 0 R /V (Kid) /Kids [20 0 R 10 0 R]>>"},
           {10, "<</Subtype /Widget /Rect [0 0 100 20]>>"},
           {11, "<</Subtype /Widget /Rect [0 0 100 20] /Parent 30 0 R>>"},
           {30, "<</Parent 31 0 R>>"},
           {31, "<</Parent 30 0 R>>"}},
          "20 0 R 11 0 R", "10 0 R 11 0 R");
    EXPECT_EQ(errors.count("Loop in the Kids of form fields"), 1);
    EXPECT_NE(text(0).find("(Kid) Tj"), std::string::npos) << text(0);
    EXPECT_EQ(errors.count("Loop in the Parent chain of a form field"), 1);
    EXPECT_EQ(errors.count("Unknown field type"), 1);
    EXPECT_TRUE(list->annotationAt(1).appearance().isStream());
}

TEST_F(FormAppearanceTest, FreeTextWithoutAnAppearanceGetsOneFromItsContents) {
    // This test does not call build: free text needs no form, so there is no object 1 and null is
    // passed where an AcroForm could supply defaults.
    document.addObject(2, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    document.addObject(10,
                       "<</Subtype /FreeText /Rect [0 0 100 40] /DA (/Helv 10 Tf 0 0 1 rg) /Q 1 "
                       "/Contents (Hello World)>>");
    document.addObject(11, "<</Subtype /FreeText /Rect [0 0 100 40] /Contents (Plain)>>");
    document.addObject(12, "<</Subtype /FreeText /Rect [0 0 100 40] /Contents (Drawn) /AP <</N 13 0 R>>>>");
    // The third annotation is a direct dictionary without an object number, so it must be found by
    // its place in the array. The last one has an AP.
    annotsValue = parse("[10 0 R 11 0 R <</Subtype /FreeText /Rect [0 0 50 20] /Contents (Direct)>> 12 0 R]");
    list = std::make_unique<PdfAnnotationList>(nullptr, &document, annotsValue);
    list->buildFreeTextAppearances(annotsValue, nullptr, fonts);
    // "Hello World" is 66 wide, so it is centred at (100 - 66) / 2 = 17. Unlike a field, the text
    // has no /Tx marks around it.
    EXPECT_EQ(text(0), "q\nBT\n/Helv 10 Tf 0 0 1 rg 1 0 0 1 0 37.00 Tm\n17.00 -10.00 Td\n(Hello World) Tj\nET\nQ\n");
    // No DA: a size-12 sans-serif font of its own, in the stream's resources.
    EXPECT_NE(text(1).find("/Helv 12 Tf 0 g"), std::string::npos) << text(1);
    const PdfObjectValue& appearance = list->annotationAt(1).appearance();
    ASSERT_TRUE(appearance.isStream());
    PdfObjectValue resources;
    appearance.streamValue()->streamDict()->valueForKey("Resources", resources);
    ASSERT_TRUE(resources.isDictionary());
    PdfObjectValue font;
    resources.dictionaryValue()->valueForKey("Font", font);
    ASSERT_TRUE(font.isDictionary());
    EXPECT_NE(font.dictionaryValue()->findEntry("Helv"), nullptr);
    EXPECT_NE(text(2).find("(Direct) Tj"), std::string::npos);
    // An appearance of its own is kept.
    EXPECT_EQ(text(3), "");
}

// Takes the length from the string itself, so a zero byte does not end it; a value that is not a
// string gives an empty one.
std::string stringOf(const PdfObjectValue& value) {
    const PdfByteString* text = value.stringValue();
    return text ? std::string(text->data(), static_cast<size_t>(text->length())) : "";
}

// A FreeText annotation whose Contents is the UTF-16 text `contents` (hex,
// after the byte order mark), in a rectangle 40 high.
class UnicodeFreeTextTest : public FormAppearanceTest {
protected:
    // Hides the fixture's build and goes through the free text path, without a form. Each
    // character is given as four hex digits per UTF-16 unit, and the extra entries are placed
    // before the DA.
    void build(const std::string& contents, int width = 100, const std::string& entries = "") {
        document.addObject(10, "<</Subtype /FreeText /Rect [0 0 " + std::to_string(width) + " 40] " + entries +
                                   " /DA (/Helv 10 Tf 0 g) /Contents <FEFF" + contents + ">>>");
        annotsValue = parse("[10 0 R]");
        list = std::make_unique<PdfAnnotationList>(nullptr, &document, annotsValue);
        list->buildFreeTextAppearances(annotsValue, nullptr, fonts);
    }

    // The font of the generated appearance's resources under /Helv.
    PdfObjectValue font() const {
        PdfObjectValue value;
        list->annotationAt(0).appearance().streamValue()->streamDict()->valueForKey("Resources", value);
        value.dictionaryValue()->valueForKey("Font", value);
        value.dictionaryValue()->valueForKey("Helv", value);
        return value;
    }

    // Gives an empty value when the argument is not a dictionary, so that a missing level in a
    // chain of lookups shows up as a failed check further on.
    static PdfObjectValue entry(const PdfObjectValue& dictionary, const char* key) {
        PdfObjectValue value;
        if (dictionary.isDictionary()) dictionary.dictionaryValue()->valueForKey(key, value);
        return value;
    }

    std::string toUnicode() const {
        const PdfObjectValue stream = entry(font(), "ToUnicode");
        return stream.isStream() ? readAll(*stream.streamValue()) : "";
    }
};

// "Załącznik": CIDs 1 to 9 in the order the characters first appear,
// measured as their Latin letters are.
TEST_F(UnicodeFreeTextTest, TextBeyondOneByteIsShownInACompositeFontOfItsOwn) {
    // The nine units are all different, Z and z included, so each gets a new CID. The text is
    // written as a hex string with two bytes per CID, as Identity-H needs.
    build("005A0061014201050063007A006E0069006B");
    EXPECT_EQ(text(0),
              "q\nBT\n/Helv 10 Tf 0 g 1 0 0 1 0 37.00 Tm\n3.00 -10.00 Td\n"
              "<000100020003000400050006000700080009> Tj\nET\nQ\n");
    const PdfObjectValue type0 = font();
    EXPECT_TRUE(entry(type0, "Subtype").isName("Type0"));
    EXPECT_TRUE(entry(type0, "Encoding").isName("Identity-H"));
    PdfObjectValue descendant;
    entry(type0, "DescendantFonts").arrayValue()->itemAt(0, descendant);
    EXPECT_TRUE(entry(descendant, "Subtype").isName("CIDFontType2"));
    const PdfObjectValue collection = entry(descendant, "CIDSystemInfo");
    EXPECT_EQ(stringOf(entry(collection, "Registry")) + "-" + stringOf(entry(collection, "Ordering")),
              "Adobe-Identity");
    PdfObjectValue widths;
    // W holds the first CID followed by the array of widths, so item 1 is that array. Its item 2
    // belongs to CID 3, the l with stroke, at 0.6 x 1000 = 600.
    entry(descendant, "W").arrayValue()->itemAt(1, widths);
    ASSERT_TRUE(widths.isArray());
    EXPECT_EQ(widths.arrayValue()->count(), 9);
    PdfObjectValue width;
    widths.arrayValue()->itemAt(2, width);
    EXPECT_EQ(width.numberValue(), 600) << "the width of l for the l with stroke";
    const std::string map = toUnicode();
    EXPECT_NE(map.find("9 beginbfchar\n<0001> <005a>\n<0002> <0061>\n<0003> <0142>\n"), std::string::npos) << map;
}

// Wide characters take a full em; a pair of surrogates is one character
// and a unit of a broken pair stands for U+FFFD.
TEST_F(UnicodeFreeTextTest, CharactersBeyondTheBasicPlaneAndBrokenPairsAreMapped) {
    // Five units make four characters: 65E5, the pair D83D DE00, a DC00 with no high surrogate
    // before it, and 0041. The map gives the pair back as its two units.
    build("65E5D83DDE00DC000041");
    EXPECT_NE(text(0).find("<0001000200030004> Tj"), std::string::npos) << text(0);
    const std::string map = toUnicode();
    EXPECT_NE(map.find("<0001> <65e5>\n<0002> <d83dde00>\n<0003> <fffd>\n<0004> <0041>\n"), std::string::npos) << map;
    PdfObjectValue descendant;
    entry(font(), "DescendantFonts").arrayValue()->itemAt(0, descendant);
    PdfObjectValue widths;
    entry(descendant, "W").arrayValue()->itemAt(1, widths);
    PdfObjectValue first;
    widths.arrayValue()->itemAt(0, first);
    EXPECT_EQ(first.numberValue(), 1000);
}

// "ąb cd ęf" in a field 34 wide at 6 a character: broken at the blank,
// each line centred.
TEST_F(UnicodeFreeTextTest, LinesBreakAtBlanksAndAreQuadded) {
    // A width of 40 leaves 40 - 2 x 3 = 34. The first five characters take 30 and fit; with the
    // last word they would take 48. The lines start at (40 - 30) / 2 = 5 and (40 - 12) / 2 = 14, a
    // step of 9. The blank at the break is not shown, while the one inside the line has CID 3.
    build("01050062002000630064002001190066", 40, "/Q 1");
    EXPECT_NE(text(0).find("5.00 -10.00 Td\n<00010002000300040005> Tj\n9.00 -10.00 Td\n<00060007> Tj\n"),
              std::string::npos)
        << text(0);
}

// Latin-1 in UTF-16 keeps the single-byte font.
TEST_F(UnicodeFreeTextTest, TextWithinOneByteKeepsTheSingleByteFont) {
    // The largest unit, 00E9, still fits in a byte, so the text is written as an ordinary string
    // with that byte in octal, 351.
    build("0048006900E9");
    EXPECT_NE(text(0).find("(Hi\\351) Tj"), std::string::npos) << text(0);
    EXPECT_TRUE(entry(font(), "Subtype").isName("Type1"));
}

}  // namespace

}  // namespace pdf_form_appearances_test
