// A page of a PDF file as a bitmap, as a small image file (the HTML
// export's page thumbnails, the preview of a file's first page), and as the
// pixel record that recognition reads. MuPDF renders the page from the
// file, on white, without anti-aliasing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/imagekit/PageImage.h"
#include "platform/QdBitmap.h"

class PdfPageObject;

// The largest page image handed to recognition: the engine refuses a side
// over 32767 pixels, and 2^27 pixels (512 MB as RGBA) bound a page's memory.
constexpr int32_t kRecognitionImageMaxSide = 32767;
constexpr int64_t kRecognitionImageMaxPixels = int64_t{1} << 27;

// The most pixels a page image holds: a page too large for it at 24 dpi is
// drawn at the lower resolution that fits, so that any page size saves in
// bounded memory.
constexpr int64_t kPageImageMaxPixels = int64_t{1} << 22;

// Page `pageNumber` (1-based) of the file at `pdfPath` at `zoom` percent
// (100: one pixel per point), as BGRA32 with alpha 255. Null for an empty
// path or a page that cannot be rendered. A page drawn only in part (see
// mupdf_RenderToBMP) comes as far as it was drawn, and
// mupdf_LastRenderError then says why.
std::unique_ptr<QdBitmap> RenderPageBitmap(const char* pdfPath, int pageNumber, double zoom, const char* password);

// Why SavePageImage failed: the page could not be drawn (`reason`), or its
// file could not be written (`writeError`, the system's reason). Also what
// a written image lacks: `incomplete` when the page took more work or
// memory to draw than a page image may, and the image shows what was drawn
// by then (`reason` says which bound it met).
struct QdPageImageFailure {
    bool notWritten = false;
    int writeError = 0;
    bool incomplete = false;
    std::string reason;
};

// Renders the page at 33.333333 % (24 dpi), or smaller when that would
// exceed kPageImageMaxPixels, and writes it to `outputPath` in the format its
// extension names, upper-cased: "PNG", or "JPEG" ("JPG") at the quality
// trunc(quality x 100) held to 1..100. The image is written beside the
// output under a name of its own and renamed over it once complete. False
// for any other extension, a page that cannot be rendered or a file that
// cannot be written, with the reason in `failure` when given; nothing is
// then left at the output path or beside it, and a file already there is
// kept.
bool SavePageImage(const char* outputPath, const char* pdfPath, int pageNumber, const char* password, float quality,
                   QdPageImageFailure* failure = nullptr);

// Fills `out` with the reader's `page` drawn from its document's file (with
// the owner password the document was opened with, else its user password)
// at `dpi`, or at the highest whole dpi below it that keeps the image within
// kRecognitionImageMaxSide and kRecognitionImageMaxPixels, in proportion.
// Callers must take the resolution from the record, not assume the dpi they
// asked for: every pixel measure of the page follows it. The record holds
// RGBA pixels with alpha 255, 4 bytes each, rows of width x 4 bytes, and
// owns its data (free it with free). False, and an empty record (as
// PageImage() makes it), for a page that is not ok, a document without a
// file name, a dpi below 1, or a render or allocation that fails; `reason`,
// when given, then says why. A page drawn only in part fills the record
// with what was drawn, and `reason` says so; it is left empty otherwise.
bool QdPdfRenderPageToBuffer(PageImage* out, PdfPageObject* page, int32_t dpi, std::string* reason = nullptr);
