/*
 * Renders one page of a PDF file to a PNG file, by one of two routes that the form of the
 * arguments selects. Four plain arguments take the page through the reader and
 * QdPdfRenderPageToBuffer, whose RGBA record is copied into a bitmap; the form with --dpi and -o
 * calls RenderPageBitmap directly. Both routes end in a QdBitmap, or null on failure, which
 * inspectRender saves. MuPDF's last error text explains a failure, or accompanies a picture that
 * was drawn all the same.
 */
#include "RenderCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "InspectedPage.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/imagekit/MuPdfPageRenderer.h"
#include "pdf/imagekit/PageImage.h"
#include "pdf/imagekit/QdPdfPageImage.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "platform/QdBitmap.h"

namespace {

struct RenderArguments {
    const char* file = nullptr;
    int page = 0;
    int dpi = 0;
    const char* output = nullptr;
    const char* password = nullptr;
    // FILE PAGE DPI OUT: rendered as recognition gets the page.
    bool forRecognition = false;
};

// A whole decimal number from 1 to `largest`; 0 for anything else.
int positiveNumber(const char* text, long largest) {
    char* end;
    const long value = strtol(text, &end, 10);
    // 0 can stand for failure because the accepted range starts at 1: "300" gives 300, while "0",
    // "300x" and "" give 0.
    return *text && !*end && value >= 1 && value <= largest ? static_cast<int>(value) : 0;
}

constexpr long kLargestDpi = 100000;

// False for anything but FILE PAGE DPI OUT, or FILE, PAGE, --dpi N and -o OUT
// in any order, each with an optional password.
bool parseRenderArguments(std::span<char*> arguments, RenderArguments& out) {
    std::vector<const char*> positional;
    // Set by --dpi or -o. It keeps the two forms from mixing: once either is seen, four
    // positionals are refused.
    bool named = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // An option that comes last has no value; it then falls through to the dash test below and
        // is refused.
        const bool hasValue = i + 1 < arguments.size();
        if (!strcmp(arguments[i], "--dpi") && hasValue) {
            out.dpi = positiveNumber(arguments[++i], kLargestDpi);
            if (!out.dpi) return false;
            named = true;
        } else if (!strcmp(arguments[i], "-o") && hasValue) {
            out.output = arguments[++i];
            named = true;
        } else if (!strcmp(arguments[i], "--password") && hasValue) {
            out.password = arguments[++i];
        } else if (arguments[i][0] == '-') {
            return false;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (!named && positional.size() == 4) {
        out.dpi = positiveNumber(positional[2], kLargestDpi);
        out.output = positional[3];
        out.forRecognition = true;
    } else if (positional.size() != 2) {
        return false;
    }
    // Catches a positional DPI that was not a valid number as well as a named form lacking one
    // option: "a.pdf 3 --dpi 300" has no output and fails here.
    if (!out.dpi || !out.output) return false;
    out.file = positional[0];
    out.page = positiveNumber(positional[1], 0x7FFFFFFF);
    return out.page != 0;
}

// The record's RGBA pixels as BGRA32.
std::unique_ptr<QdBitmap> bitmapFromPageImage(const PageImage& image) {
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(image.width, image.height, QdPixelFormat::BGRA32);
    if (!bitmap) return nullptr;
    for (int32_t y = 0; y < image.height; ++y) {
        // Rows are found by bytesPerRow, which need not equal four times the width. The cast makes
        // the multiplication run in size_t, so that a tall image does not overflow 32 bits.
        const uint8_t* source = image.data + static_cast<size_t>(y) * image.bytesPerRow;
        uint8_t* target = bitmap->row(y);
        for (int32_t x = 0; x < image.width; ++x, source += 4, target += 4) {
            // Red and blue change places while green and alpha stay: 10, 20, 30, 255 becomes 30,
            // 20, 10, 255.
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
    }
    return bitmap;
}

// The page through the reader, as the OCR page parser renders it; the dpi
// drawn at goes to standard error when the page had to come smaller.
std::unique_ptr<QdBitmap> renderForRecognition(const RenderArguments& arguments) {
    setPdfErrorQuiet(true);
    // Declared before the page, so the pool is drained after the page has been destroyed.
    QdAutoReleasePoolScope pool;
    PageArguments pageArguments;
    pageArguments.file = arguments.file;
    pageArguments.page = arguments.page;
    pageArguments.password = arguments.password;
    const InspectedPage inspected(pageArguments);
    if (!inspected.isOk()) return nullptr;
    PageImage image;
    if (!QdPdfRenderPageToBuffer(&image, inspected.page(), arguments.dpi)) return nullptr;
    // The renderer stores the dpi it used in the record; a difference from the one asked for means
    // that the page was scaled down.
    if (image.resolution != arguments.dpi) {
        fprintf(stderr, "qd-inspect: page %d drawn at %d dpi to fit %d x %d pixels\n", arguments.page, image.resolution,
                image.width, image.height);
    }
    std::unique_ptr<QdBitmap> bitmap = bitmapFromPageImage(image);
    // The bitmap has its own copy of the pixels, so the record's buffer ends here, also when no
    // bitmap could be made.
    free(image.data);
    return bitmap;
}

}  // namespace

int inspectRender(std::span<char*> arguments) {
    RenderArguments parsed;
    if (!parseRenderArguments(arguments, parsed)) return 2;
    // RenderPageBitmap takes a percentage of 72 dpi: 72 becomes 100 and 144 becomes 200.
    const std::unique_ptr<QdBitmap> bitmap =
        parsed.forRecognition ? renderForRecognition(parsed)
                              : RenderPageBitmap(parsed.file, parsed.page, parsed.dpi / 72.0 * 100, parsed.password);
    if (!bitmap) {
        fprintf(stderr, "qd-inspect: page %d of %s cannot be rendered: %s\n", parsed.page, parsed.file,
                mupdf_LastRenderError());
        return 1;
    }
    // An error text beside a finished bitmap is passed on as a warning; the file is still written
    // and the exit status does not change.
    if (*mupdf_LastRenderError()) fprintf(stderr, "qd-inspect: %s\n", mupdf_LastRenderError());
    if (!bitmap->savePNG(parsed.output)) {
        fprintf(stderr, "qd-inspect: cannot write %s\n", parsed.output);
        return 1;
    }
    return 0;
}
