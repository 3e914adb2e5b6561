/*
 * Does the rectangle, matrix and text-run arithmetic in single precision, computing each result
 * from its arguments with no state kept between calls. Rectangle functions mostly normalise their
 * input first, then work on minimum and maximum corners. Matrix functions treat a point as a row
 * vector, so products read left to right in order of application. The text functions push a few
 * points of text space through a matrix, replace non-finite coordinates by 0, and derive boxes,
 * lengths and angles from the results.
 */
#include "foundation/QdGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "foundation/QdString.h"

namespace {

// Moves the origin to the minimum corner and makes the size positive: {10, 0, -4, 5} becomes {6,
// 0, 4, 5}.
QdRect normalized(QdRect rect) {
    float minX = std::min(rect.x, rect.x + rect.width);
    float minY = std::min(rect.y, rect.y + rect.height);
    return {minX, minY, std::fabs(rect.width), std::fabs(rect.height)};
}

// Expects a normalised rectangle; with a negative width the sum would be the left edge.
float maxX(QdRect normal) {
    return normal.x + normal.width;
}
float maxY(QdRect normal) {
    return normal.y + normal.height;
}

QdRect rectFromCorners(float x1, float y1, float x2, float y2) {
    return {x1, y1, x2 - x1, y2 - y1};
}

// Coordinates that overflowed or came from non-finite input become 0, so that
// no NaN reaches the text runs built from a glyph's geometry.
QdPoint finitePoint(QdPoint p) {
    return {std::isfinite(p.x) ? p.x : 0.0f, std::isfinite(p.y) ? p.y : 0.0f};
}

struct GlyphRatios {
    float ascent, descent;
};

// Ascent and descent as fractions of the font's full height. A font whose
// ascent equals its descent (or whose metrics are not finite) has no height to
// share out; it is treated as standing wholly above the baseline, ratios 1
// and 0, so that the glyph box is one em tall instead of NaN.
GlyphRatios glyphRatios(float ascent, float descent) {
    float height = ascent - descent;
    float a = ascent / height;
    float d = descent / height;
    // Tested after the division because a zero height yields an infinity or NaN in floating point,
    // which the same line catches. For ascent 800 and descent -200 the height is 1000 and the
    // ratios are 0.8 and -0.2.
    if (height == 0 || !std::isfinite(a) || !std::isfinite(d)) return {1, 0};
    return {a, d};
}

// Degrees from radians with the single-precision pi, brought into 0..<360.
float degreesInTurn(float radians) {
    float degrees = radians * 180.0f / 3.1415927f;
    // One added turn is enough for the -180..180 degrees that atan2 gives. A tiny negative angle
    // such as -1e-6 rounds to exactly 360 when the turn is added, which is why the upper bound is
    // tested afterwards.
    if (degrees < 0) degrees += 360.0f;
    if (degrees >= 360.0f) degrees -= 360.0f;
    return degrees >= 0 && degrees < 360.0f ? degrees : 0.0f;
}

// Angle of the line from origin to end, in 0..<360: an end straight below on the y axis, (0, -1)
// from (0, 0), gives -90 and so 270. Vectors shorter than 1e-5 on both axes have no usable
// direction and count as 0.
float baselineAngle(QdPoint origin, QdPoint end) {
    float vx = end.x - origin.x;
    float vy = end.y - origin.y;
    if (std::fabs(vx) < 1e-5f && std::fabs(vy) < 1e-5f) return 0;
    float radians = std::atan2(vy, vx);
    if (std::fabs(radians) < 1e-5f || !std::isfinite(radians)) radians = 0;
    return degreesInTurn(radians);
}

// Written so that NaN fails the comparison and also gives 3.
float atLeastThree(float length) {
    return length >= 3.0f ? length : 3.0f;
}

// Turns the x axis towards the y axis for a positive angle. The cosine of a float quarter turn is
// not exactly 0 but about 4e-8 in size, so results may carry such small residues.
QdMatrix rotationMatrix(float radians) {
    auto cosine = static_cast<float>(std::cos(static_cast<double>(radians)));
    auto sine = static_cast<float>(std::sin(static_cast<double>(radians)));
    return {cosine, sine, -sine, cosine, 0, 0};
}

}  // namespace

bool rectIsZeroSized(QdRect rect) {
    return rect.width == 0 || rect.height == 0;
}

// Needs both sides to be zero or negative, unlike rectIsZeroSized: a 0 by 5 rectangle is
// zero-sized but not empty.
bool rectIsEmpty(QdRect rect) {
    return rect.width <= 0 && rect.height <= 0;
}

