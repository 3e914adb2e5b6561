// Cutting lines into the groups that become the layouts' base columns, and
// merging line fragments that stand side by side on one band into lines.
// Merged lines are new QdDocxRunTextLine objects that replace their pieces.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// One group (a QdArray of QdDocxRunTextLine, ordered by baseline) per band
// of lines, top to bottom: bands of several lines are cut into pieces drawn
// in one sequence, and the pieces that stand side by side are merged into
// one line (with small raised or lowered pieces corrected first). A new
// array owned by the caller.
QdRef<QdArray> groupLinesIntoColumnGroups(const QdArray* lines);
// For each list of lines, the lines that stand side by side on one band
// merged into one line, the list ordered by top. New lists owned by the
// caller.
QdRef<QdArray> mergeLineFragments(const QdArray* lineColumns);
