#include "QdDocxRunImage.h"

void QdDocxRunImage::writeDocx(QdXMLFileWriter*) {}

void QdDocxRunImage::writeImageVML(QdXMLFileWriter*) {}

void QdDocxRunImage::writeImageDrawing(QdXMLFileWriter*) {}
