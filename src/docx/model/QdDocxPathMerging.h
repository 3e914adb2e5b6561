// Path grouping and merging: the routines that simplify a page's drawing
// before it is written or searched for tables: dashes collapsed into lines,
// thin filled shapes turned into lines, abutting rectangles merged, paths
// hidden by their background found, page-frame and isolated rectangles
// picked out, and a group of paths drawn into one image.
//
// All work on arrays of QdDocxRunPath. A merged result is one of the input
// runs, changed in place; arrays returned are new.
#pragma once

#include "docx/model/QdDocxRunPath.h"
#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"

class QdDocxRunImage;
class QdString;

// Some run of `others` drawn earlier (lower zIndex) overlaps the run's
// frame by more than 1 × 1 point; false for null.
bool overlapsEarlierPath(const QdDocxRunPath* run, const QdArray* others);
// The same against runs of any class by their frame() (so only text runs
// and images match).
bool overlapsEarlierRun(const QdDocxRunPath* run, const QdArray* others);
// Whether two line-like paths may become one line.
bool canMergeLine(QdDocxRunPath* a, QdDocxRunPath* b);
// Whether two rectangles may become one; `exactFit` tells that together
// they fill their union.
bool canMergeRectangle(QdDocxRunPath* a, QdDocxRunPath* b, bool* exactFit);
// A stroked rectangle that no other run of the array touches or crosses
// (runs wholly around it aside).
bool isIsolatedRectangle(const QdDocxRunPath* run, const QdArray* runs);

// Union of the frames; the zero rectangle for null or empty.
QdRect unionOfPathFrames(const QdArray* runs);
// More path elements than the union's larger side / 7.1 + 6.
bool pathGroupIsDense(const QdArray* runs);

// The lines that can merge with the first horizontal or vertical line.
QdRef<QdArray> collectMergeableLines(const QdArray* runs);
// The runs as one stroked line over their union (the first run that is not
// a small square, reused).
QdRef<QdDocxRunPath> mergePathsIntoLine(const QdArray* runs);
// Dashes and pieces of lines merged into whole lines, sorted by zIndex.
// A cancelled handle stops the merging between passes: what is merged so
// far and the untouched runs come back, nothing lost.
QdRef<QdArray> mergeLinePaths(const QdArray* runs, const QdCancelHandle& cancel = QdCancelHandle::none());
// Filled bars thinner than 5 points and longer than 10 become lines.
QdRef<QdArray> convertThinShapesToLines(const QdArray* runs);

// The rectangles that can merge with the first one, respecting what was
// drawn between them.
QdRef<QdArray> collectMergeableRectangles(const QdArray* rectangles, const QdArray* otherPaths,
                                          const QdArray* otherRuns);
// The runs as one filled rectangle over their union (the first run, reused).
QdRef<QdDocxRunPath> mergePathsIntoRectangle(const QdArray* runs);
// Abutting and nested filled rectangles merged, sorted by zIndex; stops
// between passes as mergeLinePaths does.
QdRef<QdArray> mergeAdjacentRectangles(const QdArray* paths, const QdArray* otherRuns,
                                       const QdCancelHandle& cancel = QdCancelHandle::none());
// Paths inside the rectangle painted in its background colour that nothing
// earlier makes visible, the rectangle itself aside. A null, unfilled or
// white rectangle stands for a white page. Null for an empty array or a run
// of another kind than Rectangle.
QdRef<QdArray> collectPathsInsideRectangle(const QdDocxRunPath* rectangle, const QdArray* runs);

// The table step's rectangle families.
// Rectangles lying inside the page inset by 21 points.
QdRef<QdArray> pathsInsidePageArea(const QdArray* runs, float pageWidth, float pageHeight);
// The rectangles of about the size of the largest one (over 10,000 square
// points).
QdRef<QdArray> largestRectangleFamily(const QdArray* runs);
// Nested frames round everything else on the page.
QdRef<QdArray> collectPageFrameRectangles(const QdArray* runs);
// The isolated stroked rectangles.
QdRef<QdArray> collectIsolatedRectangles(const QdArray* runs);

// One QdPdfShapePath per run, sharing its path, dashes and clip paths.
QdRef<QdArray> shapePathsFromPathRuns(const QdArray* runs);
// The paths drawn into one PNG in `folder` under `name`, on a page of
// pageWidth × pageHeight points; `pageTransform` maps clip paths into page
// points. A new image run (retain count 1) taking its drawing order from
// the last path; null for no paths or no file.
QdDocxRunImage* imageRunFromPaths(const char* name, const QdString* folder, float pageWidth, float pageHeight,
                                  QdMatrix pageTransform, const QdArray* runs);
