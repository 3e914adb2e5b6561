// Tables found on a fixture page by the page's table step, then prepared
// for the writers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableStep.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "foundation/QdAutoReleasePool.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_preparation_flow_test {

namespace {

using Side = QdDocxBorders::Side;

// googletest constructs a new fixture for each test, so the tests share no pool. The fixture also
// outlives the body, which means the references local to a test are released while its pool scope
// is still open.
class TablePreparationFlowTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// Writes one path line in the fixture's page language. line(100, 100, 300, 100) gives "path m 100
// 100 l 300 100 S w=0.5". The newline ends the entry, so results can be joined with + to describe
// a page.
std::string line(float x1, float y1, float x2, float y2, const std::string& paint = "S w=0.5") {
    std::ostringstream out;
    out << "path m " << x1 << ' ' << y1 << " l " << x2 << ' ' << y2 << ' ' << paint << '\n';
    return out.str();
}

// A ruled grid of columns × rows cells, 100 × 20 points, at (100, 100),
// with the word "rRcC" in each cell.
std::string wordGrid(int columns, int rows) {
    std::string page;
    // The loop runs to row <= rows because a grid has one more rule than it has rows. For 3
    // columns and 4 rows this draws five horizontal rules, y = 100 to 180, and the next loop four
    // vertical ones, x = 100 to 400.
    for (int row = 0; row <= rows; ++row) page += line(100, 100 + 20 * row, 100 + 100 * columns, 100 + 20 * row);
    for (int column = 0; column <= columns; ++column)
        page += line(100 + 100 * column, 100, 100 + 100 * column, 100 + 20 * rows);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            std::ostringstream text;
            // The word's box starts 4 points in from the cell's top left corner and measures 30 ×
            // 10, so it lies wholly inside its 100 × 20 cell. Row 1, column 2 gives "r1c2" at 304
            // 124.
            text << "text \"r" << row << 'c' << column << "\" " << 104 + 100 * column << ' ' << 104 + 20 * row
                 << " 30 10\n";
            page += text.str();
        }
    }
    return page;
}

// The one table that the step builds on the page, prepared.
QdRef<QdDocxTable> preparedTable(QdDocxPage* page) {
    QdRef<QdArray> built = QdRef<QdArray>::adopt(new QdArray());
    detectTables(page, built.get());
    // No table, or more than one, gives a null reference instead of a failed expectation, so
    // callers assert the result before they use it.
    if (built->count() != 1) return {};
    // The array is local and gives up its references on return, so the table is retained here for
    // the caller.
    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::retain(static_cast<QdDocxTable*>(built->objectAtIndex(0)));
    table->prepareForOutput();
    return table;
}

// Rows and columns count from 0 and are not checked here, so the caller has to stay within the
// grid it drew. The cell comes back unretained and is good for as long as the table keeps it.
QdDocxTableCell* cellAt(const QdDocxTable* table, int32_t row, int32_t column) {
    const auto* tableRow = static_cast<const QdDocxTableRow*>(table->rows->objectAtIndex(row));
    return static_cast<QdDocxTableCell*>(tableRow->cells->objectAtIndex(column));
}

// The text of the first run of the first paragraph of the cell's sections.
std::string firstText(QdDocxTableCell* cell) {
    // A missing section list, paragraph, run or text all read as "", so a failed comparison
    // against "" does not tell which of them was absent. Tests that care check the sections
    // themselves.
    if (!cell->sections || cell->sections->count() == 0) return "";
    auto* section = static_cast<QdDocxPageSection*>(cell->sections->objectAtIndex(0));
    QdDocxParagraph* paragraph = section->firstParagraph(false);
    QdDocxRunText* run = paragraph ? paragraph->firstTextRun() : nullptr;
    return run && run->text() ? run->text()->UTF8String() : "";
}

