/*
 * Gives a page raster its size and surface, narrows its clip before painting, and cuts the painted
 * pixels out afterwards. Measured sizes feed the surface's creation, which refuses unusable ones
 * with null. Clip paths are mapped onto the page first, then either intersected into the surface's
 * clip or reduced to bounding boxes that only shrink a rectangle. Pixel rectangles, from a page
 * rectangle or from a shape and the current clip, choose what is read back. No state is kept
 * between calls except in the surface itself.
 */
#include "pdf/imagekit/QdPdfRasterContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "pdf/imagekit/QdPdfPathConversion.h"

namespace {

// In page points, because the rectangle test runs on the path after it has been mapped.
constexpr float kRectangleTolerance = 0.1f;

// The clip path in page points: its own transform, then the page's.
QdRef<QdPath> clipPathOnPage(const QdPath* clipPath, QdMatrix pageTransform) {
    const QdMatrix m = multiplyMatrices(clipPath->transform, pageTransform);
    return QdRef<QdPath>::adopt(clipPath->transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
}

}  // namespace

// The page is rounded up before scaling, so 595.3 × 841.9 at scale 2 becomes a context of 596 ×
// 842 and a raster of 1192 × 1684, not 1191 wide. The translation of the scale matrix plays no
// part, and an extent that comes out negative, as under a flip, ends as 0.
QdPdfRasterSize QdPdfMeasureRaster(float width, float height, QdMatrix scale) {
    QdPdfRasterSize size;
    size.contextWidth = std::ceil(width);
    size.contextHeight = std::ceil(height);
    const float surfaceWidth = std::ceil(size.contextWidth * scale.a + size.contextHeight * scale.c);
    const float surfaceHeight = std::ceil(size.contextWidth * scale.b + size.contextHeight * scale.d);
    // Anything beyond the largest raster is refused alike, so the float is
    // clamped before it becomes an integer (NaN counts as nothing).
    constexpr float kBeyond = static_cast<float>(kQdPdfMaxRasterSide + 1);
    // The clamp value 65536 is exact as a float and still above the limit, so a width of 70000 is
    // refused later instead of shrinking to an allowed one.
    size.surfaceWidth = surfaceWidth >= 1 ? static_cast<int64_t>(std::fmin(surfaceWidth, kBeyond)) : 0;
    size.surfaceHeight = surfaceHeight >= 1 ? static_cast<int64_t>(std::fmin(surfaceHeight, kBeyond)) : 0;
    return size;
}

std::unique_ptr<QdDrawingSurface> QdPdfCreateRasterSurface(const QdPdfRasterSize& size) {
    const int64_t width = size.surfaceWidth;
    const int64_t height = size.surfaceHeight;
    if (width < 1 || height < 1) return nullptr;
    if (width > kQdPdfMaxRasterSide || height > kQdPdfMaxRasterSide || width * height > QdBitmap::kMaxPixels) {
        return nullptr;
    }
    return QdDrawingSurface::create(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void QdPdfIntersectClipPaths(QdDrawingSurface& surface, const QdArray* clipPaths, QdMatrix pageTransform,
                             bool* outAllRectangles) {
    bool allRectangles = true;
    const int32_t count = clipPaths ? clipPaths->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* clipPath = dynamic_cast<QdPath*>(clipPaths->objectAtIndex(i));
        if (!clipPath) continue;
        QdRef<QdPath> pagePath = clipPathOnPage(clipPath, pageTransform);
        if (!pagePath) continue;
        // Tested before the area check below, so a skipped path can still clear the flag; with no
        // paths at all it stays true.
        if (!pagePath->isRectangle(kRectangleTolerance)) allRectangles = false;
        const QdRect box = pagePath->boundingBox();
        if (!(box.width > 0 && box.height > 0)) continue;
        // The conversion ignores a path's transform, which is why it gets the mapped copy and not
        // the stored clip path.
        if (std::unique_ptr<QdGraphicsPath> shape = GraphicsPathFromQdPath(pagePath.get(), true)) {
            surface.intersectClip(*shape);
        }
    }
    if (outAllRectangles) *outAllRectangles = allRectangles;
}

// Bounding boxes make this an upper limit: a round clip counts as its full box. An area of 0, 0,
// 100 × 100 under a box at 20, 10 of 50 × 200 leaves 20, 10, 50 × 90.
QdRect QdPdfClipPathsBox(const QdArray* clipPaths, QdMatrix pageTransform, QdRect area) {
    const int32_t count = clipPaths ? clipPaths->count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* clipPath = dynamic_cast<QdPath*>(clipPaths->objectAtIndex(i));
        if (!clipPath) continue;
        QdRef<QdPath> pagePath = clipPathOnPage(clipPath, pageTransform);
        if (pagePath) area = rectIntersection(area, pagePath->boundingBox());
    }
    return area;
}

std::unique_ptr<QdBitmap> QdPdfCropBitmapToRect(const QdBitmap& bitmap, QdRect pixelRect) {
    const QdRect whole = {0, 0, static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height())};
    const QdRect r = rectIntersection(whole, pixelRect);
    const auto width = static_cast<int64_t>(r.width);
    const auto height = static_cast<int64_t>(r.height);
    if (width < 1 || height < 1) return nullptr;
    std::unique_ptr<QdBitmap> crop =
        QdBitmap::create(static_cast<int32_t>(width), static_cast<int32_t>(height), QdPixelFormat::BGRA32);
    if (!crop) return nullptr;
    crop->fill(255, 255, 255, 0);
    // Rows and columns of the source that the crop shows, whole pixels.
    const auto left = static_cast<int32_t>(std::ceil(r.x));
    const auto top = static_cast<int32_t>(std::ceil(r.y));
    const int32_t columns = std::min<int32_t>(crop->width(), bitmap.width() - left);
    const int32_t rows = std::min<int32_t>(crop->height(), bitmap.height() - top);
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* source = bitmap.row(top + y) + static_cast<size_t>(left) * bitmap.bytesPerPixel();
        uint8_t* target = crop->row(y);
        if (bitmap.format() == QdPixelFormat::BGRA32) {
            memcpy(target, source, static_cast<size_t>(columns) * 4);
            continue;
        }
        // Any other format is read as three bytes a pixel in the same channel order, and its
        // pixels become opaque.
        for (int32_t x = 0; x < columns; ++x) {
            memcpy(target + x * 4, source + x * 3, 3);
            target[x * 4 + 3] = 255;
        }
    }
    return crop;
}

