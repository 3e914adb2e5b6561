/*
 * Checks how ruling lines are gathered into a table area and how that area is accepted or rejected
 * as a table. Most tests describe paths in the fixture's text form, cut them into straight ruling
 * lines, build an area from these and then ask it for its box, drawing order, content range,
 * crossing points or verdict. Others set only a box, which is enough for the rules on overlap and
 * grouping. Grouping, row building and the link from points to lines are also compared on random
 * input with slower, plainer computations. Results are compared by object identity, so order and
 * repeats count as well as values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "TableFixture.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_table_area_test {

namespace {

// Keeps an autorelease pool open for the whole of each test, since the fixture object is made
// before the test body and destroyed after it.
class TableAreaTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// Makes an area without lines or paths, so that a test of overlap depends on the box alone.
QdRef<QdDocxTableArea> areaWithBox(QdRect box) {
    QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea());
    area->box = box;
    return area;
}

// Builds a list in the order given, and the same area may appear in it twice; the grouping tests
// depend on both.
QdRef<QdArray> listOf(const std::vector<QdRef<QdDocxTableArea>>& areas) {
    QdRef<QdArray> list = newArray();
    for (const QdRef<QdDocxTableArea>& area : areas) list->addObject(area.get());
    return list;
}

// Makes a line that names its path twice, as its owner and in its list of paths. The geometry is
// updated last because the ends must be in place by then.
QdRef<QdDocxTableLine> lineOf(QdDocxRunPath* owner, QdPoint from, QdPoint to) {
    QdRef<QdDocxTableLine> line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    line->ownerPath = QdRef<QdDocxRunPath>::retain(owner);
    line->paths->addObject(owner);
    line->x1 = from.x;
    line->y1 = from.y;
    line->x2 = to.x;
    line->y2 = to.y;
    line->updateLineGeometry();
    return line;
}

// The horizontal and vertical straight segments of the paths as ruling
// lines, each knowing its path.
QdRef<QdArray> linesOf(const QdArray* paths) {
    QdRef<QdArray> lines = newArray();
    for (QdObject* item : *paths) {
        auto* run = static_cast<QdDocxRunPath*>(item);
        QdPoint start, current;
        // Follows the pen through the path. A curve moves the current point to its end but yields
        // no line, and a close runs back to the start of the current subpath.
        for (const QdPathElement& e : *run->path()) {
            QdPoint to = {e.x1, e.y1};
            if (e.kind == QdPathCurveTo) to = {e.x3, e.y3};
            if (e.kind == QdPathClose) to = start;
            const bool straight = e.kind == QdPathLineTo || e.kind == QdPathClose;
            // Exactly one coordinate has to change. Slanted segments fail this, and so do those of
            // no length, such as a close when the pen is already back at the start.
            if (straight && (to.x == current.x) != (to.y == current.y))
                lines->addObject(lineOf(run, current, to).get());
            if (e.kind == QdPathMoveTo) start = to;
            current = to;
        }
    }
    return lines;
}

// An area of the lines of the description's paths, with the paths of
// `shapes` as its overlapping shapes.
QdRef<QdDocxTableArea> areaOf(const std::string& description, const std::string& shapes = "") {
    // The paths of the description reach the area only through their straight lines, so a path
    // made wholly of slanted or curved segments would be missing from it.
    QdRef<QdArray> lines = linesOf(TableFixture::paths(description).get());
    QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(lines.get()));
    if (!shapes.empty()) area->overlappingShapes->addObjectsFromArray(TableFixture::paths(shapes).get());
    return area;
}

// n horizontal rules and m vertical ones `pitch` apart from (100, 100), one
// path each, with the words appended to each path line.
std::string grid(int n, int m, float pitch, const std::string& paint = "S") {
    std::string text;
    // The rules span exactly from the first to the last of the other direction: with m = 3 and a
    // pitch of 50 they end at 200. So n by m rules enclose n - 1 by m - 1 cells.
    const float right = 100 + pitch * static_cast<float>(m - 1);
    const float bottom = 100 + pitch * static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        const std::string y = std::to_string(100 + pitch * static_cast<float>(i));
        text += "path m 100 " + y + " l " + std::to_string(right) + " " + y + " " + paint + "\n";
    }
    for (int i = 0; i < m; ++i) {
        const std::string x = std::to_string(100 + pitch * static_cast<float>(i));
        text += "path m " + x + " 100 l " + x + " " + std::to_string(bottom) + " " + paint + "\n";
    }
    return text;
}

// Gives the number of points in each row, top-level order kept, so that a ragged grid shows up as
// unequal numbers.
std::vector<int32_t> rowSizes(const QdArray* rows) {
    std::vector<int32_t> sizes;
    for (QdObject* row : *rows) sizes.push_back(static_cast<QdArray*>(row)->count());
    return sizes;
}

QdRef<QdDocxTablePoint> pointAt(float x, float y) {
    return QdRef<QdDocxTablePoint>::adopt(new QdDocxTablePoint(QdDocxTablePoint::Crossing, x, y));
}

// Gives the bare pointers for comparing by identity. They hold no reference, so the objects must
// be kept alive elsewhere while the result is in use.
std::vector<QdObject*> itemsOf(const QdArray* list) {
    return {list->begin(), list->end()};
}

// The grouping rule as stated: after each addition, rescan the remaining
// areas from the start for the first one that overlaps a member.
QdRef<QdArray> groupByRescanning(const QdArray* areas) {
    QdRef<QdArray> group = newArray();
    if (areas->count() == 0) return group;
    group->addObject(areas->objectAtIndex(0));
    QdRef<QdArray> working = newArray();
    working->addObjectsFromArray(areas);
    // Takes out the first area together with any repeat of it, so that a repeat does not join the
    // group a second time.
    working->removeObjectsInArray(group.get());
    while (working->count() > 0) {
        QdObject* joining = nullptr;
        for (QdObject* area : *working) {
            // The margin of 5.1 is the one the overlap tests use too. Stopping at the first match
            // matters: the next pass starts again from the front, because the new member may reach
            // an area that was passed over before.
            if (findOverlappingArea(static_cast<QdDocxTableArea*>(area), 5.1f, group.get())) {
                joining = area;
                break;
            }
        }
        if (!joining) break;
        group->addObject(joining);
        // Each pass removes at least the area that joined, so the loop ends.
        working->removeObjectsInArray(group.get());
    }
    return group;
}

TEST_F(TableAreaTest, OverlapNeedsTheGrownBoxesToCoverMoreThanTheBoxRoundBoth) {
    struct Case {
        const char* name;
        QdRect box;
        QdRect other;
        bool overlaps;
    };
    // Boxes are x, y, width and height. The crossing bars cover 1,000 each while the box round
    // both covers 100 x 100 = 10,000, so they stay apart although they cross. The framed grid
    // needs no growth at all: 90,000 and 10,000 exceed the frame's own 90,000.
    const Case cases[] = {
        {"grid inside a frame it does not touch", {20, 20, 100, 100}, {0, 0, 300, 300}, true},
        {"tables side by side 2 apart", {0, 0, 100, 50}, {102, 0, 100, 50}, false},
        {"tables one above the other, touching", {0, 0, 100, 50}, {0, 50, 100, 50}, true},
        {"tables one above the other 2 apart", {0, 0, 100, 50}, {0, 52, 100, 50}, false},
        {"crossing bars cover less than the box round them", {0, 40, 100, 10}, {40, 0, 10, 100}, false},
        {"boxes 20 apart", {0, 0, 100, 50}, {0, 70, 100, 50}, false},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxTableArea> area = areaWithBox(c.box);
        QdRef<QdDocxTableArea> other = areaWithBox(c.other);
        QdRef<QdArray> list = listOf({other});
        // The list holds one area, so the answer is either that area or null, and the comparison
        // turns it into a yes or no.
        EXPECT_EQ(findOverlappingArea(area.get(), 5.1f, list.get()) == other.get(), c.overlaps) << c.name;
    }
}

TEST_F(TableAreaTest, FindOverlappingAreaAnswersTheFirstInListOrder) {
    QdRef<QdDocxTableArea> area = areaWithBox({0, 0, 100, 100});
    QdRef<QdDocxTableArea> far = areaWithBox({500, 500, 10, 10});
    QdRef<QdDocxTableArea> inner = areaWithBox({10, 10, 20, 20});
    QdRef<QdDocxTableArea> outer = areaWithBox({-10, -10, 200, 200});
    // Both inner and outer overlap the area, so the answer shows that position in the list decides
    // and not the size of the overlap. The far area comes first and has to be passed over.
    QdRef<QdArray> list = listOf({far, inner, outer});
    EXPECT_EQ(findOverlappingArea(area.get(), 5.1f, list.get()), inner.get());
    EXPECT_EQ(findOverlappingArea(far.get(), 5.1f, listOf({inner, outer}).get()), nullptr);
    EXPECT_EQ(findOverlappingArea(area.get(), 5.1f, newArray().get()), nullptr);
}

TEST_F(TableAreaTest, GroupTakesTheFirstAreaAndWhatOverlapsItsMembersInListOrder) {
    // A chain b - a - c - d: d overlaps only c, which comes after it in the
    // list, so d joins last; e stands alone.
    QdRef<QdDocxTableArea> a = areaWithBox({0, 50, 100, 50});
    QdRef<QdDocxTableArea> b = areaWithBox({0, 0, 100, 52});
    QdRef<QdDocxTableArea> c = areaWithBox({0, 98, 100, 60});
    QdRef<QdDocxTableArea> d = areaWithBox({0, 150, 100, 50});
    QdRef<QdDocxTableArea> e = areaWithBox({400, 0, 100, 50});
    // In y, a runs from 50 to 100, b from 0 to 52, c from 98 to 158 and d from 150 to 200. From a
    // the scan passes d and e and takes b, then c, and only then d. The second a at the end must
    // not appear in the group again.
    QdRef<QdArray> list = listOf({a, d, e, b, c, a});
    QdRef<QdArray> group = groupOverlappingAreas(list.get());
    EXPECT_EQ(itemsOf(group.get()), (std::vector<QdObject*>{a.get(), b.get(), c.get(), d.get()}));
    EXPECT_EQ(groupOverlappingAreas(newArray().get())->count(), 0);
    EXPECT_EQ(itemsOf(groupOverlappingAreas(listOf({e}).get()).get()), std::vector<QdObject*>{e.get()});
}

TEST_F(TableAreaTest, AnAreaClearOfATablesEdgesStaysApartToNestButAFrameTakesItsGrid) {
    // A 3 x 3 grid of 100-point cells from (100, 100); a small grid inside
    // its middle cell, clear of the cell's edges.
    QdRef<QdDocxTableArea> table = areaOf(grid(4, 4, 100));
    const std::string inner =
        "path m 220 220 l 280 220 S\npath m 220 250 l 280 250 S\npath m 220 280 l 280 280 S\n"
        "path m 220 220 l 220 280 S\npath m 250 220 l 250 280 S\npath m 280 220 l 280 280 S\n";
    // The small grid spans 220 to 280 in a cell that spans 200 to 300, so 20 points are free on
    // every side. Its box lies wholly inside the table's, so boxes alone would join the two; the
    // table's lines keep them apart, whichever area is asked about.
    QdRef<QdDocxTableArea> nested = areaOf(inner);
    EXPECT_EQ(findOverlappingArea(nested.get(), 5.1f, listOf({table}).get()), nullptr);
    EXPECT_EQ(findOverlappingArea(table.get(), 5.1f, listOf({nested}).get()), nullptr);
    EXPECT_EQ(groupOverlappingAreas(listOf({table, nested}).get())->count(), 1);
    // A bare frame round the small grid has no lines of a table's own: the
    // two make one area.
    QdRef<QdDocxTableArea> frame = areaOf("path re 200 200 100 100 S");
    EXPECT_EQ(findOverlappingArea(nested.get(), 5.1f, listOf({frame}).get()), frame.get());
    // The frame leaves the same 20 points free as the cell did, yet both areas land in one group.
    EXPECT_EQ(groupOverlappingAreas(listOf({frame, nested}).get())->count(), 2);
}

TEST_F(TableAreaTest, GroupingMatchesTheRescanOnRandomPages) {
    // The fixed seed repeats the same sequence on each run, so a failing page number can be found
    // again.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> position(0, 600);
    std::uniform_real_distribution<float> size(1, 120);
    std::uniform_int_distribution<int> count(1, 40);
    for (int page = 0; page < 300; ++page) {
        std::vector<QdRef<QdDocxTableArea>> areas;
        const int n = count(random);
        for (int i = 0; i < n; ++i)
            areas.push_back(areaWithBox({position(random), position(random), size(random), size(random)}));
        // Repeat a few areas, as a list may hold one twice.
        for (int i = 0; i < n / 8; ++i) areas.push_back(areas[random() % areas.size()]);
        QdRef<QdArray> list = listOf(areas);
        // Takes the groups off one after another until the list is empty, so later groups are
        // compared as well as the first. Each group holds at least the first area left, which
        // makes the list shrink every time.
        while (list->count() > 0) {
            QdRef<QdArray> expected = groupByRescanning(list.get());
            QdRef<QdArray> group = groupOverlappingAreas(list.get());
            // Has to stop the test on a mismatch: an empty group, for one, would remove nothing
            // and the loop would not end.
            ASSERT_EQ(itemsOf(group.get()), itemsOf(expected.get())) << "page " << page;
            list->removeObjectsInArray(group.get());
        }
    }
}

TEST_F(TableAreaTest, AreaTakesTheBoxPathsAndDrawingOrderOfItsLines) {
    QdRef<QdArray> paths = TableFixture::paths("path re 100 100 200 50 S z=7\npath m 200 100 l 200 150 S z=3");
    // The rectangle gives pieces 0 to 3 and the upright gives piece 4.
    QdRef<QdArray> pieces = linesOf(paths.get());
    // A merged line stands for its pieces: their paths count, its own not.
    QdRef<QdDocxTableLine> merged = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    merged->x1 = 100;
    merged->y1 = merged->y2 = 120;
    merged->x2 = 300;
    // The piece of the second path goes in first, so the area's paths come out in the order met
    // and not in the order of the page. The first path is met twice, through pieces 0 and 1, but
    // listed once.
    merged->subLines->addObject(pieces->objectAtIndex(4));
    merged->subLines->addObject(pieces->objectAtIndex(0));
    // If this path counted, it would appear in the area's list and raise the upper end of the
    // drawing order far above 8.
    merged->paths->addObject(TableFixture::path("m 0 0 l 5 0 S", 99).get());
    QdRef<QdArray> lines = newArray();
    lines->addObject(merged.get());
    lines->addObject(pieces->objectAtIndex(1));
    QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(lines.get()));
    EXPECT_EQ(itemsOf(area->lines.get()), itemsOf(lines.get()));
    EXPECT_EQ(itemsOf(area->paths.get()), (std::vector<QdObject*>{paths->objectAtIndex(1), paths->objectAtIndex(0)}));
    EXPECT_EQ(area->minZ, 3);
    // The upper end is one past the highest position: the paths lie at 3 and 7, so the range runs
    // from 3 to 8.
    EXPECT_EQ(area->maxZ, 8);
    EXPECT_FLOAT_EQ(area->box.x, 100);
    EXPECT_FLOAT_EQ(area->box.y, 100);
    EXPECT_FLOAT_EQ(area->box.width, 200);
    EXPECT_FLOAT_EQ(area->box.height, 50);

    // Set before copying, so that the null found in the copy shows the points are left behind.
    area->crossingPoints = newArray();
    QdRef<QdDocxTableArea> copy = QdRef<QdDocxTableArea>::adopt(area->copy());
    // The copy shares the very same arrays of lines and paths, so a change to either array through
    // one area shows in the other.
    EXPECT_EQ(copy->lines.get(), area->lines.get());
    EXPECT_EQ(copy->paths.get(), area->paths.get());
    EXPECT_EQ(copy->crossingPoints.get(), nullptr);
    EXPECT_EQ(copy->maxZ, 8);

    // Without lines there is no lowest or highest position to take, and both ends of the range
    // stay at 0.
    QdRef<QdDocxTableArea> empty = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(newArray().get()));
    EXPECT_EQ(empty->minZ, 0);
    EXPECT_EQ(empty->maxZ, 0);
    EXPECT_EQ(empty->paths->count(), 0);
}

TEST_F(TableAreaTest, MarkLinesUsedReachesShortLinesSubLinesAndSubAreas) {
    QdRef<QdDocxTableArea> area = areaOf("path re 100 100 200 50 S");
    QdRef<QdDocxTableArea> inner = areaOf("path re 120 110 20 20 S");
    QdRef<QdDocxTableLine> merged = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    // The inner area's lines can now be reached only through the merged line, which sits among the
    // short lines of a sub-area. Marking has to go through all three levels to find them.
    merged->subLines->addObjectsFromArray(inner->lines.get());
    inner->lines->removeAllObjects();
    inner->shortLines->addObject(merged.get());
    area->subAreas->addObject(inner.get());
    // The area is made its own sub-area, so marking must cope with a cycle or it would never
    // return.
    area->subAreas->addObject(area.get());
    area->markLinesUsed();
    // Breaks the cycle again. The list holds a reference to the area, which would otherwise keep
    // itself alive after the test.
    area->subAreas->removeObjectAtIndex(1, false);
    for (QdObject* line : *area->lines) EXPECT_TRUE(static_cast<QdDocxTableLine*>(line)->used);
    EXPECT_TRUE(merged->used);
    for (QdObject* line : *merged->subLines) EXPECT_TRUE(static_cast<QdDocxTableLine*>(line)->used);
}

TEST_F(TableAreaTest, ContentRangeCoversTextRunsThenImages) {
    QdRef<QdDocxPage> page = TableFixture::page(R"(
text "a" 110 110 20 10 z=12
text "b" 150 110 20 10 z=9
image 120 120 30 20 z=20
image 120 120 30 20 z=4
)");
    QdRef<QdDocxTableArea> area = areaOf("path re 100 100 200 50 S z=1");
    for (QdObject* run : *page->textRuns) EXPECT_TRUE(area->addTextRun(static_cast<QdDocxRun*>(run)));
    // A run that is already there and a null both leave the count at 2.
    area->addTextRun(static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(0)));
    area->addTextRun(nullptr);
    EXPECT_EQ(area->textRuns->count(), 2);
    // The runs lie at 12 and 9, so the range is 9 to 13, its upper end one past the highest.
    EXPECT_EQ(area->contentMinZ, 9);
    EXPECT_EQ(area->contentMaxZ, 13);
    for (QdObject* run : *page->images) EXPECT_TRUE(area->addImage(static_cast<QdDocxRun*>(run)));
    EXPECT_EQ(area->images->count(), 2);
    // The first image added, at 20, fixes this range, and the second, at 4, leaves it alone. The
    // content range takes in both: its lower end falls from 9 to 4 and its upper end rises from 13
    // to 21.
    EXPECT_EQ(area->firstImageMinZ, 20);
    EXPECT_EQ(area->firstImageMaxZ, 21);
    EXPECT_EQ(area->contentMinZ, 4);
    EXPECT_EQ(area->contentMaxZ, 21);

    // Without text runs the range starts from 0.
    QdRef<QdDocxTableArea> bare = areaOf("path re 100 100 200 50 S z=1");
    bare->addImage(static_cast<QdDocxRun*>(page->images->objectAtIndex(0)));
    // The lower end stays at 0 although the only content lies at 20, so it is not a true minimum
    // here. Text runs have to be added before images for the range to fit the content.
    EXPECT_EQ(bare->contentMinZ, 0);
    EXPECT_EQ(bare->contentMaxZ, 21);
}

TEST_F(TableAreaTest, ValidationAcceptsGridsAndRejectsWhatIsNoTable) {
    const std::string box = "path re 100 100 200 100 S w=1\n";
    std::string translucent8, translucent9;
    // Draws five rules across and five down, 20 apart from 100 to 180, one path each. The two
    // strings differ only in how many of the ten paths are translucent, eight or nine, which puts
    // the limit between them.
    for (int i = 0; i < 10; ++i) {
        const std::string y = std::to_string(100 + 20 * (i % 5));
        const std::string x = std::to_string(100 + 20 * (i % 5));
        const std::string rule = i < 5 ? "path m 100 " + y + " l 180 " + y : "path m " + x + " 100 l " + x + " 180";
        translucent8 += rule + (i < 8 ? " S opacity=0.9\n" : " S\n");
        translucent9 += rule + (i < 9 ? " S opacity=0.9\n" : " S\n");
    }
    struct Case {
        const char* name;
        std::string lines;
        std::string shapes;
        bool valid;
        std::vector<int32_t> rows;
    };
    // Rows count crossing points and not cells, so the box split once has two rows of 3, and 63
    // columns need 64 points in a row. The filled box inside a stroked one has rules at 100, 104,
    // 196 and 200 in y, hence four rows. The two pie cases differ only in drawing position, 7
    // against 40: a shape drawn long after the lines does not count against them.
    const Case cases[] = {
        {"2 x 2 grid", grid(3, 3, 50), "", true, {3, 3, 3}},
        {"box split once", box + "path m 200 100 l 200 200 S", "", true, {3, 3}},
        {"lone box: four crossings", box, "", false, {}},
        {"8 of 10 paths translucent", translucent8, "", true, {5, 5, 5, 5, 5}},
        {"9 of 10 paths translucent", translucent9, "", false, {}},
        {"drop-down marker over the grid", grid(3, 3, 50), "path m 150 120 l 158 120 l 154 126 h f", false, {}},
        {"bent path among the lines", grid(3, 3, 50) + "path m 90 90 l 100 100 l 200 100 S", "", false, {}},
        {"pie drawn with the lines", grid(3, 3, 50), "path m 100 150 c 100 80 200 80 200 150 h f z=7", false, {}},
        {"pie drawn long after the lines",
         grid(3, 3, 50),
         "path m 100 150 c 100 80 200 80 200 150 h f z=40",
         true,
         {3, 3, 3}},
        {"filled box inside a filled box",
         "path re 100 100 200 100 f w=1\npath re 104 104 192 92 f w=1",
         "",
         false,
         {}},
        {"inner box first", "path re 104 104 192 92 f w=1\npath re 100 100 200 100 f w=1", "", false, {}},
        {"filled box inside a stroked box",
         "path re 100 100 200 100 S w=1\npath re 104 104 192 92 f w=1",
         "",
         true,
         {4, 4, 4, 4}},
        {"63 columns", grid(2, 64, 8), "", true, {64, 64}},
        {"64 columns: more than a document table holds", grid(2, 65, 8), "", false, {}},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxTableArea> area = areaOf(c.lines, c.shapes);
        EXPECT_EQ(area->isValidTable(QdCancelHandle::none()), c.valid) << c.name;
        // Rows are read only from an accepted area, since a rejected one may have no list of rows
        // to walk.
        if (c.valid) {
            EXPECT_EQ(rowSizes(area->pointRows.get()), c.rows) << c.name;
        }
    }
}

TEST_F(TableAreaTest, MostlyShortLinesRejectTheAreaElseMoveOut) {
    // Both cases come to 20 lines, with 17 or 18 of them only 4 long. Both areas are rejected, but
    // for different reasons, and the lists of lines tell these apart.
    for (const int shortOnes : {17, 18}) {
        std::string lines = "path m 100 100 l 300 100 S\npath m 100 100 l 100 200 S\n";
        if (shortOnes == 17) lines += "path m 300 100 l 300 200 S\n";
        for (int i = 0; i < shortOnes; ++i) {
            const std::string x = std::to_string(120 + 10 * i);
            lines += "path m " + x + " 150 l " + x + " 154 S\n";
        }
        QdRef<QdDocxTableArea> area = areaOf(lines);
        ASSERT_EQ(area->lines->count(), 20);
        EXPECT_FALSE(area->isValidTable(QdCancelHandle::none()));
        // With 17 the short lines move out and three long ones remain, which meet only at (100,
        // 100) and (300, 100), too few for a table. With 18 the area is turned down at once and
        // its lines stay where they were.
        EXPECT_EQ(area->shortLines->count(), shortOnes == 17 ? 17 : 0) << shortOnes;
        EXPECT_EQ(area->lines->count(), shortOnes == 17 ? 3 : 20) << shortOnes;
    }
}

TEST_F(TableAreaTest, BarChartsAreGraphicsAndFullRulesAreNot) {
    // Bars standing on x = 100 and three filled shapes: a chart, unless
    // every bar runs the full width, stroked rules outnumber the bars, or
    // the shapes shade cells of the grid.
    const std::string axis = "path m 100 100 l 100 200 S\npath m 300 100 l 300 200 S\n";
    // The bars are 150, 200 and 100 long between uprights that stand 200 apart, so just one of
    // them fills the width; in the next set all three do.
    const std::string bars = "path re 100 110 150 10 f\npath re 100 140 200 10 f\npath re 100 170 100 10 f\n";
    const std::string fullBars = "path re 100 110 200 10 f\npath re 100 140 200 10 f\npath re 100 170 200 10 f\n";
    // Nine stroked rules against three bars.
    const std::string rules =
        "path m 100 100 l 300 100 S\npath m 100 130 l 300 130 S\npath m 100 160 l 300 160 S\n"
        "path m 100 190 l 300 190 S\npath m 100 200 l 300 200 S\npath m 100 185 l 300 185 S\n"
        "path m 100 125 l 300 125 S\npath m 100 155 l 300 155 S\npath m 100 195 l 300 195 S\n";
    struct Case {
        const char* name;
        std::string lines;
        std::string shapes;
        bool graphic;
    };
    // Bars are given both as lines and as shapes, because the area sees a filled bar in both
    // roles. The columns drawn beside grid lines have different tops but all end at y = 200, as
    // 100 + 100, 150 + 50 and 120 + 80. The merged cells differ in height too, but their lower
    // sides at 130, 160 and 200 and their sides in x all fall on rules, which makes them shading.
    const Case cases[] = {
        {"bars of different lengths", axis + bars, bars, true},
        {"bars of full length", axis + fullBars, fullBars, false},
        {"two filled shapes only", axis + bars, "path re 100 110 150 10 f\npath re 100 140 200 10 f", false},
        {"ruled more than barred", axis + bars + rules, bars, false},
        {"columns drawn as shapes beside grid lines",
         "path m 100 100 l 300 100 S\npath m 100 150 l 300 150 S\npath m 100 200 l 300 200 S\n"
         "path m 100 100 l 100 200 S\npath m 300 100 l 300 200 S",
         "path re 110 100 40 100 f\npath re 160 150 40 50 f\npath re 210 120 40 80 f", true},
        {"shaded cells of one row",
         "path m 100 100 l 300 100 S\npath m 100 150 l 300 150 S\npath m 100 200 l 300 200 S\n"
         "path m 100 100 l 100 200 S\npath m 300 100 l 300 200 S",
         "path re 100 100 50 50 f\npath re 150 100 50 50 f\npath re 200 100 100 50 f", false},
        {"shaded cells merged down over rows, each side on a rule",
         "path m 100 100 l 300 100 S\npath m 100 130 l 300 130 S\npath m 100 160 l 300 160 S\n"
         "path m 100 200 l 300 200 S\npath m 100 100 l 100 200 S\npath m 150 100 l 150 200 S\n"
         "path m 200 100 l 200 200 S\npath m 300 100 l 300 200 S",
         "path re 100 100 50 30 f\npath re 150 100 50 60 f\npath re 200 100 100 100 f", false},
        {"columns standing on y = 200",
         "path m 100 200 l 300 200 S\npath re 110 100 10 100 f\n"
         "path re 140 150 10 50 f\npath re 170 120 10 80 f",
         "path re 110 100 10 100 f\npath re 140 150 10 50 f\npath re 170 120 10 80 f", true},
    };
    for (const Case& c : cases) EXPECT_EQ(areaOf(c.lines, c.shapes)->looksLikeGraphic(), c.graphic) << c.name;
}

TEST_F(TableAreaTest, ShapesOfTheAreaOrOverItRejectIt) {
    const std::string table = grid(3, 3, 50);
    EXPECT_FALSE(areaOf(table)->containsShapes());
    // The foundation's small closed shape is a closed triangle, as a
    // drop-down marker of a form is drawn; a square is not one.
    const std::string marker = "path m 150 120 l 158 120 l 154 126 h f";
    EXPECT_TRUE(areaOf(table, marker)->containsShapes());
    EXPECT_FALSE(areaOf(table, "path re 150 120 8 8 S")->containsShapes());
    // Here the marker belongs to the area's own paths. It gets there through its level top side
    // alone, since its two slanted sides give no ruling lines.
    EXPECT_TRUE(areaOf(table + marker)->containsShapes());
    // An L-shaped rule bends nowhere; a slanted start does.
    EXPECT_FALSE(areaOf(table + "path m 100 100 l 200 100 l 200 200 S")->containsShapes());
    // The level part from 100 to 200 brings the path into the area, and its slanted first segment
    // then rejects it.
    EXPECT_TRUE(areaOf(table + "path m 90 90 l 100 100 l 200 100 S")->containsShapes());
}

TEST_F(TableAreaTest, PointsWithinThreePointOneOfTheRowsFirstShareItsRow) {
    QdRef<QdArray> points = newArray();
    // The third point is only 0.2 from the second but 3.2 from the first, so it falls outside:
    // distance is measured from the row's first point, not from its neighbour.
    for (const QdRef<QdDocxTablePoint>& p : {pointAt(50, 100), pointAt(10, 103), pointAt(30, 103.2f)})
        points->addObject(p.get());
    // Answers one row only, the first, with its points in the order given.
    QdRef<QdArray> row = groupPointsIntoRows(points.get());
    EXPECT_EQ(itemsOf(row.get()), (std::vector<QdObject*>{points->objectAtIndex(0), points->objectAtIndex(1)}));
    QdRef<QdArray> rows = sortPointsIntoRows(points.get());
    EXPECT_EQ(rowSizes(rows.get()), (std::vector<int32_t>{2, 1}));
    // Within a finished row the points are ordered by x, so the one at x = 10 comes before the one
    // at x = 50.
    EXPECT_EQ(static_cast<QdArray*>(rows->objectAtIndex(0))->objectAtIndex(0), points->objectAtIndex(1));
    // Without points the first function answers null and the second an empty list, so callers have
    // to treat them differently.
    EXPECT_EQ(groupPointsIntoRows(newArray().get()).get(), nullptr);
    EXPECT_EQ(sortPointsIntoRows(newArray().get())->count(), 0);
}

// The rows as stated: sort by y, then take the first row of what is left
// and remove it, again and again.
QdRef<QdArray> rowsByRemoval(const QdArray* points) {
    QdRef<QdArray> left = newArray();
    left->addObjectsFromArray(points);
    auto byY = [](QdObject* a, QdObject* b) {
        const float ya = static_cast<QdDocxTablePoint*>(a)->y, yb = static_cast<QdDocxTablePoint*>(b)->y;
        return ya < yb ? -1 : ya > yb ? 1 : 0;
    };
    auto byX = [](QdObject* a, QdObject* b) {
        const float xa = static_cast<QdDocxTablePoint*>(a)->x, xb = static_cast<QdDocxTablePoint*>(b)->x;
        return xa < xb ? -1 : xa > xb ? 1 : 0;
    };
    // Sorting by y comes first because the first point left sets the height of its row; it is then
    // the smallest y, and the row can reach only towards larger ones.
    left->sort(byY);
    QdRef<QdArray> rows = newArray();
    while (left->count() > 0) {
        QdRef<QdArray> row = groupPointsIntoRows(left.get());
        row->sort(byX);
        rows->addObject(row.get());
        // The row holds at least the first point left, so each round shortens the list and the
        // loop ends.
        left->removeObjectsInArray(row.get());
    }
    return rows;
}

TEST_F(TableAreaTest, RowsMatchTheRowByRowRemovalOnRandomPoints) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(0, 200);
    std::uniform_int_distribution<int> count(1, 120);
    for (int round = 0; round < 300; ++round) {
        QdRef<QdArray> points = newArray();
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            // Coarse y values make many near and equal rows.
            const float y = static_cast<float>(static_cast<int>(coordinate(random)) / 2) * 1.3f;
            // The y values fall on steps of 1.3: a draw of 7.9 is cut to 7, halved to 3 and gives
            // 3.9. A row starting at 0 thus takes in 1.3 and 2.6, while 3.9 starts the next.
            points->addObject(pointAt(coordinate(random), y).get());
        }
        QdRef<QdArray> expected = rowsByRemoval(points.get());
        QdRef<QdArray> rows = sortPointsIntoRows(points.get());
        // The numbers of rows must agree before the loop below uses one index for both lists.
        ASSERT_EQ(rows->count(), expected->count()) << "round " << round;
        for (int32_t i = 0; i < rows->count(); ++i) {
            ASSERT_EQ(itemsOf(static_cast<QdArray*>(rows->objectAtIndex(i))),
                      itemsOf(static_cast<QdArray*>(expected->objectAtIndex(i))))
                << "round " << round << " row " << i;
        }
    }
}

TEST_F(TableAreaTest, ACancelAtEveryPollMakesTheAreaNoTable) {
    std::atomic<bool> cancel{true};
    const QdCancelHandle handle(&cancel);
    // The extra rule is 3 long, so the area also has a short line to deal with when the cancel
    // comes.
    QdRef<QdDocxTableArea> area = areaOf(grid(3, 3, 50) + "path m 120 120 l 120 123 S");
    EXPECT_FALSE(area->isValidTable(handle));
    EXPECT_EQ(area->crossingPoints.get(), nullptr);
    EXPECT_EQ(area->pointRows.get(), nullptr);

    // A cancelled computation drops the points found before.
    QdRef<QdDocxTableArea> computed = areaOf(grid(3, 3, 50));
    // Has to succeed first, so that there are points for the cancelled call below to drop.
    ASSERT_NE(computed->computeCrossingPoints(QdCancelHandle::none()), nullptr);
    EXPECT_EQ(computed->computeCrossingPoints(handle), nullptr);
    EXPECT_EQ(computed->crossingPoints.get(), nullptr);

    // Even rows pass only while nobody cancels; ragged ones never.
    QdRef<QdDocxTableArea> valid = areaOf(grid(3, 3, 50));
    ASSERT_TRUE(valid->isValidTable(QdCancelHandle::none()));
    EXPECT_TRUE(pointRowsAreEven(valid->pointRows.get(), QdCancelHandle::none()));
    EXPECT_FALSE(pointRowsAreEven(valid->pointRows.get(), handle));
    // Leaves rows of 3, 2 and 3 points.
    static_cast<QdArray*>(valid->pointRows->objectAtIndex(1))->removeObjectAtIndex(0, false);
    // This flag stays false, so the refusal comes from the uneven rows and not from a cancel.
    std::atomic<bool> running{false};
    EXPECT_FALSE(pointRowsAreEven(valid->pointRows.get(), QdCancelHandle(&running)));
}

TEST_F(TableAreaTest, EachCrossingPointKnowsTheLinesThroughIt) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(0, 1500);
    std::uniform_real_distribution<float> length(6, 1500);
    // Shifts the far end by up to 0.05 either way, so the lines are only nearly parallel to the
    // axes.
    std::uniform_real_distribution<float> wobble(-0.05f, 0.05f);
    for (int round = 0; round < 40; ++round) {
        std::string description;
        for (int i = 0; i < 30; ++i) {
            const float x = position(random), y = position(random), l = length(random);
            const bool horizontal = i % 2 == 0;
            const float x2 = horizontal ? x + l : x + wobble(random), y2 = horizontal ? y + wobble(random) : y + l;
            description += "path m " + std::to_string(x) + " " + std::to_string(y) + " l " + std::to_string(x2) + " " +
                           std::to_string(y2) + " S\n";
        }
        QdRef<QdArray> lines = newArray();
        QdRef<QdArray> paths = TableFixture::paths(description);
        for (QdObject* path : *paths) {
            const QdPath* outline = static_cast<QdDocxRunPath*>(path)->path();
            const QdPathElement& from = outline->elementAtIndex(0);
            const QdPathElement& to = outline->elementAtIndex(1);
            // Lines are made here directly, because the helper for whole paths drops every segment
            // in which both coordinates change, as they do here. The ends are read back from the
            // path, so they match it after the trip through text.
            lines->addObject(lineOf(static_cast<QdDocxRunPath*>(path), {from.x1, from.y1}, {to.x1, to.y1}).get());
        }
        QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(lines.get()));
        ASSERT_NE(area->computeCrossingPoints(QdCancelHandle::none()), nullptr);
        for (QdObject* item : *area->crossingPoints) {
            const auto* point = static_cast<QdDocxTablePoint*>(item);
            // The lookup over all lines serves as the reference. The lists must agree in order
            // too, and the check covers every point of the area, whatever its flags.
            ASSERT_EQ(itemsOf(point->lines.get()), itemsOf(linesThroughPoint(lines.get(), point->x, point->y).get()))
                << "round " << round << " point " << point->x << ", " << point->y;
        }
    }
}

}  // namespace

}  // namespace qd_docx_table_area_test
