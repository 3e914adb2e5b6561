#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../pdf/fonts/CffTestFont.h"
#include "../pdf/fonts/FontTestSupport.h"
#include "PageParserObjects.h"
#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFPageParser.h"
#include "converter/QdSystemFontMeasurer.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdTextFileWriter.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace qd_docx_pdf_page_parser_text_test {

namespace {

const std::string kLetter = "/MediaBox [0 0 612 792]";

// Helvetica advances of the letters used, points at 12 points.
constexpr float kWidthA = 8.004f;
constexpr float kWidthB = 8.004f;

// `count` entries of a Widths array, each `width`.
std::string sameWidths(int count, int width) {
    std::string widths;
    for (int i = 0; i < count; ++i) widths += " " + std::to_string(width);
    return widths;
}

// Widths of the codes 33 to 122: 0.6 em each, wider than the letters of
// the installed font that stands in for the fonts using them.
std::string letterWidths() {
    return sameWidths(122 - 33 + 1, 600);
}

// A Type 3 font of the letters a and b, 0.6 em wide and 0.7 em high in a
// glyph space of `unitsPerEm`, under `fontMatrix`.
std::string type3Font(const std::string& fontMatrix, double unitsPerEm, int glyphObject) {
    const std::string width = std::to_string(0.6 * unitsPerEm);
    const std::string glyph = std::to_string(glyphObject) + " 0 R";
    return "<</Type /Font /Subtype /Type3 /FontBBox [0 0 " + width + " " + std::to_string(0.7 * unitsPerEm) +
           "] /FontMatrix " + fontMatrix + " /CharProcs <</a " + glyph + " /b " + glyph +
           ">> /Encoding <</Type /Encoding /Differences [97 /a /b]>> /FirstChar 97 /LastChar 98 /Widths [" + width +
           " " + width + "]>>";
}

// Fonts /F1 Helvetica and /F2 Courier, and fonts installed nowhere: /F3
// CMR10 (symbolic and not serif by its flags, as TeX describes its fonts),
// /F4 CMTT10 (fixed pitch), /F5 NowhereSans; /F6 and /F7,
// Type 3 fonts of a thousand units to the em drawing in text space ([1 0 0
// 1 0 0]) and at ten times it ([10 0 0 10 0 0]); /F8 NoSpaceSans, with
// letters of 0.6 em and no space (as a typesetter's subset leaves it), and
// /F9 QuarterSpaceSans, the same with a space of a quarter em; /F10, a Type
// 3 font of one unit to the em drawing in text space; /F11, an embedded
// program whose own encoding leaves code 32 to the standard "space" while
// the Widths give it a whole em (as a typesetter's symbol font does), and
// /F12, a font whose space code lies outside its Widths and takes a
// MissingWidth of a whole em; /F13, a Type 3 font drawing in pixels of
// its own, 64 to the em, under [1 0 0 1 0 0] (as a bitmap font does);
// /F14 CMEX10, TeX's extension font, its codes 0 to 5 naming a parenthesis
// of its second size, a display sum, a display integral, a text sum, a
// parenthesis of its first size and a piece of a bar;
// graphics states /Clear (ca 0), /Faint (ca 0.005), /Dim (ca 0.01),
// /Pale (ca 0.1) and /Half (ca 0.5, CA 0.25); form /Fm1 drawing `formContent`.
std::string pagePdf(const std::string& content, const std::string& pageEntries, const std::string& formContent) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(
        3, "<</Type /Page /Parent 2 0 R " + pageEntries +
               " /Contents 4 0 R /Resources <</Font <</F1 5 0 R /F2 6 0 R /F3 8 0 R /F4 9 0 R /F5 10 0 R"
               " /F6 14 0 R /F7 15 0 R /F8 17 0 R /F9 18 0 R /F10 19 0 R /F11 21 0 R /F12 24 0 R"
               " /F13 26 0 R /F14 28 0 R>> /ExtGState <</Clear <</ca 0>> /Faint <</ca 0.005>> /Dim <</ca 0.01>> "
               "/Pale <</ca 0.1>> /Half <</ca 0.5 /CA 0.25>>>> /XObject <</Fm1 7 0 R>>>>>>");
    builder.addStream(4, "", content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addObject(6, "<</Type /Font /Subtype /Type1 /BaseFont /Courier>>");
    builder.addStream(7, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources <</Font <</F1 5 0 R>>>>",
                      formContent);
    const std::pair<const char*, int> uninstalled[] = {{"CMR10", 4}, {"CMTT10", 33}, {"NowhereSans", 32}};
    for (int i = 0; i < 3; ++i) {
        builder.addObject(8 + i, std::string("<</Type /Font /Subtype /Type1 /BaseFont /") + uninstalled[i].first +
                                     " /FontDescriptor " + std::to_string(11 + i) + " 0 R>>");
        builder.addObject(11 + i, std::string("<</Type /FontDescriptor /FontName /") + uninstalled[i].first +
                                      " /Flags " + std::to_string(uninstalled[i].second) +
                                      " /FontBBox [0 -250 1000 750] /ItalicAngle 0 /Ascent 750 /Descent -250"
                                      " /CapHeight 700 /StemV 80>>");
    }
    builder.addObject(14, type3Font("[1 0 0 1 0 0]", 1000, 16));
    builder.addObject(15, type3Font("[10 0 0 10 0 0]", 1000, 16));
    builder.addStream(16, "", "600 0 0 0 500 700 d1 0 0 500 700 re f");
    builder.addObject(17, "<</Type /Font /Subtype /Type1 /BaseFont /NoSpaceSans /FirstChar 33 /LastChar 122 /Widths [" +
                              letterWidths() + "] /FontDescriptor 13 0 R>>");
    builder.addObject(18,
                      "<</Type /Font /Subtype /Type1 /BaseFont /QuarterSpaceSans /FirstChar 32 /LastChar 122"
                      " /Widths [250" +
                          letterWidths() + "] /FontDescriptor 13 0 R>>");
    builder.addObject(19, type3Font("[1 0 0 1 0 0]", 1, 20));
    builder.addStream(20, "", "0.6 0 0 0 0.5 0.7 d1 0 0 0.5 0.7 re f");
    builder.addObject(21,
                      "<</Type /Font /Subtype /Type1 /BaseFont /ABCDEF+TestCFF /FirstChar 32 /LastChar 66"
                      " /Widths [1000" +
                          sameWidths(65 - 33, 0) + " 600 600] /FontDescriptor 23 0 R>>");
    builder.addStream(22, "/Subtype /Type1C", cff::eightBitFont());
    builder.addObject(23,
                      "<</Type /FontDescriptor /FontName /ABCDEF+TestCFF /Flags 4 /FontBBox [0 -250 1000 750]"
                      " /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 /FontFile3 22 0 R>>");
    builder.addObject(24,
                      "<</Type /Font /Subtype /Type1 /BaseFont /MissingSpaceSans /FirstChar 33 /LastChar 122"
                      " /Widths [" +
                          letterWidths() + "] /FontDescriptor 25 0 R>>");
    builder.addObject(25,
                      "<</Type /FontDescriptor /FontName /MissingSpaceSans /Flags 32 /FontBBox [0 -250 1000 750]"
                      " /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80 /MissingWidth 1000>>");
    builder.addObject(26, type3Font("[1 0 0 1 0 0]", 64, 27));
    builder.addStream(27, "", "38.4 0 0 0 32 44.8 d1 0 0 32 44.8 re f");
    builder.addObject(28,
                      "<</Type /Font /Subtype /Type1 /BaseFont /CMEX10 /FirstChar 0 /LastChar 5"
                      " /Widths [597 1444 944 1056 458 333] /Encoding <</Type /Encoding /Differences [0"
                      " /parenleftBig /summationdisplay /integraldisplay /summationtext /parenleftbig"
                      " /vextendsingle]>>>>");
    builder.addXRefTable("/Size 29 /Root 1 0 R");
    return builder.bytes();
}

// A text object showing `shown` with the text matrix.
std::string showText(const std::string& matrix, const std::string& shown, const std::string& font = "/F1 12 Tf") {
    return "BT " + font + " " + matrix + " Tm " + shown + " ET\n";
}

// The text matrix that turns text by `degrees` counter-clockwise in user
// space, placed at (x, y).
std::string turnedMatrix(double degrees, double x, double y) {
    const double radians = degrees * M_PI / 180.0;
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(9);
    out << std::cos(radians) << " " << std::sin(radians) << " " << -std::sin(radians) << " " << std::cos(radians) << " "
        << x << " " << y;
    return out.str();
}

template <class T>
std::vector<T*> itemsOf(const QdArray* array) {
    std::vector<T*> items;
    for (QdObject* item : *array) items.push_back(static_cast<T*>(item));
    return items;
}

std::vector<std::string> textsOf(const std::vector<QdDocxRunText*>& runs) {
    std::vector<std::string> texts;
    for (const QdDocxRunText* run : runs) texts.push_back(run->text()->UTF8String());
    return texts;
}

// The runs of a text box, paragraph by paragraph.
std::vector<std::vector<std::string>> boxTexts(const QdDocxRunTextBox* box) {
    std::vector<std::vector<std::string>> paragraphs;
    for (auto* paragraph : itemsOf<QdDocxParagraph>(box->paragraphs.get())) {
        auto* line = static_cast<QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(0));
        paragraphs.push_back(textsOf(itemsOf<QdDocxRunText>(line->runs.get())));
    }
    return paragraphs;
}

