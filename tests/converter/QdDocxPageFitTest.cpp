// Each page of the PDF stays one page of the .docx: pages built here are
// converted as the front ends convert them, and the body of the package is
// read back for what decides where a word processor breaks pages.
#include <expat.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ExporterConversion.h"
#include "PdfFileBuilder.h"
#include "RecordingDelegate.h"
#include "TestFiles.h"
#include "converter/QdDocxPDFExporter.h"
#include "converter/QdPDFConverterMultiThread.h"
#include "converter/QdPageRange.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdGeometry.h"

namespace qd_docx_page_fit_test {

namespace fs = std::filesystem;

// A text run of a body paragraph: its size, its letter spacing per
// character (points), its text scale (percent) and its text.
struct BodyRun {
    float size = 0, spacing = 0, scale = 100;
    std::string text;
};

// A paragraph or table of the body (not one nested in a table or a text
// box), with what it asks of the page.
struct BodyBlock {
    bool isTable = false;
    float before = 0, after = 0, line = 0;  // points
    bool exactLine = false;
    // Negative where the paragraph runs into the right margin.
    float rightIndent = 0;
    bool columnBreak = false;
    std::string text;
    // A section break after the paragraph: whether the section it ends
    // starts a page, and its columns.
    bool endsSection = false;
    bool startsPage = false;
    int columns = 1;
    // The height of its pages between the top and bottom margins, points.
    float bodyHeight = 0;
    // The width of its pages and their right margin, points.
    float pageWidth = 0, marginRight = 0;
    std::vector<BodyRun> runs;
    // Pictures written in the block, in its cells too.
    int pictures = 0;
};

// Reads the top-level blocks of word/document.xml.
class BodyReader {
public:
    explicit BodyReader(const std::string& xml) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &BodyReader::start, &BodyReader::end);
        XML_SetCharacterDataHandler(parser, &BodyReader::characters);
        ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
    }

    bool ok = false;
    std::vector<BodyBlock> blocks;
    // The paragraphs of the cells of the body's tables, with their text
    // and right indent only.
    std::vector<BodyBlock> cellParagraphs;
    // The text of the whole body, text boxes too.
    std::string allText;
    // The style of every VML text box: its shape's, then its text's.
    std::vector<std::string> textBoxStyles;

private:
    static float points(const char* twips) { return twips ? static_cast<float>(atof(twips)) / 20.0f : 0.0f; }

    static const char* attribute(const char** attributes, const char* name) {
        for (int i = 0; attributes[i]; i += 2) {
            if (std::string(attributes[i]) == name) return attributes[i + 1];
        }
        return nullptr;
    }

    // The path below w:body, "p/pPr/spacing" and the like.
    std::string path() const {
        std::string joined;
        for (size_t i = 2; i < stack_.size(); ++i) joined += (i > 2 ? "/" : "") + stack_[i].substr(2);
        return joined;
    }

    static void start(void* data, const char* name, const char** attributes) {
        auto* self = static_cast<BodyReader*>(data);
        self->stack_.push_back(name);
        const std::string at = self->path();
        if (at == "p" || at == "tbl" || at == "sectPr") {
            self->blocks.push_back({});
            self->blocks.back().isTable = at == "tbl";
        }
        if (at.rfind("tbl/", 0) == 0 && at.size() > 5 && at.substr(at.size() - 5) == "/tc/p") {
            self->cellParagraphs.push_back({});
        } else if (!self->cellParagraphs.empty() && at.rfind("tbl/", 0) == 0 && at.size() > 13 &&
                   at.substr(at.size() - 13) == "/tc/p/pPr/ind") {
            self->cellParagraphs.back().rightIndent = points(attribute(attributes, "w:right"));
        }
        if (std::string(name) == "v:shape") {
            const char* type = attribute(attributes, "type");
            const char* style = attribute(attributes, "style");
            if (type && std::string(type) == "#_x0000_t202") self->textBoxStyles.push_back(style ? style : "");
        } else if (std::string(name) == "v:textbox" && !self->textBoxStyles.empty()) {
            const char* style = attribute(attributes, "style");
            if (style) self->textBoxStyles.back() += std::string(";") + style;
        }
        if (self->blocks.empty()) return;
        BodyBlock& block = self->blocks.back();
        // The body's last section properties stand on their own.
        const std::string section = at.rfind("p/pPr/", 0) == 0 ? at.substr(6) : at;
        if (at == "p/pPr/spacing") {
            block.before = points(attribute(attributes, "w:before"));
            block.after = points(attribute(attributes, "w:after"));
            block.line = points(attribute(attributes, "w:line"));
            const char* rule = attribute(attributes, "w:lineRule");
            block.exactLine = rule && std::string(rule) == "exact";
        } else if (at == "p/pPr/ind") {
            block.rightIndent = points(attribute(attributes, "w:right"));
        } else if (section == "sectPr") {
            block.endsSection = true;
            block.startsPage = true;
        } else if (section == "sectPr/type") {
            const char* type = attribute(attributes, "w:val");
            block.startsPage = !type || std::string(type) != "continuous";
        } else if (section == "sectPr/pgSz") {
            block.bodyHeight = points(attribute(attributes, "w:h"));
            block.pageWidth = points(attribute(attributes, "w:w"));
        } else if (section == "sectPr/pgMar") {
            block.bodyHeight -= points(attribute(attributes, "w:top")) + points(attribute(attributes, "w:bottom"));
            block.marginRight = points(attribute(attributes, "w:right"));
        } else if (section == "sectPr/cols") {
            const char* count = attribute(attributes, "w:num");
            block.columns = count ? atoi(count) : 1;
        } else if (at == "p/r") {
            block.runs.push_back({});
        } else if (std::string(name) == "w:pict" || std::string(name) == "w:drawing") {
            ++block.pictures;
        } else if (at == "p/r/rPr/sz") {
            block.runs.back().size = points(attribute(attributes, "w:val")) * 10.0f;
        } else if (at == "p/r/rPr/spacing") {
            block.runs.back().spacing = points(attribute(attributes, "w:val"));
        } else if (at == "p/r/rPr/w") {
            block.runs.back().scale = static_cast<float>(atof(attribute(attributes, "w:val")));
        } else if (at == "p/r/br") {
            const char* type = attribute(attributes, "w:type");
            block.columnBreak = block.columnBreak || (type && std::string(type) == "column");
        }
    }

    static void end(void* data, const char*) { static_cast<BodyReader*>(data)->stack_.pop_back(); }

    static void characters(void* data, const char* text, int length) {
        auto* self = static_cast<BodyReader*>(data);
        const std::string at = self->path();
        if (!self->blocks.empty() && at == "p/r/t") {
            self->blocks.back().text.append(text, length);
            if (!self->blocks.back().runs.empty()) self->blocks.back().runs.back().text.append(text, length);
        }
        if (!self->cellParagraphs.empty() && at.rfind("tbl/", 0) == 0 && at.size() > 9 &&
            at.substr(at.size() - 9) == "/tc/p/r/t")
            self->cellParagraphs.back().text.append(text, length);
        if (self->stack_.back() == "w:t") self->allText.append(text, length);
    }

    std::vector<std::string> stack_;
};

