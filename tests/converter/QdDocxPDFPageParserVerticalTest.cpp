// Vertical writing: pages shown with a Type 0 font in Identity-V (a
// CIDFontType2 descendant without a font file, W2/DW2 metrics, a ToUnicode
// map to CJK characters) come out as text boxes of vertical flow whose
// paragraphs are the columns, right to left, each read top to bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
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
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfDocument.h"
#include "pdf/scanner/QdPdfScanner.h"

namespace qd_docx_pdf_page_parser_vertical_test {

namespace {

const char* const kSpace = "\xE3\x80\x80";

// The characters of the vertical font, CIDs 1, 2, ... in this order; the
// last three are half-width digits.
const std::vector<std::string> kCharacters = {"春", "眠", "不", "覚", "暁", "処", "聞", "啼", "鳥",
                                              "夜", "来", "風", "雨", "声", "花", "落", "知", "多",
                                              "少", "令", "和", "年", "2",  "0",  "1"};
constexpr int kFirstDigit = 23;
constexpr int kLastDigit = 25;

// The UTF-8 text cut into characters.
std::vector<std::string> charactersOf(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

// The text as a hex string of the font's two-byte codes.
std::string codes(const std::string& text) {
    std::string hex = "<";
    for (const std::string& character : charactersOf(text)) {
        int cid = 0;
        for (size_t i = 0; i < kCharacters.size(); ++i) {
            if (kCharacters[i] == character) cid = static_cast<int>(i) + 1;
        }
        char code[8];
        std::snprintf(code, sizeof code, "%04X", cid);
        hex += code;
    }
    return hex + ">";
}

std::string toUnicodeMap() {
    std::string map =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo <</Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0>> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
        std::to_string(kCharacters.size()) + " beginbfchar\n";
    for (size_t i = 0; i < kCharacters.size(); ++i) {
        const std::string& c = kCharacters[i];
        auto byte = [&](size_t k) { return static_cast<unsigned char>(c[k]); };
        const unsigned value =
            c.size() == 1 ? byte(0) : ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        char line[32];
        std::snprintf(line, sizeof line, "<%04X> <%04X>\n", static_cast<unsigned>(i + 1), value);
        map += line;
    }
    return map + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
}

// How the page's CJK font reads its codes: the Encoding of the Type 0 font
// and, when it names object 10, the dictionary entries and text of that
// CMap stream and of object 11, another one it may build on.
struct FontEncoding {
    std::string value = "/Identity-V";
    std::string cmapEntries;
    std::string cmapText;
    std::string parentText;
};

// A page with fonts /V1 (the vertical CJK font: full-width characters one
// em down, half-width digits half an em) and /H1 (Helvetica).
std::string verticalPagePdf(const std::string& content, const std::string& pageEntries,
                            const FontEncoding& encoding = {}) {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3, "<</Type /Page /Parent 2 0 R " + pageEntries +
                             " /Contents 4 0 R /Resources <</Font <</V1 5 0 R /H1 9 0 R>>>>>>");
    builder.addStream(4, "", content);
    builder.addObject(5, "<</Type /Font /Subtype /Type0 /BaseFont /MSMincho /Encoding " + encoding.value +
                             " /DescendantFonts [6 0 R] /ToUnicode 8 0 R>>");
    builder.addObject(6,
                      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /MSMincho /CIDSystemInfo "
                      "<</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor 7 0 R "
                      "/DW 1000 /W [" +
                          std::to_string(kFirstDigit) + " " + std::to_string(kLastDigit) +
                          " 500] /DW2 [880 -1000] /W2 [" + std::to_string(kFirstDigit) + " " +
                          std::to_string(kLastDigit) + " -500 250 880]>>");
    builder.addObject(7,
                      "<</Type /FontDescriptor /FontName /MSMincho /Flags 6 /FontBBox [0 -141 1000 859] "
                      "/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80>>");
    builder.addStream(8, "", toUnicodeMap());
    builder.addObject(9, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    builder.addStream(10, encoding.cmapEntries, encoding.cmapText);
    builder.addStream(11, "/Type /CMap", encoding.parentText);
    builder.addXRefTable("/Size 12 /Root 1 0 R");
    return builder.bytes();
}

// A text object of the vertical font at 20 points, starting at (x, y).
std::string verticalText(double x, double y, const std::string& shown) {
    std::ostringstream out;
    out << "BT /V1 20 Tf 1 0 0 1 " << x << " " << y << " Tm " << shown << " ET\n";
    return out.str();
}

// Three columns, 40 points apart, right to left; the middle one has a gap
// of one em after its second character.
const std::string kPoem = verticalText(400, 700,
                                       codes("春眠不覚暁") + " Tj -40 0 Td [" + codes("処処") + " 1000 " +
                                           codes("聞啼鳥") + "] TJ -40 0 Td " + codes("夜来風雨声") + " Tj");
const std::vector<std::string> kPoemColumns = {"春眠不覚暁", std::string("処処") + kSpace + "聞啼鳥", "夜来風雨声"};

const std::string kTitle = "BT /H1 14 Tf 1 0 0 1 72 760 Tm (Spring Dawn) Tj ET\n";
const std::string kFooter = "BT /H1 12 Tf 1 0 0 1 72 100 Tm (A poem in three columns.) Tj ET\n";

template <class T>
std::vector<T*> itemsOf(const QdArray* array) {
    std::vector<T*> items;
    for (QdObject* item : *array) items.push_back(static_cast<T*>(item));
    return items;
}

std::vector<QdDocxRunText*> paragraphRuns(QdDocxParagraph* paragraph) {
    auto* line = static_cast<QdDocxRunTextLine*>(paragraph->lines->objectAtIndex(0));
    return itemsOf<QdDocxRunText>(line->runs.get());
}

// The text of each paragraph of the box, in order.
std::vector<std::string> columnTexts(const QdDocxRunTextBox* box) {
    std::vector<std::string> columns;
    for (QdDocxParagraph* paragraph : itemsOf<QdDocxParagraph>(box->paragraphs.get())) {
        std::string text;
        for (const QdDocxRunText* run : paragraphRuns(paragraph)) text += run->text()->UTF8String();
        columns.push_back(text);
    }
    return columns;
}

std::vector<float> paragraphValues(const QdDocxRunTextBox* box, float QdDocxParagraphProperties::*field) {
    std::vector<float> values;
    for (QdDocxParagraph* paragraph : itemsOf<QdDocxParagraph>(box->paragraphs.get())) {
        values.push_back(paragraph->paragraphProperties.*field);
    }
    return values;
}

// The horizontal runs: text, left edge and baseline.
std::string horizontalRuns(const QdDocxPage* page) {
    std::ostringstream out;
    for (const QdDocxRunText* run : itemsOf<QdDocxRunText>(page->textRuns.get())) {
        out << run->text()->UTF8String() << "@" << run->leftX() << "," << run->baselineY() << " ";
    }
    return out.str();
}

// The reference tool's characters of page 1 in its reading order, with the
// middle of each one's box.
struct ReferenceChar {
    std::string text;
    float centreX, centreY;
};

std::string utf8Of(unsigned value) {
    std::string out;
    if (value < 0x80) return std::string(1, static_cast<char>(value));
    if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (value & 0x3F));
    return out;
}

std::vector<ReferenceChar> referenceChars(const std::filesystem::path& file) {
    const std::string command = "mutool draw -F stext -o - " + shellQuoted(file.string()) + " 1 2>/dev/null";
    std::vector<ReferenceChar> chars;
    std::istringstream lines(commandOutput(command));
    for (std::string line; std::getline(lines, line);) {
        float quad[8];
        const size_t at = line.find(" quad=\"");
        const size_t c = line.find(" c=\"");
        if (line.rfind("<char ", 0) != 0 || at == std::string::npos || c == std::string::npos) continue;
        if (std::sscanf(line.c_str() + at, " quad=\"%f %f %f %f %f %f %f %f\"", &quad[0], &quad[1], &quad[2], &quad[3],
                        &quad[4], &quad[5], &quad[6], &quad[7]) != 8) {
            continue;
        }
        std::string text = line.substr(c + 4, line.find('"', c + 4) - c - 4);
        unsigned value = 0;
        if (std::sscanf(text.c_str(), "&#x%x;", &value) == 1) text = utf8Of(value);
        const float left = std::min({quad[0], quad[2], quad[4], quad[6]});
        const float right = std::max({quad[0], quad[2], quad[4], quad[6]});
        const float top = std::min({quad[1], quad[3], quad[5], quad[7]});
        const float bottom = std::max({quad[1], quad[3], quad[5], quad[7]});
        chars.push_back({text, (left + right) / 2, (top + bottom) / 2});
    }
    return chars;
}

class VerticalWritingTest : public testing::Test {
protected:
    VerticalWritingTest() { useFontStore(); }

