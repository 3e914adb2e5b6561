// How text is painted reaches the output: a scan's layer of text that paints
// nothing stays searchable under the picture of the page, and hidden where
// nothing covers it; lettering that is only stroked shows its outline; a
// line under text underlines it and one through it strikes it, by its place
// against the baseline; a struck run's decoration stays on that run in
// HTML; and the signs of a symbol font read as private-use codes become
// the characters they are.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../docx/model/DocxFragments.h"
#include "../pdf/fonts/FontTestSupport.h"
#include "PageParserObjects.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace qd_docx_pdf_page_parser_paint_test {

namespace {

// A page with fonts /F1 Helvetica, /S1 a subset of OpenSymbol and /W1
// Wingdings (both read through a map that gives codes 1 to 4 the
// private-use values U+F0B7, U+F061, U+F0F0 and U+F095), the graphics state /Clear
// (fill opacity 0) and the picture /Im1, a light grey square.
std::string pagePdf(const std::string& content) {
    PdfFileBuilder builder;
    addOnePage(builder,
               "/Font <</F1 5 0 R /S1 6 0 R /W1 8 0 R>> /ExtGState <</Clear <</ca 0>>>> /XObject <</Im1 9 0 R>>",
               content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addObject(6,
                      "<</Type /Font /Subtype /Type1 /BaseFont /CAAAAA+OpenSymbol /FirstChar 1 /LastChar 4"
                      " /Widths [600 600 600 600] /ToUnicode 7 0 R>>");
    builder.addStream(
        7, "",
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Signs def /CMapType 2 "
        "def\n1 begincodespacerange <00> <FF> endcodespacerange\n4 beginbfchar\n<01> <F0B7>\n<02> "
        "<F061>\n<03> <F0F0>\n<04> <F095>\nendbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
    builder.addObject(8,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Wingdings /FirstChar 1 /LastChar 4"
                      " /Widths [600 600 600 600] /ToUnicode 7 0 R>>");
    builder.addStream(9,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                      std::string(4, '\xC0'));
    builder.addXRefTable("/Size 10 /Root 1 0 R");
    return builder.bytes();
}

// The picture over the whole page.
const std::string kScan = "q 612 0 0 792 0 0 cm /Im1 Do Q\n";

std::string showText(double x, double y, const std::string& shown, const std::string& font = "/F1 12 Tf") {
    return "BT " + font + " 1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) + " Tm " + shown + " ET\n";
}

// A stroked line of the width from x0 to x1 at the height.
std::string line(double x0, double x1, double y, double width) {
    return "q " + std::to_string(width) + " w " + std::to_string(x0) + " " + std::to_string(y) + " m " +
           std::to_string(x1) + " " + std::to_string(y) + " l S Q\n";
}

// The pieces of the markup from each `open` to the next `close` after it,
// both included.
std::vector<std::string> elements(const std::string& markup, const std::string& open, const std::string& close) {
    std::vector<std::string> found;
    for (size_t at = markup.find(open); at != std::string::npos; at = markup.find(open, at + 1)) {
        const size_t end = markup.find(close, at);
        if (end == std::string::npos) break;
        found.push_back(markup.substr(at, end + close.size() - at));
    }
    return found;
}

// The w:r elements of a WordprocessingML fragment.
std::vector<std::string> wordRuns(const std::string& xml) {
    return elements(xml, "<w:r>", "</w:r>");
}

// The text runs among them whose text holds `text`; a run that anchors a
// picture or a text box is none, whatever the box holds.
std::vector<std::string> runsHolding(const std::string& xml, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& run : wordRuns(xml)) {
        if (run.find("<w:pict") != std::string::npos) continue;
        if (run.find("<w:t") != std::string::npos && run.find(text) != std::string::npos) found.push_back(run);
    }
    return found;
}

// The z-indexes of the fragment's VML shapes of the type: "#_x0000_t75"
// for pictures, "#_x0000_t202" for text boxes.
std::vector<long> shapeZIndexes(const std::string& xml, const std::string& type) {
    std::vector<long> indexes;
    for (const std::string& shape : elements(xml, "<v:shape ", ">")) {
        if (shape.find("type=\"" + type + "\"") == std::string::npos) continue;
        for (const std::string& style : elements(shape, "z-index:", ";")) indexes.push_back(std::stol(style.substr(8)));
    }
    return indexes;
}

// The words of a text, as blanks part them.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

class TextPaintTest : public testing::Test {
protected:
    TextPaintTest() { useFontStore(); }

    // The page laid out for the output kind.
    QdDocxPage* parse(const std::string& content, bool plainText = false) {
        writeFile(folder / "page.pdf", pagePdf(content));
        if (!openForPageParser(folder / "page.pdf", folder.path(), "docx", cancelHandle, nullptr, pdf, output,
                               parser)) {
            return nullptr;
        }
        EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, plainText));
        return parser->page;
    }

