// Geometric tests shared by the path writers, the page layout and table
// detection. Stateless.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"

class QdArray;
class QdPath;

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