class PageParserTest : public testing::Test {
protected:
    PageParserTest() { useFontStore(); }

    void open(const std::string& content, const std::string& pageEntries = kLetter,
              const std::string& formContent = "") {
        writeFile(folder / "page.pdf", pagePdf(content, pageEntries, formContent));
        ASSERT_TRUE(openForPageParser(folder / "page.pdf", folder.path(), "docx", cancelHandle, nullptr, pdf, output,
                                      parser, *measurer));
    }

    // The page model as the scan leaves it, before the layout.
    QdDocxPage* scan(const std::string& content, const std::string& pageEntries = kLetter,
                     const std::string& formContent = "") {
        open(content, pageEntries, formContent);
        parser->setupPageGeometry(pdf->getPage(1), 0);
        EXPECT_EQ(parser->scanPageIntoModel(pdf->getPage(1), 1, true, true, false), QdPdfScanDrawn);
        return parser->page;
    }

    // The page's text as the text output writes it, after the whole
    // conversion of the page.
    std::string convertedText(const std::string& content) {
        open(content);
        EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, true));
        const std::filesystem::path path = folder / "page.txt";
        QdRef<QdTextFileWriter> writer =
            QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
        parser->page->writePageText(writer.get());
        writer->close();
        return readFile(path);
    }

    std::vector<QdDocxRunText*> runs() const { return itemsOf<QdDocxRunText>(parser->page->textRuns.get()); }
    std::vector<QdDocxRunTextBox*> boxes() const { return itemsOf<QdDocxRunTextBox>(parser->page->textBoxes.get()); }
    std::vector<QdDocxRunTextPath*> paths() const { return itemsOf<QdDocxRunTextPath>(parser->page->textPaths.get()); }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    std::unique_ptr<QdDocxPDFPageParser> parser;
    // What the document the next page is built for measures with.
    const QdTextMeasurer* measurer = &QdTextMeasurer::standIn();
};

