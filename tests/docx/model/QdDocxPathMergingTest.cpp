/*
 * Tests the steps that reduce a page's drawn paths: joining line pieces, turning thin bars into
 * lines, merging rectangles, finding hidden, framing or isolated shapes, and drawing paths into an
 * image. Helpers build path runs with a z index that stands for drawing order, and arrays of them
 * go to the function under test. Merging and converting change the runs in place, so tests look at
 * their own run references afterwards as well as at the returned array. Rectangle merging is also
 * compared with a slower reference version on random mosaics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <vector>

#include "TestFiles.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunImage.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "foundation/QdString.h"

namespace qd_docx_path_merging_test {

namespace {

// Brace lists such as {true, false, 1, colour} fill these fields by position, so their order must
// stay. Without arguments nothing is painted.
struct Paint {
    bool filled = false;
    bool stroked = false;
    float lineWidth = 1;
    QdRGBA colour{0, 0, 0, 255};
};

// The alpha of the argument is ignored and the colour is made opaque, since the cached alpha
// follows the opacity instead.
QdRef<QdColor> colourOf(QdRGBA rgba) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(rgba.red, rgba.green, rgba.blue, 255));
}

// A path run as the page parser makes it: description, path, points and
// kind, the description's box being the frame.
QdRef<QdDocxRunPath> makeRun(QdPath* path, const Paint& paint, int32_t z) {
    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->filled = paint.filled;
    info->stroked = paint.stroked;
    info->lineWidth = paint.lineWidth;
    QdRef<QdColor> colour = colourOf(paint.colour);
    info->setFillColor(colour.get());
    info->setStrokeColor(colour.get());
    // The description goes in before the path and the points because the frame of a line takes in
    // its line width: a line at y 0 with width 1 has a frame that starts at -0.5.
    run->setPictInfo(info.get());
    run->zIndex = z;
    run->drawingOrder = z;
    run->setPath(path);
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path));
    run->setPoints(points.get());
    // The frame can be read only now that the path and points are set; the description's box is
    // then filled from it.
    QdRect frame = run->pathFrame;
    info->x = frame.x;
    info->y = frame.y;
    info->width = frame.width;
    info->height = frame.height;
    return run;
}

QdRef<QdDocxRunPath> makeLine(float x1, float y1, float x2, float y2, float width, int32_t z,
                              QdRGBA colour = {0, 0, 0, 255}) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(x1, y1);
    path->lineTo(x2, y2);
    return makeRun(path.get(), {false, true, width, colour}, z);
}

// Four corners and a closing step, with a plain black fill unless another paint is given. The fill
// matters: only filled rectangles are candidates in the reference merging below.
QdRef<QdDocxRunPath> makeRectangle(QdRect r, int32_t z, Paint paint = {true, false, 1, {0, 0, 0, 255}}) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(r.x, r.y);
    path->lineTo(r.x + r.width, r.y);
    path->lineTo(r.x + r.width, r.y + r.height);
    path->lineTo(r.x, r.y + r.height);
    path->closePath();
    return makeRun(path.get(), paint, z);
}

QdRef<QdArray> arrayOf(const std::vector<QdRef<QdDocxRunPath>>& runs) {
    QdRef<QdArray> array = QdRef<QdArray>::adopt(new QdArray());
    for (const auto& run : runs) array->addObject(run.get());
    return array;
}

// The pointer is borrowed from the array, and null if the object is not a path run.
QdDocxRunPath* runAt(const QdArray* runs, int32_t index) {
    return dynamic_cast<QdDocxRunPath*>(runs->objectAtIndex(index));
}

// Frames come from float sums and halved line widths, so they are compared with a tolerance of
// 0.01.
void expectRectNear(QdRect actual, QdRect expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.01);
    EXPECT_NEAR(actual.y, expected.y, 0.01);
    EXPECT_NEAR(actual.width, expected.width, 0.01);
    EXPECT_NEAR(actual.height, expected.height, 0.01);
}

// A gap of 2 is bridged and a gap of 4 is not. The merged line lives on in the first run: it
// reaches from 10 to 120, so it is 110 wide, and its line width stays 1 because the pieces lie on
// the same height.
TEST(QdDocxPathMerging, LinePiecesMergeOnlyAcrossSmallGaps) {
    struct Case {
        float gap;
        int32_t expectedCount;
    };
    for (const Case& c : {Case{2, 1}, Case{4, 2}}) {
        SCOPED_TRACE(c.gap);
        auto left = makeLine(10, 100, 60, 100, 1, 1);
        auto right = makeLine(60 + c.gap, 100, 120, 100, 1, 2);
        ASSERT_EQ(left->kind, QdDocxRunPath::HorizontalLine);
        QdRef<QdArray> merged = mergeLinePaths(arrayOf({left, right}).get());
        ASSERT_EQ(merged->count(), c.expectedCount);
        if (c.expectedCount == 1) {
            EXPECT_EQ(runAt(merged.get(), 0), left.get());
            expectRectNear(left->pathFrame, {10, 99.5f, 110, 1});
            EXPECT_FLOAT_EQ(left->pathInfo()->lineWidth, 1);
        }
    }
}

TEST(QdDocxPathMerging, DashesCollapseIntoOneLineAndOtherPathsStay) {
    std::vector<QdRef<QdDocxRunPath>> runs;
    // Each dash is 4 long and starts 6 after the one before, which leaves gaps of 2. The last one
    // runs from 304 to 308, so the joined line is 308 - 10 = 298 wide. With a width of 0.5 its
    // frame starts at 200 - 0.25 = 199.75.
    for (int32_t i = 0; i < 50; ++i) runs.push_back(makeLine(10 + 6.0f * i, 200, 14 + 6.0f * i, 200, 0.5f, i + 1));
    // Added last but with z index 0, so that the result shows sorting and not the order of input.
    runs.push_back(makeRectangle({10, 300, 50, 50}, 0));
    QdRef<QdArray> merged = mergeLinePaths(arrayOf(runs).get());
    ASSERT_EQ(merged->count(), 2);
    // Sorted by drawing order: the rectangle first.
    EXPECT_EQ(runAt(merged.get(), 0)->kind, QdDocxRunPath::Rectangle);
    QdDocxRunPath* line = runAt(merged.get(), 1);
    EXPECT_EQ(line->kind, QdDocxRunPath::HorizontalLine);
    expectRectNear(line->pathFrame, {10, 199.75f, 298, 0.5f});
}

TEST(QdDocxPathMerging, LinesOfAnotherColourOrMeetingAtACornerStayApart) {
    auto black = makeLine(10, 100, 60, 100, 1, 1);
    // The gap is only 1, which would be small enough to bridge, so the colour is what keeps these
    // two apart.
    auto red = makeLine(61, 100, 120, 100, 1, 2, {255, 0, 0, 255});
    EXPECT_FALSE(canMergeLine(black.get(), red.get()));
    auto across = makeLine(10, 100, 10, 200, 1, 3);
    EXPECT_FALSE(canMergeLine(black.get(), across.get()));
    // A piece that lies wholly within another, 20 to 40 in 10 to 60, counts as mergeable although
    // there is no gap at all.
    auto covered = makeLine(20, 100, 40, 100, 1, 4);
    EXPECT_TRUE(canMergeLine(black.get(), covered.get()));
}

// The run itself is converted, so the array keeps its length. The fill gives way to a stroke as
// thick as the bar's short side, 2, and the frame must not move: a line centred on x 51 with width
// 2 again covers 50 to 52. A bar 6 wide is left as it is.
TEST(QdDocxPathMerging, ThinFilledBarsBecomeLines) {
    auto bar = makeRectangle({50, 10, 2, 200}, 1);
    auto wide = makeRectangle({80, 10, 6, 200}, 2);
    QdRef<QdArray> result = convertThinShapesToLines(arrayOf({bar, wide}).get());
    ASSERT_EQ(result->count(), 2);
    EXPECT_EQ(bar->kind, QdDocxRunPath::VerticalLine);
    EXPECT_TRUE(bar->pathInfo()->stroked);
    EXPECT_FALSE(bar->pathInfo()->filled);
    EXPECT_FLOAT_EQ(bar->pathInfo()->lineWidth, 2);
    EXPECT_EQ(bar->pathInfo()->strokeRGBA(), (QdRGBA{0, 0, 0, 255}));
    expectRectNear(bar->pathFrame, {50, 10, 2, 200});
    EXPECT_EQ(wide->kind, QdDocxRunPath::Rectangle);
    EXPECT_TRUE(wide->pathInfo()->filled);
}

// A thin shape becomes a line only where it fills its frame, as a bar does
// however many points its sides hold. A slanted one, or a hand-drawn stroke
// given as its wavy outline, drawn as a line as thick as its frame came out
// a heavy straight bar.
TEST(QdDocxPathMerging, OnlyThinShapesThatFillTheirFrameBecomeLines) {
    // A straight bar with many points on its long sides: 2 wide and 200 high, it fills its frame
    // completely, so the number of points must not matter.
    QdRef<QdPath> pointed = QdRef<QdPath>::adopt(new QdPath());
    pointed->moveTo(50, 10);
    for (float y = 10; y <= 210; y += 20) pointed->lineTo(52, y);
    for (float y = 210; y >= 10; y -= 20) pointed->lineTo(50, y);
    pointed->closePath();
    // The shape is 1 wide but shifts by 4 on its way down, so its frame is 5 wide. It covers 200
    // of the frame's 1000 square units, a fifth.
    QdRef<QdPath> slanted = QdRef<QdPath>::adopt(new QdPath());
    slanted->moveTo(100, 10);
    slanted->lineTo(101, 10);
    slanted->lineTo(105, 210);
    slanted->lineTo(104, 210);
    slanted->closePath();
    // An outline 0.8 wide that swings by 2.5 from step to step. Its frame is 3.3 wide, and the
    // shape covers about 160 of 660 square units, a quarter.
    QdRef<QdPath> wavy = QdRef<QdPath>::adopt(new QdPath());
    wavy->moveTo(150, 10);
    for (int step = 0; step <= 10; ++step) wavy->lineTo(150 + (step % 2) * 2.5f + 0.8f, 10 + 20.0f * step);
    for (int step = 10; step >= 0; --step) wavy->lineTo(150 + (step % 2) * 2.5f, 10 + 20.0f * step);
    wavy->closePath();
    const Paint fill{true, false, 1, {0, 0, 0, 255}};
    auto bar = makeRun(pointed.get(), fill, 1);
    auto slant = makeRun(slanted.get(), fill, 2);
    auto stroke = makeRun(wavy.get(), fill, 3);
    QdRef<QdArray> result = convertThinShapesToLines(arrayOf({bar, slant, stroke}).get());
    ASSERT_EQ(result->count(), 3);
    EXPECT_EQ(bar->kind, QdDocxRunPath::VerticalLine);
    EXPECT_FLOAT_EQ(bar->pathInfo()->lineWidth, 2);
    for (const auto& shape : {slant, stroke}) {
        EXPECT_NE(shape->kind, QdDocxRunPath::VerticalLine) << shape->pathFrame.x;
        EXPECT_TRUE(shape->pathInfo()->filled) << shape->pathFrame.x;
    }
}

TEST(QdDocxPathMerging, StackedRectanglesFitExactlyAndMerge) {
    auto top = makeRectangle({100, 100, 100, 20}, 1);
    auto bottom = makeRectangle({100, 120, 100, 20}, 2);
    // Starts as the opposite of the expected answer, so the check fails if the call does not write
    // it. The fit is exact because both rectangles share x and width and meet at y 120.
    bool exactFit = false;
    EXPECT_TRUE(canMergeRectangle(top.get(), bottom.get(), &exactFit));
    EXPECT_TRUE(exactFit);
    QdRef<QdArray> merged = mergeAdjacentRectangles(arrayOf({top, bottom}).get(), nullptr);
    ASSERT_EQ(merged->count(), 1);
    EXPECT_EQ(runAt(merged.get(), 0), top.get());
    expectRectNear(top->pathFrame, {100, 100, 100, 40});
    EXPECT_EQ(top->kind, QdDocxRunPath::Rectangle);
}

// A rectangle inside another adds nothing to the outer frame, so the two can merge, but they do
// not form a common edge and the fit is not exact. The rectangle that starts at 300 is 200 away
// and cannot merge.
TEST(QdDocxPathMerging, NestedRectangleMergesWithoutExactFit) {
    auto outer = makeRectangle({0, 0, 100, 100}, 1);
    auto inner = makeRectangle({10, 10, 20, 20}, 2);
    bool exactFit = true;
    EXPECT_TRUE(canMergeRectangle(outer.get(), inner.get(), &exactFit));
    EXPECT_FALSE(exactFit);
    auto apart = makeRectangle({300, 0, 100, 100}, 3);
    EXPECT_FALSE(canMergeRectangle(outer.get(), apart.get(), &exactFit));
}

// Three abutting tiles with a line drawn over the second one before it:
// the first tile, drawn before the line, cannot take the second one in, or
// the line would show through; the second and third can merge.
TEST(QdDocxPathMerging, MosaicIsNotMergedAcrossAnEarlierPath) {
    auto first = makeRectangle({100, 80, 100, 40}, 1);
    auto line = makeLine(250, 50, 250, 150, 3, 2, {255, 0, 0, 255});
    auto second = makeRectangle({200, 80, 100, 40}, 3);
    auto third = makeRectangle({300, 80, 100, 40}, 4);
    QdRef<QdArray> result = mergeAdjacentRectangles(arrayOf({first, line, second, third}).get(), nullptr);
    ASSERT_EQ(result->count(), 3);
    expectRectNear(first->pathFrame, {100, 80, 100, 40});
    expectRectNear(second->pathFrame, {200, 80, 200, 40});

    // The same two tiles without the line do merge although their z indexes are 1 and 3. A jump in
    // the numbers is therefore no obstacle by itself; a drawing that overlaps has to lie there.
    auto alone = makeRectangle({100, 80, 100, 40}, 1);
    result = mergeAdjacentRectangles(arrayOf({alone, makeRectangle({200, 80, 100, 40}, 3)}).get(), nullptr);
    ASSERT_EQ(result->count(), 1);
    expectRectNear(alone->pathFrame, {100, 80, 200, 40});
}

// A tile of another colour drawn between two same-coloured tiles over the
// later one keeps them apart.
TEST(QdDocxPathMerging, RectangleDrawnBetweenKeepsTilesApart) {
    auto large = makeRectangle({0, 0, 200, 100}, 3);
    // Covers 210 to 260 of the later tile and is drawn before it. Taking the later tile into the
    // large one would move it down to z index 3, below this blue one, which would then show.
    auto cover = makeRectangle({210, 10, 50, 50}, 4, {true, false, 1, {0, 0, 255, 255}});
    auto later = makeRectangle({200, 0, 100, 100}, 5);
    QdRef<QdArray> result = mergeAdjacentRectangles(arrayOf({large, cover, later}).get(), nullptr);
    EXPECT_EQ(result->count(), 3);
    expectRectNear(large->pathFrame, {0, 0, 200, 100});

    auto beside = makeRectangle({400, 10, 50, 50}, 4, {true, false, 1, {0, 0, 255, 255}});
    // The runs are used a second time, which works only because the refused merge above left their
    // frames as they were.
    result = mergeAdjacentRectangles(arrayOf({large, beside, later}).get(), nullptr);
    EXPECT_EQ(result->count(), 2);
    expectRectNear(large->pathFrame, {0, 0, 300, 100});
}

TEST(QdDocxPathMerging, SetCancelFlagLosesNothing) {
    // The handle points to this flag and does not keep its value, so clearing the flag further
    // down takes effect through the same handle. The flag must outlive the handle.
    std::atomic<bool> cancel{true};
    const QdCancelHandle handle(&cancel);
    std::vector<QdRef<QdDocxRunPath>> tiles;
    std::vector<QdRef<QdDocxRunPath>> dashes;
    for (int32_t i = 0; i < 10; ++i) {
        tiles.push_back(makeRectangle({10.0f * i, 0, 10, 10}, i));
        dashes.push_back(makeLine(10.0f * i, 50, 10.0f * i + 8, 50, 1, 10 + i));
    }
    // A cancelled call has to return all ten runs, and leave them fit to be merged by the later
    // calls. The dashes are 8 long with gaps of 2, so without the cancel they join into one.
    EXPECT_EQ(mergeAdjacentRectangles(arrayOf(tiles).get(), nullptr, handle)->count(), 10);
    EXPECT_EQ(mergeLinePaths(arrayOf(dashes).get(), handle)->count(), 10);
    cancel = false;
    EXPECT_EQ(mergeAdjacentRectangles(arrayOf(tiles).get(), nullptr, handle)->count(), 1);
    EXPECT_EQ(mergeLinePaths(arrayOf(dashes).get(), handle)->count(), 1);
}

// The merging as first written: every candidate's two overlap tests repeated
// for each group member, in every pass.
QdRef<QdArray> referenceRectangleGroup(const QdArray* rectangles, const QdArray* otherPaths) {
    // Grows a group from the first rectangle. A candidate is added on trial, and taken out again
    // if merging would change what covers what. An exact fit mostly ends the search at once; the
    // caller merges that group and comes back with the larger rectangle.
    QdRef<QdArray> group = QdRef<QdArray>::adopt(new QdArray());
    group->addObject(rectangles->firstObject());
    for (QdObject* object : *rectangles) {
        auto* candidate = dynamic_cast<QdDocxRunPath*>(object);
        if (group->containsObject(candidate)) continue;
        // The inner loop adds to, sorts and removes from the group, so it walks over a copy of it.
        QdRef<QdArray> snapshot = QdRef<QdArray>::adopt((new QdArray())->initWithArray(group.get()));
        for (QdObject* memberObject : *snapshot) {
            if (overlapsEarlierPath(candidate, otherPaths) || overlapsEarlierRun(candidate, nullptr)) continue;
            bool exactFit = false;
            if (!canMergeRectangle(dynamic_cast<QdDocxRunPath*>(memberObject), candidate, &exactFit)) continue;
            group->addObject(candidate);
            sortRunsByZOrder(group.get());
            // Indexes 0, 1, 2 and so on without a hole leave no place for another drawing between
            // the members, so the covering test can be skipped.
            bool fromZero = true;
            for (int32_t i = 0; i < group->count(); ++i) fromZero = fromZero && runAt(group.get(), i)->zIndex == i;
            if (fromZero) {
                if (exactFit) return group;
                break;
            }
            QdDocxRunPath* largest = runAt(group.get(), 0);
            QdDocxRunPath* highest = runAt(group.get(), 0);
            for (QdObject* m : *group) {
                auto* member = dynamic_cast<QdDocxRunPath*>(m);
                QdRect f = member->pathFrame;
                QdRect l = largest->pathFrame;
                // A strict comparison on sorted members means that of equal areas the one drawn
                // first wins.
                if (f.width * f.height > l.width * l.height) largest = member;
                if (member->zIndex > highest->zIndex) highest = member;
            }
            // If the largest member is also the topmost, the candidate stays without the covering
            // test, and an exact fit does not end the search here.
            if (largest->zIndex >= highest->zIndex) break;
            // Rectangles outside the group that are drawn at or after the largest member. In
            // RectangleDrawnBetweenKeepsTilesApart the group {3, 5} has its largest member at 3,
            // so the blue tile at 4 lands here; the later tile at 5 overlaps it and is taken out
            // again.
            QdRef<QdArray> outside = QdRef<QdArray>::adopt(new QdArray());
            for (QdObject* r : *rectangles) {
                auto* rectangle = dynamic_cast<QdDocxRunPath*>(r);
                if (!group->containsObject(r) && rectangle->zIndex >= largest->zIndex) outside->addObject(r);
            }
            bool covered = false;
            for (QdObject* m : *group) {
                auto* member = dynamic_cast<QdDocxRunPath*>(m);
                if (member->zIndex >= largest->zIndex && overlapsEarlierPath(member, outside.get())) covered = true;
            }
            if (covered) {
                group->removeObjectAtIndex(group->indexOfObject(candidate), false);
                // The candidate gets another try with the next member of the copy, which may give
                // a different fit.
                continue;
            }
            if (exactFit) return group;
            break;
        }
    }
    return group;
}

// Filled rectangles are merged round by round, and other paths go straight to the result. A group
// of one is finished; from a larger group one run stays a candidate. Each round thus removes at
// least one candidate, which ends the loop. The result holds borrowed pointers, so the runs must
// live until the frames have been copied.
std::vector<QdRect> referenceMerge(const std::vector<QdRef<QdDocxRunPath>>& runs) {
    QdRef<QdArray> candidates = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdArray> otherPaths = QdRef<QdArray>::adopt(new QdArray());
    std::vector<QdDocxRunPath*> result;
    for (const auto& run : runs) {
        bool candidate = run->kind == QdDocxRunPath::Rectangle && run->pathInfo()->filled;
        (candidate ? candidates : otherPaths)->addObject(run.get());
        if (!candidate) result.push_back(run.get());
    }
    while (candidates->count() > 0) {
        QdRef<QdArray> group = referenceRectangleGroup(candidates.get(), otherPaths.get());
        if (group->count() == 1) {
            result.push_back(runAt(group.get(), 0));
            candidates->removeObjectsInArray(group.get());
            continue;
        }
        QdRef<QdDocxRunPath> merged = mergePathsIntoRectangle(group.get());
        // Relies on the merged run being a member of its group: taking it out of the group first
        // keeps it among the candidates, so it can grow further in the next round.
        group->removeObjectsInArray(arrayOf({merged}).get());
        candidates->removeObjectsInArray(group.get());
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const QdDocxRunPath* a, const QdDocxRunPath* b) { return a->zIndex < b->zIndex; });
    std::vector<QdRect> frames;
    for (const QdDocxRunPath* run : result) frames.push_back(run->pathFrame);
    return frames;
}

// A grid of tiles in two colours, some left out, with lines across it.
std::vector<QdRef<QdDocxRunPath>> randomMosaic(uint32_t seed) {
    // The standard fixes the number sequence of mt19937 for a seed, so two calls with one seed
    // build equal mosaics. Taking the remainder keeps that, while the results of the library's
    // distributions may differ between implementations.
    std::mt19937 random(seed);
    std::vector<QdRef<QdDocxRunPath>> runs;
    // From 0, no other drawing can lie between the tiles.
    int32_t z = seed % 2 == 0 ? 0 : 3;
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t column = 0; column < 8; ++column) {
            // Of ten values, 0 leaves the cell empty, 1 draws a line, 2 to 5 give a black tile and
            // 6 to 9 a green one. The z index advances only when something is drawn, so the
            // numbers have no holes.
            uint32_t pick = random() % 10;
            if (pick == 0) continue;
            if (pick == 1) {
                // Tiles are 20 wide and the line is 30 long, so it reaches into the next column,
                // over a tile that is drawn later and may then not join an earlier one.
                runs.push_back(makeLine(column * 20.0f, row * 15.0f, column * 20.0f + 30, row * 15.0f + 1, 2, z++));
                continue;
            }
            QdRGBA colour = pick < 6 ? QdRGBA{0, 0, 0, 255} : QdRGBA{0, 128, 0, 255};
            runs.push_back(makeRectangle({column * 20.0f, row * 15.0f, 20, 15}, z++, {true, false, 1, colour}));
        }
    }
    return runs;
}

TEST(QdDocxPathMerging, RectangleMergingMatchesTheRepeatedTests) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::vector<QdRef<QdDocxRunPath>> mine = randomMosaic(seed);
        QdRef<QdArray> merged = mergeAdjacentRectangles(arrayOf(mine).get(), nullptr);
        // Built afresh from the same seed, because the call above has already changed the first
        // set of runs. The temporary lives to the end of this statement, long enough for the
        // frames to be copied.
        std::vector<QdRect> expected = referenceMerge(randomMosaic(seed));
        ASSERT_EQ(merged->count(), static_cast<int32_t>(expected.size()));
        // Frames are compared exactly, without a tolerance: both ways have to merge the same
        // tiles. The length check before this keeps the index within the expected list.
        for (int32_t i = 0; i < merged->count(); ++i) EXPECT_EQ(runAt(merged.get(), i)->pathFrame, expected[i]);
    }
}

// A path is hidden if it has the background's colour and lies within it on nothing else. The grey
// square on the black one is visible since the black is drawn between, and the one at x 700 lies
// beyond the 600 wide background. The background itself is not reported.
TEST(QdDocxPathMerging, PathsHiddenByTheirBackground) {
    const QdRGBA grey{200, 200, 200, 255};
    auto background = makeRectangle({0, 0, 600, 800}, 0, {true, false, 1, grey});
    auto hidden = makeRectangle({100, 100, 50, 50}, 1, {true, false, 1, grey});
    auto black = makeRectangle({200, 100, 50, 50}, 2);
    auto overBlack = makeRectangle({210, 110, 10, 10}, 3, {true, false, 1, grey});
    auto outside = makeRectangle({700, 100, 20, 20}, 4, {true, false, 1, grey});
    QdRef<QdArray> runs = arrayOf({background, hidden, black, overBlack, outside});
    QdRef<QdArray> result = collectPathsInsideRectangle(background.get(), runs.get());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->count(), 1);
    EXPECT_EQ(result->firstObject(), hidden.get());

    // Without a rectangle, white paths anywhere are looked for.
    auto white = makeRectangle({700, 100, 20, 20}, 5, {true, false, 1, {255, 255, 255, 255}});
    result = collectPathsInsideRectangle(nullptr, arrayOf({black, white}).get());
    ASSERT_EQ(result->count(), 1);
    EXPECT_EQ(result->firstObject(), white.get());

    auto line = makeLine(0, 0, 100, 0, 1, 6);
    // A line cannot serve as the background, and an empty list has nothing to search; both give no
    // array at all instead of an empty one.
    EXPECT_FALSE(collectPathsInsideRectangle(line.get(), runs.get()));
    EXPECT_FALSE(collectPathsInsideRectangle(background.get(), QdRef<QdArray>::adopt(new QdArray()).get()));
}

TEST(QdDocxPathMerging, OverlapsCountOnlyEarlierDrawingsOfMoreThanAPoint) {
    auto run = makeRectangle({100, 100, 50, 50}, 5);
    struct Case {
        QdRect other;
        int32_t z;
        bool overlaps;
    };
    // The run covers 100 to 150 both ways with z index 5. The first two cases share a 10 by 10
    // area and differ only in order, before or after the run. The last two overlap by just 0.5 in
    // width or in height, which does not count.
    for (const Case& c : {Case{{140, 140, 20, 20}, 4, true}, Case{{140, 140, 20, 20}, 6, false},
                          Case{{149.5f, 100, 20, 20}, 4, false}, Case{{100, 149.5f, 20, 20}, 4, false}}) {
        auto other = makeRectangle(c.other, c.z);
        EXPECT_EQ(overlapsEarlierPath(run.get(), arrayOf({other}).get()), c.overlaps);
    }
    EXPECT_FALSE(overlapsEarlierPath(run.get(), nullptr));
}

TEST(QdDocxPathMerging, DenseGroupsHaveManyElementsForTheirSize) {
    QdRef<QdPath> zigzag = QdRef<QdPath>::adopt(new QdPath());
    zigzag->moveTo(0, 0);
    // Thirty segments in a strip 60 wide and 5 high, against a single segment over the same width.
    for (int32_t i = 1; i <= 30; ++i) zigzag->lineTo(i * 2.0f, (i % 2) * 5.0f);
    auto dense = makeRun(zigzag.get(), {false, true, 1, {0, 0, 0, 255}}, 1);
    EXPECT_TRUE(pathGroupIsDense(arrayOf({dense}).get()));
    auto line = makeLine(0, 0, 60, 0, 1, 1);
    EXPECT_FALSE(pathGroupIsDense(arrayOf({line}).get()));
    // The zigzag reaches from 0 to 5 and the line, 1 thick, from -0.5 to 0.5, so the union starts
    // at -0.5 and is 5.5 high.
    expectRectNear(unionOfPathFrames(arrayOf({dense, line}).get()), {0, -0.5f, 60, 5.5f});
    EXPECT_EQ(unionOfPathFrames(nullptr), (QdRect{}));
}

TEST(QdDocxPathMerging, PageFramesAndAreaRectangles) {
    const Paint stroke{false, true, 1, {0, 0, 0, 255}};
    auto outerFrame = makeRectangle({20, 20, 555, 802}, 1, stroke);
    auto innerFrame = makeRectangle({30.3f, 30.7f, 534.1f, 781.9f}, 2, stroke);
    auto text = makeLine(100, 100, 400, 100, 1, 3);
    QdRef<QdArray> runs = arrayOf({outerFrame, innerFrame, text});
    QdRef<QdArray> frames = collectPageFrameRectangles(runs.get());
    ASSERT_EQ(frames->count(), 2);
    EXPECT_EQ(frames->objectAtIndex(0), outerFrame.get());
    EXPECT_EQ(frames->objectAtIndex(1), innerFrame.get());

    // A line beyond the frame means it frames nothing.
    auto beyond = makeLine(10, 5, 400, 5, 1, 4);
    EXPECT_EQ(collectPageFrameRectangles(arrayOf({outerFrame, beyond}).get())->count(), 0);

    QdRef<QdArray> inside = pathsInsidePageArea(runs.get(), 595, 842);
    ASSERT_EQ(inside->count(), 1);
    EXPECT_EQ(inside->firstObject(), innerFrame.get());

    // One small rectangle forms no family, and the answer is an empty array, not null, as its
    // count is read directly.
    auto small = makeRectangle({100, 100, 50, 50}, 5);
    EXPECT_EQ(largestRectangleFamily(arrayOf({small}).get())->count(), 0);
}

// Being enclosed does not count as being touched: the lone square lies within the large rectangle
// and is still found. The line starts at 351, only 1 past the second square's edge at 350, and
// that is near enough to rule the square out. The filled square has no neighbour, so its paint is
// what excludes it.
TEST(QdDocxPathMerging, IsolatedRectanglesStandAlone) {
    const Paint stroke{false, true, 1, {0, 0, 0, 255}};
    auto alone = makeRectangle({100, 100, 50, 50}, 1, stroke);
    auto touched = makeRectangle({300, 100, 50, 50}, 2, stroke);
    auto touching = makeLine(351, 120, 400, 120, 1, 3);
    auto around = makeRectangle({0, 0, 600, 800}, 0, stroke);
    auto filled = makeRectangle({100, 300, 50, 50}, 4);
    QdRef<QdArray> isolated = collectIsolatedRectangles(arrayOf({around, alone, touched, touching, filled}).get());
    ASSERT_EQ(isolated->count(), 1);
    EXPECT_EQ(isolated->firstObject(), alone.get());
}

TEST(QdDocxPathMerging, PathsDrawnIntoAnImageRun) {
    // Declared first and so destroyed last: objects autoreleased during the test stay valid until
    // the references below are gone.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // This string is not handed over to the caller, so a reference is added with retain; adopt is
    // for calls that give one away, such as imageRunFromPaths below.
    QdRef<QdString> folderName = QdRef<QdString>::retain(QdString::stringWithUTF8String(folder.path().c_str()));
    auto first = makeRectangle({100, 100, 50, 50}, 1, {true, false, 1, {255, 0, 0, 255}});
    auto second = makeLine(120, 200, 300, 200, 2, 2);
    second->wrapMode = QdDocxRunPict::InFrontOfText;
    second->sourceTag = 7;
    QdRef<QdDocxRunImage> image = QdRef<QdDocxRunImage>::adopt(
        imageRunFromPaths("Merge2Paths", folderName.get(), 595, 842, QdMatrix{}, arrayOf({first, second}).get()));
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->imageFile);
    std::filesystem::path file = image->imageFile->UTF8String();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(file.parent_path(), folder.path());
    EXPECT_EQ(file.extension(), ".PNG");
    EXPECT_NE(file.filename().string().find("Merge2Paths"), std::string::npos);
    QdDocxImageInfo* info = image->imageInfo();
    ASSERT_TRUE(info);
    // The line is 2 thick, so its frame ends at y 201. The union runs from 100 to 300 and from 100
    // to 201, which gives 200 by 101, and the image gets one pixel for each unit of width.
    expectRectNear(info->box(), {100, 100, 200, 101});
    EXPECT_EQ(info->pixelWidth, 200);
    EXPECT_STREQ(info->fileName()->UTF8String(), file.filename().c_str());
    // The image takes the place of the run drawn last: z index, drawing order, wrap mode and
    // source tag are all those of the line, not of the rectangle.
    EXPECT_EQ(image->zIndex, 2);
    EXPECT_EQ(image->drawingOrder, 2);
    EXPECT_EQ(image->wrapMode, QdDocxRunPict::InFrontOfText);
    EXPECT_EQ(image->sourceTag, 7);
    EXPECT_EQ(image->firstZIndex, 2);

    EXPECT_EQ(imageRunFromPaths("None", folderName.get(), 595, 842, QdMatrix{}, nullptr), nullptr);
    // Both rectangles start beyond the page's 595 by 842, so there is nothing to draw and no image
    // run is made. A null array is answered in the same way.
    auto offPage = makeRectangle({700, 900, 50, 50}, 3);
    auto alsoOff = makeRectangle({800, 900, 50, 50}, 4);
    EXPECT_EQ(imageRunFromPaths("Off", folderName.get(), 595, 842, QdMatrix{}, arrayOf({offPage, alsoOff}).get()),
              nullptr);
}

}  // namespace

}  // namespace qd_docx_path_merging_test
