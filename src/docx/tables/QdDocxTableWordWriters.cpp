// The table's WordprocessingML writers.
#include "QdDocxTable.h"
#include "QdDocxTableCell.h"
#include "QdDocxValueNames.h"

// Passes the table's own wordVersion on to the two-argument overload, so a caller with another
// version in hand can call that overload directly and leave the field alone.
void QdDocxTable::writeDocx(QdXMLFileWriter* writer) {
    writeDocx(writer, wordVersion);
}

void QdDocxTable::writeDocx(QdXMLFileWriter*, int32_t) {}
void QdDocxTable::writeTableElement(QdXMLFileWriter*) {}
void QdDocxTable::writeDocxVML(QdXMLFileWriter*) {}
void QdDocxTable::writeDocxAlternateContent(QdXMLFileWriter*) {}
void QdDocxTable::writeDrawingAnchor(QdXMLFileWriter*) {}
void QdDocxTableRow::writeDocx(QdXMLFileWriter*) {}
void QdDocxTableCell::writeDocx(QdXMLFileWriter*) {}
void QdDocxTableCellGroup::writeContinuationDocx(QdXMLFileWriter*) {}