std::string twoDecimals(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    return text;
}

class PageFitTest : public testing::Test, protected ExporterConversion {
protected:
    // The body blocks of the pages converted to a .docx.
    std::vector<BodyBlock> convert(int pageCount, const std::function<std::string(int)>& content) {
        return convertPdf(pagesOfContent(pageCount, content), pageCount);
    }

    // The body blocks of a PDF file's pages converted to a .docx.
    std::vector<BodyBlock> convertPdf(const std::string& pdf, int pageCount) { return readPdf(pdf, pageCount).blocks; }

    // The body of a PDF file's pages converted to a .docx.
    BodyReader readPdf(const std::string& pdf, int pageCount) {
        const fs::path source = folder / "source.pdf";
        const fs::path output = folder / "out.docx";
        writeFile(source, pdf);
        std::vector<int32_t> pages;
        for (int page = 1; page <= pageCount; ++page) pages.push_back(page);
        ExporterConversion::convert(source, pages, "docx", output);
        EXPECT_TRUE(delegate.end().succeeded) << delegate.end().message;
        const fs::path extracted = folder / "document.xml";
        const std::string command = "unzip -p " + shellQuoted(output.string()) + " word/document.xml >" +
                                    shellQuoted(extracted.string()) + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        BodyReader reader(readFile(extracted));
        EXPECT_TRUE(reader.ok);
        return reader;
    }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

std::string shown(float x, float y, float size, const std::string& text) {
    return "BT /F1 " + twoDecimals(size) + " Tf " + twoDecimals(x) + " " + twoDecimals(y) + " Td (" + text +
           ") Tj ET\n";
}

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit",  "amet", "consectetur", "adipiscing",
                              "elit",  "sed",   "do",    "eius", "mod",  "tempor"};

// Line `index` of a column of body text, seven words.
std::string wordsOfLine(int index) {
    std::string line;
    for (int word = 0; word < 7; ++word) {
        if (word > 0) line += " ";
        line += kWords[(index * 3 + word) % 13];
    }
    return line;
}

// A title across the page above two columns of text.
std::string titleOverColumns(int lines) {
    std::string content = shown(72, 720, 20, "A Heading Across The Whole Width Of The Article");
    for (int column = 0; column < 2; ++column) {
        for (int i = 0; i < lines; ++i)
            content += shown(column == 0 ? 72 : 320, 680 - 14 * i, 10, wordsOfLine(i + column));
    }
    return content;
}

// A ruled table of two rows and two columns with its top at `top`.
std::string ruledTable(float top) {
    const float bottom = top - 60, middle = top - 30, left = 72, right = 540, centre = 306;
    std::string content = "0.5 w\n";
    for (const float y : {top, middle, bottom})
        content +=
            twoDecimals(left) + " " + twoDecimals(y) + " m " + twoDecimals(right) + " " + twoDecimals(y) + " l S\n";
    for (const float x : {left, centre, right})
        content +=
            twoDecimals(x) + " " + twoDecimals(top) + " m " + twoDecimals(x) + " " + twoDecimals(bottom) + " l S\n";
    content += shown(80, top - 20, 10, "Name") + shown(314, top - 20, 10, "Value");
    content += shown(80, middle - 20, 10, "Size") + shown(314, middle - 20, 10, "Large");
    return content;
}

// A title across the page above two columns, the left one opening with a
// heading lower than the right one's first line, and a page number at the
// foot of the page.
std::string titleOverUnevenColumns(int page) {
    std::string content = shown(72, 740, 20, "A Heading Across The Whole Width Of The Article");
    content += shown(72, 694, 16, "Section title");
    for (int i = 0; i < 44; ++i) content += shown(72, 666 - 14 * i, 10, wordsOfLine(i));
    for (int i = 0; i < 47; ++i) content += shown(320, 708 - 14 * i, 10, wordsOfLine(i + 1));
    return content + shown(290, 30, 9, "Page " + std::to_string(page));
}

