/*
 * Paints PDF patterns and shadings on off-screen rasters, either to save the picture as a PNG or
 * to average it into one colour per box. Both uses share the same fillers: tiling patterns go to a
 * QdPdfPatternCell, shadings to paintShading. The two writers set the clip, work out the rectangle
 * that can show, give up when it is empty, then draw, undo the state and crop. fillSurface hands
 * out its surface with one state saved, so its users restore once before reading pixels. In matrix
 * products the factor applied first stands on the left.
 */
#include "pdf/scanner/QdPdfPatternPainting.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/GfxPatternColorSpace.h"
#include "pdf/graphics/GfxShadingPattern.h"
#include "pdf/graphics/GfxTilingPattern.h"
#include "pdf/graphics/PdfPath.h"
#include "pdf/imagekit/QdPdfImageKitFiles.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/imagekit/QdPdfRasterContext.h"
#include "pdf/imagekit/QdPdfShadingRaster.h"
#include "pdf/scanner/QdPdfPatternCell.h"
#include "platform/QdBitmap.h"
#include "platform/QdDrawingSurface.h"

namespace {

// Stands in for the Matrix of a pattern that is neither tiling nor shading, and serves for corners
// that already lie in the surface's space.
constexpr QdMatrix kIdentity{1, 0, 0, 1, 0, 0};
// Pixels along the longer side of the area whose colours are sampled: a
// glyph's colour needs no finer raster.
constexpr float kSampleSide = 128;

QdMatrix toQdMatrix(const PdfMatrix& m) {
    return matrixFromDoubles(m.data());
}

// The pattern's Matrix: pattern space into the space it is used in.
QdMatrix patternMatrix(const GfxPattern& pattern) {
    if (const auto* tiling = dynamic_cast<const GfxTilingPattern*>(&pattern)) return toQdMatrix(tiling->getMatrix());
    if (const auto* shading = dynamic_cast<const GfxShadingPattern*>(&pattern)) {
        return toQdMatrix(shading->getMatrix());
    }
    return kIdentity;
}

// `inverse` is written only on success. A matrix that flattens the plane has no inverse, so
// callers must test the answer before using it.
bool invert(QdMatrix m, QdMatrix& inverse) {
    PdfMatrix result;
    if (!invertMatrix({m.a, m.b, m.c, m.d, m.tx, m.ty}, result)) return false;
    inverse = toQdMatrix(result);
    return true;
}

// The path's subpaths mapped by `m`, every figure closed with `closeAll`
// (a fill); null when nothing of two points or more is left.
std::unique_ptr<QdGraphicsPath> shapeUnder(const PdfPath* pdfPath, QdMatrix m, QdRect* outBox, bool closeAll) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(QdPdfCreateQdPathFromPath(pdfPath, true));
    if (!path) return nullptr;
    QdRef<QdPath> mapped = QdRef<QdPath>::adopt(path->transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
    if (!mapped) return nullptr;
    // The box is that of the mapped path, so it lies in the target space. It stays unwritten when
    // one of the returns above is taken.
    if (outBox) *outBox = mapped->boundingBox();
    return GraphicsPathFromQdPath(mapped.get(), closeAll);
}

// The rectangle's corners under `m`, as a closed figure.
std::unique_ptr<QdGraphicsPath> quadrilateral(QdRect r, QdMatrix m) {
    // The corners are mapped one by one because a rotation or skew turns the rectangle into a
    // parallelogram, which a mapped origin and size could not describe.
    auto shape = std::make_unique<QdGraphicsPath>(QdGraphicsFillMode::Winding);
    const QdPoint corners[4] = {transformPoint(m, r.x, r.y), transformPoint(m, r.x + r.width, r.y),
                                transformPoint(m, r.x + r.width, r.y + r.height),
                                transformPoint(m, r.x, r.y + r.height)};
    // Three sides are drawn as lines; closing the figure adds the fourth.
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
    // Saved after the scale is applied, so the matching restore drops later clips and transforms
    // but leaves the surface drawing in points.
    surface->save();
    return surface;
}

// The corner goes to the nearest whole unit and the size is rounded up by itself: x 10.4 with
// width 5.2 becomes x 10 with width 6.
QdRect roundedClipBounds(const QdDrawingSurface& surface) {
    const QdRect bounds = surface.clipBounds();
    return {std::round(bounds.x), std::round(bounds.y), std::ceil(bounds.width), std::ceil(bounds.height)};
}

// The smallest rectangle of whole units holding `r`.
QdRect outwardRect(QdRect r) {
    const float left = std::floor(r.x);
    const float top = std::floor(r.y);
    // The far edge is rounded, not the width. From x 10.6 with width 5.6 the far edge is 16.2,
    // which gives 10 to 17; rounding the width alone would stop at 16 and cut the edge off.
    return {left, top, std::ceil(r.x + r.width) - left, std::ceil(r.y + r.height) - top};
}

// An empty QdRect also serves as "nothing gathered yet" where areas are joined, so this test must
// come before a union.
bool hasArea(QdRect r) {
    return r.width > 0 && r.height > 0;
}

// The surface's pixels inside `covered` (page points) saved under the tail.
QdString* saveCovered(const QdDrawingSurface& surface, QdRect covered, QdMatrix scale, const char* name,
                      const char* defaultName, const char* tail, const QdString* folder) {
    // The crop works in pixels while `covered` is in points, so the same `scale` the surface was
    // drawn under has to be passed here.
    std::unique_ptr<QdBitmap> bitmap = QdPdfSurfaceBitmapCroppedTo(surface, QdPdfPixelRectOfPageRect(covered, scale));
    if (!bitmap) return nullptr;
    return QdPdfSaveImage(*bitmap, folder, name, defaultName, tail, QdPdfImageFormat::PNG);
}

// The shading's picture over what the shape can show, laid into the shape
// (or along its outline, `strokeWidth` wide) inside the shading's BBox.
void paintShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading, QdMatrix toWorld,
                  bool stroke, float strokeWidth, bool withBackground) {
    QdMatrix deviceToWorld;
    // Leaving before the save keeps the surface's state stack balanced.
    if (!invert(surface.transform(), deviceToWorld)) return;
    surface.save();
    if (shading.hasBBox()) {
        const double* b = shading.getBBox();
        // The BBox comes as two opposite corners and is turned into corner and size. Clipping to
        // its mapped quadrilateral lets a rotated shading keep a rotated BBox.
        const QdRect box = {float(b[0]), float(b[1]), float(b[2] - b[0]), float(b[3] - b[1])};
        surface.intersectClip(*quadrilateral(box, toWorld));
    }
    // Measured with the BBox clip already in force. An empty area skips the rasteriser and leaves
    // the picture without a bitmap, so nothing is painted but the state is still restored.
    const QdRect area = QdPdfPaintableArea(surface, shape, stroke ? strokeWidth : 0);
    const QdPdfShadingPicture picture =
        hasArea(area)
            ? QdPdfRasterizeShading(shading, multiplyMatrices(toWorld, surface.transform()), area, withBackground)
            : QdPdfShadingPicture{};
    if (picture.bitmap) {
        // One picture pixel on one device pixel is taken as it is; a
        // coarser picture is smoothed.
        surface.setInterpolation(picture.toDevice.a > 1 ? QdInterpolation::Bilinear : QdInterpolation::NearestNeighbor);
        // The brush's matrix works in world space, so picture pixels go to the device and back
        // through the inverse. With picture pixels 2 device pixels wide and 2 device pixels to the
        // point, one picture pixel spans 1 point.
        const QdBrush brush = QdBrush::texture(picture.bitmap, multiplyMatrices(picture.toDevice, deviceToWorld));
        if (stroke) {
            surface.strokePath(shape, QdPen(brush, strokeWidth));
        } else {
            surface.fillPath(shape, brush);
        }
    }
    surface.restore();
}

