// QdPdfScanner: turns the drawing of one PDF page into reports to a
// QdPdfScannerDelegate.
//
// The page parser makes one scanner per page and calls scanPageAtIndex; the
// scanner draws the page as the receiver of the drawing, so the content
// interpreter calls the event entry points below with its current graphics
// state for every font selection, character, painted path, pattern paint,
// shading and image. Each entry point drops what cannot be seen, converts
// the interpreter's values into foundation objects and makes one delegate
// call. Images are written to files of the work folder once per page each.
//
// A scanner belongs to the thread that made it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/QdCancelHandle.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfImageSampling.h"
#include "pdf/scanner/PdfDrawingReceiver.h"
#include "pdf/scanner/QdPdfVisibleArea.h"
#include "pdf/scanner/QdPdfXObject.h"

class PdfPageObject;
class QdPdfImageExporter;
class QdPath;
class QdPdfScannerDelegate;

// Results of scanPageAtIndex. Only QdPdfScanDrawn means that the whole page
// (or, after cancellation, everything up to the cancel) was reported; the
// three exception results leave a page reported up to the failure, which a
// caller must not present as converted.
enum QdPdfScanResult : int {
    QdPdfScanNoPage = -1,
    QdPdfScanDrawn = -3,
    QdPdfScanOutOfMemory = -4,
    QdPdfScanFileError = -5,
    QdPdfScanFailed = -6,
};

class QdPdfScanner : public PdfDrawingReceiver {
public:
    // Creates "<tempFolder>/tempMedia" with its parents. The delegate and the
    // cancel handle are borrowed and must outlive the scanner.
    QdPdfScanner(QdPdfScannerDelegate* delegate, const QdString* tempFolder, const QdCancelHandle& cancel);
    ~QdPdfScanner() override;
    QdPdfScanner(const QdPdfScanner&) = delete;
    QdPdfScanner& operator=(const QdPdfScanner&) = delete;

    // Draws the page at 72 dpi, clipped to its crop box, and reports it:
    // characters, paths and images that lie wholly outside the crop box
    // (within the media box) are not reported. With skipImages no image,
    // pattern paint or shading is reported.
    // The calling thread's random generator is seeded from pageIndex first,
    // so that the page's image files are named alike on every run.
    int scanPageAtIndex(PdfPageObject* page, int pageIndex, bool skipImages, bool drawAnnotations);

    int pageIndex() const { return pageIndex_; }
    bool skipsImages() const { return skipImages_; }
    const QdString* tempFolder() const { return tempFolder_.get(); }
    const QdString* tempMediaFolder() const { return tempMediaFolder_.get(); }

    // Writes the images (a QdPdfImageStreamExporter unless replaced); without
    // one no image is reported.
    void setImageExporter(std::unique_ptr<QdPdfImageExporter> exporter);

    // Event entry points, called by the content interpreter only.

    // Tf: names the font once (QdPdfNameFont); nothing is reported.
    void qdpdf_callBack_didScanFont(const PdfGraphicsState* state, GfxFont* font, double fontSize) override;
    void qdpdf_callBack_didScanText(const PdfGraphicsState* state, const uint32_t* unicode, int unicodeCount, double dx,
                                    double dy) override;
    void qdpdf_callBack_didScanPath(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill) override;
    void qdpdf_callBack_didScanPathPattern(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill,
                                           const char* nameKey, const PdfMatrix& baseMatrix) override;
    void qdpdf_callBack_didScanShadingFill(const PdfGraphicsState* state, const GfxShading* shading,
                                           const char* nameKey) override;
    // Exports the image once per page (see imageCacheKey) and reports it.
    // Plain images are dropped under a nearly transparent form, stencil
    // masks painted in a non-marking colour space, and every image that
    // lies wholly outside the clip box. The file has no more pixels than the
    // image's drawn size needs at the delegate's image resolution; drawn
    // larger later on the page, the image is written again.
    void qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue* ref,
                                     const QdPdfScannedImage& image, const char* nameKey) override;

private:
    void reportPath(const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool eoFill);
    bool showsPath(const PdfGraphicsState& state, const QdPath& path, bool stroke) const;
    static std::string imageCacheKey(const PdfObjectValue* ref, const QdPdfScannedImage& image);
    // The string reported for the repaired character; null when nothing is
    // left of it.
    QdRef<QdString> reportedText(const uint32_t* unicode, int count);

    QdPdfScannerDelegate* delegate_;
    QdRef<QdString> tempFolder_;
    QdRef<QdString> tempMediaFolder_;
    const QdCancelHandle& cancel_;
    // An exported image and the bound it was written under.
    struct ExportedImage {
        QdRef<QdPdfXObjectImage> item;
        QdPdfPixelBound bound;
    };
    // Exported images of the page being scanned, by imageCacheKey.
    std::unordered_map<std::string, ExportedImage> imageCache_;
    std::unique_ptr<QdPdfImageExporter> imageExporter_;
    // The strings of the one-byte characters reported so far, by byte: a
    // page shows the same few letters thousands of times, and its receivers
    // keep a reported string without changing it.
    std::array<QdRef<QdString>, 128> asciiTexts_;
    // The page being scanned, or everything when the entry points are
    // called without a page.
    QdPdfVisibleArea visibleArea_;
    int pageIndex_ = 0;
    bool skipImages_ = false;
};
