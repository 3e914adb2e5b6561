/*
 * Builds regions from paths and rectangles, cuts them with intersect, and checks whether they are
 * empty and how far they reach. Emptiness is asked in two ways: for the region as a whole, and for
 * the part inside a given rectangle. Bounds belong to the whole region and are not cut to any
 * surface. Most cases use coordinates that allow exact results; curves and very large numbers get
 * a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsPathShapes.h"
#include "platform/QdRegion.h"

namespace qd_region_test {

namespace {

// With the default matrix, path coordinates are device pixels.
QdRegion regionOf(const QdGraphicsPath& path, QdMatrix toDevice = {}) {
    return QdRegion::fromPath(path, toDevice);
}

// A tolerance of 0 demands equal values.
void expectRectNear(QdRect actual, QdRect expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

const QdRect kSurface{0, 0, 100, 80};

TEST(QdRegionTest, IntersectingDisjointRectanglesLeavesNothing) {
    QdRegion region = regionOf(rectPath(10, 10, 20, 20));
    region.intersect(regionOf(rectPath(40, 10, 20, 20)));
    EXPECT_TRUE(region.isEmpty());
    EXPECT_TRUE(region.isEmptyWithin(kSurface));
    // An empty region reports the default rectangle, not coordinates left over from its operands.
    EXPECT_EQ(region.deviceBounds(), (QdRect{}));

    // Rectangles that only share an edge share no area either.
    QdRegion touching = regionOf(rectPath(10, 10, 20, 20));
    touching.intersect(regionOf(rectPath(30, 10, 20, 20)));
    EXPECT_TRUE(touching.isEmpty());

    QdRegion overlapping = regionOf(rectPath(10, 10, 20, 20));
    overlapping.intersect(regionOf(rectPath(25, 15, 20, 20)));
    EXPECT_FALSE(overlapping.isEmpty());
    // x 25 to 30 and y 15 to 30 are common to both squares.
    expectRectNear(overlapping.deviceBounds(), {25, 15, 5, 15}, 0);
}

TEST(QdRegionTest, TheWholePlaneIsNeitherEmptyNorBounded) {
    // A region starts out as the whole plane, so the first intersect yields just the other
    // operand.
    QdRegion plane;
    EXPECT_TRUE(plane.isInfinite());
    EXPECT_FALSE(plane.isEmpty());
    EXPECT_FALSE(plane.isEmptyWithin(kSurface));
    const float extent = float(QdRegion::kInfiniteExtent);
    // Unlimited bounds are reported as a finite square around the origin, so they remain usable as
    // numbers.
    expectRectNear(plane.deviceBounds(), {-extent, -extent, 2 * extent, 2 * extent}, 0);

    plane.intersect(QdRegion::fromRect({5, 6, 7, 8}));
    expectRectNear(plane.deviceBounds(), {5, 6, 7, 8}, 0);
}

TEST(QdRegionTest, AClipOffTheSurfaceIsVisiblyEmptyButNotEmpty) {
    QdRegion region = regionOf(rectPath(150, 10, 20, 20));
    EXPECT_FALSE(region.isEmpty());
    EXPECT_TRUE(region.isEmptyWithin(kSurface));
    expectRectNear(region.deviceBounds(), {150, 10, 20, 20}, 0);
}

TEST(QdRegionTest, BoundsReachPastTheSurface) {
    QdRegion region = regionOf(rectPath(-50, -20, 100, 50));
    // This rectangle contains the first one, so the intersection must leave the bounds as they
    // were, negative coordinates included.
    region.intersect(regionOf(rectPath(-60, -30.5f, 200, 150)));
    EXPECT_FALSE(region.isEmptyWithin(kSurface));
    expectRectNear(region.deviceBounds(), {-50, -20, 100, 50}, 0);

    // Bounds in another frame: device pixels at 2 per unit, y up.
    QdMatrix toFrame{0.5f, 0, 0, -0.5f, 0, 40};
    // x from -50 to 50 halves to -25 to 25. y becomes 40 - y / 2, so -20 gives 50 and 30 gives 25:
    // the flip swaps top and bottom, and the smaller value must become the origin.
    expectRectNear(region.boundsIn(toFrame), {-25, 25, 50, 25}, 0);
}

TEST(QdRegionTest, CircleBoundsAreWithinAPixel) {
    QdRegion circle = regionOf(circlePath(50.3f, 40.6f, 30));
    expectRectNear(circle.deviceBounds(), {20.3f, 10.6f, 60, 60}, 0.3f);

    // Under a transform that scales it by 3 and moves it mostly off the
    // surface.
    QdRegion moved = regionOf(circlePath(0, 0, 30), {3, 0, 0, 3, -40, 20});
    EXPECT_FALSE(moved.isEmptyWithin(kSurface));
    // The centre moves to (-40, 20) and the radius grows to 90, hence -130 and -70 with sides of
    // 180.
    expectRectNear(moved.deviceBounds(), {-130, -70, 180, 180}, 0.3f);
}

TEST(QdRegionTest, FillModesDecideAboutHoles) {
    // A square with a square inside it running the same way.
    struct Case {
        QdGraphicsFillMode mode;
        bool reversedInner;
        bool holeIsInside;
    } cases[] = {
        {QdGraphicsFillMode::Winding, false, true},
        {QdGraphicsFillMode::Winding, true, false},
        {QdGraphicsFillMode::Alternate, false, false},
        {QdGraphicsFillMode::Alternate, true, false},
    };
    // Inside the inner square the winding is 2 when both run the same way and 0 when the inner one
    // is reversed. Alternate only counts crossings, so direction makes no difference there.
    for (const Case& c : cases) {
        QdGraphicsPath path(c.mode);
        addRectFigure(path, 0, 0, 60, 60);
        addRectFigure(path, 20, 20, 20, 20, c.reversedInner);
        QdRegion hole = regionOf(path);
        // The probe from 25 to 35 lies wholly within the inner square, which spans 20 to 40; the
        // probe used for the ring below stays outside it.
        hole.intersect(QdRegion::fromRect({25, 25, 10, 10}));
        EXPECT_EQ(hole.isEmpty(), !c.holeIsInside) << int(c.mode) << c.reversedInner;
        QdRegion ring = regionOf(path);
        ring.intersect(QdRegion::fromRect({5, 5, 10, 10}));
        EXPECT_FALSE(ring.isEmpty());
    }
}

TEST(QdRegionTest, HugeRegionsStayExactAtTheirEdges) {
    // Far more rows than are sampled: the extremes are refined.
    QdRegion region = regionOf(rectPath(-3e6f, -3e6f, 8e6f, 5e6f));
    EXPECT_FALSE(region.isEmptyWithin(kSurface));
    // Near 5 million, neighbouring floats are 0.5 apart, so a tolerance of 1 is only two steps.
    expectRectNear(region.deviceBounds(), {-3e6f, -3e6f, 8e6f, 5e6f}, 1);

    QdGraphicsPath triangle(QdGraphicsFillMode::Winding);
    triangle.addLine({-5e6f, 0.5f}, {5e6f, -4e6f});
    triangle.addLine({5e6f, -4e6f}, {5e6f, 4e6f});
    // Adds the third side, back to the tip at the left. That tip is a single point, so the left
    // bound comes from where the shape narrows to nothing.
    triangle.closeFigure();
    QdRect bounds = regionOf(triangle).deviceBounds();
    EXPECT_NEAR(bounds.x, -5e6f, 2);
    EXPECT_NEAR(bounds.y, -4e6f, 1);
    EXPECT_NEAR(bounds.y + bounds.height, 4e6f, 1);
}

TEST(QdRegionTest, ShapesWithoutAreaOrWithBadNumbersAreEmpty) {
    QdGraphicsPath line(QdGraphicsFillMode::Winding);
    // Closing a single line encloses nothing, so the region is empty although the path is not.
    line.addLine({0, 0}, {50, 50});
    EXPECT_TRUE(regionOf(line).isEmpty());

    // This matrix maps every point to (5, 5) and so takes away all area.
    EXPECT_TRUE(regionOf(rectPath(0, 0, 10, 10), {0, 0, 0, 0, 5, 5}).isEmpty());
    EXPECT_TRUE(regionOf(rectPath(0, 0, NAN, 10)).isEmpty());
    EXPECT_TRUE(QdRegion::fromRect({0, 0, 0, 10}).isEmpty());
    // An infinite coordinate is held at the limit.
    EXPECT_FALSE(regionOf(rectPath(0, 0, INFINITY, 10)).isEmptyWithin(kSurface));
}

}  // namespace

}  // namespace qd_region_test