TEST_F(PageParserTest, EveryShownCharacterBecomesARunWithItsFontSizeColourAndPlace) {
    scan("1 0 0 rg " + showText("1 0 0 1 100 700", "(Ab) Tj (c) Tj") +
         showText("1 0 0 1 100 600", "(d) Tj", "/F2 9 Tf"));
    const std::vector<QdDocxRunText*> all = runs();
    ASSERT_EQ(textsOf(all), (std::vector<std::string>{"A", "b", "c", "d"}));
    const QdDocxRunText& a = *all[0];
    EXPECT_NEAR(a.leftX(), 100, 1e-3);
    EXPECT_NEAR(a.baselineY(), 92, 1e-3);
    EXPECT_NEAR(a.width, kWidthA, 1e-3);
    EXPECT_NEAR(a.frame().width, kWidthA, 1e-3);
    EXPECT_LT(a.frame().y, 92 - 6);
    EXPECT_NEAR(all[1]->leftX(), 100 + kWidthA, 1e-3);
    EXPECT_FLOAT_EQ(a.runProperties.size, 12);
    EXPECT_EQ(a.runProperties.color, (QdRGBA{255, 0, 0, 255}));
    EXPECT_FALSE(a.runProperties.bold);
    EXPECT_FALSE(a.runProperties.italic);
    // One show operation shares its index; drawing order follows the stream.
    EXPECT_EQ(all[0]->showTextIndex, all[1]->showTextIndex);
    EXPECT_NE(all[1]->showTextIndex, all[2]->showTextIndex);
    EXPECT_LT(all[0]->zIndex, all[1]->zIndex);
    EXPECT_LT(all[2]->zIndex, all[3]->zIndex);
    EXPECT_NEAR(all[3]->baselineY(), 192, 1e-3);
    EXPECT_FLOAT_EQ(all[3]->runProperties.size, 9);
    EXPECT_STRNE(all[3]->runProperties.fontNames[0], a.runProperties.fontNames[0]);
}

TEST_F(PageParserTest, PlacesCharactersFromTheTopLeftOfTheTurnedCropBox) {
    struct Case {
        const char* pageEntries;
        const char* matrix;
        float x, y;
    };
    const Case cases[] = {
        {"/MediaBox [0 0 600 800] /CropBox [100 100 500 700] /Rotate 90", "0 1 -1 0 150 200", 100, 50},
        {"/MediaBox [0 0 600 800] /CropBox [100 100 500 700] /Rotate 180", "-1 0 0 -1 150 200", 350, 100},
        {"/MediaBox [0 0 600 800] /CropBox [100 100 500 700] /Rotate 270", "0 -1 1 0 150 200", 500, 350},
        {"/MediaBox [-100 -50 500 750] /CropBox [-100 -50 300 400]", "1 0 0 1 0 0", 100, 400},
        {"/MediaBox [0 0 2000 1000]", "1 0 0 1 1000 500", 791.5f, 395.75f},
    };
    for (const Case& c : cases) {
        scan(showText(c.matrix, "(A) Tj"), c.pageEntries);
        ASSERT_EQ(runs().size(), 1u) << c.pageEntries;
        EXPECT_NEAR(runs()[0]->leftX(), c.x, 1e-3) << c.pageEntries;
        EXPECT_NEAR(runs()[0]->baselineY(), c.y, 1e-3) << c.pageEntries;
    }
}

// The reference tool's characters of page 1: text, origin x and y.
struct ReferenceChar {
    std::string text;
    float x, y;
};

std::vector<ReferenceChar> referenceChars(const std::filesystem::path& file) {
    const std::string command = "mutool draw -F stext -o - '" + file.string() + "' 1 2>/dev/null";
    std::vector<ReferenceChar> chars;
    std::istringstream lines(commandOutput(command));
    for (std::string line; std::getline(lines, line);) {
        float x = 0, y = 0;
        const size_t at = line.find(" x=\"");
        const size_t c = line.find(" c=\"");
        if (line.rfind("<char ", 0) != 0 || at == std::string::npos || c == std::string::npos) continue;
        if (std::sscanf(line.c_str() + at, " x=\"%f\" y=\"%f\"", &x, &y) != 2) continue;
        chars.push_back({line.substr(c + 4, line.find('"', c + 4) - c - 4), x, y});
    }
    return chars;
}

