/*
 * Checks how the content interpreter reads operators and operands, marked content and layers,
 * replacement text, and how a page drawing ends when it is cancelled or an exception is thrown.
 * Most tests run a content string, or open a OnePageDocument and draw its page, and then compare
 * the texts, paths and errors recorded by the fixture. Tests of the free drawPage function pass
 * their own receivers and leave the fixture's delegate unused. Callbacks set in delegate.onReport
 * act in the middle of a drawing, which is how the tests cancel it or make it throw at a known
 * report.
 */
#include "pdf/scanner/PdfContentInterpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>

#include "PdfContentInterpreterTestSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfMemory.h"
#include "pdf/scanner/ContentOperatorTable.h"
#include "pdf/scanner/PdfDrawingReceiver.h"
#include "pdf/scanner/PdfPageDrawing.h"

namespace pdf_content_interpreter_test {

namespace {

using ContentInterpreterTest = InterpreterTest;

// Counts the reports of a drawing by kind.
class CountingReceiver : public PdfDrawingReceiver {
public:
    void qdpdf_callBack_didScanFont(const PdfGraphicsState*, GfxFont*, double) override { ++fonts; }
    void qdpdf_callBack_didScanText(const PdfGraphicsState*, const uint32_t*, int, double, double) override {
        ++characters;
    }
    void qdpdf_callBack_didScanPath(const PdfGraphicsState*, bool, bool, bool) override { ++paths; }
    void qdpdf_callBack_didScanPathPattern(const PdfGraphicsState*, bool, bool, bool, const char*,
                                           const PdfMatrix&) override {
        // Pattern paints go into the same counter as plain ones, so `paths` does not tell them
        // apart.
        ++paths;
    }
    void qdpdf_callBack_didScanShadingFill(const PdfGraphicsState*, const GfxShading*, const char*) override {
        ++shadings;
    }
    void qdpdf_callBack_didScanImage(const PdfGraphicsState*, const PdfObjectValue*, const QdPdfScannedImage& image,
                                     const char*) override {
        kinds.push_back(image.kind);
    }

