/*
 * Checks how buildTableFromArea turns an area's point rows into rows and cells, and how it hands
 * the area's text runs, filled paths and sub-areas to those cells. Input mostly comes from
 * latticeArea, which sets lines and points by hand, so validation plays a part only where a test
 * clears a sub-area's point rows. Results are read back as "row,column" strings or by comparing
 * pointers, so the tests keep their own references to the inputs. The placement rules exist here a
 * second time as plain scans, the reference functions, which a randomised test compares with the
 * builder; a changed rule has to be changed in both. The last tests look at borders alone: which
 * lines are long enough to count for an edge, and which paths follow from them.
 */
#include "docx/layout/QdDocxTableBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_builder_test {

namespace {

// A ruling line cut from a stroked path of its own.
QdRef<QdDocxTableLine> rulingLine(float x1, float y1, float x2, float y2, float width = 0.5f) {
    std::ostringstream description;
    description << "m " << x1 << ' ' << y1 << " l " << x2 << ' ' << y2 << " S w=" << width;
    QdRef<QdDocxTableLine> line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    line->x1 = x1;
    line->y1 = y1;
    line->x2 = x2;
    line->y2 = y2;
    // The same path object is both the owner and the single entry of paths, so a border test can
    // compare a border's path with line->ownerPath by pointer.
    line->ownerPath = TableFixture::path(description.str());
    line->paths->addObject(line->ownerPath.get());
    // Has to come after the four coordinates are set, because the geometry is worked out from
    // them.
    line->updateLineGeometry();
    return line;
}

QdRef<QdArray> arrayOf(std::initializer_list<QdObject*> objects) {
    QdRef<QdArray> array = newArray();
    for (QdObject* object : objects) array->addObject(object);
    return array;
}

// An area as validation leaves it: one point row per y, each point of row i
// and column k at (xs[k] + dx, ys[i] + dy) with the offsets `jitter` gives,
// holding the ruling line of its row and the one of its column.
using Jitter = std::function<QdPoint(size_t row, size_t column)>;

// Needs at least one x and one y, since front() and back() are read. With n values in xs and m in
// ys the lattice has m - 1 rows of n - 1 cells. The jitter moves the points only; the ruling lines
// stay straight at the given positions.
QdRef<QdDocxTableArea> latticeArea(const std::vector<float>& xs, const std::vector<float>& ys,
                                   const Jitter& jitter = nullptr) {
    QdRef<QdArray> lines = newArray();
    std::vector<QdRef<QdDocxTableLine>> rowLines, columnLines;
    for (float y : ys) rowLines.push_back(rulingLine(xs.front(), y, xs.back(), y));
    for (float x : xs) columnLines.push_back(rulingLine(x, ys.front(), x, ys.back()));
    for (const auto& line : rowLines) lines->addObject(line.get());
    for (const auto& line : columnLines) lines->addObject(line.get());
    QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(lines.get()));
    area->pointRows = newArray();
    for (size_t i = 0; i < ys.size(); ++i) {
        QdRef<QdArray> row = newArray();
        for (size_t k = 0; k < xs.size(); ++k) {
            // An empty std::function tests as false, so without a jitter the points lie exactly on
            // the crossings.
            const QdPoint offset = jitter ? jitter(i, k) : QdPoint{};
            QdRef<QdDocxTablePoint> point = QdRef<QdDocxTablePoint>::adopt(
                new QdDocxTablePoint(QdDocxTablePoint::Crossing, xs[k] + offset.x, ys[i] + offset.y));
            // Neighbours in a row share that row's line and neighbours in a column share that
            // column's, so the two ends of each cell edge have exactly one line in common. The
            // border tests count on this.
            point->lines = arrayOf({rowLines[i].get(), columnLines[k].get()});
            // The array must hold a reference of its own, as the local one ends with this pass of
            // the loop.
            row->addObject(point.get());
        }
        area->pointRows->addObject(row.get());
    }
    return area;
}

QdRef<QdDocxRun> textRun(QdRect box) {
    std::ostringstream description;
    description << "\"x\" " << box.x << ' ' << box.y << ' ' << box.width << ' ' << box.height << " Arial 8";
    // The array of runs is a temporary that goes at the end of this statement, so the run is
    // retained before that.
    return QdRef<QdDocxRun>::retain(static_cast<QdDocxRun*>(LayoutFixture::runs(description.str())->firstObject()));
}

QdRef<QdDocxPage> emptyPage() {
    return TableFixture::page("page 612 792");
}

QdDocxTableRow* rowAt(const QdDocxTable* table, int32_t row) {
    return static_cast<QdDocxTableRow*>(table->rows->objectAtIndex(row));
}

QdDocxTableCell* cellAt(const QdDocxTable* table, int32_t row, int32_t column) {
    return static_cast<QdDocxTableCell*>(rowAt(table, row)->cells->objectAtIndex(column));
}

// Cells come row by row, in column order within a row. That order fixes the strings cellsHolding
// returns and decides which cell wins a tie in the reference scans.
std::vector<QdDocxTableCell*> allCells(const QdDocxTable* table) {
    std::vector<QdDocxTableCell*> cells;
    for (QdObject* row : *table->rows) {
        for (QdObject* cell : *static_cast<QdDocxTableRow*>(row)->cells) {
            cells.push_back(static_cast<QdDocxTableCell*>(cell));
        }
    }
    return cells;
}

