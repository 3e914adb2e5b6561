// Pattern and shading fills rasterised to image files: WordprocessingML
// cannot fill a shape with a PDF pattern or shading, so the page parser
// hands such fills here. Each writer draws on a raster of the page
// (width × height points, rounded up) under the scale matrix `scale`, under
// the clip paths (QdPath items mapped into page points by their transform
// followed by `pageTransform`; null for none), and saves what shows.
//
// Tiling patterns are painted as the last image of their resources
// stretched over the lattice, one image pixel per pattern unit; shadings as
// a two-colour linear gradient for the axial kind and not at all for the
// others.
#pragma once

#include "QdGeometry.h"

class GfxPattern;
class GfxShading;
class PdfPath;
class QdArray;
class QdDrawingSurface;
class QdGraphicsPath;
class QdString;

// "IMG_<name>[_<fill pattern>][_<stroke pattern>]_<random>.PNG" (name
// default "Pattern"): the path (user space, mapped into page points by
// `pathMatrix`) filled with `fillPattern` when `fill` and stroked with
// `strokePattern` when `stroke`, inside the clip. A pattern's space is
// mapped by its Matrix, then `baseMatrix` (the base matrix of the content
// stream the pattern is used in), then `pageTransform`. `outRect` receives
// the rectangle the file covers in page points, within the page. A new
// reference for the caller, or null when nothing shows or nothing was
// written.
QdString* QdPdfDrawPatternInContextSize(float width, float height, const PdfPath* pdfPath,
                                        const GfxPattern* fillPattern, const GfxPattern* strokePattern, bool stroke,
                                        bool fill, QdMatrix pathMatrix, QdMatrix baseMatrix, QdMatrix scale,
                                        QdMatrix pageTransform, const QdArray* clipPaths, QdRect* outRect,
                                        const char* name, const QdString* folder);

// "IMG_<name>_Shading_<random>.PNG" (name default "Shading"): a shading
// fill (the sh operator) inside `clipShape` (shading space) and the clip,
// over its Background when it has one; `shadingMatrix` maps shading space
// into page points. `outRect` and the answer as above.
QdString* QdPdfDrawShadingInContextSize(float width, float height, const PdfPath* clipShape, const GfxShading* shading,
                                        QdMatrix shadingMatrix, QdMatrix scale, QdMatrix pageTransform,
                                        const QdArray* clipPaths, QdRect* outRect, const char* name,
                                        const QdString* folder);

// The painters draw in the surface's world space; `shape` is in that space
// and `toWorld` maps pattern or shading space into it.

// Fills or strokes the shape with a tiling pattern, or fills it with an
// axial shading pattern; other patterns paint nothing. Tiles are exported under the name and folder.
void QdPdfFillPathWithPattern(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                              QdMatrix toWorld, bool stroke, const char* name, const QdString* folder);

// The last image XObject of the pattern's resources as the tile, repeated
// in both directions; nothing without one.
void QdPDFPatternTiling(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxPattern& pattern,
                        QdMatrix toWorld, bool stroke, const char* name, const QdString* folder);

// Axial shadings as QdPdfFillPathWithAxialShading; other kinds paint
// nothing.
void QdPdfFillPathWithShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading,
                              QdMatrix toWorld);

// A linear gradient of the shading's colours along its axis, continued
// beyond an end that the shading extends; nothing for an axis shorter than
// 0.01 in both directions.
void QdPdfFillPathWithAxialShading(QdDrawingSurface& surface, const QdGraphicsPath& shape, const GfxShading& shading,
                                   QdMatrix toWorld);
