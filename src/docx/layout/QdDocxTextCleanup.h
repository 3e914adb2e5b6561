// The clean-up steps of a page's text runs that run before any line is
// built: copies of a run printed on top of each other (a way of faking bold)
// become one bold run, and runs that continue each other become one run.
// Each step works on the page's lists and keeps them the only record of the
// page's text.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;

// Unpainted copies of painted text and the shadows of text leave the page
// (unpaintedCopiesOfPaintedText, shadowsOfText); then every group of runs
// that repeat one another in place keeps its last run, bold when there was
// more than one and it is painted; the page's objects are renumbered.
void mergeOverprintedRuns(QdDocxPage* page);

// The runs that shadow a later run, in a new array: the same text at the
// same size, painted in another colour and drawn first, set off from the
// later run both across and up or down by at least a point and at most a
// tenth of its size. The text is the run drawn over its shadow; written
// apart, the shadow would stand on a line of its own.
QdRef<QdArray> shadowsOfText(const QdArray* runs);

// The unpainted runs that a painted run of the same text repeats in place,
// in a new array: the searchable copy laid over text that shows (outline
// lettering under a copy of transparent fill) adds nothing.
QdRef<QdArray> unpaintedCopiesOfPaintedText(const QdArray* runs);

// The runs that a later run repeats in place: of each group of
// overprintedCopies all but the last, in a new array. With `emboldenKept`
// the last run of a group with copies turns bold, unless it is unpainted.
QdRef<QdArray> overprintedDuplicates(const QdArray* runs, bool emboldenKept);

// Runs drawn one right after the other on one baseline with the same
// properties and touching each other become one run, in drawing order;
// stretches of two or more blank runs cut such a group and are dropped.
void mergeAdjacentRuns(QdDocxPage* page);

// The runs of a group cut at its blank stretches: a new array of run arrays.
// One blank between text stays in its piece; two or more in a row end the
// piece and are dropped, as are blanks at either end. An underlined or
// struck-through blank is visible and counts as text.
QdRef<QdArray> splitAtBlankRuns(const QdArray* runs);
