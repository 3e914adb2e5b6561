/*
 * Sets up a page either as a blank one that is not ok, or from its dictionary and attributes
 * already merged with those of the page tree. Annots and Contents are checked only for their kind
 * and kept as stored, so a reference is accepted without being followed.
 */
#include "pdf/reader/PdfPageObject.h"

#include <utility>

#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

PdfPageObject::PdfPageObject() : attributes_(std::make_unique<PdfPageAttributes>()) {
    annots_.initNull();
    contents_.initNull();
}

PdfPageObject::~PdfPageObject() = default;

void PdfPageObject::initBlank(PdfCoreDocument* document, int number) {
    document_ = document;
    crossRefTable_ = document ? document->crossRefTable() : nullptr;
    number_ = number;
    attributes_ = std::make_unique<PdfPageAttributes>();
    annots_.initNull();
    contents_.initNull();
    ok_ = false;
}

bool PdfPageObject::initWithPageDictionary(PdfCoreDocument* document, int number, const PdfDictionaryObject& dictionary,
                                           std::unique_ptr<PdfPageAttributes> attributes) {
    document_ = document;
    crossRefTable_ = document ? document->crossRefTable() : nullptr;
    number_ = number;
    // The attributes must not be null: they are clipped at once, and the accessors dereference
    // them without a check.
    attributes_ = std::move(attributes);
    attributes_->clipBoxes();
    // A bad Annots ends the test before Contents is read; both are then set to Null, so a failed
    // page keeps neither.
    ok_ = takeValue(dictionary, "Annots", "Page annotations object (page {0:d}) is wrong type ({1:s})", annots_) &&
          takeValue(dictionary, "Contents", "Page contents object (page {0:d}) is wrong type ({1:s})", contents_);
    if (!ok_) {
        annots_.initNull();
        contents_.initNull();
    }
    return ok_;
}

// The page number must be set before this call, since the report names it. A missing entry is Null
// and passes.
bool PdfPageObject::takeValue(const PdfDictionaryObject& dictionary, const char* key, const char* what,
                              PdfObjectValue& out) {
    dictionary.rawValueForKey(key, out);
    if (out.isNull() || out.isArray() || out.isDictionary() || out.isRef()) return true;
    reportPdfError(PdfErrorCategory::SyntaxError, -1, what, number_, out.kindName());
    return false;
}