// "row,column" of every cell holding the object in the list `field` names,
// or "" when none.
template <class Field>
std::string cellsHolding(const QdDocxTable* table, const QdObject* object, Field field) {
    std::string holders;
    for (QdDocxTableCell* cell : allCells(table)) {
        const QdArray* list = field(cell);
        // A cell can lack the list altogether, as with shadingPaths; that counts as not holding
        // the object.
        if (!list || !list->containsObject(object)) continue;
        if (!holders.empty()) holders += ' ';
        // Uses the indices stored in the cell, not its position in the arrays, so wrongly numbered
        // cells fail the comparison too. A fill over two cells of the second row reads "1,0 1,1".
        holders += std::to_string(cell->rowIndex) + "," + std::to_string(cell->columnIndex);
    }
    return holders;
}

std::string cellsHoldingRun(const QdDocxTable* table, const QdObject* run) {
    return cellsHolding(table, run, [](QdDocxTableCell* cell) { return cell->textRuns.get(); });
}

TEST(QdDocxTableBuilderTest, RowsAndCellsFollowThePointRows) {
    // Four x and three y positions make 3 rows of 4 points, hence 2 rows of 3 cells.
    QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300, 400}, {100, 150, 220});
    // The four values differ so that a mixed-up field would show. The table takes its zIndex and
    // firstZIndex from minZ as well.
    area->minZ = 4;
    area->maxZ = 9;
    area->contentMinZ = 5;
    area->contentMaxZ = 7;
    // Kept in a local because table->page is compared with it after the build; a temporary page
    // would live only through the call.
    QdRef<QdDocxPage> page = emptyPage();
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), page.get());
    ASSERT_TRUE(table);

    EXPECT_EQ(table->page, page.get());
    EXPECT_EQ(table->zIndex, 4);
    EXPECT_EQ(table->firstZIndex, 4);
    EXPECT_EQ(table->zSpan, 1);
    EXPECT_EQ(table->minZ, 4);
    EXPECT_EQ(table->maxZ, 9);
    EXPECT_EQ(table->contentMinZ, 5);
    EXPECT_EQ(table->contentMaxZ, 7);
    EXPECT_EQ(table->box, area->box);
    EXPECT_EQ(table->textRuns->count(), 0);
    // Compared by pointer: the table shares the area's image array and makes no copy.
    EXPECT_EQ(table->images.get(), area->images.get());
    EXPECT_EQ(table->nestedTables->count(), 0);

    ASSERT_EQ(table->rows->count(), 2);
    QdDocxTableRow* second = rowAt(table.get(), 1);
    EXPECT_EQ(second->rowIndex, 1);
    EXPECT_EQ(second->table, table.get());
    // The row spans its cells: x from 100 to 400 gives the width 300, y from 150 to 220 the height
    // 70.
    EXPECT_EQ(second->rect(), (QdRect{100, 150, 300, 70}));
    ASSERT_EQ(second->cells->count(), 3);
    QdDocxTableCell* cell = cellAt(table.get(), 1, 2);
    EXPECT_EQ(cell->row, second);
    EXPECT_EQ(cell->rowIndex, 1);
    EXPECT_EQ(cell->columnIndex, 2);
    EXPECT_EQ(cell->rowSpan, 1);
    EXPECT_EQ(cell->columnSpan, 1);
    EXPECT_EQ(cell->rect(), (QdRect{300, 150, 100, 70}));
}

