#include "QdDocxRunPath.h"

void QdDocxRunPath::writeDocx(QdXMLFileWriter*) {}

void QdDocxRunPath::writeHTML(QdHTMLFileWriter*, bool) {}
