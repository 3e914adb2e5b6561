// The table's HTML writers.
#include "QdDocxTable.h"
#include "QdDocxTableCell.h"

// These bodies are empty: a call writes nothing and leaves the writer or the CSS string it gets
// unchanged.
void QdDocxTable::writeHTML(QdHTMLFileWriter*, bool) {}
void QdDocxTable::tableCss(QdString*) const {}
void QdDocxTable::writeColGroup(QdHTMLFileWriter*) const {}
void QdDocxTableRow::rowCss(QdString*) const {}
void QdDocxTableRow::writeHTML(QdHTMLFileWriter*, bool) {}
void QdDocxTableCell::writeHTML(QdHTMLFileWriter*, bool) {}
