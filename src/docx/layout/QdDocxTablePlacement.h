// Table placement among paragraphs: whether the tables of one band of a
// section (the blank paragraphs above its text, a stretch of one paragraph
// column level with a table, or the free space at its bottom) are written
// inline, and the band's new content when they are: the tables between
// blank paragraphs that fill the gaps above and below them. Small overlaps
// between a table and the text next to it are taken out of the neighbouring
// paragraphs' spacing.
//
// Column lists are QdArrays of QdArrays of body objects (paragraphs, and
// tables already placed), such as a section's paragraphColumns; a missing
// column list counts as empty. Amounts are points; an overlap is a negative
// amount.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"

class QdDocxParagraph;
class QdDocxTable;

// The content that stands in place of `paragraphs` (not empty): the
// paragraphs themselves when the band holds text, else the placed tables
// with new blank paragraphs. Tables left unplaced leave `tables`, so the
// tables still in it are the placed ones.
QdRef<QdArray> mergeTablesWithParagraphs(QdArray* tables, const QdArray* paragraphs, const QdArray* columnsBefore,
                                         const QdArray* columnsAfter);

// The placed tables of the band between the blank paragraphs that fill it,
// top to bottom. `tables` is sorted and loses the tables not placed; none is
// placed unless `dropBlank` is set. `first` shapes every blank paragraph.
QdRef<QdArray> placeTablesInBand(QdArray* tables, bool dropBlank, const QdDocxParagraph* first,
                                 const QdArray* columnsBefore, const QdArray* columnsAfter, QdRect bounds);

// The union of the paragraphs' text with the space above and below it;
// paragraphs (and other objects) without extent are left out. The zero
// rectangle for none.
QdRect paragraphsBounds(const QdArray* paragraphs);

// The tables whose box, shrunk a little, lies inside `rect`, in order.
QdRef<QdArray> tablesInsideRect(const QdArray* tables, QdRect rect);

// -1, 0 or 1: above before below, then left before right, then by top.
// Not a strict weak order: three staggered tables can each come before the
// next and the last before the first.
int compareTablePositions(const QdDocxTable* a, const QdDocxTable* b);
// Orders the tables with a stable insertion sort over
// compareTablePositions, which stays well defined where that order is not
// transitive: every table once, no neighbour before its predecessor.
void sortTablesByPosition(QdArray* tables);

// Adds `amount` to the space after (or, atStart, before) of the last (first)
// paragraph of every column; false when no paragraph changed or the amount
// is negative.
bool addSpaceToColumns(const QdArray* columns, float amount, bool atStart);

// Takes an overlap out of the columns above (below) a table: from the end
// (start) of every column, or from none when one column cannot give it.
bool absorbOverlapAbove(const QdArray* columns, float amount);
bool absorbOverlapBelow(const QdArray* columns, float amount);
// The first paragraph met from the column's end (or start) that can give the
// overlap gives it; with `apply` false nothing changes.
bool columnAbsorbOverlap(const QdArray* column, bool fromEnd, float amount, bool apply);
// Whether the paragraph's spacing, or failing that its pitch, can give the
// overlap plus a 0.1-point gap; with `apply` it does.
bool paragraphAbsorbOverlap(QdDocxParagraph* paragraph, bool fromEnd, float amount, bool apply);
