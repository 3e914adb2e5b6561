// Pattern and shading fills rasterised to image files: WordprocessingML
// cannot fill a shape with a PDF pattern or shading, so the page parser
// hands such fills here. Each writer draws on a raster of the page
// (width × height points, rounded up) under the scale matrix `scale`, under
// the clip paths (QdPath items mapped into page points by their transform
// followed by `pageTransform`; null for none), and saves what shows.
//
// Shadings of every kind are drawn by QdPdfShadingRaster, clipped to their
// BBox; tiling patterns by QdPdfPatternCell, which draws what the cell's
// content stream paints at every place of the lattice.
#pragma once

#include <vector>

#include "foundation/QdGeometry.h"
#include "platform/QdBrush.h"

class GfxColorSpace;
class GfxPattern;
class GfxShading;
class PdfPath;
class QdArray;
class QdDrawingSurface;
class QdGraphicsPath;
class QdString;
struct GfxColor;

// How a pattern paints besides its own content.
struct QdPdfPatternPaint {
    // The colour an uncoloured tiling pattern (PaintType 2) paints with.
    QdArgbColor color;
    // A stroke's width in world units; 0 or less strokes one device pixel
    // wide.
    float strokeWidth = 1;
    // How many pattern cells the paint lies inside already.
    int depth = 0;
};

// The colour an uncoloured tiling pattern takes from a colour of a pattern
// space: its components in the underlying space; black without one.
QdArgbColor QdPdfUncolouredPatternColor(const GfxColorSpace& space, const GfxColor& color);

// "IMG_<name>[_<fill pattern>][_<stroke pattern>]_<random>.PNG" (name
// default "Pattern"): the path (user space, mapped into page points by
// `pathMatrix`) filled with `fillPattern` when `fill` and stroked with
// `strokePattern` when `stroke`, inside the clip; the paints give the
// colours of uncoloured patterns and the stroke's width in page points
// (black and 1 when null). A pattern's space is mapped by its Matrix, then
// `baseMatrix` (the base matrix of the content stream the pattern is used
// in), then `pageTransform`. `outRect` receives the rectangle the file
// covers in page points, within the page. A new reference for the caller,
// or null when nothing shows or nothing was written.
QdString* QdPdfDrawPatternInContextSize(float width, float height, const PdfPath* pdfPath,
                                        const GfxPattern* fillPattern, const GfxPattern* strokePattern, bool stroke,
                                        bool fill, QdMatrix pathMatrix, QdMatrix baseMatrix, QdMatrix scale,
                                        QdMatrix pageTransform, const QdArray* clipPaths, QdRect* outRect,
                                        const char* name, const QdString* folder,
                                        const QdPdfPatternPaint* fillPaint = nullptr,
                                        const QdPdfPatternPaint* strokePaint = nullptr);

// "IMG_<name>_Shading_<random>.PNG" (name default "Shading"): a shading
// fill (the sh operator) inside `clipShape` (shading space) and the clip,
// over its Background when it has one; `shadingMatrix` maps shading space
// into page points. The file covers no more than the shading can paint.
// `outRect` and the answer as above.
QdString* QdPdfDrawShadingInContextSize(float width, float height, const PdfPath* clipShape, const GfxShading* shading,
                                        QdMatrix shadingMatrix, QdMatrix scale, QdMatrix pageTransform,
                                        const QdArray* clipPaths, QdRect* outRect, const char* name,
                                        const QdString* folder);

// The colour the pattern shows in each box (its Matrix, then `baseMatrix`,
// maps pattern space into the boxes' space): the mean of what it paints there, with the share
// of the box it covers as alpha (0 where it paints nothing). Text filled
// with a pattern is written in these colours, since a run of text cannot be
// filled with a picture. Images in a tiling pattern's cell pass through
// files of the folder, and are left out without one.
std::vector<QdArgbColor> QdPdfPatternColorsInBoxes(const GfxPattern& pattern, QdMatrix baseMatrix,
                                                   const std::vector<QdRect>& boxes, const QdPdfPatternPaint& paint,
                                                   const QdString* folder = nullptr);

// The same for a shading fill (the sh operator: no Background);
// `shadingMatrix` maps shading space into the boxes' space.
std::vector<QdArgbColor> QdPdfShadingColorsInBoxes(const GfxShading& shading, QdMatrix shadingMatrix,
                                                   const std::vector<QdRect>& boxes);

// The painters draw in the surface's world space; `shape` is in that space
// and `toWorld` maps pattern or shading space into it.

// Fills the shape with the pattern, or strokes it `paint.strokeWidth` wide;
// a shading pattern shows its Background where its shading paints nothing.
// Images of tiling patterns pass through files of the folder.
void QdPdfFillPathWithPattern(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                              QdMatrix toWorld, bool stroke, const QdPdfPatternPaint& paint, const QdString* folder);

// A tiling pattern's cell, drawn from its content stream, repeated over
// the lattice of its steps.
void QdPDFPatternTiling(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                        QdMatrix toWorld, bool stroke, const QdPdfPatternPaint& paint, const QdString* folder);

// A shading of any kind inside the shape and its BBox, without its
// Background.
void QdPdfFillPathWithShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading,
                              QdMatrix toWorld);