    void open(const std::string& content, const std::string& pageEntries = "/MediaBox [0 0 612 792]") {
        writeFile(folder / "page.pdf", verticalPagePdf(content, pageEntries, encoding));
        ASSERT_TRUE(
            openForPageParser(folder / "page.pdf", folder.path(), "docx", cancelHandle, nullptr, pdf, output, parser));
    }

    // The page model as the scan leaves it, before the layout.
    QdDocxPage* scan(const std::string& content) {
        open(content);
        parser->setupPageGeometry(pdf->getPage(1), 0);
        EXPECT_EQ(parser->scanPageIntoModel(pdf->getPage(1), 1, true, true, false), QdPdfScanDrawn);
        return parser->page;
    }

    // The laid-out page model.
    QdDocxPage* parse(const std::string& content, bool plainText = false) {
        open(content);
        EXPECT_TRUE(parser->parsePage(pdf->getPage(1), 1, true, true, plainText));
        return parser->page;
    }

    std::vector<QdDocxRunTextBox*> boxes() const { return itemsOf<QdDocxRunTextBox>(parser->page->textBoxes.get()); }

    FontEncoding encoding;
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    std::atomic<bool> cancel{false};
    const QdCancelHandle cancelHandle{&cancel};
    std::unique_ptr<QdPdfDocument> pdf;
    std::unique_ptr<QdDocxDocument> output;
    std::unique_ptr<QdDocxPDFPageParser> parser;
};

TEST_F(VerticalWritingTest, ColumnsBecomeParagraphsOfOneBoxRightToLeft) {
    const QdDocxPage* page = scan(kPoem);
    EXPECT_EQ(page->textRuns->count(), 0) << "no horizontal runs across the columns";
    ASSERT_EQ(boxes().size(), 1u);
    const QdDocxRunTextBox* box = boxes()[0];
    EXPECT_TRUE(box->verticalWriting);
    EXPECT_EQ(columnTexts(box), kPoemColumns);
    // The first column is one em wide, each next one 40 points on; the
    // middle column is the longest, six ems with its gap.
    const QdDocxTextBoxInfo& info = *box->textBoxInfo();
    EXPECT_FLOAT_EQ(info.rotation, 90);
    EXPECT_NEAR(info.x, 410, 1e-3) << "the right edge of the first column";
    EXPECT_NEAR(info.y, 92, 1e-3);
    EXPECT_NEAR(info.width, 100, 1e-3);
    EXPECT_NEAR(info.height, 120 + 10, 1e-3);
    EXPECT_EQ(paragraphValues(box, &QdDocxParagraphProperties::lineSpacing), (std::vector<float>{20, 40, 40}));
    EXPECT_EQ(paragraphValues(box, &QdDocxParagraphProperties::leftIndent), (std::vector<float>{0, 0, 0}));

    // Upright characters: not slanted, their size the font's, each cell one
    // em wide centred on the pen and one advance down from it.
    const std::vector<QdDocxRunText*> first = paragraphRuns(itemsOf<QdDocxParagraph>(box->paragraphs.get())[0]);
    ASSERT_EQ(first.size(), 5u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i]->runProperties.italic) << i;
        EXPECT_FLOAT_EQ(first[i]->runProperties.size, 20) << i;
        EXPECT_NEAR(first[i]->width, 20, 1e-3) << i;
        const QdRect cell = first[i]->textGeometry.bounds;
        EXPECT_NEAR(cell.x, 390, 1e-3) << i;
        EXPECT_NEAR(cell.y, 92 + 20 * static_cast<float>(i), 1e-3) << i;
        EXPECT_NEAR(cell.width, 20, 1e-3) << i;
        EXPECT_NEAR(cell.height, 20, 1e-3) << i;
    }
}

