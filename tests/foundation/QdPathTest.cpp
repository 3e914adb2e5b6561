/*
 * Builds QdPath objects from moves, lines, curves and closes, and checks how they are stored,
 * transformed, classified, split and printed. The helpers make polygons and squares, so a test can
 * state an outline as a list of points. Two answers are kept inside the path: isRectangle() until
 * a transform, and orientation() for the life of the path, so the order of calls matters in those
 * tests. Paths, arrays and strings that a path hands out carry a reference, which the tests adopt
 * or release; pathDescription() returns a plain C string instead.
 */
#include "foundation/QdPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "CommaDecimalLocale.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_path_test {

namespace {

using PathRef = QdRef<QdPath>;

PathRef newPath() {
    return PathRef::adopt(new QdPath);
}

// A closed polygon through the points.
PathRef polygon(std::initializer_list<QdPoint> points, bool close = true) {
    PathRef path = newPath();
    bool first = true;
    for (QdPoint p : points) {
        // A path refuses a line that has no start, so the first point has to be a move.
        if (first)
            path->moveTo(p.x, p.y);
        else
            path->lineTo(p.x, p.y);
        first = false;
    }
    // The close is an element of its own and the first point is not repeated: four points give
    // five elements.
    if (close) path->closePath();
    return path;
}

// Both orders trace the same square from the same corner. The first goes along y and then x, the
// second along x and then y, so they turn opposite ways. The flag's name fits when y grows
// upwards.
void addSquare(QdPath* path, float x, float y, float side, bool clockwise) {
    path->moveTo(x, y);
    if (clockwise) {
        path->lineTo(x, y + side);
        path->lineTo(x + side, y + side);
        path->lineTo(x + side, y);
    } else {
        path->lineTo(x + side, y);
        path->lineTo(x + side, y + side);
        path->lineTo(x, y + side);
    }
    path->closePath();
}

std::string text(QdString* string) {
    // The bytes belong to the string, so they are copied before the caller's reference is given
    // back.
    std::string result = string->UTF8String();
    string->release();
    return result;
}

// The array keeps its reference and the caller only borrows the path. The cast is unchecked, so
// the array must hold paths.
QdPath* pathAt(const QdArray* array, int32_t index) {
    return static_cast<QdPath*>(array->objectAtIndex(index));
}

}  // namespace

TEST(QdPath, BuildingRefusesSegmentsWithoutAStart) {
    PathRef path = newPath();
    EXPECT_FALSE(path->lineTo(1, 1));
    EXPECT_FALSE(path->curveTo(1, 1, 2, 2, 3, 3));
    EXPECT_FALSE(path->closePath());
    EXPECT_EQ(path->count(), 0);
    EXPECT_STREQ(path->className(), "QdPath");
    EXPECT_EQ(path->fillMode, QdFillNonZero);

    EXPECT_TRUE(path->moveTo(1, 2));
    // False means that no element was added, not that the point was ignored: the move already
    // stored is overwritten.
    EXPECT_FALSE(path->moveTo(5, 6));
    ASSERT_EQ(path->count(), 1);
    // The later move is where the next segment starts.
    EXPECT_EQ(path->elementAtIndex(0).x1, 5);
    EXPECT_EQ(path->elementAtIndex(0).y1, 6);

    EXPECT_TRUE(path->lineTo(7, 8));
    EXPECT_TRUE(path->closePath());
    // Closing twice succeeds but adds nothing, so move, line and close make three elements.
    EXPECT_TRUE(path->closePath());
    ASSERT_EQ(path->count(), 3);
    EXPECT_EQ(path->elementAtIndex(2).kind, QdPathClose);
    // The close element carries the x of the point before it, 7, not that of the subpath's start,
    // 5.
    EXPECT_EQ(path->elementAtIndex(2).x1, 7);
    EXPECT_TRUE(path->moveTo(0, 0));
    EXPECT_EQ(path->count(), 4);
}

