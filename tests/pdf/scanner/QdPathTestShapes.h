// Engine paths of simple shapes, for the scanner and image-kit tests.
#pragma once

#include "QdGeometry.h"
#include "QdPath.h"
#include "QdRef.h"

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
