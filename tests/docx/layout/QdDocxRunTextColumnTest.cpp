/*
 * Checks how positioned lines of text become text columns, how columns one below another stack
 * into chains, and how the channels between blocks of text split a column into sub-columns. Pages
 * are written as short text tables, LayoutFixture turns them into lines, and makeTextColumn
 * measures those lines into a column with its gaps. Sub-columns are then built from the gaps, so a
 * test that changes the gaps has to build or regroup before it looks at the sub-columns again.
 * Results are mostly compared as joined strings, with further checks on gap rectangles, drawing
 * order, line spacing and copying.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "SectionFixture.h"
#include "docx/layout/QdDocxColumnGroups.h"
#include "docx/layout/QdDocxRunTextColumn.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdGeometryObjects.h"

namespace qd_docx_run_text_column_test {

namespace {

class TextColumnTest : public ::testing::Test {
protected:
    // gtest constructs a new fixture for each test, so this scope opens before the test body runs
    // and closes only after the body's own locals are gone.
    QdAutoReleasePoolScope pool;
};

// The cast is unchecked, so the array must hold only QdDocxRunTextColumn objects and the index
// must be in range. The result is a plain pointer that adds no reference; callers keep the array
// alive while they use it.
QdDocxRunTextColumn* columnAt(const QdArray* columns, int32_t index) {
    return static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(index));
}

// The line texts of each sub-column, joined by "/".
std::vector<std::string> subColumnTexts(const QdDocxRunTextColumn* column) {
    // Gives one string for each sub-column, so the size of the result also checks how many there
    // are. A " | " inside an expected string is not added here; it comes from the text of a line
    // that holds several pieces side by side.
    std::vector<std::string> result;
    for (QdObject* item : *column->subColumns) {
        std::string text;
        for (QdObject* line : *static_cast<QdArray*>(item)) {
            // The separator depends on the text gathered so far, not on the line's index, so lines
            // with empty text at the start leave no "/" behind.
            if (!text.empty()) text += "/";
            text += static_cast<QdDocxRunTextLine*>(line)->text->UTF8String();
        }
        result.push_back(text);
    }
    return result;
}

// What the page text layout does with a page's lines, in short: one column
// per band, stacked into chains, and each final column's sub-columns found.
QdRef<QdArray> finalColumns(const QdArray* lines) {
    // Works in two passes. Each band is first measured alone, because stacking compares whole
    // columns; then the lines of each chain are pooled and measured again as one column, so that
    // its gaps hold for all the bands in it.
    QdRef<QdArray> groups = groupLinesIntoColumnGroups(lines);
    QdRef<QdArray> rest = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* group : *groups) rest->addObject(makeTextColumn(static_cast<QdArray*>(group), true).get());
    QdRef<QdArray> columns = QdRef<QdArray>::adopt(new QdArray());
    while (rest->count() > 0) {
        // The chain starts at the first column left in the list. It has to hold at least that
        // column, since the loop ends only when the removal below has emptied the list.
        QdRef<QdArray> chain = stackableColumnChain(rest.get());
        QdRef<QdArray> chainLines = QdRef<QdArray>::adopt(new QdArray());
        for (QdObject* column : *chain)
            chainLines->addObjectsFromArray(static_cast<QdDocxRunTextColumn*>(column)->lines.get());
        QdRef<QdDocxRunTextColumn> column = makeTextColumn(chainLines.get(), true);
        // Refining works on a column whose sub-columns are built, and may take gaps away. The
        // second build regroups the lines by the gaps that remain, and blank sub-columns are
        // dropped last, from that final grouping.
        column->buildSubColumns();
        column->refineGaps();
        column->buildSubColumns();
        column->dropBlankSubColumns();
        columns->addObject(column.get());
        rest->removeObjectsInArray(chain.get());
    }
    return columns;
}

QdRef<QdArray> finalColumns(const std::string& page) {
    // The temporary array of lines lives until the end of this full expression, so it outlasts the
    // call that reads it.
    return finalColumns(LayoutFixture::lines(page).get());
}

// Each row gives the text, then x, y, width, height, font and size. The left column spans 72 to
// 292 and the right one starts at 320, while the heading runs from 72 to 540 and so covers the
// channel between them.
const char* kTwoColumns = R"(
    "A heading across the page"   72  72 468 16 Arial 14
    "Left one"                    72 100 220 12 Arial 10
    "Left two"                    72 114 220 12 Arial 10
    "Left three"                  72 128 220 12 Arial 10
    "Right one"                  320 100 220 12 Arial 10
    "Right two"                  320 114 220 12 Arial 10
    "Right three"                320 128 220 12 Arial 10
)";

// The heading ends at 88, only 12 points above the body, yet the two stay separate columns because
// their gaps differ.
TEST_F(TextColumnTest, TwoColumnsUnderAFullWidthHeadingAreFound) {
    QdRef<QdArray> columns = finalColumns(kTwoColumns);
    ASSERT_EQ(columns->count(), 2);
    EXPECT_EQ(subColumnTexts(columnAt(columns.get(), 0)), std::vector<std::string>{"A heading across the page"});
    QdDocxRunTextColumn* body = columnAt(columns.get(), 1);
    // The left edge, the channel between the columns and the right edge.
    ASSERT_EQ(body->gaps->count(), 3);
    // Index 1 is the channel because the edges stand at 0 and 2. It starts where the left text
    // ends, 72 + 220 = 292, and reaches to 320, which makes it 28 wide.
    QdRect channel = static_cast<QdRectClass*>(body->gaps->objectAtIndex(1))->rect;
    EXPECT_FLOAT_EQ(channel.x, 292);
    EXPECT_FLOAT_EQ(channel.width, 28);
    EXPECT_EQ(subColumnTexts(body),
              (std::vector<std::string>{"Left one/Left two/Left three", "Right one/Right two/Right three"}));
    EXPECT_TRUE(isDrawnContiguously(columnAt(columns.get(), 0)));
}

// The channels run from 212 to 236 and from 376 to 400. With the two edges that makes four gaps,
// and so three sub-columns.
TEST_F(TextColumnTest, ThreeColumnsGiveThreeSubColumnsAndThreeTextColumns) {
    QdRef<QdArray> columns = finalColumns(R"(
        "Title"      72  72 200 16 Arial 14
        "a1"         72 100 140 12 Arial 10
        "a2"         72 114 140 12 Arial 10
        "b1"        236 100 140 12 Arial 10
        "b2"        236 114 140 12 Arial 10
        "c1"        400 100 140 12 Arial 10
        "c2"        400 114 140 12 Arial 10
    )");
    ASSERT_EQ(columns->count(), 2);
    QdDocxRunTextColumn* body = columnAt(columns.get(), 1);
    EXPECT_EQ(body->gaps->count(), 4);
    EXPECT_EQ(subColumnTexts(body), (std::vector<std::string>{"a1/a2", "b1/b2", "c1/c2"}));

    // The sub-columns go straight into the section layout, which must give as many paragraph
    // columns as its properties announce. The ASSERT on that count stops the test before column 2
    // is read.
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(body->subColumns.get(), false);
    EXPECT_EQ(section->sectionProperties.columnCount, 3u);
    ASSERT_EQ(section->paragraphColumns->count(), 3);
    EXPECT_EQ(SectionFixture::texts(section.get(), 2), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(SectionFixture::paragraph(section.get(), 0, 0)->columnBreakBefore, 0);
    EXPECT_EQ(SectionFixture::paragraph(section.get(), 0, 1)->columnBreakBefore, 1);
}

TEST_F(TextColumnTest, SubColumnsAreRegroupedWhateverThePageHeight) {
    // The columns stand far down a tall page.
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        page 612 4000
        "Left one"    72 3100 220 12 Arial 10
        "Left two"    72 3114 220 12 Arial 10
        "Right one"  320 3100 220 12 Arial 10
        "Right two"  320 3114 220 12 Arial 10
    )");
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(lines.get(), true);
    column->buildSubColumns();
    ASSERT_EQ(subColumnTexts(column.get()), (std::vector<std::string>{"Left one/Left two", "Right one/Right two"}));
    // Regrouping with unchanged gaps must give the same result as the build, even with lines at
    // 3100 and below.
    column->regroupSubColumns();
    EXPECT_EQ(subColumnTexts(column.get()), (std::vector<std::string>{"Left one/Left two", "Right one/Right two"}));

    // Removing the channel gathers both into one sub-column.
    column->gaps->removeObjectAtIndex(1, false);
    // Only the edges are left as gaps now. Regrouping appends the right lines after the left ones,
    // whereas a build would set pieces at one height side by side as a single line, as the
    // refining cases show.
    column->regroupSubColumns();
    EXPECT_EQ(subColumnTexts(column.get()), (std::vector<std::string>{"Left one/Left two/Right one/Right two"}));
}

// In the second case the left block ends at 126 and the right one starts at 128, so the space from
// 272 to 320 separates nothing side by side. In the third, the 15-point numbers stand 18 points
// from the names and 45 from the next text, so only the wider channel, 255 to 300, survives.
TEST_F(TextColumnTest, RefiningRemovesGapsThatDoNotSeparateTextSideBySide) {
    struct {
        const char* name;
        const char* page;
        // Counts the edges too: 2 means no channel is left and 3 means one is. A column of a
        // single line ends with 0, without even its edges.
        int32_t gaps;
        std::vector<std::string> subColumns;
    } cases[] = {
        {"one line",
         R"("Alone"  72 100 100 12 Arial 10 z=0
                        "There" 300 100 100 12 Arial 10 z=5)",
         0,
         {"Alone | There"}},
        {"blocks that never share a height",
         R"(
            "Top left"      72 100 200 12 Arial 10
            "Top left 2"    72 114 200 12 Arial 10
            "Bottom right" 320 128 200 12 Arial 10
            "Bottom right" 320 142 200 12 Arial 10)",
         2,
         {"Top left/Top left 2/Bottom right/Bottom right"}},
        {"a narrow inner column joins its left neighbour",
         R"(
            "Apples"       72 100 150 12 Arial 10
            "Pears"        72 114 150 12 Arial 10
            "12"          240 100  15 12 Arial 10
            "30"          240 114  15 12 Arial 10
            "Red fruit"   300 100 200 12 Arial 10
            "Green fruit" 300 114 200 12 Arial 10)",
         3,
         {"Apples | 12/Pears | 30", "Red fruit/Green fruit"}},
        {"a single line continued beside a column",
         R"(
            "Heading line"  72 100 200 12 Arial 10 z=0
            "Right a"      320 100 200 12 Arial 10 z=2
            "Right b"      320 114 200 12 Arial 10 z=3)",
         2,
         {"Heading line | Right a/Right b"}},
    };
    for (const auto& c : cases) {
        QdRef<QdDocxRunTextColumn> column = makeTextColumn(LayoutFixture::lines(c.page).get(), true);
        column->buildSubColumns();
        column->refineGaps();
        // Without this second build the sub-columns would still be split at gaps that refining has
        // removed.
        column->buildSubColumns();
        EXPECT_EQ(column->gaps->count(), c.gaps) << c.name;
        EXPECT_EQ(subColumnTexts(column.get()), c.subColumns) << c.name;
        // The list may be empty, as in the first case, so its first entry is read only when there
        // is one. That entry is the left edge, which starts at x 0 and not at the text.
        if (column->gaps->count() > 0) {
            EXPECT_FLOAT_EQ(static_cast<QdRectClass*>(column->gaps->objectAtIndex(0))->rect.x, 0) << c.name;
        }
    }
}

TEST_F(TextColumnTest, BlankSubColumnsAreDroppedOnlyBesideOthers) {
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(LayoutFixture::lines(R"(
        "Text"   72 100 100 12 Arial 10
        "More"   72 114 100 12 Arial 10
        "  "    300 100  20 12 Arial 10
        " "     300 114  20 12 Arial 10
    )")
                                                           .get(),
                                                       true);
    column->buildSubColumns();
    // Building keeps the blank sub-column, which shows that the drop below is what removes it.
    ASSERT_EQ(column->subColumns->count(), 2);
    column->dropBlankSubColumns();
    EXPECT_EQ(subColumnTexts(column.get()), std::vector<std::string>{"Text/More"});

    // A column with nothing but blank text keeps its one sub-column, so dropping never leaves such
    // a column without any.
    QdRef<QdDocxRunTextColumn> blank = makeTextColumn(LayoutFixture::lines(R"(" " 72 100 10 12 Arial 10)").get(), true);
    blank->buildSubColumns();
    blank->dropBlankSubColumns();
    EXPECT_EQ(blank->subColumns->count(), 1);
}

TEST_F(TextColumnTest, ColumnsStackWhenCloseBelowWithTheSameGaps) {
    // Groups a page into bands and measures each, but stacks nothing, so the chain can be checked
    // by itself.
    auto columnsOf = [](const char* page) {
        QdRef<QdArray> columns = QdRef<QdArray>::adopt(new QdArray());
        QdRef<QdArray> groups = groupLinesIntoColumnGroups(LayoutFixture::lines(page).get());
        for (QdObject* group : *groups) {
            columns->addObject(makeTextColumn(static_cast<QdArray*>(group), true).get());
        }
        return columns;
    };
    // 12-point lines: up to 24 points apart they stack.
    QdRef<QdArray> close = columnsOf(R"(
        "One"   72 100 200 12 Arial 10
        "Two"   72 136 200 12 Arial 10
        "Three" 72 190 200 12 Arial 10
    )");
    // "One" ends at 112 and "Two" starts at 136, exactly 24 points lower, so they stack. "Two"
    // ends at 148 and "Three" starts at 190, 42 points lower, which ends the chain.
    EXPECT_EQ(stackableColumnChain(close.get())->count(), 2);

    // Different gap structures, drawn apart: the chain ends.
    QdRef<QdArray> different = columnsOf(R"(
        "Full width"  72 100 468 12 Arial 10
        "Left"        72 114 200 12 Arial 10
        "Right"      320 114 200 12 Arial 10 z=5
    )");
    // The bands are only 2 points apart, so distance does not end this chain. The count of 1 is
    // the first column itself; a null list gives an empty chain, not a null one.
    EXPECT_EQ(stackableColumnChain(different.get())->count(), 1);
    EXPECT_EQ(stackableColumnChain(nullptr)->count(), 0);
}

TEST_F(TextColumnTest, TextDrawnInTwoPassesIsNotContiguous) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "First"   72 100 100 12 Arial 10 z=0
        "Second"  72 114 100 12 Arial 10 z=1
        "Third"   72 128 100 12 Arial 10 z=5
    )");
    EXPECT_FALSE(isDrawnContiguously(makeTextColumn(lines.get(), true).get()));
    lines->removeObjectAtIndex(2, false);
    EXPECT_TRUE(isDrawnContiguously(makeTextColumn(lines.get(), true).get()));
}

TEST_F(TextColumnTest, DrawingsAmidTextPartItOnlyWhereNothingMayStandBetween) {
    // The second line follows the first in the page's text, with a rule
    // drawn between them; the third was drawn after other text.
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "First"   72 100 100 12 Arial 10 z=0 seq=0
        "Second"  72 114 100 12 Arial 10 z=2 seq=1
        "Third"   72 128 100 12 Arial 10 z=5 seq=3
    )");
    // The z values 0, 2, 5 have jumps, and so do the seq values 0, 1, 3, so both checks fail. Once
    // the third line is gone, z still jumps from 0 to 2 but seq runs 0, 1, so only the NoText
    // check passes.
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(lines.get(), true);
    EXPECT_FALSE(isDrawnContiguously(column.get()));
    EXPECT_FALSE(isDrawnContiguously(column.get(), QdDrawnBetween::NoText));
    lines->removeObjectAtIndex(2, false);
    column = makeTextColumn(lines.get(), true);
    EXPECT_FALSE(isDrawnContiguously(column.get()));
    EXPECT_TRUE(isDrawnContiguously(column.get(), QdDrawnBetween::NoText));
}

// One column of each page's lines, in order.
QdRef<QdArray> columnsOfPages(std::initializer_list<const char*> pages) {
    // Each page becomes one column directly, without being grouped into bands first, so the test
    // itself decides which lines belong together.
    QdRef<QdArray> columns = QdRef<QdArray>::adopt(new QdArray());
    for (const char* page : pages) columns->addObject(makeTextColumn(LayoutFixture::lines(page).get(), true).get());
    return columns;
}

TEST_F(TextColumnTest, ABandWithChannelsOfItsOwnStacksUnderTheTallerColumnsItKeeps) {
    // Two columns; under the right one a table of two cells a row, each
    // row drawn from its right cell, and a rule drawn between the rows. The
    // left column runs on beside it.
    QdRef<QdArray> columns = columnsOfPages({R"(
        "Left one"     72 100 200 12 Arial 10 z=0  seq=0
        "Right one"   320 100 200 12 Arial 10 z=10 seq=6
        "Left two"     72 114 200 12 Arial 10 z=1  seq=1
        "Right two"   320 114 200 12 Arial 10 z=11 seq=7
        "Left three"   72 128 200 12 Arial 10 z=2  seq=2
        "Right three" 320 128 200 12 Arial 10 z=12 seq=8
        "Left four"    72 142 200 12 Arial 10 z=3  seq=3
        "Right four"  320 142 200 12 Arial 10 z=13 seq=9
    )",
                                             R"(
        "Left five"    72 156 200 12 Arial 10 z=4  seq=4
        "Cell"        320 156  60 12 Arial 10 z=15 seq=11
        "Value"       460 156  60 12 Arial 10 z=14 seq=10
        "Left six"     72 170 200 12 Arial 10 z=5  seq=5
        "Cell"        320 170  60 12 Arial 10 z=18 seq=13
        "Value"       460 170  60 12 Arial 10 z=17 seq=12
    )"});
    // Makes sure the lower band really has a channel more, the one inside the table from 380 to
    // 460; otherwise the next check would only show columns with equal gaps stacking.
    ASSERT_GT(columnAt(columns.get(), 1)->gaps->count(), columnAt(columns.get(), 0)->gaps->count());
    // The upper band ends at 154 and the lower starts at 156. In seq the left column runs 0 to 5
    // and the right one 6 to 13 across both bands; z skips 16 between the table rows, and that
    // does not prevent stacking.
    EXPECT_EQ(stackableColumnChain(columns.get())->count(), 2);

    // A line over two taller columns, drawn between them: stacked, the
    // page's text would read as one sub-column, across the gutter.
    QdRef<QdArray> heading = columnsOfPages({R"(
        "Issue 14, spring" 200 80 200 12 Arial 10 z=7 seq=3
    )",
                                             R"(
        "Left one"     72 100 200 12 Arial 10 z=0  seq=0
        "Right one"   320 100 200 12 Arial 10 z=9  seq=4
        "Left two"     72 114 200 12 Arial 10 z=1  seq=1
        "Right two"   320 114 200 12 Arial 10 z=10 seq=5
        "Left three"   72 128 200 12 Arial 10 z=3  seq=2
        "Right three" 320 128 200 12 Arial 10 z=12 seq=6
    )"});
    // The heading spans 200 to 400, across the gutter from 272 to 320. It lies just 8 points above
    // the columns and its seq 3 falls neatly between 0 to 2 and 4 to 6, so neither distance nor
    // text order is enough to stack it.
    EXPECT_EQ(stackableColumnChain(heading.get())->count(), 1);
}

TEST_F(TextColumnTest, LineGapIsTheSpaceAboveTheLowestLineOfLikeHeight) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "One"   72 100 100 12 Arial 10
        "Two"   72 118 100 12 Arial 10
    )");
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(lines.get(), true);
    column->buildSubColumns();
    // "One" ends at 112 and "Two" starts at 118, which leaves 6.
    EXPECT_FLOAT_EQ(column->lineGap(), 6);

    QdRef<QdDocxRunTextColumn> unlike = makeTextColumn(LayoutFixture::lines(R"(
        "One"   72 100 100 12 Arial 10
        "Big"   72 118 100 20 Arial 18
    )")
                                                           .get(),
                                                       true);
    unlike->buildSubColumns();
    // The space is again 6 points, but heights of 12 and 20 are not alike, so the result is 0. A
    // column without lines also gives 0.
    EXPECT_FLOAT_EQ(unlike->lineGap(), 0);
    QdRef<QdDocxRunTextColumn> empty = QdRef<QdDocxRunTextColumn>::adopt(new QdDocxRunTextColumn());
    EXPECT_FLOAT_EQ(empty->lineGap(), 0);
}

TEST_F(TextColumnTest, CopyKeepsTheMeasuresAndNewLists) {
    QdRef<QdDocxRunTextColumn> column = makeTextColumn(LayoutFixture::lines(kTwoColumns).get(), true);
    // The caller owns the object that copy() returns, so it is adopted, not retained once more.
    QdRef<QdDocxRunTextColumn> copy = QdRef<QdDocxRunTextColumn>::adopt(column->copy());
    EXPECT_EQ(copy->box, column->box);
    EXPECT_EQ(copy->gaps->count(), column->gaps->count());
    // Compares the list pointers: the copy must have a list of its own with as many lines, so that
    // adding or removing lines in one column leaves the other's list as it was.
    EXPECT_NE(copy->lines.get(), column->lines.get());
    EXPECT_EQ(copy->lines->count(), column->lines->count());
    EXPECT_STREQ(copy->className(), "QdDocxRunTextColumn");
}

}  // namespace

}  // namespace qd_docx_run_text_column_test
