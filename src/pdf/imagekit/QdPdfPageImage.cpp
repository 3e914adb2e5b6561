#include "pdf/imagekit/QdPdfPageImage.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/QdFileUtils.h"
#include "pdf/imagekit/MuPdfPageRenderer.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfPageObject.h"

namespace {

// Page images are small: one pixel per three points.
constexpr double kPageImageZoom = 33.333333;

enum class PageImageFormat { None, PNG, JPEG };

// The encoder that the upper-cased text after the path's last "." names.
PageImageFormat formatForPath(const char* path) {
    const char* dot = strrchr(path, '.');
    if (!dot) return PageImageFormat::None;
    std::string extension(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (extension == "PNG") return PageImageFormat::PNG;
    if (extension == "JPEG" || extension == "JPG") return PageImageFormat::JPEG;
    return PageImageFormat::None;
}

// trunc(quality x 100) held to the encoder's 1..100: a quality outside 0..1,
// or not a number, must not reach the conversion to int.
int jpegQuality(float quality) {
    const float percent = std::trunc(quality * 100);
    if (!(percent >= 1)) return 1;
    if (percent > 100) return 100;
    return static_cast<int>(percent);
}

// The rendered page as BGRA32; MuPDF's bytes are red, green, blue, alpha.
std::unique_ptr<QdBitmap> bitmapFromRenderedPage(const MuPdfRenderedPage& rendered) {
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(rendered.width, rendered.height, QdPixelFormat::BGRA32);
    if (!bitmap) return nullptr;
    const unsigned char* source = rendered.samples;
    for (int32_t y = 0; y < rendered.height; ++y) {
        uint8_t* target = bitmap->row(y);
        for (int32_t x = 0; x < rendered.width; ++x, source += 4, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
    }
    return bitmap;
}

// Writes the bitmap beside `outputPath` and renames it over the path once
// complete, so that a failed write leaves neither a partial image nor a
// damaged earlier file. Answers 0 or the errno of the step that failed.
int saveBitmap(const QdBitmap& bitmap, const std::string& outputPath, PageImageFormat format, float quality) {
    errno = 0;
    const std::string temporary = createFileBeside(outputPath, "page-image");
    if (temporary.empty()) return errno ? errno : EIO;
    const bool written =
        format == PageImageFormat::PNG ? bitmap.savePNG(temporary) : bitmap.saveJPEG(temporary, jpegQuality(quality));
    if (written && std::rename(temporary.c_str(), outputPath.c_str()) == 0) return 0;
    const int error = errno ? errno : EIO;
    unlink(temporary.c_str());
    return error;
}

void noteFailure(QdPageImageFailure* failure, int writeError, std::string reason) {
    if (!failure) return;
    failure->notWritten = writeError != 0;
    failure->writeError = writeError;
    failure->reason = std::move(reason);
}

// The password MuPDF opens the file with: the owner password the document
// was opened with, else its user password, so that a document opened with
// either renders.
const char* renderPassword(const PdfCoreDocument& document) {
    if (const PdfByteString* owner = document.ownerPassword()) return owner->data();
    if (const PdfByteString* user = document.userPassword()) return user->data();
    return nullptr;
}

}  // namespace

std::unique_ptr<QdBitmap> RenderPageBitmap(const char* pdfPath, int pageNumber, double zoom, const char* password) {
    if (!pdfPath || !*pdfPath) return nullptr;
    MuPdfRenderedPage* rendered = mupdf_RenderToBMP(pdfPath, pageNumber, zoom, 0, password, false);
    if (!rendered) return nullptr;
    std::unique_ptr<QdBitmap> bitmap = bitmapFromRenderedPage(*rendered);
    mupdf_ReleaseRenderedPage(rendered);
    return bitmap;
}

bool SavePageImage(const char* outputPath, const char* pdfPath, int pageNumber, const char* password, float quality,
                   QdPageImageFailure* failure) {
    // No encoder: nothing is rendered.
    const PageImageFormat format = outputPath ? formatForPath(outputPath) : PageImageFormat::None;
    if (format == PageImageFormat::None || !pdfPath || !*pdfPath) {
        noteFailure(failure, 0, "no image format or no PDF file");
        return false;
    }
    MuPdfRenderedPage* rendered =
        mupdf_RenderToBMPWithin(pdfPath, pageNumber, kPageImageZoom, 0, password, false, kPageImageMaxPixels);
    if (!rendered) {
        noteFailure(failure, 0, mupdf_LastRenderError());
        return false;
    }
    const bool incomplete = rendered->incomplete;
    const std::unique_ptr<QdBitmap> bitmap = bitmapFromRenderedPage(*rendered);
    mupdf_ReleaseRenderedPage(rendered);
    if (!bitmap) {
        noteFailure(failure, 0, "no memory for the page image");
        return false;
    }
    const int writeError = saveBitmap(*bitmap, outputPath, format, quality);
    if (writeError != 0) {
        noteFailure(failure, writeError, "");
    } else if (incomplete && failure) {
        failure->incomplete = true;
        failure->reason = mupdf_LastRenderError();
    }
    return writeError == 0;
}

bool QdPdfRenderPageToBuffer(PageImage* out, PdfPageObject* page, int32_t dpi, std::string* reason) {
    const auto fail = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (reason) reason->clear();
    if (!out) return fail("no record to fill");
    *out = PageImage();
    if (!page || !page->isOk() || !page->document()) return fail("the page cannot be read");
    const PdfCoreDocument& document = *page->document();
    if (!document.fileName() || document.fileName()->length() == 0) return fail("the document has no file");

    MuPdfRenderedPage* rendered =
        mupdf_RenderToBMPAtDpi(document.fileName()->data(), page->number(), dpi, 0, renderPassword(document), false,
                               kRecognitionImageMaxPixels, kRecognitionImageMaxSide);
    if (!rendered) return fail(mupdf_LastRenderError());
    // The samples already have the record's layout and are taken over as
    // they are; the bounds keep the row length well within 32 bits.
    out->data = rendered->samples;
    rendered->samples = nullptr;
    out->width = rendered->width;
    out->height = rendered->height;
    out->bytesPerPixel = 4;
    out->bytesPerRow = static_cast<int32_t>(int64_t{rendered->width} * 4);
    out->resolution = static_cast<int32_t>(std::lround(rendered->zoom * 72 / 100));
    out->layout = kPageImageRGBA;
    if (rendered->incomplete && reason) *reason = mupdf_LastRenderError();
    mupdf_ReleaseRenderedPage(rendered);
    return true;
}
