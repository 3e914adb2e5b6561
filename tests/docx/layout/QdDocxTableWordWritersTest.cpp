// The table's WordprocessingML writers against the markup they must give:
// placement numbers, row heights, merged cells, the empty paragraph of a
// cell without text and the text box of a floating table.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableStep.h"
#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxWriteContext.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_word_writers_test {

namespace {

using Side = QdDocxBorders::Side;

// The tests' model objects go straight into a QdRef that adopts them, so each has an owner from
// its first line on and no test has to release anything by hand, even when an ASSERT leaves the
// test early.
template <class T>
QdRef<T> make() {
    return QdRef<T>::adopt(new T());
}

// A table of rows × columns cells, each column 50 points wide and each row
// `rowHeight` points high, exact, with the default borders.
QdRef<QdDocxTable> gridTable(int32_t rows, int32_t columns, float rowHeight = 20) {
    // Rows and cells are linked both ways, the cell to its row and the row to its table, and each
    // is added to its parent's array once filled in. With 0 rows the loop is skipped, which leaves
    // a table that still has its columns; a test of spacing below relies on that.
    QdRef<QdDocxTable> table = make<QdDocxTable>();
    table->gridColumnCount = columns;
    table->gridColumnWidths.assign(static_cast<size_t>(columns), 50.0f);
    table->tableProperties.rowCount = rows;
    table->tableProperties.columnCount = columns;
    for (int32_t r = 0; r < rows; ++r) {
        QdRef<QdDocxTableRow> row = make<QdDocxTableRow>();
        row->table = table.get();
        row->rowIndex = r;
        row->rowProperties.height = rowHeight;
        // Rule 2 is written as exact, 1 as atLeast, and 0 writes no height at all. Tests that need
        // another rule overwrite this one after the table is built.
        row->rowProperties.heightRule = 2;
        for (int32_t c = 0; c < columns; ++c) {
            QdRef<QdDocxTableCell> cell = make<QdDocxTableCell>();
            cell->row = row.get();
            cell->rowIndex = r;
            cell->columnIndex = c;
            // Spans of 1 leave each cell standing alone; a test that wants a merge puts a cell
            // group over the cells afterwards.
            cell->columnSpan = cell->rowSpan = 1;
            // The grid starts at (100, 100) on the page: with 20-point rows, the cell of row 2 and
            // column 1 lies at x 100 + 50 = 150 and y 100 + 40 = 140.
            cell->x = 100 + 50.0f * c;
            cell->y = 100 + rowHeight * r;
            cell->width = 50;
            cell->height = rowHeight;
            cell->cellProperties.width = 50;
            row->cells->addObject(cell.get());
        }
        table->rows->addObject(row.get());
    }
    return table;
}

// The casts here and in cellAt are unchecked, so the index must lie inside the grid the test
// built. The pointer is borrowed from the table's array: keep the table alive while using it.
QdDocxTableRow* rowAt(QdDocxTable* table, int32_t index) {
    return static_cast<QdDocxTableRow*>(table->rows->objectAtIndex(index));
}

QdDocxTableCell* cellAt(QdDocxTable* table, int32_t row, int32_t column) {
    return static_cast<QdDocxTableCell*>(rowAt(table, row)->cells->objectAtIndex(column));
}

// Calls the writer of the table element directly, past writeDocx and its choice of form, so a test
// sees the bare w:tbl whatever the markup version.
std::string tableXML(QdDocxTable* table) {
    return xmlFragment([&](QdXMLFileWriter* writer) { table->writeTableElement(writer); });
}

// The prefixes a page part has bound when a table writes itself.
const char* const kPartPrefixes[][2] = {{"w", kWordNamespace},         {"v", kVMLNamespace},
                                        {"o", kOfficeNamespace},       {"w10", kWordVMLNamespace},
                                        {"wp", kWordDrawingNamespace}, {"mc", kMarkupCompatibilityNamespace}};

// The prefixes are bound on the writer itself, outside the element being tested. The fragments
// therefore open without namespace declarations, which lets tests compare their starts literally,
// as with w:r followed by w:pict.
std::string partXML(const std::function<void(QdXMLFileWriter*)>& write) {
    return writeFragment<QdXMLFileWriter>(write, [](QdXMLFileWriter* writer) {
        for (const auto& binding : kPartPrefixes) writer->setPrefix(binding[0], binding[1]);
        writer->pushNamespaceScope();
    });
}

std::string docxXML(QdDocxTable* table, int32_t markupVersion) {
    return partXML([&](QdXMLFileWriter* writer) { table->writeDocx(writer, markupVersion); });
}

// The fragment parsed strictly inside a root that declares the part's
// prefixes.
::testing::AssertionResult isWellFormedPart(const std::string& fragment) {
    // Only the prefixes of the list are declared on the root. The a and wps prefixes of the
    // drawing form are not among them, so a fragment that uses these has to declare them itself to
    // pass the strict parse.
    std::string document = "<root";
    for (const auto& binding : kPartPrefixes) {
        document += std::string(" xmlns:") + binding[0] + "=\"" + binding[1] + "\"";
    }
    ParsedXML parsed = parseXML(document + ">" + fragment + "</root>", true);
    if (parsed.ok) return ::testing::AssertionSuccess();
    // The parser's message comes with the whole fragment, since the position it may name counts
    // from the root added here and not from the fragment's start.
    return ::testing::AssertionFailure() << parsed.error << " in " << fragment;
}

// Every piece of `text` between `open` and `close`, in order.
std::vector<std::string> pieces(const std::string& text, const std::string& open, const std::string& close) {
    // Each piece keeps both its markers: cutting "z-index:5;z-index:6;" between "z-index:" and ";"
    // gives "z-index:5;" and "z-index:6;". Openings are given with their closing bracket or a
    // space where a longer name could match too, so that w:p does not also find w:pPr.
    std::vector<std::string> found;
    // The search goes on one character after the last opening, not after its close, so nested
    // elements are found as well. An outer element then ends at the first close, which is the
    // inner one's: the counts are right, but the text of an outer piece is cut short.
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t end = text.find(close, at);
        // If no close follows this opening, none follows a later one either, so stopping loses
        // nothing.
        if (end == std::string::npos) break;
        found.push_back(text.substr(at, end + close.size() - at));
    }
    return found;
}