// A page of text in /F1, a font of two-byte codes whose advances are all
// 1000 and whose map gives each of `characters` as its own code.
std::string pageOfWideCodes(const std::string& content, const std::vector<char32_t>& characters) {
    std::string map;
    for (const char32_t character : characters) {
        char line[32];
        snprintf(line, sizeof line, "<%04X> <%04X>\n", static_cast<unsigned>(character),
                 static_cast<unsigned>(character));
        map += line;
    }
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R>>", content);
    builder.addObject(5,
                      "<</Type /Font /Subtype /Type0 /BaseFont /GridTest /Encoding /Identity-H"
                      " /DescendantFonts [6 0 R] /ToUnicode 8 0 R>>");
    builder.addObject(6,
                      "<</Type /Font /Subtype /CIDFontType2 /BaseFont /GridTest /CIDSystemInfo"
                      " <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor 7 0 R /DW 1000>>");
    builder.addObject(7,
                      "<</Type /FontDescriptor /FontName /GridTest /Flags 4 /FontBBox [0 -120 1000 880]"
                      " /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80>>");
    builder.addStream(8, "",
                      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test-UCS def"
                      " /CMapType 2 def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                          std::to_string(characters.size()) + " beginbfchar\n" + map +
                          "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end");
    builder.addXRefTable("/Size 9 /Root 1 0 R");
    return builder.bytes();
}

// A page 200 by 360 points of text in /F1, a font whose capitals advance by
// three thousandths of an em and whose small letters and blank by half of
// one: signs placed one by one, as a font of a script the encoding does not
// know draws them.
std::string pageOfPlacedSigns(const std::string& content) {
    std::string widths = "500";
    for (int code = 33; code <= 122; ++code) widths += code >= 'A' && code <= 'Z' ? " 3" : " 500";
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R>>", content, "0 0 200 360");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /PlacedSigns /FirstChar 32 /LastChar 122 /Widths [" +
                             widths + "] /FontDescriptor 6 0 R>>");
    builder.addObject(6,
                      "<</Type /FontDescriptor /FontName /PlacedSigns /Flags 32 /FontBBox [0 -250 1000 750]"
                      " /ItalicAngle 0 /Ascent 750 /Descent -250 /CapHeight 700 /StemV 80>>");
    builder.addXRefTable("/Size 7 /Root 1 0 R");
    return builder.bytes();
}

// A page of Letter size that shows a grey picture over the whole of it,
// then draws `content` with /F1 in Helvetica: a scanned page, where the
// content is its layer of searchable text.
std::string scannedPage(const std::string& content) {
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R>> /XObject <</Scan 6 0 R>>", "q 612 0 0 792 0 0 cm /Scan Do Q\n" + content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    builder.addStream(6,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                      std::string(4, '\xC0'));
    builder.addXRefTable("/Size 7 /Root 1 0 R");
    return builder.bytes();
}

// A page of Letter size that draws `content` with /F1 in Helvetica and /F2
// in the Symbol font, whose own encoding gives the pieces of tall
// parentheses (E6 to E8 the left ones, F6 to F8 the right ones).
std::string pageWithSymbolFont(const std::string& content) {
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R /F2 6 0 R>>", content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    builder.addObject(6, "<</Type /Font /Subtype /Type1 /BaseFont /Symbol>>");
    builder.addXRefTable("/Size 7 /Root 1 0 R");
    return builder.bytes();
}

// The first paragraph of every section of several columns.
std::vector<BodyBlock> columnTops(const std::vector<BodyBlock>& blocks) {
    std::vector<BodyBlock> tops;
    size_t start = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].endsSection) continue;
        if (blocks[i].columns > 1) tops.push_back(blocks[start]);
        start = i + 1;
    }
    return tops;
}

// Sections after the document's first that start a page.
int sectionsStartingPages(const std::vector<BodyBlock>& blocks) {
    int count = 0;
    bool first = true;
    for (const BodyBlock& block : blocks) {
        if (!block.endsSection) continue;
        if (!first && block.startsPage) ++count;
        first = false;
    }
    return count;
}

// A page with a ruled grid of three rows of 30 points and three columns
// of 60 under a line of text, and the image /Im1 drawn at `picture`
// (its lower left corner in page space, its width and height).
std::string pageOfGridAndPicture(QdRect picture) {
    std::string content = shown(72, 720, 12, "A drawing of ruled lines") + "0.5 w\n";
    for (int row = 0; row <= 3; ++row) {
        const std::string y = twoDecimals(650 - 30 * static_cast<float>(row));
        content += "72 " + y + " m 252 " + y + " l S\n";
    }
    for (int column = 0; column <= 3; ++column) {
        const std::string x = twoDecimals(72 + 60 * static_cast<float>(column));
        content += x + " 650 m " + x + " 560 l S\n";
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            content += shown(78 + 60 * static_cast<float>(column), 632 - 30 * static_cast<float>(row), 9,
                             kWords[row * 3 + column]);
    }
    content += "q " + twoDecimals(picture.width) + " 0 0 " + twoDecimals(picture.height) + " " +
               twoDecimals(picture.x) + " " + twoDecimals(picture.y) + " cm /Im1 Do Q\n";
    content += shown(72, 500, 12, "Text under the drawing");
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R>> /XObject <</Im1 6 0 R>>", content);
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    builder.addStream(6,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB"
                      " /BitsPerComponent 8",
                      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12));
    builder.addXRefTable("/Size 7 /Root 1 0 R");
    return builder.bytes();
}

// A picture drawn over a ruled grid, and whether it belongs in a cell.
struct PictureOverGrid {
    const char* name;
    QdRect picture;
    bool inTable;
};

void PrintTo(const PictureOverGrid& item, std::ostream* out) {
    *out << item.name;
}

class PictureOverGridTest : public PageFitTest, public testing::WithParamInterface<PictureOverGrid> {};

