#include "QdPdfPatternPainting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GfxAxialShading.h"
#include "GfxShadingPattern.h"
#include "GfxTilingPattern.h"
#include "PdfDictionaryObject.h"
#include "PdfPath.h"
#include "QdArray.h"
#include "QdDrawingSurface.h"
#include "QdPath.h"
#include "QdPdfImageExport.h"
#include "QdPdfImageKitFiles.h"
#include "QdPdfPathConversion.h"
#include "QdPdfRasterContext.h"
#include "QdRef.h"
#include "QdString.h"
#include "Stream.h"

namespace {

// A pen of this width strokes a path with a tiling pattern.
constexpr float kPatternPenWidth = 5.0f;
// Colour stops sampled along an axial shading.
constexpr size_t kAxialColorStops = 256;

QdMatrix toQdMatrix(const PdfMatrix& m) {
    return matrixFromDoubles(m.data());
}

// The pattern's Matrix: pattern space into the space it is used in.
QdMatrix patternMatrix(const GfxPattern& pattern) {
    if (const auto* tiling = dynamic_cast<const GfxTilingPattern*>(&pattern)) return toQdMatrix(tiling->getMatrix());
    if (const auto* shading = dynamic_cast<const GfxShadingPattern*>(&pattern)) {
        return toQdMatrix(shading->getMatrix());
    }
    return {1, 0, 0, 1, 0, 0};
}

uint8_t componentByte(GfxColorComp c) {
    return static_cast<uint8_t>(std::clamp<int64_t>((static_cast<int64_t>(c) * 255 + 32768) >> 16, 0, 255));
}

QdArgbColor opaqueColor(const GfxColorSpace& colorSpace, const GfxColor& color) {
    GfxRGB rgb;
    colorSpace.toRGB(color, rgb);
    QdArgbColor argb;
    argb.red = componentByte(rgb.r);
    argb.green = componentByte(rgb.g);
    argb.blue = componentByte(rgb.b);
    return argb;
}

// The path's subpaths mapped by `m`, every figure closed; null when nothing
// of two points or more is left.
std::unique_ptr<QdGraphicsPath> shapeUnder(const PdfPath* pdfPath, QdMatrix m, QdRect* outBox) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(pdfPath, true));
    if (!path) return nullptr;
    QdRef<QdPath> mapped = QdRef<QdPath>::adopt(path->transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
    if (!mapped) return nullptr;
    if (outBox) *outBox = mapped->boundingBox();
    return GraphicsPathFromQdPath(mapped.get(), true);
}

std::unique_ptr<QdGraphicsPath> rectangleShape(QdRect r) {
    auto shape = std::make_unique<QdGraphicsPath>(QdGraphicsFillMode::Winding);
    const QdPoint corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    for (int i = 0; i < 3; ++i) shape->addLine(corners[i], corners[i + 1]);
    shape->closeFigure();
    return shape;
}

// The surface drawing in page points under `scale`, with the state saved,
// or null.
std::unique_ptr<QdDrawingSurface> fillSurface(const QdPdfRasterSize& size, QdMatrix scale) {
    std::unique_ptr<QdDrawingSurface> surface = QdPdfCreateRasterSurface(size);
    if (!surface) return nullptr;
    surface->setSmoothing(false);
    surface->setInterpolation(QdInterpolation::NearestNeighbor);
    surface->concatTransform(scale);
    surface->save();
    return surface;
}

QdRect roundedClipBounds(const QdDrawingSurface& surface) {
    const QdRect bounds = surface.clipBounds();
    return {std::round(bounds.x), std::round(bounds.y), std::ceil(bounds.width), std::ceil(bounds.height)};
}

// The surface's pixels inside `covered` (page points) saved under the tail.
QdString* saveCovered(const QdDrawingSurface& surface, QdRect covered, QdMatrix scale, const char* name,
                      const char* defaultName, const char* tail, const QdString* folder) {
    std::unique_ptr<QdBitmap> bitmap = QdPdfSurfaceBitmapCroppedTo(surface, QdPdfPixelRectOfPageRect(covered, scale));
    if (!bitmap) return nullptr;
    return QdPdfSaveImage(*bitmap, folder, name, defaultName, tail, QdPdfImageFormat::PNG);
}

