/*
 * Turns paths and rectangles into shapes made of clamped device polygons and sorted edges, and
 * answers emptiness and bounds by sweeping sample rows over them. A query narrows the shapes'
 * boxes to a common one, picks rows with rowsAcross and lets sweepRows hand a visitor the spans
 * common to the shapes on each row. A sweep keeps its own moving state, so its rows have to come
 * in growing order, while the shapes are only read. A region without shapes is the whole plane and
 * is answered before any sweep.
 */
#include "platform/QdRegion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kRowsPerPixel = 4;
// Largest distance, in device pixels, between a curve and its polygon.
constexpr double kFlatness = 0.05;
constexpr int kMaxCurveSegments = 1024;

struct Span {
    double left, right;
};

struct Box {
    double left, top, right, bottom;
    bool isEmpty() const { return !(left < right && top < bottom); }
};

// Sample rows: `count` rows from `first`, `spacing` apart. A row stands for
// the band of `reach` above and below it.
struct Rows {
    double first = 0;
    double spacing = 1 / kRowsPerPixel;
    int64_t count = 0;
    double reach = 0;
    double y(int64_t i) const { return first + static_cast<double>(i) * spacing; }
};

QdDevicePoint mapPoint(QdMatrix m, QdPoint p) {
    // An infinite coordinate is held at the largest float, so that a zero
    // factor of the matrix still gives zero.
    double px = std::clamp(double(p.x), -double(FLT_MAX), double(FLT_MAX));
    double py = std::clamp(double(p.y), -double(FLT_MAX), double(FLT_MAX));
    double x = double(m.a) * px + double(m.c) * py + m.tx;
    double y = double(m.b) * px + double(m.d) * py + m.ty;
    return {std::clamp(x, -QdRegion::kCoordinateLimit, QdRegion::kCoordinateLimit),
            std::clamp(y, -QdRegion::kCoordinateLimit, QdRegion::kCoordinateLimit)};
}