class TableWordWritersTest : public ::testing::Test {
protected:
    // A member of the fixture, so the pool is opened before the test's body runs and drained only
    // after the body's own references have gone.
    QdAutoReleasePoolScope pool;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A paragraph as a floating table sees its anchor: the top it is placed
// from.
class AnchorStub : public QdDocxObject, public QdDocxFlowContent {
public:
    // The origin is the one thing the stub answers with; the text writers do nothing, so any text
    // found in a test's output came from the table.
    explicit AnchorStub(float originY) : originY_(originY) {}
    void writeTextBoxDocx(QdXMLFileWriter*) override {}
    void writeTextBoxText(QdTextFileWriter*) override {}
    void writeTextBoxHTML(QdHTMLFileWriter*) override {}
    void appendLineRuns(QdArray*) override {}
    float anchorOriginY() const override { return originY_; }

protected:
    // The protected destructor rules out an AnchorStub on the stack or a plain delete from a test:
    // it has to be made with new and handed to a QdRef.
    ~AnchorStub() override = default;

private:
    float originY_;
};

// A page of the table fixture's size, for its drawing counter.
QdRef<QdDocxPage> blankPage() {
    return TableFixture::page("");
}

// The floating table of the box (100, 200, 300, 150) with left and top
// borders 1 point wide.
QdRef<QdDocxTable> floatingTable(QdDocxPage* page) {
    QdRef<QdDocxTable> table = gridTable(1, 1);
    // The box is set apart from the grid, whose only cell is 50 by 20 points. The sizes the tests
    // expect, 312 by 162 or 163 points, follow this box and not the cells.
    table->box = {100, 200, 300, 150};
    // The page supplies what stacking needs: its drawing counter goes up by one for each table
    // written, and its pictures are compared with the table's text.
    table->page = page;
    table->setFloatingPlacement();
    // A border of one point moves the frame out by one point, from 100 to 99 on the left and from
    // 200 to 199 at the top, before any other correction. Tests read both numbers back.
    table->tableProperties.borders.entries[Side::Left].width = 1;
    table->tableProperties.borders.entries[Side::Top].width = 1;
    return table;
}

// A columnX of 0 stands for a table without a column box; the test then gives that box no width
// either.
struct IndentCase {
    const char* name;
    float columnX;
    const char* indent;
};

TEST_F(TableWordWritersTest, AnInlineTableIsIndentedFromItsColumnElseTheMargin) {
    // The indent is the table's left edge less the edge it is measured from, in twentieths of a
    // point: (100 - 72) × 20 = 560 from the margin, (100 - 90) × 20 = 200 from the column.
    const IndentCase cases[] = {
        {"no column box: the left margin 72", 0, "<w:tblInd w:type=\"dxa\" w:w=\"560\"/>"},
        {"a column box at 90", 90, "<w:tblInd w:type=\"dxa\" w:w=\"200\"/>"},
    };
    for (const IndentCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTable> table = gridTable(1, 1);
        table->box = {100, 300, 50, 20};
        table->sectionProperties.marginLeft = 72;
        table->columnBox = {c.columnX, 0, c.columnX > 0 ? 200.0f : 0.0f, 0};
        table->setInlinePlacement();
        const std::string xml = tableXML(table.get());
        EXPECT_TRUE(contains(xml, c.indent)) << xml;
        // An inline table flows with the text, so it must carry no page position beside its
        // indent; the absolute table below is held to the reverse.
        EXPECT_FALSE(contains(xml, "tblpPr")) << xml;
    }
}

TEST_F(TableWordWritersTest, AnAbsoluteTableStartsWithItsPagePosition) {
    QdRef<QdDocxTable> table = gridTable(1, 1);
    table->box = {100, 300, 50, 20};
    table->setAbsolutePosition();
    const std::string xml = tableXML(table.get());
    // Positions are in twentieths of a point: x 100 gives 2000 and y 300 gives 6000. The match
    // runs from the opening of w:tblPr, so it also fixes the order, with the style before the
    // position, that the schema asks for.
    EXPECT_TRUE(contains(xml,
                         "<w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblpPr w:leftFromText=\"0\" "
                         "w:rightFromText=\"0\" w:topFromText=\"0\" w:bottomFromText=\"0\" "
                         "w:vertAnchor=\"page\" w:horzAnchor=\"page\" w:tblpX=\"2000\" w:tblpY=\"6000\"/>"))
        << xml;
    EXPECT_FALSE(contains(xml, "tblInd")) << xml;
}

// For the table without rows the height is null. It is never read, because the loop that compares
// heights then has nothing to go through.
struct ShareCase {
    const char* name;
    bool inlined;
    int32_t rows;
    const char* height;
};

TEST_F(TableWordWritersTest, AnInlineTableSharesItsSpacingAmongItsRows) {
    // The 6 points before and 4 after make 10, so each of five rows takes 2 more: (20 + 2) × 20 =
    // 440 twentieths. Placed absolutely, the rows stay at 20 × 20 = 400. The case without rows
    // also covers the division by the row count.
    const ShareCase cases[] = {
        {"five rows share 6 + 4 points", true, 5, "<w:trHeight w:val=\"440\" w:hRule=\"exact\"/>"},
        {"an absolute table keeps its rows", false, 5, "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>"},
        {"a table without rows writes none", true, 0, nullptr},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTable> table = gridTable(c.rows, 2);
        table->spaceBefore = 6;
        table->spaceAfter = 4;
        if (c.inlined) {
            table->setInlinePlacement();
        } else {
            table->setAbsolutePosition();
        }
        const std::string xml = tableXML(table.get());
        const std::vector<std::string> heights = pieces(xml, "<w:trHeight", "/>");
        // An ASSERT, because it guards the loop below: were a height written for the table without
        // rows, it would be compared with a null string.
        ASSERT_EQ(heights.size(), static_cast<size_t>(c.rows)) << xml;
        for (const std::string& height : heights) EXPECT_EQ(height, c.height);
        // The grid is expected in every case, the one without rows included: two columns of 50
        // points at 1000 twentieths each.
        EXPECT_TRUE(contains(xml, "<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>")) << xml;
    }
}

struct HeightCase {
    const char* name;
    float height;
    int32_t rule;
    const char* written;
};

// The word processor draws a row's borders inside the height it is given, so
// the row is written with its whole pitch; an at-least row takes no less than
// 5 points.
TEST_F(TableWordWritersTest, ARowIsWrittenWithItsWholePitchBordersIncluded) {
    // Heights are in twentieths of a point: 20 points give 400, and 4 points are first raised to
    // 5, which gives 100. The last case runs on into the cell to show that the row properties are
    // still written, but empty.
    const HeightCase cases[] = {
        {"an at-least row keeps its height", 20, 1, "<w:trPr><w:trHeight w:val=\"400\" w:hRule=\"atLeast\"/></w:trPr>"},
        {"4 points: 5 at the least", 4, 1, "<w:trPr><w:trHeight w:val=\"100\" w:hRule=\"atLeast\"/></w:trPr>"},
        {"an exact row keeps its height", 20, 2, "<w:trPr><w:trHeight w:val=\"400\" w:hRule=\"exact\"/></w:trPr>"},
        {"no rule writes no height", 20, 0, "<w:trPr/><w:tc>"},
    };
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTable> table = gridTable(1, 1);
        QdDocxTableRow* row = rowAt(table.get(), 0);
        row->rowProperties.height = c.height;
        row->rowProperties.heightRule = c.rule;
        row->rowProperties.borders[Side::Bottom].style = 2;
        // A border wide enough to show: taken off the height or added to it, 20 points would be
        // written as 380 or 420 instead of 400.
        row->rowProperties.borders[Side::Bottom].width = 1;
        table->setAbsolutePosition();
        const std::string xml = tableXML(table.get());
        EXPECT_TRUE(contains(xml, c.written)) << xml;
    }
}

