/*
 * Runs the page scanner over one page and prints its reports as they arrive, either the text or
 * the paths and shading fills. Both subcommands go through scanPage, which opens the page, hands
 * the scanner a PrintingDelegate and turns the scan's result into an exit status. The scanner
 * calls the delegate back during the scan, and the delegate's one flag decides which reports are
 * printed. Positions and colours are read from the graphics state passed with each report, so they
 * have to be printed within the callback.
 */
#include "ScannerCommands.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "InspectedPage.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "pdf/fonts/GfxFont.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/imagekit/QdPdfImageExporter.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"

namespace {

std::string hexColor(const GfxColorSpace& space, const GfxColor& color) {
    GfxRGB rgb;
    space.toRGB(color, rgb);
    // Turns a 16.16 fixed-point component into a byte, rounding to nearest: 65536 (1.0) gives 255
    // and 32768 (0.5) gives 128. The mask keeps the result to two hex digits.
    auto byte = [](GfxColorComp c) {
        return static_cast<unsigned>(((static_cast<int64_t>(c) * 255 + 32768) >> 16) & 0xFF);
    };
    // Exactly "#RRGGBB" and its terminator.
    char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", byte(rgb.r), byte(rgb.g), byte(rgb.b));
    return text;
}

// Gives "" for a missing name, since printf's %s needs a string.
const char* textOf(const PdfByteString* bytes) {
    return bytes ? bytes->data() : "";
}

class PrintingDelegate : public QdPdfScannerDelegate {
public:
    explicit PrintingDelegate(bool paths) : paths_(paths) {}

    void didScanText(QdPdfScanner*, const PdfGraphicsState* state, QdString* text, float dx, float dy) override {
        if (paths_) return;
        const PdfMatrix& tm = state->getTextMatrix();
        double x, y;
        // The text matrix comes first, with the rise added to the height in text space, then the
        // CTM. Swapping the two would misplace text as soon as either one scales or rotates.
        transformPoint(tm, state->textPositionX, state->textPositionY + state->rise, x, y);
        transformPoint(state->getCTM(), x, y, x, y);
        const GfxFont* font = state->font;
        printf("\"%s\" at %.2f,%.2f adv %.3f,%.3f font %s (%s) size %.2f mode %d fill %s annot %d\n",
               text->UTF8String(), x, y, static_cast<double>(dx), static_cast<double>(dy),
               font ? textOf(font->name()) : "", font ? textOf(font->substituteName()) : "", state->fontSize,
               state->renderMode, hexColor(state->getFillColorSpace(), state->fillColor).c_str(),
               state->drawingAnnotations ? 1 : 0);
    }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState*, QdPdfXObjectImage*) override {}
    void didScanPath(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                     bool eoFill) override {
        printPath("path", state, path, stroke, fill, eoFill);
    }
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                            bool eoFill, const PdfMatrix&) override {
        printPath("pattern path", state, path, stroke, fill, eoFill);
    }
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading* shading) override {
        if (paths_) printf("shading type %d \"%s\"\n", shading->getType(), shading->getName().c_str());
    }

private:
    void printPath(const char* kind, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool eoFill) {
        if (!paths_) return;
        const QdMatrix& m = path->transform;
        // The path's own transform is applied to a copy, which leaves the scanner's path as it
        // was. The box is measured after mapping, because mapping the corners of an unmapped box
        // could give too large a box for a rotated path. adopt() takes over the copy's reference,
        // so it is released on return.
        const QdRef<QdPath> mapped = QdRef<QdPath>::adopt(path->transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
        const QdRect box = mapped->boundingBox();
        printf("%s %.2f,%.2f %.2fx%.2f", kind, static_cast<double>(box.x), static_cast<double>(box.y),
               static_cast<double>(box.width), static_cast<double>(box.height));
        // A path can be stroked and filled at once; both paints then go on the same line.
        if (stroke) {
            printf(" stroke %s width %.2f", hexColor(state->getStrokeColorSpace(), state->strokeColor).c_str(),
                   state->lineWidth);
        }
        if (fill) {
            printf(" fill %s%s", hexColor(state->getFillColorSpace(), state->fillColor).c_str(),
                   eoFill ? " even-odd" : "");
        }
        printf("\n");
    }

    // True lists paths and shading fills, false lists text. It is fixed for the whole scan.
    bool paths_;
};

// Scans the page with the delegate, annotations included unless
// `--no-annotations` is among the arguments: 0 when the page was drawn to its
// end, 1 when it could not be opened or drawn, 2 for bad arguments.
int scanPage(std::span<char*> arguments, bool paths) {
    // The switch is taken out before parsePageArguments sees the list, so it may stand anywhere
    // among the arguments.
    std::vector<char*> rest;
    bool annotations = true;
    for (char* argument : arguments) {
        if (!strcmp(argument, "--no-annotations")) {
            annotations = false;
        } else {
            rest.push_back(argument);
        }
    }
    PageArguments parsed;
    if (!parsePageArguments(rest, parsed)) return 2;
    setPdfErrorQuiet(true);
    // Done before the page is opened and scanned.
    initializeInspectorStore();
    QdAutoReleasePoolScope pool;
    InspectedPage inspected(parsed);
    if (!inspected.isOk()) return 1;
    PrintingDelegate delegate(paths);
    int result;
    {
        QdPdfScanner scanner(&delegate, QdString::stringWithUTF8String(inspected.workFolder().c_str()),
                             QdCancelHandle::none());
        // Neither listing prints images: writing them, masks composed and
        // all, would be work for nothing.
        scanner.setImageExporter(nullptr);
        result = scanner.scanPageAtIndex(inspected.page(), parsed.page, false, annotations);
    }
    return inspected.exitStatus(result);
}

}  // namespace

int inspectChars(std::span<char*> arguments) {
    return scanPage(arguments, false);
}

int inspectPaths(std::span<char*> arguments) {
    return scanPage(arguments, true);
}
