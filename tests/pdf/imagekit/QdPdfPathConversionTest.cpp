/*
 * Converts hand-built paths between PdfPath, QdPath and QdGraphicsPath, and checks the kinds of
 * their elements, their points, matrix and fill rule. It also turns a ring of clip paths into an
 * array and tests whether content shows through a set of clips, judged by bounding boxes.
 * Everything happens in memory. What the QdPdfCreate functions return as a raw pointer carries a
 * reference that the caller owns, hence the adopt calls. Each converter answers null with null.
 */
#include "pdf/imagekit/QdPdfPathConversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "QdPathTestShapes.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "pdf/graphics/ClipPathRing.h"
#include "pdf/graphics/PdfPath.h"
#include "platform/QdGraphicsPath.h"

namespace qd_pdf_path_conversion_test {

namespace {

// Reduces a path to the kinds of its elements, so that one comparison checks their number and
// order; points are checked apart.
std::vector<int> kindsOf(const QdPath& path) {
    std::vector<int> kinds;
    for (const QdPathElement& e : path) kinds.push_back(e.kind);
    return kinds;
}

class PdfPathConversionTest : public testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// The matrix travels beside the points and is not applied to them: the curve's x1 stays 40, where
// applying it would give 2 x 40 + 5 = 85.
TEST_F(PdfPathConversionTest, QdPathKeepsUserSpacePointsWithTheStampedMatrix) {
    PdfPath pdfPath;
    pdfPath.moveTo(10, 20);
    pdfPath.lineTo(30, 20);
    pdfPath.curveTo(40, 25, 40, 35, 30, 40);
    pdfPath.closePath();
    pdfPath.moveTo(100, 100);  // a lone point
    pdfPath.lineTo(100, 100);
    // A move with nothing drawn after it. It leaves no element in the result, while the
    // zero-length line before it keeps its two.
    pdfPath.moveTo(500, 500);
    // Stamping sets both the matrix and the clip rule that the converted path must carry as
    // transform and fillMode.
    pdfPath.stamp({2, 0, 0, 2, 5, 7}, clipEvenOdd);

    QdRef<QdPath> path = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(&pdfPath, true));
    EXPECT_EQ(kindsOf(*path),
              (std::vector<int>{QdPathMoveTo, QdPathLineTo, QdPathCurveTo, QdPathClose, QdPathMoveTo, QdPathLineTo}));
    const QdPathElement& curve = path->elementAtIndex(2);
    EXPECT_FLOAT_EQ(curve.x1, 40);
    EXPECT_FLOAT_EQ(curve.y2, 35);
    EXPECT_FLOAT_EQ(curve.x3, 30);
    EXPECT_FLOAT_EQ(curve.y3, 40);
    EXPECT_FLOAT_EQ(path->transform.a, 2);
    EXPECT_FLOAT_EQ(path->transform.tx, 5);
    EXPECT_FLOAT_EQ(path->transform.ty, 7);
    EXPECT_EQ(path->fillMode, QdFillEvenOdd);

    EXPECT_EQ(QdPdfCreateQdPathFromPath(nullptr, true), nullptr);
}

// The second argument decides the fate of a subpath with a single point: true drops it, which here
// leaves an empty path and not null, and false keeps it as a move and a close.
TEST_F(PdfPathConversionTest, SinglePointSubpathsNeedTwoPointsToCount) {
    PdfPath single;
    single.moveTo(3, 4);
    single.closePath();
    // The rest of the test depends on this: closing a lone point must not add a second one.
    ASSERT_EQ(single.getSubpath(0).getPointCount(), 1);
    QdRef<QdPath> withTwo = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(&single, true));
    EXPECT_EQ(withTwo->count(), 0);
    QdRef<QdPath> withOne = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(&single, false));
    EXPECT_EQ(kindsOf(*withOne), (std::vector<int>{QdPathMoveTo, QdPathClose}));
}

