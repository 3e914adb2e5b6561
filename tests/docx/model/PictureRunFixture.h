// What the picture tests build from: a path through points, a bare image
// run (a box and nothing more) for the tests that place, copy, write or
// merge image runs, and the owned strings they carry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "docx/model/QdDocxImageInfo.h"
#include "docx/model/QdDocxRunImage.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

// A path through the points, in page points; `close` closes it.
inline QdRef<QdPath> pathThrough(const std::vector<QdPoint>& points, bool close = false) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path->moveTo(points[i].x, points[i].y);
        } else {
            path->lineTo(points[i].x, points[i].y);
        }
    }
    if (close) path->closePath();
    return path;
}

inline QdRef<QdString> stringOf(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString())->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

// An image run whose picture stands in `box`, upright, with no file.
inline QdRef<QdDocxRunImage> imageRunIn(QdRect box) {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage());
    run->setPictInfo(info.get());
    return run;
}