// Mapping comes before rounding, since an error made in page points would grow with the scale. The
// result may reach past the raster; the cropping functions cut it.
QdRect QdPdfPixelRectOfPageRect(QdRect pageRect, QdMatrix scale) {
    return rectIntegral(boundingRectUnderMatrix(pageRect, scale));
}

QdRect QdPdfPaintableArea(const QdDrawingSurface& surface, const QdGraphicsPath& shape, float margin) {
    const QdMatrix m = surface.transform();
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const QdGraphicsFigure& figure : shape.figures()) {
        // A NaN coordinate loses each comparison and leaves the box as it was. A shape without
        // points keeps the infinite start values, which fail the test at the end.
        for (const QdPoint p : figure.points) {
            const double x = double(m.a) * p.x + double(m.c) * p.y + m.tx;
            const double y = double(m.b) * p.x + double(m.d) * p.y + m.ty;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    // A margin of world units is at most this long in device pixels.
    const double grow =
        std::fabs(margin) * std::sqrt(double(m.a) * m.a + double(m.b) * m.b + double(m.c) * m.c + double(m.d) * m.d);
    // The growth is generous: at a uniform scale of 2 a margin of 3 adds about 8.5 pixels, not 6.
    const QdRect clip = surface.clip().deviceBounds();
    left = std::max({left - grow, 0.0, double(clip.x)});
    top = std::max({top - grow, 0.0, double(clip.y)});
    right = std::min({right + grow, double(surface.width()), double(clip.x) + clip.width});
    bottom = std::min({bottom + grow, double(surface.height()), double(clip.y) + clip.height});
    // NaN fails these too.
    if (!(right > left && bottom > top)) return {};
    // Rounded outwards last, so partly covered pixels count: edges 10.3 and 20.1 give x 10 and
    // width 11.
    left = std::floor(left);
    top = std::floor(top);
    return {float(left), float(top), float(std::ceil(right) - left), float(std::ceil(bottom) - top)};
}

std::unique_ptr<QdBitmap> QdPdfSurfaceBitmapCroppedTo(const QdDrawingSurface& surface, QdRect pixelRect) {
    const QdRect whole = {0, 0, static_cast<float>(surface.width()), static_cast<float>(surface.height())};
    // An empty rectangle means the whole surface here, so a caller must check for an empty
    // paintable area before passing it on.
    if (!(pixelRect.width > 0 && pixelRect.height > 0) || isRectFEqual(pixelRect, whole)) return surface.toBitmap();
    // A crop of whole pixels is read from the surface alone: a fill covers
    // a small part of the page, and the whole page need not be converted.
    const QdRect r = rectIntersection(whole, pixelRect);
    // The cut rectangle is tested, not the one asked for: x -0.5 with width 20.5 becomes 0 and 20
    // and still takes this direct path.
    if (r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
        r.height == std::floor(r.height)) {
        if (r.width < 1 || r.height < 1) return nullptr;
        return surface.toBitmap(static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), static_cast<int32_t>(r.width),
                                static_cast<int32_t>(r.height));
    }
    std::unique_ptr<QdBitmap> bitmap = surface.toBitmap();
    if (!bitmap) return nullptr;
    return QdPdfCropBitmapToRect(*bitmap, pixelRect);
}
