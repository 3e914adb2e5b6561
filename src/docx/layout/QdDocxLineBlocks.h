// Operations on text lines that lie on about the same height of a page: the
// line block (the topmost line and the lines sharing its band), pieces of a
// line drawn in one unbroken sequence, groups of pieces, sub-groups of lines
// standing side by side, the correction of small lines into superscript or
// subscript, merging lines, and the orderings these share with their
// callers. Stateless free functions.
//
// Page coordinates: points, origin top left, y growing downwards. A line's
// height is its box height. Every list returned is a new array owned by the
// caller holding the given objects (not copies) unless new lines are said to
// be made; no operation changes the list it is given.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxRunTextLine;

// Orderings: smallest key first; of equal keys the earlier element first;
// an object that stands in the list twice is listed once.
QdRef<QdArray> runsOrderedByZIndex(const QdArray* runs);
QdRef<QdArray> linesOrderedByLowestZIndex(const QdArray* lines);
QdRef<QdArray> linesOrderedByTop(const QdArray* lines);
QdRef<QdArray> linesOrderedByBaseline(const QdArray* lines);

// The topmost line and the lines that share its height band, ordered by
// baseline; empty for null or empty. The caller takes them out of its list.
QdRef<QdArray> nextLineBlock(const QdArray* lines);

// The line cut into new lines, each of runs drawn in one unbroken sequence,
// ordered by baseline; empty for a line without runs.
QdRef<QdArray> cutLineIntoPieces(const QdDocxRunTextLine* line);
// The first piece in drawing order and the pieces that continue its drawing
// sequence, in the order they joined.
QdRef<QdArray> nextSequenceGroup(const QdArray* pieces);
// The runs of all the lines form one unbroken creation sequence; false for
// no lines or no runs.
bool blockIsUnbrokenSequence(const QdArray* lines);

// A seed line (the one of smallest baseline, or the tallest with
// `startFromTallest`) and the lines standing beside it on its band: the seed
// first, then the others in baseline order.
QdRef<QdArray> nextSubGroup(const QdArray* lines, bool startFromTallest);
// The lines take nearly as much width side by side as their text needs.
bool linesSideBySide(const QdArray* lines);
// The lines overlap vertically enough to be read as one band.
bool linesShareBand(const QdArray* lines);

// Some short line of the group sits clearly above or below the tallest one
// and the group's runs do not overlap strongly: it is raised or lowered text.
bool blockNeedsCorrection(const QdArray* lines);
// The pair of neighbouring runs (by left edge) that overlaps most overlaps
// by more than the smaller horizontal size of the two.
bool runsOverlapStrongly(const QdArray* runs);
// Lines of the group much shorter than the tallest and off its baseline get
// superscript or subscript runs of a fitting size on the tallest line's
// baseline. Changes the runs.
void correctBlock(const QdArray* lines);

// Null for null or empty; the line itself for one line; otherwise a new
// line of the runs of all the lines, line after line.
QdRef<QdDocxRunTextLine> mergeLines(const QdArray* lines);
