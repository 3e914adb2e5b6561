#include "ScannerCommands.h"

#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GfxColorSpace.h"
#include "GfxFont.h"
#include "GfxShading.h"
#include "GlobalParams.h"
#include "PdfErrorReporter.h"
#include "PdfFontMapLoader.h"
#include "PdfGraphicsState.h"
#include "PdfPageObject.h"
#include "QdAutoReleasePool.h"
#include "QdPath.h"
#include "QdPdfDocument.h"
#include "QdPdfScanner.h"
#include "QdPdfScannerDelegate.h"
#include "QdRef.h"

namespace {

namespace fs = std::filesystem;

struct PageArguments {
    const char* file = nullptr;
    int page = 0;
    const char* password = nullptr;
};

// False for anything but FILE, a page number of at least 1 and an optional
// password.
bool parsePageArguments(std::span<char*> arguments, PageArguments& out) {
    std::vector<const char*> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!strcmp(arguments[i], "--password") && i + 1 < arguments.size()) {
            out.password = arguments[++i];
        } else if (!strncmp(arguments[i], "--", 2)) {
            return false;
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2) return false;
    char* end;
    const long page = strtol(positional[1], &end, 10);
    if (*end || page < 1 || page > 0x7FFFFFFF) return false;
    out.file = positional[0];
    out.page = static_cast<int>(page);
    return true;
}

std::string hexColor(const GfxColorSpace& space, const GfxColor& color) {
    GfxRGB rgb;
    space.toRGB(color, rgb);
    auto byte = [](GfxColorComp c) {
        return static_cast<unsigned>(((static_cast<int64_t>(c) * 255 + 32768) >> 16) & 0xFF);
    };
    char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", byte(rgb.r), byte(rgb.g), byte(rgb.b));
    return text;
}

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
        transformPoint(tm, state->textPositionX, state->textPositionY + state->rise, x, y);
        transformPoint(state->getCTM(), x, y, x, y);
        const GfxFont* font = state->font;
        printf("\"%s\" at %.2f,%.2f adv %.3f,%.3f font %s (%s) size %.2f mode %d fill %s\n", text->UTF8String(), x, y,
               static_cast<double>(dx), static_cast<double>(dy), font ? textOf(font->name()) : "",
               font ? textOf(font->substituteName()) : "", state->fontSize, state->renderMode,
               hexColor(state->getFillColorSpace(), state->fillColor).c_str());
    }
    void didScanImage(QdPdfScanner*, const PdfGraphicsState*, QdPdfXObjectImage*) override {}
    void didScanPath(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                     bool eoFill) override {
        printPath("path", state, path, stroke, fill, eoFill);
    }
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill,
                            bool eoFill) override {
        printPath("pattern path", state, path, stroke, fill, eoFill);
    }
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading* shading) override {
        if (paths_) printf("shading type %d \"%s\"\n", shading->getType(), shading->getName().c_str());
    }

private:
    void printPath(const char* kind, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool eoFill) {
        if (!paths_) return;
        const QdMatrix& m = path->transform;
        const QdRef<QdPath> mapped = QdRef<QdPath>::adopt(path->transformedCopy(m.a, m.b, m.c, m.d, m.tx, m.ty));
        const QdRect box = mapped->boundingBox();
        printf("%s %.2f,%.2f %.2fx%.2f", kind, static_cast<double>(box.x), static_cast<double>(box.y),
               static_cast<double>(box.width), static_cast<double>(box.height));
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

    bool paths_;
};

// Scans the page with the delegate: 0 when the page was drawn to its end, 1
// when it could not be opened or drawn, 2 for bad arguments.
int scanPage(std::span<char*> arguments, bool paths) {
    PageArguments parsed;
    if (!parsePageArguments(arguments, parsed)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    QdAutoReleasePoolScope pool;
    QdString* password = parsed.password ? QdString::stringWithUTF8String(parsed.password) : nullptr;
    QdPdfDocument document(QdString::stringWithUTF8String(parsed.file), nullptr, password, password);
    if (!document.isOk()) {
        fprintf(stderr, "qd-inspect: cannot open %s (error %d)\n", parsed.file, document.errorCode());
        return 1;
    }
    PdfPageObject* page = document.getPage(parsed.page);
    if (!page) {
        fprintf(stderr, "qd-inspect: no page %d in %s\n", parsed.page, parsed.file);
        return 1;
    }
    std::string folder = (fs::temp_directory_path() / "qd-inspect-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        perror("qd-inspect: work folder");
        return 1;
    }
    PrintingDelegate delegate(paths);
    int result;
    {
        QdPdfScanner scanner(&delegate, QdString::stringWithUTF8String(folder.c_str()), nullptr);
        result = scanner.scanPageAtIndex(page, parsed.page, false, true);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (result == QdPdfScanDrawn) return 0;
    fprintf(stderr, "qd-inspect: page %d ended with %d\n", parsed.page, result);
    return 1;
}

}  // namespace

void initializeInspectorStore() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const std::string config =
        error ? std::string()
              : (program.parent_path() / "Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile").string();
    QdPdfInitializeGlobalParams(config.c_str(), &PdfFontMapLoader::instance());
}

int inspectChars(std::span<char*> arguments) {
    return scanPage(arguments, false);
}

int inspectPaths(std::span<char*> arguments) {
    return scanPage(arguments, true);
}