bool rectIsInfinite(QdRect rect) {
    return rect.x >= FLT_MAX || rect.y >= FLT_MAX || rect.width >= FLT_MAX || rect.height >= FLT_MAX;
}

// The origin moves by the full inset even when the size is cut to 0: {0, 0, 10, 10} inset by 6
// gives {6, 6, 0, 0}. A negative inset grows the rectangle, so -2 gives {-2, -2, 14, 14}.
QdRect rectInset(QdRect rect, float dx, float dy) {
    return {rect.x + dx, rect.y + dy, std::max(0.0f, rect.width - 2 * dx), std::max(0.0f, rect.height - 2 * dy)};
}

// Rounds the origin and the size on their own, not the edges, so the result need not enclose the
// input: x 0.4 with width 1.4 ends at 1.8, but becomes 0 with width 1.
QdRect rectIntegral(QdRect rect) {
    return {std::round(rect.x), std::round(rect.y), std::round(rect.width), std::round(rect.height)};
}

// A rectangle without area still counts with its position: {0, 0, 0, 0} and {5, 5, 1, 1} give {0,
// 0, 6, 6}.
QdRect rectUnion(QdRect r1, QdRect r2) {
    QdRect n1 = normalized(r1);
    QdRect n2 = normalized(r2);
    return rectFromCorners(std::min(n1.x, n2.x), std::min(n1.y, n2.y), std::max(maxX(n1), maxX(n2)),
                           std::max(maxY(n1), maxY(n2)));
}

bool rectContainsPoint(QdRect rect, QdPoint point) {
    QdRect n = normalized(rect);
    return point.x >= n.x && point.x <= maxX(n) && point.y >= n.y && point.y <= maxY(n);
}

// The union comes back normalised and is compared exactly, so an r1 with a negative width or
// height never contains anything.
bool rectContainsRect(QdRect r1, QdRect r2) {
    return rectUnion(r1, r2) == r1;
}

QdRect rectIntersection(QdRect r1, QdRect r2) {
    QdRect n1 = normalized(r1);
    QdRect n2 = normalized(r2);
    QdRect overlap = rectFromCorners(std::max(n1.x, n2.x), std::max(n1.y, n2.y), std::min(maxX(n1), maxX(n2)),
                                     std::min(maxY(n1), maxY(n2)));
    // Rectangles that are apart give a negative size and those that only touch give a zero one;
    // both answer the zero rectangle.
    if (overlap.width > 0 && overlap.height > 0) return overlap;
    return {};
}

bool rectsIntersect(QdRect r1, QdRect r2) {
    // The borders count in rectContainsPoint, so this accepts cases the overlap test below would
    // not: {0, 0, 5, 5} and {5, 5, 2, 2} meet in one point and intersect here, as does a
    // zero-sized rectangle whose origin lies inside the other.
    if (rectContainsPoint(r1, {r2.x, r2.y}) || rectContainsPoint(r2, {r1.x, r1.y})) return true;
    QdRect overlap = rectIntersection(r1, r2);
    return overlap.width > 0 && overlap.height > 0;
}

QdPoint transformPoint(QdMatrix m, float x, float y) {
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

QdMatrix translationMatrix(float tx, float ty) {
    return {1, 0, 0, 1, tx, ty};
}

// The order matters: moving by 10 and then scaling by 2 gives tx = 10 * 2 = 20, while scaling
// first and then moving leaves tx at 10.
QdMatrix multiplyMatrices(QdMatrix m1, QdMatrix m2) {
    return {m1.a * m2.a + m1.b * m2.c, m1.a * m2.b + m1.b * m2.d,           m1.c * m2.a + m1.d * m2.c,
            m1.c * m2.b + m1.d * m2.d, m1.tx * m2.a + m1.ty * m2.c + m2.tx, m1.tx * m2.b + m1.ty * m2.d + m2.ty};
}

// Needs the four corners because a turn can make a different one the extreme. Under {0, 1, -1, 0,
// 0, 0} the unit square maps (x, y) to (-y, x), and the result is {-1, 0, 1, 1}.
QdRect boundingRectUnderMatrix(QdRect rect, QdMatrix m) {
    QdRect n = normalized(rect);
    const QdPoint corners[4] = {transformPoint(m, n.x, n.y), transformPoint(m, maxX(n), n.y),
                                transformPoint(m, n.x, maxY(n)), transformPoint(m, maxX(n), maxY(n))};
    float minX = corners[0].x, minY = corners[0].y, highX = corners[0].x, highY = corners[0].y;
    for (const QdPoint& corner : corners) {
        minX = std::min(minX, corner.x);
        minY = std::min(minY, corner.y);
        highX = std::max(highX, corner.x);
        highY = std::max(highY, corner.y);
    }
    return rectFromCorners(minX, minY, highX, highY);
}

QdMatrix matrixFromDoubles(const double values[6]) {
    // The reader's numbers may lie beyond the float range, where narrowing is
    // undefined; they are held to the largest float.
    auto narrow = [](double value) { return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX)); };
    return {narrow(values[0]), narrow(values[1]), narrow(values[2]),
            narrow(values[3]), narrow(values[4]), narrow(values[5])};
}