TEST_F(PageParserTest, PlacesCharactersWhereTheReferenceToolDoes) {
    if (std::system("mutool -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no reference tool (mutool)";
    const char* crops[] = {"/MediaBox [0 0 612 792]", "/MediaBox [0 0 600 800] /CropBox [40 60 520 700]",
                           "/MediaBox [-300 -200 500 750] /CropBox [-250 -150 400 600]"};
    for (const char* crop : crops) {
        for (int rotation : {0, 90, 180, 270}) {
            const std::string entries = std::string(crop) + " /Rotate " + std::to_string(rotation);
            std::string content;
            for (int i = 0; i < 4; ++i) {
                content += showText(turnedMatrix(rotation, -100 + 130 * i, -50 + 140 * i), "(Ag) Tj");
            }
            scan(content, entries);
            const std::vector<ReferenceChar> reference = referenceChars(folder / "page.pdf");
            ASSERT_FALSE(reference.empty()) << entries;
            ASSERT_FALSE(runs().empty()) << entries;
            for (const QdDocxRunText* run : runs()) {
                bool found = false;
                for (const ReferenceChar& c : reference) {
                    found |= c.text == run->text()->UTF8String() && std::fabs(c.x - run->leftX()) < 0.01f &&
                             std::fabs(c.y - run->baselineY()) < 0.01f;
                }
                EXPECT_TRUE(found) << entries << ": " << run->text()->UTF8String() << " at " << run->leftX() << ", "
                                   << run->baselineY();
            }
        }
    }
}

TEST_F(PageParserTest, DropsWhatCannotBeSeen) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"faint but visible", "/Dim gs " + showText("1 0 0 1 100 700", "(A) Tj"), {"A"}},
        {"white on the empty page", "1 g " + showText("1 0 0 1 100 700", "(A) Tj"), {}},
        {"blanks before the page's text", showText("1 0 0 1 100 700", "( A B) Tj"), {"A", " ", "B"}},
        {"too small", showText("1 0 0 1 100 700", "(A) Tj", "/F1 2 Tf"), {}},
        {"small enough", showText("1 0 0 1 100 700", "(A) Tj", "/F1 3 Tf"), {"A"}},
        {"outside the clip", "0 0 50 50 re W n " + showText("1 0 0 1 100 700", "(A) Tj"), {}},
        {"inside the clip", "0 0 200 800 re W n " + showText("1 0 0 1 100 700", "(A) Tj"), {"A"}},
        {"left of the page", showText("1 0 0 1 -100 700", "(A) Tj"), {}},
        {"below the page", showText("1 0 0 1 100 -100", "(A) Tj"), {}},
    };
    for (const Case& c : cases) {
        scan(c.content);
        EXPECT_EQ(textsOf(runs()), c.kept) << c.name;
    }
    scan(showText("1 0 0 1 100 700", "(A) Tj", "/F1 3 Tf"));
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_FLOAT_EQ(runs()[0]->runProperties.size, 3);
}

TEST_F(PageParserTest, WhiteTextIsKeptOnceSomethingIsPaintedUnderIt) {
    const std::string white = "1 g " + showText("1 0 0 1 100 700", "(A) Tj");
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"on the blank page", white, {}},
        {"after other text only", showText("1 0 0 1 100 600", "(B) Tj") + white, {"B"}},
        {"on a filled black box", "0 g 90 690 40 30 re f " + white, {"A"}},
        {"after a stroked line", "0 G 0 0 m 600 0 l S " + white, {"A"}},
    };
    for (const Case& c : cases) {
        scan(c.content);
        EXPECT_EQ(textsOf(runs()), c.kept) << c.name;
    }
}

TEST_F(PageParserTest, TakesStyleAndColourFromTheGraphicsState) {
    scan("/Pale gs 0 0 1 rg " + showText("1 0 0 1 100 700", "(A) Tj") + "/Dim gs 2 Tr " +
         showText("1 0 0 1 100 600", "(B) Tj") + "0 Tr " + showText("1 0 0.2126 1 100 500", "(C) Tj"));
    const std::vector<QdDocxRunText*> all = runs();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->runProperties.color, (QdRGBA{230, 230, 230, 255})) << "alpha 25 shows light grey";
    EXPECT_TRUE(all[1]->runProperties.bold) << "filled and stroked";
    EXPECT_FALSE(all[1]->runProperties.italic);
    EXPECT_TRUE(all[2]->runProperties.italic) << "slanted by 12 degrees";
    EXPECT_FALSE(all[2]->runProperties.bold);
}

// A run's colour is written without alpha: translucent text, as a
// watermark is drawn, takes the colour it shows over the white page, and
// outlined text the colour its translucent stroke shows.
TEST_F(PageParserTest, TranslucentTextTakesTheColourItShowsOverThePage) {
    scan("/Half gs 1 0 0 rg 0 0 1 RG " + showText("1 0 0 1 100 700", "(A) Tj") + "1 Tr " +
         showText("1 0 0 1 100 600", "(B) Tj"));
    const std::vector<QdDocxRunText*> all = runs();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->runProperties.color, (QdRGBA{255, 128, 128, 127})) << "red at half opacity";
    EXPECT_EQ(all[1]->runProperties.color, (QdRGBA{191, 191, 255, 63})) << "a blue outline at a quarter";
}

// The words of a text: the stretches between blanks.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// The reference tool's words of page 1.
std::vector<std::string> referenceWords(const std::filesystem::path& file) {
    const std::string command = "mutool draw -q -F txt -o - '" + file.string() + "' 1 2>/dev/null";
    return wordsOf(commandOutput(command));
}

// The gap that parts words comes from the PDF font: half its space, or 0.15
// of its size without one, in page points after every scaling of the text.
TEST_F(PageParserTest, TheWordGapComesFromThePdfFontsOwnMetrics) {
    struct Case {
        const char* name;
        std::string content;
        float wordGap;
    };
    const Case cases[] = {
        {"the standard font's space", showText("1 0 0 1 100 700", "(A) Tj", "/F1 12 Tf"), 0.5f * 0.278f * 12},
        {"a space of a quarter em", showText("1 0 0 1 100 700", "(A) Tj", "/F9 12 Tf"), 0.5f * 0.25f * 12},
        {"no space", showText("1 0 0 1 100 700", "(A) Tj", "/F8 12 Tf"), 0.15f * 12},
        {"under the text matrix", showText("2 0 0 2 100 700", "(A) Tj", "/F8 12 Tf"), 0.15f * 24},
        {"under the CTM", "2 0 0 2 0 0 cm " + showText("1 0 0 1 50 350", "(A) Tj", "/F8 12 Tf"), 0.15f * 24},
        {"with horizontal scaling", showText("1 0 0 1 100 700", "(A) Tj", "/F9 12 Tf 50 Tz"), 0.5f * 0.25f * 6},
        {"in a Type 3 font", showText("1 0 0 1 100 700", "(a) Tj", "/F6 0.01 Tf"), 0.15f * 10},
        {"a code 32 of the embedded program's", showText("1 0 0 1 100 700", "(A) Tj", "/F11 12 Tf"), 0.15f * 12},
        {"a space outside the Widths", showText("1 0 0 1 100 700", "(A) Tj", "/F12 12 Tf"), 0.15f * 12},
    };
    for (const Case& c : cases) {
        scan(c.content);
        ASSERT_EQ(runs().size(), 1u) << c.name;
        EXPECT_NEAR(runs()[0]->wordGap, c.wordGap, 1e-3) << c.name;
    }
}

