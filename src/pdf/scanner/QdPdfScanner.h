// QdPdfScanner: turns the drawing of one PDF page into reports to a
// QdPdfScannerDelegate.
//
// The page parser makes one scanner per page and calls scanPageAtIndex; the
// page's drawing runs the content interpreter, which calls the event entry
// points below with its current graphics state for every font selection,
// character, painted path, pattern paint, shading and image. Each entry
// point drops what cannot be seen, converts the interpreter's values into
// foundation objects and makes one delegate call. Images are written to
// files of the work folder once per page each.
//
// A scanner belongs to the thread that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "GfxColor.h"
#include "QdPdfVisibleArea.h"
#include "QdPdfXObject.h"
#include "QdRef.h"
#include "QdString.h"

class GfxFont;
class GfxShading;
class PdfGraphicsState;
class PdfImageColorMap;
class PdfObjectValue;
class PdfPageObject;
class QdPdfImageExporter;
class QdPath;
class QdPdfScannerDelegate;
class Stream;
struct QdPdfScannedImage;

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

class QdPdfScanner {
public:
    // Creates "<tempFolder>/tempMedia" with its parents. The delegate and the
    // cancel flag (may be null) are borrowed and must outlive the scanner.
    QdPdfScanner(QdPdfScannerDelegate* delegate, const QdString* tempFolder, const std::atomic<bool>* cancelFlag);
    ~QdPdfScanner();
    QdPdfScanner(const QdPdfScanner&) = delete;
    QdPdfScanner& operator=(const QdPdfScanner&) = delete;

    // Draws the page at 72 dpi, clipped to its crop box, and reports it:
    // characters, paths and images that lie wholly outside the crop box
    // (within the media box) are not reported. With skipImages no image,
    // pattern paint or shading is reported. The page points back to this
    // scanner only while it is drawn.
    int scanPageAtIndex(PdfPageObject* page, int pageIndex, bool skipImages, bool drawAnnotations);

    bool isCancelled() const { return cancelFlag_ && cancelFlag_->load(std::memory_order_relaxed); }
    int pageIndex() const { return pageIndex_; }
    bool skipsImages() const { return skipImages_; }
    const QdString* tempFolder() const { return tempFolder_.get(); }
    const QdString* tempMediaFolder() const { return tempMediaFolder_.get(); }

    // Writes the images; without one no image is reported.
    void setImageExporter(std::unique_ptr<QdPdfImageExporter> exporter);

    // Event entry points, called by the content interpreter only.

    // Tf: names the font once (QdPdfNameFont); nothing is reported.
    void qdpdf_callBack_didScanFont(const PdfGraphicsState* state, GfxFont* font, double fontSize);
    // One decoded character code with its Unicode values (any count) and its
    // advance in text space, which may be 0 or negative.
    void qdpdf_callBack_didScanText(const PdfGraphicsState* state, const uint32_t* unicode, int unicodeCount,
                                    double dx, double dy);
    // The state's current path was painted; the flags say which paints used
    // plain colour.
    void qdpdf_callBack_didScanPath(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill);
    // The state's current path was painted; the flags say which paints used
    // a pattern.
    void qdpdf_callBack_didScanPathPattern(const PdfGraphicsState* state, bool stroke, bool fill, bool eoFill,
                                           const char* nameKey);
    void qdpdf_callBack_didScanShadingFill(const PdfGraphicsState* state, const GfxShading* shading,
                                           const char* nameKey);
    // Images. `ref` is the XObject's reference as found in the resources
    // (null or not a reference for inline images); `nameKey` names it within
    // the form tree. maskColors holds a low and a high value per component
    // of the colour map, or is null; matte holds one value per component, or
    // is null. Fill colours are 16.16 fixed point.
    void qdpdf_callBack_didScanImage(const PdfGraphicsState* state, const PdfObjectValue* ref, Stream* stream,
                                     int width, int height, const PdfImageColorMap* colorMap, const int* maskColors,
                                     bool inlineImg, const char* nameKey);
    void qdpdf_callBack_didScanImageMask(const PdfGraphicsState* state, const PdfObjectValue* ref, Stream* stream,
                                         int width, int height, const PdfImageColorMap* colorMap, bool invert,
                                         bool inlineImg, GfxColorComp red, GfxColorComp green, GfxColorComp blue,
                                         const char* nameKey);
    void qdpdf_callBack_didScanImageMasked(const PdfGraphicsState* state, const PdfObjectValue* ref, Stream* stream,
                                           int width, int height, const PdfImageColorMap* colorMap,
                                           Stream* maskStream, int maskWidth, int maskHeight,
                                           const PdfImageColorMap* maskColorMap, bool maskInvert,
                                           const char* nameKey);
    void qdpdf_callBack_didScanImageMaskedSoft(const PdfGraphicsState* state, const PdfObjectValue* ref,
                                               Stream* stream, int width, int height,
                                               const PdfImageColorMap* colorMap, Stream* maskStream, int maskWidth,
                                               int maskHeight, const PdfImageColorMap* maskColorMap,
                                               const double* matte, const char* nameKey);

private:
    int drawPage(PdfPageObject* page, bool drawAnnotations);
    void reportPath(const PdfGraphicsState* state, QdPath* path, bool stroke, bool fill, bool eoFill);
    bool showsPath(const PdfGraphicsState& state, const QdPath& path, bool stroke) const;
    void reportImage(const PdfGraphicsState* state, const PdfObjectValue* ref, const QdPdfScannedImage& image,
                     const char* nameKey);
    static std::string imageCacheKey(const PdfObjectValue* ref, const QdPdfScannedImage& image);

    QdPdfScannerDelegate* delegate_;
    QdRef<QdString> tempFolder_;
    QdRef<QdString> tempMediaFolder_;
    const std::atomic<bool>* cancelFlag_;
    // Exported images of the page being scanned, by imageCacheKey.
    std::unordered_map<std::string, QdRef<QdPdfXObjectImage>> imageCache_;
    std::unique_ptr<QdPdfImageExporter> imageExporter_;
    // The page being scanned, or everything when the entry points are
    // called without a page.
    QdPdfVisibleArea visibleArea_;
    int pageIndex_ = 0;
    bool skipImages_ = false;
};

// The abort test handed to the page drawing with the scanner as its data:
// 1 without a scanner, else whether its cancel flag is set.
int QdPdfScanner_Callback_isCancelled(void* scanner);
