/*
 * Builds small ruled tables by hand, opens chosen borders, puts text in chosen cells and checks
 * how the layout code joins cells into merged ones. Grid makes the table and its helpers change
 * it; they run before buildCellGroups, which reads borders, shading and text and leaves its result
 * in the table's cellGroups and in each member's group pointer. Other tests skip that step and
 * hand lists of cells, nested with listOf, straight to groupBorders, horizontalMergeRun,
 * verticalMergeGroup and canStackRuns. Throughout, border style 1 stands for no line, 2 for a
 * drawn line and 0 for an edge cleared inside a merged block.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableMerging.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "foundation/QdString.h"
#include "layout/LayoutFixture.h"

namespace qd_docx_table_merging_test {

namespace {

using Side = QdDocxBorders::Side;

// A table of rows x columns cells, 50 points wide (column 1 is 70 wide) and
// 20 high, every edge drawn as a single line, counts set as preparation
// sets them.
class Grid {
public:
    // Neighbouring cells are built on the same corner point objects, so a shared edge has the same
    // coordinates on both sides. With three columns the x positions are 100, 150, 220 and 270, and
    // the rows start at y 100, 120, 140; the expected rectangles below rest on these numbers.
    Grid(int32_t rowCount, int32_t columnCount) : table(QdRef<QdDocxTable>::adopt(new QdDocxTable())) {
        std::vector<float> xs{0};
        for (int32_t k = 0; k < columnCount; ++k) xs.push_back(xs.back() + (k == 1 ? 70.0f : 50.0f));
        std::vector<std::vector<QdRef<QdDocxTablePoint>>> points;
        // One more line of points than there are rows, because each row takes its top corners from
        // line i and its bottom corners from line i + 1.
        for (int32_t i = 0; i <= rowCount; ++i) {
            points.emplace_back();
            for (float x : xs) {
                points.back().push_back(QdRef<QdDocxTablePoint>::adopt(
                    new QdDocxTablePoint(QdDocxTablePoint::Crossing, 100 + x, 100 + 20.0f * i)));
            }
        }
        for (int32_t i = 0; i < rowCount; ++i) {
            QdRef<QdDocxTableRow> row = QdRef<QdDocxTableRow>::adopt(
                new QdDocxTableRow(points[i][0].get(), points[i][columnCount].get(), points[i + 1][0].get(),
                                   points[i + 1][columnCount].get()));
            row->table = table.get();
            row->rowIndex = i;
            for (int32_t k = 0; k < columnCount; ++k) {
                QdRef<QdDocxTableCell> cell = QdRef<QdDocxTableCell>::adopt(new QdDocxTableCell(
                    points[i][k].get(), points[i][k + 1].get(), points[i + 1][k].get(), points[i + 1][k + 1].get()));
                cell->row = row.get();
                cell->rowIndex = i;
                cell->columnIndex = k;
                cell->rowSpan = cell->columnSpan = 1;
                cell->cellProperties.width = cell->width;
                row->cells->addObject(cell.get());
            }
            // The local references to rows and cells end with each pass, so from here on they live
            // through the table's arrays, and the raw pointers that at() returns are good only as
            // long as the Grid.
            table->rows->addObject(row.get());
        }
        table->tableProperties.rowCount = rowCount;
        table->tableProperties.columnCount = columnCount;
    }

    // Indices start at 0 and are not checked here, so they must lie within the counts given to the
    // constructor.
    QdDocxTableCell* at(int32_t row, int32_t column) const {
        const QdDocxTableRow* tableRow = static_cast<QdDocxTableRow*>(table->rows->objectAtIndex(row));
        return static_cast<QdDocxTableCell*>(tableRow->cells->objectAtIndex(column));
    }

    // No line between the cell and its right neighbour.
    void openRight(int32_t row, int32_t column) const {
        // An edge between two cells is described twice, once by each neighbour. Both entries have
        // to say "no line" for the edge to be open; the "one side still drawn" case sets just one
        // and gets no merge. The column must not be the last one.
        at(row, column)->cellProperties.borders.entries[Side::Right].style = 1;
        at(row, column + 1)->cellProperties.borders.entries[Side::Left].style = 1;
    }
    // A word (or `text`) of 10-point text from `from` to `to` points into the cell, on
    // the baseline of its row.
    void write(int32_t row, int32_t column, float from = 4, float to = 30, const char* text = "word") const {
        // `from` and `to` count from the cell's left edge, and `to` may pass the cell's width: 4
        // to 56 in a 50-point cell ends 6 points inside the next one. The baseline lies 15 points
        // below the top of the 20-point row, so runs written into one row share a line.
        QdDocxTableCell* cell = at(row, column);
        QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
        run->setText(QdString::stringWithUTF8String(text));
        run->textGeometry.baseY = cell->y + 15;
        run->textGeometry.baselineStartX = cell->x + from;
        run->textGeometry.baselineEndX = cell->x + to;
        run->textGeometry.emHeight = 10;
        cell->textRuns->addObject(run.get());
    }
    // No line between the cell and the one below.
    void openBelow(int32_t row, int32_t column) const {
        at(row, column)->cellProperties.borders.entries[Side::Bottom].style = 1;
        at(row + 1, column)->cellProperties.borders.entries[Side::Top].style = 1;
    }

    // Has groups to return only after buildCellGroups, and a second build replaces them, so don't
    // keep the pointer across builds.
    QdDocxTableCellGroup* group(int32_t index) const {
        return static_cast<QdDocxTableCellGroup*>(table->cellGroups->objectAtIndex(index));
    }

    QdRef<QdDocxTable> table;
};

const QdDocxBorder& entry(const QdDocxTableCell* cell, Side side) {
    return cell->cellProperties.borders.entries[side];
}

QdRef<QdArray> listOf(std::initializer_list<QdObject*> objects) {
    // The list has to keep its objects alive by itself: callers nest calls and pass the get() of
    // an inner temporary, which is gone at the end of the statement.
    QdRef<QdArray> list = newArray();
    for (QdObject* object : objects) list->addObject(object);
    return list;
}

// One drawing and the groups it must give. The order of `groups` matters, since entry i is
// compared with group i of the table; an empty list means that nothing may merge.
struct MergeCase {
    std::string name;
    int32_t rows, columns;
    std::function<void(const Grid&)> draw;
    // Per group: row, column, row span, column span.
    std::vector<std::vector<int32_t>> groups;
};

TEST(QdDocxTableMergingTest, CellsMergeWhereNoBorderPartsThemAndTheShadingMatches) {
    const std::vector<MergeCase> cases = {
        {"two cells, nothing between", 1, 3, [](const Grid& g) { g.openRight(0, 0); }, {{0, 0, 1, 2}}},
        {"one side still drawn",
         1,
         3,
         [](const Grid& g) { g.at(0, 0)->cellProperties.borders.entries[Side::Right].style = 1; },
         {}},
        {"different fills",
         1,
         3,
         [](const Grid& g) {
             // The edge is open on both sides here, so the differing shading alone has to keep the
             // two cells apart.
             g.openRight(0, 0);
             g.at(0, 1)->cellProperties.shading.fill = {200, 200, 200, 255};
             g.at(0, 1)->cellProperties.shading.pattern = 1;
         },
         {}},
        {"fills 4 apart still match",
         1,
         2,
         [](const Grid& g) {
             // Only the red part of the fill differs, by 4, which is still close enough to count
             // as the same shading.
             g.openRight(0, 0);
             g.at(0, 1)->cellProperties.shading.fill = {4, 0, 0, 255};
         },
         {{0, 0, 1, 2}}},
        {"a lone cell with no border at all",
         1,
         1,
         [](const Grid& g) {
             // Without a neighbour there is nothing to join, and a group of a single cell must not
             // be made.
             for (QdDocxBorder& border : g.at(0, 0)->cellProperties.borders.entries) border.style = 1;
         },
         {}},
        {"two cells down", 3, 2, [](const Grid& g) { g.openBelow(1, 1); }, {{1, 1, 2, 1}}},
        {"a 2 x 2 block",
         3,
         3,
         [](const Grid& g) {
             // A 2 x 2 block has four inner edges, and all of them are opened: the upright one in
             // each row and the level one in each column. Each row then gives a run of two, and
             // the equal runs stack into one group.
             g.openRight(0, 0);
             g.openRight(1, 0);
             g.openBelow(0, 0);
             g.openBelow(0, 1);
         },
         {{0, 0, 2, 2}}},
        // The run below is shorter, so the rows merge apart.
        {"an L shape",
         2,
         3,
         [](const Grid& g) {
             // Row 0 gives a run of two cells, while in row 1 the first cell stands alone, so the
             // open edge between them joins nothing.
             g.openRight(0, 0);
             g.openBelow(0, 0);
         },
         {{0, 0, 1, 2}}},
        // Text on both sides of the open edge, further apart on one line
        // than words are, keeps the cells apart; text on one side only, or
        // words of one line that the edge falls between, merge.
        {"text in both cells",
         1,
         3,
         [](const Grid& g) {
             // Both edges of the row are open. The first text ends at 130 and the second starts at
             // 154, a gap of 24 points against an em of 10, so cells 0 and 1 stay apart. Cell 2 is
             // empty and joins cell 1, hence a group that starts at column 1.
             g.openRight(0, 0);
             g.openRight(0, 1);
             g.write(0, 0);
             g.write(0, 1);
         },
         {{0, 1, 1, 2}}},
        // Each cell's margin from the edge, a little less than an em of
        // text in all, as in a word processor's table.
        {"columns a cell margin apart",
         1,
         2,
         [](const Grid& g) {
             // The texts run to 145 and from 154, which leaves 9 points. That is under the em of
             // 10 and must still part the cells.
             g.openRight(0, 0);
             g.write(0, 0, 4, 45);
             g.write(0, 1, 4, 30);
         },
         {}},
        {"leader dots a cell margin after the words",
         1,
         2,
         [](const Grid& g) {
             // The same 9-point gap as in the case before, but the second text is made of dots,
             // which continue the words and let the cells merge.
             g.openRight(0, 0);
             g.write(0, 0, 4, 45);
             g.write(0, 1, 4, 30, ". . .");
         },
         {{0, 0, 1, 2}}},
        {"words of one line",
         1,
         2,
         [](const Grid& g) {
             // Here the gap goes from 147 to 152, just 5 points or half an em, so the two texts
             // read as one line.
             g.openRight(0, 0);
             g.write(0, 0, 10, 47);
             g.write(0, 1, 2, 30);
         },
         {{0, 0, 1, 2}}},
        {"a line spaced out with blanks over the edge",
         1,
         2,
         [](const Grid& g) {
             // The first text ends at 156, past the edge at 150, and the second starts at 165. The
             // gap is again 9 points, yet the cells merge, because the blanks run across the edge.
             g.openRight(0, 0);
             g.write(0, 0, 4, 56, "Ref. no. ____");
             g.write(0, 1, 15, 40, "Checked");
         },
         {{0, 0, 1, 2}}},
        {"text in one cell",
         1,
         3,
         [](const Grid& g) {
             g.openRight(0, 0);
             g.write(0, 1);
         },
         {{0, 0, 1, 2}}},
        {"text in both cells down",
         3,
         2,
         [](const Grid& g) {
             // The rule about text on both sides holds for neighbours in a row; cells one above
             // the other merge even when both hold text.
             g.openBelow(1, 1);
             g.write(1, 1);
             g.write(2, 1);
         },
         {{1, 1, 2, 1}}},
        {"two blocks in a row",
         2,
         4,
         [](const Grid& g) {
             // The edge between columns 1 and 2 stays drawn and splits the row into two runs,
             // listed from left to right. Opening the edge below column 3 adds nothing, because
             // the cell there is a run of one under a run of two.
             g.openRight(0, 0);
             g.openRight(0, 2);
             g.openBelow(0, 3);
         },
         {{0, 0, 1, 2}, {0, 2, 1, 2}}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own grid, since building the groups also changes the borders of the
        // cells.
        Grid grid(c.rows, c.columns);
        c.draw(grid);
        grid.table->buildCellGroups();
        // Has to stop the test on a mismatch, because the loop below uses the expected count to
        // index the table's groups.
        ASSERT_EQ(grid.table->cellGroups->count(), static_cast<int32_t>(c.groups.size()));
        for (size_t i = 0; i < c.groups.size(); ++i) {
            const QdDocxTableCellGroup* group = grid.group(static_cast<int32_t>(i));
            EXPECT_EQ(std::vector<int32_t>({group->rowIndex, group->columnIndex, group->rowSpan, group->columnSpan}),
                      c.groups[i]);
            // A span of one is written as 0 and not as 1. The 2 x 2 block gets gridSpan 2 and
            // verticalMerge 2, while two cells one above the other get 0 and 2.
            EXPECT_EQ(group->cellProperties.gridSpan, group->columnSpan > 1 ? group->columnSpan : 0);
            EXPECT_EQ(group->cellProperties.verticalMerge, group->rowSpan > 1 ? 2 : 0);
        }
        // Every cell points to the group covering it, and to nothing else.
        for (int32_t i = 0; i < c.rows; ++i) {
            for (int32_t k = 0; k < c.columns; ++k) {
                const QdDocxTableCellGroup* covering = nullptr;
                for (QdObject* object : *grid.table->cellGroups) {
                    const auto* group = static_cast<QdDocxTableCellGroup*>(object);
                    // The ranges leave out their end: a group at row 1 with row span 2 covers rows
                    // 1 and 2. A cell outside every group leaves `covering` null, so its own
                    // pointer must be null as well.
                    if (i >= group->rowIndex && i < group->rowIndex + group->rowSpan && k >= group->columnIndex &&
                        k < group->columnIndex + group->columnSpan) {
                        covering = group;
                    }
                }
                EXPECT_EQ(grid.at(i, k)->group, covering) << "cell " << i << ", " << k;
            }
        }
    }
}

TEST(QdDocxTableMergingTest, ABlockBecomesOneMergedCellOverItsMembers) {
    // The block takes rows 1 and 2 and columns 1 and 2, so its top and left sides lie inside the
    // table while its bottom and right sides lie on the table's outline.
    Grid grid(3, 3);
    grid.openRight(1, 1);
    grid.openRight(2, 1);
    grid.openBelow(1, 1);
    grid.openBelow(1, 2);
    grid.table->buildCellGroups();
    ASSERT_EQ(grid.table->cellGroups->count(), 1);
    const QdDocxTableCellGroup* group = grid.group(0);

    // The left edge is 100 + 50 and the top 100 + 20; the width is 70 + 50 and the height 20 + 20.
    EXPECT_EQ(group->rect(), (QdRect{150, 120, 120, 40}));
    EXPECT_FLOAT_EQ(group->cellProperties.width, 120.0f);
    EXPECT_EQ(group->cellProperties.widthType, 2);
    EXPECT_EQ(group->cellProperties.gridSpan, 2);
    EXPECT_EQ(group->cellProperties.verticalMerge, 2);
    // Row and top border come from the first member and the right border from the last one. They
    // are compared as pointers, so the group must share these objects and not hold copies.
    EXPECT_EQ(group->row, grid.at(1, 1)->row);
    EXPECT_EQ(group->topBorder.get(), grid.at(1, 1)->topBorder.get());
    EXPECT_EQ(group->rightBorder.get(), grid.at(2, 2)->rightBorder.get());
    // The block is a list of rows, each a list of cells, so [1][1] is the member at grid position
    // (2, 2).
    ASSERT_EQ(group->block->count(), 2);
    EXPECT_EQ(static_cast<QdArray*>(group->block->objectAtIndex(1))->objectAtIndex(1), grid.at(2, 2));

    // Edges inside the block are cleared; the outline keeps its lines.
    EXPECT_EQ(entry(grid.at(2, 1), Side::Top).style, 0);
    // Cleared means 0, which differs from the 1 that openRight and openBelow wrote. The checks
    // look at the tops of the lower members and the left sides of the right-hand ones.
    EXPECT_EQ(entry(grid.at(2, 2), Side::Top).style, 0);
    EXPECT_EQ(entry(grid.at(1, 2), Side::Left).style, 0);
    EXPECT_EQ(entry(grid.at(2, 2), Side::Left).style, 0);
    // Clearing an entry still leaves it with an opaque colour.
    EXPECT_EQ(entry(grid.at(2, 2), Side::Top).color.alpha, 255);
    EXPECT_EQ(entry(grid.at(1, 1), Side::Top).style, 2);
    EXPECT_EQ(entry(grid.at(1, 1), Side::Left).style, 2);
    for (Side side : {Side::Top, Side::Left, Side::Bottom, Side::Right}) {
        EXPECT_EQ(group->cellProperties.borders.entries[side].style, 2) << side;
    }

    // Building again starts from no groups.
    grid.table->buildCellGroups();
    // The second build works on borders that the first one has already cleared, and has to find
    // the same block again without adding it to the old list.
    EXPECT_EQ(grid.table->cellGroups->count(), 1);
    EXPECT_EQ(grid.at(2, 2)->group, grid.group(0));
}

TEST(QdDocxTableMergingTest, AMergedCellPrefersNoBorderInsideTheTableAndADrawnOneOnItsOutline) {
    struct Case {
        std::string name;
        int32_t row, column;
        // The second cell's entry on each side (the first cell keeps a
        // drawn 1-point line); the expected width of the group's entry.
        int32_t secondStyle;
        float expectedWidth;
    };
    // Widths tell the entries apart: the first cell's are 1, the second's 3.
    const std::vector<Case> cases = {
        {"inside: the missing border wins", 1, 1, 1, 3},
        {"inside: both drawn, the first", 1, 1, 2, 1},
        {"outline: a drawn first entry stays", 0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A vertical pair whose top and bottom lie on the block's edges, a
        // horizontal pair for left and right.
        Grid grid(3, 3);
        // The cell at (1, 1) has neighbours on all sides, so its top and left edges are inside the
        // table; those of (0, 0) lie on the outline. This position alone decides which rule
        // applies.
        QdDocxTableCell* first = grid.at(c.row, c.column);
        QdDocxTableCell* right = grid.at(c.row, c.column + 1);
        QdDocxTableCell* below = grid.at(c.row + 1, c.column);
        // Both second cells get the same style and a width of 3 on every side, so one case can
        // check a level pair and an upright pair alike.
        for (QdDocxTableCell* second : {right, below}) {
            for (QdDocxBorder& border : second->cellProperties.borders.entries) {
                border.style = c.secondStyle;
                border.width = 3;
            }
        }
        // One row of two cells: both members touch the top side, so its entry has to be chosen
        // between them.
        const QdRef<QdArray> across = listOf({listOf({first, right}).get()});
        const QdDocxBorders wide = groupBorders(across.get());
        EXPECT_FLOAT_EQ(wide.entries[Side::Top].width, c.expectedWidth);

        // Two rows of one cell each: here the left side is the one that both members touch.
        const QdRef<QdArray> down = listOf({listOf({first}).get(), listOf({below}).get()});
        const QdDocxBorders tall = groupBorders(down.get());
        EXPECT_FLOAT_EQ(tall.entries[Side::Left].width, c.expectedWidth);
    }

    // On the outline a missing first entry gives way to a drawn one; the
    // last row and column are judged against the table's counts.
    Grid grid(2, 2);
    // With the two cells of one diagonal stripped and the other two drawn, each side of the whole
    // block meets one missing and one drawn entry.
    for (QdDocxTableCell* cell : {grid.at(0, 0), grid.at(1, 1)}) {
        for (QdDocxBorder& border : cell->cellProperties.borders.entries) border.style = 1;
    }
    grid.at(0, 1)->cellProperties.borders.entries[Side::Top].width = 3;
    grid.at(1, 0)->cellProperties.borders.entries[Side::Bottom].width = 3;
    const QdRef<QdArray> whole =
        listOf({listOf({grid.at(0, 0), grid.at(0, 1)}).get(), listOf({grid.at(1, 0), grid.at(1, 1)}).get()});
    const QdDocxBorders borders = groupBorders(whole.get());
    EXPECT_EQ(borders.entries[Side::Top].style, 2);
    EXPECT_FLOAT_EQ(borders.entries[Side::Top].width, 3);
    // The bottom finds the drawn entry of (1, 0) first and the missing one of (1, 1) second. If
    // the last row were taken for an inside edge, the missing border would win and the style would
    // be 1.
    EXPECT_EQ(borders.entries[Side::Bottom].style, 2);
    EXPECT_FLOAT_EQ(borders.entries[Side::Bottom].width, 3);
    EXPECT_EQ(borders.entries[Side::Left].style, 2);
    EXPECT_EQ(borders.entries[Side::Right].style, 2);
    // The entry for lines inside is not worked out from the members; it stays as makeCellBorders
    // sets it.
    EXPECT_EQ(borders.entries[Side::InsideH].style, makeCellBorders().entries[Side::InsideH].style);
}

TEST(QdDocxTableMergingTest, RunsAndStacksFollowTheGridNotTheListOrder) {
    Grid grid(2, 3);
    // Row 0 is open over all three columns but row 1 only over the first two, so runs of different
    // lengths can be formed from the same grid.
    grid.openRight(0, 0);
    grid.openRight(0, 1);
    grid.openRight(1, 0);
    grid.openBelow(0, 0);
    grid.openBelow(0, 1);

    // The cell of the next column is found wherever it stands in the list.
    const QdRef<QdArray> run = horizontalMergeRun(listOf({grid.at(0, 0), grid.at(0, 2), grid.at(0, 1)}).get());
    // The list names columns 0, 2, 1, and the run comes out as 0, 1, 2.
    ASSERT_EQ(run->count(), 3);
    EXPECT_EQ(run->objectAtIndex(2), grid.at(0, 2));
    // An empty list gives an empty run, not a null one.
    EXPECT_EQ(horizontalMergeRun(newArray().get())->count(), 0);

    // A run of another length is passed over; the stack ends there.
    const QdRef<QdArray> top = listOf({grid.at(0, 0), grid.at(0, 1)});
    const QdRef<QdArray> bottom = listOf({grid.at(1, 0), grid.at(1, 1)});
    const QdRef<QdArray> single = listOf({grid.at(1, 0)});
    // With no run of equal length to add, the result still holds the top run, so the count is 1
    // and not 0.
    EXPECT_EQ(verticalMergeGroup(listOf({top.get(), single.get()}).get())->count(), 1);
    // The single-cell run stands between the two in the list, but the bottom run is directly below
    // the top one in the grid, so the stack reaches it.
    EXPECT_EQ(verticalMergeGroup(listOf({top.get(), single.get(), bottom.get()}).get())->count(), 2);
    EXPECT_TRUE(canStackRuns(listOf({top.get(), bottom.get()}).get()));
    // One run alone does not count as a stack; at least two are needed.
    EXPECT_FALSE(canStackRuns(listOf({top.get()}).get()));
    // Drawing the line on one side of one column is enough to stop the stacking, though the cell
    // above still says "no line".
    grid.at(1, 1)->cellProperties.borders.entries[Side::Top].style = 2;
    EXPECT_FALSE(canStackRuns(listOf({top.get(), bottom.get()}).get()));
}

TEST(QdDocxTableMergingTest, AMergedCellTakesEveryRunOfItsMembersOnce) {
    Grid grid(2, 3);
    grid.openRight(0, 0);
    // One run reaches 30 points past the merged rectangle's right edge, as
    // a run wider than its cell does; another is held by both members.
    const QdRef<QdArray> runs = LayoutFixture::runs(
        "\"left\" 102 104 40 12 Arial 10\n"
        "\"sticking out\" 160 104 100 12 Arial 10\n"
        "\"shared\" 140 104 30 12 Arial 10\n"
        "\"elsewhere\" 222 104 20 12 Arial 10\n");
    // Indices follow the order of the text above: 0 left, 1 sticking out, 2 shared, 3 elsewhere.
    auto run = [&](int32_t i) { return static_cast<QdDocxRun*>(runs->objectAtIndex(i)); };
    grid.at(0, 0)->addTextRun(run(0));
    grid.at(0, 0)->addTextRun(run(2));
    grid.at(0, 1)->addTextRun(run(1));
    grid.at(0, 1)->addTextRun(run(2));
    grid.at(0, 2)->addTextRun(run(3));
    grid.table->textRuns = runs;

    grid.table->buildCellGroups();
    ASSERT_EQ(grid.table->cellGroups->count(), 1);
    const QdArray* taken = grid.group(0)->textRuns.get();
    // The members hold two runs each, and the shared one counts once, which makes three. The run
    // of cell (0, 2) is not taken, since that cell is no member.
    ASSERT_EQ(taken->count(), 3);
    // The expected order is that in which the runs first turn up when going through the members,
    // 0, 2, 1, and not that of the table's own list.
    EXPECT_EQ(taken->objectAtIndex(0), run(0));
    EXPECT_EQ(taken->objectAtIndex(1), run(2));
    EXPECT_EQ(taken->objectAtIndex(2), run(1));
}

}  // namespace

}  // namespace qd_docx_table_merging_test