// Words set apart only by positioning (TJ offsets and Td moves of 0.15 to
// 0.35 em), in fonts whose installed stand-ins have wider blanks, stay
// apart, as the reference tool has them; kerns of a few thousandths of an
// em inside words do not part them.
TEST_F(PageParserTest, WordsSetApartByPositionAloneStayApart) {
    const std::string expected = "support for the kerning November 3 Mohamed El";
    for (const char* font : {"/F8 10 Tf", "/F9 10 Tf"}) {
        // Letters are 6 points wide.
        const std::string content =
            showText("1 0 0 1 100 700", "[(support) -260 (for) -150 (the) -350 (ke) 5 (rn) -8 (ing)] TJ", font) +
            "BT " + font +
            " 100 650 Td (November) Tj 50 0 Td (3) Tj 8.5 0 Td (Moha) Tj 24.03 0 Td (med) Tj"
            " 20.6 0 Td (El) Tj ET\n";
        EXPECT_EQ(wordsOf(convertedText(content)), wordsOf(expected)) << font;
        if (std::system("mutool -v > /dev/null 2>&1") == 0) {
            EXPECT_EQ(referenceWords(folder / "page.pdf"), wordsOf(expected)) << font;
        }
    }
}

// A Type 3 font whose FontMatrix does the scaling draws text at the font
// size times the matrix's scale over the usual 0.001; one that draws its
// glyphs one unit to the em in text space draws at the font size. Every
// page shows the letters a and b at 10 points, 6 points apart.
TEST_F(PageParserTest, Type3TextTakesItsSizeFromTheFontMatrix) {
    const std::string shapes[] = {showText("1 0 0 1 100 700", "(ab) Tj", "/F6 0.01 Tf"),
                                  showText("0.001 0 0 0.001 100 700", "(ab) Tj", "/F7 1 Tf"),
                                  showText("1 0 0 1 100 700", "(ab) Tj", "/F10 10 Tf")};
    for (const std::string& content : shapes) {
        scan(content);
        const std::vector<QdDocxRunText*> all = runs();
        ASSERT_EQ(textsOf(all), (std::vector<std::string>{"a", "b"})) << content;
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_FLOAT_EQ(all[i]->runProperties.size, 10) << content;
            EXPECT_NEAR(all[i]->leftX(), 100 + 6 * i, 1e-3) << content;
            EXPECT_NEAR(all[i]->width, 6, 1e-3) << content;
            EXPECT_NEAR(all[i]->frame().height, 10, 1e-3) << content;
        }
        EXPECT_EQ(wordsOf(convertedText(content)), (std::vector<std::string>{"ab"})) << content;
    }
    scan(showText("1 0 0 1 100 700", "(ab) Tj", "/F6 0.002 Tf"));
    EXPECT_TRUE(runs().empty()) << "2 points are still too small";
}