struct RoomCase {
    const char* name;
    float rowHeight;
    const char* spacing;
    const char* size;
};

TEST_F(TableWordWritersTest, AnEmptyCellParagraphShrinksToTheRoomBetweenItsBorders) {
    // The borders take 2.4 points of the row. From 10 points 7.6 are left, a line of 152
    // twentieths and a size of 15 half-points, 15.2 rounded down. From 2 points nothing is left,
    // so 1 point is used, 20 and 2. From 30 points 27.6 are left, more than the 12 wanted, so 240
    // and 24 stay.
    const RoomCase cases[] = {
        {"12-point lines in a 10-point row: 7.6", 10, "w:line=\"152\" w:lineRule=\"exact\"",
         "<w:sz w:val=\"15\"/><w:szCs w:val=\"15\"/>"},
        {"a row no higher than its borders: 1 point", 2, "w:line=\"20\" w:lineRule=\"exact\"",
         "<w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/>"},
        {"a row with room keeps the lines", 30, "w:line=\"240\" w:lineRule=\"exact\"",
         "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTable> table = gridTable(1, 1, c.rowHeight);
        QdRef<QdDocxParagraph> model = make<QdDocxParagraph>();
        model->paragraphProperties.lineSpacing = 12;
        model->runProperties.size = model->runProperties.sizeCopy = 12;
        // Set only so that the test can see it dropped: spacing and size are taken over from the
        // model paragraph, the underline is not.
        model->runProperties.underline = 1;
        // The cell has no content of its own, so the look of its empty paragraph comes from this
        // paragraph kept on the row.
        rowAt(table.get(), 0)->cachedFirstParagraph = model;
        table->setAbsolutePosition();
        const std::string xml = tableXML(table.get());
        const std::vector<std::string> paragraphs = pieces(xml, "<w:p>", "</w:p>");
        ASSERT_EQ(paragraphs.size(), 1u) << xml;
        EXPECT_TRUE(contains(paragraphs[0], c.spacing)) << paragraphs[0];
        EXPECT_TRUE(contains(paragraphs[0], c.size)) << paragraphs[0];
        EXPECT_FALSE(contains(paragraphs[0], "<w:u ")) << "the mark is not underlined: " << paragraphs[0];
        // The size must sit on the paragraph mark alone; a run would mean that text had been
        // written into an empty cell.
        EXPECT_FALSE(contains(paragraphs[0], "<w:r>")) << paragraphs[0];
    }
}

TEST_F(TableWordWritersTest, ACellWhoseSectionsWriteNothingStillEndsWithAParagraph) {
    QdRef<QdDocxTable> table = gridTable(1, 1);
    QdRef<QdDocxPageSection> section = make<QdDocxPageSection>();
    section->body = newArray();
    QdRef<QdDocxParagraph> blank = make<QdDocxParagraph>();
    blank->paragraphProperties.lineSpacing = 0;
    // The test means something only while the section's one paragraph counts as blank. Should that
    // rule change, it stops here instead of passing for another reason.
    ASSERT_TRUE(blank->isBlank());
    section->body->addObject(blank.get());
    QdDocxTableCell* cell = cellAt(table.get(), 0, 0);
    cell->sections = newArray();
    cell->sections->addObject(section.get());
    table->setAbsolutePosition();
    const std::string xml = tableXML(table.get());
    const std::vector<std::string> cells = pieces(xml, "<w:tc>", "</w:tc>");
    ASSERT_EQ(cells.size(), 1u) << xml;
    // Exactly one: the blank paragraph is left out and a closing one is put in its place.
    // WordprocessingML wants a paragraph as the last thing in a cell, and a word processor may
    // refuse the file without it.
    EXPECT_EQ(pieces(cells[0], "<w:p>", "</w:p>").size(), 1u) << cells[0];
    const std::string end = "</w:p></w:tc>";
    // The subtraction cannot go below zero: a piece holds at least its opening and closing tags,
    // 13 characters, which is also the length of the expected end.
    EXPECT_EQ(cells[0].substr(cells[0].size() - end.size()), end) << cells[0];
}

TEST_F(TableWordWritersTest, TheLowerRowOfAVerticalMergeContinuesItWithoutATopBorder) {
    QdRef<QdDocxTable> table = gridTable(2, 1);
    // A cell group takes its block as an array of rows, each an array of cells; here that is two
    // rows of one cell.
    QdRef<QdArray> block = newArray();
    for (int32_t r = 0; r < 2; ++r) {
        QdRef<QdArray> blockRow = newArray();
        blockRow->addObject(cellAt(table.get(), r, 0));
        block->addObject(blockRow.get());
    }
    QdRef<QdDocxTableCellGroup> group = QdRef<QdDocxTableCellGroup>::adopt(new QdDocxTableCellGroup(block.get()));
    table->cellGroups->addObject(group.get());
    // The border is set on the group and not on a cell, and it appears on the cell that starts the
    // merge. Its 3 points are written as 24, since border sizes are in eighths of a point.
    group->cellProperties.borders.entries[Side::Top] = {6, 3, {255, 0, 0, 255}, 0, 0};
    table->setAbsolutePosition();
    const std::string xml = tableXML(table.get());

    const std::vector<std::string> cells = pieces(xml, "<w:tc>", "</w:tc>");
    ASSERT_EQ(cells.size(), 2u) << xml;
    EXPECT_TRUE(contains(cells[0], "<w:vMerge w:val=\"restart\"/>")) << cells[0];
    EXPECT_TRUE(contains(cells[0], "<w:top w:val=\"dotDash\" w:sz=\"24\"")) << cells[0];
    // Compared whole, so an added, missing or reordered element fails the test. A w:vMerge without
    // a value continues the merge above. The cell still needs its own paragraph, kept to 5
    // half-points so that it does not stretch the row.
    EXPECT_EQ(cells[1],
              "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/><w:vMerge/><w:tcBorders><w:top w:val=\"none\" "
              "w:sz=\"0\" w:space=\"0\" w:color=\"000000\"/></w:tcBorders><w:tcMar><w:top w:type=\"dxa\" w:w=\"0\"/>"
              "<w:left w:type=\"dxa\" w:w=\"0\"/><w:bottom w:type=\"dxa\" w:w=\"0\"/><w:right w:type=\"dxa\" "
              "w:w=\"0\"/></w:tcMar></w:tcPr><w:p><w:pPr><w:rPr><w:sz w:val=\"5\"/><w:szCs w:val=\"5\"/></w:rPr>"
              "</w:pPr></w:p></w:tc>");
}

TEST_F(TableWordWritersTest, AMergedBlockIsOneCellWithItsSpanAndContinuation) {
    QdRef<QdDocxPage> page = TableFixture::page(TableFixture::mergedBlockGrid());
    QdRef<QdArray> built = newArray();
    detectTables(page.get(), built.get());
    ASSERT_EQ(built->count(), 1);
    // Borrowed from the built array, which has to stay alive until the last check on the table.
    auto* table = static_cast<QdDocxTable*>(built->objectAtIndex(0));
    // Called between detection and writing: unlike the tables built by hand in the other tests,
    // this one comes straight from the page's lines and text.
    table->prepareForOutput();
    const std::string xml = tableXML(table);
    ASSERT_TRUE(isWellFormedFragment(xml));

    EXPECT_EQ(pieces(xml, "<w:gridCol ", "/>").size(), 3u) << xml;
    const std::vector<std::string> rows = pieces(xml, "<w:tr>", "</w:tr>");
    ASSERT_EQ(rows.size(), 3u) << xml;
    // The merged block covers two rows and two columns of a grid of three by three. The first two
    // rows therefore hold two cells each, one spanning 2 columns and one of 1, and the last row
    // holds all three.
    const std::vector<std::string> top = pieces(rows[0], "<w:tc>", "</w:tc>");
    const std::vector<std::string> middle = pieces(rows[1], "<w:tc>", "</w:tc>");
    ASSERT_EQ(top.size(), 2u) << rows[0];
    ASSERT_EQ(middle.size(), 2u) << rows[1];
    EXPECT_EQ(pieces(rows[2], "<w:tc>", "</w:tc>").size(), 3u) << rows[2];

    EXPECT_TRUE(contains(top[0], "<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>")) << top[0];
    EXPECT_TRUE(contains(top[0], ">merged<")) << top[0];
    EXPECT_TRUE(contains(top[1], ">side<")) << top[1];
    EXPECT_EQ(pieces(top[1], "<w:p>", "</w:p>").size(), 1u) << "a cell of text holds its paragraph only: " << top[1];
    EXPECT_TRUE(contains(middle[0], "<w:gridSpan w:val=\"2\"/><w:vMerge/>")) << middle[0];
    EXPECT_TRUE(contains(middle[0], "<w:sz w:val=\"5\"/>")) << middle[0];
    EXPECT_FALSE(contains(middle[0], "merged")) << "the text is written once: " << middle[0];
    EXPECT_TRUE(contains(rows[2], ">low<")) << rows[2];
}

struct FrameCase {
    const char* name;
    float anchorOrigin;
    const char* style;
};

// The paragraph a point high that opens a floating table's VML box.
const std::string kLeadParagraph =
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/>"
    "<w:rPr><w:sz w:val=\"2\"/><w:szCs w:val=\"2\"/></w:rPr></w:pPr></w:p>";

TEST_F(TableWordWritersTest, AFloatingTableIsAVMLTextBoxRoundItsBorders) {
    // The left edge is 100 less the 1-point border, 99. The top is 200 less the border and less
    // the point of the opening paragraph, 198; from an anchor at 150 it is 50 - 1 - 1 = 48. The
    // height of 163 is likewise a point more than the 162 of the drawing form.
    const FrameCase cases[] = {
        {"on the page", -1,
         "position:absolute;left:0;text-align:left;width:312pt;height:163pt;z-index:-251657216;"
         "mso-position-horizontal-relative:page;margin-left:99pt;mso-position-vertical-relative:page;"
         "margin-top:198pt;v-text-anchor:top"},
        {"anchored to a paragraph at 150", 150,
         "position:absolute;left:0;text-align:left;width:312pt;height:163pt;z-index:-251657216;"
         "mso-position-horizontal-relative:page;margin-left:99pt;mso-position-vertical-relative:paragraph;"
         "margin-top:48pt;v-text-anchor:top"},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxPage> page = blankPage();
        QdRef<QdDocxTable> table = floatingTable(page.get());
        QdRef<AnchorStub> anchor = QdRef<AnchorStub>::adopt(new AnchorStub(c.anchorOrigin));
        // A negative origin stands for no anchor at all: the stub is made but never attached, and
        // the table is then placed from the page.
        if (c.anchorOrigin >= 0) table->anchorParagraph = anchor.get();
        // The shape's number is replaced by N, so the expected start does not depend on how many
        // shapes were numbered before this one.
        const std::string xml = withoutShapeNumbers(docxXML(table.get(), 2006), "Table ");
        ASSERT_TRUE(isWellFormedPart(xml));
        // The box carries the definition of its shape type: without it an
        // office suite pads the box by its default and moves the table. It
        // opens on a paragraph a point high, and starts and reaches a point
        // higher for it: an office suite that reads a box opening on a table
        // drops the indents of the paragraph that anchors it.
        const std::string start = "<w:r><w:rPr/><w:pict>" + kTextBoxShapeType +
                                  "<v:shape id=\"Table N\" o:spid=\"_x0000_t202\" "
                                  "type=\"#_x0000_t202\" style=\"" +
                                  std::string(c.style) +
                                  "\" filled=\"false\" stroked=\"false\"><v:textbox inset=\"0,0,0,0\">"
                                  "<w:txbxContent>" +
                                  kLeadParagraph + "<w:tbl>";
        EXPECT_EQ(xml.substr(0, start.size()), start);
        const std::string end =
            "</w:tbl></w:txbxContent></v:textbox><w10:wrap type=\"none\"/></v:shape></w:pict></w:r>";
        // Stops the test before the subtraction below could wrap round on a fragment shorter than
        // the expected end.
        ASSERT_GE(xml.size(), end.size());
        EXPECT_EQ(xml.substr(xml.size() - end.size()), end);
        // The frame begins at 99, outside the border, so the table inside it is moved in by that
        // point, 20 twentieths, and comes back to its place at 100.
        EXPECT_TRUE(contains(xml, "<w:tblInd w:type=\"dxa\" w:w=\"20\"/>")) << "indented by the left border";
    }
}

TEST_F(TableWordWritersTest, FloatingTablesStackAndTakeIdsOfTheirOwn) {
    QdRef<QdDocxPage> page = blankPage();
    QdRef<QdDocxTable> first = floatingTable(page.get());
    QdRef<QdDocxTable> second = floatingTable(page.get());
    QdDocxWriteContext context(nullptr, 1);
    const std::string xml = xmlFragment([&](QdXMLFileWriter* writer) {
        // Both tables are written through one writer with one context, as on a real page; written
        // apart, they would not show whether their ids clash.
        writer->setAttachment(&context);
        first->writeDocx(writer, 2006);
        second->writeDocx(writer, 2006);
    });
    const std::vector<std::string> ids = shapeIds(xml, "Table ");
    ASSERT_EQ(ids.size(), 2u) << xml;
    EXPECT_NE(ids[0], ids[1]);
    const std::vector<std::string> zIndexes = pieces(xml, "z-index:", ";");
    // The first table takes the same value as a table alone on its page, and the next lies 1024
    // higher, so the one written later is in front.
    EXPECT_EQ(zIndexes, (std::vector<std::string>{"z-index:-251657216;", "z-index:-251656192;"}));
    EXPECT_EQ(page->drawingCounter, 2);
}

TEST_F(TableWordWritersTest, AFloatingTableStacksAbovePicturesItsTextWasDrawnOn) {
    struct Case {
        const char* name;
        // The badge's step in the page's drawing, its wrap mode and box.
        int32_t z;
        int32_t wrapMode;
        QdRect box;
        const char* zIndex;
    };
    // The cell's label lies at 110, 210 and was drawn at step 8.
    const Case cases[] = {
        {"badge under the label", 5, QdDocxRunPict::BehindText, {105, 205, 80, 20}, "z-index:-251651584;"},
        {"badge drawn over the label", 9, QdDocxRunPict::BehindText, {105, 205, 80, 20}, "z-index:-251657216;"},
        {"badge beside the label", 5, QdDocxRunPict::BehindText, {300, 205, 80, 20}, "z-index:-251657216;"},
        {"badge in front of the text", 5, QdDocxRunPict::InFrontOfText, {105, 205, 80, 20}, "z-index:-251657216;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxPage> page = blankPage();
        QdRef<QdDocxTable> table = floatingTable(page.get());
        QdRef<QdArray> label = LayoutFixture::runs(R"("label" 110 210 40 12 Arial 10)");
        // The step is compared with the badge's: 5 comes before 8 and 9 after it, which is all
        // that sets the first two cases apart.
        static_cast<QdDocxRun*>(label->objectAtIndex(0))->firstZIndex = 8;
        table->textRuns = label;
        QdRef<QdDocxRunImage> badge = picture_fixture::imageRun(c.box, c.z);
        badge->wrapMode = c.wrapMode;
        page->images->addObject(badge.get());
        const std::string xml = docxXML(table.get(), 2006);
        // Comparing the whole list also shows that one shape was written, and no second one for
        // the badge.
        EXPECT_EQ(pieces(xml, "z-index:", ";"), std::vector<std::string>{c.zIndex}) << xml;
    }
}

struct DrawingCase {
    const char* name;
    float anchorOrigin;
    const char* positionV;
};

TEST_F(TableWordWritersTest, TheAlternateContentFormHoldsTheDrawingAndTheVMLFallback) {
    // Offsets are in EMU, 12700 to the point: 199 × 12700 = 2527300, and 200 - 150 - 1 = 49 points
    // give 622300. Both are a point below the VML form's 198 and 48, which also make room for the
    // opening paragraph.
    const DrawingCase cases[] = {
        {"on the page: 199pt", -1, "<wp:positionV relativeFrom=\"page\"><wp:posOffset>2527300</wp:posOffset>"},
        {"anchored at 150: 49pt", 150, "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>622300</wp:posOffset>"},
    };
    for (const DrawingCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxPage> page = blankPage();
        QdRef<QdDocxTable> table = floatingTable(page.get());
        // The drawing's ids are one more than this number, 7 for 6, while the page's drawing
        // counter still goes only to 1.
        table->zIndex = 6;
        // With some spacing to share, sharing it a second time for the fallback would show there
        // as taller rows.
        table->spaceBefore = 4;
        QdRef<AnchorStub> anchor = QdRef<AnchorStub>::adopt(new AnchorStub(c.anchorOrigin));
        if (c.anchorOrigin >= 0) table->anchorParagraph = anchor.get();
        const std::string xml = docxXML(table.get(), 20010);
        ASSERT_TRUE(isWellFormedPart(xml));

        const size_t fallback = xml.find("<mc:Fallback>");
        ASSERT_NE(fallback, std::string::npos) << xml;
        // The text is cut at the fallback so that each form is checked by itself; a string found
        // in one could otherwise hide its absence from the other.
        const std::string choice = xml.substr(0, fallback);
        EXPECT_TRUE(contains(choice, "<w:r><w:rPr/><mc:AlternateContent><mc:Choice ")) << choice;
        EXPECT_TRUE(contains(choice,
                             "Requires=\"wps\"><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" "
                             "distR=\"0\" simplePos=\"0\" relativeHeight=\"251659264\" behindDoc=\"1\" "
                             "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"))
            << choice;
        EXPECT_TRUE(contains(choice, "<wp:positionH relativeFrom=\"page\"><wp:posOffset>1257300</wp:posOffset>"))
            << choice;
        EXPECT_TRUE(contains(choice, c.positionV)) << choice;
        EXPECT_TRUE(contains(choice, "<wp:extent cx=\"3962400\" cy=\"2057400\"/>")) << choice;
        EXPECT_TRUE(contains(choice, "<wp:docPr id=\"7\" name=\"Freeform: Table 7\"/>")) << choice;
        EXPECT_TRUE(contains(choice, "<wps:cNvPr id=\"7\" name=\"Textbox 7\"/><wps:cNvSpPr txBox=\"1\"/>")) << choice;
        EXPECT_TRUE(contains(choice, "<a:ext cx=\"3962400\" cy=\"2057400\"/>")) << choice;
        EXPECT_TRUE(contains(choice, "<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext ")) << choice;
        EXPECT_TRUE(contains(choice,
                             "</w:tbl><w:p><w:pPr/></w:p></w:txbxContent></wps:txbx><wps:bodyPr bIns=\"0\" "
                             "lIns=\"0\" rIns=\"0\" tIns=\"0\" wrap=\"square\"><a:noAutofit/>"))
            << choice;

        const std::string vml = xml.substr(fallback);
        EXPECT_TRUE(contains(vml, "<mc:Fallback><w:pict>" + kTextBoxShapeType + "<v:shape id=\"Table ")) << vml;
        EXPECT_TRUE(contains(vml, "z-index:-251657216;")) << "the same stacking as the drawing: " << vml;
        EXPECT_TRUE(contains(xml, "</mc:Fallback></mc:AlternateContent></w:r>")) << xml;
        // Both forms hold the same rows: the spacing is shared once.
        EXPECT_EQ(pieces(choice, "<w:trHeight", "/>"), pieces(vml, "<w:trHeight", "/>"));
        // Two forms of one table take a single number from the page, so the next table stacks one
        // step higher and not two.
        EXPECT_EQ(page->drawingCounter, 1);
    }
}

struct VersionCase {
    int32_t markupVersion;
    bool floating;
    const char* start;
};

TEST_F(TableWordWritersTest, TheMarkupVersionChoosesTheForm) {
    // Inline tables are written bare for 2006 and 2009. Floating ones get alternate content for
    // 20010 and plain VML for 2006. For 2012 nothing is written, floating or not.
    const VersionCase cases[] = {
        {2006, false, "<w:tbl>"},
        {2009, false, "<w:tbl>"},
        {20010, true, "<w:r><w:rPr/><mc:AlternateContent"},
        {2006, true, "<w:r><w:rPr/><w:pict>"},
        {2012, true, ""},
        {2012, false, ""},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.markupVersion) + (c.floating ? " floating" : " inline"));
        QdRef<QdDocxPage> page = blankPage();
        QdRef<QdDocxTable> table = floatingTable(page.get());
        // The helper has already made the table floating, so the inline cases also show that a
        // later placement replaces an earlier one.
        if (!c.floating) table->setInlinePlacement();
        const std::string xml = docxXML(table.get(), c.markupVersion);
        EXPECT_EQ(xml.substr(0, std::string(c.start).size()), c.start);
        // An empty start matches any output, so the comparison above proves nothing in these cases
        // and the whole text is checked instead.
        if (!*c.start) {
            EXPECT_EQ(xml, "");
        }
    }
}

}  // namespace

}  // namespace qd_docx_table_word_writers_test
