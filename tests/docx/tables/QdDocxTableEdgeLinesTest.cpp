/*
 * Checks how ruling lines near one table edge are picked, thinned out and turned into a border
 * style number. The steps are tested apart: linesAlongEdge selects and orders lines,
 * keepThickestParallelLines leaves one line per position, borderStyleForLine gives the style of
 * one line and borderStyleForEdgeLines that of a list. Lines are built with TableFixture, and
 * lists are compared by pointer, so a test shows which line object was kept and in what order, not
 * just that an equal one was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableEdgeLines.h"
#include "docx/tables/QdDocxTableLine.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_edge_lines_test {

namespace {

// The background handed to the style functions. It equals the colour the fixture makes of
// rgb=FFFFFF, alpha included, so a white stroke matches it exactly.
const QdRGBA kWhite{255, 255, 255, 255};

QdRef<QdArray> listOf(const std::vector<QdRef<QdDocxTableLine>>& lines) {
    QdRef<QdArray> list = newArray();
    for (const QdRef<QdDocxTableLine>& line : lines) list->addObject(line.get());
    return list;
}

// The pointers are borrowed: the tests' own references keep the lines alive after a temporary list
// is gone. A null list reads as an empty one here, so a test that cares about null has to check
// the list itself.
std::vector<QdDocxTableLine*> itemsOf(const QdArray* list) {
    std::vector<QdDocxTableLine*> items;
    if (!list) return items;
    for (QdObject* item : *list) items.push_back(static_cast<QdDocxTableLine*>(item));
    return items;
}

TEST(QdDocxTableEdgeLinesTest, LinesAlongAnEdgeSmallestOverlapFirst) {
    // The edge runs from (0, 100) to (100, 100).
    QdRef<QdDocxTableLine> most = TableFixture::line(-10, 100, 60, 100);
    QdRef<QdDocxTableLine> least = TableFixture::line(97, 100.5f, 130, 100.5f);
    // Shares 98 to 100 with the edge, an overlap of exactly 2. It is left out below although the
    // minimum passed is 1, while the overlap of 3 is kept.
    QdRef<QdDocxTableLine> exactlyTwo = TableFixture::line(98, 100, 120, 100);
    QdRef<QdDocxTableLine> crossing = TableFixture::line(50, 50, 50, 150);
    QdRef<QdDocxTableLine> tooFar = TableFixture::line(0, 116, 100, 116);
    QdRef<QdDocxTableLine> near = TableFixture::line(20, 114, 50, 114);
    QdRef<QdArray> lines = listOf({most, least, exactlyTwo, crossing, tooFar, near});

    // The arguments are the start of the edge, the minimum overlap, then its end. The overlaps are
    // 3 for least, 30 for near and 60 for most, which gives the order; crossing runs across the
    // edge and is skipped.
    EXPECT_EQ(itemsOf(linesAlongEdge(lines.get(), 0, 100, 1, 100, 100).get()),
              (std::vector<QdDocxTableLine*>{least.get(), near.get(), most.get()}));
    // With a minimum of 40 the overlap of 30 falls out too and only the 60 remains.
    EXPECT_EQ(itemsOf(linesAlongEdge(lines.get(), 0, 100, 40, 100, 100).get()),
              (std::vector<QdDocxTableLine*>{most.get()}))
        << "a larger minimum overlap holds";
    // A null list yields an empty list, not null, so the result can be used without a check.
    EXPECT_EQ(linesAlongEdge(nullptr, 0, 100, 1, 100, 100)->count(), 0);
}

TEST(QdDocxTableEdgeLinesTest, OneLinePerPositionTheThickest) {
    QdRef<QdDocxTableLine> thin = TableFixture::line(0, 50, 100, 50, "S w=0.5");
    QdRef<QdDocxTableLine> thick = TableFixture::line(0, 50.2f, 100, 50.2f, "S w=1");
    QdRef<QdDocxTableLine> sameWidth = TableFixture::line(0, 50.2f, 100, 50.2f, "S w=0.5");
    QdRef<QdDocxTableLine> apart = TableFixture::line(0, 53, 100, 53, "S w=0.5");
    // Without a paint the fixture gives the line no path of its own, which is how a merged line
    // looks to the code under test.
    QdRef<QdDocxTableLine> merged = TableFixture::line(0, 50.1f, 100, 50.1f, "");
    QdRef<QdDocxTableLine> down = TableFixture::line(50, 0, 50, 100, "S w=0.5");
    QdRef<QdDocxTableLine> downThick = TableFixture::line(50.1f, 0, 50.1f, 100, "S w=2");
    // A vertical line starting at the height of a horizontal one is at no
    // position of it.
    QdRef<QdDocxTableLine> downFromThere = TableFixture::line(20, 50, 20, 100, "S w=3");

    struct KeepCase {
        const char* name;
        std::vector<QdRef<QdDocxTableLine>> lines;
        std::vector<QdDocxTableLine*> kept;
    };
    const KeepCase cases[] = {
        {"thicker replaces", {thin, thick}, {thick.get()}},
        {"equal widths keep the first", {thin, sameWidth}, {thin.get()}},
        {"apart both stay", {thin, apart, thick}, {apart.get(), thick.get()}},
        {"merged line is not replaced", {merged, thick}, {merged.get()}},
        {"merged line does not replace", {thin, merged}, {thin.get()}},
        {"vertical lines by x", {down, downThick}, {downThick.get()}},
        {"other orientation is another position", {downFromThere, thin}, {downFromThere.get(), thin.get()}},
        {"a repeated line once", {thin, thin}, {thin.get()}},
    };
    for (const KeepCase& c : cases) {
        EXPECT_EQ(itemsOf(keepThickestParallelLines(listOf(c.lines).get()).get()), c.kept) << c.name;
    }
    // Null and empty input both give null here, unlike linesAlongEdge.
    EXPECT_FALSE(keepThickestParallelLines(nullptr));
    EXPECT_FALSE(keepThickestParallelLines(newArray().get()));
}

TEST(QdDocxTableEdgeLinesTest, OneLineDrawsThePathsStyle) {
    struct StyleCase {
        const char* name;
        const char* paint;
        int32_t style;
    };
    const StyleCase cases[] = {
        {"solid stroke", "S w=0.5", 2},
        {"dashed stroke", "S d=3,3", 4},
        {"white stroke on white", "S rgb=FFFFFF", 1},
    };
    for (const StyleCase& c : cases) {
        QdRef<QdDocxTableLine> line = TableFixture::line(0, 100, 100, 100, c.paint);
        float measure = 0;
        EXPECT_EQ(borderStyleForLine(line.get(), &measure, 0, 100, 100, 100, kWhite), c.style) << c.name;
        // The style is also stored on the path, so the list call below runs with that style
        // already set and must still agree.
        EXPECT_EQ(line->ownerPath->borderStyle, c.style) << c.name << ": the path keeps its style";
        QdRef<QdArray> one = listOf({line});
        EXPECT_EQ(borderStyleForEdgeLines(one.get(), &measure, 0, 100, 100, 100, kWhite), c.style) << c.name;
    }
    float measure = 0;
    EXPECT_EQ(borderStyleForLine(TableFixture::line(0, 100, 100, 100, "").get(), &measure, 0, 100, 100, 100, kWhite), 1)
        << "a line of no path draws nothing";
}

TEST(QdDocxTableEdgeLinesTest, SeveralLinesDrawDoubleAndTripleBorders) {
    QdRef<QdDocxTableLine> a = TableFixture::line(0, 100, 100, 100, "S w=0.5");
    QdRef<QdDocxTableLine> b = TableFixture::line(0, 102, 100, 102, "S w=0.5");
    QdRef<QdDocxTableLine> c = TableFixture::line(0, 104, 100, 104, "S w=0.5");
    QdRef<QdDocxTableLine> white = TableFixture::line(0, 101, 100, 101, "S rgb=FFFFFF");
    QdRef<QdDocxTableLine> dashed = TableFixture::line(0, 103, 100, 103, "S d=3,3");
    QdRef<QdDocxTableLine> merged = TableFixture::line(0, 103, 100, 103, "");
    // Gives the merged line the path of b without making it the owner path, so its style can only
    // be found through the paths list.
    merged->paths->addObject(b->ownerPath.get());
    QdRef<QdDocxTableLine> down = TableFixture::line(50, 90, 50, 110, "S");

    struct EdgeCase {
        const char* name;
        std::vector<QdRef<QdDocxTableLine>> lines;
        int32_t style;
    };
    // Lines that draw nothing are left out before the rest are counted: white, a, b counts as two
    // and gives 15, and dashed, white, white leaves the style of dashed, 4. More than three still
    // give 23. The same line objects recur from case to case, so styles stored on their paths
    // earlier must not change a later result.
    const EdgeCase cases[] = {
        {"none", {}, 1},
        {"two equal strokes: double", {a, b}, 15},
        {"one draws nothing: the other's", {white, dashed}, 4},
        {"the other draws nothing", {dashed, white}, 4},
        {"neither draws", {white, white}, 1},
        {"a merged line: double", {a, merged}, 15},
        {"orientations differ: single", {a, down}, 2},
        {"three equal strokes: triple", {a, b, c}, 23},
        {"first draws nothing: the other two", {white, a, b}, 15},
        {"first and last draw", {a, white, c}, 15},
        {"only the first draws", {dashed, white, white}, 4},
        {"only the middle draws", {white, dashed, white}, 4},
        {"three with a merged line", {a, b, merged}, 23},
        {"four: triple", {a, b, c, a}, 23},
    };
    for (const EdgeCase& e : cases) {
        float measure = 0;
        EXPECT_EQ(borderStyleForEdgeLines(listOf(e.lines).get(), &measure, 0, 100, 100, 100, kWhite), e.style)
            << e.name;
    }
    float measure = 0;
    // Null gives the same style, 1, as the empty list in the table.
    EXPECT_EQ(borderStyleForEdgeLines(nullptr, &measure, 0, 100, 100, 100, kWhite), 1);
}

}  // namespace

}  // namespace qd_docx_table_edge_lines_test