// A text matrix that scales its axes apart (a formula editor's export does)
// draws glyphs wider or narrower than their size: they are written at the
// height they are drawn, stretched by a text scale, and fitted to the width
// they are drawn. A stretch of a few percent, and horizontal scaling, are
// left to the fit's letter spacing.
TEST_F(PageParserTest, TextStretchedByItsMatrixTakesItsDrawnHeightAndATextScale) {
    struct Case {
        const char* name;
        std::string content;
        float size;
        float scale;
        float drawnWidth;
    };
    const Case cases[] = {
        {"widened", showText("1.6 0 0 1 100 700", "(A) Tj"), 12, 160, 1.6f * kWidthA},
        {"narrowed", showText("0.5 0 0 1 100 700", "(A) Tj"), 12, 50, 0.5f * kWidthA},
        {"widened in a scaled space", "2 0 0 2 0 0 cm " + showText("0.8 0 0 0.5 50 350", "(A) Tj"), 12, 160,
         1.6f * kWidthA},
        {"barely widened", showText("1.03 0 0 1 100 700", "(A) Tj"), 12.36f, 100, 1.03f * kWidthA},
        {"by horizontal scaling", showText("1 0 0 1 100 700", "(A) Tj", "/F1 12 Tf 50 Tz"), 12, 100, 0.5f * kWidthA},
    };
    for (const Case& c : cases) {
        scan(c.content);
        const std::vector<QdDocxRunText*> all = runs();
        ASSERT_EQ(textsOf(all), (std::vector<std::string>{"A"})) << c.name;
        QdDocxRunText& run = *all[0];
        EXPECT_NEAR(run.runProperties.size, c.size, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(run.runProperties.scale, c.scale) << c.name;
        EXPECT_NEAR(run.frame().height, 12, 1e-3) << c.name;
        EXPECT_NEAR(run.width, c.drawnWidth, 1e-3) << c.name;
        run.roundFontSizeToHalfPoints();
        const float written = run.width * run.runProperties.scale / 100 + run.extraWidth;
        EXPECT_NEAR(written, c.drawnWidth, 1e-3) << c.name << ": the run is written as wide as it is drawn";
    }
}

// The extension font hangs each size of a sign from its origin, set at the
// top of the formula: a sign taller than the text is written at the height
// it is drawn, in a box of its own from its drawn top, where taken for text
// of the font's size it stood small and raised over the formula's line, and
// so is a piece of a bar, which the font's encoding does not name. Signs
// about as tall as the text stay text of their line, set on it.
TEST_F(PageParserTest, ASizedSignOfTheExtensionFontStandsAsTallAsItIsDrawn) {
    struct Case {
        const char* code;
        const char* text;
        float top;
        float size;
    };
    const Case cases[] = {
        {"00", "(", 92 - 0.4f, 18},
        {"01", "\u2211", 92, 14},
        {"02", "\u222B", 92, 22.22f},
        {"05", "|", 92, 6},
    };
    for (const Case& c : cases) {
        scan(showText("1 0 0 1 100 700", std::string("<") + c.code + "> Tj", "/F14 10 Tf"));
        EXPECT_TRUE(runs().empty()) << c.code;
        ASSERT_EQ(boxes().size(), 1u) << c.code;
        const QdDocxRunTextBox* box = boxes()[0];
        EXPECT_EQ(boxTexts(box), (std::vector<std::vector<std::string>>{{c.text}})) << c.code;
        EXPECT_NEAR(box->textBoxInfo()->y, c.top, 1e-2) << c.code;
        EXPECT_NEAR(box->textBoxInfo()->height, c.size, 1e-2) << c.code;
        auto* paragraph = static_cast<QdDocxParagraph*>(box->paragraphs->objectAtIndex(0));
        auto* line = static_cast<QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(0));
        EXPECT_NEAR(static_cast<QdDocxRunText*>(line->runs->objectAtIndex(0))->runProperties.size, c.size, 1e-2)
            << c.code;
    }
    scan(showText("1 0 0 1 100 700", "<0304> Tj", "/F14 10 Tf"));
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(textsOf(runs()), (std::vector<std::string>{"\u2211", "("}));
    // The sum stays where its limits are set by it; the parenthesis stands
    // as tall as it is drawn, a quarter of its height below its line's
    // baseline, as a bracket of the installed font does.
    const float sizes[] = {10, 12};
    const float baselines[] = {92, 92 - 0.4f + 12 - 3};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(runs()[i]->runProperties.size, sizes[i], 1e-3) << i;
        EXPECT_NEAR(runs()[i]->baselineY(), baselines[i], 1e-3) << i;
    }
}

// Text drawn without opacity is the words laid invisibly over a picture of
// them, as text in the invisible render mode is: it is the page's text, in
// the runs and in the converted text, unpainted in its colour.
TEST_F(PageParserTest, TextHiddenByItsOpacityIsKeptAsTheInvisibleRenderModeIs) {
    const std::string hidden[] = {"/Clear gs", "/Faint gs", "3 Tr"};
    for (const std::string& how : hidden) {
        const std::string content = "0.2 0.4 0.6 rg " + how + " " + showText("1 0 0 1 100 700", "(Please refresh) Tj");
        scan(content);
        const std::vector<QdDocxRunText*> all = runs();
        ASSERT_EQ(all.size(), 14u) << how;
        EXPECT_EQ(all[0]->runProperties.color, (QdRGBA{51, 102, 153, 255})) << how;
        EXPECT_EQ(all[0]->runProperties.paint, QdTextPaint::Unpainted) << how;
        EXPECT_EQ(wordsOf(convertedText(content)), (std::vector<std::string>{"Please", "refresh"})) << how;
    }
}

// A Type 3 font whose glyph space is neither a thousand units nor one unit
// to the em (pixels of a bitmap font, 64 to the em, under [1 0 0 1 0 0] at
// 10/64 Tf) draws text of about 10 points: it is kept, at the size its
// advances give (0.6 em taken for half an em: 12 points), 6 points apart.
TEST_F(PageParserTest, Type3TextInAGlyphSpaceOfItsOwnKeepsASensibleSize) {
    const std::string content = showText("1 0 0 1 100 700", "(ab) Tj", "/F13 0.15625 Tf");
    scan(content);
    const std::vector<QdDocxRunText*> all = runs();
    ASSERT_EQ(textsOf(all), (std::vector<std::string>{"a", "b"}));
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_FLOAT_EQ(all[i]->runProperties.size, 12);
        EXPECT_NEAR(all[i]->leftX(), 100 + 6 * i, 1e-3);
        EXPECT_NEAR(all[i]->width, 6, 1e-3);
    }
    EXPECT_EQ(wordsOf(convertedText(content)), (std::vector<std::string>{"ab"}));
}

// A run names a font the reader has: the PDF's font when it is installed,
// else the font book's substitute, else a common family of the same kind.
// The kind of a font is read from its name too: CMR10, whose substitute
// Century few machines have, is a serif however its flags describe it.
TEST_F(PageParserTest, FontsInstalledNowhereTakeACommonFamilyOfTheirKind) {
    measurer = &QdSystemFontMeasurer::shared();
    scan(showText("1 0 0 1 100 700", "(A) Tj", "/F1 12 Tf") + showText("1 0 0 1 100 650", "(B) Tj", "/F3 12 Tf") +
         showText("1 0 0 1 100 600", "(C) Tj", "/F4 12 Tf") + showText("1 0 0 1 100 550", "(D) Tj", "/F5 12 Tf"));
    const std::vector<QdDocxRunText*> all = runs();
    ASSERT_EQ(all.size(), 4u);
    const char* serif = measurer->isFontInstalled("Century", false) ? "Century" : "Times New Roman";
    const char* expected[] = {"Arial", serif, "Courier New", "Arial"};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_STREQ(all[i]->runProperties.fontNames[0], expected[i]) << all[i]->text()->UTF8String();
        EXPECT_STREQ(all[i]->runProperties.substituteFontNames[0], expected[i]) << all[i]->text()->UTF8String();
        // The run is fitted later with the measurer that chose its font.
        EXPECT_EQ(all[i]->measurer, measurer) << all[i]->text()->UTF8String();
        EXPECT_EQ(all[i]->runProperties.fixedPitch, i == 2) << all[i]->text()->UTF8String();
    }
}

