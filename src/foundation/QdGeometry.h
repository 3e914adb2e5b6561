// Plain geometry values passed by value through every layer of the engine,
// the functions on them, and the page parser's text geometry.
#pragma once

#include <cstdint>

class QdString;

struct QdPoint {
    float x = 0, y = 0;
};

struct QdSize {
    float width = 0, height = 0;
};

// Origin and size; a width or height may be negative. Functions that say so
// normalise a rectangle to its minimum and maximum corner first.
struct QdRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct QdMatrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// {-1, -1} means not found.
struct QdRange {
    int32_t location = -1, length = -1;
};

inline constexpr QdRange QdNotFound{-1, -1};

inline bool operator==(const QdPoint& p, const QdPoint& q) {
    return p.x == q.x && p.y == q.y;
}
inline bool operator==(const QdRect& r, const QdRect& s) {
    return r.x == s.x && r.y == s.y && r.width == s.width && r.height == s.height;
}
inline bool operator==(const QdRange& r, const QdRange& s) {
    return r.location == s.location && r.length == s.length;
}

// Rectangles.
bool rectIsZeroSized(QdRect rect);
bool rectIsEmpty(QdRect rect);
bool rectIsInfinite(QdRect rect);
QdRect rectInset(QdRect rect, float dx, float dy);
QdRect rectIntegral(QdRect rect);
QdRect rectUnion(QdRect r1, QdRect r2);
bool rectContainsPoint(QdRect rect, QdPoint point);
bool rectContainsRect(QdRect r1, QdRect r2);
QdRect rectIntersection(QdRect r1, QdRect r2);
bool rectsIntersect(QdRect r1, QdRect r2);

// Matrices and points.
QdPoint transformPoint(QdMatrix m, float x, float y);
QdMatrix translationMatrix(float tx, float ty);
// Applies m1 first, then m2.
QdMatrix multiplyMatrices(QdMatrix m1, QdMatrix m2);
QdRect boundingRectUnderMatrix(QdRect rect, QdMatrix m);
QdMatrix matrixFromDoubles(const double values[6]);
double pointsToRem(double points);
// Autoreleased descriptions: "{%f, %f}", "{{%f, %f}, {%f, %f}}", "[%f, ...]".
QdString* stringFromPoint(QdPoint point);
QdString* stringFromRect(QdRect rect);
QdString* stringFromMatrix(QdMatrix m);

// Shape tests used by the path tests.
bool isTriangle(float minimumSide, QdPoint p1, QdPoint p2, QdPoint p3);
bool polylineHasClosedTriangle(const QdPoint* points, int32_t count, float minimumSide);

// The geometry of one text run under its text matrix. No field is ever NaN.
struct QdGlyphGeometry {
    // Always false: the page parser keeps a run only while it is.
    bool flag = false;
    float angle = 0;
    float topY = 0, topY2 = 0;
    float baseY = 0;
    float bottomY = 0, bottomY2 = 0;
    float topX = 0, topX2 = 0;
    float baseX = 0;
    float bottomX = 0, bottomX2 = 0;
    float baselineStartX = 0, baselineEndX = 0, baselineStartY = 0, baselineEndY = 0;
    QdRect bounds;
    QdPoint topPoint;
    QdPoint bottomPoint;
    float emWidth = 3, emHeight = 3;
};

struct QdLengthPair {
    float first = 0, second = 0;
};

// Maps the page's bottom-up coordinates to top-down output coordinates for a
// rotation of 0, 90, 180 or 270 degrees.
QdMatrix quarterTurnMatrix(float width, float height, int32_t rotation);
QdGlyphGeometry textBoxUnderMatrix(QdMatrix m, float size, float ascent, float descent);
QdRect rectFromTextMatrices(QdMatrix m1, QdMatrix m2, float size, float ascent, float descent);
QdLengthPair transformedLengths(QdMatrix m, float size, float ascent, float descent);
int32_t rotationAngleOfMatrix(QdMatrix m, float referenceAngle);
