#include "ImageCommands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "InspectedPage.h"
#include "PdfErrorReporter.h"
#include "PdfObjectValue.h"
#include "PdfPageObject.h"
#include "QdAutoReleasePool.h"
#include "QdPdfImageStreamExporter.h"
#include "QdPdfScanner.h"
#include "QdPdfScannerDelegate.h"

namespace {

namespace fs = std::filesystem;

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
    PageArguments parsed;
    if (!parsePageArguments(arguments, parsed, true)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    QdAutoReleasePoolScope pool;
    InspectedPage inspected(parsed);
    if (!inspected.isOk()) return 1;
    std::error_code error;
    if (parsed.folder) fs::create_directories(parsed.folder, error);
    if (error) {
        fprintf(stderr, "qd-inspect: cannot make %s: %s\n", parsed.folder, error.message().c_str());
        return 1;
    }
    ImagePrinter printer;
    int result;
    {
        ListingScanner scanner(&printer, QdString::stringWithUTF8String(inspected.workFolder().c_str()), nullptr);
        if (parsed.folder) {
            scanner.setImageExporter(std::make_unique<FolderExporter>(QdString::stringWithUTF8String(parsed.folder)));
        }
        result = scanner.scanPageAtIndex(inspected.page(), parsed.page, false, true);
    }
    return inspected.exitStatus(result);
}
