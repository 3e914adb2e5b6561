// Image runs that belong together: whether two pictures touch, the largest
// of a list, and a group drawn into one image file.
#pragma once

#include "foundation/QdGeometry.h"

class QdArray;
class QdDocxRunImage;
class QdString;

// Whether two image runs belong in one merged image (boxes overlapping by
// half, side by side at the same height, or within 20 points); `strict`
// keeps large pictures apart unless they overlap.
bool imagesShouldMerge(const QdDocxRunImage* a, const QdDocxRunImage* b, bool strict);
// The run whose frame has the largest area (the first of equal ones); null
// for a null or empty array.
QdDocxRunImage* largestImageRun(const QdArray* runs);
// A new run (retain count 1) showing the image runs drawn into one file at
// `dpi` (held to 72 ... 600) on a page of width × height points, each at
// its opacity, so the merged run is opaque; null for
// fewer than two runs or when no file was written.
QdDocxRunImage* mergeImageRuns(const QdArray* runs, float dpi, float width, float height);
// The drawing step of mergeImageRuns: the merged file's path (a new
// reference), `outRect` the part of the page it covers; null when nothing
// was written.
QdString* mergeImageRunsToImageFile(const QdArray* runs, QdRect* outRect, float width, float height,
                                    QdMatrix scaleMatrix, const char* name, const QdString* folder);
// A new array of QdPdfImageFile items, one per image run, each at the
// opacity its run is drawn with.
QdArray* imageFilesFromImageRuns(const QdArray* runs);