TEST(QdPath, ElementBlockGrowsBy32ThenDoubles) {
    PathRef path = newPath();
    path->moveTo(0, 0);
    EXPECT_EQ(path->capacity(), 32);
    // The move and these 31 lines fill the block of 32 exactly. The next line needs a 33rd place
    // and doubles it to 64.
    for (int i = 1; i < 32; ++i) path->lineTo(static_cast<float>(i), 0);
    EXPECT_EQ(path->capacity(), 32);
    path->lineTo(32, 0);
    EXPECT_EQ(path->count(), 33);
    EXPECT_EQ(path->capacity(), 64);
    // The argument counts elements to come, not the total: 33 + 100 = 133 does not fit into 64 or
    // 128, so the block doubles to 256.
    path->reserveElements(100);
    EXPECT_EQ(path->capacity(), 256);
    path->reserveElements(-5);
    EXPECT_EQ(path->capacity(), 256);
    EXPECT_EQ(path->elementAtIndex(32).x1, 32);
}

TEST(QdPath, CopiesAndTransforms) {
    PathRef path = polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    path->fillMode = QdFillEvenOdd;
    path->transform = {2, 0, 0, 2, 1, 1};
    path->tag = 4;
    // Asking now makes the path keep its answer, so the check further down shows that
    // transformedCopy() does not pass it on.
    ASSERT_TRUE(path->isRectangle(1));

    // copy() is adopted as a plain QdObject, so the class is checked before the cast.
    QdRef<QdObject> copied = QdRef<QdObject>::adopt(path->copy());
    ASSERT_TRUE(copied->isMemberOfClass(typeid(QdPath)));
    auto* copy = static_cast<QdPath*>(copied.get());
    EXPECT_EQ(copy->tag, 4);
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_EQ(copy->fillMode, QdFillEvenOdd);
    EXPECT_EQ(copy->transform.a, 2);
    ASSERT_EQ(copy->count(), path->count());
    for (int32_t i = 0; i < copy->count(); ++i) {
        EXPECT_EQ(copy->elementAtIndex(i).kind, path->elementAtIndex(i).kind);
        EXPECT_EQ(copy->elementAtIndex(i).x1, path->elementAtIndex(i).x1);
    }
    // The copy has its own elements: a line added to it leaves the source at five.
    copy->lineTo(1, 1);
    EXPECT_EQ(path->count(), 5);

    // A turn by 45 degrees is no longer a rectangle, though the source was.
    const float c = std::sqrt(0.5f);
    PathRef turned = PathRef::adopt(path->transformedCopy(c, c, -c, c, 10, 0));
    EXPECT_FALSE(turned->isRectangle(1));
    EXPECT_TRUE(path->isRectangle(1));
    // The first two factors weigh x: the point (100, 0) goes to x = 10 + 100 * 0.7071 = 80.71 and
    // y = 70.71.
    EXPECT_NEAR(turned->elementAtIndex(1).x1, 10 + 100 * c, 1e-4);
    EXPECT_NEAR(turned->elementAtIndex(1).y1, 100 * c, 1e-4);
    // Only the points are transformed; the path's own matrix is carried over as it was.
    EXPECT_EQ(turned->transform.a, 2);

    PathRef curve = newPath();
    curve->moveTo(0, 0);
    curve->curveTo(1, 2, 3, 4, 5, 6);
    curve->closePath();
    // The matrix only shifts by (10, 20). All three points of a curve have to move: x1 from 1 to
    // 11, y2 from 4 to 24, x3 from 5 to 15.
    curve->applyTransform(1, 0, 0, 1, 10, 20);
    const QdPathElement& e = curve->elementAtIndex(1);
    EXPECT_EQ(e.x1, 11);
    EXPECT_EQ(e.y2, 24);
    EXPECT_EQ(e.x3, 15);
    EXPECT_EQ(e.y3, 26);
}

TEST(QdPath, BoundingBoxHoldsControlPoints) {
    EXPECT_EQ(newPath()->boundingBox(), (QdRect{0, 0, 0, 0}));
    PathRef path = newPath();
    path->moveTo(10, 10);
    path->curveTo(0, 40, 30, -5, 20, 10);
    path->closePath();
    // The rectangle is x, y, width, height: x runs from 0 to 30 and y from -5 to 40, hence the
    // height of 45. Control points count in full, so the box may be larger than the drawn curve.
    EXPECT_EQ(path->boundingBox(), (QdRect{0, -5, 30, 45}));
}