// The mean colour of the bitmap's pixels inside `pixels`, weighted by their
// alpha; its alpha is their mean alpha.
QdArgbColor meanColor(const QdBitmap& bitmap, QdRect pixels) {
    // The clamps leave at least one pixel to average, even for a sliver: a box from 3.2 to 3.4
    // reads pixel 3 alone, and one past the right edge reads the last column. The bitmap must have
    // at least one pixel both ways, or the clamp bounds would cross.
    const int32_t left = std::clamp(static_cast<int32_t>(std::floor(pixels.x)), 0, bitmap.width() - 1);
    const int32_t top = std::clamp(static_cast<int32_t>(std::floor(pixels.y)), 0, bitmap.height() - 1);
    const int32_t right =
        std::clamp(static_cast<int32_t>(std::ceil(pixels.x + pixels.width)), left + 1, bitmap.width());
    const int32_t bottom =
        std::clamp(static_cast<int32_t>(std::ceil(pixels.y + pixels.height)), top + 1, bitmap.height());
    double sum[4] = {};
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t* pixel = bitmap.row(y) + static_cast<size_t>(left) * 4;
        for (int32_t x = left; x < right; ++x, pixel += 4) {
            const double alpha = pixel[3];
            // Weighting by alpha keeps transparent pixels from tinting the mean. One opaque pixel
            // with red 255 beside one with alpha 0 gives red 255 and alpha 128, not a half-dark
            // red.
            for (int c = 0; c < 3; ++c) sum[c] += pixel[c] * alpha;
            sum[3] += alpha;
        }
    }
    // Nothing was painted here, and the division by the alpha sum below would have no meaning.
    if (sum[3] <= 0) return {0, 0, 0, 0};
    const double count = static_cast<double>(right - left) * (bottom - top);
    const auto channel = [&](int c) { return static_cast<uint8_t>(std::lround(sum[c] / sum[3])); };
    // Pixels are stored blue, green, red, alpha, while the result starts with alpha and red, hence
    // the reversed channels. Colour is divided by the alpha sum, alpha by the pixel count.
    return {static_cast<uint8_t>(std::lround(sum[3] / count)), channel(2), channel(1), channel(0)};
}