TEST_F(PageParserTest, BaselineAngleChoosesRunTextBoxOrTextPath) {
    struct Case {
        double degrees;
        size_t runs, boxes, paths;
        float boxAngle;
    };
    // Counter-clockwise turns in user space; on the page, with y down, a
    // turn of -4 degrees has a baseline angle of 4.
    const Case cases[] = {
        {-4, 1, 0, 0, 0},   {4, 1, 0, 0, 0},     {-10, 0, 0, 1, 0},  {30, 0, 0, 1, 0},
        {-86, 0, 1, 0, 90}, {180, 0, 1, 0, 180}, {90, 0, 1, 0, 270},
    };
    for (const Case& c : cases) {
        scan(showText(turnedMatrix(c.degrees, 300, 400), "(A) Tj"));
        EXPECT_EQ(runs().size(), c.runs) << c.degrees;
        EXPECT_EQ(paths().size(), c.paths) << c.degrees;
        ASSERT_EQ(boxes().size(), c.boxes) << c.degrees;
        if (c.boxes) {
            EXPECT_FLOAT_EQ(boxes()[0]->textBoxInfo()->rotation, c.boxAngle) << c.degrees;
        }
    }
}

TEST_F(PageParserTest, TextTurnedAQuarterTurnFillsATextBox) {
    // Upwards text: a gap of a little over 3 points becomes three blanks, a
    // 5 point gap closes the box.
    scan(showText("0 1 -1 0 300 200", "[(A) -260 (B) -416.67 (C)] TJ"));
    const std::vector<QdDocxRunTextBox*> all = boxes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(boxTexts(all[0]), (std::vector<std::vector<std::string>>{{"A", "   B"}}));
    EXPECT_EQ(boxTexts(all[1]), (std::vector<std::vector<std::string>>{{"C"}}));
    const QdDocxTextBoxInfo& info = *all[0]->textBoxInfo();
    EXPECT_FLOAT_EQ(info.rotation, 270);
    EXPECT_NEAR(info.width, 12 + 10, 1e-3) << "the line pitch across the turned line, and room past it";
    EXPECT_NEAR(info.height, kWidthA + kWidthB + 10, 1e-2) << "the line's length and room";
    EXPECT_LT(all[0]->zIndex, all[1]->zIndex);
    EXPECT_TRUE(runs().empty());
}