// An embedded CMap writes vertically when the CMap it builds on (its
// dictionary's UseCMap) does, or when its dictionary alone says so; a WMode
// in its own text has the last word.
TEST_F(VerticalWritingTest, AnEmbeddedCMapWritesAsWhatItBuildsOnOrItsDictionarySays) {
    const std::string begin = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n";
    const std::string identity =
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n1 begincidrange <0000> <FFFF> 0 endcidrange\n";
    const std::string end = "endcmap CMapName currentdict /CMap defineresource pop end end";
    const FontEncoding encodings[] = {
        {"10 0 R", "/Type /CMap /UseCMap 11 0 R", begin + end, begin + "/WMode 1 def\n" + identity + end},
        {"10 0 R", "/Type /CMap /WMode 1", begin + identity + end, ""},
    };
    for (const FontEncoding& given : encodings) {
        encoding = given;
        scan(kPoem);
        EXPECT_EQ(parser->page->textRuns->count(), 0) << given.cmapEntries;
        ASSERT_EQ(boxes().size(), 1u) << given.cmapEntries;
        EXPECT_EQ(columnTexts(boxes()[0]), kPoemColumns) << given.cmapEntries;
    }
    encoding = {"10 0 R", "/Type /CMap /WMode 1", begin + "/WMode 0 def\n" + identity + end, ""};
    scan(kPoem);
    EXPECT_TRUE(boxes().empty()) << "the text's WMode has the last word";
}