TEST_F(TablePreparationFlowTest, GridCountsAndCellTextAfterPreparation) {
    QdRef<QdDocxPage> page = TableFixture::page(wordGrid(3, 4));
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);

    EXPECT_EQ(table->tableProperties.rowCount, 4);
    EXPECT_EQ(table->tableProperties.columnCount, 3);
    EXPECT_EQ(table->gridColumnCount, 3);
    // The size is asserted first because the loop below would pass without checking anything on an
    // empty list.
    ASSERT_EQ(table->gridColumnWidths.size(), 3u);
    for (float width : table->gridColumnWidths) EXPECT_NEAR(width, 100.0f, 0.5f);
    EXPECT_EQ(table->cellGroups->count(), 0);

    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            QdDocxTableCell* cell = cellAt(table.get(), row, column);
            // An assertion, not an expectation, since the next lines dereference the list and take
            // its first object.
            ASSERT_TRUE(cell->sections) << row << ',' << column;
            ASSERT_EQ(cell->sections->count(), 1);
            auto* section = static_cast<QdDocxPageSection*>(cell->sections->objectAtIndex(0));
            // The section has to lead back to the page the table was found on and be marked as a
            // table cell's region, not as ordinary page content.
            EXPECT_EQ(section->page, page.get());
            EXPECT_EQ(section->regionKind, QdDocxPageSection::TableCellRegion);
            EXPECT_TRUE(section->body);
            EXPECT_EQ(firstText(cell), "r" + std::to_string(row) + "c" + std::to_string(column));
        }
    }

    ASSERT_TRUE(table->textBoxInfo);
    EXPECT_EQ(table->textBoxInfo->box(), table->box);
    // The text box carries a line width of 1 although it is neither filled nor stroked, so the
    // width alone does not mean that a frame is drawn.
    EXPECT_FLOAT_EQ(table->textBoxInfo->lineWidth, 1.0f);
    EXPECT_FALSE(table->textBoxInfo->filled);
    EXPECT_FALSE(table->textBoxInfo->stroked);
}

TEST_F(TablePreparationFlowTest, PreparingAgainKeepsTheCellTextAndPlacesTheTableAgain) {
    // A word drawn in two pieces, which laying the cell out joins.
    std::string description = line(100, 100, 300, 100) + line(100, 120, 300, 120) + line(100, 100, 100, 120) +
                              line(200, 100, 200, 120) + line(300, 100, 300, 120);
    // "Pri" covers x = 104 to 119 and "ce" starts at 119, so the pieces touch without a gap. Both
    // lie in the first cell, which ends at 200.
    description += "text \"Pri\" 104 104 15 10\ntext \"ce\" 119 104 10 10\ntext \"Total\" 204 104 25 10\n";
    QdRef<QdDocxPage> page = TableFixture::page(description);
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    // Copied into a string of its own before the second preparation, so that later changes to the
    // runs cannot alter the value compared against.
    const std::string once = firstText(cellAt(table.get(), 0, 0));
    // Inline placement leaves the anchors at 0. The 2 expected after the second preparation
    // therefore shows that preparing placed the table absolutely again.
    table->setInlinePlacement();
    table->sectionProperties.marginLeft = 50;
    // The table serves as its own parent because the placement needs some parent to count as
    // nested. It then measures from the section margin: with the box at about 100 and a margin of
    // 50, positionX comes to about 50.
    table->parentTable = table.get();
    table->prepareForOutput();
    EXPECT_EQ(firstText(cellAt(table.get(), 0, 0)), once);
    EXPECT_EQ(table->tableProperties.horizontalAnchor, 2);
    EXPECT_FLOAT_EQ(table->tableProperties.positionX, table->box.x - 50);
    // Cleared before the last reference goes, so the table does not still name itself as parent
    // while it is destroyed.
    table->parentTable = nullptr;
}

