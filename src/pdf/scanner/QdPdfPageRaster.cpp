#include "QdPdfPageRaster.h"

#include "MuPdfPageRenderer.h"
#include "PdfCoreDocument.h"
#include "PdfPageObject.h"

namespace {

// The password MuPDF opens the file with: the owner password the document
// was opened with, else its user password, so that a document opened with
// either renders.
const char* renderPassword(const PdfCoreDocument& document) {
    if (const PdfByteString* owner = document.ownerPassword()) return owner->data();
    if (const PdfByteString* user = document.userPassword()) return user->data();
    return nullptr;
}

}  // namespace

void QdPdfRenderPageToBuffer(PageRasterImage* out, const PdfPageObject* page, int32_t dpi) {
    if (!out) return;
    *out = PageRasterImage();
    if (!page || !page->isOk() || !page->document()) return;
    const PdfCoreDocument& document = *page->document();
    if (!document.fileName() || document.fileName()->length() == 0) return;

    MuPdfRenderedPage* rendered = mupdf_RenderToBMP(document.fileName()->data(), page->number(), dpi / 72.0 * 100,
                                                    0, renderPassword(document), false);
    if (!rendered) return;
    // The renderer bounds the pixel count, so the row length fits 32 bits;
    // the samples already have the record's layout and are taken over as
    // they are.
    out->data = rendered->samples;
    rendered->samples = nullptr;
    out->width = rendered->width;
    out->height = rendered->height;
    out->bytesPerPixel = 4;
    out->bytesPerRow = rendered->width * 4;
    out->resolution = dpi;
    out->layoutCode = kPageRasterLayoutRGBA;
    mupdf_ReleaseRenderedPage(rendered);
}
