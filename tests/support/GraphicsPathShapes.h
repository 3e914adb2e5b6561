// Rectangles and circles as drawing paths, for the drawing tests.
#pragma once

#include "platform/QdGraphicsPath.h"

// The rectangle as one closed figure, clockwise on a y-down page; `reversed`
// runs it the other way.
inline void addRectFigure(QdGraphicsPath& path, float x, float y, float width, float height, bool reversed = false) {
    QdPoint corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    path.startFigure();
    for (int i = 0; i < 3; ++i) {
        if (reversed) {
            path.addLine(corners[3 - i], corners[2 - i]);
        } else {
            path.addLine(corners[i], corners[i + 1]);
        }
    }
    path.closeFigure();
}

inline QdGraphicsPath rectPath(float x, float y, float width, float height,
                               QdGraphicsFillMode mode = QdGraphicsFillMode::Winding) {
    QdGraphicsPath path(mode);
    addRectFigure(path, x, y, width, height);
    return path;
}

// Four Bézier quarters, each within 0.03% of the radius of the circle.
inline QdGraphicsPath circlePath(float cx, float cy, float r) {
    const float k = 0.5522847f * r;
    QdGraphicsPath path(QdGraphicsFillMode::Winding);
    path.addBezier({cx + r, cy}, {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r});
    path.addBezier({cx, cy + r}, {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy});
    path.addBezier({cx - r, cy}, {cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r});
    path.addBezier({cx, cy - r}, {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy});
    path.closeFigure();
    return path;
}
