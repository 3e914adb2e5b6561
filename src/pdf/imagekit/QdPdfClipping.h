// Clipping for the page parser: an exported image cut by its clip paths
// into a new image file of what shows, and the decision whether a painted
// path is visible under its clip paths at all.
//
// Both work on a raster of the page (width × height points, rounded up)
// under the scale matrix `scale`; clip paths are QdPath items (null for
// none) that their own transform followed by `pageTransform` maps into page
// points.
#pragma once

#include "foundation/QdGeometry.h"

class QdArray;
class QdPath;
class QdString;

// The image file at `imagePath` (drawn by `imageMatrix` from its unit
// square into page points; `contentRect` its box on the page) under the
// clip paths. Answers a new reference for the caller:
// - null when the image lies wholly outside the clip;
// - `imagePath` itself when no clipping is needed or possible (the clip
//   holds the image, the raster or file cannot be made, nothing of the
//   clip lies on the page);
// - else a new "IMG_<name>_Clip_<random>.PNG" of the visible part; then
//   `outRect` receives the rectangle it covers in page points and
//   `outPixelSize` the file's size in pixels.
QdString* QdPdfClipImageInContextSize(float width, float height, const QdString* imagePath, QdMatrix scale,
                                      QdMatrix pageTransform, QdMatrix imageMatrix, QdRect contentRect,
                                      const QdArray* clipPaths, QdRect* outRect, QdSize* outPixelSize, const char* name,
                                      const QdString* folder);

// `path` (page points, stroked `lineWidth` wide) itself when it may be
// visible under the clip paths, null when it is clipped away; `outRect`
// receives the clip rectangle, grown by 2 points, when clipping applies.
// Nothing is drawn.
QdPath* QdPdfClipPathInContextSize(float width, float height, QdPath* path, float lineWidth, QdMatrix scale,
                                   QdMatrix pageTransform, const QdArray* clipPaths, QdRect* outRect);
