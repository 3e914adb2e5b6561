// Merged cells: neighbouring grid cells that no drawn border parts and that
// share one shading become one QdDocxTableCellGroup. Cells merge first
// along a row into runs, then runs of equal length stack down the rows into
// blocks. A block is a QdArray of block rows, each a QdArray of cells in
// column order; a run is a QdArray of cells, a stack a QdArray of runs.
#pragma once

#include "docx/model/QdDocxBorders.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// The blocks of two or more cells found over the rows' cell lists (a QdArray
// of QdArray of QdDocxTableCell, top to bottom), top-left first.
QdRef<QdArray> findMergedCellBlocks(const QdArray* rows);
// The run that starts at the first of the cells (one row's, in any order):
// the cells of the following columns while no border parts them and their
// shading matches the first's. Empty for an empty list.
QdRef<QdArray> horizontalMergeRun(const QdArray* cells);
// The stack that starts at the first of the runs: the runs of equal length
// starting in the same column on the following rows, each while
// canStackRuns holds. Empty for an empty list.
QdRef<QdArray> verticalMergeGroup(const QdArray* runs);
// At least two runs, no drawn border between consecutive runs, and the
// first and last cell shaded alike.
bool canStackRuns(const QdArray* stack);
// The outer border entries of a merged block: an edge inside the table
// prefers a member's missing border, an edge on the table's outline a drawn
// one. Reads rowCount and columnCount from the table's properties.
QdDocxBorders groupBorders(const QdArray* block);
