// Geometric tests shared by the path writers, the page layout and table
// detection, and the choice of a page's box. Stateless.
#pragma once

#include <cstdint>

#include "QdGeometry.h"

class QdArray;
class QdPath;

// The five boxes of a PDF page as the reader gives them: x1, y1, x2, y2 each.
struct QdPageBoxes {
    double mediaBox[4] = {0, 0, 0, 0};
    double cropBox[4] = {0, 0, 0, 0};
    double bleedBox[4] = {0, 0, 0, 0};
    double trimBox[4] = {0, 0, 0, 0};
    double artBox[4] = {0, 0, 0, 0};
};

// Box kind 0 MediaBox, 2 BleedBox, 3 TrimBox, 4 ArtBox, anything else
// CropBox, as {x, y, width, height}; an empty, degenerate or infinite box
// gives A4 {0, 0, 595, 842}; a rotation of 90 or 270 degrees (any integer,
// taken modulo 360) exchanges x with y and width with height.
QdRect SelectPageBox(const QdPageBoxes& boxes, int32_t boxKind, int32_t rotation);

// The moveTo and lineTo points of the path as QdPointClass items, owned by
// the caller (count 1); empty when the path has a curve.
QdArray* pathToPointArray(const QdPath* path);

bool pointOnSegment(float px, float py, float x1, float y1, float x2, float y2, float tolerance);
bool rectsEqualWithin(float ax, float ay, float aw, float ah, float bx, float by, float bw, float bh, float tolerance);
// False for a null array or fewer than two points.
bool pointsShareY(const QdPoint* points, int32_t count);
bool pointsShareX(const QdPoint* points, int32_t count);
// Only 4 to 7 points can succeed; the first four are tested.
bool isAxisAlignedRectangle(const QdPoint* points, int32_t count, float tolerance);
bool pointsCollinear(const QdPoint* points, int32_t count);
// The width of a line under the linear part of a matrix; at least 0.1.
float transformedLineWidth(float width, float a, float b, float c, float d);
// Length shared by two parallel axis-aligned segments that lie on one line
// within the tolerance; 0 otherwise.
float parallelSegmentOverlap(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2,
                             float tolerance);
float segmentLength(float x1, float y1, float x2, float y2);
bool isAxisAlignedSegment(float x1, float y1, float x2, float y2);
// Area of the overlap over the area of r; 0 without overlap.
float overlapRatio(QdRect r, QdRect s);
// Width of r outside s; 0 without overlap.
float nonOverlappingWidth(QdRect r, QdRect s);
