#include "pdf/imagekit/QdPdfImageMerging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdNumber.h"
#include "foundation/QdPath.h"
#include "pdf/imagekit/QdPdfImageFile.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/imagekit/QdPdfRasterContext.h"
#include "pdf/imagekit/QdPdfShapePath.h"

namespace {

// Dash patterns longer than this are cut.
constexpr size_t kMaxDashCount = 64;

// A surface clipped to itself, drawing in page points under `scale`, its
// state saved; or null.
std::unique_ptr<QdDrawingSurface> pageSurface(const QdPdfRasterSize& size, QdMatrix scale) {
    std::unique_ptr<QdDrawingSurface> surface = QdPdfCreateRasterSurface(size);
    if (!surface) return nullptr;
    surface->intersectClip(
        QdRegion::fromRect({0, 0, static_cast<float>(surface->width()), static_cast<float>(surface->height())}));
    surface->concatTransform(scale);
    surface->save();
    return surface;
}

void finishDrawing(QdDrawingSurface& surface) {
    surface.resetClip();
    surface.restore();
}

// The rectangle in page points that an image item covers.
QdRect imageItemRect(const QdPdfImageFile& item) {
    return item.rotation != 0 ? boundingRectUnderMatrix({0, 0, 1, 1}, item.matrix) : item.frame();
}

QdRect unionOf(QdRect so, QdRect next) {
    return so.width > 0 ? rectUnion(so, next) : next;
}

// A colour component or opacity from 0 to 1 as a byte.
uint8_t toByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0)) return 0;
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

QdArgbColor argbColor(const QdColor* color, float opacity) {
    QdArgbColor argb;
    argb.alpha = toByte(opacity);
    if (color) {
        argb.red = toByte(color->red);
        argb.green = toByte(color->green);
        argb.blue = toByte(color->blue);
    }
    return argb;
}

// The dash array's lengths, in points, as the pen takes them: in whole
// pen widths, the nearest, at least one, so that a dash keeps its length
// on the page whatever the line's width. A dash of length 0 (a dot drawn
// with round caps) becomes a dot one pen width long; lengths all 0 draw a
// solid line, and so does a negative length, which the pen refuses.
std::vector<float> dashLengths(const QdObject* dashArray, float penWidth) {
    std::vector<float> lengths;
    const auto* array = dynamic_cast<const QdArray*>(dashArray);
    if (!array) return lengths;
    float total = 0;
    for (int32_t i = 0; i < array->count() && lengths.size() < kMaxDashCount; ++i) {
        const auto* number = dynamic_cast<const QdNumber*>(array->objectAtIndex(i));
        const float length = number ? static_cast<float>(number->value()) : 0.0f;
        total += std::fabs(length);
        lengths.push_back(penWidth > 0 && length >= 0 ? std::max(1.0f, std::round(length / penWidth)) : length);
    }
    if (!(total > 0)) lengths.clear();
    return lengths;
}

// A solid stroke is drawn at least a pixel wide, as the page's own renderer
// draws its thinnest lines: a trace of hairlines drawn thinner fades to a
// grey that shows nothing.
float thinnestLineWidth(QdMatrix transform) {
    const double scale = std::sqrt(
        std::fabs(static_cast<double>(transform.a) * transform.d - static_cast<double>(transform.b) * transform.c));
    return scale > 0 ? static_cast<float>(1.0 / scale) : 0.0f;
}

}  // namespace

QdString* QdPdfMergeImagesToImage(const QdArray* items, float width, float height, QdMatrix scale, QdRect* outRect,
                                  const char* name, const QdString* folder) {
    if (!items || items->count() < 2) return nullptr;
    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = pageSurface(size, scale);
    if (!surface) return nullptr;
    surface->setSmoothing(true);
    surface->setInterpolation(QdInterpolation::HighQuality);

    QdRect covered;
    for (QdObject* object : *items) {
        const auto* item = dynamic_cast<const QdPdfImageFile*>(object);
        if (!item) continue;
        covered = unionOf(covered, imageItemRect(*item));
        drawImageFileItem(item, surface.get());
    }
    finishDrawing(*surface);

    const QdRect rect = rectIntersection({0, 0, size.contextWidth, size.contextHeight}, covered);
    if (outRect) *outRect = rect;
    std::unique_ptr<QdBitmap> bitmap = QdPdfSurfaceBitmapCroppedTo(*surface, QdPdfPixelRectOfPageRect(rect, scale));
    if (!bitmap) return nullptr;
    char tail[32];
    snprintf(tail, sizeof tail, "_%dImagesMerged", static_cast<int>(items->count()));
    return QdPdfSaveImage(*bitmap, folder, name, "", tail, QdPdfImageFormat::PNG);
}

