/*
 * Renders one page of a PDF file through MuPDF into a bitmap and can write that bitmap out as a
 * small image file. Saving settles the format from the output path first, then renders at a fixed
 * zoom, then encodes, and any step that fails ends it with false.
 */
#include "QdPdfPageImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "MuPdfPageRenderer.h"

namespace {

// Page images are small: one pixel per three points.
constexpr double kPageImageZoom = 33.333333;

enum class PageImageFormat { None, PNG, JPEG };

// The encoder that the upper-cased text after the path's last "." names.
PageImageFormat formatForPath(const char* path) {
    // Takes the last dot of the whole path, folders included: "a.b/page" yields "B/PAGE" and so no
    // format, while "x.tar.png" yields PNG.
    const char* dot = strrchr(path, '.');
    if (!dot) return PageImageFormat::None;
    std::string extension(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (extension == "PNG") return PageImageFormat::PNG;
    if (extension == "JPEG" || extension == "JPG") return PageImageFormat::JPEG;
    return PageImageFormat::None;
}

}  // namespace

std::unique_ptr<QdBitmap> RenderPageBitmap(const char* pdfPath, int pageNumber, double zoom, const char* password) {
    if (!pdfPath || !*pdfPath) return nullptr;
    MuPdfRenderedPage* rendered = mupdf_RenderToBMP(pdfPath, pageNumber, zoom, 0, password, false);
    if (!rendered) return nullptr;
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(rendered->width, rendered->height, QdPixelFormat::BGRA32);
    if (bitmap) {
        // The source pointer runs on from row to row and is never reset, so the samples have to be
        // packed without padding. The target asks the bitmap for the address of each row instead.
        const unsigned char* source = rendered->samples;
        for (int32_t y = 0; y < rendered->height; ++y) {
            uint8_t* target = bitmap->row(y);
            for (int32_t x = 0; x < rendered->width; ++x, source += 4, target += 4) {
                // MuPDF's bytes come as red, green, blue, alpha, and the bitmap wants blue first:
                // 10 20 30 255 becomes 30 20 10 255.
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = source[3];
            }
        }
    }
    // Outside the `if`, so that the rendered page is released even when no bitmap could be
    // created.
    mupdf_ReleaseRenderedPage(rendered);
    return bitmap;
}

bool SavePageImage(const char* outputPath, const char* pdfPath, int pageNumber, const char* password, float quality) {
    // No encoder: nothing is rendered.
    const PageImageFormat format = outputPath ? formatForPath(outputPath) : PageImageFormat::None;
    if (format == PageImageFormat::None) return false;
    const std::unique_ptr<QdBitmap> bitmap = RenderPageBitmap(pdfPath, pageNumber, kPageImageZoom, password);
    if (!bitmap) return false;
    if (format == PageImageFormat::PNG) return bitmap->savePNG(outputPath);
    return bitmap->saveJPEG(outputPath, static_cast<int>(std::trunc(quality * 100)));
}