TEST_F(TablePreparationFlowTest, OuterAndInsideBordersComeFromTheCorners) {
    // Outer frame thick and red, inside lines thin and black.
    std::string description;
    // The four outer rules and the two inside ones below make a 2 × 2 grid. Its inside lines cross
    // at (200, 120), which is the bottom right corner of the first cell and the top left corner of
    // the last.
    description += line(100, 100, 300, 100, "S w=1.5 rgb=FF0000");
    description += line(100, 140, 300, 140, "S w=1.5 rgb=FF0000");
    description += line(100, 100, 100, 140, "S w=1.5 rgb=FF0000");
    description += line(300, 100, 300, 140, "S w=1.5 rgb=FF0000");
    description += line(100, 120, 300, 120, "S w=0.6");
    description += line(200, 100, 200, 140, "S w=0.6");
    description += "text \"a\" 104 104 20 10\ntext \"b\" 204 124 20 10\n";
    QdRef<QdDocxPage> page = TableFixture::page(description);
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);

    // Outer sides from the first and the last cell; inside lines drawn
    // where the first cell's right and bottom edges are.
    const QdDocxBorder* borders = table->tableProperties.borders.entries;
    const QdDocxTableCell* first = cellAt(table.get(), 0, 0);
    const QdDocxTableCell* last = cellAt(table.get(), 1, 1);
    // Compares style, width and colour and leaves shadow and space out, so a difference in those
    // two would go unnoticed here.
    auto same = [](const QdDocxBorder& a, const QdDocxBorder& b) {
        return a.style == b.style && a.width == b.width && a.color == b.color;
    };
    EXPECT_TRUE(same(borders[Side::Top], first->cellProperties.borders.entries[Side::Top]));
    EXPECT_TRUE(same(borders[Side::Left], first->cellProperties.borders.entries[Side::Left]));
    EXPECT_TRUE(same(borders[Side::Bottom], last->cellProperties.borders.entries[Side::Bottom]));
    EXPECT_TRUE(same(borders[Side::Right], last->cellProperties.borders.entries[Side::Right]));
    // The last cell's left edge lies on x = 200 and its top edge on y = 120, the same rules as the
    // first cell's right and bottom edges. Either cell could supply the inside lines in this grid.
    EXPECT_TRUE(same(borders[Side::InsideV], last->cellProperties.borders.entries[Side::Left]));
    EXPECT_TRUE(same(borders[Side::InsideH], last->cellProperties.borders.entries[Side::Top]));
    for (Side side : {Side::Top, Side::Left, Side::Bottom, Side::Right, Side::InsideH, Side::InsideV}) {
        EXPECT_EQ(borders[side].style, 2) << side;
    }
    // The lines the step hands over are merged lines: the colours and
    // widths come from the paths that drew their pieces.
    const QdRGBA red{255, 0, 0, 255}, black{0, 0, 0, 255};
    for (Side side : {Side::Top, Side::Left, Side::Bottom, Side::Right}) {
        EXPECT_EQ(borders[side].color, red) << side;
        EXPECT_FLOAT_EQ(borders[side].width, 1.5f) << side;
    }
    // The 0.6 stroke comes out as 0.75, the next quarter point up; rounding to the nearest would
    // give 0.5. The outer 1.5 is already a whole number of quarters and stays as it is.
    for (Side side : {Side::InsideH, Side::InsideV}) {
        EXPECT_EQ(borders[side].color, black) << side;
        EXPECT_FLOAT_EQ(borders[side].width, 0.75f) << side;
    }
}

TEST_F(TablePreparationFlowTest, MergedBlockIsLaidOutOnceByItsGroup) {
    QdRef<QdDocxPage> page = TableFixture::page(TableFixture::mergedBlockGrid());
    QdRef<QdDocxTable> table = preparedTable(page.get());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->tableProperties.rowCount, 3);
    ASSERT_EQ(table->tableProperties.columnCount, 3);

    ASSERT_EQ(table->cellGroups->count(), 1);
    // The group can be read like a cell: it has cell properties and sections of its own, which is
    // why firstText accepts it below.
    auto* group = static_cast<QdDocxTableCellGroup*>(table->cellGroups->objectAtIndex(0));
    EXPECT_EQ(group->cellProperties.gridSpan, 2);
    EXPECT_EQ(group->cellProperties.verticalMerge, 2);
    EXPECT_EQ(firstText(group), "merged");
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t column = 0; column < 2; ++column) {
            QdDocxTableCell* member = cellAt(table.get(), row, column);
            EXPECT_EQ(member->group, group);
            // The four cells of the block point to the group and hold no sections. If they kept
            // their own, the word "merged" could be written more than once.
            EXPECT_FALSE(member->sections) << row << ',' << column;
        }
    }
    EXPECT_EQ(firstText(cellAt(table.get(), 0, 2)), "side");
    EXPECT_EQ(firstText(cellAt(table.get(), 2, 0)), "low");
    // This cell lies outside the block and has no sections either, so a missing list is not by
    // itself a sign that a cell belongs to a group.
    EXPECT_FALSE(cellAt(table.get(), 2, 1)->sections);
}

// One placement method, whether the table has a parent, and the values expected afterwards. The
// single anchor value is checked against both the vertical and the horizontal anchor.
struct PlacementCase {
    const char* name;
    void (QdDocxTable::*place)();
    bool nested;
    uint8_t floating;
    int32_t anchor;
    float x, y, indent;
};