TEST_P(PictureOverGridTest, APictureStaysInACellOnlyWhenItFitsTheCell) {
    // A word processor keeps a picture anchored in a cell inside the cell: a
    // fill drawn over several cells of a figure whose lines were taken for
    // a table grows the row it is given to, and the page with it.
    const PictureOverGrid& item = GetParam();
    const std::vector<BodyBlock> blocks = convertPdf(pageOfGridAndPicture(item.picture), 1);
    int tables = 0, inTables = 0, elsewhere = 0;
    for (const BodyBlock& block : blocks) {
        tables += block.isTable;
        (block.isTable ? inTables : elsewhere) += block.pictures;
    }
    ASSERT_EQ(tables, 1) << "the grid is a table";
    EXPECT_EQ(inTables, item.inTable ? 1 : 0);
    EXPECT_EQ(elsewhere, item.inTable ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(PageFit, PictureOverGridTest,
                         testing::Values(PictureOverGrid{"InsideTheMiddleCell", {140, 595, 40, 20}, true},
                                         PictureOverGrid{"DownOverEveryRow", {140, 555, 20, 100}, false},
                                         PictureOverGrid{"AcrossEveryColumn", {66, 595, 190, 20}, false}),
                         [](const testing::TestParamInfo<PictureOverGrid>& info) { return info.param.name; });

// A line of a formula's pieces that ends the left column of two at its
// right edge, and the least room past that edge it must have.
struct FormulaAtColumnEdge {
    const char* name;
    std::string pieces;
    float leastRoom;
};

void PrintTo(const FormulaAtColumnEdge& item, std::ostream* out) {
    *out << item.name;
}

class FormulaAtColumnEdgeTest : public PageFitTest, public testing::WithParamInterface<FormulaAtColumnEdge> {};

TEST_P(FormulaAtColumnEdgeTest, HasRoomPastTheColumnsEdge) {
    // Without room past the column's edge a font a little wider wrapped the
    // line at every blank, one piece to a line, and the page's last lines
    // onto a page of their own. A superscript drawn over a subscript joins
    // their letter's line and stands beside the subscript in a line of text:
    // the line takes their overlap on top.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        std::string content = shown(72, 720, 20, "A Heading Across The Whole Width Of The Article");
        for (int i = 0; i < 12; ++i) content += shown(72, 680 - 14 * i, 10, wordsOfLine(i));
        for (int i = 0; i < 16; ++i) content += shown(320, 680 - 14 * i, 10, wordsOfLine(i + 1));
        return content + GetParam().pieces;
    });
    int multiColumn = 0;
    for (const BodyBlock& block : blocks) multiColumn += block.endsSection && block.columns > 1;
    ASSERT_GE(multiColumn, 1) << "the page is laid out in columns";
    int lines = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.find("f(x)") == std::string::npos) continue;
        ++lines;
        EXPECT_LE(block.rightIndent, -GetParam().leastRoom) << block.text;
    }
    EXPECT_EQ(lines, 1);
}

INSTANTIATE_TEST_SUITE_P(
    PageFit, FormulaAtColumnEdgeTest,
    testing::Values(FormulaAtColumnEdge{"PiecesPlacedApart",
                                        shown(72, 496, 10, "f(x) =") + shown(150, 496, 10, "a + b") +
                                            shown(270, 496, 10, "c + d"),
                                        1.0f},
                    FormulaAtColumnEdge{"ScriptsOverEachOther",
                                        shown(72, 496, 10, "f(x) =") + shown(150, 496, 10, "a + T") +
                                            shown(174.5f, 500.5f, 7, "1") + shown(173.1f, 493.3f, 7, "s") +
                                            shown(270, 496, 10, "c + d"),
                                        3.5f}),
    [](const testing::TestParamInfo<FormulaAtColumnEdge>& info) { return info.param.name; });

TEST_F(PageFitTest, ColumnsUnderATitleStayOnTheTitlesPage) {
    // A table in the free space under the columns ends them with a break of
    // their own; only the second page may start one.
    const std::vector<BodyBlock> blocks = convert(
        2, [](int page) { return page == 1 ? titleOverColumns(30) + ruledTable(230) : shown(72, 700, 12, "Next"); });
    int multiColumn = 0;
    for (const BodyBlock& block : blocks) multiColumn += block.endsSection && block.columns > 1;
    ASSERT_GE(multiColumn, 1) << "the page is laid out in columns";
    EXPECT_EQ(sectionsStartingPages(blocks), 1);
}

TEST_F(PageFitTest, TheSpaceAboveColumnsLowersOnlyTheFirstColumn) {
    // Space before the first paragraph of a section lowers all of its
    // columns, and the page number with them onto a page of its own.
    const std::vector<BodyBlock> blocks = convert(2, titleOverUnevenColumns);
    const std::vector<BodyBlock> tops = columnTops(blocks);
    ASSERT_EQ(tops.size(), 2u) << "each page is laid out in columns";
    for (const BodyBlock& top : tops) EXPECT_LE(top.before, 1.0f) << top.text;
}

TEST_F(PageFitTest, SectionsEndInNoSpaceAboveAFooter) {
    // Text down to a footer line near the foot of the page, as on the pages
    // of an invoice. The empty paragraphs that end sections were formatted
    // as the line above them: the one ending the page went onto a page of
    // its own, and on the second page the one ending the page's first
    // section lowered the footer by a line.
    const std::vector<BodyBlock> blocks = convert(2, [](int page) {
        std::string content = shown(72, 740, 16, "Invoice");
        for (int i = 0; i < 46; ++i) content += shown(72, 712 - 14 * static_cast<float>(i), 10, wordsOfLine(i));
        return content + shown(72, 14, 9, "Acme Supplies") +
               shown(480, 14, 9, "Page " + std::to_string(page) + " of 2");
    });
    int breaks = 0;
    for (const BodyBlock& block : blocks) {
        if (!block.endsSection || block.isTable) continue;
        ++breaks;
        EXPECT_EQ(block.text, "");
        EXPECT_LE(block.before + block.after + block.line, 1.0f);
    }
    EXPECT_GE(breaks, 2);
}