// A producer may set vertical Japanese in a horizontal font, placing each
// character right below the one before: the columns still read top to
// bottom, right to left, one paragraph of one box each. Lines of CJK text,
// even one of a single character above another, stay lines, and so does a
// small reading set right above its character.
TEST_F(VerticalWritingTest, CharactersOfAHorizontalFontSetOneBelowTheOtherFormColumns) {
    encoding.value = "/Identity-H";
    const std::vector<std::string> columns = {"春眠不覚暁", "処聞啼鳥", "夜来風雨声"};
    std::ostringstream content;
    content << "BT /V1 20 Tf ";
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::vector<std::string> characters = charactersOf(columns[i]);
        for (size_t j = 0; j < characters.size(); ++j) {
            content << "1 0 0 1 " << 390 - 40 * static_cast<int>(i) << " " << 683 - 20 * static_cast<int>(j) << " Tm "
                    << codes(characters[j]) << " Tj ";
        }
    }
    content << "ET\n";
    const std::string lines = "BT /V1 20 Tf 72 300 Td 30 TL " + codes("春") + " Tj T* " + codes("眠不覚") + " Tj ET\n" +
                              "BT /V1 10 Tf 77 220 Td " + codes("花") + " Tj /V1 20 Tf -5 -20 Td " + codes("落") +
                              " Tj ET\n";
    const QdDocxPage* page = scan(content.str() + lines);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(boxes()[0]->verticalWriting);
    EXPECT_EQ(columnTexts(boxes()[0]), columns);
    EXPECT_NEAR(boxes()[0]->textBoxInfo()->x, 410, 1e-3) << "the right edge of the first column";
    EXPECT_EQ(paragraphValues(boxes()[0], &QdDocxParagraphProperties::lineSpacing), (std::vector<float>{20, 40, 40}));
    EXPECT_EQ(horizontalRuns(page), "春@72,492 眠@72,522 不@92,522 覚@112,522 花@77,572 落@72,592 ");
}