TEST(QdPath, IsRectangle) {
    PathRef rect = polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}});
    EXPECT_TRUE(rect->isRectangle(1));
    // The second call has to agree with the first, whose answer the path keeps.
    EXPECT_TRUE(rect->isRectangle(1));
    // A side may lean by up to the tolerance: 0.5 and 0.4 pass with a tolerance of 1, the 2 in the
    // next outline does not.
    EXPECT_TRUE(polygon({{10, 10}, {10.5f, 60}, {110, 60}, {110, 10.4f}})->isRectangle(1));
    EXPECT_FALSE(polygon({{10, 10}, {12, 60}, {110, 60}, {110, 10}})->isRectangle(1));
    // A repeated corner within the tolerance is skipped.
    EXPECT_TRUE(polygon({{0, 0}, {0.5f, 0.5f}, {100, 0}, {100, 50}, {0, 50}})->isRectangle(1));

    PathRef curved = newPath();
    curved->moveTo(0, 0);
    curved->lineTo(100, 0);
    // The control points lie on the straight side x = 100, but a curve element rules out a
    // rectangle whatever its shape.
    curved->curveTo(100, 10, 100, 40, 100, 50);
    curved->lineTo(0, 50);
    curved->closePath();
    EXPECT_FALSE(curved->isRectangle(1));

    // The points all lie on the outline of a rectangle, but midpoints of the sides are not merged:
    // eight points and a close are too many elements.
    PathRef nine = polygon({{0, 0}, {50, 0}, {100, 0}, {100, 25}, {100, 50}, {50, 50}, {0, 50}, {0, 25}});
    EXPECT_EQ(nine->count(), 9);
    EXPECT_FALSE(nine->isRectangle(1));

    // Transforming forgets the kept answer.
    const float c = std::sqrt(0.5f);
    rect->applyTransform(c, c, -c, c, 0, 0);
    EXPECT_FALSE(rect->isRectangle(1));
}

TEST(QdPath, IsBent) {
    EXPECT_FALSE(polygon({{0, 0}, {100, 0}, {100, 50}, {200, 50}}, false)->isBent(3));
    // A slanted first side, (0, 0) to (6, 8), that turns into an upright one counts as bent.
    // Right-angled steps do not, nor does a slant that comes only at the end, nor a single line,
    // which has no corner.
    EXPECT_TRUE(polygon({{0, 0}, {6, 8}, {6, 100}}, false)->isBent(3));
    EXPECT_FALSE(polygon({{0, 0}, {100, 0}, {100, 50}, {160, 130}}, false)->isBent(3));
    EXPECT_FALSE(polygon({{0, 0}, {6, 8}}, false)->isBent(3));

    // Only the last subpath counts.
    PathRef two = polygon({{0, 0}, {6, 8}, {6, 100}}, false);
    two->moveTo(0, 200);
    two->lineTo(100, 200);
    two->lineTo(100, 300);
    EXPECT_FALSE(two->isBent(3));

    PathRef curved = polygon({{0, 0}, {6, 8}, {6, 100}}, false);
    // The lines before it are the bent ones from above, but a curve in the path makes the answer
    // false.
    curved->curveTo(1, 1, 2, 2, 3, 3);
    EXPECT_FALSE(curved->isBent(3));
}

TEST(QdPath, IsSmallClosedShapeFindsTrianglesAnywhere) {
    EXPECT_TRUE(polygon({{0, 0}, {10, 0}, {5, 8}})->isSmallClosedShape());
    // This is the first triangle moved by (500, 300), so the answer must not depend on position.
    EXPECT_TRUE(polygon({{500, 300}, {510, 300}, {505, 308}})->isSmallClosedShape());
    // Returning to the first point before the close adds no corner, and neither does the doubled
    // point in the next outline.
    EXPECT_TRUE(polygon({{500, 300}, {510, 300}, {505, 308}, {500, 300}})->isSmallClosedShape());
    EXPECT_TRUE(polygon({{500, 300}, {510, 300}, {510, 300}, {505, 308}})->isSmallClosedShape());
    // Too small a side, a rectangle, an open or a curved outline.
    EXPECT_FALSE(polygon({{500, 300}, {501, 300}, {505, 308}})->isSmallClosedShape());
    EXPECT_FALSE(polygon({{500, 300}, {510, 300}, {510, 310}, {500, 310}})->isSmallClosedShape());
    EXPECT_FALSE(polygon({{500, 300}, {510, 300}, {505, 308}}, false)->isSmallClosedShape());
    PathRef curved = polygon({{500, 300}, {510, 300}}, false);
    curved->curveTo(505, 305, 505, 305, 505, 308);
    curved->closePath();
    EXPECT_FALSE(curved->isSmallClosedShape());
    // The outline is still a triangle, with corners (0, 0), (40, 0) and (5, 8), but the extra
    // points along its base keep it from being found.
    EXPECT_FALSE(polygon({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {5, 8}})->isSmallClosedShape());
}