    int fonts = 0;
    int characters = 0;
    int paths = 0;
    int shadings = 0;
    // The kinds are kept in the order of the reports, so a test can check the sequence as well as
    // the number of images.
    std::vector<QdPdfImageKind> kinds;
};

TEST(ContentOperatorTableTest, HoldsEveryOperatorOnceInByteOrder) {
    for (int i = 1; i < ContentOperatorTable::kSize; ++i) {
        // A strict less-than between neighbours proves both the order and that no name occurs
        // twice.
        EXPECT_LT(std::strcmp(ContentOperatorTable::row(i - 1).name, ContentOperatorTable::row(i).name), 0) << i;
    }
    EXPECT_STREQ(ContentOperatorTable::row(0).name, "\"");
    EXPECT_STREQ(ContentOperatorTable::row(ContentOperatorTable::kSize - 1).name, "y");
    for (int i = 0; i < ContentOperatorTable::kSize; ++i) {
        const ContentOperator& row = ContentOperatorTable::row(i);
        // The lookup must return the table's own row, not an equal copy, so the addresses are
        // compared.
        EXPECT_EQ(ContentOperatorTable::find(row.name), &row) << row.name;
    }
    // These words fall before the first row, between rows and after the last one; \"scnx\" also
    // begins with a real operator, so a lookup that compares only a prefix would wrongly accept
    // it.
    for (const char* unknown : {"", "!", "BB", "Tk", "zz", "scnx"}) {
        EXPECT_EQ(ContentOperatorTable::find(unknown), nullptr) << unknown;
    }
}

// The page keeps nothing of a drawing: each drawing reports to the
// receiver it is given, and to none without one.
TEST_F(ContentInterpreterTest, APageDrawingReportsToTheReceiverItIsGiven) {
    OnePageDocument description;
    // The content gives one font, two characters, one path and two images: Im1 is a plain image,
    // and the inline one is a stencil mask because of /IM true.
    description.content =
        "BT /F1 12 Tf (AB) Tj ET 0 0 m 5 5 l S q 10 0 0 10 0 0 cm /Im1 Do BI /W 1 /H 1 /IM true ID \x80 EI Q";
    description.resources = "/XObject <</Im1 10 0 R>>";
    description.streams[10] = {"/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                               std::string(1, '\x7f')};
    open(description);
    CountingReceiver first;
    CountingReceiver second;
    for (CountingReceiver* receiver : {&first, &second}) {
        // The leading :: picks the free function, as the fixture has a drawPage of its own that
        // would hide it.
        EXPECT_EQ(::drawPage(*page, receiver, PdfDrawRequest()), PdfDrawResult::Drawn);
    }
    // A drawing without a receiver must still run to its end with the same result.
    EXPECT_EQ(::drawPage(*page, nullptr, PdfDrawRequest()), PdfDrawResult::Drawn);
    for (const CountingReceiver* receiver : {&first, &second}) {
        EXPECT_EQ(receiver->fonts, 1);
        EXPECT_EQ(receiver->characters, 2);
        EXPECT_EQ(receiver->paths, 1);
        EXPECT_EQ(receiver->kinds, (std::vector{QdPdfImageKind::Plain, QdPdfImageKind::StencilMask}));
    }
    EXPECT_TRUE(delegate.texts.empty());
    EXPECT_TRUE(delegate.paths.empty());
    EXPECT_TRUE(exported.empty());
}

// The page box each path is painted in.
class PageBoxReceiver : public CountingReceiver {
public:
    // This override does not call the one it replaces, so `paths` stays 0 here and `boxes` is what
    // counts the reports.
    void qdpdf_callBack_didScanPath(const PdfGraphicsState* state, bool, bool, bool) override {
        boxes.push_back(state->getPageBox());
    }

    std::vector<PdfBox> boxes;
};

struct SliceCase {
    int rotate;
    PdfBox box;
};

// A slice in pixels at the request's resolution (two pixels a point here)
// draws only its part of the 200 x 200 page, turned with the page.
TEST_F(ContentInterpreterTest, ASliceDrawsItsPartOfThePage) {
    OnePageDocument description;
    description.content = "0 0 m 5 5 l S";
    open(description);
    // At two pixels a point, the slice of 100 x 40 pixels at (50, 20) is 50 x 20 points, 25 from
    // the left and 10 from the top. Unturned, x runs from 25 to 75 and y from 200 - 30 = 170 to
    // 190. Turned by 90 degrees, the pixel rows run along x, which gives 10 to 30, and the pixel
    // columns along y, 25 to 75.
    const SliceCase cases[] = {{0, {25, 170, 75, 190}}, {90, {10, 25, 30, 75}}};
    for (const SliceCase& c : cases) {
        PdfDrawRequest request;
        request.hDPI = 144;
        request.vDPI = 144;
        request.rotate = c.rotate;
        PageBoxReceiver whole;
        ASSERT_EQ(::drawPage(*page, &whole, request), PdfDrawResult::Drawn);
        request.slice = PdfPixelSlice{50, 20, 100, 40};
        PageBoxReceiver slice;
        ASSERT_EQ(::drawPage(*page, &slice, request), PdfDrawResult::Drawn);
        ASSERT_EQ(whole.boxes.size(), 1u);
        ASSERT_EQ(slice.boxes.size(), 1u);
        // The box of the whole page is the same for both rotations, because it is given in the
        // page's own space.
        EXPECT_EQ(std::tie(whole.boxes[0].x1, whole.boxes[0].y1, whole.boxes[0].x2, whole.boxes[0].y2),
                  std::make_tuple(0.0, 0.0, 200.0, 200.0));
        const PdfBox& box = slice.boxes[0];
        EXPECT_EQ(std::tie(box.x1, box.y1, box.x2, box.y2), std::tie(c.box.x1, c.box.y1, c.box.x2, c.box.y2))
            << c.rotate;
    }
}

TEST_F(ContentInterpreterTest, SurplusOperandsAtTheFrontAreDropped) {
    // The m operator takes the two operands nearest to it, so the path starts at (4, 5), and the
    // three before them are dropped without a report.
    run("1 2 3 4 5 m 10 10 l S");
    ASSERT_EQ(delegate.paths.size(), 1u);
    EXPECT_EQ(firstPoint(*delegate.paths[0].path), std::make_pair(4.0f, 5.0f));
    EXPECT_TRUE(errors.errors().empty());
}

struct BadOperands {
    const char* content;
    const char* message;
};

TEST_F(ContentInterpreterTest, OperatorsWithBadOperandsAreReportedAndDropped) {
    // Arguments are numbered from 0 in the messages. The sc operator takes a varying number of
    // operands, so unlike m it refuses a surplus instead of dropping it. The last case has
    // operands but no operator to use them.
    const BadOperands cases[] = {
        {"1 m 5 5 l S", "Too few (1) args to 'm' operator"},
        {"BT /F1 (x) Tf (A) Tj ET", "Arg #1 to 'Tf' operator is wrong type (String)"},
        {"0 0 m (x) 5 l S", "Arg #0 to 'l' operator is wrong type (String)"},
        {"0 0 m 1 2 3 4 5 sc 5 5 l f", "Too many (5) args to 'sc' operator"},
        {"0.5 J 0 0 m 5 5 l S", "Arg #0 to 'J' operator is wrong type (Real)"},
        {"/OC 5 BDC EMC", "Arg #1 to 'BDC' operator is wrong type (Integer)"},
        {"foo", "Unknown operator 'foo'"},
        {"(left over)", "Leftover args in content stream"},
    };
    for (const BadOperands& test : cases) {
        SCOPED_TRACE(test.content);
        errors.clear();
        delegate.paths.clear();
        run(test.content);
        EXPECT_EQ(errors.count(test.message), 1);
        // The Tf case shows its text without a valid font, so no text may be reported there
        // either.
        EXPECT_TRUE(delegate.texts.empty());
    }
    EXPECT_EQ(state().lineCap, 0);
    EXPECT_EQ(state().getFillColorSpace().getKind(), GfxColorSpaceKind::DeviceGray);
}

TEST_F(ContentInterpreterTest, OperandsPastThirtyThreeAreThrownAway) {
    std::string content;
    // 34 operands are one more than are kept. The surplus is reported once, n then clears the
    // rest, and so the path after it is drawn without a complaint about leftover operands.
    for (int i = 1; i <= 34; ++i) content += std::to_string(i) + " ";
    run(content + "n 0 0 m 1 1 l S");
    EXPECT_EQ(errors.count("Too many args in content stream"), 1);
    EXPECT_EQ(errors.count("Leftover args"), 0);
    EXPECT_EQ(delegate.paths.size(), 1u);
}

TEST_F(ContentInterpreterTest, UnknownOperatorsAreSilentInsideCompatibilitySections) {
    // Sections nest: baz is still inside the outer one and stays silent, while qux follows the EX
    // that closes it. The two surplus EX must not take the depth below zero, so quux is reported
    // as well.
    run("BX foo BX bar EX baz EX qux EX EX quux");
    // The count goes by a part of the message, so this covers both unknown operators, and the two
    // checks below tell which they were.
    EXPECT_EQ(errors.count("Unknown operator"), 2);
    EXPECT_EQ(errors.count("'qux'"), 1);
    EXPECT_EQ(errors.count("'quux'"), 1);
}

TEST_F(ContentInterpreterTest, ContentsThatAreNotStreamsDrawNothing) {
    open({});
    newInterpreter();
    PdfObjectValue contents;
    contents.initArray(nullptr);
    // The first item is a valid stream, but the number after it makes the whole array unusable, so
    // not even that stream is drawn.
    contents.arrayValue()->addItem(streamValue("0 0 m 5 5 l S"));
    PdfObjectValue number;
    number.initInteger(7);
    contents.arrayValue()->addItem(std::move(number));
    interpreter->drawContents(contents, true);
    PdfObjectValue name;
    name.initName("Contents");
    // A name in place of the contents is refused with the same message, which makes the count two.
    interpreter->drawContents(name, true);
    EXPECT_EQ(errors.count("Weird page contents"), 2);
    EXPECT_TRUE(delegate.paths.empty());
}

TEST_F(ContentInterpreterTest, ContentArraysAreReadAsOneStream) {
    OnePageDocument description;
    description.page = "/Contents [4 0 R 10 0 R 11 0 R]";
    // The streams are cut between the operands and Tf, and again in the middle of a string. Both
    // must carry over, and nothing may be put between the A and the B where the streams join.
    description.content = "BT /F1 12";
    description.streams[10] = {"", "Tf 1 0 0 1 20 30 Tm (A"};
    description.streams[11] = {"", "B) Tj ET"};
    open(description);
    EXPECT_EQ(drawPage(), PdfDrawResult::Drawn);
    EXPECT_EQ(delegate.text(), "AB");
    ASSERT_EQ(delegate.texts.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate.texts[0].fontSize, 12);
    EXPECT_DOUBLE_EQ(delegate.texts[0].textMatrix[4], 20);
}

TEST_F(ContentInterpreterTest, EndingMarkedContentThatNeverBeganChangesNothing) {
    // The first and the last EMC have no section to end, while the second closes /Tag. The text
    // after them must still be drawn.
    run("EMC /Tag BMC EMC EMC BT /F1 10 Tf (A) Tj ET");
    EXPECT_EQ(errors.count("Mismatched EMC operator"), 2);
    EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxWarning);
    EXPECT_EQ(delegate.text(), "A");
}

// Sections past the depth limit are reported once and only counted; their
// EMCs still match, and the content inside and after them is drawn.
TEST_F(ContentInterpreterTest, MarkedContentPastItsDepthLimitIsReportedOnce) {
    constexpr int kSections = PdfContentInterpreter::kMaxMarkedContentDepth + 3;
    std::string content;
    for (int i = 0; i < kSections; ++i) content += "/T BMC ";
    content += "0 0 m 5 5 l S ";
    for (int i = 0; i < kSections; ++i) content += "EMC ";
    // The sections past the limit are matched by their own EMCs, so only this one extra EMC is a
    // mismatch.
    run(content + "EMC BT /F1 10 Tf (A) Tj ET");
    EXPECT_EQ(errors.count("Marked content nests too deeply"), 1);
    EXPECT_EQ(errors.count("Mismatched EMC operator"), 1);
    EXPECT_EQ(delegate.paths.size(), 1u);
    EXPECT_EQ(delegate.text(), "A");
}

// Layer L10 is off, L11 on.
OnePageDocument layeredDocument(const std::string& content) {
    OnePageDocument description;
    description.content = content;
    description.catalog = "/OCProperties <</OCGs [10 0 R 11 0 R] /D <</OFF [10 0 R]>>>>";
    description.objects[10] = "<</Type /OCG /Name (Hidden)>>";
    description.objects[11] = "<</Type /OCG /Name (Shown)>>";
    description.resources = "/Properties <</Off 10 0 R /On 11 0 R>>";
    return description;
}

TEST_F(ContentInterpreterTest, HiddenLayersHideEverythingInsideThem) {
    // B, the line, C, D and E lie inside the hidden layer; D stays hidden even though its own
    // layer is on, because an outer one is off. An unknown layer name is reported but hides
    // nothing, so H is drawn.
    open(layeredDocument(
        "BT /F1 10 Tf (A) Tj /OC /Off BDC (B) Tj 0 0 m 9 9 l S /Span BMC (C) Tj EMC "
        "/OC /On BDC (D) Tj EMC (E) Tj EMC (F) Tj /OC /On BDC (G) Tj EMC /OC /Missing BDC (H) Tj EMC ET"));
    EXPECT_EQ(drawPage(), PdfDrawResult::Drawn);
    EXPECT_EQ(delegate.text(), "AFGH");
    EXPECT_TRUE(delegate.paths.empty());
    ASSERT_EQ(delegate.texts.size(), 4u);
    // The 6.67 is the advance of the A alone, so F stands directly after it.
    EXPECT_NEAR(delegate.texts[1].x, 6.67, 1e-9);  // hidden text does not move the text position
    EXPECT_EQ(errors.count("Properties 'Missing' is unknown"), 1);
}

// Where a text report lands on the page, in user space.
double userX(const ReportedText& text) {
    // Only the horizontal scale and shift are used, so this holds for text that is neither turned
    // nor slanted, as in the test below.
    return text.textMatrix[0] * text.x + text.textMatrix[4];
}

// The replacement text stands once, where its first glyph stands and with
// that glyph's state, and reaches to the end of its last glyph, so that the
// text after it lines up; the glyphs themselves are not reported.
TEST_F(ContentInterpreterTest, ActualTextStandsOnceInPlaceOfItsGlyphs) {
    // The replacement is UTF-16 with a byte order mark, 0066 0069, which reads \"fi\". Its glyphs
    // come from two fonts and two operators, and the -500 moves Z on by 500 / 1000 x 20 = 10
    // units.
    run("BT /F1 10 Tf 1 0 0 1 20 100 Tm (A) Tj /Span <</ActualText <FEFF00660069>>> BDC (X) Tj /F2 20 Tf "
        "30 0 Td [(Y) -500 (Z)] TJ EMC (B) Tj ET");
    ASSERT_EQ(delegate.text(), "AfiB");
    const ReportedText& replaced = delegate.texts[1];
    EXPECT_NEAR(userX(replaced), userX(delegate.texts[0]) + delegate.texts[0].dx, 1e-4);
    // The size is that of X, the first glyph, and not the 20 set later inside the span.
    EXPECT_DOUBLE_EQ(replaced.fontSize, 10);
    EXPECT_EQ(replaced.show, 2);  // the show of its first glyph
    // Each string of a TJ is a show of its own: A is 1, X is 2, Y is 3, Z is 4 and so B is 5.
    EXPECT_EQ(delegate.texts[2].show, 5);
    EXPECT_NEAR(userX(replaced) + replaced.dx, userX(delegate.texts[2]), 1e-4);
    EXPECT_DOUBLE_EQ(replaced.dy, 0);
}

TEST_F(ContentInterpreterTest, ActualTextSpansOfEveryKind) {
    struct Case {
        const char* name;
        const char* content;
        const char* text;
    };
    // The doubled backslash leaves an octal escape in the PDF string: \\215 is the byte that
    // PDFDocEncoding maps to the left double quotation mark. In the form case the span starts on
    // the page and takes in the form's XY as well as the B after it, so the replacement stands
    // once for all three.
    const Case cases[] = {
        {"a span without glyphs", "/Span <</ActualText (W)>> BDC 5 0 Td EMC (B) Tj", "B"},
        {"an empty replacement keeps the painted glyphs", "/Span <</ActualText ()>> BDC (-) Tj EMC (B) Tj", "-B"},
        {"the outermost span wins",
         "/Span <</ActualText (Outer)>> BDC /Span <</ActualText (Inner)>> BDC (MN) Tj EMC (O) Tj EMC (B) Tj", "OuterB"},
        {"another tag, by a Properties name", "/P /Named BDC (KL) Tj EMC", "Named"},
        {"another tag, inline", "/Artifact <</ActualText (T)>> BDC (KL) Tj EMC", "T"},
        {"PDFDocEncoding", "/Span <</ActualText (\\215x)>> BDC (A) Tj EMC", "\u201Cx"},
        {"no ActualText", "/Span <</Alt (no)>> BDC (A) Tj EMC /Span BMC (B) Tj EMC /Span /Plain BDC (C) Tj EMC", "ABC"},
        {"glyphs in a form", "/Span <</ActualText (Form)>> BDC /Fm Do (B) Tj EMC (C) Tj", "FormC"},
        {"a span the contents leave open", "/Span <</ActualText (Open)>> BDC (A) Tj", "Open"},
    };
    OnePageDocument description;
    description.resources = "/Properties <</Named <</ActualText (Named)>> /Plain <</MCID 1>>>> /XObject <</Fm 10 0 R>>";
    description.streams[10] = {"/Subtype /Form /BBox [0 0 100 100] /Resources <</Font <</F9 5 0 R>>>>",
                               "BT /F9 10 Tf (XY) Tj ET"};
    open(description);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The texts are cleared for each case, as they would otherwise add up over the runs.
        delegate.texts.clear();
        run("BT /F1 10 Tf " + std::string(c.content) + " ET");
        EXPECT_EQ(delegate.text(), c.text);
    }
    // The form's span is reported while the form is drawn, with its state.
    delegate.texts.clear();
    run("BT /F1 10 Tf /Span <</ActualText (Form)>> BDC /Fm Do EMC ET");
    ASSERT_EQ(delegate.texts.size(), 1u);
    EXPECT_EQ(delegate.texts[0].formKey, "Fm");
}

TEST_F(ContentInterpreterTest, TextObjectAndShowCountsAreStamped) {
    run("BT /F1 10 Tf (AB) Tj [(C) 10 (D)] TJ ET BT (E) ' ET");
    ASSERT_EQ(delegate.texts.size(), 5u);
    // The pairs are text object and show. Both strings of the TJ count separately, and the show
    // number runs on into the second text object instead of starting again.
    const int expected[][2] = {{1, 1}, {1, 1}, {1, 2}, {1, 3}, {2, 4}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(delegate.texts[i].textObject, expected[i][0]) << i;
        EXPECT_EQ(delegate.texts[i].show, expected[i][1]) << i;
    }
}

TEST_F(ContentInterpreterTest, CancellingStopsALongStreamWithinAnObject) {
    std::string content;
    for (int i = 0; i < 33334; ++i) content += "0 0 m 1 1 l S\n";
    delegate.onReport = [this] {
        // The flag is set from inside the tenth report, so an eleventh path would mean that the
        // interpreter had read on.
        if (delegate.paths.size() == 10) cancelled = true;
    };
    run(content);
    EXPECT_EQ(delegate.paths.size(), 10u);
    // The content holds 3 x 33,334 = 100,002 operators, and the ten reported lines take 30 of
    // them, so the bound leaves no room for going through the rest with a check at each.
    EXPECT_LT(abortCalls, 100);
}

TEST_F(ContentInterpreterTest, CancellingStopsAStringMidway) {
    // The flag is assigned anew at each report, so it stays set only if no third character
    // arrives.
    delegate.onReport = [this] { cancelled = delegate.texts.size() == 2; };
    run("BT /F1 10 Tf (ABCDEF) Tj (GH) Tj ET");
    EXPECT_EQ(delegate.text(), "AB");
}

// The request's cancel handle reaches the interpreter: the contents stop
// where it is cancelled, and the annotations are not drawn.
TEST_F(ContentInterpreterTest, CancellingThroughTheRequestEndsThePageDrawing) {
    OnePageDocument description;
    description.content = "BT /F1 10 Tf (ABCDEF) Tj ET 0 0 m 5 5 l S";
    description.page = "/Contents 4 0 R /Annots [10 0 R]";
    description.objects[10] = "<</Type /Annot /Subtype /Square /Rect [0 0 20 20] /AP <</N 11 0 R>>>>";
    description.streams[11] = {"/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 m 9 9 l S"};
    open(description);
    delegate.onReport = [this] { cancelled = delegate.texts.size() == 2; };
    // A cancelled drawing still returns Drawn; the result does not tell it from a complete one.
    EXPECT_EQ(drawPage(), PdfDrawResult::Drawn);
    EXPECT_EQ(delegate.text(), "AB");
    EXPECT_TRUE(delegate.paths.empty());

    // With the flag cleared the same page draws in full: one path comes from the contents and one
    // from the annotation's appearance.
    cancelled = false;
    delegate.onReport = nullptr;
    EXPECT_EQ(drawPage(), PdfDrawResult::Drawn);
    EXPECT_EQ(delegate.paths.size(), 2u);
}

struct ThrownFailure {
    // Runs as the delegate's report callback, so the exception starts inside the drawing and
    // passes out through whatever is open at that point.
    std::function<void()> thrower;
    PdfDrawResult result;
};

// A failure while the page is drawn ends its drawing with a result the
// scanner can report, whatever states, forms and parsers were open.
TEST_F(ContentInterpreterTest, FailuresEndThePageDrawingWithTheirResult) {
    const ThrownFailure failures[] = {
        {[] { throw GMemException(); }, PdfDrawResult::OutOfMemory},
        {[] { throw std::bad_alloc(); }, PdfDrawResult::OutOfMemory},
        {[] { throw std::filesystem::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device)); },
         PdfDrawResult::FileError},
        {[] { throw std::runtime_error("export"); }, PdfDrawResult::Failed},
    };
    OnePageDocument description;
    // The form is drawn with two saves and an unpainted path open, and it adds a save and a text
    // object of its own before the first report throws.
    description.content = "q q 1 0 0 1 5 5 cm 0 0 m 10 10 l /Fm1 Do Q Q";
    description.resources = "/XObject <</Fm1 10 0 R>>";
    description.streams[10] = {"/Subtype /Form /BBox [0 0 50 50]", "q BT /F1 9 Tf (AB) Tj ET Q"};
    open(description);
    for (const ThrownFailure& failure : failures) {
        delegate.texts.clear();
        delegate.onReport = failure.thrower;
        EXPECT_EQ(drawPage(), failure.result);
        // The first character is recorded before the callback throws, and nothing may follow it.
        EXPECT_EQ(delegate.text(), "A");
    }
    delegate.onReport = nullptr;
    // After the four failures the same page draws normally, so none of them leaves it unusable.
    EXPECT_EQ(drawPage(), PdfDrawResult::Drawn);
}

}  // namespace

}  // namespace pdf_content_interpreter_test
