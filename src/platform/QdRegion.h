// QdRegion: an area of the device plane, as a drawing surface clips by it.
// A region is the whole plane or the intersection of shapes, each a set of
// closed polygons (curves flattened in device space) under a fill mode. It
// answers what the clipping steps ask before drawing anything: its bounds in
// any frame, not limited to a surface, whether it is empty anywhere ("clip
// empty") and whether it is empty inside a rectangle ("visible clip
// empty").
//
// Coverage is sampled on rows four to a device pixel; the spans of a row
// are exact. Bounds and emptiness are thus exact within a device pixel: a
// sliver thinner than a quarter of a pixel may count as empty. Regions far
// larger than any surface are sampled on at most kMaxRows rows, and their
// extremes are refined to the same precision.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/QdGeometry.h"
#include "platform/QdGraphicsPath.h"

struct QdDevicePoint {
    double x = 0, y = 0;
};

// A non-horizontal polygon edge, top end first; `direction` is +1 when the
// polygon runs downwards along it, -1 upwards.
struct QdRegionEdge {
    double topX, top, bottomX, bottom;
    int direction;
};

// One shape of a region: its closed polygons in device space and its fill
// mode, with the edges and box the sampling reads.
struct QdRegionShape {
    std::vector<std::vector<QdDevicePoint>> polygons;
    QdGraphicsFillMode fillMode = QdGraphicsFillMode::Winding;
    // Sorted by top.
    std::vector<QdRegionEdge> edges;
    double left = 0, top = 0, right = 0, bottom = 0;
};

class QdRegion {
public:
    // Rows sampled across one region at most (twice that when extremes are
    // refined).
    static constexpr int64_t kMaxRows = int64_t{1} << 16;
    // Device coordinates are clamped to ±kCoordinateLimit.
    static constexpr double kCoordinateLimit = double(int64_t{1} << 24);
    // Half the side of the square that stands for the whole plane in bounds.
    static constexpr double kInfiniteExtent = double(int64_t{1} << 22);

    // The whole plane.
    QdRegion() = default;
    // The area the path fills under its fill mode, its points mapped to
    // device space by `toDevice`; open figures count as closed. A figure
    // with a coordinate that is not a number adds nothing.
    static QdRegion fromPath(const QdGraphicsPath& path, QdMatrix toDevice);
    // A device rectangle (normalised first).
    static QdRegion fromRect(QdRect deviceRect);

    void intersect(const QdRegion& other);

    bool isInfinite() const { return shapes_.empty(); }
    // Nothing anywhere; the whole plane is not empty.
    bool isEmpty() const;
    // Nothing inside the device rectangle.
    bool isEmptyWithin(QdRect deviceRect) const;
    // The smallest rectangle of `frame` holding the region, its device
    // points mapped to the frame by `deviceToFrame`: empty (all zero) for an
    // empty region, the square of ±kInfiniteExtent mapped to the frame for
    // the whole plane.
    QdRect boundsIn(QdMatrix deviceToFrame) const;
    QdRect deviceBounds() const { return boundsIn(QdMatrix{}); }

    // The shapes whose intersection the region is; none for the whole plane.
    const std::vector<std::shared_ptr<const QdRegionShape>>& shapes() const { return shapes_; }

private:
    explicit QdRegion(std::shared_ptr<const QdRegionShape> shape) : shapes_{std::move(shape)} {}

    std::vector<std::shared_ptr<const QdRegionShape>> shapes_;
};
