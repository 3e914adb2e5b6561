/*
 * Pins down the geometry helpers with small inputs whose results can be worked out by hand:
 * rectangles, affine matrices, page rotation, triangle detection and the boxes of text runs.
 * Points are mapped as x' = a*x + c*y + tx and y' = b*x + d*y + ty, and the text box tests build
 * on that mapping. Much of the care goes to the edges: negative extents, touching borders,
 * overflow and NaN. The last tests cover the text forms and the reference-counted objects that
 * wrap a point or a rectangle.
 */
#include "foundation/QdGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdGeometryObjects.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_geometry_test {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// EXPECT_FLOAT_EQ allows a few units in the last place, scaled to the value. A NaN never equals
// anything, so it fails here even if both sides hold one.
void expectRect(QdRect actual, QdRect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// Uses absolute margins, because a term expected to be 0 may come out as a tiny remainder that a
// relative comparison would reject. The translations are as large as the page, hence their wider
// margin.
void expectMatrixNear(QdMatrix actual, QdMatrix expected) {
    EXPECT_NEAR(actual.a, expected.a, 1e-6);
    EXPECT_NEAR(actual.b, expected.b, 1e-6);
    EXPECT_NEAR(actual.c, expected.c, 1e-6);
    EXPECT_NEAR(actual.d, expected.d, 1e-6);
    EXPECT_NEAR(actual.tx, expected.tx, 1e-4);
    EXPECT_NEAR(actual.ty, expected.ty, 1e-4);
}

// Rejects infinities as well as NaN. The fields are listed by hand, so a float added to
// QdGlyphGeometry is checked only once it is added here too.
bool allFinite(const QdGlyphGeometry& g) {
    const float values[] = {g.angle,      g.topY,           g.topY2,         g.baseY,          g.bottomY,
                            g.bottomY2,   g.topX,           g.topX2,         g.baseX,          g.bottomX,
                            g.bottomX2,   g.baselineStartX, g.baselineEndX,  g.baselineStartY, g.baselineEndY,
                            g.bounds.x,   g.bounds.y,       g.bounds.width,  g.bounds.height,  g.topPoint.x,
                            g.topPoint.y, g.bottomPoint.x,  g.bottomPoint.y, g.emWidth,        g.emHeight};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool allFinite(QdRect r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

TEST(QdGeometry, RectangleTests) {
    EXPECT_TRUE(rectIsZeroSized({1, 1, 0, 5}));
    // A negative width is neither zero-sized nor empty: it describes a rectangle that runs the
    // other way from its origin.
    EXPECT_FALSE(rectIsZeroSized({1, 1, -1, 5}));
    EXPECT_TRUE(rectIsEmpty({0, 0, -1, 0}));
    EXPECT_FALSE(rectIsEmpty({0, 0, -1, 2}));
    EXPECT_TRUE(rectIsInfinite({0, FLT_MAX, 1, 1}));
    EXPECT_TRUE(rectIsInfinite({0, 0, kInf, 1}));
    // Only the positive extreme marks a rectangle as infinite; -FLT_MAX as an origin is an
    // ordinary value.
    EXPECT_FALSE(rectIsInfinite({-FLT_MAX, 0, 1, 1}));
}

TEST(QdGeometry, RectangleArithmetic) {
    // Taking 3 from both sides of 4 would leave -2, so the size stops at 0 while the origin still
    // moves to 3.
    expectRect(rectInset({0, 0, 4, 4}, 3, 3), {3, 3, 0, 0});
    expectRect(rectInset({0, 0, 10, 8}, 1, 2), {1, 2, 8, 4});
    // Each field is rounded by itself, with halves going away from zero: 0.5 to 1, -0.5 to -1 and
    // -2.5 to -3.
    expectRect(rectIntegral({0.5f, -0.5f, 2.49f, -2.5f}), {1, -1, 2, -3});
    // The second rectangle covers x 15 to 20 and y 5 to 15 once its negative width is turned
    // round. In the next case a rectangle without size still counts as a point: 5 to 11 gives a
    // width of 6.
    expectRect(rectUnion({0, 0, 10, 10}, {20, 5, -5, 10}), {0, 0, 20, 15});
    expectRect(rectUnion({5, 5, 0, 0}, {10, 10, 1, 1}), {5, 5, 6, 6});
}

TEST(QdGeometry, ContainmentAndIntersection) {
    // With a negative width a rectangle does not even contain itself, while rectContainsPoint
    // below accepts negative extents and counts the borders as inside.
    EXPECT_FALSE(rectContainsRect({10, 0, -10, 10}, {10, 0, -10, 10}));
    EXPECT_TRUE(rectContainsRect({0, 0, 10, 10}, {2, 2, 3, 3}));
    EXPECT_FALSE(rectContainsRect({0, 0, 10, 10}, {8, 8, 3, 3}));

    EXPECT_TRUE(rectContainsPoint({10, 10, -10, -10}, {0, 0}));
    EXPECT_TRUE(rectContainsPoint({0, 0, 10, 10}, {10, 5}));
    EXPECT_FALSE(rectContainsPoint({0, 0, 10, 10}, {10.01f, 5}));

    expectRect(rectIntersection({0, 0, 10, 10}, {5, 5, 10, 10}), {5, 5, 5, 5});
    // The second rectangle covers x 10 to 15, so the two share only the edge at 10 and the result
    // is all zeros. rectsIntersect, in contrast, answers true for rectangles that merely touch.
    expectRect(rectIntersection({0, 0, 10, 10}, {15, 0, -5, 10}), {0, 0, 0, 0});
    EXPECT_TRUE(rectsIntersect({0, 0, 10, 10}, {10, 2, 5, 5}));
    EXPECT_FALSE(rectsIntersect({0, 0, 10, 10}, {10.5f, 2, 5, 5}));
    // Neither origin lies in the other, but the two cross.
    EXPECT_TRUE(rectsIntersect({0, 4, 10, 2}, {4, 0, 2, 10}));
}

TEST(QdGeometry, MatricesApplyFirstThenSecond) {
    QdMatrix scale{2, 0, 0, 3, 0, 0};
    QdMatrix move = translationMatrix(5, 7);
    // Scaling first takes (1, 1) to (2, 3) and then to (7, 10). Moving first gives (6, 8) and then
    // (12, 24), so swapping the arguments is caught.
    QdPoint p = transformPoint(multiplyMatrices(scale, move), 1, 1);
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 10);
    p = transformPoint(multiplyMatrices(move, scale), 1, 1);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 24);

    // Maps (x, y) to (-y, x), so x 1 to 4 and y 2 to 6 become x -6 to -2 and y 1 to 4. The second
    // rectangle is the same area given from its opposite corner.
    QdMatrix turn{0, 1, -1, 0, 0, 0};
    expectRect(boundingRectUnderMatrix({1, 2, 3, 4}, turn), {-6, 1, 4, 3});
    expectRect(boundingRectUnderMatrix({4, 6, -3, -4}, turn), {-6, 1, 4, 3});

    // 1e300 does not fit a float. It has to be held at FLT_MAX, since converting an out-of-range
    // double directly is undefined in C++.
    const double values[6] = {1.5, 2, 3, 4, 1e300, -0.25};
    QdMatrix narrowed = matrixFromDoubles(values);
    EXPECT_FLOAT_EQ(narrowed.a, 1.5f);
    EXPECT_EQ(narrowed.tx, FLT_MAX);
    EXPECT_FLOAT_EQ(narrowed.ty, -0.25f);
    EXPECT_DOUBLE_EQ(pointsToRem(12), 1.2);
}

TEST(QdGeometry, QuarterTurnMatrix) {
    const float w = 200, h = 100;
    struct Case {
        int32_t rotation;
        QdMatrix expected;
    };
    // Angles are reduced to one turn first, so 450 acts as 90 and -90 as 270; 45 is no quarter
    // turn and acts as 0. Even the unturned matrix flips y, taking it to h - y.
    const Case cases[] = {
        {0, {1, 0, 0, -1, 0, h}},    {45, {1, 0, 0, -1, 0, h}},   {90, {0, 1, 1, 0, 0, 0}},
        {450, {0, 1, 1, 0, 0, 0}},   {180, {-1, 0, 0, 1, w, 0}},  {270, {0, -1, -1, 0, w, h}},
        {-90, {0, -1, -1, 0, w, h}}, {-720, {1, 0, 0, -1, 0, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        expectMatrixNear(quarterTurnMatrix(w, h, c.rotation), c.expected);
    }
    // A corner of the page lands where a reader of the turned page expects.
    QdPoint corner = transformPoint(quarterTurnMatrix(w, h, 90), w, 0);
    EXPECT_NEAR(corner.x, 0, 1e-4);
    EXPECT_NEAR(corner.y, w, 1e-4);
}

TEST(QdGeometry, RotationAngleOfMatrix) {
    // The results fit the direction of (-c, -d) less the second argument, brought into 0 to 359.
    // The identity gives (0, -1), which is 270 degrees; subtracting -180 makes 450, which wraps to
    // 90.
    EXPECT_EQ(rotationAngleOfMatrix({1, 0, 0, 1, 0, 0}, 0), 270);
    EXPECT_EQ(rotationAngleOfMatrix({1, 0, 0, 1, 0, 0}, 270), 0);
    EXPECT_EQ(rotationAngleOfMatrix({1, 0, 0, -1, 0, 0}, 0), 90);
    EXPECT_EQ(rotationAngleOfMatrix({1, 0, 0, 1, 0, 0}, -180), 90);
    // -0.4 degrees is 359.6, which rounds to a full turn: 0, never 360.
    const double r = -0.4 * std::numbers::pi / 180;
    EXPECT_EQ(
        rotationAngleOfMatrix({0, 0, static_cast<float>(-std::cos(r)), static_cast<float>(-std::sin(r)), 0, 0}, 0), 0);
    EXPECT_EQ(rotationAngleOfMatrix({kNaN, 0, kNaN, kNaN, 0, 0}, 0), 0);
}

TEST(QdGeometry, Triangles) {
    // Three points in a line pass when no minimum length is asked for: the sides 1 and 2 add up to
    // exactly 3.
    EXPECT_TRUE(isTriangle(0, {0, 0}, {1, 0}, {3, 0}));
    // Flat, with side lengths that round.
    EXPECT_TRUE(isTriangle(0, {0.1f, 0.3f}, {0.7f, 2.1f}, {1.3f, 3.9f}));
    // The first argument is a least side length. The sides here are 10, 10 and about 14.1, all
    // below 20; in the next case a single side of 1 below 1.5 is enough to fail.
    EXPECT_FALSE(isTriangle(20, {0, 0}, {10, 0}, {0, 10}));
    EXPECT_FALSE(isTriangle(1.5f, {0, 0}, {1, 0}, {0, 10}));
    EXPECT_TRUE(isTriangle(1.5f, {0, 0}, {10, 0}, {0, 10}));
    EXPECT_FALSE(isTriangle(0, {kNaN, 0}, {1, 0}, {0, 1}));

    // The fourth point must come back to the first: 0.005 away still closes the triangle, 0.5 away
    // does not. Three points alone are never closed, and in the last case the triangle starts at
    // the second point.
    const QdPoint closed[] = {{500, 300}, {510, 300}, {505, 308}, {500.005f, 300}};
    EXPECT_TRUE(polylineHasClosedTriangle(closed, 4, 1.5f));
    EXPECT_FALSE(polylineHasClosedTriangle(closed, 3, 1.5f));
    const QdPoint open[] = {{500, 300}, {510, 300}, {505, 308}, {500.5f, 300}};
    EXPECT_FALSE(polylineHasClosedTriangle(open, 4, 1.5f));
    const QdPoint later[] = {{0, 0}, {500, 300}, {510, 300}, {505, 308}, {500, 300}};
    EXPECT_TRUE(polylineHasClosedTriangle(later, 5, 1.5f));
}

TEST(QdGeometry, TextBoxUnderMatrix) {
    QdMatrix m{1, 0, 0, 1, 100, 200};
    // Ascent and descent are taken as shares of their span of 1000, giving 0.9 and -0.1. At size
    // 10 the top is 200 + 9 = 209 and the bottom 200 - 1 = 199. The width of 1 is the transformed
    // unit step along the baseline.
    QdGlyphGeometry g = textBoxUnderMatrix(m, 10, 900, -100);
    EXPECT_FALSE(g.flag);
    EXPECT_FLOAT_EQ(g.angle, 0);
    EXPECT_FLOAT_EQ(g.topPoint.x, 100);
    EXPECT_FLOAT_EQ(g.topPoint.y, 209);
    EXPECT_FLOAT_EQ(g.bottomPoint.y, 199);
    EXPECT_FLOAT_EQ(g.topY2, 209);
    EXPECT_FLOAT_EQ(g.baseY, 200);
    EXPECT_FLOAT_EQ(g.bottomY2, 199);
    EXPECT_FLOAT_EQ(g.baselineEndX, 101);
    expectRect(g.bounds, {100, 209, 1, 10});
    EXPECT_FLOAT_EQ(g.emWidth, 10);
    EXPECT_FLOAT_EQ(g.emHeight, 10);

    QdGlyphGeometry ratios = textBoxUnderMatrix(m, 10, 0.9f, -0.1f);
    EXPECT_FLOAT_EQ(ratios.topPoint.y, g.topPoint.y);
    EXPECT_FLOAT_EQ(ratios.bottomPoint.y, g.bottomPoint.y);

    // A run turned a quarter: the width is taken across y.
    QdGlyphGeometry turned = textBoxUnderMatrix({0, 2, -2, 0, 0, 0}, 10, 0.9f, -0.1f);
    EXPECT_FLOAT_EQ(turned.angle, 90);
    expectRect(turned.bounds, {0, 0, 2, 20});
    EXPECT_FLOAT_EQ(turned.emHeight, 20);

    // Small lengths are raised to 3.
    QdGlyphGeometry tiny = textBoxUnderMatrix(m, 1, 0.9f, -0.1f);
    EXPECT_FLOAT_EQ(tiny.emWidth, 3);
    EXPECT_FLOAT_EQ(tiny.emHeight, 3);
}

TEST(QdGeometry, GlyphGeometryNeverAnswersNaN) {
    const QdMatrix identity{1, 0, 0, 1, 0, 0};
    // Ascent equal to descent: the run stands one em above its baseline.
    QdGlyphGeometry flat = textBoxUnderMatrix(identity, 12, 0.5f, 0.5f);
    EXPECT_TRUE(allFinite(flat));
    EXPECT_FLOAT_EQ(flat.topPoint.y, 12);
    EXPECT_FLOAT_EQ(flat.bottomPoint.y, 0);
    EXPECT_FLOAT_EQ(flat.emHeight, 12);

    struct Case {
        QdMatrix m;
        float size, ascent, descent;
    };
    // These inputs make sums overflow or subtract infinity from infinity, which is how a NaN
    // arises from numbers that were not NaN. Infinite results are accepted in this loop; only NaN
    // is not.
    const Case cases[] = {
        {identity, 12, 0, 0},
        {identity, 12, kInf, 0},
        {identity, 12, kNaN, -0.2f},
        {identity, kNaN, 0.8f, -0.2f},
        {{kNaN, 0, 0, 1, 0, 0}, 12, 0.8f, -0.2f},
        {{FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX}, FLT_MAX, 0.8f, -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.ascent << " " << c.descent);
        QdGlyphGeometry g = textBoxUnderMatrix(c.m, c.size, c.ascent, c.descent);
        EXPECT_FALSE(std::isnan(g.angle) || std::isnan(g.bounds.width) || std::isnan(g.emWidth));
        EXPECT_FALSE(std::isnan(g.topPoint.x) || std::isnan(g.topPoint.y) || std::isnan(g.emHeight));
        QdRect r = rectFromTextMatrices(c.m, identity, c.size, c.ascent, c.descent);
        EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height));
        QdLengthPair lengths = transformedLengths(c.m, c.size, c.ascent, c.descent);
        EXPECT_FALSE(std::isnan(lengths.first) || std::isnan(lengths.second));
    }
    // With an ordinary matrix and size, metrics without any span must give finite results too, a
    // stricter demand than the loop makes.
    EXPECT_TRUE(allFinite(textBoxUnderMatrix(identity, 12, 0, 0)));
    EXPECT_TRUE(allFinite(rectFromTextMatrices(identity, identity, 12, 1, 1)));
}

TEST(QdGeometry, RectFromTextMatrices) {
    QdMatrix start{1, 0, 0, 1, 10, 100};
    QdMatrix end{1, 0, 0, 1, 50, 100};
    // The width is the distance from 10 to 50. The top lies at 100 + 0.8 * 10 = 108, and with size
    // -10 at 92.
    expectRect(rectFromTextMatrices(start, end, 10, 0.8f, -0.2f), {10, 108, 40, 10});
    // A negative size measures from the second matrix.
    expectRect(rectFromTextMatrices(start, end, -10, 0.8f, -0.2f), {50, 92, 40, 10});
}

TEST(QdGeometry, TransformedLengths) {
    // The first length is 2 * |(3, 4)| = 10. The second is size 2 times the span 0.75 + 0.25 times
    // |(0, 2)|, which is 4.
    QdLengthPair lengths = transformedLengths({3, 4, 0, 2, 0, 0}, 2, 0.75f, -0.25f);
    EXPECT_FLOAT_EQ(lengths.first, 10);
    EXPECT_FLOAT_EQ(lengths.second, 4);
    lengths = transformedLengths({1, 0, 0, 1, 0, 0}, 10, 900, -100);
    // Unlike textBoxUnderMatrix, this function does not bring 900 and -100 down to shares: 10 *
    // 1000 stays 10000.
    EXPECT_FLOAT_EQ(lengths.second, 10000);
}

TEST(QdGeometry, DescriptionTexts) {
    // The test releases none of the strings it is handed, so the pool has to be in place before
    // the first call and outlive the last use of the characters.
    QdAutoReleasePoolScope pool;
    EXPECT_STREQ(stringFromRect({1, 2, 3, 4})->UTF8String(), "{{1.000000, 2.000000}, {3.000000, 4.000000}}");
    EXPECT_STREQ(stringFromPoint({-1.5f, 0})->UTF8String(), "{-1.500000, 0.000000}");
    EXPECT_STREQ(stringFromMatrix({1, 0, 0, 1, 2.5f, 3})->UTF8String(),
                 "[1.000000, 0.000000, 0.000000, 1.000000, 2.500000, 3.000000]");
}

TEST(QdGeometryObjects, CopyAndDescribe) {
    QdRef<QdPointClass> point = QdRef<QdPointClass>::adopt(new QdPointClass(1, 2));
    point->tag = 7;
    // copy() hands over a reference that the caller owns. adopt takes it without adding another,
    // which is why the count below is 1; retaining it as well would leak the copy.
    QdRef<QdPointClass> pointCopy = QdRef<QdPointClass>::adopt(static_cast<QdPointClass*>(point->copy()));
    EXPECT_NE(pointCopy.get(), point.get());
    EXPECT_EQ(pointCopy->retainCount(), 1);
    EXPECT_EQ(pointCopy->point, (QdPoint{1, 2}));
    EXPECT_EQ(pointCopy->tag, 7);
    EXPECT_TRUE(pointCopy->isMemberOfClass(typeid(QdPointClass)));
    EXPECT_STREQ(point->className(), "QdPointClass");

    QdRef<QdRectClass> rect = QdRef<QdRectClass>::adopt(new QdRectClass({1, 2, 3, 4}));
    QdRef<QdObject> rectCopy = QdRef<QdObject>::adopt(rect->copy());
    // Checked with ASSERT because the cast on the next line is valid only for this exact class.
    ASSERT_TRUE(rectCopy->isMemberOfClass(typeid(QdRectClass)));
    EXPECT_EQ(static_cast<QdRectClass*>(rectCopy.get())->rect, (QdRect{1, 2, 3, 4}));
    EXPECT_STREQ(rect->className(), "QdRectClass");

    std::string text = point->descriptionWithIndent(1);
    // The object's address differs from run to run, so only the text before and after it is
    // compared. One level of indent is four spaces.
    EXPECT_THAT(text, testing::StartsWith("    <QdPointClass 0x"));
    EXPECT_THAT(text, testing::EndsWith(">{1.000000, 2.000000}"));
    text = rect->description();
    EXPECT_THAT(text, testing::StartsWith("<QdRectClass 0x"));
    EXPECT_THAT(text, testing::EndsWith(">{{1.000000, 2.000000}, {3.000000, 4.000000}}"));
}

}  // namespace qd_geometry_test
