// The page-sized raster on which the image kit draws what WordprocessingML
// cannot express (clipped images, pattern and shading fills, merged images
// and shapes): its size from the page and the scale matrix, the clip paths
// it is drawn under, and the crop of the result to the rectangle it covers.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/QdGeometry.h"
#include "platform/QdBitmap.h"
#include "platform/QdDrawingSurface.h"

class QdArray;

// The largest side, in pixels, of any raster the kit draws on.
constexpr int64_t kQdPdfMaxRasterSide = 65535;

struct QdPdfRasterSize {
    // The page rounded up to whole points.
    float contextWidth = 0;
    float contextHeight = 0;
    // The raster in pixels: the context under the scale matrix, rounded up.
    int64_t surfaceWidth = 0;
    int64_t surfaceHeight = 0;
};

// The context and raster size of a page of width × height points drawn
// under `scale`.
QdPdfRasterSize QdPdfMeasureRaster(float width, float height, QdMatrix scale);

// A transparent surface of the raster size. Null when a side is below 1 or
// exceeds kQdPdfMaxRasterSide, or the area QdBitmap::kMaxPixels: nothing is
// allocated for such sizes.
std::unique_ptr<QdDrawingSurface> QdPdfCreateRasterSurface(const QdPdfRasterSize& size);

// Intersects the surface's clip with each clip path (QdPath items, or null
// for none) in order, mapped into page points by its own transform followed
// by `pageTransform`, under its own fill rule; a path whose mapped box has
// no area is skipped. `outAllRectangles`, when given, tells whether every
// path is an axis-aligned rectangle (within 0.1).
void QdPdfIntersectClipPaths(QdDrawingSurface& surface, const QdArray* clipPaths, QdMatrix pageTransform,
                             bool* outAllRectangles);

// The part of `area` (page points) that the clip paths can leave visible:
// `area` intersected with the box of each path, mapped as above.
QdRect QdPdfClipPathsBox(const QdArray* clipPaths, QdMatrix pageTransform, QdRect area);

// A BGRA32 copy of the bitmap's pixels inside `pixelRect` (cut to the
// bitmap first), unscaled; a fractional edge leaves transparent white.
// Null when nothing of the rectangle lies on the bitmap.
std::unique_ptr<QdBitmap> QdPdfCropBitmapToRect(const QdBitmap& bitmap, QdRect pixelRect);

// The pixel rectangle of `pageRect` (page points) under `scale`, made
// integral.
QdRect QdPdfPixelRectOfPageRect(QdRect pageRect, QdMatrix scale);

// The whole device pixels that painting the shape (world space) can touch:
// the box of its points, grown by `margin` world units for a stroke, within
// the surface and the clip's bounds; no width when nothing can show.
QdRect QdPdfPaintableArea(const QdDrawingSurface& surface, const QdGraphicsPath& shape, float margin);

// The surface's pixels, cropped to `pixelRect` when that has positive width
// and height and is not the whole surface. Null when memory runs out.
std::unique_ptr<QdBitmap> QdPdfSurfaceBitmapCroppedTo(const QdDrawingSurface& surface, QdRect pixelRect);
