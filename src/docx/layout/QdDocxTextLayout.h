// The page's main text layout: its horizontal text runs become lines, drop
// capitals move into text boxes, the lines are grouped into columns that
// stack where they read as one, the page margins are measured from the
// text, and every final column becomes a page section with its paragraphs.
// Also the steps it shares with the layout of text regions
// (QdDocxTextRegion.h).
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;

// Lays the page's text out: blank runs it drops leave textRuns, drop
// capitals join textBoxes, the margins (and a page frame) go into the page's
// section properties, and the new sections replace `sections`. A page
// without text gets the default margins and no section.
void buildTextLayout(QdDocxPage* page);

// The columns of a page's text lines, as buildTextLayout finds them: column
// groups merged where they read as one, stacked, and cut into sub-columns
// at the white channels that run down every line of a column.
QdRef<QdArray> columnsOfPageText(const QdArray* lines);

// Lines of the runs, which come ordered by baseline (either way): each line
// the first remaining run and the following runs on its baseline, with its
// runs and bounds set but not yet arranged. A line of blank runs only, and
// (with `trimBlanks`, the Word option isTrimBlankSpace) the blank runs of a
// line, go into `putAside` instead.
QdRef<QdArray> makeLinesFromRuns(const QdArray* runs, QdArray* putAside, bool trimBlanks);

// Every line's runs arranged in reading order.
void arrangeLines(const QdArray* lines);

// Takes the drop capitals out of the lines (see takeDropCapitals) and gives
// each one a text box of its own in the page's textBoxes; nothing without a
// page to hold the boxes.
void boxDropCapitals(QdArray* lines, QdDocxPage* page);

// The columns after stacking: each chain of columns that stack under one
// another becomes one new column of all their lines (with `findsGaps`), a
// column that stacks with nothing stays as it is.
QdRef<QdArray> stackColumns(const QdArray* columns, bool findsGaps);