TEST_F(PageParserTest, UpsideDownTextKeepsItsWordGaps) {
    scan(showText("-1 0 0 -1 300 400", "[(A) -333.33 (B)] TJ"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_FLOAT_EQ(boxes()[0]->textBoxInfo()->rotation, 180);
    EXPECT_EQ(boxTexts(boxes()[0]), (std::vector<std::vector<std::string>>{{"A", " B"}}));
}

TEST_F(PageParserTest, TextBoxClosedAfterTheDrawingKeepsItsFormDepth) {
    scan("/Fm1 Do", kLetter, showText("0 1 -1 0 300 200", "(AB) Tj"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0]->sourceTag, 1);
}

TEST_F(PageParserTest, TextAtOtherAnglesRunsAlongATextPath) {
    scan(showText(turnedMatrix(30, 200, 300), "(AB) Tj") + showText(turnedMatrix(60, 200, 100), "(A) Tj") +
         showText(turnedMatrix(45, 400, 100), "(ace) Tj") + showText(turnedMatrix(45, 400, 300), "(agy) Tj"));
    const std::vector<QdDocxRunTextPath*> all = paths();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_NEAR(all[2]->textPathInfo()->height, 0.5 * 12, 1e-3) << "short letters ink up to the x-height";
    EXPECT_NEAR(all[3]->textPathInfo()->height, (0.5 + 0.21) * 12, 1e-3) << "and descenders below the baseline";
    EXPECT_STREQ(all[0]->text()->UTF8String(), "AB");
    const QdDocxTextPathInfo& info = *all[0]->textPathInfo();
    EXPECT_NEAR(info.rotation, 330, 1e-3);
    EXPECT_NEAR(info.width, kWidthA + kWidthB, 1e-3);
    // The word processor stretches a path's text over its box: the box is
    // as high as capitals ink (0.7 em), centred over the baseline's middle.
    EXPECT_NEAR(info.height, 0.7 * 12, 1e-3);
    const double along = (kWidthA + kWidthB) / 2;
    const double up = 0.7 * 12 / 2;
    const double sine = 0.5;
    const double cosine = std::sqrt(3.0) / 2;
    const double pageHeight = parser->page->pageHeight();
    EXPECT_NEAR(info.x + info.width / 2, 200 + along * cosine - up * sine, 1e-2);
    EXPECT_NEAR(info.y + info.height / 2, pageHeight - 300 - along * sine - up * cosine, 1e-2);
    EXPECT_STREQ(all[1]->text()->UTF8String(), "A");
    EXPECT_NEAR(all[1]->textPathInfo()->rotation, 300, 1e-3);
    for (const QdDocxRunTextPath* path : all) EXPECT_FALSE(path->runProperties.italic) << "turned, not slanted";
}

// A turned label over a banner, and a mark painted over both: the label's
// box, or its path at other angles, is numbered among the pictures where
// the page drew it, so that the banner does not cover it.
TEST_F(PageParserTest, TurnedTextStacksAmongThePicturesAsDrawn) {
    const std::string banner = "0 0 1 rg 50 100 40 500 re f 0 0 1 rg 300 100 20 20 re f\n";
    const std::string mark = "1 0 0 rg 60 200 20 20 re f\n";
    for (const double degrees : {90.0, 30.0}) {
        scan(banner + showText(turnedMatrix(degrees, 78, 150), "(AB) Tj") + mark);
        ASSERT_EQ(parser->page->paths->count(), 3) << degrees;
        const auto* text = degrees == 90 ? static_cast<const QdDocxRunPict*>(boxes().at(0))
                                         : static_cast<const QdDocxRunPict*>(paths().at(0));
        const auto numberOf = [&](int32_t i) {
            return static_cast<const QdDocxRunPict*>(parser->page->paths->objectAtIndex(i))->drawingOrder;
        };
        EXPECT_GT(text->drawingOrder, numberOf(1)) << degrees;
        EXPECT_LT(text->drawingOrder, numberOf(2)) << degrees;
    }
}

// A text path keeps the blanks between its words, and parts words that
// only a move along the path sets apart; kerns inside a word and a change
// of size at a word's middle do not part it. The path is the first text of
// the page, where blanks at a line start are dropped.
TEST_F(PageParserTest, TextPathsKeepTheirWordGaps) {
    scan(showText(turnedMatrix(30, 100, 100),
                  "[(PDFM PDF) -400 (ci) -300 (aliquet) -300 (cur) -20 (s)] TJ /F1 14 Tf (us) Tj"));
    ASSERT_EQ(paths().size(), 1u);
    EXPECT_STREQ(paths()[0]->text()->UTF8String(), "PDFM PDF ci aliquet cursus");
}

// Each character once copied the whole text of its path, or measured the
// whole line of its text box again: lines this long took minutes. The
// characters are squeezed to half a percent of their width so that the
// line stays on the page.
TEST_F(PageParserTest, ALongTurnedLineIsGatheredWhole) {
    std::string line;
    for (int i = 0; i < 5000; ++i) line += "ABCDEFGHIJ";
    const std::string shown = "(" + line + ") Tj";

    scan(showText(turnedMatrix(30, 0, 0), shown, "/F1 4 Tf 0.5 Tz"));
    ASSERT_EQ(paths().size(), 1u);
    EXPECT_EQ(paths()[0]->text()->UTF8String(), line);
    EXPECT_NEAR(paths()[0]->textPathInfo()->rotation, 330, 1e-3);

    scan(showText("0 1 -1 0 300 0", shown, "/F1 4 Tf 0.5 Tz"));
    ASSERT_EQ(boxes().size(), 1u);
    const std::vector<std::vector<std::string>> paragraphs = boxTexts(boxes()[0]);
    ASSERT_EQ(paragraphs.size(), 1u);
    std::string boxed;
    for (const std::string& text : paragraphs[0]) boxed += text;
    EXPECT_EQ(boxed, line);
    EXPECT_EQ(paragraphs[0].size(), line.size()) << "one run per character";
}

TEST_F(PageParserTest, MostlyTurnedTextIsScannedAgainUpright) {
    std::string turned;
    for (int i = 0; i < 8; ++i) turned += showText("0 1 -1 0 " + std::to_string(100 + 20 * i) + " 100", "(ABCDE) Tj");
    open(turned + showText("1 0 0 1 100 700", "(ABCDEFGHIJ) Tj"));
    EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, false));
    EXPECT_EQ(parser->rotation, 90);
    EXPECT_FLOAT_EQ(parser->cropBox.width, 792);
    EXPECT_FLOAT_EQ(parser->cropBox.height, 612);
    EXPECT_EQ(parser->page->textBoxes->count(), 1) << "the formerly horizontal line";
    EXPECT_GT(parser->page->textRuns->count(), 0);
}

TEST_F(PageParserTest, FewTurnedRunsLeaveThePageAsItIs) {
    const std::string horizontal = showText("1 0 0 1 100 700", "(ABCDEFGHIJ) Tj");
    const std::string cases[] = {showText("0 1 -1 0 100 100", "(AB) Tj"),
                                 showText("0 1 -1 0 100 100", "(ABCDEFGHI) Tj") + horizontal};
    for (const std::string& content : cases) {
        open(content);
        EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, false));
        EXPECT_EQ(parser->rotation, 0);
        EXPECT_EQ(parser->page->textBoxes->count(), 1);
    }
}

// A diagram's labels turned every way, more of them upside down than any
// other way but fewer than the upright text, leave the page as it is: turned
// to its commonest box, the page came out upside down.
TEST_F(PageParserTest, LabelsTurnedEveryWayLeaveThePageAsItIs) {
    std::string content = showText("1 0 0 1 100 700", "(ABCDEFGHIJKLMNO) Tj");
    for (int i = 0; i < 4; ++i) content += showText("-1 0 0 -1 " + std::to_string(200 + 60 * i) + " 400", "(ABC) Tj");
    content += showText("0 1 -1 0 50 100", "(ABCDEFGHI) Tj") + showText("0 -1 1 0 550 500", "(ABCDEFGHI) Tj");
    open(content);
    EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, false));
    EXPECT_EQ(parser->rotation, 0);
}

TEST_F(PageParserTest, ParsePageAnswersForMissingAndCancelledPages) {
    open(showText("1 0 0 1 100 700", "(A) Tj"));
    EXPECT_FALSE(parser->parsePage(nullptr, 1, true, true, false));
    cancel = true;
    EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, false));
    ASSERT_NE(parser->page, nullptr);
    EXPECT_EQ(parser->page->textRuns->count(), 0);
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_text_test