// The mean colours of what `paint` draws over each box, on a raster of the
// area the boxes span; `paint` fills the area's shape, drawing what lies in
// the boxes' space under `toArea`.
template <typename Paint>
std::vector<QdArgbColor> colorsInBoxes(const std::vector<QdRect>& boxes, const Paint& paint) {
    // The answer keeps the order and length of `boxes`. Boxes without area, and every box when no
    // raster can be made, stay fully transparent.
    std::vector<QdArgbColor> colors(boxes.size(), QdArgbColor{0, 0, 0, 0});
    QdRect area{};
    for (const QdRect& box : boxes) {
        // The first box with an area is taken as it is; joining it to the empty starting rectangle
        // could stretch the area to the origin.
        if (hasArea(box)) area = hasArea(area) ? rectUnion(area, box) : box;
    }
    if (!hasArea(area)) return colors;
    // The raster covers whole units: scaled by the area's own sides, a
    // sliver of a box asked for a raster of a unit at that scale, up to a
    // gigabyte.
    const float perUnit = kSampleSide / std::max(std::ceil(area.width), std::ceil(area.height));
    // An area of 64 by 20 units gets 2 pixels per unit, so 128 by 40 pixels. One of 0.1 by 0.1
    // counts as a whole unit and gets 128 per unit.
    const QdMatrix scale{perUnit, 0, 0, perUnit, 0, 0};
    std::unique_ptr<QdDrawingSurface> surface = fillSurface(QdPdfMeasureRaster(area.width, area.height, scale), scale);
    if (!surface) return colors;
    // The area's corner is the raster's origin.
    paint(*surface, *quadrilateral({0, 0, area.width, area.height}, kIdentity), QdMatrix{1, 0, 0, 1, -area.x, -area.y});
    surface->restore();
    // The boxes' pixels are counted from the raster's origin below, so the bitmap has to be the
    // whole raster, not a crop.
    std::unique_ptr<QdBitmap> bitmap = QdPdfSurfaceBitmapCroppedTo(*surface, {});
    if (!bitmap) return colors;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!hasArea(boxes[i])) continue;
        // Shifted by the same offset as the paint above, so that box and paint meet on the same
        // pixels.
        const QdRect local{boxes[i].x - area.x, boxes[i].y - area.y, boxes[i].width, boxes[i].height};
        colors[i] = meanColor(*bitmap, QdPdfPixelRectOfPageRect(local, scale));
    }
    return colors;
}

}  // namespace