TEST(QdDocxTableBuilderTest, AnAreaWithoutALatticeOfCellsGivesNoTable) {
    struct Case {
        const char* name;
        // Points per row, not cells: a row of n points has n - 1 columns, so 64 points are the 63
        // columns still accepted and 65 points are one column too many.
        std::vector<size_t> rowLengths;
        bool table;
    };
    const Case cases[] = {
        {"no point row", {}, false},          {"one point row", {4}, false},
        {"rows of one point", {1, 1}, false}, {"rows of different lengths", {4, 3, 4}, false},
        {"63 columns", {64, 64}, true},       {"64 columns, over Word's limit", {65, 65}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTableArea> area = latticeArea({0, 10}, {0, 10});
        // Replaces the valid rows of the lattice, so the outcome depends on the point rows of the
        // case and not on the area's lines.
        area->pointRows = newArray();
        for (size_t i = 0; i < c.rowLengths.size(); ++i) {
            QdRef<QdArray> row = newArray();
            for (size_t k = 0; k < c.rowLengths[i]; ++k) {
                // These points are given no lines. The two rows of 64 points still make a table,
                // so its existence rests on the lattice's shape and not on lines along the edges.
                row->addObject(QdRef<QdDocxTablePoint>::adopt(
                                   new QdDocxTablePoint(QdDocxTablePoint::Crossing, 10.0f * k, 20.0f * i))
                                   .get());
            }
            area->pointRows->addObject(row.get());
        }
        EXPECT_EQ(static_cast<bool>(buildTableFromArea(area.get(), emptyPage().get())), c.table);
    }
    QdRef<QdDocxTableArea> unvalidated = latticeArea({0, 10}, {0, 10});
    // Null point rows, unlike the empty array of the first case, are what an area has before
    // validation. The builder does not validate the area it is called with, only sub-areas, so
    // this gives no table.
    unvalidated->pointRows = QdRef<QdArray>();
    EXPECT_FALSE(buildTableFromArea(unvalidated.get(), emptyPage().get()));
}

// A vertical line found through the corners of two columns half a point
// apart: it stays only on the right edge of the right-hand cell.
TEST(QdDocxTableBuilderTest, ALineListedByTwoEdgesStaysOnOne) {
    // The second cell is only half a point wide, from 130 to 130.5, so one line can pass for both
    // of its sides.
    QdRef<QdDocxTableArea> area = latticeArea({100, 130, 130.5f}, {100, 140});
    QdDocxTableLine* between = nullptr;
    for (QdObject* object : *area->lines) {
        auto* line = static_cast<QdDocxTableLine*>(object);
        // The exact comparison works because 130 has an exact float value and is copied unchanged
        // into the line.
        if (!line->horizontal && line->x1 == 130) between = line;
    }
    ASSERT_NE(between, nullptr);
    // Both ends of the narrow cell's right edge now list the line at x = 130, besides the points
    // of column 1 that had it from the start. Three borders could therefore claim it: the left
    // cell's right one and both sides of the narrow cell.
    for (QdObject* row : *area->pointRows) {
        auto* right = static_cast<QdDocxTablePoint*>(static_cast<QdArray*>(row)->objectAtIndex(2));
        right->lines->addObject(between);
    }
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
    ASSERT_TRUE(table);
    QdDocxTableCell* left = cellAt(table.get(), 0, 0);
    QdDocxTableCell* right = cellAt(table.get(), 0, 1);
    EXPECT_FALSE(left->rightBorder->lines->containsObject(between));
    EXPECT_FALSE(right->leftBorder->lines->containsObject(between));
    EXPECT_TRUE(right->rightBorder->lines->containsObject(between));
}

// Runs of one letter, 8 points, their baselines 80% down their frames.
TEST(QdDocxTableBuilderTest, EachTextRunGoesToTheCellItsLettersAreDrawnIn) {
    // Cells 100 wide and 50 high from (100, 100); the area also has a run
    // of each case.
    struct Case {
        const char* name;
        QdRect frame;
        const char* cells;
    };
    // The row follows from the height of the letters: baseline less 0.35 of the font size. The
    // tall frame has its baseline at 130 + 0.8 * 30 = 154 and its letters at 154 - 2.8 = 151.2,
    // below the edge at 150, hence row 1. The column follows from the frame's middle: 170 + 25 =
    // 195 is in the first cell, 180 + 25 = 205 in the second. The frame that reaches in from below
    // has letters at 203.2, outside both rows, and falls back to the cell it overlaps most.
    const Case cases[] = {
        {"inside one cell", {110, 110, 40, 10}, "0,0"},
        {"60% left, 40% right", {170, 110, 50, 10}, "0,0"},
        {"40% left, 60% right", {180, 110, 50, 10}, "0,1"},
        {"across a row edge, most below", {110, 147, 40, 10}, "1,0"},
        {"a tall frame mostly above its row, the letters below the edge", {110, 130, 40, 30}, "1,0"},
        {"a frame mostly below its row, the letters above the edge", {110, 141, 40, 12}, "0,0"},
        {"four cells equally: the first cell of the letters' row", {180, 140, 40, 20}, "1,0"},
        {"mostly outside the table", {60, 110, 50, 10}, "0,0"},
        {"over three cells, the middle in the second", {140, 110, 220, 10}, "0,1"},
        {"beside the table", {10, 110, 50, 10}, ""},
        {"touching the table's edge only", {60, 110, 40, 10}, ""},
        {"below the table, its frame reaching into it", {110, 190, 40, 20}, "1,0"},
    };
    QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300, 400}, {100, 150, 200});
    std::vector<QdRef<QdDocxRun>> runs;
    for (const Case& c : cases) {
        runs.push_back(textRun(c.frame));
        area->addTextRun(runs.back().get());
    }
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
    ASSERT_TRUE(table);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Makes sure the fixture read the frame as written and that placing the run did not change
        // it; otherwise the expected cells would mean nothing.
        EXPECT_EQ(runs[i]->frame(), cases[i].frame);
        EXPECT_EQ(cellsHoldingRun(table.get(), runs[i].get()), cases[i].cells);
    }
    // A run of one letter has nowhere to be cut, so each goes whole into one cell even when its
    // frame covers several.
    EXPECT_EQ(table->splitRuns->count(), 0);
}

// The texts of the cells of the first row, "|" between cells.
std::string firstRowTexts(const QdDocxTable* table) {
    std::string texts;
    const QdArray* cells = static_cast<QdDocxTableRow*>(table->rows->firstObject())->cells.get();
    for (QdObject* object : *cells) {
        // The bar is written for empty cells too, so a row of four cells has three bars whatever
        // it holds: "Overflowing|||".
        if (object != cells->firstObject()) texts += '|';
        const QdArray* runs = static_cast<QdDocxTableCell*>(object)->textRuns.get();
        for (QdObject* run : *runs) {
            // A plus sign separates several runs in one cell, so text left in two pieces does not
            // read like one run.
            if (run != runs->firstObject()) texts += '+';
            texts += static_cast<QdDocxRunText*>(run)->text()->UTF8String();
        }
    }
    return texts;
}

