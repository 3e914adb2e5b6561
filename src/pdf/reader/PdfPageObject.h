// One page of a document: its attributes (boxes, rotation, resources), its
// annotations and contents as stored. Drawing it is the page scanner's
// business (PdfPageDrawing).
#pragma once

#include <memory>

#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfPageAttributes.h"

class PdfCoreDocument;
class PdfCrossRefTable;
class PdfFontCache;

class PdfPageObject {
public:
    PdfPageObject();
    PdfPageObject(const PdfPageObject&) = delete;
    PdfPageObject& operator=(const PdfPageObject&) = delete;
    ~PdfPageObject();

    // A 50 x 50 page with nothing on it: what a page that cannot be read
    // becomes. It is not ok, so that a caller counts the page as failed
    // rather than converting an empty one.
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

    // The fonts kept for the whole document, set by the document handle
    // that hands the page out; the reader only carries it to the drawing.
    // Null: every drawing loads its own fonts.
    PdfFontCache* fontCache() const { return fontCache_; }
    void setFontCache(PdfFontCache* cache) { fontCache_ = cache; }

private:
    bool takeValue(const PdfDictionaryObject& dictionary, const char* key, const char* what, PdfObjectValue& out);

    PdfFontCache* fontCache_ = nullptr;
    PdfCoreDocument* document_ = nullptr;
    PdfCrossRefTable* crossRefTable_ = nullptr;
    int number_ = 0;
    std::unique_ptr<PdfPageAttributes> attributes_;
    PdfObjectValue annots_;
    PdfObjectValue contents_;
    bool ok_ = false;
};
