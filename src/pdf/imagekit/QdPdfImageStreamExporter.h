// QdPdfImageStreamExporter: the scanner's image exporter, writing each
// image through the exporter of its kind (QdPdfImageExport.h).
#pragma once

#include "pdf/imagekit/QdPdfImageExporter.h"

class QdPdfImageStreamExporter : public QdPdfImageExporter {
public:
    QdString* exportImage(const QdPdfScannedImage& image, const char* safeKey, const QdString* mediaFolder) override;
};