// One run drawn over several cells of a row: a line of a report shown as
// one string, an amount's sign shown with the text of the cell before. A
// piece keeps the blanks after its words up to its cell's edge.
TEST(QdDocxTableBuilderTest, ARunOverCellEdgesIsCutIntoThePiecesEachCellHolds) {
    struct Case {
        const char* name;
        const char* run;
        // In the first case 47 characters over 282 points are 6 points each. The "-" has index 37
        // and starts at 100 + 37 * 6 = 322, exactly the last cell's left edge, so it belongs
        // there. Blanks before a piece's first word are dropped, those after its last word stay:
        // of the second cell's ten characters, eight blanks, "1" and a blank, "1 " is left.
        const char* texts;
    };
    // Cells from x = 100, 102, 60, 60 and 60 points wide, 20 high: 17, 10,
    // 10 and 10 characters of 10-point Courier.
    const Case cases[] = {
        {"fixed pitch, the sign against its cell's left edge",
         "\"Discount                 1      43.40-    43.40\" 100 100 282 12 Courier 10 space=6 base=112",
         "Discount         |1 |43.40|-    43.40"},
        {"proportional words, blanks between the cells",
         "\"Apples              12          3.50        42.00\" 104 100 245.74 12 Arial 10 space=5 base=112",
         "Apples             |12         |3.50       |42.00"},
        {"a word overflowing into the next cell stays whole", "\"Overflowing\" 104 100 110 12 Arial 10 base=112",
         "Overflowing|||"},
        {"written without blanks, a character to a cell", "\"\u5E74\u6708\u65E5\" 190 100 180 12 SimSun 20 base=112",
         "|\u5E74|\u6708|\u65E5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTableArea> area = latticeArea({100, 202, 262, 322, 382}, {100, 120});
        QdRef<QdArray> runs = LayoutFixture::runs(c.run);
        area->addTextRun(static_cast<QdDocxRun*>(runs->firstObject()));
        QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
        ASSERT_TRUE(table);
        EXPECT_EQ(firstRowTexts(table.get()), c.texts);
        // Since the expected texts all have three bars, the name decides: a case whose name
        // contains "whole" expects the run uncut. The names are therefore part of the test data.
        const bool cut = std::string(c.texts).find('|') != std::string(c.texts).rfind('|') &&
                         std::string(c.name).find("whole") == std::string::npos;
        // A cut run is listed in splitRuns and no longer in textRuns; an uncut one is the other
        // way round. The run is in exactly one of the two.
        EXPECT_EQ(table->splitRuns->containsObject(runs->firstObject()), cut);
        EXPECT_EQ(table->textRuns->containsObject(runs->firstObject()), !cut);
    }
}

TEST(QdDocxTableBuilderTest, AFilledPathOverTheMiddleOfACellIsItsShading) {
    struct Case {
        const char* name;
        const char* path;
        const char* cells;
    };
    // A fill shades a cell when it covers the cell's middle half in both directions. For the cell
    // from (200, 100), 100 by 50, that is 225 to 275 across and 112.5 to 137.5 down. A fill of
    // just that size counts; one starting at 226 misses a point on the left and does not. The 3
    // point strip ends at 113 and covers almost none of the middle's height.
    const Case cases[] = {
        {"the whole cell", "re 100 100 100 50 f rgb=DDDDDD", "0,0"},
        {"the middle half exactly", "re 225 112.5 50 25 f", "0,1"},
        {"short of the middle", "re 226 112.5 49 25 f", ""},
        {"two cells", "re 100 150 200 50 f", "1,0 1,1"},
        {"only 3 points high", "re 100 110 100 3 f", ""},
        {"stroked, not filled", "re 100 100 100 50 S", ""},
        {"filled and stroked", "re 300 150 100 50 B", "1,2"},
    };
    QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300, 400}, {100, 150, 200});
    std::vector<QdRef<QdDocxRunPath>> paths;
    for (const Case& c : cases) {
        paths.push_back(TableFixture::path(c.path));
        area->paths->addObject(paths.back().get());
    }
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
    ASSERT_TRUE(table);
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(
            cellsHolding(table.get(), paths[i].get(), [](QdDocxTableCell* cell) { return cell->shadingPaths.get(); }),
            cases[i].cells);
    }
}