TEST_F(PageFitTest, SectionsEndInAParagraphWithoutIndents) {
    // The word processor gives the first paragraph of a section the indents
    // of the paragraph that ends the section before it, where it leaves
    // them unsaid: a right indent copied from the last line of the columns
    // narrowed the text under them.
    // The right column ends in a paragraph narrower than the column.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        std::string content = shown(72, 720, 20, "A Heading Across The Whole Width Of The Article");
        for (int i = 0; i < 12; ++i) content += shown(72, 680 - 14 * i, 10, wordsOfLine(i));
        for (int i = 0; i < 8; ++i) content += shown(320, 680 - 14 * i, 10, wordsOfLine(i + 1));
        content += shown(320, 546, 10, "lorem ipsum dolor sit amet") +
                   shown(320, 532, 10, "consectetur adipiscing elit") + shown(320, 518, 10, "sed do eius mod tempor");
        for (int i = 0; i < 4; ++i) content += shown(72, 480 - 14 * i, 10, wordsOfLine(i) + " " + wordsOfLine(i + 1));
        return content;
    });
    int breaks = 0;
    for (const BodyBlock& block : blocks) {
        if (!block.endsSection || block.isTable) continue;
        ++breaks;
        EXPECT_EQ(block.rightIndent, 0.0f) << "a section's closing paragraph";
    }
    EXPECT_GE(breaks, 2);
}

TEST_F(PageFitTest, ALineDrawnDownToThePageEdgeStaysOnThePage) {
    // A page 300 by 144 points whose only line stands on its bottom edge:
    // the line's glyphs end on the page, a line of its pitch below its top
    // did not, and the line went onto a page of its own.
    PdfFileBuilder builder;
    addOnePage(builder, "/Font <</F1 5 0 R>>", "BT /F1 18 Tf 0 0 Td (Hello World) Tj ET\n", "0 0 300 144");
    builder.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding>>");
    builder.addXRefTable("/Size 6 /Root 1 0 R");
    const std::vector<BodyBlock> blocks = convertPdf(builder.bytes(), 1);
    float height = 0;
    float bodyHeight = 0;
    for (const BodyBlock& block : blocks) {
        height += block.before + block.line + block.after;
        if (block.endsSection) bodyHeight = block.bodyHeight;
    }
    ASSERT_GT(bodyHeight, 0);
    EXPECT_LE(height, bodyHeight);
}

TEST_F(PageFitTest, FinePrintKeepsItsOwnLinePitch) {
    // Lines of 3-point text 3.5 points apart: written at a taller pitch they
    // would push the rest of the page onto another.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        std::string content = shown(72, 740, 12, "Fine print");
        for (int i = 0; i < 190; ++i) content += shown(72, 720 - 3.5f * static_cast<float>(i), 3, wordsOfLine(i));
        return content + shown(290, 30, 9, "Page 1");
    });
    int finePrint = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.find("lorem") == std::string::npos) continue;
        ++finePrint;
        EXPECT_TRUE(block.exactLine);
        EXPECT_LE(block.line, 3.5f) << block.text;
    }
    EXPECT_GE(finePrint, 1);
}

TEST_F(PageFitTest, CondensedTextIsNarrowedWhereLetterSpacingCannotReach) {
    // Text drawn at half its width: a word processor condenses a character
    // by a sixth of its size at most, and the line it would widen wraps onto
    // one more than the page has.
    const std::vector<BodyBlock> blocks = convert(
        1, [](int) { return "BT /F1 20 Tf 50 Tz 72 700 Td (" + wordsOfLine(0) + " " + wordsOfLine(1) + ") Tj ET\n"; });
    int narrowed = 0;
    for (const BodyBlock& block : blocks) {
        for (const BodyRun& run : block.runs) {
            if (!(run.size > 0)) continue;
            EXPECT_GE(run.spacing, -run.size / 6.0f - 0.05f) << block.text;
            narrowed += run.scale < 100.0f;
        }
    }
    EXPECT_GE(narrowed, 1);
}

TEST_F(PageFitTest, AHeadingsShadowTakesNoRoomAndNoLessThanNone) {
    // A white copy of a shaded heading drawn under it as its shadow is written
    // at the narrowest text scale; condensed further, the run would be
    // narrower than nothing, and a word processor wraps the heading then.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        return "0.75 0.83 0.92 rg 50 690 500 32 re f 1 1 1 rg " + shown(72, 699.25f, 20, "1. ") + "0 0 0 rg " +
               shown(72, 700, 20, "1.") + "1 1 1 rg " + shown(90, 699.25f, 20, "Contents") + "0 0 0 rg " +
               shown(90, 700, 20, "Contents") + shown(72, 600, 10, wordsOfLine(0));
    });
    int narrowed = 0;
    for (const BodyBlock& block : blocks) {
        for (const BodyRun& run : block.runs) {
            if (!(run.size > 0) || run.scale >= 100.0f) continue;
            ++narrowed;
            if (run.scale <= 1.0f) EXPECT_GE(run.spacing, 0.0f) << block.text;
        }
    }
    EXPECT_GE(narrowed, 1);
}

TEST_F(PageFitTest, ABlankBetweenRunsTakesNoShareOfALinesSlack) {
    // The middle line of a paragraph ends a little short of the others and
    // is drawn in two pieces a blank apart: the blank written between them
    // is one character, and condensed by a whole run's share of the line's
    // slack it shrank to nothing, and the two words it parts ran together.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        return shown(72, 700, 10, "lorem ipsum dolor sit amet consectetur adipiscing") +
               "BT /F1 10 Tf 72 688 Td [(lorem ipsum ) 5 (dolor) -278 (sit amet consectetur adipiscin)] TJ ET\n" +
               shown(72, 676, 10, "elit sed do");
    });
    int blanks = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.find("adipiscin ") == std::string::npos) continue;
        for (const BodyRun& run : block.runs) {
            if (run.text != " ") continue;
            ++blanks;
            EXPECT_EQ(run.scale, 100.0f) << block.text;
            EXPECT_GT(run.spacing, -0.5f) << block.text;
        }
    }
    EXPECT_GE(blanks, 1);
}

