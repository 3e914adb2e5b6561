/*
 * Checks how lines drawn along a border become a border style number and, in some cases, a gap.
 * The helpers build path runs from a few numbers: stroked lines, or one filled path of two bars.
 * groupOf puts them into the array that the group functions take, and the tests compare the style
 * returned, or the one stored on each run, with the expected number. White is passed in as the
 * background colour, so a white line counts as no visible border.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx/model/QdDocxBorderStyles.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxValueNames.h"
#include "foundation/QdColor.h"

namespace qd_docx_border_styles_test {

namespace {

const QdRGBA kWhite{255, 255, 255, 255};

// One stroked horizontal line of a border.
struct Line {
    // The y is the middle of the stroke: at the defaults the line covers 99.75 to 100.25 and runs
    // along the border {0, 100, 200, 100} that the tests ask about.
    float y = 100;
    float width = 0.5f;
    int32_t dashCount = 0;
    bool inBackground = false;
    int32_t z = 0;
    float x1 = 0, x2 = 200;
};

// The one colour serves as both stroke and fill, with its alpha set to 255 whatever the caller
// passes. A run that isn't stroked is filled.
QdRef<QdDocxRunPath> makeRun(QdPath* path, bool stroked, float width, QdRGBA colour, int32_t dashCount, int32_t z) {
    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->stroked = stroked;
    info->filled = !stroked;
    info->lineWidth = width;
    QdRef<QdColor> color =
        QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(colour.red, colour.green, colour.blue, 255));
    info->setStrokeColor(color.get());
    info->setFillColor(color.get());
    // The first dashCount entries form the pattern, so a count of 2 gives {3, 2} and 0 a solid
    // line. The count must not exceed the five entries here.
    const double dashes[5] = {3, 2, 1, 2, 1};
    info->setDashPattern(dashes, dashCount, 0);
    run->setPictInfo(info.get());
    run->zIndex = z;
    run->setPath(path);
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path));
    run->setPoints(points.get());
    // The picture box repeats the path's frame, so it is filled in after the path and its points
    // are set.
    info->x = run->pathFrame.x;
    info->y = run->pathFrame.y;
    info->width = run->pathFrame.width;
    info->height = run->pathFrame.height;
    return run;
}

QdRef<QdDocxRunPath> makeLine(const Line& line) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(line.x1, line.y);
    path->lineTo(line.x2, line.y);
    QdRGBA colour = line.inBackground ? kWhite : QdRGBA{0, 0, 0, 255};
    return makeRun(path.get(), true, line.width, colour, line.dashCount, line.z);
}

// One filled path of two horizontal bars, as a table's rules drawn at once.
QdRef<QdDocxRunPath> makeBarPair() {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    // The bars cover 99 to 101 and 109 to 111, so their middles lie at 100 and 110.
    for (float y : {99.0f, 109.0f}) {
        path->moveTo(0, y);
        path->lineTo(200, y);
        path->lineTo(200, y + 2);
        path->lineTo(0, y + 2);
        path->closePath();
    }
    return makeRun(path.get(), false, 0, {0, 0, 0, 255}, 0, 0);
}

QdRef<QdArray> groupOf(const std::vector<QdRef<QdDocxRunPath>>& runs) {
    QdRef<QdArray> group = QdRef<QdArray>::adopt(new QdArray());
    for (const auto& run : runs) group->addObject(run.get());
    return group;
}

TEST(QdDocxBorderStyles, StyleOfTheBorderLines) {
    struct Case {
        std::string name;
        std::vector<Line> lines;
        int32_t style;
        float gap = -1;
    };
    // Gaps run from edge to edge: lines at 100 and 104.25 with widths 0.5 and 2 leave 4.25 - 0.25
    // - 1 = 3. At 100 and 100.6 with widths 0.5 and 0.8 the half widths add up to 0.65, more than
    // the distance, so the two count as one solid line.
    const std::vector<Case> cases = {
        {"solid line", {{}}, 2},
        {"line in the background colour", {{.inBackground = true}}, 1},
        {"two dash lengths", {{.dashCount = 2}}, 4},
        {"three dash lengths", {{.dashCount = 3}}, 8},
        {"four dash lengths", {{.dashCount = 4}}, 6},
        {"five dash lengths", {{.dashCount = 5}}, 7},
        {"equal lines 2 apart", {{.y = 100}, {.y = 102.5f}}, 15},
        {"thin and thick 3 apart", {{.y = 100}, {.y = 104.25f, .width = 2}}, 17, 3},
        {"thin and thick 0.9 apart", {{.y = 100}, {.y = 102.15f, .width = 2}}, 18},
        {"lines touching", {{.y = 100}, {.y = 100.6f, .width = 0.8f}}, 2},
        {"later dashed line over a solid one", {{.width = 1, .z = 1}, {.width = 2, .dashCount = 2, .z = 2}}, 4},
        {"one of two in the background", {{.y = 100, .inBackground = true}, {.y = 103}}, 2},
        {"dashed pair", {{.y = 100, .dashCount = 2}, {.y = 103, .dashCount = 2}}, 16},
        {"three equal lines 1 apart", {{.y = 100}, {.y = 101.5f}, {.y = 103}}, 23},
        {"three lines, two touching", {{.y = 100}, {.y = 100.5f}, {.y = 103}}, 15},
        {"three lines all touching", {{.y = 100}, {.y = 100.1f}, {.y = 100.2f}}, 2},
        {"three lines, thick in the middle", {{.y = 100}, {.y = 104, .width = 2}, {.y = 108}}, 24, 2.75f},
        {"four lines", {{.y = 100}, {.y = 102}, {.y = 104}, {.y = 106}}, 23},
        {"no lines", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QdRef<QdDocxRunPath>> runs;
        for (const Line& line : c.lines) runs.push_back(makeLine(line));
        // Starts at the value that a case without a gap of its own expects, so such a case also
        // fails if the call reports a gap.
        float gap = -1;
        int32_t style = borderStyleForLines(groupOf(runs).get(), &gap, {0, 100, 200, 100}, kWhite);
        EXPECT_EQ(style, c.style) << borderStyleName(style);
        EXPECT_FLOAT_EQ(gap, c.gap);
    }
}

TEST(QdDocxBorderStyles, EachPathKeepsItsOwnStyle) {
    auto solid = makeLine({.y = 100});
    auto hidden = makeLine({.y = 103, .inBackground = true});
    float gap = 0;
    // The result looked at is the borderStyle left on each run, not a joint style for the pair.
    borderStyleForTwoLines(groupOf({solid, hidden}).get(), &gap, 0, {0, 100, 200, 100}, kWhite);
    EXPECT_EQ(solid->borderStyle, 2);
    EXPECT_EQ(hidden->borderStyle, 1);
}

// The bars of one filled path count along a border of their direction,
// horizontal as well as vertical.
TEST(QdDocxBorderStyles, BarsOfOnePathShowAlongTheirBorder) {
    auto bars = makeBarPair();
    EXPECT_EQ(borderStyleForPath(bars.get(), {0, 100, 200, 100}, kWhite), 2);
    EXPECT_EQ(borderStyleForPath(bars.get(), {0, 300, 200, 300}, kWhite), 1);
    // This vertical border crosses both bars, but bars that run across a border don't count for
    // it.
    EXPECT_EQ(borderStyleForPath(bars.get(), {100, 0, 100, 300}, kWhite), 1);
}

TEST(QdDocxBorderStyles, LineGroupDropsLinesOnTopOfEachOther) {
    auto first = makeLine({.y = 100});
    auto repeat = makeLine({.y = 100.8f});
    auto apart = makeLine({.y = 110});
    QdRef<QdArray> group = lineGroupForBorder(groupOf({first, repeat, apart}).get());
    ASSERT_TRUE(group);
    ASSERT_EQ(group->count(), 2);
    EXPECT_EQ(group->objectAtIndex(0), first.get());
    EXPECT_EQ(group->objectAtIndex(1), apart.get());
    EXPECT_FALSE(lineGroupForBorder(nullptr));
}

}  // namespace

}  // namespace qd_docx_border_styles_test