TEST(QdDocxTableBuilderTest, ANestedTableGoesIntoExactlyOneCell) {
    struct Case {
        const char* name;
        // The cell is the first one holding the point 2 right of and 2 below the grid's corner,
        // edges included. A grid starting at x = 198 puts that point at 200, on the shared edge,
        // and the earlier cell takes it. In the last case the point (92, 172) is in no cell, so
        // overlap decides: 50 by 30 in the first row against 50 by 90 in the second.
        std::vector<float> xs, ys;
        const char* cell;
    };
    // The outer cells are 100 by 100 from (100, 100).
    const Case cases[] = {
        {"inside a cell", {120, 160, 180}, {120, 150}, "0,0"},
        {"corner point on the shared column edge", {198, 230, 260}, {120, 150}, "0,0"},
        {"corner point on the shared row edge", {220, 260}, {198, 230}, "0,1"},
        {"corner point where four cells meet", {198, 260}, {198, 230}, "0,0"},
        {"corner outside, most of it in the second row", {90, 150}, {170, 290}, "1,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300}, {100, 200, 300});
        QdRef<QdDocxTableArea> subArea = latticeArea(c.xs, c.ys);
        area->subAreas->addObject(subArea.get());
        QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
        ASSERT_TRUE(table);
        ASSERT_EQ(table->nestedTables->count(), 1);
        auto* nested = static_cast<QdDocxTable*>(table->nestedTables->firstObject());
        EXPECT_EQ(nested->parentTable, table.get());
        EXPECT_EQ(nested->box, subArea->box);
        // The string lists every cell that holds the nested table, so a second holder would make
        // the comparison fail.
        EXPECT_EQ(cellsHolding(table.get(), nested, [](QdDocxTableCell* cell) { return cell->nestedTables.get(); }),
                  c.cell);
    }
}

TEST(QdDocxTableBuilderTest, ASubAreaWithoutCellsLeavesItsLinesToThePage) {
    QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300}, {100, 200});
    QdRef<QdDocxTableArea> subArea = latticeArea({120, 160}, {120, 150});
    // Without point rows the builder has to validate the sub-area itself. Its four lines form a
    // single box, which gives no table, unlike the grid of 3 by 3 lines in the next test.
    subArea->pointRows = QdRef<QdArray>();
    area->subAreas->addObject(subArea.get());
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->nestedTables->count(), 0);
    // The flag is set on the lines of the rejected sub-area and stays unset on those of the area
    // that did become a table.
    for (QdObject* line : *subArea->lines) EXPECT_TRUE(static_cast<QdDocxTableLine*>(line)->used);
    for (QdObject* line : *area->lines) EXPECT_FALSE(static_cast<QdDocxTableLine*>(line)->used);
}

TEST(QdDocxTableBuilderTest, ASubAreaIsValidatedBeforeItIsBuilt) {
    // The page's table step validates the areas it is given, not their
    // sub-areas: the builder does, so a nested grid is not lost.
    QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300}, {100, 200});
    QdRef<QdDocxTableArea> subArea = latticeArea({120, 140, 160}, {120, 140, 160});
    subArea->pointRows = QdRef<QdArray>();
    area->subAreas->addObject(subArea.get());
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->nestedTables->count(), 1);
    // Three horizontal lines give two rows, so the points were found again from the lines alone.
    EXPECT_EQ(static_cast<QdDocxTable*>(table->nestedTables->firstObject())->rows->count(), 2);
}

// A text run that sets the cancel flag when the builder reads its frame.
class CancellingRun : public QdDocxRun {
public:
    // The flag is not owned and must outlive the run.
    CancellingRun(std::atomic<bool>* flag, QdRect box) : flag_(flag), box_(box) {}
    // Any reading of the frame cancels, so the moment of cancellation depends on where the builder
    // first asks this run for it.
    QdRect frame() const override {
        flag_->store(true);
        return box_;
    }

private:
    // The destructor is private, so the run can't live on the stack and ends through its reference
    // count.
    ~CancellingRun() override = default;
    std::atomic<bool>* flag_;
    QdRect box_;
};

TEST(QdDocxTableBuilderTest, ACancelledBuildGivesNoTable) {
    enum Where { BeforeStart, WhilePlacingRuns, BeforeShading, InNestedTable };
    for (Where where : {BeforeStart, WhilePlacingRuns, BeforeShading, InNestedTable}) {
        SCOPED_TRACE(where);
        std::atomic<bool> cancel{where == BeforeStart};
        QdRef<QdDocxPage> page = emptyPage();
        // The page gets only a pointer to the handle, and the handle one to the flag, so both have
        // to exist for the whole build.
        const QdCancelHandle handle(&cancel);
        page->cancel = &handle;
        QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300}, {100, 200, 300});
        // Gives the shading step something to do, so that a build that missed the cancellation
        // would carry on with real work.
        area->paths->addObject(TableFixture::path("re 100 100 100 100 f").get());
        QdRef<QdDocxRun> cancelling = QdRef<QdDocxRun>::adopt(new CancellingRun(&cancel, {110, 110, 20, 10}));
        QdRef<QdDocxRun> plain = textRun({210, 110, 20, 10});
        // The cancelling run comes first and another follows, so the flag is already set while
        // runs are still left to place.
        if (where == WhilePlacingRuns) {
            area->addTextRun(cancelling.get());
            area->addTextRun(plain.get());
        } else if (where == BeforeShading) {
            // Here the cancelling run is last: no further run follows at which the flag could be
            // noticed, so it has to be noticed after the runs are placed.
            area->addTextRun(plain.get());
            area->addTextRun(cancelling.get());
        } else if (where == InNestedTable) {
            // The flag is set while the nested table is being built, and the outer build has to
            // give up as well instead of returning a table without it.
            QdRef<QdDocxTableArea> subArea = latticeArea({110, 150, 190}, {110, 190});
            subArea->addTextRun(cancelling.get());
            area->subAreas->addObject(subArea.get());
        }
        // Setting up the area must not read the cancelling run's frame. If addTextRun did, the
        // flag would be set before the build and the later cases would all repeat BeforeStart.
        ASSERT_EQ(cancel.load(), where == BeforeStart);
        EXPECT_FALSE(buildTableFromArea(area.get(), page.get()));
    }
}

