// The crossing points of an area's ruling lines: the lines become segments
// for the sweep, and its points become QdDocxTablePoint objects.
#include <cmath>
#include <vector>

#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "docx/tables/TsScanLine.h"

namespace {

// How far the sweep lengthens every segment, and how near a point must lie
// to a line to be on it.
constexpr int32_t kLengthening = 15;
constexpr float kOnLineTolerance = 15.1f;
// Ends whose other coordinate differs by less than this lie on one line.
constexpr float kAxisTolerance = 0.1f;
// No page reaches this far; a coordinate beyond it is a broken segment.
constexpr float kFarthestCoordinate = 1.0e6f;

bool isUsable(float v) {
    return std::isfinite(v) && std::fabs(v) <= kFarthestCoordinate;
}

// The line as a sweep segment, or false for a segment no page can hold.
// A nearly horizontal line is laid exactly horizontal at its smaller y, a
// nearly vertical one exactly vertical at its smaller x (as merged lines
// are): lengthened along a slope of a tenth of a point, two such lines would
// cross far off the page.
bool segmentOfLine(const QdDocxTableLine* line, ScanSegment& segment) {
    float x1 = line->x1, y1 = line->y1, x2 = line->x2, y2 = line->y2;
    if (!isUsable(x1) || !isUsable(y1) || !isUsable(x2) || !isUsable(y2)) return false;
    if (std::fabs(y1 - y2) < kAxisTolerance) {
        y1 = y2 = std::min(y1, y2);
    } else if (std::fabs(x1 - x2) < kAxisTolerance) {
        x1 = x2 = std::min(x1, x2);
    }
    segment = ScanSegment::make(QdDocxTablePoint::SegmentEnd, x1, y1, QdDocxTablePoint::SegmentEnd, x2, y2);
    return true;
}

}  // namespace

QdRef<QdArray> computeIntersectionPoints(const QdArray* lines, const QdCancelHandle& cancel) {
    if (!lines || lines->count() == 0) return {};
    std::vector<ScanSegment> segments;
    segments.reserve(static_cast<size_t>(lines->count()));
    for (QdObject* object : *lines) {
        ScanSegment segment;
        if (segmentOfLine(static_cast<const QdDocxTableLine*>(object), segment)) segments.push_back(segment);
    }
    if (segments.empty()) return {};
    TsScanLine sweep(segments, kLengthening, cancel);
    if (!sweep.run()) return {};
    auto points = QdRef<QdArray>::adopt(new QdArray());
    for (const ScanPoint& p : sweep.points()) {
        auto point = QdRef<QdDocxTablePoint>::adopt(new QdDocxTablePoint(p.flags, p.x, p.y));
        points->addObject(point.get());
    }
    sweep.clear();
    return points;
}

QdRef<QdArray> linesThroughPoint(const QdArray* lines, float x, float y) {
    auto through = QdRef<QdArray>::adopt(new QdArray());
    if (!lines) return through;
    for (QdObject* object : *lines) {
        const auto* line = static_cast<const QdDocxTableLine*>(object);
        if (pointOnSegment(x, y, line->x1, line->y1, line->x2, line->y2, kOnLineTolerance)) through->addObject(object);
    }
    return through;
}
