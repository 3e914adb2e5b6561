// One page of a document: its attributes (boxes, rotation, resources), its
// annotations and contents as stored, and the scanner that is drawing it.
#pragma once

#include <memory>

#include "PdfObjectValue.h"
#include "PdfPageAttributes.h"

class PdfCoreDocument;
class PdfCrossRefTable;
class PdfFontCache;
class QdPdfScanner;

// Asked with its data before every object and every report while a page is
// drawn; a non-zero answer ends the drawing early.
using PdfAbortCheck = int (*)(void* data);

// How a page drawing ended. What was reported before a failure stands, so a
// failed page is reported only in part.
enum class PdfDrawResult : int {
    Drawn = 0,  // to its end, or up to a cancel
    OutOfMemory = 1,
    FileError = 2,
    Failed = 3,
};

class PdfPageObject {
public:
    PdfPageObject();
    PdfPageObject(const PdfPageObject&) = delete;
    PdfPageObject& operator=(const PdfPageObject&) = delete;
    ~PdfPageObject();

    // A 50 x 50 page with nothing on it: what a page that cannot be read
    // becomes.
    void initBlank(PdfCoreDocument* document, int number);
    // Takes the attributes over. False (a page not ok) when Annots or
    // Contents is of a kind that cannot hold them.
    bool initWithPageDictionary(PdfCoreDocument* document, int number, const PdfDictionaryObject& dictionary,
                                std::unique_ptr<PdfPageAttributes> attributes);

    bool isOk() const { return ok_; }
    PdfCoreDocument* document() const { return document_; }
    PdfCrossRefTable* crossRefTable() const { return crossRefTable_; }
    // 1-based.
    int number() const { return number_; }
    const PdfPageAttributes& attributes() const { return *attributes_; }
    const PdfBox& mediaBox() const { return attributes_->mediaBox(); }
    const PdfBox& cropBox() const { return attributes_->cropBox(); }
    int rotate() const { return attributes_->rotate(); }
    const PdfObjectValue& resources() const { return attributes_->resources(); }
    const PdfObjectValue& annots() const { return annots_; }
    const PdfObjectValue& contents() const { return contents_; }

    // Draws the page through the content interpreter, which reports to the
    // page's scanner: user space under the page's own rotation plus
    // `rotate`, the crop box as the page box unless `useMediaBox`. The
    // annotations follow the contents when asked and configured.
    PdfDrawResult drawPage(double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop, bool printing,
                           PdfAbortCheck abortCheck, void* abortData, bool drawAnnotations);
    // The same for the part of the page (in pixels at the resolutions) given
    // by the slice; a negative width or height draws the whole page.
    PdfDrawResult drawPageSlice(double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop, int sliceX,
                                int sliceY, int sliceWidth, int sliceHeight, bool printing, PdfAbortCheck abortCheck,
                                void* abortData, bool drawAnnotations);

    // Set by the page scanner before it draws the page; the reader only
    // carries it.
    QdPdfScanner* scanner() const { return scanner_; }
    void setScanner(QdPdfScanner* scanner) { scanner_ = scanner; }
    // The fonts kept for the whole document, set by the document handle
    // that hands the page out; the reader only carries it to the drawing.
    // Null: every drawing loads its own fonts.
    PdfFontCache* fontCache() const { return fontCache_; }
    void setFontCache(PdfFontCache* cache) { fontCache_ = cache; }

private:
    bool takeValue(const PdfDictionaryObject& dictionary, const char* key, const char* what, PdfObjectValue& out);

    QdPdfScanner* scanner_ = nullptr;
    PdfFontCache* fontCache_ = nullptr;
    PdfCoreDocument* document_ = nullptr;
    PdfCrossRefTable* crossRefTable_ = nullptr;
    int number_ = 0;
    std::unique_ptr<PdfPageAttributes> attributes_;
    PdfObjectValue annots_;
    PdfObjectValue contents_;
    bool ok_ = false;
};