    std::string docx(const std::string& content) {
        QdDocxPage* page = parse(content);
        return xmlFragment([&](QdXMLFileWriter* writer) { page->writePageDocx(writer); });
    }

    std::string html(const std::string& content) {
        QdDocxPage* page = parse(content);
        return htmlFragment([&](QdHTMLFileWriter* writer) { page->writePageHTML(writer); });
    }

    std::string text(const std::string& content) {
        QdDocxPage* page = parse(content, true);
        return textFragment([&](QdTextFileWriter* writer) { page->writePageText(writer); });
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    std::unique_ptr<QdDocxPDFPageParser> parser;
};

const std::vector<std::string> kWords{"Please", "refresh", "now"};

// Text in the invisible render mode, or filled without opacity, over a
// scan: the words of a page made searchable.
TEST_F(TextPaintTest, AScansTextStaysSearchableUnderThePicture) {
    for (const char* hidden : {"3 Tr", "/Clear gs"}) {
        const std::string content = kScan + "0 0 1 rg " + hidden + " " + showText(100, 700, "(Please refresh now) Tj");
        EXPECT_EQ(wordsOf(text(content)), kWords) << hidden;
        const std::string xml = docx(content);
        EXPECT_EQ(runsHolding(xml, "Please").size(), 1u) << hidden << ": " << xml;
        EXPECT_EQ(xml.find("<w:vanish/>"), std::string::npos) << hidden << ": the words stay ordinary text";
        // The picture stands in front of the text, which it hides.
        const std::vector<long> pictures = shapeZIndexes(xml, "#_x0000_t75");
        ASSERT_EQ(pictures.size(), 1u) << hidden;
        EXPECT_GT(pictures[0], 0) << hidden;
        for (const long box : shapeZIndexes(xml, "#_x0000_t202")) EXPECT_LT(box, pictures[0]) << hidden;
        EXPECT_NE(html(content).find("color: transparent;"), std::string::npos) << hidden;
    }
}

// With no picture to lie under, text that paints nothing is hidden text:
// kept, but not shown. Blanks show nothing however they are painted: one in
// the invisible mode between painted words is an ordinary blank.
TEST_F(TextPaintTest, TextThatPaintsNothingWithNothingOverItIsHiddenText) {
    const std::string content = "3 Tr " + showText(100, 700, "(Please refresh now) Tj") +
                                showText(100, 600, "0 Tr (Hello) Tj 3 Tr ( ) Tj 0 Tr (world) Tj");
    EXPECT_EQ(wordsOf(text(content)), (std::vector<std::string>{"Please", "refresh", "now", "Hello", "world"}));
    const std::string xml = docx(content);
    const std::vector<std::string> hidden = runsHolding(xml, "Please");
    ASSERT_EQ(hidden.size(), 1u) << xml;
    EXPECT_NE(hidden[0].find("<w:vanish/>"), std::string::npos) << hidden[0];
    for (const std::string& shown : runsHolding(xml, "world")) {
        EXPECT_EQ(shown.find("<w:vanish/>"), std::string::npos) << shown;
    }
    EXPECT_EQ(xml.find("<w:pPr><w:vanish"), std::string::npos) << "paragraph marks stay shown";
}

// Lettering that is only stroked, whatever its fill opacity, shows its
// outline in the stroke colour; a copy of it filled without opacity drawn
// on the same place adds nothing.
TEST_F(TextPaintTest, OutlineLetteringShowsOnlyItsOutline) {
    const std::string stroked = "1 0 0 RG 0 0 0 rg 1 Tr /Clear gs " + showText(100, 700, "(Title) Tj");
    const std::string twice = "0 0 0 rg /Clear gs " + showText(100, 700, "(Title) Tj") + "q 1 0 0 RG 1 Tr " +
                              showText(100, 700, "(Title) Tj") + "Q\n";
    for (const std::string& content : {stroked, twice}) {
        EXPECT_EQ(wordsOf(text(content)), std::vector<std::string>{"Title"}) << content;
        const std::vector<std::string> runs = runsHolding(docx(content), "Title");
        ASSERT_EQ(runs.size(), 1u) << content;
        EXPECT_NE(runs[0].find("<w:outline/>"), std::string::npos) << runs[0];
        EXPECT_NE(runs[0].find("<w:color w:val=\"FF0000\"/>"), std::string::npos) << runs[0];
    }
}

// Helvetica's "n" is 0.556 em wide: four of them span 2.224 em; "Plain
// words and " spans 7.392 em.
constexpr double kFourLetters = 2.224;
constexpr double kPlainWords = 7.392;

// A line under a run underlines it and a line through its letters strikes
// it, by where the line lies against the baseline: an underline of small
// print lies within a point of the baseline.
TEST_F(TextPaintTest, ALineUnderOrThroughTextDecoratesItByItsPlaceAgainstTheBaseline) {
    struct Case {
        double size, offset, width;
        bool underline, strike;
    };
    const Case cases[] = {
        {9, -0.8, 0.5, true, false}, {11, -1.0, 0.6, true, false}, {16, -1.4, 0.9, true, false},
        {9, 2.5, 0.5, false, true},  {11, 3.1, 0.6, false, true},  {16, 4.5, 0.9, false, true},
        {12, 11, 0.5, false, false},
    };
    for (const Case& c : cases) {
        const double right = 100 + kFourLetters * c.size;
        const std::string content = showText(100, 700, "(nnnn) Tj", "/F1 " + std::to_string(c.size) + " Tf") +
                                    line(100, right, 700 + c.offset, c.width);
        const std::vector<std::string> runs = runsHolding(docx(content), "nnnn");
        ASSERT_EQ(runs.size(), 1u) << c.size << " " << c.offset;
        EXPECT_EQ(runs[0].find("<w:u ") != std::string::npos, c.underline) << c.size << " " << c.offset << runs[0];
        EXPECT_EQ(runs[0].find("<w:strike") != std::string::npos, c.strike) << c.size << " " << c.offset << runs[0];
    }
}

// A paragraph whose line ends in struck text: in HTML the strike stays on
// that text, since a decoration of the paragraph would reach all of it.
TEST_F(TextPaintTest, AStruckRunsDecorationStaysOnTheRunInHTML) {
    const double left = 100 + kPlainWords * 12;
    const std::string content =
        showText(100, 700, "(Plain words and ) Tj (nnnn) Tj") + line(left, left + kFourLetters * 12, 703.5, 0.6);
    const std::string page = html(content);
    const std::vector<std::string> paragraphs = elements(page, "<p ", ">");
    ASSERT_EQ(paragraphs.size(), 1u) << page;
    EXPECT_EQ(paragraphs[0].find("text-decoration"), std::string::npos) << paragraphs[0];
    EXPECT_NE(page.find("line-through"), std::string::npos) << page;
    for (const std::string& span : elements(page, "<span", "</span>")) {
        const bool struck = span.find("nnnn") != std::string::npos;
        EXPECT_EQ(span.find("line-through") != std::string::npos, struck) << span;
    }
}

// A sign of a font named for the Symbol font, read as its private-use code,
// is the character the Symbol encoding gives it, or the Windows encoding
// where the Symbol encoding has none; a private-use code the encoding
// leaves private, and those of other symbol fonts, stay.
TEST_F(TextPaintTest, SymbolFontSignsReadAsPrivateUseCodesBecomeTheirCharacters) {
    struct Case {
        const char* font;
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"/S1", "<01>", "\xE2\x80\xA2"},  // U+F0B7: the bullet U+2022
        {"/S1", "<02>", "\xCE\xB1"},      // U+F061: alpha
        {"/S1", "<03>", "\xEF\x83\xB0"},  // U+F0F0: the Apple logo, private in Unicode too
        {"/S1", "<04>", "\xE2\x80\xA2"},  // U+F095: the Windows encoding's bullet
        {"/W1", "<01>", "\xEF\x82\xB7"},  // Wingdings' own sign
        {"/W1", "<04>", "\xEF\x82\x95"},
    };
    for (const Case& c : cases) {
        const std::string content = showText(100, 700, std::string(c.code) + " Tj", std::string(c.font) + " 12 Tf") +
                                    showText(120, 700, "(item) Tj");
        EXPECT_EQ(wordsOf(text(content)), (std::vector<std::string>{c.expected, "item"})) << c.font << c.code;
        EXPECT_EQ(runsHolding(docx(content), c.expected).size(), 1u) << c.font << c.code;
    }
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_paint_test