double pointsToRem(double points) {
    return points / 10.0;
}

QdString* stringFromPoint(QdPoint point) {
    return QdString::stringWithFormat("{%f, %f}", static_cast<double>(point.x), static_cast<double>(point.y));
}

QdString* stringFromRect(QdRect rect) {
    return QdString::stringWithFormat("{{%f, %f}, {%f, %f}}", static_cast<double>(rect.x), static_cast<double>(rect.y),
                                      static_cast<double>(rect.width), static_cast<double>(rect.height));
}

QdString* stringFromMatrix(QdMatrix m) {
    return QdString::stringWithFormat("[%f, %f, %f, %f, %f, %f]", static_cast<double>(m.a), static_cast<double>(m.b),
                                      static_cast<double>(m.c), static_cast<double>(m.d), static_cast<double>(m.tx),
                                      static_cast<double>(m.ty));
}

bool isTriangle(float minimumSide, QdPoint p1, QdPoint p2, QdPoint p3) {
    float s12 = std::sqrt((p1.x - p2.x) * (p1.x - p2.x) + (p1.y - p2.y) * (p1.y - p2.y));
    float s23 = std::sqrt((p2.x - p3.x) * (p2.x - p3.x) + (p2.y - p3.y) * (p2.y - p3.y));
    float s31 = std::sqrt((p3.x - p1.x) * (p3.x - p1.x) + (p3.y - p1.y) * (p3.y - p1.y));
    // The side from p1 to p2 must reach the minimum, but only one of the other two has to: with a
    // minimum of 5, sides of 10, 3 and 10 pass, and 6, 4 and 4 do not. A minimum of 0 or less
    // turns the test off, and then even coinciding points pass.
    if (minimumSide > 0 && (s12 < minimumSide || (s23 < minimumSide && s31 < minimumSide))) return false;
    // The square roots round, so a flat triangle may miss the exact inequality
    // by a few units in the last place; the slack keeps flat triangles passing.
    float slack = (s12 + s23 + s31) * 1e-6f;
    return s12 <= s23 + s31 + slack && s23 <= s12 + s31 + slack && s31 <= s12 + s23 + slack;
}

// Looks at each window of four successive points, the fourth having to return to the first within
// 0.01 on both axes. Fewer than four points answer false without being read.
bool polylineHasClosedTriangle(const QdPoint* points, int32_t count, float minimumSide) {
    for (int32_t i = 0; i + 3 < count; ++i) {
        bool closes =
            std::fabs(points[i].x - points[i + 3].x) <= 0.01f && std::fabs(points[i].y - points[i + 3].y) <= 0.01f;
        if (closes && isTriangle(minimumSide, points[i], points[i + 1], points[i + 2])) return true;
    }
    return false;
}

QdMatrix quarterTurnMatrix(float width, float height, int32_t rotation) {
    int32_t angle = rotation % 360;
    // The remainder keeps the sign of the rotation, so -90 becomes 270 here. An angle that is no
    // quarter turn ends in the default case and is only flipped.
    if (angle < 0) angle += 360;
    const QdMatrix flip{1, 0, 0, -1, 0, height};
    const float pi = std::numbers::pi_v<float>;
    float radians = 0;
    QdMatrix translation;
    switch (angle) {
        case 90:
            radians = -pi / 2;
            translation = translationMatrix(0, height);
            break;
        case 180:
            radians = pi;
            translation = translationMatrix(width, height);
            break;
        case 270:
            radians = pi / 2;
            translation = translationMatrix(width, 0);
            break;
        default:
            return flip;
    }
    // Rotate, move back into view, then flip. For 90 degrees (x, y) goes to (y, -x), then (y,
    // height - x), then (y, x). 180 gives (width - x, y) and 270 gives (width - y, height - x),
    // which fills 0..width by 0..height when the unturned page is `height` wide and `width` tall.
    return multiplyMatrices(multiplyMatrices(rotationMatrix(radians), translation), flip);
}

