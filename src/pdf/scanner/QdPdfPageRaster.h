// A page of the reader rendered for the OCR page parser: MuPDF draws it from
// the document's file, on white, without anti-aliasing.
#pragma once

#include <cstdint>

class PdfPageObject;

// The pixels' order in a PageRasterImage: red, green, blue, alpha bytes.
constexpr int32_t kPageRasterLayoutRGBA = 3;

struct PageRasterImage {
    // Rows top to bottom without padding; owned by the receiver, who frees
    // it with free().
    unsigned char* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    // width x 4.
    int32_t bytesPerRow = 0;
    // The dpi asked for.
    int32_t resolution = 0;
    int32_t layoutCode = 0;
};

// Fills `out` with the page at `dpi` (alpha 255 everywhere). Every field is
// 0 and data null when the page cannot be rendered: a page not ok, a
// document without a file name, a render that fails or would exceed
// 2^28 pixels (a message on standard error).
void QdPdfRenderPageToBuffer(PageRasterImage* out, const PdfPageObject* page, int32_t dpi);