TEST_F(VerticalWritingTest, ReadsInTheReferenceToolsOrderAndPlaces) {
    if (std::system("mutool -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no reference tool (mutool)";
    scan(kPoem);
    const std::vector<ReferenceChar> reference = referenceChars(folder / "page.pdf");
    ASSERT_EQ(boxes().size(), 1u);
    std::vector<const QdDocxRunText*> ours;
    for (QdDocxParagraph* paragraph : itemsOf<QdDocxParagraph>(boxes()[0]->paragraphs.get())) {
        for (const QdDocxRunText* run : paragraphRuns(paragraph)) ours.push_back(run);
    }
    ASSERT_EQ(ours.size(), reference.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        std::string text = ours[i]->text()->UTF8String();
        if (text.rfind(kSpace, 0) == 0) text = text.substr(3);
        EXPECT_EQ(text, reference[i].text) << i;
        const QdRect cell = ours[i]->textGeometry.bounds;
        EXPECT_NEAR(cell.x + cell.width / 2, reference[i].centreX, 0.01) << i;
        // The tool stands a font without a file on its own ascent.
        EXPECT_NEAR(cell.y + cell.height / 2, reference[i].centreY, 3) << i;
    }
}

TEST_F(VerticalWritingTest, GapsDownAColumnEndWordsAndLines) {
    struct Case {
        int gap;  // thousandths of an em, as TJ moves
        std::vector<std::string> columns;
        std::vector<float> indents;
    };
    const std::string two = std::string(kSpace) + kSpace;
    const Case cases[] = {
        {300, {"春眠"}, {0}},
        {1000, {std::string("春") + kSpace + "眠"}, {0}},
        {2000, {"春" + two + "眠"}, {0}},
        {6000, {"春", "眠"}, {0, 140}},
    };
    for (const Case& c : cases) {
        scan(verticalText(400, 700, "[" + codes("春") + " " + std::to_string(c.gap) + " " + codes("眠") + "] TJ"));
        ASSERT_EQ(boxes().size(), 1u) << c.gap;
        EXPECT_EQ(columnTexts(boxes()[0]), c.columns) << c.gap;
        EXPECT_EQ(paragraphValues(boxes()[0], &QdDocxParagraphProperties::leftIndent), c.indents) << c.gap;
    }
}

TEST_F(VerticalWritingTest, ColumnsStartingLowerOrHigherKeepTheirPlaceInTheBox) {
    // The second column starts one em lower, the third one em higher than
    // the first: the box's top is the third's, the others are indented.
    scan(verticalText(
        400, 700,
        codes("春眠不覚暁") + " Tj -40 -20 Td " + codes("処聞啼鳥夜") + " Tj -40 40 Td " + codes("来風雨声") + " Tj"));
    ASSERT_EQ(boxes().size(), 1u);
    const QdDocxRunTextBox* box = boxes()[0];
    EXPECT_EQ(columnTexts(box), (std::vector<std::string>{"春眠不覚暁", "処聞啼鳥夜", "来風雨声"}));
    EXPECT_EQ(paragraphValues(box, &QdDocxParagraphProperties::leftIndent), (std::vector<float>{20, 40, 0}));
    EXPECT_NEAR(box->textBoxInfo()->y, 72, 1e-3);
    EXPECT_NEAR(box->textBoxInfo()->height, 40 + 100 + 10, 1e-3) << "the lowest column's end and room";
}

TEST_F(VerticalWritingTest, TextThatDoesNotContinueTheColumnsStartsAnotherBox) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<std::string>> boxes;
    };
    const Case cases[] = {
        {"next column to the right",
         verticalText(400, 700, codes("春眠") + " Tj 40 0 Td " + codes("不覚") + " Tj"),
         {{"春眠"}, {"不覚"}}},
        {"next column far to the left",
         verticalText(400, 700, codes("春眠") + " Tj -120 0 Td " + codes("不覚") + " Tj"),
         {{"春眠"}, {"不覚"}}},
        {"back up the column",
         verticalText(400, 700, "[" + codes("春眠") + " -3000 " + codes("不覚") + "] TJ"),
         {{"春眠"}, {"不覚"}}},
        {"horizontal text between",
         verticalText(400, 700, codes("春眠") + " Tj") + kTitle + verticalText(360, 700, codes("不覚") + " Tj"),
         {{"春眠"}, {"不覚"}}},
        {"off the page", verticalText(-100, 700, codes("春眠") + " Tj"), {}},
    };
    for (const Case& c : cases) {
        scan(c.content);
        std::vector<std::vector<std::string>> found;
        for (const QdDocxRunTextBox* box : boxes()) {
            EXPECT_TRUE(box->verticalWriting) << c.name;
            found.push_back(columnTexts(box));
        }
        EXPECT_EQ(found, c.boxes) << c.name;
    }
}