TEST(QdPath, Orientation) {
    PathRef clockwise = newPath();
    addSquare(clockwise.get(), 10, 10, 20, true);
    PathRef counter = newPath();
    addSquare(counter.get(), 10, 10, 20, false);
    int32_t one = clockwise->orientation();
    int32_t other = counter->orientation();
    // The test leaves open which number stands for which turn. It asks only that the two squares
    // get 1 and 2 between them, which the sum of 3 confirms.
    EXPECT_TRUE(one == 1 || one == 2);
    EXPECT_EQ(one + other, 3);

    PathRef both = newPath();
    addSquare(both.get(), 10, 10, 20, true);
    addSquare(both.get(), 50, 10, 20, true);
    EXPECT_EQ(both->orientation(), one);
    addSquare(both.get(), 90, 10, 20, false);
    // The first answer is kept for the life of the path.
    EXPECT_EQ(both->orientation(), one);
    // A new path is needed here, as the one above has already fixed its answer. Squares that turn
    // both ways give 3.
    PathRef mixed = newPath();
    addSquare(mixed.get(), 10, 10, 20, true);
    addSquare(mixed.get(), 90, 10, 20, false);
    EXPECT_EQ(mixed->orientation(), 3);

    // A single point encloses no area, so this fixes the answer for an outline with no turn.
    const QdPoint single[] = {{1, 1}};
    EXPECT_EQ(pathOrientation(single, 1), 2);
}

TEST(QdPath, Subpaths) {
    PathRef path = newPath();
    addSquare(path.get(), 0, 0, 10, true);
    path->moveTo(50, 50);
    path->curveTo(60, 50, 70, 60, 70, 70);
    path->fillMode = QdFillEvenOdd;
    path->transform = {1, 0, 0, 1, 3, 4};

    // A move starts each part. The square gives a move, three lines and a close, the open curve a
    // move and a curve. Both parts take over the fill mode and matrix of the whole path.
    QdRef<QdArray> parts = QdRef<QdArray>::adopt(path->subpaths());
    ASSERT_EQ(parts->count(), 2);
    EXPECT_EQ(parts->retainCount(), 1);
    EXPECT_EQ(pathAt(parts.get(), 0)->count(), 5);
    EXPECT_EQ(pathAt(parts.get(), 1)->count(), 2);
    EXPECT_EQ(pathAt(parts.get(), 1)->elementAtIndex(1).kind, QdPathCurveTo);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pathAt(parts.get(), i)->fillMode, QdFillEvenOdd);
        EXPECT_EQ(pathAt(parts.get(), i)->transform.ty, 4);
        // The array holds the only reference to a part, so a part must be retained if it is to
        // outlive the array.
        EXPECT_EQ(pathAt(parts.get(), i)->retainCount(), 1);
    }
}

TEST(QdPath, SplitSubpaths) {
    PathRef two = newPath();
    two->moveTo(0, 0);
    two->lineTo(10, 0);
    two->lineTo(10, 10);
    two->moveTo(20, 0);
    two->lineTo(30, 0);
    two->lineTo(30, 10);
    // With true, the part that a later move ends gets a close, which takes it from three elements
    // to four. The last part keeps its three.
    QdRef<QdArray> closed = QdRef<QdArray>::adopt(two->splitSubpaths(true));
    ASSERT_TRUE(closed);
    ASSERT_EQ(closed->count(), 2);
    EXPECT_EQ(pathAt(closed.get(), 0)->count(), 4);
    EXPECT_EQ(pathAt(closed.get(), 1)->count(), 3);
    QdRef<QdArray> open = QdRef<QdArray>::adopt(two->splitSubpaths(false));
    EXPECT_EQ(pathAt(open.get(), 0)->count(), 3);

    // An empty path gives an empty array. Null is kept for paths that cannot be split this way,
    // such as the slanted line and the curve below, so callers have to tell the two apart.
    QdRef<QdArray> none = QdRef<QdArray>::adopt(newPath()->splitSubpaths(true));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0);

    EXPECT_EQ(polygon({{0, 0}, {10, 0}, {20, 5}})->splitSubpaths(true), nullptr);
    PathRef curved = newPath();
    curved->moveTo(0, 0);
    curved->curveTo(1, 1, 2, 2, 3, 3);
    EXPECT_EQ(curved->splitSubpaths(true), nullptr);
}