void appendCurve(std::vector<QdDevicePoint>& polygon, QdDevicePoint p1, QdDevicePoint p2, QdDevicePoint p3) {
    // A copy, because the push_back calls below may move the polygon's storage.
    QdDevicePoint p0 = polygon.back();
    // The polygon of n segments lies within 3/4 of the largest second
    // difference over n² of the curve.
    double d1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    double d2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
    // Second differences of 10 pixels give sqrt(0.75 * 10 / 0.05) = 12.2, so 13 segments; a
    // straight, evenly spaced curve gives 0 and is raised to 1. The cap bounds the work for huge
    // curves, which may then stray further than kFlatness.
    double wanted = std::ceil(std::sqrt(0.75 * std::max(d1, d2) / kFlatness));
    int segments = static_cast<int>(std::clamp(wanted, 1.0, double(kMaxCurveSegments)));
    for (int i = 1; i <= segments; ++i) {
        double t = double(i) / segments, u = 1 - t;
        double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        polygon.push_back(
            {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
}

// The figure as a device polygon; empty when a coordinate is not a number.
std::vector<QdDevicePoint> flattenFigure(const QdGraphicsFigure& figure, QdMatrix toDevice) {
    std::vector<QdDevicePoint> polygon;
    for (size_t i = 0; i < figure.points.size(); ++i) {
        QdDevicePoint p = mapPoint(toDevice, figure.points[i]);
        if (std::isnan(p.x) || std::isnan(p.y)) return {};
        // A cubic needs a point before it and two after it. A Bezier point lacking either is kept
        // as a plain corner, which also keeps the reads of i + 1 and i + 2 inside the list.
        if (figure.kinds[i] != QdGraphicsPointKind::Bezier || polygon.empty() || i + 2 >= figure.points.size()) {
            polygon.push_back(p);
            continue;
        }
        QdDevicePoint p2 = mapPoint(toDevice, figure.points[i + 1]);
        QdDevicePoint p3 = mapPoint(toDevice, figure.points[i + 2]);
        if (std::isnan(p2.x) || std::isnan(p2.y) || std::isnan(p3.x) || std::isnan(p3.y)) return {};
        appendCurve(polygon, p, p2, p3);
        i += 2;
    }
    return polygon;
}

std::shared_ptr<QdRegionShape> shapeOfPolygons(std::vector<std::vector<QdDevicePoint>> polygons,
                                               QdGraphicsFillMode fillMode) {
    auto shape = std::make_shared<QdRegionShape>();
    shape->fillMode = fillMode;
    Box box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const std::vector<QdDevicePoint>& polygon : polygons) {
        for (size_t i = 0; i < polygon.size(); ++i) {
            QdDevicePoint from = polygon[i], to = polygon[(i + 1) % polygon.size()];
            box = {std::min(box.left, from.x), std::min(box.top, from.y), std::max(box.right, from.x),
                   std::max(box.bottom, from.y)};
            // A horizontal edge meets no row at a single x, and dropping it keeps the division by
            // bottom - top in spansAt away from zero. Its ends still widen the box.
            if (from.y == to.y) continue;
            if (from.y < to.y) {
                shape->edges.push_back({from.x, from.y, to.x, to.y, 1});
            } else {
                shape->edges.push_back({to.x, to.y, from.x, from.y, -1});
            }
        }
    }
    std::sort(shape->edges.begin(), shape->edges.end(),
              [](const QdRegionEdge& e, const QdRegionEdge& f) { return e.top < f.top; });
    // Without edges the shape keeps its all-zero box, and commonBox then comes out empty for the
    // whole region.
    if (!shape->edges.empty()) {
        shape->left = box.left;
        shape->top = box.top;
        shape->right = box.right;
        shape->bottom = box.bottom;
    }
    shape->polygons = std::move(polygons);
    return shape;
}

// The spans of one shape on rows of growing y, with the edges that cross
// the current row kept active.
class ShapeSweep {
public:
    explicit ShapeSweep(const QdRegionShape& shape) : shape_(shape) {}

    // The inside of the shape at y (not below the previous y), sorted.
    void spansAt(double y, std::vector<Span>& spans) {
        while (next_ < shape_.edges.size() && shape_.edges[next_].top <= y) active_.push_back(&shape_.edges[next_++]);
        // An edge counts from its top up to but not including its bottom, so a corner where one
        // edge ends and the next begins is crossed once. Edges that lie wholly between two rows
        // are added and dropped in the same call.
        std::erase_if(active_, [y](const QdRegionEdge* e) { return e->bottom <= y; });
        crossings_.clear();
        for (const QdRegionEdge* e : active_) {
            double x = e->topX + (y - e->top) * (e->bottomX - e->topX) / (e->bottom - e->top);
            crossings_.push_back({x, e->direction});
        }
        std::sort(crossings_.begin(), crossings_.end(), [](const Crossing& c, const Crossing& d) { return c.x < d.x; });
        spans.clear();
        int winding = 0;
        double start = 0;
        // Two nested outlines running the same way, over 0 to 10 and 3 to 6, give windings such as
        // 1, 2, 1, 0: one span 0 to 10 under Winding, but 0 to 3 and 6 to 10 under Alternate.
        for (const Crossing& c : crossings_) {
            bool wasInside = isInside(winding);
            winding += c.direction;
            bool inside = isInside(winding);
            if (inside && !wasInside) start = c.x;
            if (!inside && wasInside && c.x > start) spans.push_back({start, c.x});
        }
    }

private:
    struct Crossing {
        double x;
        int direction;
    };

    bool isInside(int winding) const {
        return shape_.fillMode == QdGraphicsFillMode::Alternate ? (winding & 1) != 0 : winding != 0;
    }

    const QdRegionShape& shape_;
    size_t next_ = 0;
    std::vector<const QdRegionEdge*> active_;
    std::vector<Crossing> crossings_;
};

// `spans` ∩ `other`, both sorted and disjoint.
void intersectSpans(std::vector<Span>& spans, const std::vector<Span>& other) {
    std::vector<Span> result;
    size_t i = 0, j = 0;
    while (i < spans.size() && j < other.size()) {
        double left = std::max(spans[i].left, other[j].left);
        double right = std::min(spans[i].right, other[j].right);
        if (left < right) result.push_back({left, right});
        // The span that ends first cannot meet anything further on, so that one is passed. {0, 10}
        // with {2, 4} and {6, 12} gives {2, 4} and {6, 10}.
        if (spans[i].right < other[j].right) {
            ++i;
        } else {
            ++j;
        }
    }
    spans = std::move(result);
}

// Calls visit(i, y, spans) for every row with the region's spans there,
// until it returns false.
template <typename Visit>
void sweepRows(const std::vector<std::shared_ptr<const QdRegionShape>>& shapes, const Rows& rows, Visit visit) {
    std::vector<ShapeSweep> sweeps;
    sweeps.reserve(shapes.size());
    for (const auto& shape : shapes) sweeps.emplace_back(*shape);
    std::vector<Span> spans, shapeSpans;
    for (int64_t i = 0; i < rows.count; ++i) {
        double y = rows.y(i);
        // Needs at least one shape; both queries deal with the whole plane before they come here.
        sweeps[0].spansAt(y, spans);
        // Once nothing is left, the remaining shapes are skipped for this row. Their sweeps catch
        // up at their next call, since spansAt takes in and drops edges by y alone.
        for (size_t s = 1; s < sweeps.size() && !spans.empty(); ++s) {
            sweeps[s].spansAt(y, shapeSpans);
            intersectSpans(spans, shapeSpans);
        }
        if (!visit(i, y, spans)) return;
    }
}

// Rows across [top, bottom): four to a pixel on the pixel grid, or at most
// kMaxRows evenly spread when there would be more.
Rows rowsAcross(double top, double bottom) {
    Rows rows;
    if (!(top < bottom)) return rows;
    double firstIndex = std::floor(top * kRowsPerPixel);
    double count = std::ceil(bottom * kRowsPerPixel) - firstIndex;
    // From 10.3 to 11 the indices run from floor(41.2) = 41 to ceil(44) = 44: three rows at
    // 10.375, 10.625 and 10.875, each standing for 0.125 above and below.
    if (count <= double(QdRegion::kMaxRows)) {
        rows.first = (firstIndex + 0.5) / kRowsPerPixel;
        rows.count = static_cast<int64_t>(count);
        rows.reach = rows.spacing / 2;
        return rows;
    }
    // A height of 65536 pixels would need 262144 rows, so 65536 are spread one pixel apart, each
    // in the middle of its share. The reach is left at 0, which tells boundsIn that the rows are
    // sparse.
    rows.spacing = (bottom - top) / double(QdRegion::kMaxRows);
    rows.first = top + rows.spacing / 2;
    rows.count = QdRegion::kMaxRows;
    return rows;
}

Box commonBox(const std::vector<std::shared_ptr<const QdRegionShape>>& shapes) {
    Box box{-QdRegion::kCoordinateLimit, -QdRegion::kCoordinateLimit, QdRegion::kCoordinateLimit,
            QdRegion::kCoordinateLimit};
    for (const auto& shape : shapes) {
        box = {std::max(box.left, shape->left), std::max(box.top, shape->top), std::min(box.right, shape->right),
               std::min(box.bottom, shape->bottom)};
    }
    return box;
}

// The extremes in a frame of the points that rows reach, with the rows that
// gave them.
class FrameExtremes {
public:
    explicit FrameExtremes(QdMatrix toFrame) : m_(toFrame) {}

    void addRow(int64_t row, double y, double reach, const std::vector<Span>& spans) {
        for (const Span& span : spans) {
            for (double x : {span.left, span.right}) {
                // The map to the frame is affine, so the extremes of a span's band lie at its four
                // corners.
                for (double dy : {-reach, reach}) addPoint(row, x, y + dy);
            }
        }
    }
    bool isEmpty() const { return !found_; }
    // Rows that gave an extreme, without repeats.
    std::vector<int64_t> extremeRows() const {
        std::vector<int64_t> rows(rows_, rows_ + 4);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }
    QdRect rect() const {
        if (!found_) return {};
        return {float(low_[0]), float(low_[1]), float(high_[0] - low_[0]), float(high_[1] - low_[1])};
    }

private:
    void addPoint(int64_t row, double x, double y) {
        double frame[2] = {double(m_.a) * x + double(m_.c) * y + m_.tx, double(m_.b) * x + double(m_.d) * y + m_.ty};
        for (int k = 0; k < 2; ++k) {
            if (!found_ || frame[k] < low_[k]) {
                low_[k] = frame[k];
                rows_[k] = row;
            }
            if (!found_ || frame[k] > high_[k]) {
                high_[k] = frame[k];
                rows_[k + 2] = row;
            }
        }
        found_ = true;
    }

    QdMatrix m_;
    bool found_ = false;
    double low_[2] = {0, 0}, high_[2] = {0, 0};
    int64_t rows_[4] = {0, 0, 0, 0};
};

}  // namespace

QdRegion QdRegion::fromPath(const QdGraphicsPath& path, QdMatrix toDevice) {
    std::vector<std::vector<QdDevicePoint>> polygons;
    for (const QdGraphicsFigure& figure : path.figures()) {
        std::vector<QdDevicePoint> polygon = flattenFigure(figure, toDevice);
        // Fewer than three points enclose nothing. If no polygon is left, the region still holds
        // one shape, without edges, and so is empty rather than the whole plane.
        if (polygon.size() >= 3) polygons.push_back(std::move(polygon));
    }
    return QdRegion(shapeOfPolygons(std::move(polygons), path.fillMode()));
}

QdRegion QdRegion::fromRect(QdRect deviceRect) {
    QdPoint corner{deviceRect.x + deviceRect.width, deviceRect.y + deviceRect.height};
    QdPoint origin{deviceRect.x, deviceRect.y};
    // Taking the lower and higher corner turns a negative size round: x = 10 with width -4 becomes
    // 6 to 10. mapPoint is used here only for its clamping.
    QdDevicePoint low = mapPoint(QdMatrix{}, {std::min(origin.x, corner.x), std::min(origin.y, corner.y)});
    QdDevicePoint high = mapPoint(QdMatrix{}, {std::max(origin.x, corner.x), std::max(origin.y, corner.y)});
    std::vector<std::vector<QdDevicePoint>> polygons;
    if (!std::isnan(low.x) && !std::isnan(low.y) && !std::isnan(high.x) && !std::isnan(high.y)) {
        polygons.push_back({{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}});
    }
    return QdRegion(shapeOfPolygons(std::move(polygons), QdGraphicsFillMode::Winding));
}

void QdRegion::intersect(const QdRegion& other) {
    // No geometry is computed here: the shapes are shared, and later queries sweep the longer
    // list. The whole plane adds no shapes, and a region that was the whole plane takes on those
    // of `other`.
    shapes_.insert(shapes_.end(), other.shapes_.begin(), other.shapes_.end());
}

bool QdRegion::isEmpty() const {
    if (isInfinite()) return false;
    return isEmptyWithin(
        {float(-kCoordinateLimit), float(-kCoordinateLimit), float(2 * kCoordinateLimit), float(2 * kCoordinateLimit)});
}

bool QdRegion::isEmptyWithin(QdRect deviceRect) const {
    Box window{std::min(deviceRect.x, deviceRect.x + deviceRect.width),
               std::min(deviceRect.y, deviceRect.y + deviceRect.height),
               std::max(deviceRect.x, deviceRect.x + deviceRect.width),
               std::max(deviceRect.y, deviceRect.y + deviceRect.height)};
    if (window.isEmpty()) return true;
    if (isInfinite()) return false;
    Box box = commonBox(shapes_);
    box = {std::max(box.left, window.left), std::max(box.top, window.top), std::min(box.right, window.right),
           std::min(box.bottom, window.bottom)};
    if (box.isEmpty()) return true;
    bool empty = true;
    sweepRows(shapes_, rowsAcross(box.top, box.bottom), [&](int64_t, double, const std::vector<Span>& spans) {
        for (const Span& span : spans) {
            // The sweep gives spans over the full width of the shapes, so each is cut to the box
            // here. Returning false at the first hit ends the sweep.
            if (std::max(span.left, box.left) < std::min(span.right, box.right)) empty = false;
        }
        return empty;
    });
    return empty;
}

QdRect QdRegion::boundsIn(QdMatrix deviceToFrame) const {
    FrameExtremes extremes(deviceToFrame);
    if (isInfinite()) {
        std::vector<Span> plane{{-kInfiniteExtent, kInfiniteExtent}};
        // The square goes in as one row at y = 0 whose band reaches kInfiniteExtent up and down,
        // so it is mapped to the frame as spans are.
        extremes.addRow(0, 0, kInfiniteExtent, plane);
        return extremes.rect();
    }
    Box box = commonBox(shapes_);
    if (box.isEmpty()) return {};
    Rows rows = rowsAcross(box.top, box.bottom);
    sweepRows(shapes_, rows, [&](int64_t i, double y, const std::vector<Span>& spans) {
        extremes.addRow(i, y, rows.reach, spans);
        return true;
    });
    // Dense rows are already precise. If sparse rows found nothing, there is no row to look
    // around, and the result is the empty rectangle.
    if (rows.reach > 0 || extremes.isEmpty()) return extremes.rect();
    // Sparse rows: look again at pixel precision around the rows that gave
    // the extremes.
    for (int64_t row : extremes.extremeRows()) {
        // Coordinates span at most 2^25 pixels, so sparse rows lie at most 512 apart and this
        // window is at most 1024 pixels high. That needs about 4096 rows, well below kMaxRows, so
        // fine.reach is not 0 here.
        Rows fine = rowsAcross(rows.y(row) - rows.spacing, rows.y(row) + rows.spacing);
        sweepRows(shapes_, fine, [&](int64_t, double y, const std::vector<Span>& spans) {
            extremes.addRow(row, y, fine.reach, spans);
            return true;
        });
    }
    return extremes.rect();
}