// The array lists the ring's paths from oldest to newest, each with its own matrix and fill rule.
TEST_F(PdfPathConversionTest, ClipPathArrayConvertsEveryPathOfTheRing) {
    ClipPathRing ring;
    auto first = std::make_shared<PdfPath>();
    first->moveTo(0, 0);
    first->lineTo(10, 0);
    first->lineTo(10, 10);
    first->closePath();
    first->stamp({1, 0, 0, 1, 3, 0}, clipNonZero);
    ring.add(first);
    // A copy, so that stamping it leaves the first path's matrix and rule alone. With a shared
    // object both entries would show 9 and even-odd.
    auto second = std::make_shared<PdfPath>(*first);
    second->stamp({1, 0, 0, 1, 9, 0}, clipEvenOdd);
    ring.add(second);

    QdRef<QdArray> paths = QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&ring, true));
    ASSERT_EQ(paths->count(), 2);
    auto* oldest = static_cast<QdPath*>(paths->objectAtIndex(0));
    auto* newest = static_cast<QdPath*>(paths->objectAtIndex(1));
    EXPECT_FLOAT_EQ(oldest->transform.tx, 3);
    EXPECT_EQ(oldest->fillMode, QdFillNonZero);
    EXPECT_FLOAT_EQ(newest->transform.tx, 9);
    EXPECT_EQ(newest->fillMode, QdFillEvenOdd);
    // One reference means the array is the sole owner, so the path goes when the array does. A
    // converter that kept its own reference after adding the path would show 2 here and leak it.
    EXPECT_EQ(oldest->retainCount(), 1);
    EXPECT_EQ(QdPdfCreateClipPathArray(nullptr, true), nullptr);
}

// The quadratic's control point becomes the first control of the cubic, and its end point serves
// as both second control and end: (1, 2), (3, 4), (3, 4). Both target path types must agree on
// this.
TEST_F(PdfPathConversionTest, QuadraticCurvesBecomeCubicsBothWays) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    path->moveTo(0, 0);
    path->lineTo(10, 0);
    path->closePath();
    path->moveTo(20, 0);
    // Nothing in the engine makes a quadratic element; turn the cubic into
    // one with control (1, 2) and end (3, 4).
    path->curveTo(1, 2, 3, 4, 0, 0);
    // Changing the kind in place keeps all six coordinates. The end is now read from the second
    // pair, (3, 4), so the leftover 0, 0 of the third must not turn up in any result.
    const_cast<QdPathElement&>(path->elementAtIndex(path->count() - 1)).kind = QdPathQuadCurveTo;
    QdPath* withQuad = path.get();

    std::unique_ptr<PdfPath> pdfPath = QdPdfCreatePathFromQdPath(withQuad);
    ASSERT_EQ(pdfPath->getSubpathCount(), 2);
    EXPECT_TRUE(pdfPath->getSubpath(0).isClosed());
    const PdfSubpath& curve = pdfPath->getSubpath(1);
    // The start at (20, 0) plus the three points of the cubic.
    ASSERT_EQ(curve.getPointCount(), 4);
    EXPECT_DOUBLE_EQ(curve.getX(1), 1);
    EXPECT_DOUBLE_EQ(curve.getY(1), 2);
    EXPECT_DOUBLE_EQ(curve.getX(2), 3);
    EXPECT_DOUBLE_EQ(curve.getX(3), 3);
    EXPECT_DOUBLE_EQ(curve.getY(3), 4);

    std::unique_ptr<QdGraphicsPath> graphics = GraphicsPathFromQdPath(withQuad, false);
    ASSERT_EQ(graphics->figures().size(), 2u);
    const QdGraphicsFigure& bezier = graphics->figures()[1];
    ASSERT_EQ(bezier.points.size(), 4u);
    EXPECT_EQ(bezier.kinds[1], QdGraphicsPointKind::Bezier);
    EXPECT_EQ(bezier.points[1], (QdPoint{1, 2}));
    EXPECT_EQ(bezier.points[2], (QdPoint{3, 4}));
    EXPECT_EQ(bezier.points[3], (QdPoint{3, 4}));
    EXPECT_EQ(QdPdfCreatePathFromQdPath(nullptr), nullptr);
}