TEST_F(PageFitTest, ALineAtTheRightMarginHasRoomToSpare) {
    // The widest line of the page sets the right margin to within a point of
    // its end: a font a little wider wraps its last word onto a line, and the
    // page's foot onto a page, of their own.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        return shown(140, 700, 12, wordsOfLine(0) + " " + wordsOfLine(1)) + shown(140, 600, 12, "A shorter line");
    });
    int reaching = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.find("lorem") == std::string::npos) continue;
        ++reaching;
        EXPECT_LE(block.rightIndent, -2.0f) << block.text;
    }
    EXPECT_EQ(reaching, 1);
}

TEST_F(PageFitTest, ALineOfCondensedRunsHasRoomForItsRunEnds) {
    // A word processor tests a line's fit without the letter spacing of
    // each run's last character: words of several colours, each a run
    // condensed by a point and a half, measure wider than they are drawn,
    // and the last one wraps onto a line, and the page's foot onto a page,
    // of their own.
    const std::vector<BodyBlock> blocks = convert(1, [](int) {
        std::string line = "BT /F1 20 Tf -1.5 Tc 72 700 Td ";
        const char* const colours[] = {"1 0 0", "0 0 1", "0 0.5 0", "0.5 0 0.5", "0 0.5 0.5", "0.5 0.5 0"};
        for (int word = 0; word < 6; ++word)
            line += std::string(colours[word]) + " rg (" + kWords[word + 2] + (word < 5 ? " " : "") + ") Tj ";
        return line + "ET\n" + shown(72, 600, 12, "A shorter line");
    });
    int condensed = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.find("dolor") == std::string::npos) continue;
        float runEnds = 0;
        for (const BodyRun& run : block.runs) runEnds += std::max(0.0f, -run.spacing);
        ASSERT_GT(runEnds, 0.0f) << "the runs are condensed";
        ++condensed;
        EXPECT_LE(block.rightIndent, -runEnds) << block.text;
    }
    EXPECT_EQ(condensed, 1);
}

TEST_F(PageFitTest, AWrappedParagraphHasNoRoomForTheWordsItWrapped) {
    // Lines of Helvetica at 12 points whose next line's first word stands a
    // few points beyond the end of the longest line: with room to spare past
    // the longest line, a word processor pulls that word up, and every line
    // after runs differently. Left-aligned, the second line ends 2.7 points
    // short of taking "mmmmmi"; justified, both full lines end together and
    // "i" would take 6 points.
    const float m = 9.996f, blank = 3.336f, i = 2.664f;
    const float longest = 72 + 40 * m + 7 * blank;
    const std::string five = "mmmmm";
    std::string first = five, second = five;
    for (int word = 1; word < 8; ++word) first += " " + five;
    for (int word = 1; word < 7; ++word) second += " " + five;
    // The word spacing that sets the second line as wide as the first.
    const float spread = (longest - (72 + 35 * m + 6 * blank)) / 6;
    const struct {
        const char* name;
        std::string content;
        float tightest;
    } cases[] = {
        {"left-aligned", shown(72, 700, 12, first) + shown(72, 686, 12, second) + shown(72, 672, 12, five + "i mmm"),
         72 + 35 * m + 6 * blank + blank + 5 * m + i},
        {"justified",
         shown(72, 700, 12, first) + "BT " + twoDecimals(spread) + " Tw /F1 12.00 Tf 72.00 686.00 Td (" + second +
             ") Tj ET\n" + shown(72, 672, 12, "i mmmmmi"),
         longest + blank + i},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BodyBlock> blocks = convert(1, [&](int) { return c.content; });
        ASSERT_FALSE(blocks.empty());
        const BodyBlock& section = blocks.back();
        ASSERT_TRUE(section.endsSection);
        int wrapped = 0;
        for (const BodyBlock& block : blocks) {
            if (block.text.find("mmmmmi") == std::string::npos) continue;
            ++wrapped;
            ASSERT_NE(block.text.find(first), std::string::npos) << "the lines form one paragraph";
            const float reach = section.pageWidth - section.marginRight - block.rightIndent;
            EXPECT_GE(reach, longest) << block.text;
            EXPECT_LT(reach, c.tightest) << block.text;
        }
        EXPECT_EQ(wrapped, 1);
    }
}

TEST_F(PageFitTest, ALineStartingWithASlashMayEndTheLineBefore) {
    // A word processor breaks no line before a slash, a closing bracket or
    // most stops, not even after a blank: joined into one paragraph, the
    // line before one that starts so (a listing's comments) ran on into it
    // and wrapped its own last word. The break given there still counts as
    // the line's end: the paragraph leaves no room for "/mmmm" on it, though
    // the long word after the second line would leave plenty.
    const float m = 9.996f, blank = 3.336f, slash = 3.336f;
    const std::string five = "mmmmm";
    std::string full = five;
    for (int word = 1; word < 8; ++word) full += " " + five;
    const float longest = 72 + 40 * m + 7 * blank;
    const std::string slashed = "/" + full.substr(1);
    const std::vector<BodyBlock> blocks = convert(1, [&](int) {
        return shown(72, 700, 12, full) + shown(72, 686, 12, slashed) + shown(72, 672, 12, "mmmmmmmmmmmmmmm mmm");
    });
    ASSERT_FALSE(blocks.empty());
    const BodyBlock& section = blocks.back();
    int joined = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.find(slashed) == std::string::npos) continue;
        ++joined;
        EXPECT_NE(block.text.find(full + " \u200B" + slashed), std::string::npos) << block.text;
        const float reach = section.pageWidth - section.marginRight - block.rightIndent;
        EXPECT_GE(reach, longest) << block.text;
        EXPECT_LT(reach, longest + blank + slash + 4 * m) << block.text;
    }
    EXPECT_EQ(joined, 1);
}