TEST_F(VerticalWritingTest, HalfWidthDigitsBelongToTheirColumn) {
    scan(verticalText(400, 700, codes("令和20年") + " Tj -40 0 Td " + codes("春") + " Tj"));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(columnTexts(boxes()[0]), (std::vector<std::string>{"令和20年", "春"}));
    const std::vector<QdDocxRunText*> runs = paragraphRuns(itemsOf<QdDocxParagraph>(boxes()[0]->paragraphs.get())[0]);
    ASSERT_EQ(runs.size(), 5u);
    std::vector<float> widths;
    for (const QdDocxRunText* run : runs) widths.push_back(run->width);
    EXPECT_EQ(widths, (std::vector<float>{20, 20, 10, 10, 20})) << "half an em down for a digit";
    const QdRect digit = runs[2]->textGeometry.bounds;
    EXPECT_NEAR(digit.x + digit.width / 2, 400, 1e-3) << "centred in the column";
    EXPECT_NEAR(boxes()[0]->textBoxInfo()->height, 80 + 10, 1e-3);
}

TEST_F(VerticalWritingTest, HorizontalTextOnTheSamePageStaysAsItIs) {
    const std::string alone = horizontalRuns(scan(kTitle + kFooter));
    ASSERT_FALSE(alone.empty());
    // A horizontal title and footer around a vertical block, and a vertical
    // page with a horizontal title drawn after its columns.
    for (const std::string& content : {kTitle + kPoem + kFooter, kPoem + kTitle + kFooter}) {
        const QdDocxPage* page = scan(content);
        EXPECT_EQ(horizontalRuns(page), alone);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(columnTexts(boxes()[0]), kPoemColumns);
    }
}

TEST_F(VerticalWritingTest, AVerticalPageIsNotScannedAgainTurned) {
    std::string columns;
    for (int i = 0; i < 4; ++i) columns += verticalText(400 - 40 * i, 700, codes("春眠不覚暁処聞啼鳥") + " Tj");
    const QdDocxPage* page = parse(columns);
    EXPECT_EQ(parser->rotation, 0);
    EXPECT_EQ(page->textRuns->count(), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(columnTexts(boxes()[0]).size(), 4u);
}

TEST_F(VerticalWritingTest, AVerticalFontDrawnTurnedIsLeftToTurnedText) {
    scan("BT /V1 20 Tf 0 -1 1 0 300 400 Tm " + codes("春眠") + " Tj ET\n");
    for (const QdDocxRunTextBox* box : boxes()) EXPECT_FALSE(box->verticalWriting);
}

TEST_F(VerticalWritingTest, WrittenAsATextBoxWithVerticalFlowAndAsColumnsOfText) {
    QdDocxPage* page = parse(kPoem);
    const std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { page->writeDocxPart(writer); });
    EXPECT_TRUE(isWellFormedFragment(xml));
    const size_t flow = xml.find("<v:textbox style=\"layout-flow:vertical\"");
    ASSERT_NE(flow, std::string::npos) << xml;
    EXPECT_EQ(xml.find("<v:textbox", flow + 1), std::string::npos) << "one text box";
    // The paragraphs inside the box, each with the text of its runs.
    const size_t start = xml.find("<w:txbxContent>", flow);
    const size_t end = xml.find("</w:txbxContent>", start);
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> paragraphs;
    for (size_t at = xml.find("<w:p>", start); at < end; at = xml.find("<w:p>", at + 1)) {
        const size_t close = xml.find("</w:p>", at);
        std::string text;
        for (size_t t = xml.find("<w:t>", at); t < close; t = xml.find("<w:t>", t + 1)) {
            text += xml.substr(t + 5, xml.find("</w:t>", t) - t - 5);
        }
        paragraphs.push_back(text);
    }
    EXPECT_EQ(paragraphs, kPoemColumns);

    page = parse(kPoem, true);
    const std::string text = textFragment([&](QdTextFileWriter* writer) { page->writeTextPart(writer); });
    EXPECT_NE(text.find(kPoemColumns[0] + "\n" + kPoemColumns[1] + "\n" + kPoemColumns[2]), std::string::npos) << text;
}

}  // namespace

}  // namespace qd_docx_pdf_page_parser_vertical_test
