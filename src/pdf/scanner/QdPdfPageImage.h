// A page of a PDF file as a bitmap, and as a small image file (the HTML
// export's page thumbnails, the preview of a file's first page). MuPDF
// renders the page from the file, on white, without anti-aliasing.
#pragma once

#include <cstdint>
#include <memory>

#include "QdBitmap.h"

// The most pixels a page image holds: a page too large for it at 24 dpi is
// drawn at the lower resolution that fits, so that any page size saves in
// bounded memory.
constexpr int64_t kPageImageMaxPixels = int64_t{1} << 22;

// Page `pageNumber` (1-based) of the file at `pdfPath` at `zoom` percent
// (100: one pixel per point), as BGRA32 with alpha 255. Null for an empty
// path or a page that cannot be rendered.
std::unique_ptr<QdBitmap> RenderPageBitmap(const char* pdfPath, int pageNumber, double zoom, const char* password);

// Renders the page at 33.333333 % (24 dpi), or smaller when that would
// exceed kPageImageMaxPixels, and writes it to `outputPath` in the format its
// extension names, upper-cased: "PNG", or "JPEG" ("JPG") at the quality
// trunc(quality x 100) held to 1..100. The image is written beside the
// output under a name of its own and renamed over it once complete. False
// for any other extension, a page that cannot be rendered or a file that
// cannot be written; nothing is then left at the output path or beside it,
// and a file already there is kept.
bool SavePageImage(const char* outputPath, const char* pdfPath, int pageNumber, const char* password, float quality);