// The cell placement searches the lattice; a plain scan of every cell with
// the same rules must agree on irregular lattices and random content.
QdDocxTableCell* cellOverlappingMost(const QdDocxTable* table, QdRect frame) {
    // Starting at zero with a strict comparison means a frame that merely touches a cell gets
    // none, and that the first cell wins when overlaps are equal.
    QdDocxTableCell* best = nullptr;
    double bestArea = 0;
    for (QdDocxTableCell* cell : allCells(table)) {
        const QdRect overlap = rectIntersection(cell->rect(), frame);
        // The product of two floats is exact in double, so rounding can't turn a tie into a win.
        const double area = static_cast<double>(overlap.width) * overlap.height;
        if (area > bestArea) {
            best = cell;
            bestArea = area;
        }
    }
    return best;
}

// A run of one letter: the first row whose height holds its letters (80%
// down its frame, less 35% of its size), and there the first cell holding
// its middle, else the nearest; without such a row, the cell overlapping
// most; none when it overlaps no cell.
QdDocxTableCell* referenceCellForRun(const QdDocxTable* table, const QdDocxRun* run) {
    const QdRect frame = run->frame();
    // Checked before the row search, since that search finds the nearest cell even for a frame
    // lying beside the table.
    if (!cellOverlappingMost(table, frame)) return nullptr;
    const float letters = run->baselineY() - 0.35f * run->runProperties.size;
    const float middle = frame.x + frame.width / 2;
    for (QdObject* object : *table->rows) {
        const QdArray* cells = static_cast<QdDocxTableRow*>(object)->cells.get();
        // A row's height is the union of its cells' heights, as shifted points give the cells of a
        // row different tops and bottoms. The infinite start values make a row without cells hold
        // nothing.
        float top = INFINITY, bottom = -INFINITY;
        for (QdObject* item : *cells) {
            const QdRect r = static_cast<QdDocxTableCell*>(item)->rect();
            top = std::min({top, r.y, r.y + r.height});
            bottom = std::max({bottom, r.y, r.y + r.height});
        }
        // Both ends count. Neighbouring rows can overlap when their shared points lie at different
        // heights, and then the upper row is taken because it is reached first.
        if (!(top <= letters && letters <= bottom)) continue;
        QdDocxTableCell* nearest = nullptr;
        double nearestDistance = INFINITY;
        for (QdObject* item : *cells) {
            auto* cell = static_cast<QdDocxTableCell*>(item);
            const QdRect r = cell->rect();
            // Zero inside the cell, otherwise the gap to its nearer side: a middle at 85 is 15
            // away from a cell starting at 100. The strict comparison below keeps the first of two
            // cells that share an edge at the middle.
            const double distance = std::max({static_cast<double>(std::min(r.x, r.x + r.width)) - middle, 0.0,
                                              static_cast<double>(middle) - std::max(r.x, r.x + r.width)});
            if (distance < nearestDistance) {
                nearest = cell;
                nearestDistance = distance;
            }
        }
        return nearest;
    }
    return cellOverlappingMost(table, frame);
}

bool referenceCellShades(const QdDocxTableCell* cell, QdRect box) {
    const QdRect r = cell->rect();
    // A quarter is taken off each side, so a cell 100 wide from x = 200 keeps 225 to 275.
    QdRect inner{r.x + r.width / 4, r.y + r.height / 4, r.width - 2 * (r.width / 4), r.height - 2 * (r.height / 4)};
    if (inner.width < 0) inner.width = 0;
    if (inner.height < 0) inner.height = 0;
    // The union equals the box exactly when the inner rectangle lies within it, so a box ending
    // right on the inner edge still shades the cell.
    return rectUnion(box, inner) == box;
}

QdDocxTableCell* referenceCellForNestedTable(const QdDocxTable* table, QdRect box) {
    // The point lies a little inside the corner, so a nested grid starting just before a cell's
    // edge still counts for the cell it mainly lies in.
    const float x = box.x + 2, y = box.y + 2;
    for (QdDocxTableCell* cell : allCells(table)) {
        const QdRect r = cell->rect();
        if (std::min(r.x, r.x + r.width) <= x && x <= std::max(r.x, r.x + r.width) &&
            std::min(r.y, r.y + r.height) <= y && y <= std::max(r.y, r.y + r.height)) {
            return cell;
        }
    }
    return cellOverlappingMost(table, box);
}