std::vector<QdArgbColor> QdPdfPatternColorsInBoxes(const GfxPattern& pattern, QdMatrix baseMatrix,
                                                   const std::vector<QdRect>& boxes, const QdPdfPatternPaint& paint,
                                                   const QdString* folder) {
    const QdMatrix toBoxes = multiplyMatrices(patternMatrix(pattern), baseMatrix);
    // Goes through the filler that shapes use, so text takes its colours from the same drawing as
    // a filled path.
    return colorsInBoxes(boxes, [&](QdDrawingSurface& surface, const QdGraphicsPath& area, QdMatrix toArea) {
        QdPdfFillPathWithPattern(surface, area, pattern, multiplyMatrices(toBoxes, toArea), false, paint, folder);
    });
}

std::vector<QdArgbColor> QdPdfShadingColorsInBoxes(const GfxShading& shading, QdMatrix shadingMatrix,
                                                   const std::vector<QdRect>& boxes) {
    return colorsInBoxes(boxes, [&](QdDrawingSurface& surface, const QdGraphicsPath& area, QdMatrix toArea) {
        QdPdfFillPathWithShading(surface, area, shading, multiplyMatrices(shadingMatrix, toArea));
    });
}

QdArgbColor QdPdfUncolouredPatternColor(const GfxColorSpace& space, const GfxColor& color) {
    const auto* pattern = dynamic_cast<const GfxPatternColorSpace*>(&space);
    if (!pattern || !pattern->getUnder()) return {};
    return QdPdfOpaqueColor(*pattern->getUnder(), color);
}

void QdPdfFillPathWithShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading,
                              QdMatrix toWorld) {
    // The width of 0 is not used for a fill. The last argument leaves the Background out; a caller
    // that wants it paints it first.
    paintShading(surface, shape, shading, toWorld, false, 0, false);
}

void QdPDFPatternTiling(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                        QdMatrix toWorld, bool stroke, const QdPdfPatternPaint& paint, const QdString* folder) {
    const auto* tiling = dynamic_cast<const GfxTilingPattern*>(&pattern);
    if (!tiling) return;
    // The cell lives for this one call, so a path both filled and stroked with the same pattern
    // runs the content stream twice.
    const QdPdfPatternCell cell(*tiling, paint, folder);
    cell.paint(surface, shape, toWorld, stroke);
}

void QdPdfFillPathWithPattern(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                              QdMatrix toWorld, bool stroke, const QdPdfPatternPaint& paint, const QdString* folder) {
    // Type 1 is a tiling pattern. Anything else has to be a shading pattern, or nothing is drawn.
    if (pattern.getType() == 1) {
        QdPDFPatternTiling(surface, shape, pattern, toWorld, stroke, paint, folder);
    } else if (const auto* shadingPattern = dynamic_cast<const GfxShadingPattern*>(&pattern)) {
        paintShading(surface, shape, shadingPattern->getShading(), toWorld, stroke, paint.strokeWidth, true);
    }
}

