// QdGraphicsPath: the drawing library's path as the image kit builds it:
// figures of straight and cubic Bézier segments, each open or closed, and
// one fill mode for the whole path. It only holds the geometry; the image
// kit hands it to the rasteriser.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/QdGeometry.h"

enum class QdGraphicsFillMode {
    // Even-odd.
    Alternate,
    // Non-zero winding.
    Winding,
};

enum class QdGraphicsPointKind : uint8_t {
    // The first point of a figure.
    Start,
    // A straight segment ends here.
    Line,
    // One of the three points (two controls, end) of a cubic segment.
    Bezier,
};

struct QdGraphicsFigure {
    std::vector<QdPoint> points;
    std::vector<QdGraphicsPointKind> kinds;
    bool closed = false;
};

class QdGraphicsPath {
public:
    explicit QdGraphicsPath(QdGraphicsFillMode fillMode) : fillMode_(fillMode) {}

    QdGraphicsFillMode fillMode() const { return fillMode_; }
    const std::vector<QdGraphicsFigure>& figures() const { return figures_; }

    // The next segment begins a new figure; the current one stays open.
    void startFigure() { figureOpen_ = false; }
    // A segment from `from` to `to`. Inside an open figure whose last point
    // is not `from`, a straight segment joins them first.
    void addLine(QdPoint from, QdPoint to);
    void addBezier(QdPoint from, QdPoint control1, QdPoint control2, QdPoint to);
    // Closes the open figure; nothing without one.
    void closeFigure();
    bool hasOpenFigure() const { return figureOpen_; }
    // The last point added; false for an empty path.
    bool lastPoint(QdPoint& point) const;

private:
    // The figure that a segment starting at `from` extends.
    QdGraphicsFigure& figureFrom(QdPoint from);

    QdGraphicsFillMode fillMode_;
    std::vector<QdGraphicsFigure> figures_;
    bool figureOpen_ = false;
};
