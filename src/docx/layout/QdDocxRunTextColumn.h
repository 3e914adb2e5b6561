// QdDocxRunTextColumn: a group of text lines that the layout treats as one
// column of text, with what it finds out about the column's inside: the
// white strips ("gaps") that pass between the words of every one of its
// lines, and the sub-columns of lines standing between those strips. The
// page and region layouts build columns, merge them, ask whether merged text
// was drawn in one piece and hand each column's sub-columns on to the
// paragraph builder.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdDocxRunTextColumn : public QdObject {
public:
    // Empty lists, findsGaps set, zero box and drawing-order range.
    QdDocxRunTextColumn();

    // The same box, range and findsGaps, and new lists of the same items.
    QdDocxRunTextColumn* copy() const override;
    const char* className() const override;

    // `lines` becomes a new list of the given lines (empty for null). A
    // non-empty list also sets the box and range and replaces the gaps: with
    // findsGaps, the strips that are white on every line; otherwise none.
    void setLines(const QdArray* newLines);
    // Box and drawing-order range from the lines.
    void updateBounds();
    // The lines between consecutive gaps, one list each; the whole column as
    // one sub-column with at most two gaps. Nothing when already built.
    void buildSubColumns();
    // Gives the lines of the current sub-columns to new ones, one between
    // each two consecutive gaps, on the whole height of the page.
    void regroupSubColumns();
    // Removes the gaps that do not separate text standing side by side; the
    // sub-columns are emptied when the gaps changed, so that the next
    // buildSubColumns builds them again.
    void refineGaps();
    // With several sub-columns, those whose lines are all blank go.
    void dropBlankSubColumns();
    // The free space above the lowest line of the sub-columns when the line
    // before it has about its height; 0 otherwise.
    float lineGap() const;

    // QdDocxRunTextLine, in the order given.
    QdRef<QdArray> lines;
    // Smallest lowestZIndex and largest endZIndex of the lines.
    int32_t lowestZIndex = 0;
    int32_t endZIndex = 0;
    // QdRectClass strips, left to right, each the column's full height.
    QdRef<QdArray> gaps;
    // QdArray per sub-column of QdDocxRunTextLine.
    QdRef<QdArray> subColumns;
    uint8_t findsGaps = 1;
    // Union of the line boxes.
    QdRect box;

protected:
    ~QdDocxRunTextColumn() override = default;

private:
    void findGaps();
    QdRef<QdArray> linesOfSubColumns() const;
    // Removes the given gap objects and regroups the sub-columns when there
    // were any.
    void removeGaps(const QdArray* gapsToRemove);
};

// A new column of the lines with the given findsGaps.
QdRef<QdDocxRunTextColumn> makeTextColumn(const QdArray* lines, bool findsGaps);

// What may stand between two runs drawn one after the other: nothing at
// all, or drawings but no text.
enum class QdDrawnBetween { Nothing, NoText };

// Whether the text of each sub-column was drawn in one unbroken sequence of
// drawing operations, with only what `between` allows amid it. Without
// built sub-columns it answers from the runs where it can and builds them
// only where their lines would change runs.
bool isDrawnContiguously(QdDocxRunTextColumn* column, QdDrawnBetween between = QdDrawnBetween::Nothing);
// The first column and the following ones that stack under it: close below
// it, with the same gap structure (or drawn in one piece when their drawing
// orders interleave). A new array owned by the caller; empty for none.
QdRef<QdArray> stackableColumnChain(const QdArray* columns);
// Some line of `a` shares a height with some line of `b`.
bool linesShareHeight(const QdArray* a, const QdArray* b);
// One of the two lists holds a single line and the other a line that
// continues it on the same baseline at the same height.
bool continuesSingleLine(const QdArray* a, const QdArray* b);
// The line-gap rule of QdDocxRunTextColumn::lineGap on a list of line
// lists.
float lineGapOfColumns(const QdArray* lineColumns);