QdString* QdPdfDrawPatternInContextSize(float width, float height, const PdfPath* pdfPath,
                                        const GfxPattern* fillPattern, const GfxPattern* strokePattern, bool stroke,
                                        bool fill, QdMatrix pathMatrix, QdMatrix baseMatrix, QdMatrix scale,
                                        QdMatrix pageTransform, const QdArray* clipPaths, QdRect* outRect,
                                        const char* name, const QdString* folder, const QdPdfPatternPaint* fillPaint,
                                        const QdPdfPatternPaint* strokePaint) {
    const std::string baseName = name && *name ? name : "Pattern";
    const QdPdfRasterSize size = QdPdfMeasureRaster(width, height, scale);
    std::unique_ptr<QdDrawingSurface> surface = fillSurface(size, scale);
    if (!surface) return nullptr;

    QdRect box;
    // The fill takes closed figures and the stroke the path as it was drawn: an open corner of two
    // lines would otherwise be stroked with a third side.
    std::unique_ptr<QdGraphicsPath> shape = shapeUnder(pdfPath, pathMatrix, &box, true);
    std::unique_ptr<QdGraphicsPath> outline = shapeUnder(pdfPath, pathMatrix, nullptr, false);
    if (!shape || !outline) return nullptr;
    // The clip must be in place before the reach is measured, since both measurements below read
    // the surface's clip bounds.
    QdPdfIntersectClipPaths(*surface, clipPaths, pageTransform, nullptr);
    const QdPdfPatternPaint defaultPaint;
    const QdPdfPatternPaint& fillWith = fillPaint ? *fillPaint : defaultPaint;
    const QdPdfPatternPaint& strokeWith = strokePaint ? *strokePaint : defaultPaint;
    const bool filling = fill && fillPattern;
    const bool stroking = stroke && strokePattern;

    // What the paints can reach inside the clip: the path's region for the
    // fill, its box grown by the line's width for the stroke.
    QdRect reach{};
    if (filling && hasArea(box)) {
        // The shape is added to the clip just for this measurement. Without the restore, the
        // stroke would lose the half of its line that lies outside the path.
        surface->save();
        surface->intersectClip(*shape);
        if (!surface->isVisibleClipEmpty()) reach = roundedClipBounds(*surface);
        surface->restore();
    }
    if (stroking) {
        // Grown by the full width on each side, though a straight line reaches out by half of it:
        // a box from 10 to 20 with width 4 becomes 6 to 24. The floor of 1 leaves room for lines
        // of width 0 or less.
        const float grow = std::max(strokeWith.strokeWidth, 1.0f);
        const QdRect line = rectIntersection(roundedClipBounds(*surface), outwardRect(rectInset(box, -grow, -grow)));
        reach = hasArea(reach) ? rectUnion(reach, line) : line;
    }
    const QdRect covered = rectIntersection({0, 0, size.contextWidth, size.contextHeight}, reach);
    // Tested before painting, so a path that cannot show costs no pattern run and leaves no file.
    if (surface->isVisibleClipEmpty() || !hasArea(covered)) return nullptr;

    std::string fileName = baseName;
    if (filling) {
        const QdMatrix toPage =
            multiplyMatrices(multiplyMatrices(patternMatrix(*fillPattern), baseMatrix), pageTransform);
        QdPdfFillPathWithPattern(*surface, *shape, *fillPattern, toPage, false, fillWith, folder);
        fileName += "_" + fillPattern->getName();
    }
    if (stroking) {
        const QdMatrix toPage =
            multiplyMatrices(multiplyMatrices(patternMatrix(*strokePattern), baseMatrix), pageTransform);
        // Painted after the fill, so the stroke lies on top of it where they overlap.
        QdPdfFillPathWithPattern(*surface, *outline, *strokePattern, toPage, true, strokeWith, folder);
        fileName += "_" + strokePattern->getName();
    }
    surface->resetClip();
    surface->restore();

    // Set before the file is written, so the rectangle is filled in even if saving then answers
    // null.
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
    // Without clip paths the whole page can show; the clip bounds count only when there is a clip.
    QdRect reach = clipPaths && clipPaths->count() > 0 ? roundedClipBounds(*surface) : page;
    if (surface->isVisibleClipEmpty()) return nullptr;

    QdRect extent;
    if (shading->hasBackground()) {
        // The Background covers the whole clip, not just the shading's own extent, so `reach` is
        // not narrowed in this case.
        surface->fillRect(reach, QdBrush::solid(QdPdfOpaqueColor(shading->getColorSpace(), shading->getBackground())));
    } else if (QdPdfShadingExtent(*shading, extent)) {
        // The file holds no more than the shading can paint.
        reach = rectIntersection(reach, outwardRect(boundingRectUnderMatrix(extent, shadingMatrix)));
    }
    const QdRect covered = rectIntersection(page, reach);
    if (!hasArea(covered)) return nullptr;
    // Keeps the shading, whatever its shape, inside the rectangle that is saved, so no larger
    // picture of it has to be made.
    surface->intersectClip(*quadrilateral(covered, kIdentity));
    // Without a shape of its own the shading covers the whole clip.
    std::unique_ptr<QdGraphicsPath> shape = shapeUnder(clipShape, shadingMatrix, nullptr, true);
    if (!shape) shape = quadrilateral(covered, kIdentity);
    QdPdfFillPathWithShading(*surface, *shape, *shading, shadingMatrix);
    surface->resetClip();
    surface->restore();

    if (outRect) *outRect = covered;
    return saveCovered(*surface, covered, scale, name, "Shading", "_Shading", folder);
}
