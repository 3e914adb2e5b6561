#include "ImageCommands.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PdfErrorReporter.h"
#include "PdfObjectValue.h"
#include "PdfPageObject.h"
#include "QdAutoReleasePool.h"
#include "QdPdfDocument.h"
#include "QdPdfImageStreamExporter.h"
#include "QdPdfScanner.h"
#include "QdPdfScannerDelegate.h"
#include "ScannerCommands.h"

namespace {

namespace fs = std::filesystem;

struct ImageArguments {
    const char* file = nullptr;
    int page = 0;
    const char* password = nullptr;
    const char* folder = nullptr;
};

bool parseImageArguments(std::span<char*> arguments, ImageArguments& out) {
    std::vector<const char*> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!strcmp(arguments[i], "--password") && i + 1 < arguments.size()) {
            out.password = arguments[++i];
        } else if (!strcmp(arguments[i], "-o") && i + 1 < arguments.size()) {
            out.folder = arguments[++i];
        } else if (arguments[i][0] == '-') {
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

// Exports into the chosen folder instead of the scanner's media folder.
class FolderExporter : public QdPdfImageStreamExporter {
public:
    explicit FolderExporter(const QdString* folder) : folder_(QdRef<QdString>::retain(const_cast<QdString*>(folder))) {}
    QdString* exportImage(const QdPdfScannedImage& image, const char* safeKey, const QdString*) override {
        return QdPdfImageStreamExporter::exportImage(image, safeKey, folder_.get());
    }

private:
    QdRef<QdString> folder_;
};

// Notes the kind and the object of each image the interpreter draws, for
// the report the scanner makes of it.
class ListingScanner : public QdPdfScanner {
public:
    using QdPdfScanner::QdPdfScanner;

    void qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue* ref,
                                     const QdPdfScannedImage& image, const char* nameKey) override {
        kind = image.kind == QdPdfImageKind::StencilMask ? "mask" : "image";
        objectNumber = !image.inlineImage && ref && ref->isRef() ? ref->refNumber() : 0;
        QdPdfScanner::qdpdf_callBack_didScanImage(state, ref, image, nameKey);
    }

    const char* kind = "image";
    int objectNumber = 0;
};

class ImagePrinter : public QdPdfScannerDelegate {
public:
    void didScanText(QdPdfScanner*, const PdfGraphicsState*, QdString*, float, float) override {}
    void didScanImage(QdPdfScanner* scanner, const PdfGraphicsState*, QdPdfXObjectImage* image) override {
        const auto* listing = static_cast<const ListingScanner*>(scanner);
        printf("%s\t%d\t%s\t%d\t%d\t%s\n", listing->kind, listing->objectNumber, image->nameKey(),
               static_cast<int>(image->pixelWidth), static_cast<int>(image->pixelHeight),
               image->filePath()->UTF8String());
    }
    void didScanPath(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool) override {}
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool) override {}
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState*, const GfxShading*) override {}
};

}  // namespace

int inspectImages(std::span<char*> arguments) {
    ImageArguments parsed;
    if (!parseImageArguments(arguments, parsed)) return 2;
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
    std::string work = (fs::temp_directory_path() / "qd-inspect-XXXXXX").string();
    if (!mkdtemp(work.data())) {
        perror("qd-inspect: work folder");
        return 1;
    }
    std::error_code error;
    if (parsed.folder) fs::create_directories(parsed.folder, error);
    if (error) {
        fprintf(stderr, "qd-inspect: cannot make %s: %s\n", parsed.folder, error.message().c_str());
        fs::remove_all(work, error);
        return 1;
    }
    ImagePrinter printer;
    int result;
    {
        ListingScanner scanner(&printer, QdString::stringWithUTF8String(work.c_str()), nullptr);
        if (parsed.folder) {
            scanner.setImageExporter(std::make_unique<FolderExporter>(QdString::stringWithUTF8String(parsed.folder)));
        }
        result = scanner.scanPageAtIndex(page, parsed.page, false, true);
    }
    fs::remove_all(work, error);
    if (result == QdPdfScanDrawn) return 0;
    fprintf(stderr, "qd-inspect: page %d ended with %d\n", parsed.page, result);
    return 1;
}
