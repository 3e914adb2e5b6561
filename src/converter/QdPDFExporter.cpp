/*
 * Defaults for an exporter that overrides nothing: the begin step succeeds, while the page step
 * and the end step report failure, so a run needs a subclass that overrides both.
 */
#include "converter/QdPDFExporter.h"

QdPDFExporter::~QdPDFExporter() = default;

int32_t QdPDFExporter::writtenPageCount() {
    return 0;
}

int32_t QdPDFExporter::appendedPageCount() {
    return 0;
}

bool QdPDFExporter::appendFinishedPages() {
    return false;
}

bool QdPDFExporter::convertPDFBegin(const QdString* format, const QdString* outputPath, int32_t) {
    // These two fields are private and set only here: an override that does not call this one
    // leaves format() and outputPath() unset.
    format_ = QdRef<QdString>::retain(const_cast<QdString*>(format));
    outputPath_ = QdRef<QdString>::retain(const_cast<QdString*>(outputPath));
    return true;
}

bool QdPDFExporter::convertPDFPage(PdfPageObject*, int32_t, int32_t, int32_t, const QdCancelHandle&) {
    return false;
}

void QdPDFExporter::skipFailedPage(int32_t) {}

bool QdPDFExporter::convertPDFEnd() {
    return false;
}

void QdPDFExporter::stopConvertPDF() {}

std::string QdPDFExporter::failureMessage() {
    return {};
}
