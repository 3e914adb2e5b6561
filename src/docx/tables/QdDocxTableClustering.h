// Clustering of ruling lines into candidate table areas: the frame round
// the page, lines that touch, pieces of one ruling line merged into one
// line, overlapping candidates grouped and smaller areas nested in larger
// ones. The entry point is QdDocxTableParser::findTableAreas.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdRef.h"

class QdDocxTableLine;

// The end-point boxes of the two lines, each grown by 3.1, overlap.
bool linesTouch(const QdDocxTableLine* a, const QdDocxTableLine* b);
// Every cluster of touching lines (a QdArray of QdDocxTableLine), in the
// order of their first line. A cluster lists its lines in the order in which
// a rescan from the start after each addition finds them: next is always
// the earliest line of the list that touches a line of the cluster. Once
// cancelled, the clusters finished so far.
QdRef<QdArray> collectConnectedLines(const QdArray* lines, const QdCancelHandle& cancel);
// [top, left, right, bottom] of a frame drawn round the lines, or null.
QdRef<QdArray> findPageFrame(const QdArray* lines);
// The groups (QdArray of QdDocxTableLine) of connected, merged lines that
// may each become one area.
QdRef<QdArray> findTableAreaCandidates(const QdArray* lines, const QdCancelHandle& cancel, float mergeValue);
// The lines with the pieces of each ruling line merged: horizontal lines
// first, then vertical ones.
QdRef<QdArray> mergeClusterLines(const QdArray* lines, float mergeValue);
// A new merged line spanning the group; null for a null or empty group.
QdRef<QdDocxTableLine> makeMergedLine(const QdArray* group);
