// The table's plain-text writers.
#include "QdDocxTable.h"
#include "QdDocxTableCell.h"

// Writes nothing for tables, rows, cells or cell groups, so a call leaves the writer's output
// unchanged.
void QdDocxTable::writeText(QdTextFileWriter*, bool) {}
void QdDocxTableRow::writeText(QdTextFileWriter*, bool) {}
void QdDocxTableCell::writeText(QdTextFileWriter*, bool) {}
void QdDocxTableCellGroup::writeContinuationText(QdTextFileWriter*) {}
