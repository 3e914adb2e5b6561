/*
 * Checks how the lines drawn on a page become table areas: when two lines touch, how the pieces of
 * one rule merge, and which connected groups end up as tables, nested tables or page borders. The
 * geometric tests build lines by hand and call the clustering functions directly, while the page
 * tests go through Detection, which runs the parser on a described page and keeps its results.
 * There an area's box shows what was found, and the used mark on a ruling line shows that
 * detection gave it up. The closing test feeds random lines to the real functions and to slow,
 * literal versions of the same rules, and compares members and order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableClustering.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTableParser.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_clustering_test {

namespace {

// Two end points in either order. The merge test also uses it for an expected result, where it
// must hold the smallest x and y first and the largest x and y last.
struct Ends {
    float x1, y1, x2, y2;
};

// Builds a line as if cut from the owner's path. The owner matters to merging: a line without one
// takes no further pieces when it leads a group.
QdRef<QdDocxTableLine> lineOf(QdDocxRunPath* owner, Ends ends) {
    QdRef<QdDocxTableLine> line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    line->x1 = ends.x1;
    line->y1 = ends.y1;
    line->x2 = ends.x2;
    line->y2 = ends.y2;
    line->ownerPath = QdRef<QdDocxRunPath>::retain(owner);
    line->paths->addObject(owner);
    // Comes after the ends and the owner are set. The tests read length, direction and thickness
    // rectangle from these lines, and nothing else here fills them in.
    line->updateLineGeometry();
    return line;
}

QdDocxTableLine* lineAt(const QdArray* lines, int32_t index) {
    return static_cast<QdDocxTableLine*>(lines->objectAtIndex(index));
}

QdDocxTableArea* areaAt(const QdArray* areas, int32_t index) {
    return static_cast<QdDocxTableArea*>(areas->objectAtIndex(index));
}

// One detection run of a page as the table step starts it: every path a
// candidate.
struct Detection {
    // Runs the whole detection during construction, so a test can look at the areas, the ruling
    // lines and the page borders as soon as the object exists. The page size has to be given
    // before the search, since frames are judged against it.
    explicit Detection(const std::string& description, float width = 612, float height = 792,
                       const QdCancelHandle& cancel = QdCancelHandle::none())
        : page(TableFixture::page(description)), parser(QdRef<QdDocxTableParser>::adopt(new QdDocxTableParser())) {
        parser->pageWidth = width;
        parser->pageHeight = height;
        // Paths keep the order of the description, so path(3) is the fourth path written there.
        for (QdObject* item : *page->paths) {
            static_cast<QdDocxRunPath*>(item)->tableCandidate = true;
            parser->candidatePaths->addObject(item);
        }
        // Needs the size and the candidates set above. The result is an array even when nothing is
        // found or the run is cancelled; the tests then expect a count of 0.
        areas = parser->findTableAreas(cancel);
    }

    QdDocxRunPath* path(int32_t index) const { return static_cast<QdDocxRunPath*>(page->paths->objectAtIndex(index)); }

    // Whether every ruling line cut from the path is marked used.
    bool pathHandedBack(int32_t index) const {
        // Stays false when no ruling line belongs to the path, so a path that was never cut into
        // lines does not pass as handed back.
        bool any = false;
        for (QdObject* item : *parser->rulingLines) {
            const auto* line = static_cast<const QdDocxTableLine*>(item);
            // Compares by identity: the line must name this very path object as its owner.
            if (line->ownerPath.get() != path(index)) continue;
            if (!line->used) return false;
            any = true;
        }
        return any;
    }

    QdRef<QdDocxPage> page;
    QdRef<QdDocxTableParser> parser;
    QdRef<QdArray> areas;
};

// A 2 x 2 grid with its top-left corner at (x, y), cells w by h.
std::string grid(float x, float y, float w, float h) {
    // Writes three paths: the outer rectangle, the middle vertical and the middle horizontal. A
    // path appended after one grid therefore has index 3. For example, grid(100, 100, 100, 50) has
    // the box 100, 100, 200, 100, with inner rules at x = 200 and y = 150.
    const std::string X = std::to_string(x), Y = std::to_string(y);
    return "path re " + X + " " + Y + " " + std::to_string(2 * w) + " " + std::to_string(2 * h) + " S\n" + "path m " +
           std::to_string(x + w) + " " + Y + " l " + std::to_string(x + w) + " " + std::to_string(y + 2 * h) + " S\n" +
           "path m " + X + " " + std::to_string(y + h) + " l " + std::to_string(x + 2 * w) + " " +
           std::to_string(y + h) + " S\n";
}

// Pins the reach at which lines count as connected: a gap of 3 still touches and one of 3.2 does
// not, both along a line and across it.
TEST(QdDocxTableClusteringTest, LinesTouchWhenEndsMeetOrGrownBoxesOverlap) {
    QdRef<QdDocxRunPath> owner = TableFixture::path("m 0 0 l 1 0 S");
    struct Case {
        const char* name;
        Ends a, b;
        bool touch;
    } cases[] = {
        {"shared corner", {0, 0, 100, 0}, {100, 0, 100, 50}, true},
        {"crossing", {0, 50, 100, 50}, {50, 0, 50, 100}, true},
        {"gap of 3 along", {0, 0, 100, 0}, {103, 0, 200, 0}, true},
        {"gap of 3.2 along", {0, 0, 100, 0}, {103.2f, 0, 200, 0}, false},
        {"parallel 3 apart", {0, 0, 100, 0}, {0, 3, 100, 3}, true},
        {"parallel 3.2 apart", {0, 0, 100, 0}, {0, 3.2f, 100, 3.2f}, false},
        {"ends 3 short of a crossing line", {0, 50, 47, 50}, {50, 0, 50, 100}, true},
        {"far apart", {0, 0, 100, 0}, {0, 300, 100, 300}, false},
    };
    for (const Case& c : cases) {
        const QdRef<QdDocxTableLine> a = lineOf(owner.get(), c.a), b = lineOf(owner.get(), c.b);
        EXPECT_EQ(linesTouch(a.get(), b.get()), c.touch) << c.name;
        // The answer must not depend on the order of the two lines, because clustering may meet a
        // pair either way round.
        EXPECT_EQ(linesTouch(b.get(), a.get()), c.touch) << c.name << " (swapped)";
    }
}

// A merged line covers the full span of its pieces, but takes its position across from the long
// pieces alone. Here the pieces lie at y = 100, 101.5 and 98, and the result lies at 100, because
// the piece at 98 is only 6 long.
TEST(QdDocxTableClusteringTest, MergedLineSpansItsPiecesAtTheTopmostLongPiece) {
    EXPECT_FALSE(makeMergedLine(nullptr));
    EXPECT_FALSE(makeMergedLine(newArray().get()));

    QdRef<QdDocxRunPath> left = TableFixture::path("m 100 101.5 l 150 101.5 S");
    QdRef<QdDocxRunPath> right = TableFixture::path("m 150 100 l 205 100 S");
    QdRef<QdDocxRunPath> stub = TableFixture::path("m 95 98 l 101 98 S");
    QdRef<QdArray> group = newArray();
    group->addObject(lineOf(right.get(), {150, 100, 205, 100}).get());
    // The ends are given right to left on purpose: the span must come out the same whichever way a
    // piece was drawn.
    group->addObject(lineOf(left.get(), {150, 101.5f, 100, 101.5f}).get());
    group->addObject(lineOf(stub.get(), {95, 98, 101, 98}).get());
    const QdRef<QdDocxTableLine> merged = makeMergedLine(group.get());
    // Having no owner marks the line as merged; its sources are found through subLines and paths
    // instead.
    EXPECT_FALSE(merged->ownerPath);
    EXPECT_TRUE(merged->horizontal);
    // The 6-point stub widens the span but does not move the line up.
    EXPECT_FLOAT_EQ(merged->minX(), 95);
    EXPECT_FLOAT_EQ(merged->maxX(), 205);
    EXPECT_FLOAT_EQ(merged->y1, 100);
    EXPECT_FLOAT_EQ(merged->y2, 100);
    // From the stub's left end at 95 to the right piece's end at 205.
    EXPECT_FLOAT_EQ(merged->length, 110);
    EXPECT_EQ(merged->subLines->count(), 3);
    EXPECT_EQ(merged->paths->count(), 3);

    // A line merged alone still names the path that drew it.
    QdRef<QdArray> single = newArray();
    single->addObject(lineAt(group.get(), 0));
    const QdRef<QdDocxTableLine> alone = makeMergedLine(single.get());
    EXPECT_EQ(alone->paths->count(), 1);
    EXPECT_EQ(alone->paths->objectAtIndex(0), right.get());
    // The path's description sets no width, and the line comes out 1 thick.
    EXPECT_FLOAT_EQ(alone->thicknessRect.height, 1);
}

TEST(QdDocxTableClusteringTest, PiecesOfOneRulingLineMerge) {
    QdRef<QdDocxRunPath> thin = TableFixture::path("m 0 0 l 1 0 S w=1");
    struct Case {
        const char* name;
        std::vector<Ends> pieces;
        // Merged lines: their y (x for vertical ones), start and end.
        std::vector<Ends> merged;
    } cases[] = {
        {"broken line", {{100, 100, 150, 100}, {150, 101.5f, 200, 101.5f}}, {{100, 100, 200, 100}}},
        {"7-point piece stays apart",
         {{100, 100, 200, 100}, {100, 101, 107, 101}},
         {{100, 100, 200, 100}, {100, 101, 107, 101}}},
        {"7.2-point piece joins", {{100, 100, 200, 100}, {100, 101, 107.2f, 101}}, {{100, 100, 200, 100}}},
        {"band thicker than 15.1 starts a new line",
         {{0, 100, 100, 100}, {0, 108, 100, 108}, {0, 116, 100, 116}},
         {{0, 100, 100, 100}, {0, 116, 100, 116}}},
        {"too far across",
         {{0, 100, 100, 100}, {0, 108.2f, 100, 108.2f}},
         {{0, 100, 100, 100}, {0, 108.2f, 100, 108.2f}}},
        {"horizontal lines first",
         {{50, 0, 50, 100}, {0, 50, 100, 50}, {52, 0, 52, 60}},
         {{0, 50, 100, 50}, {50, 0, 50, 100}}},
    };
    for (const Case& c : cases) {
        QdRef<QdArray> lines = newArray();
        for (const Ends& ends : c.pieces) lines->addObject(lineOf(thin.get(), ends).get());
        const QdRef<QdArray> merged = mergeClusterLines(lines.get(), 12);
        // Stops the test on a wrong count, as the loop below uses the same index for both lists.
        ASSERT_EQ(merged->count(), static_cast<int32_t>(c.merged.size())) << c.name;
        for (int32_t i = 0; i < merged->count(); ++i) {
            const QdDocxTableLine* line = lineAt(merged.get(), i);
            EXPECT_FLOAT_EQ(line->minX(), c.merged[i].x1) << c.name << " line " << i;
            EXPECT_FLOAT_EQ(line->minY(), c.merged[i].y1) << c.name << " line " << i;
            EXPECT_FLOAT_EQ(line->maxX(), c.merged[i].x2) << c.name << " line " << i;
            EXPECT_FLOAT_EQ(line->maxY(), c.merged[i].y2) << c.name << " line " << i;
        }
    }
}

// A line that is already merged and leads its group takes no further pieces, even from a rule 1
// point away.
TEST(QdDocxTableClusteringTest, MergedLinesAreNotMergedAgain) {
    QdRef<QdDocxRunPath> thin = TableFixture::path("m 0 0 l 1 0 S");
    QdRef<QdArray> pieces = newArray();
    pieces->addObject(lineOf(thin.get(), {0, 100, 100, 100}).get());
    QdRef<QdArray> lines = newArray();
    lines->addObject(makeMergedLine(pieces.get()).get());
    // Shorter than the merged line on purpose. Lines are taken longest first, so the 100-point
    // merged line leads and this one is left for a group of its own.
    lines->addObject(lineOf(thin.get(), {0, 101, 90, 101}).get());
    const QdRef<QdArray> merged = mergeClusterLines(lines.get(), 12);
    ASSERT_EQ(merged->count(), 2);
    // Even a line that joined with nothing is wrapped in a new merged line, with the original as
    // its first piece.
    EXPECT_EQ(lineAt(merged.get(), 0)->subLines->objectAtIndex(0), lines->objectAtIndex(0));
}

// Each page is checked from both sides: the boxes of the areas found, and the paths whose lines
// were given up. Two lines, a plain box or a grid 5 points wide make no table. Two grids 4 points
// apart stay separate, since that gap is wider than the reach of 3 at which lines still touch.
TEST(QdDocxTableClusteringTest, TablesAreFoundAndWhatCannotBeOneIsHandedBack) {
    struct Case {
        const char* name;
        std::string page;
        // Boxes of the areas returned, smallest first.
        std::vector<QdRect> areas;
        // Paths whose lines are all marked used.
        std::vector<int32_t> handedBack;
    } cases[] = {
        {"2 x 2 grid", grid(100, 100, 100, 50), {{100, 100, 200, 100}}, {}},
        {"two lines", "path m 100 100 l 300 100 S\npath m 100 200 l 300 200 S", {}, {0, 1}},
        {"lone rule beside a grid",
         grid(100, 100, 100, 50) + "path m 100 500 l 300 500 S",
         {{100, 100, 200, 100}},
         {3}},
        {"box of four paths",
         "path m 100 100 l 300 100 S\npath m 300 100 l 300 200 S\npath m 300 200 l 100 200 S\npath m 100 200 l 100 100 "
         "S",
         {},
         {0, 1, 2, 3}},
        {"grid 5 wide",
         "path m 100 100 l 100 140 S\npath m 100 100 l 105 100 S\npath m 100 110 l 105 110 S\n"
         "path m 100 120 l 105 120 S\npath m 100 130 l 105 130 S\npath m 100 140 l 105 140 S",
         {},
         {0, 1, 2, 3, 4, 5}},
        {"grid inside a frame it does not touch",
         "path re 50 50 400 300 S\n" + grid(100, 100, 100, 50),
         {{50, 50, 400, 300}},
         {}},
        {"two tables 4 apart",
         grid(100, 100, 50, 50) + grid(204, 100, 40, 50),
         {{204, 100, 80, 100}, {100, 100, 100, 100}},
         {}},
    };
    for (const Case& c : cases) {
        const Detection detection(c.page);
        // The areas are compared by position, so their order counts too: in the last case the
        // 80-wide table comes before the 100-wide one.
        ASSERT_EQ(detection.areas->count(), static_cast<int32_t>(c.areas.size())) << c.name;
        for (int32_t i = 0; i < detection.areas->count(); ++i) {
            EXPECT_EQ(areaAt(detection.areas.get(), i)->box, c.areas[i]) << c.name << " area " << i;
        }
        for (int32_t index : c.handedBack) EXPECT_TRUE(detection.pathHandedBack(index)) << c.name << " path " << index;
        // The other half of the rule: a line that belongs to a returned area must not be marked
        // used, or it would count as both table and leftover.
        for (QdObject* area : *detection.areas) {
            for (QdObject* line : *static_cast<QdDocxTableArea*>(area)->lines) {
                EXPECT_FALSE(static_cast<QdDocxTableLine*>(line)->used) << c.name;
            }
        }
    }
}

TEST(QdDocxTableClusteringTest, SmallTableInsideLargeOneIsNested) {
    // The small grid lies 4 points inside the large one's right edge: too
    // little of its grown box reaches past that edge for the two to group.
    const Detection detection(
        "path re 100 100 300 1000 S\npath m 250 100 l 250 1100 S\n"
        "path m 100 400 l 400 400 S\n"
        "path re 376 200 20 20 S\npath m 386 200 l 386 220 S\npath m 376 210 l 396 210 S",
        612, 1200);
    // The small grid must not show up as a second top-level area; it is reachable only through the
    // large one's subAreas.
    ASSERT_EQ(detection.areas->count(), 1);
    const QdDocxTableArea* outer = areaAt(detection.areas.get(), 0);
    EXPECT_EQ(outer->box, (QdRect{100, 100, 300, 1000}));
    ASSERT_EQ(outer->subAreas->count(), 1);
    EXPECT_EQ(areaAt(outer->subAreas.get(), 0)->box, (QdRect{376, 200, 20, 20}));
}

// Separates a page border from a table that happens to be large. When the frame is given up, the
// grid inside is the table found; when it is kept, the single area has the frame's own box. The
// plain frame of 540 x 711 on 600 x 800 covers about 80% of the page and becomes the page border,
// the one covering about 99% is dropped without becoming one, and the one covering about 95% stays
// an area.
TEST(QdDocxTableClusteringTest, FrameRoundThePageIsNoTable) {
    // Page 600 x 800; a 2 x 2 grid well inside every frame.
    const std::string table = grid(200, 300, 100, 50);
    struct Case {
        const char* name;
        std::string frame;
        int32_t pageBorderKind;
        bool frameHandedBack;
        QdRect tableBox;
    } cases[] = {
        {"80% of the page", "path re 30 40 540 711 S w=2", 2, true, {200, 300, 200, 100}},
        {"80% with a second frame 3 inside",
         "path re 30 40 540 711 S w=2\npath re 33 43 534 705 S w=2",
         0,
         false,
         {30, 40, 540, 711}},
        {"95% of the page", "path re 8 10 584 780 S", 0, false, {8, 10, 584, 780}},
        {"99% of the page", "path re 2 2 596 796 S", 0, true, {200, 300, 200, 100}},
        {"filled frame", "path re 30 40 540 711 B w=2", 0, false, {30, 40, 540, 711}},
    };
    for (const Case& c : cases) {
        const Detection detection(c.frame + "\n" + table, 600, 800);
        EXPECT_EQ(detection.parser->pageBorderKind, c.pageBorderKind) << c.name;
        // The frame is written first in each description, so it is path 0.
        EXPECT_EQ(detection.pathHandedBack(0), c.frameHandedBack) << c.name;
        ASSERT_EQ(detection.areas->count(), 1) << c.name;
        EXPECT_EQ(areaAt(detection.areas.get(), 0)->box, c.tableBox) << c.name;
    }

    // Checks what is recorded of a frame taken as the page border: the stroke's width and colour,
    // and each side's distance from the page edge.
    const Detection framed("path re 30 40 540 711 S w=2 rgb=FF0000\n" + table, 600, 800);
    const QdDocxBorder& top = framed.parser->pageBorders.entries[QdDocxBorders::Top];
    EXPECT_EQ(top.style, 2);
    EXPECT_FLOAT_EQ(top.width, 2);
    EXPECT_EQ(top.color, (QdRGBA{255, 0, 0, 255}));
    // Measured to the path itself and not to the outer edge of its stroke: the frame starts at y =
    // 40, although the 2-wide stroke reaches up to 39.
    EXPECT_FLOAT_EQ(top.space, 40);
    // The frame ends at 30 + 540 = 570, which leaves 30 of the 600-wide page.
    EXPECT_FLOAT_EQ(framed.parser->pageBorders.entries[QdDocxBorders::Right].space, 30);
    EXPECT_EQ(framed.parser->pageBorders.entries[QdDocxBorders::InsideH].style, 0);

    // Five lines or fewer: no frame search.
    const Detection fewLines("path re 30 40 540 711 S w=2\npath m 200 300 l 400 300 S", 600, 800);
    // The rectangle gives four lines and the rule a fifth, so even a frame that would otherwise be
    // the page border is not looked for.
    EXPECT_EQ(fewLines.parser->pageBorderKind, 0);
}

// Three ways to end without areas: an empty page, a run cancelled before it starts, and a page
// with too many lines.
TEST(QdDocxTableClusteringTest, NoLinesOrCancelGiveNoArea) {
    const Detection empty("");
    EXPECT_EQ(empty.areas->count(), 0);

    // Declared before the run that uses it, because the handle is given only its address.
    const std::atomic<bool> cancelled{true};
    // The same grid on the same page size gives one area when it is not cancelled, so the empty
    // result comes from the cancel flag.
    const Detection stopped(grid(100, 100, 100, 50), 612, 792, QdCancelHandle(&cancelled));
    EXPECT_EQ(stopped.areas->count(), 0);

    // Above the page's line limit the parser cuts no lines: nothing to mark.
    std::string many;
    // Each turn adds two separate segments, and the loop runs once more than half the limit, so
    // the total is above the limit whether it is odd or even. The remainder by 700 keeps the
    // segments on the 792-high page.
    for (int32_t i = 0; i <= QdDocxTableParser::kMostRulingLines / 2; ++i) {
        many += "m 0 " + std::to_string(i % 700) + " l 20 " + std::to_string(i % 700) + " m 30 0 l 30 10 ";
    }
    const Detection capped("path " + many + "S");
    EXPECT_EQ(capped.areas->count(), 0);
    EXPECT_EQ(capped.parser->rulingLines->count(), 0);
}

// ---------------------------------------------------------------------------
// The fast clustering and merging against a plain transcription of the
// rescanning rules.

std::vector<QdDocxTableLine*> listOf(const QdArray* lines) {
    // The pointers are borrowed, so the array must outlive the list. Comparing two such lists
    // compares the identity and the order of the lines, not their geometry.
    std::vector<QdDocxTableLine*> list;
    for (QdObject* item : *lines) list.push_back(static_cast<QdDocxTableLine*>(item));
    return list;
}

// Grows each cluster from the first line left, adding the earliest remaining line that touches a
// member and then scanning again from the start. This fixes the order as well as the members. With
// lines A, B and C, where C touches A and B touches only C, the first scan passes over B and takes
// C, the second takes B, and the cluster is A, C, B.
std::vector<std::vector<QdDocxTableLine*>> slowClusters(std::vector<QdDocxTableLine*> rest) {
    std::vector<std::vector<QdDocxTableLine*>> clusters;
    while (!rest.empty()) {
        std::vector<QdDocxTableLine*> cluster{rest.front()};
        rest.erase(rest.begin());
        for (bool grew = true; grew;) {
            grew = false;
            // Ends the scan once a line is taken: the erase has shifted the indexes, and a line
            // passed over earlier may touch the new member.
            for (size_t i = 0; i < rest.size() && !grew; ++i) {
                for (QdDocxTableLine* member : cluster) {
                    if (!linesTouch(rest[i], member)) continue;
                    cluster.push_back(rest[i]);
                    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
                    grew = true;
                    // Has to leave the loop at once, since the push_back above may have moved the
                    // vector it is walking.
                    break;
                }
            }
        }
        clusters.push_back(cluster);
    }
    return clusters;
}

bool slowMergeable(const QdDocxTableLine* piece, const QdDocxTableLine* member, bool horizontal) {
    const QdRect& a = piece->thicknessRect;
    const QdRect& b = member->thicknessRect;
    const double centreA = horizontal ? double(a.y) + double(a.height) / 2 : double(a.x) + double(a.width) / 2;
    const double centreB = horizontal ? double(b.y) + double(b.height) / 2 : double(b.x) + double(b.width) / 2;
    const double thickness = horizontal ? double(a.height) + double(b.height) : double(a.width) + double(b.width);
    return std::fabs(centreA - centreB) - thickness / 2 < 7.1;
}

// The merge groups of one orientation's sorted lines.
std::vector<std::vector<QdDocxTableLine*>> slowMergeGroups(std::vector<QdDocxTableLine*> rest) {
    // Expects lines sorted longest first, as the leader of each group is the first one left and
    // decides whether the group may grow at all.
    std::vector<std::vector<QdDocxTableLine*>> groups;
    while (!rest.empty()) {
        std::vector<QdDocxTableLine*> group{rest.front()};
        rest.erase(rest.begin());
        const bool horizontal = group.front()->horizontal;
        // A leader without an owner is already merged, so the loop does not run and it stays
        // alone. An ownerless line can still be taken as a piece by a leader that has an owner.
        while (group.front()->ownerPath) {
            auto found = std::find_if(rest.begin(), rest.end(), [&](const QdDocxTableLine* line) {
                // Pieces shorter than 7.1 never join a group; each is left over and later forms
                // its own.
                if (line->horizontal != horizontal || line->length < 7.1f) return false;
                // Being near one member is enough, so a group can creep sideways from piece to
                // piece; the band check below limits that.
                return std::any_of(group.begin(), group.end(), [&](const QdDocxTableLine* member) {
                    return slowMergeable(line, member, horizontal);
                });
            });
            if (found == rest.end()) break;
            group.push_back(*found);
            QdRef<QdArray> members = newArray();
            for (QdDocxTableLine* member : group) members->addObject(member);
            const QdRect box = boundingBoxOfLines(members.get());
            // The first piece that makes the band too thick closes the group, even if a later one
            // would still fit. It is taken out of the group but not out of the rest, so it is free
            // for a later group.
            if (double(horizontal ? box.height : box.width) > 15.1) {
                group.pop_back();
                break;
            }
            rest.erase(found);
        }
        groups.push_back(group);
    }
    return groups;
}

// Compares the real functions with the slow versions over 300 random sets of lines. Both sides
// work on the same line objects, so a difference in members or in order fails the round.
TEST(QdDocxTableClusteringTest, FastClustersAndMergeGroupsMatchTheRescanningRules) {
    // The fixed seed repeats the same rounds on every run with one standard library. The
    // distribution used below may give other coordinates with another library.
    std::mt19937 random(20231);
    // Two stroke widths and a filled path, so that the gaps and bands are tried with lines from
    // different kinds of owner.
    const QdRef<QdDocxRunPath> owners[] = {TableFixture::path("m 0 0 l 1 0 S w=0.5"),
                                           TableFixture::path("m 0 0 l 1 0 S w=3"),
                                           TableFixture::path("m 0 0 l 1 0 f")};
    for (int32_t round = 0; round < 300; ++round) {
        // Lines on a coarse lattice, so that many touch, merge and tie.
        const int32_t count = 5 + static_cast<int32_t>(random() % 120);
        const float spread = 20.0f + static_cast<float>(random() % 400);
        // Rounds to half points, between 0 and the spread of this round.
        auto coordinate = [&] { return std::round(std::uniform_real_distribution<float>(0, spread)(random) * 2) / 2; };
        QdRef<QdArray> lines = newArray();
        for (int32_t i = 0; i < count; ++i) {
            const float a = coordinate(), b = coordinate(), across = coordinate();
            // About one line in four is 0.05 off straight, so that lines not exactly level or
            // upright are covered too.
            const float tilt = random() % 4 == 0 ? 0.05f : 0.0f;
            QdDocxRunPath* owner = owners[random() % 3].get();
            const Ends ends = random() % 2 ? Ends{a, across, b, across + tilt} : Ends{across, a, across + tilt, b};
            QdRef<QdDocxTableLine> line = lineOf(owner, ends);
            // About one line in ten is wrapped as a merged line without an owner, which tries the
            // rule that such a leader takes no pieces.
            if (random() % 10 == 0) {
                QdRef<QdArray> single = newArray();
                single->addObject(line.get());
                line = makeMergedLine(single.get());
            }
            lines->addObject(line.get());
        }

        const QdRef<QdArray> clusters = collectConnectedLines(lines.get(), QdCancelHandle::none());
        const std::vector<std::vector<QdDocxTableLine*>> expected = slowClusters(listOf(lines.get()));
        ASSERT_EQ(clusters->count(), static_cast<int32_t>(expected.size())) << "round " << round;
        for (int32_t i = 0; i < clusters->count(); ++i) {
            // Clusters must come out in the order of their first lines, with their members in the
            // order they were joined.
            ASSERT_EQ(listOf(static_cast<QdArray*>(clusters->objectAtIndex(i))), expected[size_t(i)])
                << "round " << round << " cluster " << i;
        }

        // Merge groups in the order mergeClusterLines sorts the lines.
        std::vector<QdDocxTableLine*> horizontal, vertical;
        for (QdDocxTableLine* line : listOf(lines.get())) (line->horizontal ? horizontal : vertical).push_back(line);
        // Longest first, then by position across. The stable sort keeps lines that tie on both in
        // their original order; the lattice makes such ties likely, and another order could change
        // who leads a group.
        std::stable_sort(horizontal.begin(), horizontal.end(), [](const QdDocxTableLine* a, const QdDocxTableLine* b) {
            return a->length != b->length ? a->length > b->length : a->y1 < b->y1;
        });
        std::stable_sort(vertical.begin(), vertical.end(), [](const QdDocxTableLine* a, const QdDocxTableLine* b) {
            return a->length != b->length ? a->length > b->length : a->x1 < b->x1;
        });
        std::vector<std::vector<QdDocxTableLine*>> groups = slowMergeGroups(horizontal);
        // Horizontal groups go first and vertical ones after them, as in the merged result.
        for (auto& group : slowMergeGroups(vertical)) groups.push_back(group);
        // Gets the whole random set and not one cluster at a time, so merging is also tried on
        // lines that do not touch.
        const QdRef<QdArray> merged = mergeClusterLines(lines.get(), 12);
        ASSERT_EQ(merged->count(), static_cast<int32_t>(groups.size())) << "round " << round;
        for (int32_t i = 0; i < merged->count(); ++i) {
            // The pieces of a merged line must be the group's lines in the order they joined,
            // leader first.
            ASSERT_EQ(listOf(lineAt(merged.get(), i)->subLines.get()), groups[size_t(i)])
                << "round " << round << " merged line " << i;
        }
    }
}

}  // namespace

}  // namespace qd_docx_table_clustering_test
