// Generated field and FreeText appearances run through the content
// interpreter: their characters arrive, inside the annotation's rectangle.
#include <gtest/gtest.h>

#include <string>

#include "PdfContentInterpreterTestSupport.h"
#include "pdf/fonts/PdfFormFontTable.h"
#include "pdf/reader/PdfAnnotation.h"
#include "pdf/reader/PdfCrossRefTable.h"

namespace pdf_form_appearance_drawing_test {

namespace {

// One case. `dictionary` is the source text of the annotation, `text` the UTF-8 that the delegate
// must have collected, and `name` becomes the last part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct DrawnAnnotation {
    const char* name;
    const char* dictionary;  // object 20
    const char* text;        // what the interpreter reports
};

class FormAppearanceDrawingTest : public InterpreterTest, public testing::WithParamInterface<DrawnAnnotation> {};

// Generates the appearance of a single annotation, draws it alone, then maps each reported piece
// of text back to page space and compares it with the rectangle. An appearance that shows nothing
// would pass the loop over the texts, so the text comparison before it is what catches that.
TEST_P(FormAppearanceDrawingTest, CharactersLieInTheRectangle) {
    OnePageDocument description;
    description.catalog = "/AcroForm 10 0 R";
    description.page = "/Contents 4 0 R /Annots [20 0 R]";
    // Size 0 in /DA leaves the font size to the generator, so cases without a /DA of their own
    // also test that the chosen size fits. /ZaDb is ZapfDingbats, which has the check mark that
    // Helvetica lacks.
    description.objects[10] =
        "<</Fields [20 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR <</Font <</Helv 5 0 R /ZaDb 11 0 R>>>>>>";
    description.objects[11] = "<</Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats>>";
    description.objects[20] = GetParam().dictionary;
    open(description);
    PdfAnnotationList list(document.get(), document->crossRefTable(), page->annots());
    ASSERT_EQ(list.count(), 1);
    PdfObjectValue acroForm;
    document->catalog()->acroForm().resolve(document->crossRefTable(), acroForm, 0);
    const PdfFormFontTableReader fonts;
    // Both builders run for every case, whether object 20 is a widget or a FreeText annotation,
    // and both receive the form's dictionary with its /DA and /DR.
    list.buildFormAppearances(*acroForm.dictionaryValue(), fonts);
    list.buildFreeTextAppearances(page->annots(), acroForm.dictionaryValue(), fonts);
    const PdfAnnotation& annotation = list.annotationAt(0);
    ASSERT_TRUE(annotation.appearance().isStream());

    PdfContentInterpreter& interpreter = newInterpreter();
    // Must be read before drawing: this is the matrix from page space to the device, and its
    // inverse is needed below to get back to the space of /Rect.
    const PdfMatrix page = interpreter.state().getCTM();
    interpreter.drawAnnotationForm(annotation.appearance(), nullptr, annotation.xMin(), annotation.yMin(),
                                   annotation.xMax(), annotation.yMax(), "Annot0");
    EXPECT_EQ(delegate.text(), GetParam().text) << annotation.appearanceText();
    // The message is evaluated only when the comparison fails, so errors()[0] is not read from an
    // empty list.
    EXPECT_EQ(errors.errors().size(), 0u) << errors.errors()[0].message;

    PdfMatrix toUser;
    ASSERT_TRUE(invertMatrix(page, toUser));
    for (const ReportedText& text : delegate.texts) {
        // Checks the origin and the point one advance further, so text that starts inside but runs
        // over the far edge fails. Glyph heights are not measured.
        for (const double along : {0.0, text.dx}) {
            double x, y;
            // The order matters: the text matrix first, then the matrix in force when the text was
            // shown, then the inverse of the page's matrix.
            transformPoint(text.textMatrix, text.x + along, text.y, x, y);
            transformPoint(text.ctm, x, y, x, y);
            transformPoint(toUser, x, y, x, y);
            EXPECT_GE(x, annotation.xMin() - 0.01) << text.text;
            EXPECT_LE(x, annotation.xMax() + 0.01) << text.text;
            EXPECT_GE(y, annotation.yMin() - 0.01) << text.text;
            EXPECT_LE(y, annotation.yMax() + 0.01) << text.text;
        }
    }
}

// Each /Ff is one flag bit: 16777216 is 2^24 for comb, 4096 is 2^12 for multiline, 131072 is 2^17
// for a combo box. The multiline text is expected without a space where a line breaks, hence
// "withmore" and "thanone", so a change of rectangle, font size or wrapping can change that
// string. /TI 99 lies past the three options, yet the value must still be shown. The hexadecimal
// strings are UTF-16BE after the mark FEFF; D83D DE00 is the surrogate pair of U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormAppearanceDrawingTest,
    testing::Values(
        DrawnAnnotation{"SizeZero", "<</Subtype /Widget /Rect [10 10 110 30] /FT /Tx /Q 1 /V (Hello)>>", "Hello"},
        DrawnAnnotation{"Comb", "<</Subtype /Widget /Rect [10 40 110 60] /FT /Tx /Ff 16777216 /MaxLen 5 /Q 1 /V (ab)>>",
                        "ab"},
        DrawnAnnotation{"Multiline",
                        "<</Subtype /Widget /Rect [10 70 110 110] /FT /Tx /Ff 4096 /Q 2 "
                        "/V (A form field with more words than one line holds)>>",
                        "A form field withmore words thanone line holds"},
        DrawnAnnotation{"ComboRotated180",
                        "<</Subtype /Widget /Rect [120 10 190 30] /FT /Ch /Ff 131072 /Q 2 /V (Yes) /MK <</R 180>>>>",
                        "Yes"},
        DrawnAnnotation{"Rotated90", "<</Subtype /Widget /Rect [150 40 170 140] /FT /Tx /V (Up) /MK <</R 90>>>>", "Up"},
        DrawnAnnotation{"CheckBox",
                        "<</Subtype /Widget /Rect [150 150 170 170] /FT /Btn /V /Yes /AS /Yes /MK <</BC [0]>>>>",
                        "\u2713"},
        DrawnAnnotation{
            "ListBoxPastItsOptions",
            "<</Subtype /Widget /Rect [10 120 110 160] /FT /Ch /TI 99 /V (three) /Opt [(one) (two) (three)]>>",
            "three"},
        DrawnAnnotation{"FreeText", "<</Subtype /FreeText /Rect [10 170 110 195] /Contents (Hello World)>>",
                        "Hello World"},
        // Text beyond one byte, in a composite font made for it: its
        // characters come back as written, right-to-left text in logical
        // order.
        DrawnAnnotation{"FreeTextPolish",
                        "<</Subtype /FreeText /Rect [10 170 110 195] /DA (/Helv 10 Tf 0 g) "
                        "/Contents <FEFF005A0061014201050063007A006E0069006B>>>",
                        "Za\u0142\u0105cznik"},
        DrawnAnnotation{"FreeTextArabic",
                        "<</Subtype /FreeText /Rect [10 170 110 195] /DA (/Helv 10 Tf 0 g) "
                        "/Contents <FEFF06450631062D0628062700200628062706440639062706440645>>>",
                        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
        DrawnAnnotation{"FreeTextBeyondTheBasicPlane",
                        "<</Subtype /FreeText /Rect [10 170 110 195] /DA (/Helv 10 Tf 0 g) "
                        "/Contents <FEFF65E5672C8A9ED83DDE00>>>",
                        "\u65E5\u672C\u8A9E\U0001F600"}),
    [](const testing::TestParamInfo<DrawnAnnotation>& info) { return std::string(info.param.name); });

class PageAnnotationTextTest : public InterpreterTest {};

// The page drawing generates what is missing: a FreeText annotation's
// appearance always, a form's under NeedAppearances only.
TEST_F(PageAnnotationTextTest, GeneratedAppearancesAreDrawnWithThePage) {
    for (const char* needAppearances : {"true", "false"}) {
        OnePageDocument description;
        description.catalog = "/AcroForm 10 0 R";
        description.page = "/Contents 4 0 R /Annots [20 0 R 21 0 R]";
        description.objects[10] = std::string("<</Fields [21 0 R] /NeedAppearances ") + needAppearances +
                                  " /DA (/Helv 0 Tf 0 g) /DR <</Font <</Helv 5 0 R>>>>>>";
        description.objects[20] = "<</Subtype /FreeText /Rect [10 170 110 195] /Contents (Hello World)>>";
        description.objects[21] = "<</Subtype /Widget /Rect [10 10 110 30] /FT /Tx /V (Filled)>>";
        open(description);
        // The delegate outlives each pass, so texts left from the previous one would be counted
        // again.
        delegate.texts.clear();
        EXPECT_EQ(scan(), QdPdfScanDrawn);
        // The first letter tells "true" from "false". The texts follow the order of /Annots, so
        // object 20 comes before object 21 and the full result is "Hello WorldFilled".
        EXPECT_EQ(delegate.text(), std::string("Hello World") + (needAppearances[0] == 't' ? "Filled" : ""));
        for (const ReportedText& text : delegate.texts) EXPECT_TRUE(text.drawingAnnotations);
        delegate.texts.clear();
        // The same page yields no text when scanned with false, so all characters of the first
        // scan came from the annotations and none from the page's contents.
        EXPECT_EQ(scan(false), QdPdfScanDrawn);
        EXPECT_EQ(delegate.text(), "");
    }
}

}  // namespace

}  // namespace pdf_form_appearance_drawing_test
