// Conversions between the interpreter's paths (PdfPath, user space, each
// subpath with the CTM it was stamped with), the engine's QdPath (raw points
// with that CTM as their transform) and the drawing library's path; and the
// cheap bounding-box test by which the page parser and the clipping steps
// decide whether content under a set of clip paths can be visible at all.
#pragma once

#include <memory>

#include "foundation/QdGeometry.h"

class ClipPathRing;
class PdfPath;
class QdArray;
class QdGraphicsPath;
class QdPath;

// A new QdPath (the caller releases it) of the path's subpaths in order,
// or null for null. With needTwoPoints subpaths of fewer than two points are
// left out, else only empty ones. The points stay in user space; the last
// subpath converted decides the transform (its CTM) and the fill mode
// (even-odd for its rule 2).
QdPath* QdPdfCreateQdPathFromPath(const PdfPath* pdfPath, bool needTwoPoints);

// A new array (the caller releases it) of one QdPath per clip path of the
// ring, oldest first, converted as above; null for null.
QdArray* QdPdfCreateClipPathArray(const ClipPathRing* clipPaths, bool needTwoPoints);

// The path's elements as a PdfPath (a quadratic curve becomes a cubic whose
// controls are its control point and its end); null for null. Neither the
// transform nor the fill mode is carried over.
std::unique_ptr<PdfPath> QdPdfCreatePathFromQdPath(const QdPath* qdPath);

// Whether content with the box `contentRect` (page points) can be visible
// on a page of `width` × `height` points under the clip paths (QdPath items
// whose transform followed by `pageTransform` maps them into page points;
// null counts as none). Bounding boxes only: true means possibly visible.
// `outAllRectangles` tells whether every clip path is an axis-aligned
// rectangle; `outNoClipNeeded`, asked for together with it, whether the
// clip area holds the content with 2 points to spare, so that clipping can
// be skipped. Both may be null.
bool QdPdfClipIsContentVisibleInClipContext(float width, float height, QdMatrix pageTransform, const QdArray* clipPaths,
                                            QdRect contentRect, bool* outAllRectangles, bool* outNoClipNeeded);

// The drawing library's path of the elements as stored (the transform is
// not applied); with closeAll every figure is closed, with a line back to
// its start when it ends elsewhere. Null for null.
std::unique_ptr<QdGraphicsPath> GraphicsPathFromQdPath(const QdPath* qdPath, bool closeAll);

// The drawing library's path (even-odd) of the subpaths' user-space points;
// needTwoPoints as for QdPdfCreateQdPathFromPath. Null for null.
std::unique_ptr<QdGraphicsPath> GraphicsPathFromPdfPath(const PdfPath* pdfPath, bool needTwoPoints);

// The four floats exactly equal; NaN never is.
bool isRectFEqual(QdRect a, QdRect b);
