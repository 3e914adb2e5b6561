// Operations of the page layout on arrays of text runs. Results are new
// arrays owned by the caller that hold the same runs.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"

class QdArray;

// Sorts by zIndex, then numbers the runs' sequenceStart 0, 1, 2, ... with
// sequenceLength 1; answers the count (0 for null).
int32_t renumberSequence(QdArray* runs);
// Union of the runs' frames; zero for a null or empty array.
QdRect unionOfRunFrames(const QdArray* runs);
// The first run and every later one whose baseline lies within 1 point of
// its baseline; null for a null or empty array.
QdRef<QdArray> runsOnBaselineOfFirst(const QdArray* runs);
// Empties `runs` into groups: each group is the first remaining run and the
// later annotation runs of its annotation index.
QdRef<QdArray> groupAnnotationRuns(QdArray* runs);
// The runs of one text line in reading order, their spacing adjusted and
// blank runs put where the gaps ask for them, up to the first run that does
// not continue the line; null for a null or empty array.
QdRef<QdArray> splitRunsForLines(const QdArray* runs);