// A linear gradient in world space equal to the axis (start, end) of
// pattern space seen through `toWorld`: the colour stays constant along the
// lines that `toWorld` makes of the lines across the axis, which a skewing
// map does not keep at right angles to the mapped axis.
bool worldAxis(QdMatrix toWorld, QdPoint start, QdPoint end, QdPoint& worldStart, QdPoint& worldEnd) {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double det = static_cast<double>(toWorld.a) * toWorld.d - static_cast<double>(toWorld.b) * toWorld.c;
    const double lengthSquared = dx * dx + dy * dy;
    if (!(std::fabs(det) > 1e-12) || !(lengthSquared > 0)) return false;
    // The parameter's gradient in world space.
    const double gx = (toWorld.d * dx - toWorld.b * dy) / det / lengthSquared;
    const double gy = (-toWorld.c * dx + toWorld.a * dy) / det / lengthSquared;
    const double gradientSquared = gx * gx + gy * gy;
    if (!(gradientSquared > 0) || !std::isfinite(gradientSquared)) return false;
    worldStart = transformPoint(toWorld, start.x, start.y);
    worldEnd = {static_cast<float>(worldStart.x + gx / gradientSquared),
                static_cast<float>(worldStart.y + gy / gradientSquared)};
    return std::isfinite(worldEnd.x) && std::isfinite(worldEnd.y);
}

// The shading's colours at evenly spaced places of its domain, opaque:
// enough stops that a stitched or non-linear function keeps its colours.
std::vector<QdGradientStop> axialColorStops(const GfxAxialShading& axial) {
    std::vector<QdGradientStop> stops(kAxialColorStops);
    const double t0 = axial.getT0(), t1 = axial.getT1();
    for (size_t i = 0; i < stops.size(); ++i) {
        const double offset = static_cast<double>(i) / (stops.size() - 1);
        GfxColor color;
        axial.colorAt(t0 + (t1 - t0) * offset, color);
        stops[i] = {offset, opaqueColor(axial.getColorSpace(), color)};
    }
    return stops;
}

}  // namespace

void QdPdfFillPathWithAxialShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading,
                                   QdMatrix toWorld) {
    const auto* axial = dynamic_cast<const GfxAxialShading*>(&shading);
    if (!axial) return;
    const QdPoint start{static_cast<float>(axial->getX0()), static_cast<float>(axial->getY0())};
    const QdPoint end{static_cast<float>(axial->getX1()), static_cast<float>(axial->getY1())};
    if (std::fabs(end.x - start.x) < 0.01f && std::fabs(end.y - start.y) < 0.01f) return;
    QdPoint worldStart, worldEnd;
    if (!worldAxis(toWorld, start, end, worldStart, worldEnd)) return;
    surface.fillPath(shape, QdBrush::linearGradient(worldStart, worldEnd, axialColorStops(*axial),
                                                    axial->getExtendStart(), axial->getExtendEnd()));
}

void QdPdfFillPathWithShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading,
                              QdMatrix toWorld) {
    if (shading.getType() == 2) QdPdfFillPathWithAxialShading(surface, shape, shading, toWorld);
}

void QdPDFPatternTiling(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                        QdMatrix toWorld, bool stroke, const char* name, const QdString* folder) {
    const auto* tiling = dynamic_cast<const GfxTilingPattern*>(&pattern);
    if (!tiling) return;
    const PdfDictionaryObject* resources = tiling->getResources().dictionaryValue();
    if (!resources) return;
    PdfObjectValue xObjects;
    resources->valueForKey("XObject", xObjects);
    const PdfDictionaryObject* images = xObjects.dictionaryValue();
    if (!images) return;

    QdRef<QdString> tilePath;
    for (int i = 0; i < images->count(); ++i) {
        PdfObjectValue xObject;
        images->valueAt(i, xObject);
        Stream* stream = xObject.streamValue();
        PdfDictionaryObject* dictionary = stream ? stream->streamDict() : nullptr;
        if (!dictionary) continue;
        PdfObjectValue subtype;
        dictionary->valueForKey("Subtype", subtype);
        if (!subtype.isName("Image")) continue;
        if (QdString* exported = ExportPDFImageXObjectToImage(stream, name, folder)) {
            tilePath = QdRef<QdString>::adopt(exported);
        }
    }
    if (!tilePath) return;
    std::shared_ptr<QdBitmap> tile = QdBitmap::load(tilePath->UTF8String());
    if (!tile) return;
    tile->flipVertically();

    const QdBrush brush = QdBrush::texture(std::move(tile), toWorld);
    surface.setSmoothing(true);
    surface.setInterpolation(QdInterpolation::NearestNeighbor);
    if (stroke) {
        surface.strokePath(shape, QdPen(brush, kPatternPenWidth));
    } else {
        surface.fillPath(shape, brush);
    }
}

