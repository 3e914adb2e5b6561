/*
 * Checks the values that preparation works out for a single edge, cell and row, on small objects
 * put together by hand instead of found on a page. Path descriptions become ruling lines, the
 * lines hang on corner points, and a border resolves them into a style, width and colour. A cell
 * weighs its shading paths against its table's background, which it reaches through its row, and a
 * row sums up the borders and text of its cells. The order matters: lines, links and runs are in
 * place before the resolving or finishing call that reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_preparation_test {

namespace {

template <class T>
QdRef<T> make() {
    return QdRef<T>::adopt(new T());
}

// The lines listed at a point are what a border running through it has to choose from. Without
// any, the point still gets a list, which stays empty.
QdRef<QdDocxTablePoint> point(float x, float y, const std::vector<QdDocxTableLine*>& lines = {}) {
    QdRef<QdDocxTablePoint> result = QdRef<QdDocxTablePoint>::adopt(new QdDocxTablePoint(0, x, y));
    result->lines = newArray();
    for (QdDocxTableLine* line : lines) result->lines->addObject(line);
    return result;
}

// A ruling line whose owner path is the path line `paint` (TableFixture
// words, without "path").
QdRef<QdDocxTableLine> lineDrawnBy(float x1, float y1, float x2, float y2, const std::string& paint) {
    // The ends and the paint are given separately and nothing here compares them, so a new case
    // has to keep them in agreement. The bar "re 100 99.5 100 1" fits a line at y = 100 because it
    // reaches from 99.5 to 100.5.
    QdRef<QdDocxTableLine> line = make<QdDocxTableLine>();
    line->x1 = x1;
    line->y1 = y1;
    line->x2 = x2;
    line->y2 = y2;
    line->ownerPath = TableFixture::path(paint);
    line->paths->addObject(line->ownerPath.get());
    // Comes last, once the ends and the owner path are set, so that the geometry is worked out
    // from the final values.
    line->updateLineGeometry();
    return line;
}

// The top edge of a cell from (100, 100) to (200, 100), along the lines.
QdRef<QdDocxTableBorder> topEdge(const std::vector<QdDocxTableLine*>& lines) {
    // Both ends carry the same lines, so whatever is passed in runs along the whole edge.
    QdRef<QdDocxTablePoint> start = point(100, 100, lines), end = point(200, 100, lines);
    QdRef<QdDocxTableBorder> border =
        QdRef<QdDocxTableBorder>::adopt(new QdDocxTableBorder(start.get(), end.get(), true));
    // The entry is read from the resolved lines, so this has to happen before borderEntry is
    // called.
    border->resolveLines();
    return border;
}

struct EntryCase {
    const char* name;
    const char* paint;
    int32_t style;
    float width;
    QdRGBA color;
};

// Stroke widths go up to the next quarter point: 1.1 gives 1.25, where the nearest quarter would
// be 1. The filled bar is 1 point high but still gets 0.25, so its height does not count as a
// width. Its colour 336699 is 51, 102, 153 in decimal.
TEST(QdDocxTablePreparationTest, AnEdgeTakesTheStyleColourAndWidthOfItsLines) {
    const EntryCase cases[] = {
        {"a black stroke of 0.6", "m 100 100 l 200 100 S w=0.6", 2, 0.75f, {0, 0, 0, 255}},
        {"a red stroke of 1.1", "m 100 100 l 200 100 S w=1.1 rgb=FF0000", 2, 1.25f, {255, 0, 0, 255}},
        // The opacity leaves the width alone: the colour is what matches.
        {"a translucent stroke", "m 100 100 l 200 100 S w=1.5 opacity=0.5", 2, 1.5f, {0, 0, 0, 255}},
        // No stroke gives a width; a drawn border is still the thinnest
        // Word shows.
        {"a thin filled bar", "re 100 99.5 100 1 f rgb=336699", 2, 0.25f, {51, 102, 153, 255}},
        {"a hairline", "m 100 100 l 200 100 S w=0.05", 2, 0.25f, {0, 0, 0, 255}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxTableLine> line = lineDrawnBy(100, 100, 200, 100, c.paint);
        QdRef<QdDocxTableBorder> border = topEdge({line.get()});
        const QdDocxBorder entry = border->borderEntry();
        EXPECT_EQ(entry.style, c.style);
        EXPECT_FLOAT_EQ(entry.width, c.width);
        EXPECT_EQ(entry.color, c.color);
        EXPECT_EQ(entry.shadow, 0);
        EXPECT_FLOAT_EQ(entry.space, 0);
    }
}

// An edge without lines gets style 1, where a drawn one gets 2, and width 0. The colour is opaque
// black all the same, so it is the style that tells the two apart.
TEST(QdDocxTablePreparationTest, AnEdgeWithoutLinesIsNil) {
    const QdDocxBorder entry = topEdge({})->borderEntry();
    EXPECT_EQ(entry.style, 1);
    EXPECT_FLOAT_EQ(entry.width, 0);
    EXPECT_EQ(entry.color, (QdRGBA{0, 0, 0, 255}));
}

// A cell from (100, 100) to (200, 150) in a row of a table on a white page.
struct CellOnPage {
    // The corners go in as top left, top right, bottom left, bottom right. The row and table
    // already exist here, because their initializers run before the constructor's body.
    CellOnPage() {
        cell = QdRef<QdDocxTableCell>::adopt(new QdDocxTableCell(point(100, 100).get(), point(200, 100).get(),
                                                                 point(100, 150).get(), point(200, 150).get()));
        row->table = table.get();
        cell->row = row.get();
    }
    void shade(const std::string& paint) {
        // The cell starts without a shading list, so the first path creates it. Later paths join
        // it in the order of the calls.
        if (!cell->shadingPaths) cell->shadingPaths = newArray();
        cell->shadingPaths->addObject(TableFixture::path(paint).get());
    }
    QdRef<QdDocxTable> table = make<QdDocxTable>();
    QdRef<QdDocxTableRow> row = make<QdDocxTableRow>();
    QdRef<QdDocxTableCell> cell;
};

struct ShadingCase {
    const char* name;
    const char* paint;
    bool onWhite;
    int32_t pattern;
    int32_t opacity;
    QdRGBA fill;
};

// The first box covers 90 × 45 = 4050 of the cell's 5000 square points and shades it; 40 × 50 =
// 2000 is under half and does not. An opacity of 0.5 becomes 127, since 127.5 loses its fraction,
// and appears again as the fill's alpha. A rejected path leaves pattern 0 with an opaque black
// fill.
TEST(QdDocxTablePreparationTest, APathCoveringTheCellShadesItWhenItShows) {
    const ShadingCase cases[] = {
        {"grey 80% at half opacity", "re 105 105 90 45 f rgb=CCCCCC opacity=0.5", true, 1, 127, {204, 204, 204, 127}},
        {"opaque blue", "re 100 100 100 50 f rgb=0000FF", true, 1, 255, {0, 0, 255, 255}},
        {"white on a white page", "re 100 100 100 50 f rgb=FFFFFF", true, 0, 255, {0, 0, 0, 255}},
        {"white on a coloured page", "re 100 100 100 50 f rgb=FFFFFF", false, 1, 255, {255, 255, 255, 255}},
        {"too faint", "re 100 100 100 50 f rgb=CCCCCC opacity=0.4", true, 0, 255, {0, 0, 0, 255}},
        {"covering less than half", "re 100 100 40 50 f rgb=CCCCCC", true, 0, 255, {0, 0, 0, 255}},
    };
    for (const ShadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CellOnPage page;
        // Set before shading is asked for, because the answer depends on it: the same white box is
        // ignored on a white page and kept on a coloured one.
        page.table->onWhiteBackground = c.onWhite ? 1 : 0;
        page.shade(c.paint);
        const QdDocxShading shading = page.cell->shading();
        EXPECT_EQ(shading.pattern, c.pattern);
        EXPECT_EQ(shading.opacity, c.opacity);
        EXPECT_EQ(shading.fill, c.fill);
        EXPECT_EQ(shading.patternColor, (QdRGBA{0, 0, 0, 255}));
    }
}

TEST(QdDocxTablePreparationTest, TheLatestCoveringPathGivesTheShading) {
    CellOnPage page;
    // The path with the higher z is added first, so red wins by drawing order and not by its place
    // in the list.
    page.shade("re 100 100 100 50 f rgb=FF0000 z=7");
    page.shade("re 100 100 100 50 f rgb=00FF00 z=3");
    // Finishing stores the results in the cell's properties: the shading, the width of 200 - 100 =
    // 100, and the borders, which are undrawn here because the corner points carry no lines.
    page.cell->finish();
    EXPECT_EQ(page.cell->cellProperties.shading.fill, (QdRGBA{255, 0, 0, 255}));
    EXPECT_FLOAT_EQ(page.cell->cellProperties.width, 100);
    EXPECT_EQ(page.cell->cellProperties.widthType, 2);
    EXPECT_EQ(page.cell->cellProperties.borders.entries[QdDocxBorders::Top].style, 1);
}

// A row from (100, 100) to (300, 140) of two cells holding a run whose box
// starts at `runX`; the second cell's top border drawn 2 points wide.
QdRef<QdDocxTableRow> finishedRow(float runX) {
    QdRef<QdDocxTableRow> row = QdRef<QdDocxTableRow>::adopt(
        new QdDocxTableRow(point(100, 100).get(), point(300, 100).get(), point(100, 140).get(), point(300, 140).get()));
    for (float left : {100.0f, 200.0f}) {
        QdRef<QdDocxTableCell> cell =
            QdRef<QdDocxTableCell>::adopt(new QdDocxTableCell(point(left, 100).get(), point(left + 100, 100).get(),
                                                              point(left, 140).get(), point(left + 100, 140).get()));
        // Set by hand, as these corner points have no lines to resolve. The left cell gets 0.5 and
        // the right one 2, so the row has two widths to choose between.
        cell->cellProperties.borders.entries[QdDocxBorders::Top] = {2, left > 100 ? 2.0f : 0.5f, {}, 0, 0};
        row->cells->addObject(cell.get());
    }
    QdRef<QdArray> runs = LayoutFixture::runs("\"word\" " + std::to_string(runX) + " 112 40 12 Arial 10");
    // The run goes into the first cell wherever its box lies, which lets a test place text that
    // overruns the cell holding it.
    static_cast<QdDocxTableCell*>(row->cells->objectAtIndex(0))
        ->addTextRun(static_cast<QdDocxRun*>(runs->firstObject()));
    row->finish();
    return row;
}

// The run is 40 points wide. Starting at 88 it reaches 12 points past the row's left side at 100,
// which is too far, while 8 points from 92 is accepted. From 150 it ends at 190, inside its cell;
// from 161 it ends at 201, past the cell's edge at 200 though well within the row.
TEST(QdDocxTablePreparationTest, ARowIsExactWhenItsTextReachesBeyondItsSides) {
    const struct {
        float runX;
        int32_t heightRule;
    } cases[] = {
        {88, 2},   // past the row's left side by more than it allows
        {92, 1},   // past the row's left side within what it allows
        {150, 1},  // inside its cell
        {161, 2},  // into the next cell, as a label cut at its cell's edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runX);
        QdRef<QdDocxTableRow> row = finishedRow(c.runX);
        EXPECT_EQ(row->rowProperties.heightRule, c.heightRule);
        // The height is 140 - 100 = 40 under either rule; the text's reach changes the rule and
        // not the height.
        EXPECT_FLOAT_EQ(row->rowProperties.height, 40);
        EXPECT_FLOAT_EQ(row->contentBox().x, c.runX);
        // The widest drawn top line stands for the row.
        EXPECT_FLOAT_EQ(row->rowProperties.borders[QdDocxBorders::Top].width, 2);
    }
}

TEST(QdDocxTablePreparationTest, ARowWithoutTextKeepsItsHeightExactly) {
    QdRef<QdDocxTableRow> row = QdRef<QdDocxTableRow>::adopt(
        new QdDocxTableRow(point(100, 100).get(), point(300, 100).get(), point(100, 140).get(), point(300, 140).get()));
    row->finish();
    // This row has no cells at all, so its content box is the empty rectangle, and that too leads
    // to the exact rule.
    EXPECT_EQ(row->contentBox(), QdRect{});
    EXPECT_EQ(row->rowProperties.heightRule, 2);
}

}  // namespace

}  // namespace qd_docx_table_preparation_test