TEST_F(PageFitTest, KoreanLinesEndWhereThePageEndsThem) {
    // Hangul words are parted by blanks, and a word processor breaks Hangul
    // only where it may: a paragraph whose lines end inside words runs each
    // line on into the next one's first syllables, and wraps elsewhere.
    std::vector<char32_t> characters = {U' '};
    for (char32_t syllable = 0xAC00; syllable < 0xAC00 + 40; ++syllable) characters.push_back(syllable);
    // Words of five syllables, a line of thirty characters: every line
    // starts and ends inside a word.
    std::vector<std::u32string> lines;
    std::u32string text;
    for (int i = 0; i < 132; ++i) text += i % 6 == 2 ? U' ' : static_cast<char32_t>(0xAC00 + i % 40);
    for (size_t start = 0; start < text.size(); start += 30) lines.push_back(text.substr(start, 30));
    std::string content = "BT /F1 14 Tf 72 700 Td 20 TL\n";
    for (const std::u32string& line : lines) {
        content += "<";
        for (const char32_t character : line) {
            char code[8];
            snprintf(code, sizeof code, "%04X", static_cast<unsigned>(character));
            content += code;
        }
        content += "> ' \n";
    }
    const std::vector<BodyBlock> blocks = convertPdf(pageOfWideCodes(content + "ET\n", characters), 1);
    const std::string zeroWidthSpace = "\u200B";
    int seams = 0;
    size_t paragraphs = 0;
    for (const BodyBlock& block : blocks) {
        if (block.text.empty() || static_cast<unsigned char>(block.text[0]) < 0x80) continue;
        ++paragraphs;
        for (size_t at = block.text.find(zeroWidthSpace); at != std::string::npos;
             at = block.text.find(zeroWidthSpace, at + 1))
            ++seams;
    }
    ASSERT_GE(paragraphs, 1u);
    // Every line but a paragraph's last ends in a break.
    EXPECT_EQ(static_cast<size_t>(seams) + paragraphs, lines.size());
}

TEST_F(PageFitTest, ABraceStretchedOverLinesStaysOutOfThem) {
    // A 14-point brace drawn ten times as tall gathers six lines: taken for
    // a line of 14-point text amid them, it parts them and moves its own
    // line out of their order.
    std::string content;
    for (int i = 0; i < 6; ++i) content += shown(90, 700 - 14 * static_cast<float>(i), 10, wordsOfLine(i));
    content += "BT /F1 14 Tf 0.5 0 0 7 72 626 Tm ({) Tj ET\n";
    const BodyReader body = readPdf(pagesOfContent(1, [&](int) { return content; }), 1);
    std::string lines;
    for (const BodyBlock& block : body.blocks) {
        if (block.text.find_first_not_of(" ") == std::string::npos) continue;
        if (!lines.empty()) lines += " ";
        lines += block.text.substr(block.text.find_first_not_of(" "));
    }
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += (i > 0 ? " " : "") + wordsOfLine(i);
    EXPECT_EQ(lines, expected);
    EXPECT_NE(body.allText.find('{'), std::string::npos) << "the brace is kept";
    // A box that grows with its text can keep a word processor laying out
    // the page for ever.
    for (const std::string& style : body.textBoxStyles) EXPECT_EQ(style.find("fit-shape-to-text"), std::string::npos);
}

TEST_F(PageFitTest, PiecesOfATallParenthesisStayOutOfTheLinesTheyGather) {
    // A column vector of two rows in parentheses built of pieces, a top, an
    // extension and a bottom each six and a half points below the last, as
    // TeX sets them. Taken for text, each piece stood as a line of its own
    // between the rows, and the page's foot went onto a page of its own.
    std::string content = shown(72, 730, 10, "A line of text above the vector");
    content += shown(90, 705, 10, "one") + shown(90, 690, 10, "two");
    for (const auto& [x, codes] : {std::pair{80, "E6E7E8"}, std::pair{112, "F6F7F8"}}) {
        for (int i = 0; i < 3; ++i) {
            content += "BT /F2 10 Tf " + std::to_string(x) + " " + twoDecimals(712 - 6.5f * static_cast<float>(i)) +
                       " Td <" + std::string(codes + 2 * i, 2) + "> Tj ET\n";
        }
    }
    content += shown(72, 660, 10, "A line of text below the vector");
    const BodyReader body = readPdf(pageWithSymbolFont(content), 1);
    std::string lines;
    for (const BodyBlock& block : body.blocks) {
        if (block.text.find_first_not_of(" ") == std::string::npos) continue;
        lines += (lines.empty() ? "" : " ") + block.text;
    }
    EXPECT_EQ(lines, "A line of text above the vector one two A line of text below the vector");
    // The pieces stay, as their own characters rather than the symbol
    // font's private codes, which no installed font draws.
    for (const char* piece : {"\u239B", "\u239C", "\u239D", "\u239E", "\u239F", "\u23A0"}) {
        EXPECT_NE(body.allText.find(piece), std::string::npos) << piece;
    }
    EXPECT_EQ(body.allText.find("\uF8EB"), std::string::npos);
    for (const std::string& style : body.textBoxStyles) EXPECT_EQ(style.find("fit-shape-to-text"), std::string::npos);
}

TEST_F(PageFitTest, SignsPlacedOneByOneKeepTheirLines) {
    // Capitals advancing by next to nothing, each set ten points on: such a
    // font shows no blank by its smallest advance. Measured with a blank of
    // a quarter of its size, lines that the page ends short were joined into
    // a paragraph the word processor wraps at other places, onto more lines
    // than the page has.
    const char* const lines[] = {"ABCDEFGHIJ", "KLMNOPQR", "stuv"};
    std::string content = "BT /F1 20 Tf\n";
    for (int line = 0; line < 3; ++line) {
        const std::string text = lines[line];
        const bool placed = text[0] >= 'A' && text[0] <= 'Z';
        for (size_t i = 0; i < (placed ? text.size() : 1); ++i) {
            const std::string shownText = placed ? text.substr(i, 1) : text;
            content += "1 0 0 1 " + twoDecimals(20 + 10 * static_cast<float>(i)) + " " +
                       twoDecimals(80 - 25 * static_cast<float>(line)) + " Tm (" + shownText + ") Tj\n";
        }
    }
    const std::vector<BodyBlock> blocks = convertPdf(pageOfPlacedSigns(content + "ET\n"), 1);
    std::vector<std::string> texts;
    for (const BodyBlock& block : blocks) {
        if (!block.text.empty()) texts.push_back(block.text);
    }
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("stuv"), std::string::npos);
    EXPECT_EQ(texts.back().find('R'), std::string::npos) << texts.back();
}