// Passing true closes each figure. One that was left open also ends on a copy of its first point;
// the rectangle comes out with four points.
TEST_F(PdfPathConversionTest, GraphicsPathsCloseFiguresOnRequest) {
    QdRef<QdPath> path = linePath(0, 0, 10, 0);
    path->lineTo(10, 10);
    path->moveTo(20, 20);
    path->lineTo(30, 20);
    path->fillMode = QdFillEvenOdd;

    std::unique_ptr<QdGraphicsPath> open = GraphicsPathFromQdPath(path.get(), false);
    // Even-odd becomes Alternate. The rectangle below, whose fill mode is not touched here,
    // becomes Winding.
    EXPECT_EQ(open->fillMode(), QdGraphicsFillMode::Alternate);
    ASSERT_EQ(open->figures().size(), 2u);
    EXPECT_FALSE(open->figures()[0].closed);
    EXPECT_EQ(open->figures()[0].points.size(), 3u);

    std::unique_ptr<QdGraphicsPath> closed = GraphicsPathFromQdPath(path.get(), true);
    ASSERT_EQ(closed->figures().size(), 2u);
    for (const QdGraphicsFigure& figure : closed->figures()) {
        EXPECT_TRUE(figure.closed);
        EXPECT_EQ(figure.points.back(), figure.points.front());
    }

    QdRef<QdPath> winding = rectanglePath(0, 0, 5, 5);
    std::unique_ptr<QdGraphicsPath> rectangle = GraphicsPathFromQdPath(winding.get(), true);
    EXPECT_EQ(rectangle->fillMode(), QdGraphicsFillMode::Winding);
    ASSERT_EQ(rectangle->figures().size(), 1u);
    EXPECT_EQ(rectangle->figures()[0].points.size(), 4u);

    PdfPath pdfPath;
    pdfPath.moveTo(0, 0);
    pdfPath.curveTo(1, 1, 2, 1, 3, 0);
    pdfPath.lineTo(3, -3);
    pdfPath.closePath();
    // This path was never stamped with a rule, and its fill mode is Alternate.
    std::unique_ptr<QdGraphicsPath> fromPdf = GraphicsPathFromPdfPath(&pdfPath, true);
    EXPECT_EQ(fromPdf->fillMode(), QdGraphicsFillMode::Alternate);
    ASSERT_EQ(fromPdf->figures().size(), 1u);
    const QdGraphicsFigure& figure = fromPdf->figures()[0];
    EXPECT_TRUE(figure.closed);
    // One start, three points for the curve and one line to (3, -3). The way back to the start has
    // no entry of its own; the closed flag stands for it.
    EXPECT_EQ(figure.kinds, (std::vector<QdGraphicsPointKind>{QdGraphicsPointKind::Start, QdGraphicsPointKind::Bezier,
                                                              QdGraphicsPointKind::Bezier, QdGraphicsPointKind::Bezier,
                                                              QdGraphicsPointKind::Line}));
    EXPECT_EQ(GraphicsPathFromQdPath(nullptr, true), nullptr);
    EXPECT_EQ(GraphicsPathFromPdfPath(nullptr, true), nullptr);
}

// One call's input, the clips and the content's x, y, width and height on a page 200 wide and 100
// high, followed by its expected answer.
struct VisibilityCase {
    const char* name;
    std::vector<QdRef<QdPath>> clips;
    QdRect content;
    bool visible;
    // Whether the clips are plain rectangles. It is also false when the content is off the page or
    // a clip has no area, even if that clip was made as a rectangle.
    bool allRectangles;
    // Whether the content could be drawn without applying the clips and look the same.
    bool noClipNeeded;
};