// A nested absolute table measures from the margins: 150 - 72 = 78 and 200 - 50 = 150. Without a
// parent it keeps the box's own corner. Inline turns the same 78 into an indent and leaves the
// position at 0, while floating indents by the left border's width, 1.5.
TEST_F(TablePreparationFlowTest, PlacementsSetTheirPositionFields) {
    // Box at (150, 200); section margins left 72, top 50; left border 1.5.
    const PlacementCase cases[] = {
        {"absolute", &QdDocxTable::setAbsolutePosition, false, 0, 2, 150, 200, 0},
        {"absolute nested", &QdDocxTable::setAbsolutePosition, true, 0, 2, 78, 150, 0},
        {"inline from the margin", &QdDocxTable::setInlinePlacement, false, 0, 0, 0, 0, 78},
        {"floating", &QdDocxTable::setFloatingPlacement, false, 1, 0, 0, 0, 1.5f},
    };
    QdRef<QdDocxTable> parent = QdRef<QdDocxTable>::adopt(new QdDocxTable());
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so that fields set by one placement cannot satisfy the checks
        // of the next.
        QdRef<QdDocxTable> table = QdRef<QdDocxTable>::adopt(new QdDocxTable());
        table->box = {150, 200, 100, 40};
        table->sectionProperties.marginLeft = 72;
        table->sectionProperties.marginTop = 50;
        table->tableProperties.borders.entries[Side::Left].width = 1.5f;
        // Alignment and the distance from the text above start at values other than 0, so the
        // zeros expected below show that the placement resets them.
        table->tableProperties.alignment = 2;
        table->tableProperties.topFromText = 9;
        if (c.nested) table->parentTable = parent.get();
        (table.get()->*c.place)();
        const QdDocxTableProperties& p = table->tableProperties;
        EXPECT_EQ(table->floating, c.floating);
        EXPECT_EQ(p.verticalAnchor, c.anchor);
        EXPECT_EQ(p.horizontalAnchor, c.anchor);
        EXPECT_FLOAT_EQ(p.positionX, c.x);
        EXPECT_FLOAT_EQ(p.positionY, c.y);
        EXPECT_FLOAT_EQ(p.indent, c.indent);
        EXPECT_EQ(p.indentType, 2);
        EXPECT_EQ(p.alignment, 0);
        EXPECT_FLOAT_EQ(p.topFromText, 0);
        // The field holds the four letters NULL as text, not a null pointer.
        EXPECT_STREQ(p.verticalPositionText, "NULL");
    }
}

TEST_F(TablePreparationFlowTest, InlineIndentPrefersTheColumnBox) {
    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::adopt(new QdDocxTable());
    table->box = {150, 200, 100, 40};
    table->sectionProperties.marginLeft = 72;
    // With a column box the indent runs from that box's left side, 150 - 130 = 20. From the margin
    // it would be 150 - 72 = 78, so the two sources cannot be confused.
    table->columnBox = {130, 0, 300, 500};
    table->setInlinePlacement();
    EXPECT_FLOAT_EQ(table->tableProperties.indent, 20);
}

TEST_F(TablePreparationFlowTest, TableWithoutRowsKeepsItsGrid) {
    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::adopt(new QdDocxTable());
    table->box = {40, 60, 120, 30};
    table->prepareForOutput();
    EXPECT_EQ(table->tableProperties.rowCount, 0);
    EXPECT_EQ(table->tableProperties.columnCount, 0);
    // The counts follow the rows and are 0, but the grid still gets one column. Its width of 64 is
    // a fallback and is not taken from the box, which is 120 wide.
    EXPECT_EQ(table->gridColumnCount, 1);
    ASSERT_EQ(table->gridColumnWidths.size(), 1u);
    EXPECT_FLOAT_EQ(table->gridColumnWidths[0], 64.0f);
    EXPECT_EQ(table->cellGroups->count(), 0);
    ASSERT_TRUE(table->textBoxInfo);
    EXPECT_EQ(table->textBoxInfo->box(), (QdRect{40, 60, 120, 30}));
    EXPECT_FLOAT_EQ(table->textBoxInfo->opacity, 1.0f);
    // Preparation places a table even when it has no rows. Without a parent the position is the
    // box's own corner, and no margin is taken off.
    EXPECT_FLOAT_EQ(table->tableProperties.positionX, 40);
    EXPECT_FLOAT_EQ(table->tableProperties.positionY, 60);
}

}  // namespace

}  // namespace qd_docx_table_preparation_flow_test