TEST_F(PageFitTest, TheSearchableLayerOfAScanTakesNoRoomInTheFlow) {
    // A recognised form: lines of small print, and among them words that
    // recognition read from boxes and rules, each sized by its own box,
    // three times as tall as the print. Laid out in the flow, such a
    // layer's overlapping lines can add up to more than the page has and
    // push its end onto a page of its own; in a box that keeps its size
    // within the page they never do. The words stay in the document.
    std::string layer = "BT 3 Tr\n";
    for (int i = 0; i < 60; ++i) {
        const float y = 770 - 12.5f * static_cast<float>(i);
        layer += "/F1 7 Tf 1 0 0 1 40 " + twoDecimals(y) + " Tm (" + wordsOfLine(i) + ") Tj\n";
        if (i % 2 == 0) layer += "/F1 22 Tf 1 0 0 1 420 " + twoDecimals(y - 6) + " Tm (Il) Tj\n";
    }
    const BodyReader body = readPdf(scannedPage(layer + "ET\n"), 1);
    for (const BodyBlock& block : body.blocks) EXPECT_EQ(block.text.find("lorem"), std::string::npos) << block.text;
    for (int i : {0, 30, 59}) EXPECT_NE(body.allText.find(wordsOfLine(i)), std::string::npos) << wordsOfLine(i);
    ASSERT_FALSE(body.textBoxStyles.empty());
    for (const std::string& style : body.textBoxStyles) {
        EXPECT_EQ(style.find("mso-fit-shape-to-text:t"), std::string::npos) << style;
        const size_t height = style.find(";height:");
        ASSERT_NE(height, std::string::npos) << style;
        EXPECT_LE(atof(style.c_str() + height + 8), 792.0) << style;
    }
}

TEST_F(PageFitTest, TheSearchableLayerOfAScanReadsAColumnAtATime) {
    // A scanned article: a title across the page over two columns whose
    // lines do not share baselines (lines that do read as rows, on a page
    // of visible text too), its layer drawn as recognition often writes it,
    // line by line across both columns. Laid out as one box, each left line
    // ran on into the right line beside it; cut into the columns the page's
    // own text would make, the left column reads to its end before the
    // right one begins.
    const auto hidden = [](float x, float y, float size, const std::string& text) {
        return "BT 3 Tr /F1 " + twoDecimals(size) + " Tf " + twoDecimals(x) + " " + twoDecimals(y) + " Td (" + text +
               ") Tj ET\n";
    };
    std::string layer = hidden(72, 720, 20, "A Heading Across The Whole Width Of The Article");
    for (int i = 0; i < 12; ++i) {
        const std::string number = std::to_string(i);
        layer += hidden(72, 680 - 12 * static_cast<float>(i), 8, "left" + number + " " + wordsOfLine(i));
        layer += hidden(320, 674 - 12 * static_cast<float>(i), 8, "right" + number + " " + wordsOfLine(i + 1));
    }
    const BodyReader body = readPdf(scannedPage(layer), 1);
    size_t previous = body.allText.find("Article");
    ASSERT_NE(previous, std::string::npos) << body.allText;
    for (const char* side : {"left", "right"}) {
        for (int i = 0; i < 12; ++i) {
            const size_t at = body.allText.find(side + std::to_string(i) + " ");
            ASSERT_NE(at, std::string::npos) << side << i << ": " << body.allText;
            EXPECT_GT(at, previous) << side << i << ": " << body.allText;
            previous = at;
        }
    }
}

TEST_F(PageFitTest, TextThePageClipsAtItsCellsEdgeHasRoomForWhatItOverruns) {
    // A spreadsheet prints a heading wider than its cell and clips it at the
    // cell's edge, through the middle of its last letter. Given only the
    // usual point or two past the cell's edge, the word processor wraps the
    // heading onto a second line and the row, and every row under it, grows.
    std::string content = "0.5 w\n";
    for (const float y : {700.0f, 680.0f, 660.0f})
        content += "72 " + twoDecimals(y) + " m 380 " + twoDecimals(y) + " l S\n";
    for (const float x : {72.0f, 306.0f, 380.0f}) content += twoDecimals(x) + " 700 m " + twoDecimals(x) + " 660 l S\n";
    content += shown(76, 686, 10, "Name") + shown(76, 666, 10, "Widget");
    content += "q 306 680 74 20 re W n\n" + shown(310, 686, 10, "Customer Shipment") + "Q\n";
    content += "q 306 660 74 20 re W n\n" + shown(310, 666, 10, "Fits") + "Q\n";
    const BodyReader body = readPdf(pagesOfContent(1, [&](int) { return content; }), 1);
    int headings = 0;
    for (const BodyBlock& cell : body.cellParagraphs) {
        if (cell.text.rfind("Customer Ship", 0) == 0) {
            ++headings;
            // The kept letters reach 4.5 points past the cell's edge.
            EXPECT_LE(cell.rightIndent, -4.5f) << cell.text;
        } else if (cell.text == "Fits") {
            EXPECT_GE(cell.rightIndent, -3.0f) << "text within its cell borrows no more than before";
        }
    }
    EXPECT_EQ(headings, 1);
}

}  // namespace qd_docx_page_fit_test