TEST(QdPath, VmlAndSvgText) {
    PathRef path = newPath();
    path->moveTo(0.4f, 0.6f);
    path->lineTo(10, 20);
    path->closePath();
    // VML coordinates are scaled and then rounded to whole numbers: 0.4 and 0.6 become 0 and 1,
    // but at scale 2 they are 0.8 and 1.2 and both become 1. The SVG text keeps four decimals.
    EXPECT_EQ(text(path->vmlPathString(1)), "m0,1l10,20x");
    EXPECT_EQ(text(path->vmlPathString(2)), "m1,1l20,40x");
    EXPECT_EQ(text(path->svgPathString(1)), "M 0.4000 0.6000 L 10.0000 20.0000 Z ");

    PathRef curve = newPath();
    curve->moveTo(1, 2);
    curve->curveTo(3, 4, 5, 6, 5, 6);
    // Nothing is drawn after this move, so both texts leave it out.
    curve->moveTo(9, 9);
    EXPECT_EQ(text(curve->svgPathString(1)), "M 1.0000 2.0000C 3.0000 4.0000 5.0000 6.0000 5.0000 6.0000 ");
    EXPECT_EQ(text(curve->vmlPathString(1)), "m1,2c3,4,5,6,5,6");
    EXPECT_EQ(text(newPath()->vmlPathString(1)), "");
}

TEST(QdPath, TextIgnoresTheProcessLocale) {
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale can be had";
    PathRef path = newPath();
    path->moveTo(0.5f, 1.25f);
    path->lineTo(2, 3);
    EXPECT_EQ(text(path->svgPathString(1)), "M 0.5000 1.2500 L 2.0000 3.0000 ");
    std::string description = path->pathDescription();
    // With a decimal comma the first comma would be the one in 0,500000, followed by a digit. The
    // first comma must instead be the one between the coordinates, which a space follows.
    EXPECT_EQ(description.find(','), description.find(", "));
}

TEST(QdPath, PathDescription) {
    EXPECT_STREQ(newPath()->pathDescription(),
                 "(null path) fillMode(Normal) boundingBox(0.000000, 0.000000, 0.000000, 0.000000)");
    PathRef path = newPath();
    path->moveTo(1, 2);
    path->lineTo(3, 2);
    path->curveTo(4, 5, 6, 7, 8, 9);
    path->closePath();
    path->fillMode = QdFillEvenOdd;
    EXPECT_STREQ(path->pathDescription(),
                 "moveTo(1.000000, 2.000000) lineTo(3.000000, 2.000000) curveTo(4.000000, 5.000000)(6.000000, "
                 "7.000000)(8.000000, 9.000000) close() fillMode(EO) boundingBox(1.000000, 2.000000, 7.000000, "
                 "7.000000)");

    PathRef longPath = newPath();
    longPath->moveTo(0, 0);
    // Each line takes over 30 characters, so the full text would pass 60,000. The elements have to
    // be cut short, while the fill mode and the bounding box still follow them.
    for (int i = 0; i < 2000; ++i) longPath->lineTo(static_cast<float>(i), 100000);
    std::string longText = longPath->pathDescription();
    EXPECT_LT(longText.size(), 10240u);
    EXPECT_NE(longText.find("fillMode(Normal) boundingBox("), std::string::npos);
}

TEST(QdPath, PathDescriptionIsPerThread) {
    auto describeOften = [](float x, bool* consistent) {
        QdAutoReleasePoolScope pool;
        PathRef path = newPath();
        path->moveTo(x, x);
        path->lineTo(x + 1, x);
        std::string expected = path->pathDescription();
        // The string above is a copy, but this pointer leads to the returned text itself. If the
        // threads shared that text, the other path's numbers would show up here during the loop.
        const char* first = path->pathDescription();
        for (int i = 0; i < 5000; ++i) {
            path->pathDescription();
            if (expected != first) *consistent = false;
        }
    };
    // Each thread writes to its own flag and the flags are read after both joins, so no lock is
    // needed.
    bool consistentA = true, consistentB = true;
    std::thread a(describeOften, 1.0f, &consistentA);
    std::thread b(describeOften, 7.0f, &consistentB);
    a.join();
    b.join();
    EXPECT_TRUE(consistentA);
    EXPECT_TRUE(consistentB);
}

}  // namespace qd_path_test