TEST_F(PdfPathConversionTest, ClipVisibilityByBoundingBoxes) {
    // Both contents in the circle lie well within its outline, yet only the smaller one may skip
    // the clip: a shape that is not a rectangle has to pass a stricter test than its box. The
    // slack row's clip runs from 8.5 to 31.5 round content from 10 to 30. Content of zero height
    // still counts as something to show, unlike a clip of zero area, which hides everything.
    const VisibilityCase cases[] = {
        {"right of the page", {}, {250, 10, 20, 20}, false, false, false},
        {"no clips", {}, {10, 10, 20, 20}, true, true, true},
        {"clip far away", {rectanglePath(150, 150, 10, 10)}, {10, 10, 20, 20}, false, true, false},
        // A clip round no area hides everything, wherever the content is.
        {"clip along a line", {linePath(0, 50, 100, 50)}, {10, 10, 20, 20}, false, false, false},
        {"clip to a point", {rectanglePath(20, 20, 0, 0)}, {10, 10, 20, 20}, false, false, false},
        // A clip path with nothing in it is no clip round anything.
        {"clip with no elements", {QdRef<QdPath>::adopt(new QdPath)}, {10, 10, 20, 20}, true, false, false},
        {"small content in a circle", {circlePath(50, 50, 10)}, {48, 48, 3, 3}, true, false, true},
        {"wider content in a circle", {circlePath(50, 50, 10)}, {47, 48, 6, 3}, true, false, false},
        {"2 points of slack", {rectanglePath(8.5f, 8.5f, 23, 23)}, {10, 10, 20, 20}, true, true, true},
        {"cut by the clip", {rectanglePath(15, 10, 10, 20)}, {10, 10, 20, 20}, true, true, false},
        {"hairline within a clip", {rectanglePath(0, 0, 100, 100)}, {10, 40, 50, 0}, true, true, true},
        {"hairline outside a clip", {rectanglePath(0, 0, 100, 30)}, {10, 40, 50, 0}, false, true, false},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdArray> clips = QdRef<QdArray>::adopt(new QdArray);
        for (const QdRef<QdPath>& clip : c.clips) clips->addObject(clip.get());
        // Both flags start as true, so a row that expects false proves that the call wrote it.
        bool allRectangles = true;
        bool noClipNeeded = true;
        EXPECT_EQ(
            QdPdfClipIsContentVisibleInClipContext(200, 100, {}, clips.get(), c.content, &allRectangles, &noClipNeeded),
            c.visible);
        EXPECT_EQ(allRectangles, c.allRectangles);
        EXPECT_EQ(noClipNeeded, c.noClipNeeded);
    }
}

// The clip's x range 0 to 10 becomes 100 to 110, and its y range 0 to 10 becomes 90 to 100 on the
// page. Content at (102, 92) is inside it and content at (102, 2) is not; without the turn of y
// the answers would swap. The content is already in page space and is not mapped.
TEST_F(PdfPathConversionTest, ClipVisibilityMapsClipsThroughTheirTransformThenThePage) {
    // A clip at user-space (0, 0, 10, 10) moved by its CTM to x = 100, and a
    // page transform that turns y downward on a 100-point-high page.
    QdRef<QdArray> clips = QdRef<QdArray>::adopt(new QdArray);
    // The temporary reference ends with this statement, so the array has to hold one of its own.
    clips->addObject(rectanglePath(0, 0, 10, 10, {1, 0, 0, 1, 100, 0}).get());
    const QdMatrix page{1, 0, 0, -1, 0, 100};
    EXPECT_TRUE(QdPdfClipIsContentVisibleInClipContext(200, 100, page, clips.get(), {102, 92, 4, 4}, nullptr, nullptr));
    EXPECT_FALSE(QdPdfClipIsContentVisibleInClipContext(200, 100, page, clips.get(), {102, 2, 4, 4}, nullptr, nullptr));
    // No clip array at all means nothing is clipped, so the content hidden just above is visible
    // here. Null is also accepted for both flags.
    EXPECT_TRUE(QdPdfClipIsContentVisibleInClipContext(200, 100, page, nullptr, {102, 2, 4, 4}, nullptr, nullptr));
}

// The comparison has no tolerance, so 4 and 4.0001 differ. NaN is unequal even to itself, so a
// rectangle holding one does not equal its own copy.
TEST_F(PdfPathConversionTest, RectanglesAreEqualOnlyWhenEveryFloatIs) {
    EXPECT_TRUE(isRectFEqual({1, 2, 3, 4}, {1, 2, 3, 4}));
    EXPECT_FALSE(isRectFEqual({1, 2, 3, 4}, {1, 2, 3, 4.0001f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(isRectFEqual({nan, 2, 3, 4}, {nan, 2, 3, 4}));
}

}  // namespace

}  // namespace qd_pdf_path_conversion_test