TEST(QdDocxTableBuilderTest, PlacementAgreesWithAScanOfEveryCell) {
    // The fixed seed makes a failing round repeatable with the same standard library; the engine's
    // numbers are set by the standard, but the distribution's method is not.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const int columns = 1 + static_cast<int>(unit(random) * 12), rows = 1 + static_cast<int>(unit(random) * 10);
        std::vector<float> xs{50}, ys{60};
        for (int k = 0; k < columns; ++k) xs.push_back(xs.back() + 4 + unit(random) * 60);
        for (int i = 0; i < rows; ++i) ys.push_back(ys.back() + 8 + unit(random) * 40);
        std::vector<std::vector<QdPoint>> offsets(ys.size(), std::vector<QdPoint>(xs.size()));
        for (auto& row : offsets) {
            // Columns are at least 4 apart and rows at least 8, while shifts differ by at most 1.8
            // across and 2.8 down. Cells thus stay at least about 2.2 wide and 5.2 high, and the
            // points keep their order.
            for (QdPoint& offset : row) offset = {unit(random) * 1.8f - 0.9f, unit(random) * 2.8f};
        }
        QdRef<QdDocxTableArea> area = latticeArea(xs, ys, [&](size_t i, size_t k) { return offsets[i][k]; });
        // Reaches 30 points beyond the lattice on each side, so some boxes miss the table and the
        // case without a cell is covered too.
        const QdRect span{xs.front() - 30, ys.front() - 30, xs.back() - xs.front() + 60, ys.back() - ys.front() + 60};
        auto randomBox = [&](float largest) {
            // Braces fix the order of the random draws from left to right; as arguments in
            // parentheses their order would be left open and the rounds could differ between
            // compilers.
            return QdRect{span.x + unit(random) * span.width, span.y + unit(random) * span.height,
                          0.5f + unit(random) * largest, 0.5f + unit(random) * largest};
        };
        std::vector<QdRef<QdDocxRun>> runs;
        for (int n = 0; n < 60; ++n) {
            // Printing the box into the description rounds it to six digits. The reference scan
            // reads the frame back from the run, so both sides work with the same rounded numbers.
            runs.push_back(textRun(randomBox(80)));
            area->addTextRun(runs.back().get());
        }
        std::vector<QdRef<QdDocxRunPath>> paths;
        for (int n = 0; n < 30; ++n) {
            const QdRect box = randomBox(150);
            std::ostringstream description;
            description << "re " << box.x << ' ' << box.y << ' ' << box.width << ' ' << box.height << " f";
            paths.push_back(TableFixture::path(description.str()));
            area->paths->addObject(paths.back().get());
        }
        std::vector<QdRef<QdDocxTableArea>> subAreas;
        for (int n = 0; n < 8; ++n) {
            const QdRect box = randomBox(40);
            // The points are already set here, so even a single cell becomes a nested table
            // without validation, and the count checked below is that of all the sub-areas.
            subAreas.push_back(latticeArea({box.x, box.x + box.width + 5}, {box.y, box.y + box.height + 5}));
            area->subAreas->addObject(subAreas.back().get());
        }

        QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
        ASSERT_TRUE(table);
        for (const auto& run : runs) {
            QdDocxTableCell* expected = referenceCellForRun(table.get(), run.get());
            for (QdDocxTableCell* cell : allCells(table.get())) {
                // Asked of each cell, this also catches a run held by a second cell, and a run
                // held anywhere when the scan expects none.
                EXPECT_EQ(cell->textRuns->containsObject(run.get()), cell == expected);
            }
        }
        for (const auto& path : paths) {
            for (QdDocxTableCell* cell : allCells(table.get())) {
                const bool holds = cell->shadingPaths && cell->shadingPaths->containsObject(path.get());
                EXPECT_EQ(holds, referenceCellShades(cell, path->pathFrame));
            }
        }
        ASSERT_EQ(table->nestedTables->count(), static_cast<int32_t>(subAreas.size()));
        for (QdObject* object : *table->nestedTables) {
            auto* nested = static_cast<QdDocxTable*>(object);
            QdDocxTableCell* expected = referenceCellForNestedTable(table.get(), nested->box);
            // A nested table that overlaps no cell has no expected place in the scan, so only its
            // presence in nestedTables is checked.
            if (!expected) continue;
            for (QdDocxTableCell* cell : allCells(table.get())) {
                EXPECT_EQ(cell->nestedTables->containsObject(nested), cell == expected);
            }
        }
    }
}

