// Operations of the page layout on arrays of runs that text lines,
// paragraphs and the clean-up steps share: blank-run tests, the pickers of
// one run, and the merging of neighbouring runs into one. Results that are
// arrays are new arrays owned by the caller holding the same runs; null and
// empty input gives an empty result, never an error.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"
#include "foundation/QdWritingScripts.h"

class QdDocxRun;
class QdDocxRunText;

// The object when its exact class is QdDocxRunText (the kind test of the
// layout and the writers), else null.
QdDocxRunText* asTextRun(QdObject* object);
const QdDocxRunText* asTextRun(const QdObject* object);

// Not underlined, not struck through, and a text of white space only.
bool isBlankRun(const QdObject* run);
// The blank runs of the array, in their order.
QdRef<QdArray> trimBlankRuns(const QdArray* runs);
// True for an empty array.
bool allRunsBlank(const QdArray* runs);
// Puts a line's blanks into `putAside`: the whole line when all of it is
// blank, else, with `trimBlanks` (the Word option isTrimBlankSpace), its
// blank runs, which leave the line. True when the line still holds runs.
bool setAsideBlankRuns(QdArray* line, QdArray* putAside, bool trimBlanks);

// The pickers: the earliest run in the array wins a tie; null for a null or
// empty array.
QdDocxRun* leftmostRun(const QdArray* runs);
QdDocxRun* earliestRun(const QdArray* runs);

// Reorders the array in place by zIndex (a run that stands in it more than
// once keeps one place) and answers whether the runs form one unbroken
// creation sequence; false for an empty array.
bool sortRunsByZIndex(QdArray* runs);

// Merges the group into its first run and answers that run: its text, width,
// frame, drawing order and sequence cover the whole group. With
// `insertSpaces` a blank goes between neighbours set a word gap apart (the
// PDF font's word gap, or more than 1 point where that is not known).
// A group that holds right-to-left text is read as readingOrderOfPieces
// has it, a combining mark staying with the piece drawn before it.
// The other runs are not changed. Null for a null or empty group.
QdDocxRunText* mergeRuns(const QdArray* group, bool insertSpaces);

// One piece of text in the order a row of pieces is read.
struct QdReadingStep {
    // The piece's place in the row, counted from the left.
    int32_t piece = 0;
    // The gap of the row it is read after: the one between the pieces
    // `boundary` and `boundary` + 1 from the left; -1 for the first piece.
    int32_t boundary = -1;
    // A neutral piece (blanks and signs) read from the right: its own
    // characters read backwards too (readBackwards).
    bool readsBackwards = false;
};
// The order in which a row of pieces, set left to right with these
// directions, is read. Right-to-left pieces read from the right end of
// their stretch, digits among them left to right. A row mostly of
// right-to-left text reads from its right end altogether, its stretches of
// other letters and digits left to right; any other row reads from the
// left, its stretches of right-to-left text (with the blanks, signs and
// digits between their pieces) from their right end.
std::vector<QdReadingStep> readingOrderOfPieces(const std::vector<QdTextDirection>& directions);
// readingOrderOfPieces of runs in left-to-right order, by their texts
// (neutral for runs without text); empty when none reads right to left, as
// the runs are then read in their order.
std::vector<QdReadingStep> readingOrderOfRuns(const QdArray* runs);
// The gaps of runs in left-to-right order, the one between the runs b and
// b + 1 at b: each from the rightmost edge the runs before it reach, which
// a combining mark or a ligature that overlaps its neighbour does not pull
// back.
std::vector<float> gapsBetweenRuns(const QdArray* runs);
// The first run and the runs that directly continue it: drawn right after
// it, on its baseline, with its properties, touching, overlapping or less
// than a point apart (and less than a word gap of the PDF font).
QdRef<QdArray> leadingMergeGroup(const QdArray* runs);
// `next` would join a merge group that starts with `first` as its second run.
bool continuesMergeGroup(const QdDocxRun* first, const QdDocxRun* next);
// The first run and every later run drawn by the same text-showing operation.
QdRef<QdArray> runsOfSameShowText(const QdArray* runs);
// The first run and every later run that repeats it in place: the same
// text and properties, left edges within 1.5 and baselines within 1.0.
QdRef<QdArray> overprintedCopies(const QdArray* runs);

// Puts `object` at `index` of the array, moving the later items on.
void insertObjectAtIndex(QdArray* array, QdObject* object, int32_t index);
