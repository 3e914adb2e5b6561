// Path and image runs made the way the page parser makes them, for tests of
// the layout steps that weigh pictures against text and against each other.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "QdArray.h"
#include "QdColor.h"
#include "QdDocxGeometryHelpers.h"
#include "QdDocxImageInfo.h"
#include "QdDocxPathInfo.h"
#include "QdDocxRunImage.h"
#include "QdDocxRunPath.h"
#include "QdPath.h"
#include "QdRGBA.h"
#include "QdRef.h"
#include "QdString.h"

// How a path is painted; unfilled and unstroked unless asked.
struct PathPaint {
    bool filled = false;
    QdRGBA fill{0, 0, 0, 255};
    bool stroked = false;
    QdRGBA stroke{0, 0, 0, 255};
    float lineWidth = 1.0f;
    float fillOpacity = 1.0f;
};

// Leaves `stroked` false, so makePathRun keeps the path's own box and gives the stroke colour as
// white.
inline PathPaint filledWith(QdRGBA colour) {
    PathPaint paint;
    paint.filled = true;
    paint.fill = colour;
    return paint;
}

// The line width matters beyond painting: makePathRun also uses it to give a flat line's box some
// thickness.
inline PathPaint strokedWith(QdRGBA colour, float lineWidth) {
    PathPaint paint;
    paint.stroked = true;
    paint.stroke = colour;
    paint.lineWidth = lineWidth;
    return paint;
}

// Three lines join the four corners and closePath supplies the last side, back to the start.
inline QdRef<QdPath> rectanglePath(QdRect rect) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(rect.x, rect.y);
    path->lineTo(rect.x + rect.width, rect.y);
    path->lineTo(rect.x + rect.width, rect.y + rect.height);
    path->lineTo(rect.x, rect.y + rect.height);
    path->closePath();
    return path;
}

// The path stays open. A horizontal or vertical line has a bounding box with no height or no
// width, the case makePathRun widens.
inline QdRef<QdPath> linePath(float x0, float y0, float x1, float y1) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(x0, y0);
    path->lineTo(x1, y1);
    return path;
}

inline QdRef<QdColor> colorOf(const QdRGBA& rgba) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(rgba.red, rgba.green, rgba.blue, rgba.alpha));
}

// The run of the path painted so, drawn at `z`: its description box is the
// path's box, widened to the line width across a thin stroke.
inline QdRef<QdDocxRunPath> makePathRun(const QdPath* path, const PathPaint& paint, int32_t z) {
    QdRect box = path->boundingBox();
    // A vertical line at x 50 stroked 2 wide has a box of width 0; it becomes x 49, width 2,
    // centred on the line. Filled-only paths keep their box however thin.
    if (paint.stroked && box.width < 0.0001f) {
        box.x -= paint.lineWidth / 2;
        box.width = paint.lineWidth;
    } else if (paint.stroked && box.height < 0.0001f) {
        // Reached only when the width was not widened, so a stroke with no extent either way gains
        // width but keeps its height of 0.
        box.y -= paint.lineWidth / 2;
        box.height = paint.lineWidth;
    }
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    info->filled = paint.filled;
    info->stroked = paint.stroked;
    info->lineWidth = paint.lineWidth;
    // Both colours are set whatever the paint; the `filled` and `stroked` flags, not the white,
    // tell that a paint is absent.
    info->setFillColor(colorOf(paint.filled ? paint.fill : QdRGBA{255, 255, 255, 255}).get());
    info->setStrokeColor(colorOf(paint.stroked ? paint.stroke : QdRGBA{255, 255, 255, 255}).get());
    info->setFillOpacity(paint.fillOpacity);
    info->setStrokeOpacity(1.0f);

    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    run->zIndex = run->firstZIndex = z;
    run->drawingOrder = z;
    run->setPictInfo(info.get());
    run->updateFrame();
    run->setPath(path);
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path));
    run->setPoints(points.get());
    return run;
}

inline QdRef<QdDocxRunPath> makeRectangleRun(QdRect rect, const PathPaint& paint, int32_t z) {
    // The temporary path lives until the full expression ends, so the raw pointer stays valid
    // throughout makePathRun.
    return makePathRun(rectanglePath(rect).get(), paint, z);
}

// The length passed is in bytes, not characters, so a UTF-8 letter outside ASCII counts more than
// once.
inline QdRef<QdString> stringOf(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString())->initWithBytes(static_cast<int32_t>(text.size()), text.c_str()));
}

// The run of an image file shown upright in `box`, drawn at `z`.
inline QdRef<QdDocxRunImage> makeImageRun(const std::string& file, QdRect box, int32_t z, float opacity = 1.0f) {
    QdRef<QdDocxImageInfo> info = QdRef<QdDocxImageInfo>::adopt(new QdDocxImageInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    // Maps the unit square onto the box with no rotation or skew: for x 10, y 20, width 30, height
    // 40, corner (1, 1) lands on (40, 60).
    info->transform = {box.width, 0, 0, box.height, box.x, box.y};
    info->opacity = opacity;
    // The cast drops the fraction, so 12.7 gives 12, and a side below one point still gets one
    // pixel.
    info->pixelWidth = std::max(1, static_cast<int32_t>(box.width));
    info->pixelHeight = std::max(1, static_cast<int32_t>(box.height));
    // The ID comes from `z` alone and matches the run's own `imageID` below; two images made with
    // the same `z` share it.
    info->setImageID(stringOf("Im" + std::to_string(z)).get());
    // Keeps what follows the last slash: "media/a.png" gives "a.png". Without a slash, npos + 1
    // wraps to 0 and the whole name is kept.
    info->setFileName(stringOf(file.substr(file.find_last_of('/') + 1)).get());

    QdRef<QdDocxRunImage> run = QdRef<QdDocxRunImage>::adopt(new QdDocxRunImage());
    run->zIndex = run->firstZIndex = z;
    run->drawingOrder = z;
    run->imageID = stringOf("Im" + std::to_string(z));
    // The run keeps the path as given, while the info holds only the file name.
    run->imageFile = stringOf(file);
    run->setPictInfo(info.get());
    return run;
}