void QdPdfFillPathWithPattern(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                              QdMatrix toWorld, bool stroke, const char* name, const QdString* folder) {
    if (pattern.getType() == 1) {
        QdPDFPatternTiling(surface, shape, pattern, toWorld, stroke, name, folder);
    } else if (const auto* shadingPattern = dynamic_cast<const GfxShadingPattern*>(&pattern)) {
        QdPdfFillPathWithAxialShading(surface, shape, shadingPattern->getShading(), toWorld);
    }
}

QdString* QdPdfDrawPatternInContextSize(float width, float height, const PdfPath* pdfPath,
                                        const GfxPattern* fillPattern, const GfxPattern* strokePattern, bool stroke,
                                        bool fill, QdMatrix pathMatrix, QdMatrix baseMatrix, QdMatrix scale,
                                        QdMatrix pageTransform, const QdArray* clipPaths, QdRect* outRect,
                                        const char* name, const QdString* folder) {
    const std::string baseName = name && *name ? name : "Pattern";
    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = fillSurface(size, scale);
    if (!surface) return nullptr;

    QdRect box;
    std::unique_ptr<QdGraphicsPath> shape = shapeUnder(pdfPath, pathMatrix, &box);
    if (!shape) return nullptr;
    QdPdfIntersectClipPaths(*surface, clipPaths, pageTransform, nullptr);
    if (box.width > 0 && box.height > 0) surface->intersectClip(*shape);
    // The path's own region is part of the clip, so its bounds are asked
    // for even without clip paths; the page bounds the file.
    const QdRect covered = rectIntersection({0, 0, size.contextWidth, size.contextHeight}, roundedClipBounds(*surface));
    if (surface->isVisibleClipEmpty() || !(covered.width > 0 && covered.height > 0)) return nullptr;

    std::string fileName = baseName;
    if (fill && fillPattern) {
        const QdMatrix toPage =
            multiplyMatrices(multiplyMatrices(patternMatrix(*fillPattern), baseMatrix), pageTransform);
        QdPdfFillPathWithPattern(*surface, *shape, *fillPattern, toPage, false, fileName.c_str(), folder);
        fileName += "_" + fillPattern->getName();
    }
    if (stroke && strokePattern) {
        const QdMatrix toPage =
            multiplyMatrices(multiplyMatrices(patternMatrix(*strokePattern), baseMatrix), pageTransform);
        QdPdfFillPathWithPattern(*surface, *shape, *strokePattern, toPage, true, fileName.c_str(), folder);
        fileName += "_" + strokePattern->getName();
    }
    surface->resetClip();
    surface->restore();

    if (outRect) *outRect = covered;
    return saveCovered(*surface, covered, scale, fileName.c_str(), "Pattern", "", folder);
}

QdString* QdPdfDrawShadingInContextSize(float width, float height, const PdfPath* clipShape, const GfxShading* shading,
                                        QdMatrix shadingMatrix, QdMatrix scale, QdMatrix pageTransform,
                                        const QdArray* clipPaths, QdRect* outRect, const char* name,
                                        const QdString* folder) {
    if (!shading) return nullptr;
    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = fillSurface(size, scale);
    if (!surface) return nullptr;
    QdPdfIntersectClipPaths(*surface, clipPaths, pageTransform, nullptr);
    const QdRect page{0, 0, size.contextWidth, size.contextHeight};
    const QdRect clipBounds = clipPaths && clipPaths->count() > 0 ? roundedClipBounds(*surface) : page;
    if (surface->isVisibleClipEmpty()) return nullptr;

    if (shading->hasBackground()) {
        surface->fillRect(clipBounds, QdBrush::solid(opaqueColor(shading->getColorSpace(), shading->getBackground())));
    }
    // Without a shape of its own the shading covers the whole clip.
    std::unique_ptr<QdGraphicsPath> shape = shapeUnder(clipShape, shadingMatrix, nullptr);
    if (!shape) shape = rectangleShape(rectIntersection(page, clipBounds));
    QdPdfFillPathWithShading(*surface, *shape, *shading, shadingMatrix);
    surface->resetClip();
    surface->restore();

    const QdRect covered = rectIntersection(page, clipBounds);
    if (!(covered.width > 0 && covered.height > 0)) return nullptr;
    if (outRect) *outRect = covered;
    return saveCovered(*surface, covered, scale, name, "Shading", "_Shading", folder);
}
