/*
 * Runs the page scanner over one page and prints a tab-separated line for each exported image and,
 * on request, each pattern or shading fill. ListingScanner sees an image first and notes its kind
 * and object number, then its base class carries on and ImagePrinter, the delegate, prints those
 * notes with the exported file's data. Fills skip the notes: ImagePrinter draws them into files
 * itself, using the page size, matrix and folder in FillSetup. Without a chosen folder the printed
 * paths lie in the work folder of InspectedPage, which is gone once the command returns.
 */
#include "ImageCommands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "InspectedPage.h"
#include "converter/QdDocxPDFPageParser.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdPath.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfGraphicsState.h"
#include "pdf/imagekit/QdPdfImageStreamExporter.h"
#include "pdf/imagekit/QdPdfPathConversion.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfPageObject.h"
#include "pdf/scanner/QdPdfPatternPainting.h"
#include "pdf/scanner/QdPdfScanner.h"
#include "pdf/scanner/QdPdfScannerDelegate.h"
#include "platform/QdBitmap.h"

namespace {

namespace fs = std::filesystem;

// Exports into the chosen folder instead of the scanner's media folder.
class FolderExporter : public QdPdfImageStreamExporter {
public:
    // The retained reference keeps the folder string alive for as long as the exporter; the cast
    // is needed only because retain takes a non-const pointer.
    explicit FolderExporter(const QdString* folder) : folder_(QdRef<QdString>::retain(const_cast<QdString*>(folder))) {}
    // The unnamed last argument is the folder the caller would have used; it is dropped in favour
    // of folder_, and the base class does the export itself.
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

    // Both fields must be set before the base method is called, since ImagePrinter::didScanImage
    // reads them while that call reports the image. They hold the latest image only.
    void qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue* ref,
                                     const QdPdfScannedImage& image, const char* nameKey) override {
        kind = image.kind == QdPdfImageKind::StencilMask ? "mask" : "image";
        // An image without an indirect reference has no object number to show, so a null ref or a
        // direct object gives 0, as an inline image does.
        objectNumber = !image.inlineImage && ref && ref->isRef() ? ref->refNumber() : 0;
        QdPdfScanner::qdpdf_callBack_didScanImage(state, ref, image, nameKey);
    }

    const char* kind = "image";
    int objectNumber = 0;
};

// Pattern and shading fills are rasterised at this resolution.
constexpr float kFillDpi = 300;

// Where the fills land: the page model's page, as the converter sets it up.
struct FillSetup {
    QdRect page;
    QdMatrix pageMatrix;
    QdRef<QdString> folder;
};

QdMatrix toQdMatrix(const PdfMatrix& m) {
    return matrixFromDoubles(m.data());
}

// One line for a fill's file (a new reference, released here); KEY is the
// pattern's or shading's resource name.
void printFill(const char* kind, const std::string& key, QdString* path) {
    // A null path means that no file was made for the fill: no line is printed and there is no
    // reference to release.
    if (!path) return;
    // The file is read back to learn its size in pixels. If it cannot be loaded, the line is still
    // printed, with 0 for width and height.
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(path->UTF8String());
    printf("%s\t0\t%s\t%d\t%d\t%s\n", kind, key.c_str(), bitmap ? bitmap->width() : 0, bitmap ? bitmap->height() : 0,
           path->UTF8String());
    path->release();
}

// The fill pattern wins when the path is both filled and stroked. The stroke pattern is asked for
// only if the fill gave none, and without either the key is empty.
std::string patternKey(const PdfGraphicsState& state, bool stroke, bool fill) {
    const GfxPattern* pattern = fill && state.getFillPattern() ? state.getFillPattern() : nullptr;
    if (!pattern && stroke) pattern = state.getStrokePattern();
    return pattern ? pattern->getName() : std::string();
}

class ImagePrinter : public QdPdfScannerDelegate {
public:
    // With a set-up, pattern and shading reports are rasterised too.
    explicit ImagePrinter(const FillSetup* fills) : fills_(fills) {}

