// Drop capitals: one-character runs of a line block that are much larger
// than the rest of its text, and their removal from the page's lines so that
// the layout can place each of them in a text box of its own.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// The drop-capital runs of a line block (from nextLineBlock), or null when
// it has none.
QdRef<QdArray> dropCapitalRuns(const QdArray* lines);

// Walks `lines` block by block and takes every drop capital out of the lines
// that hold it: such a line is arranged again, or leaves `lines` when it has
// no run left. When any was found, `lines` is reordered by top. Answers the
// drop-capital runs in the order found (empty when none), for the caller to
// put into text boxes.
QdRef<QdArray> takeDropCapitals(QdArray* lines);
