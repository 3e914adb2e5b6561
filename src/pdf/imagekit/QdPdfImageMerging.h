// Image merging: several image files, or several vector shapes, drawn on a
// page-sized raster into one image file, for pictures that WordprocessingML
// would otherwise show as many pieces or render poorly.
//
// Both writers answer the path of the file they wrote (a new reference for
// the caller) or null when nothing was written; the caller then keeps its
// separate items.
#pragma once

#include "foundation/QdGeometry.h"

class QdArray;
class QdDrawingSurface;
class QdPdfImageFile;
class QdPdfShapePath;
class QdString;

// "IMG_<name>_<n>ImagesMerged_<random>.PNG": the QdPdfImageFile items drawn
// in order on a page of width × height points under the scale matrix,
// cropped to the union of their rectangles, which `outRect` receives in
// page points. Null for fewer than two items or a raster that cannot be
// made.
QdString* QdPdfMergeImagesToImage(const QdArray* items, float width, float height, QdMatrix scale, QdRect* outRect,
                                  const char* name, const QdString* folder);

// Draws the item's image file on the surface (world coordinates in page
// points): through the item's matrix into the unit square when it has a
// rotation, else into its display frame, at the item's opacity. False when
// there is nothing to draw or the file cannot be read.
bool drawImageFileItem(const QdPdfImageFile* item, QdDrawingSurface* surface);

// "IMG_<name>_PathsMerged_<random>.PNG": the QdPdfShapePath items drawn in
// order on a page of width × height points under the scale matrix. With
// clipAndCrop each shape is clipped by its clip paths (mapped by their
// transform followed by `pageTransform`) and the file is cropped to the
// union of the shapes' frames; `outRect` receives the rectangle the file
// covers in page points. Null for no items or a raster that cannot be made.
QdString* QdPdfMergePathsToImage(const QdArray* items, float width, float height, QdMatrix scale,
                                 QdMatrix pageTransform, bool clipAndCrop, QdRect* outRect, const char* name,
                                 const QdString* folder);

// Draws the shape on the surface (world coordinates in page points) with
// its fill and stroke, their opacities times the item's, its stroke weight
// and dash pattern; with applyClips under its clip paths.
void drawShapePathItem(const QdPdfShapePath* item, QdDrawingSurface* surface, QdMatrix pageTransform, bool applyClips);