TEST(QdDocxTableBuilderTest, BorderCandidatesAreLongEnoughLinesOfTheEdgesOrientation) {
    // The minimum length is max(2, min(7.1, tolerance)).
    struct Case {
        const char* name;
        // With tolerance 2.94 the minimum is 2.94, with 14.94 it is capped at 7.1, and with 1.0 it
        // is raised to 2. A line of exactly the minimum length is accepted.
        float length;
        bool horizontal;
        float tolerance;
        bool candidate;
    };
    const Case cases[] = {
        {"an edge of 20: tolerance 2.94, line just longer", 2.95f, true, 2.94f, true},
        {"an edge of 20: line just shorter", 2.93f, true, 2.94f, false},
        {"an edge of 40: tolerance 14.94, minimum 7.1", 7.1f, true, 14.94f, true},
        {"an edge of 40: line shorter than 7.1", 7.0f, true, 14.94f, false},
        {"small tolerance: minimum 2", 2.0f, true, 1.0f, true},
        {"the other orientation", 50.0f, false, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length is measured from the rounded end points; 10 + 2 is exact, so the case of
        // length 2.0 really tests equality with the minimum.
        QdRef<QdDocxTableLine> line = rulingLine(10, 10, 10 + c.length, 10);
        EXPECT_EQ(collectBorderCandidateLines(arrayOf({line.get()}).get(), c.horizontal, c.tolerance)->count(),
                  c.candidate ? 1 : 0);
    }
}

TEST(QdDocxTableBuilderTest, BorderCandidatesAreTheSubLinesOfAMergedLineEachOnce) {
    QdRef<QdDocxTableLine> first = rulingLine(10, 10, 60, 10);
    QdRef<QdDocxTableLine> second = rulingLine(60, 10, 110, 10);
    QdRef<QdDocxTableLine> stub = rulingLine(110, 10, 111, 10);
    QdRef<QdDocxTableLine> merged = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    merged->subLines = arrayOf({first.get(), second.get(), stub.get()});
    merged->x1 = 10;
    merged->y1 = 10;
    merged->x2 = 111;
    merged->y2 = 10;
    merged->updateLineGeometry();
    // A line read with a length of zero is measured first.
    QdRef<QdDocxTableLine> unmeasured = rulingLine(10, 30, 110, 30);
    // Clears the length that rulingLine had worked out. Taken as it stands, zero would be below
    // the minimum and the line would drop out.
    unmeasured->length = 0;

    // The tolerance of 20 gives a minimum of 7.1, so the stub of 1 point is left out. The first
    // line comes twice, inside the merged line and by itself, and is kept at its first place; the
    // merged line itself is not returned.
    QdRef<QdArray> candidates =
        collectBorderCandidateLines(arrayOf({merged.get(), first.get(), unmeasured.get()}).get(), true, 20.0f);
    ASSERT_EQ(candidates->count(), 3);
    EXPECT_EQ(candidates->objectAtIndex(0), first.get());
    EXPECT_EQ(candidates->objectAtIndex(1), second.get());
    EXPECT_EQ(candidates->objectAtIndex(2), unmeasured.get());
    EXPECT_FLOAT_EQ(unmeasured->length, 100.0f);
}

TEST(QdDocxTableBuilderTest, ResolvedBordersHoldTheLinesAlongTheEdgeAndTheirPaths) {
    QdRef<QdDocxTableArea> area = latticeArea({100, 200, 300}, {100, 150});
    // Four short strokes along the shared column edge only.
    QdRef<QdDocxTableLine> stub = rulingLine(200, 100, 200, 101.5f);
    for (QdObject* row : *area->pointRows) {
        // Added to both ends of the shared column edge, as a border takes up the lines its two
        // points have in common.
        static_cast<QdDocxTablePoint*>(static_cast<QdArray*>(row)->objectAtIndex(1))->lines->addObject(stub.get());
    }
    QdRef<QdDocxTable> table = buildTableFromArea(area.get(), emptyPage().get());
    ASSERT_TRUE(table);
    QdDocxTableCell* cell = cellAt(table.get(), 0, 0);
    for (QdDocxTableBorder* border : {cell->topBorder.get(), cell->leftBorder.get(), cell->bottomBorder.get()}) {
        // The corner points also hold the line that crosses the edge, but the other end does not,
        // so one line is left for each border.
        ASSERT_EQ(border->edgeLines->count(), 1);
        auto* line = static_cast<QdDocxTableLine*>(border->edgeLines->firstObject());
        ASSERT_EQ(border->paths->count(), 1);
        EXPECT_EQ(border->paths->firstObject(), line->ownerPath.get());
        EXPECT_EQ(border->keptLines->count(), 1);
        // The style is 2 for a border with a kept line and 1 for one that resolved to nothing, as
        // the next test shows.
        EXPECT_EQ(border->borderStyle(), 2);
    }
    // The right edge lies on the full column line and the short stroke; the
    // stroke is too short to be a candidate.
    QdDocxTableBorder* right = cell->rightBorder.get();
    EXPECT_TRUE(right->lines->containsObject(stub.get()));
    EXPECT_FALSE(right->edgeLines->containsObject(stub.get()));
    EXPECT_EQ(right->edgeLines->count(), 1);

    QdRef<QdArray> paths = cell->borderPaths();
    // Each ruling line has a path of its own, so nothing is shared between the four borders. The
    // order is top, left, bottom, right.
    ASSERT_EQ(paths->count(), 4);
    EXPECT_EQ(paths->objectAtIndex(0), cell->topBorder->paths->firstObject());
    EXPECT_EQ(paths->objectAtIndex(1), cell->leftBorder->paths->firstObject());
    EXPECT_EQ(paths->objectAtIndex(2), cell->bottomBorder->paths->firstObject());
    EXPECT_EQ(paths->objectAtIndex(3), cell->rightBorder->paths->firstObject());
}

TEST(QdDocxTableBuilderTest, ABorderWithoutLongEnoughLinesResolvesToNothing) {
    QdRef<QdDocxTablePoint> start =
        QdRef<QdDocxTablePoint>::adopt(new QdDocxTablePoint(QdDocxTablePoint::Crossing, 100, 100));
    QdRef<QdDocxTablePoint> end =
        QdRef<QdDocxTablePoint>::adopt(new QdDocxTablePoint(QdDocxTablePoint::Crossing, 200, 100));
    // At 1.9 points the piece is under the lowest possible minimum of 2, so it fails whatever
    // tolerance the edge of 100 points gives.
    QdRef<QdDocxTableLine> piece = rulingLine(100, 100, 101.9f, 100);
    start->lines = arrayOf({piece.get()});
    end->lines = arrayOf({piece.get()});
    QdRef<QdDocxTableBorder> border =
        QdRef<QdDocxTableBorder>::adopt(new QdDocxTableBorder(start.get(), end.get(), true));
    // The piece is listed at both ends but taken up once, and before resolveLines runs; the checks
    // after the call show that resolving then keeps none of it.
    ASSERT_EQ(border->lines->count(), 1);
    border->resolveLines();
    EXPECT_EQ(border->edgeLines->count(), 0);
    EXPECT_EQ(border->paths->count(), 0);
    EXPECT_EQ(border->keptLines->count(), 0);
    EXPECT_EQ(border->borderStyle(), 1);
}

}  // namespace

}  // namespace qd_docx_table_builder_test