QdLengthPair transformedLengths(QdMatrix m, float size, float ascent, float descent) {
    float across = size * (ascent - descent);
    // Lengths of the transformed baseline and upright vectors; the translation plays no part.
    // Scaling by 2 with size 10, ascent 0.8 and descent -0.2 gives 20 for both.
    float along = std::hypot(m.a * size, m.b * size);
    float up = std::hypot(m.c * across, m.d * across);
    // A length that overflowed or came from non-finite input is no length.
    return {std::isfinite(along) ? along : 0.0f, std::isfinite(up) ? up : 0.0f};
}

QdGlyphGeometry textBoxUnderMatrix(QdMatrix m, float size, float ascent, float descent) {
    GlyphRatios ratios = glyphRatios(ascent, descent);
    QdPoint top = finitePoint(transformPoint(m, 0, size * ratios.ascent));
    QdPoint bottom = finitePoint(transformPoint(m, 0, size * ratios.descent));
    QdPoint origin = finitePoint(transformPoint(m, 0, 0));
    // The baseline runs over one unit of text space whatever the size is, so the width of the
    // bounds is that of this unit, not of any text.
    QdPoint end = finitePoint(transformPoint(m, 1, 0));

    QdGlyphGeometry g;
    g.topY = g.topY2 = top.y;
    g.baseY = origin.y;
    g.bottomY = g.bottomY2 = bottom.y;
    g.topX = g.topX2 = top.x;
    g.baseX = origin.x;
    g.bottomX = g.bottomX2 = bottom.x;
    g.baselineStartX = origin.x;
    g.baselineEndX = end.x;
    g.baselineStartY = origin.y;
    g.baselineEndY = end.y;
    g.bounds = {origin.x, top.y, std::fabs(end.x - origin.x), std::fabs(bottom.y - top.y)};
    // On a baseline turned by 90 degrees the x distance along it and the y distance across it
    // vanish, so both are measured on the other axis. With {0, 10, -10, 0, 0, 0}, size 1 and
    // ratios 0.8 and -0.2, the width is 10 and the height is |2 - (-8)| = 10.
    if (!(g.bounds.width > 0) || !(g.bounds.height > 0))
        g.bounds = {origin.x, top.y, std::fabs(end.y - origin.y), std::fabs(bottom.x - top.x)};
    g.topPoint = top;
    g.bottomPoint = bottom;
    g.angle = baselineAngle(origin, end);
    QdLengthPair lengths = transformedLengths(m, size, ratios.ascent, ratios.descent);
    g.emWidth = atLeastThree(lengths.first);
    g.emHeight = atLeastThree(lengths.second);
    return g;
}

QdRect rectFromTextMatrices(QdMatrix m1, QdMatrix m2, float size, float ascent, float descent) {
    GlyphRatios ratios = glyphRatios(ascent, descent);
    // A zero or negative size swaps the matrices, so the run is measured from m2 to m1. With an
    // identity m1, an m2 moved by 50 in x, size 10 and ratios 0.8 and -0.2, the result is {0, 8,
    // 50, 10}.
    const QdMatrix& first = size > 0 ? m1 : m2;
    const QdMatrix& second = size > 0 ? m2 : m1;
    QdPoint origin = finitePoint(transformPoint(first, 0, size * ratios.ascent));
    QdPoint end = finitePoint(transformPoint(second, 0, 0));
    QdPoint bottom = finitePoint(transformPoint(first, 0, size * ratios.descent));
    return {origin.x, origin.y, std::fabs(end.x - origin.x), std::fabs(bottom.y - origin.y)};
}

// Measures the direction in which the matrix sends the downward axis, (-c, -d), relative to the
// reference. The identity points to -90 degrees, so it answers 270 for reference 0 and 0 for
// reference -90.
int32_t rotationAngleOfMatrix(QdMatrix m, float referenceAngle) {
    double degrees = std::atan2(-static_cast<double>(m.d), -static_cast<double>(m.c)) * 180.0 / std::numbers::pi -
                     static_cast<double>(referenceAngle);
    if (!std::isfinite(degrees)) return 0;
    // fmod keeps the sign of its input, so a negative remainder is lifted by one turn. The finite
    // check has to come before this, as converting NaN to an integer is undefined.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    // Rounding 359.5 and above gives a full turn, which is 0.
    auto whole = static_cast<int32_t>(std::round(degrees));
    return whole >= 360 ? whole - 360 : whole;
}
