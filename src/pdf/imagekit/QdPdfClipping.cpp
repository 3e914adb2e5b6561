/*
 * Cuts an image or tests a path against clip paths on a raster of the page. Both functions first
 * ask the cheap visibility test, which can settle the answer before a raster exists. Otherwise
 * they intersect the clip paths on a surface and read the clip's bounds back in page points. The
 * image function then draws, crops and saves; the path function only compares rectangles and draws
 * nothing.
 */
#include "pdf/imagekit/QdPdfClipping.h"

#include <cmath>

#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/imagekit/QdPdfRasterContext.h"
#include "platform/QdDrawingSurface.h"

namespace {

bool hasClipPaths(const QdArray* clipPaths) {
    return clipPaths && clipPaths->count() > 0;
}

// The clip's bounds in page points, widened to whole points; the context
// when there are no clip paths.
QdRect clipBoundsInPoints(const QdDrawingSurface& surface, const QdArray* clipPaths, const QdPdfRasterSize& size) {
    // Position is rounded and size rounded up: bounds of {10.4, 20.6, 30.2, 5} become {10, 21, 31,
    // 5}.
    if (!hasClipPaths(clipPaths)) return {0, 0, size.contextWidth, size.contextHeight};
    const QdRect bounds = surface.clipBounds();
    return {std::round(bounds.x), std::round(bounds.y), std::ceil(bounds.width), std::ceil(bounds.height)};
}

// Gives the caller a reference of its own, so that the original path is released just like the
// path of a new file. Null stays null.
QdString* retained(const QdString* path) {
    return path ? static_cast<QdString*>(const_cast<QdString*>(path)->retain()) : nullptr;
}

}  // namespace

QdString* QdPdfClipImageInContextSize(float width, float height, const QdString* imagePath, QdMatrix scale,
                                      QdMatrix pageTransform, QdMatrix imageMatrix, QdRect contentRect,
                                      const QdArray* clipPaths, QdRect* outRect, QdSize* outPixelSize, const char* name,
                                      const QdString* folder) {
    bool allRectangles = false;
    bool noClipNeeded = false;
    if (!QdPdfClipIsContentVisibleInClipContext(width, height, pageTransform, clipPaths, contentRect, &allRectangles,
                                                &noClipNeeded)) {
        return nullptr;
    }
    if (noClipNeeded || !imagePath) return retained(imagePath);

    std::unique_ptr<QdBitmap> image = QdBitmap::load(imagePath->UTF8String());
    if (!image) return retained(imagePath);
    image->flipVertically();

    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = QdPdfCreateRasterSurface(size);
    if (!surface) return retained(imagePath);
    surface->setSmoothing(true);
    surface->setInterpolation(QdInterpolation::HighQuality);
    // The scale is set before save, so the clip paths and every bound read below are in page
    // points.
    surface->concatTransform(scale);
    surface->save();

    // The clip has to be in place, and its bounds read, before imageMatrix joins the transform;
    // after that the surface's units are no longer page points.
    QdPdfIntersectClipPaths(*surface, clipPaths, pageTransform, &allRectangles);
    const QdRect clipBounds = clipBoundsInPoints(*surface, clipPaths, size);
    if (surface->isVisibleClipEmpty()) return retained(imagePath);
    // Bounds describe the clip fully only when it is made of rectangles. A curved clip could hold
    // the box within its bounds and still cut it.
    if (allRectangles && rectContainsRect(clipBounds, contentRect)) return retained(imagePath);

    surface->concatTransform(imageMatrix);
    surface->drawBitmap(*image, {0, 0, 1, 1});
    surface->resetClip();
    surface->restore();

    // The clip may reach past the page: on a page 612 × 792, a clip of {600, 700, 50, 50} covers
    // {600, 700, 12, 50}.
    const QdRect covered = rectIntersection({0, 0, size.contextWidth, size.contextHeight}, clipBounds);
    const QdRect pixelRect = QdPdfPixelRectOfPageRect(covered, scale);
    const QdRect whole = {0, 0, static_cast<float>(surface->width()), static_cast<float>(surface->height())};
    // The negated test also catches a width that is not a number. A crop of the entire raster
    // keeps the original file.
    if (!(pixelRect.width > 0) || isRectFEqual(pixelRect, whole)) return retained(imagePath);
    std::unique_ptr<QdBitmap> clipped = QdPdfSurfaceBitmapCroppedTo(*surface, pixelRect);
    if (!clipped) return retained(imagePath);

    QdString* path = QdPdfSaveImage(*clipped, folder, name, "Clipped", "_Clip", QdPdfImageFormat::PNG);
    if (!path) return nullptr;
    // Written only once the new file is saved; on every other return the caller's values stand.
    if (outRect) *outRect = covered;
    if (outPixelSize) *outPixelSize = {static_cast<float>(clipped->width()), static_cast<float>(clipped->height())};
    return path;
}

// Answers the caller's own pointer without adding a reference, unlike the image function.
QdPath* QdPdfClipPathInContextSize(float width, float height, QdPath* path, float lineWidth, QdMatrix scale,
                                   QdMatrix pageTransform, const QdArray* clipPaths, QdRect* outRect) {
    if (!path) return nullptr;
    // For a stroke 2 wide, an upright line at x = 100 with a box of width 0 gets x = 98 and width
    // 4.01.
    QdRect box = path->boundingBox();
    // A hairline still covers its stroke.
    if (box.width < lineWidth) box = rectInset({box.x, box.y, 0.01f, box.height}, -lineWidth, 0);
    if (box.height < lineWidth) box = rectInset({box.x, box.y, box.width, 0.01f}, 0, -lineWidth);

    bool allRectangles = false;
    bool noClipNeeded = false;
    if (!QdPdfClipIsContentVisibleInClipContext(width, height, pageTransform, clipPaths, box, &allRectangles,
                                                &noClipNeeded)) {
        return nullptr;
    }
    if (noClipNeeded) return path;

    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = QdPdfCreateRasterSurface(size);
    if (!surface) return nullptr;
    // Page points under the scale, mirrored within the raster.
    surface->concatTransform(multiplyMatrices(scale, {1, 0, 0, -1, 0, static_cast<float>(surface->height())}));
    surface->save();
    QdPdfIntersectClipPaths(*surface, clipPaths, pageTransform, &allRectangles);
    const QdRect clipBounds = clipBoundsInPoints(*surface, clipPaths, size);

    // The order matters: an empty clip keeps the path, while a clip that has area but none of it
    // on the raster drops it.
    if (surface->isClipEmpty()) return path;
    if (surface->isVisibleClipEmpty()) return nullptr;
    if (allRectangles && rectContainsRect(clipBounds, box)) return path;

    // The margin keeps paths just beside the clip: {10, 10, 100, 50} grows to {8, 8, 104, 54}, so
    // a box starting at x = 111 still counts as visible.
    const QdRect grown = rectInset(clipBounds, -2, -2);
    if (outRect) *outRect = grown;
    if (!rectContainsRect(grown, box) && !rectsIntersect(grown, box)) return nullptr;
    return path;
}
