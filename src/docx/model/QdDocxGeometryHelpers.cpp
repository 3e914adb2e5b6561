/*
 * Turns straight-line paths into point lists and answers tolerance-based questions about points,
 * segments and rectangles: whether they line up, coincide or overlap, and by how much. The
 * functions keep no state, so they can be called in any order. Overlap of parallel segments rests
 * on two range helpers, one for closeness across the segments and one for shared length along
 * them. Some thresholds come from the caller while others are fixed in the code, so a change of
 * coordinate scale affects the fixed ones.
 */
#include "docx/model/QdDocxGeometryHelpers.h"

#include <algorithm>
#include <cmath>

#include "foundation/QdArray.h"
#include "foundation/QdGeometryObjects.h"
#include "foundation/QdPath.h"

namespace {

// Overlap length of two ranges, each given by its two ends in any order.
float rangeOverlap(float a1, float a2, float b1, float b2) {
    float aLow = std::min(a1, a2), aHigh = std::max(a1, a2);
    float bLow = std::min(b1, b2), bHigh = std::max(b1, b2);
    // Both lengths minus the span that covers them: 0..10 and 6..14 give 10 + 8 - 14 = 4. A gap
    // makes this negative, hence the clamp to 0.
    float overlap = (aHigh - aLow) + (bHigh - bLow) - (std::max(aHigh, bHigh) - std::min(aLow, bLow));
    return std::max(overlap, 0.0f);
}

// Compares ends only: 4..6 inside 0..10 fails with tolerance 1. The comparison is strict, so a
// tolerance of 0 matches nothing.
bool someEndWithin(float a1, float a2, float b1, float b2, float tolerance) {
    return std::fabs(a1 - b1) < tolerance || std::fabs(a1 - b2) < tolerance || std::fabs(a2 - b1) < tolerance ||
           std::fabs(a2 - b2) < tolerance;
}

QdRect normalized(QdRect r) {
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

}  // namespace

// The caller owns the returned array, which is empty rather than null for a null path. Subpaths
// run together without a mark between them.
QdArray* pathToPointArray(const QdPath* path) {
    auto* points = new QdArray();
    if (!path) return points;
    for (const QdPathElement& element : *path) {
        if (element.kind == QdPathQuadCurveTo || element.kind == QdPathCurveTo) {
            // One curve rejects the whole path, so points already gathered are dropped too.
            points->removeAllObjects();
            return points;
        }
        if (element.kind == QdPathMoveTo || element.kind == QdPathLineTo) {
            auto* point = new QdPointClass(element.x1, element.y1);
            points->addObject(point);
            point->release();
        }
    }
    return points;
}

// Works on distances to the two ends. The first test allows a detour of under 1 whatever the
// tolerance: for (0,0)-(10,0), the point (5,2) gives 5.39 + 5.39 - 10 = 0.77 and passes. The other
// two accept points beyond an end, up to tolerance away from it.
bool pointOnSegment(float px, float py, float x1, float y1, float x2, float y2, float tolerance) {
    double a = std::hypot(static_cast<double>(px) - x1, static_cast<double>(py) - y1);
    double b = std::hypot(static_cast<double>(px) - x2, static_cast<double>(py) - y2);
    double length = std::hypot(static_cast<double>(x1) - x2, static_cast<double>(y1) - y2);
    if (std::fabs(a + b - length) < 1.0) return true;
    if (std::fabs(length + a - b) < tolerance) return a <= tolerance;
    if (std::fabs(length + b - a) < tolerance) return b <= tolerance;
    return false;
}

// Inclusive, so a tolerance of 0 still accepts identical rectangles.
bool rectsEqualWithin(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh, float tolerance) {
    return std::fabs(ax - bx) <= tolerance && std::fabs(ay - by) <= tolerance && std::fabs(aw - bw) <= tolerance &&
           std::fabs(ah - bh) <= tolerance;
}

bool pointsShareY(const QdPoint* points, int32_t count) {
    if (!points || count < 2) return false;
    // Each point is compared with the first, not with its neighbour, so slow drift along the list
    // cannot add up unnoticed.
    return std::all_of(points + 1, points + count,
                       [&](const QdPoint& point) { return std::fabs(point.y - points[0].y) < 0.1f; });
}

bool pointsShareX(const QdPoint* points, int32_t count) {
    if (!points || count < 2) return false;
    return std::all_of(points + 1, points + count,
                       [&](const QdPoint& point) { return std::fabs(point.x - points[0].x) < 0.1f; });
}

bool isAxisAlignedRectangle(const QdPoint* points, int32_t count, float tolerance) {
    if (!points || count < 4 || count > 7) return false;
    const QdPoint* p = points;
    auto near = [tolerance](float u, float v) { return std::fabs(u - v) < tolerance; };
    // The corners may run either way round, so the first edge can be horizontal or vertical. Only
    // the first four points are compared.
    bool firstEdgeHorizontal =
        near(p[0].y, p[1].y) && near(p[1].x, p[2].x) && near(p[2].y, p[3].y) && near(p[3].x, p[0].x);
    bool firstEdgeVertical =
        near(p[0].x, p[1].x) && near(p[1].y, p[2].y) && near(p[2].x, p[3].x) && near(p[3].y, p[0].y);
    return firstEdgeHorizontal || firstEdgeVertical;
}

bool pointsCollinear(const QdPoint* points, int32_t count) {
    if (!points || count < 3) return true;
    const QdPoint& p0 = points[0];
    const QdPoint& p1 = points[1];
    for (int32_t i = 2; i < count; ++i) {
        const QdPoint& p = points[i];
        // The cross product is twice the area of the triangle, so the limit is on area, not
        // distance: (0,0), (1,0), (2,0.01) gives 0.01 and fails.
        if (std::fabs((p.x - p1.x) * (p1.y - p0.y) - (p.y - p1.y) * (p1.x - p0.x)) > 0.0001f) return false;
    }
    return true;
}

float transformedLineWidth(float width, float a, float b, float c, float d) {
    float result = 0.5f * (std::fabs(width * a + width * c) + std::fabs(width * b + width * d));
    // Finiteness is tested first, so NaN and infinity also end at the 0.1 minimum.
    return std::isfinite(result) ? std::max(result, 0.1f) : 0.1f;
}

float parallelSegmentOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2,
                             float tolerance) {
    // Vertical is tried first, so two segments shorter than 1 both ways are measured by their y
    // ranges. Slanted or mixed pairs reach the final 0.
    bool bothVertical = std::fabs(ax1 - ax2) < 1 && std::fabs(bx1 - bx2) < 1;
    if (bothVertical) {
        return someEndWithin(ax1, ax2, bx1, bx2, tolerance) ? rangeOverlap(ay1, ay2, by1, by2) : 0.0f;
    }
    bool bothHorizontal = std::fabs(ay1 - ay2) < 1 && std::fabs(by1 - by2) < 1;
    if (bothHorizontal) {
        return someEndWithin(ay1, ay2, by1, by2, tolerance) ? rangeOverlap(ax1, ax2, bx1, bx2) : 0.0f;
    }
    return 0;
}

float segmentLength(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

bool isAxisAlignedSegment(float x1, float y1, float x2, float y2) {
    return std::fabs(x1 - x2) < 0.1f || std::fabs(y1 - y2) < 0.1f;
}

// The share of r that s covers, so the order matters: a 10x10 r sharing 5x10 with a 20x10 s gives
// 0.5, swapped 0.25.
float overlapRatio(QdRect r, QdRect s) {
    QdRect overlap = rectIntersection(r, s);
    // Written as a negated comparison so that NaN also counts as no overlap.
    if (!(overlap.width > 0) || !(overlap.height > 0)) return 0;
    QdRect whole = normalized(r);
    return (overlap.width * overlap.height) / (whole.width * whole.height);
}

// Answers 0 both when the rectangles don't overlap and when s spans the full width of r, so 0
// alone doesn't tell these apart.
float nonOverlappingWidth(QdRect r, QdRect s) {
    QdRect overlap = rectIntersection(r, s);
    if (!(overlap.width > 0) || !(overlap.height > 0)) return 0;
    return r.width - overlap.width;
}
