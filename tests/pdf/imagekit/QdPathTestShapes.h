// Engine paths of simple shapes, for the scanner and image-kit tests.
#pragma once

#include "foundation/QdGeometry.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"

// The rectangle as one closed subpath, with `transform` as its transform.
inline QdRef<QdPath> rectanglePath(float x, float y, float width, float height, QdMatrix transform = {}) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    path->moveTo(x, y);
    path->lineTo(x + width, y);
    path->lineTo(x + width, y + height);
    path->lineTo(x, y + height);
    path->closePath();
    path->transform = transform;
    return path;
}

// A circle of four cubic arcs around (cx, cy).
inline QdRef<QdPath> circlePath(float cx, float cy, float r) {
    const float k = 0.5523f * r;
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    path->moveTo(cx + r, cy);
    path->curveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    path->curveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    path->curveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    path->curveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    path->closePath();
    return path;
}

// An open segment from (x0, y0) to (x1, y1).
inline QdRef<QdPath> linePath(float x0, float y0, float x1, float y1) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath);
    path->moveTo(x0, y0);
    path->lineTo(x1, y1);
    return path;
}
