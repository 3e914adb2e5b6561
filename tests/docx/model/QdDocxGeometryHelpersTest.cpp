/*
 * Checks geometry helpers against values worked out by hand: a path turned into corner points,
 * tests of whether points and segments line up, and measures of how far segments and rectangles
 * overlap. Most helpers take plain coordinates and several end with a tolerance. The path
 * conversion instead returns an array that the caller owns, so the test adopts it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "docx/model/QdDocxGeometryHelpers.h"
#include "foundation/QdArray.h"
#include "foundation/QdGeometryObjects.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"

namespace qd_docx_geometry_helpers_test {

namespace {

TEST(QdDocxGeometryHelpers, PathPointsStopAtACurve) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(0, 0);
    path->lineTo(10, 0);
    path->lineTo(10, 10);
    path->lineTo(0, 10);
    path->closePath();
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path.get()));
    // Closing the path adds no fifth point, and index 2 is the corner (10, 10).
    ASSERT_EQ(points->count(), 4);
    EXPECT_FLOAT_EQ(static_cast<QdPointClass*>(points->objectAtIndex(2))->point.y, 10);
    // One curve empties the whole result: the four corners before it are dropped too.
    path->curveTo(1, 1, 2, 2, 3, 3);
    EXPECT_EQ(QdRef<QdArray>::adopt(pathToPointArray(path.get()))->count(), 0);
}

TEST(QdDocxGeometryHelpers, PointOnSegmentAllowsOnlyAShortOverhang) {
    EXPECT_TRUE(pointOnSegment(5, 0.5f, 0, 0, 10, 0, 2));
    // 10.5 is 0.5 past the end, within the tolerance of 2; 13 and -3 are both 3 past an end.
    EXPECT_TRUE(pointOnSegment(10.5f, 0, 0, 0, 10, 0, 2));
    EXPECT_FALSE(pointOnSegment(13, 0, 0, 0, 10, 0, 2));
    EXPECT_FALSE(pointOnSegment(-3, 0, 0, 0, 10, 0, 2));
    EXPECT_FALSE(pointOnSegment(5, 4, 0, 0, 10, 0, 2));
}

TEST(QdDocxGeometryHelpers, PointSetTests) {
    // The y values spread by 0.1 (4.95 to 5.05) and still count as shared.
    const QdPoint row[] = {{0, 5}, {3, 5.05f}, {9, 4.95f}};
    EXPECT_TRUE(pointsShareY(row, 3));
    EXPECT_FALSE(pointsShareX(row, 3));
    EXPECT_FALSE(pointsShareY(row, 1));
    EXPECT_TRUE(pointsCollinear(row, 2));
    const QdPoint line[] = {{0, 0}, {1, 1}, {5, 5}};
    EXPECT_TRUE(pointsCollinear(line, 3));
    const QdPoint bent[] = {{0, 0}, {1, 1}, {5, 6}};
    EXPECT_FALSE(pointsCollinear(bent, 3));
    // The outline may repeat its first corner at the end, as here, or leave it out, as in
    // `upright`.
    const QdPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_TRUE(isAxisAlignedRectangle(square, 5, 0.5f));
    const QdPoint upright[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_TRUE(isAxisAlignedRectangle(upright, 4, 0.5f));
    EXPECT_FALSE(isAxisAlignedRectangle(square, 3, 0.5f));
    EXPECT_FALSE(isAxisAlignedRectangle(bent, 3, 0.5f));
}

TEST(QdDocxGeometryHelpers, SegmentMeasures) {
    EXPECT_FLOAT_EQ(transformedLineWidth(2, 1, 0, 0, 1), 2);
    // A zero width comes out as 0.1, not as nothing.
    EXPECT_FLOAT_EQ(transformedLineWidth(0, 1, 0, 0, 1), 0.1f);
    EXPECT_FLOAT_EQ(segmentLength(0, 0, 3, 4), 5);
    EXPECT_TRUE(isAxisAlignedSegment(0, 0, 0.05f, 9));
    EXPECT_FALSE(isAxisAlignedSegment(0, 0, 1, 1));
    // Two vertical segments on one line share 5 points; one holding the other
    // shares the shorter length; apart or slanted they share nothing.
    EXPECT_FLOAT_EQ(parallelSegmentOverlap(10, 0, 10, 10, 10.5f, 5, 10.5f, 20, 1), 5);
    EXPECT_FLOAT_EQ(parallelSegmentOverlap(0, 3, 20, 3, 5, 3, 8, 3, 1), 3);
    EXPECT_FLOAT_EQ(parallelSegmentOverlap(0, 3, 20, 3, 5, 9, 8, 9, 1), 0);
    EXPECT_FLOAT_EQ(parallelSegmentOverlap(0, 0, 10, 10, 0, 0, 10, 10, 1), 0);
    EXPECT_FLOAT_EQ(parallelSegmentOverlap(0, 0, 0, 10, 0, 20, 0, 30, 1), 0);
}

TEST(QdDocxGeometryHelpers, RectangleOverlaps) {
    EXPECT_FLOAT_EQ(overlapRatio({0, 0, 10, 10}, {5, 0, 10, 10}), 0.5f);
    EXPECT_FLOAT_EQ(overlapRatio({0, 0, 10, 10}, {10, 0, 10, 10}), 0);
    EXPECT_FLOAT_EQ(overlapRatio({0, 0, 0, 10}, {0, 0, 10, 10}), 0);
    // The second rectangle is shifted by 4, so 4 is left uncovered; rectangles that are wholly
    // apart give 0, not 10.
    EXPECT_FLOAT_EQ(nonOverlappingWidth({0, 0, 10, 10}, {4, 0, 10, 10}), 4);
    EXPECT_FLOAT_EQ(nonOverlappingWidth({0, 0, 10, 10}, {40, 0, 10, 10}), 0);
    // A difference equal to the tolerance still passes.
    EXPECT_TRUE(rectsEqualWithin(0, 0, 10, 10, 0.5f, 0, 10, 10.5f, 0.5f));
    EXPECT_FALSE(rectsEqualWithin(0, 0, 10, 10, 0.6f, 0, 10, 10, 0.5f));
}

}  // namespace

}  // namespace qd_docx_geometry_helpers_test