    void didScanText(QdPdfScanner*, const PdfGraphicsState*, QdString*, float, float) override {}
    void didScanImage(QdPdfScanner* scanner, const PdfGraphicsState*, QdPdfXObjectImage* image) override {
        // The downcast holds because inspectImages hands this delegate to a ListingScanner; using
        // it with another scanner class would make the cast invalid.
        const auto* listing = static_cast<const ListingScanner*>(scanner);
        printf("%s\t%d\t%s\t%d\t%d\t%s\n", listing->kind, listing->objectNumber, image->nameKey(),
               static_cast<int>(image->pixelWidth), static_cast<int>(image->pixelHeight),
               image->filePath()->UTF8String());
    }
    void didScanPath(QdPdfScanner*, const PdfGraphicsState*, QdPath*, bool, bool, bool) override {}
    void didScanPathPattern(QdPdfScanner*, const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool,
                            const PdfMatrix& baseMatrix) override {
        // Without --fills the pointer is null and the report is passed over.
        if (!fills_) return;
        QdRef<QdArray> clips = QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&state->getClipPaths(), true));
        // The path's own transform is combined with the page matrix, so that the pattern is drawn
        // where the converter's page has the path.
        const QdMatrix pathMatrix = multiplyMatrices(path->transform, fills_->pageMatrix);
        QdRect outRect;
        printFill("pattern", patternKey(*state, stroke, fill),
                  QdPdfDrawPatternInContextSize(fills_->page.width, fills_->page.height, &state->getPath(),
                                                state->getFillPattern(), state->getStrokePattern(), stroke, fill,
                                                pathMatrix, toQdMatrix(baseMatrix), fillScale(), fills_->pageMatrix,
                                                clips.get(), &outRect, nullptr, fills_->folder.get()));
    }
    void didScanShadingFill(QdPdfScanner*, const PdfGraphicsState* state, const GfxShading* shading) override {
        if (!fills_) return;
        QdRef<QdArray> clips = QdRef<QdArray>::adopt(QdPdfCreateClipPathArray(&state->getClipPaths(), true));
        const PdfPath& area = state->getPath();
        // A shading fill comes without a path object that carries a transform, so the current
        // transformation matrix of the graphics state takes its place.
        const QdMatrix shadingMatrix = multiplyMatrices(toQdMatrix(state->getCTM()), fills_->pageMatrix);
        QdRect outRect;
        // A null area is passed when the state's path has no subpaths, leaving just the clips and
        // the page to bound the shading.
        printFill("shading", shading->getName(),
                  QdPdfDrawShadingInContextSize(fills_->page.width, fills_->page.height,
                                                area.getSubpathCount() ? &area : nullptr, shading, shadingMatrix,
                                                fillScale(), fills_->pageMatrix, clips.get(), &outRect,
                                                shading->getName().c_str(), fills_->folder.get()));
    }

private:
    // PDF units are 1/72 inch, so the scale is 300 / 72, about 4.17: a page 612 units wide becomes
    // 2550 pixels wide.
    static QdMatrix fillScale() { return {kFillDpi / 72, 0, 0, kFillDpi / 72, 0, 0}; }

    const FillSetup* fills_;
};

}  // namespace

int inspectImages(std::span<char*> arguments) {
    std::vector<char*> rest;
    bool withFills = false;
    // The --fills switch is taken out here because parsePageArguments refuses words it does not
    // know that begin with a dash.
    for (char* argument : arguments) {
        if (!strcmp(argument, "--fills")) {
            withFills = true;
        } else {
            rest.push_back(argument);
        }
    }
    PageArguments parsed;
    if (!parsePageArguments(rest, parsed, true)) return 2;
    setPdfErrorQuiet(true);
    initializeInspectorStore();
    // The pool is declared before the page and the scanner, so it is drained after both are
    // destroyed and the autoreleased strings they were given last long enough.
    QdAutoReleasePoolScope pool;
    InspectedPage inspected(parsed);
    if (!inspected.isOk()) return 1;
    std::error_code error;
    // A folder that exists already is no error for create_directories, so files can be added to an
    // earlier export.
    if (parsed.folder) fs::create_directories(parsed.folder, error);
    if (error) {
        fprintf(stderr, "qd-inspect: cannot make %s: %s\n", parsed.folder, error.message().c_str());
        return 1;
    }
    FillSetup fills;
    if (withFills) {
        // The geometry comes from the page's boxes and its rotation; the crop box gives the size
        // of the drawing and the page matrix its placement.
        const QdDocxPageGeometry geometry =
            QdDocxPageGeometryForBoxes(QdPageBoxesOfPage(*inspected.page()), inspected.page()->rotate());
        fills.page = geometry.cropBox;
        fills.pageMatrix = geometry.pageMatrix;
        fills.folder = QdRef<QdString>::retain(
            QdString::stringWithUTF8String(parsed.folder ? parsed.folder : inspected.workFolder().c_str()));
    }
    // The printer keeps a bare pointer to fills, which therefore has to stay in scope until the
    // scan is over.
    ImagePrinter printer(withFills ? &fills : nullptr);
    int result;
    {
        ListingScanner scanner(&printer, QdString::stringWithUTF8String(inspected.workFolder().c_str()),
                               QdCancelHandle::none());
        if (parsed.folder) {
            // Replacing the exporter has to happen before the scan, as images are exported while
            // the page is being read.
            scanner.setImageExporter(std::make_unique<FolderExporter>(QdString::stringWithUTF8String(parsed.folder)));
        }
        result = scanner.scanPageAtIndex(inspected.page(), parsed.page, false, true);
    }
    return inspected.exitStatus(result);
}