bool drawImageFileItem(const QdPdfImageFile* item, QdDrawingSurface* surface) {
    if (!surface || !item || !item->imagePath() || item->imagePath()->length() == 0) return false;
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(item->imagePath()->UTF8String());
    if (!bitmap) return false;
    if (item->flipped) bitmap->flipVertically();
    surface->save();
    if (item->rotation != 0) {
        surface->concatTransform(item->matrix);
        surface->drawBitmap(*bitmap, {0, 0, 1, 1}, item->opacity);
    } else {
        surface->drawBitmap(*bitmap, item->frame(), item->opacity);
    }
    surface->restore();
    return true;
}

QdString* QdPdfMergePathsToImage(const QdArray* items, float width, float height, QdMatrix scale,
                                 QdMatrix pageTransform, bool clipAndCrop, QdRect* outRect, const char* name,
                                 const QdString* folder) {
    if (!items || items->count() == 0) return nullptr;
    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = pageSurface(size, scale);
    if (!surface) return nullptr;

    QdRect covered;
    for (QdObject* object : *items) {
        const auto* item = dynamic_cast<const QdPdfShapePath*>(object);
        if (!item) continue;
        drawShapePathItem(item, surface.get(), pageTransform, clipAndCrop);
        covered = unionOf(covered, item->frame());
    }
    finishDrawing(*surface);

    QdRect rect = {0, 0, size.contextWidth, size.contextHeight};
    QdRect pixelRect;
    if (clipAndCrop) {
        rect = rectIntersection(rect, covered);
        pixelRect = QdPdfPixelRectOfPageRect(rect, scale);
    }
    if (outRect) *outRect = rect;
    std::unique_ptr<QdBitmap> bitmap = QdPdfSurfaceBitmapCroppedTo(*surface, pixelRect);
    if (!bitmap) return nullptr;
    return QdPdfSaveImage(*bitmap, folder, name, "", "_PathsMerged", QdPdfImageFormat::PNG);
}

void drawShapePathItem(const QdPdfShapePath* item, QdDrawingSurface* surface, QdMatrix pageTransform, bool applyClips) {
    if (!surface || !item || !item->path()) return;
    surface->save();
    if (applyClips && item->clipPaths() && item->clipPaths()->count() > 0) {
        QdPdfIntersectClipPaths(*surface, item->clipPaths(), pageTransform, nullptr);
        if (surface->isVisibleClipEmpty()) {
            surface->restore();
            return;
        }
    }
    if (item->opacity > 0) {
        std::unique_ptr<QdGraphicsPath> shape = GraphicsPathFromQdPath(item->path(), item->filled);
        surface->concatTransform(item->matrix);
        const float fillAlpha = item->fillOpacity * item->opacity;
        if (shape && item->filled && fillAlpha > 0) {
            surface->fillPath(*shape, QdBrush::solid(argbColor(item->fillColor(), fillAlpha)));
        }
        if (shape && item->stroked && item->strokeOpacity > 0) {
            // Dashes are measured in pen widths: a dashed line keeps its
            // width, and with it the length of its dashes.
            const std::vector<float> dashes = dashLengths(item->dashArray(), item->strokeWeight);
            const float width = dashes.empty() ? std::max(item->strokeWeight, thinnestLineWidth(surface->transform()))
                                               : item->strokeWeight;
            QdPen pen(QdBrush::solid(argbColor(item->strokeColor(), item->strokeOpacity * item->opacity)), width);
            pen.setDashPattern(dashes);
            surface->strokePath(*shape, pen);
        }
    }
    surface->restore();
}
