/*
 * Opens a PDF through PdfCoreDocument and hands out its pages, each tied to the document's font
 * cache. The constructor does the opening and reports failure through isOk() and errorCode().
 * Without a path it leaves both the core document and the cache null, which is why the other
 * methods test for a document before using it. Two free functions at the end turn reader colours
 * and byte strings into engine objects.
 */
#include "pdf/scanner/QdPdfDocument.h"

#include <cstdint>

#include "foundation/QdColor.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/PdfFontCache.h"
#include "pdf/graphics/GfxColor.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageObject.h"

namespace {

// An empty password opens the file as if none were given.
std::unique_ptr<PdfByteString> passwordBytes(const QdString* password) {
    if (!password || !password->hasText()) return nullptr;
    return std::make_unique<PdfByteString>(password->buffer(), password->byteLength());
}

int32_t colorByte(GfxColorComp component) {
    // Adding 32768 rounds to the nearest step: 0.5 is 32768, and (32768 × 255 + 32768) >> 16 is
    // 128, while 1.0 (65536) gives 255. The mask wraps and does not clamp, so 2.0 gives 510, kept
    // as 254. The 64-bit product leaves room for large components.
    return static_cast<int32_t>(((static_cast<int64_t>(component) * 255 + 32768) >> 16) & 0xFF);
}

}  // namespace

QdPdfDocument::QdPdfDocument(const QdString* path, const QdString* cmapPath, const QdString* ownerPassword,
                             const QdString* userPassword) {
    if (!path) return;
    // The texts are retained before the file is opened, so clone() has them even when opening
    // fails.
    path_ = QdRef<QdString>::retain(const_cast<QdString*>(path));
    cmapPath_ = QdRef<QdString>::retain(const_cast<QdString*>(cmapPath));
    ownerPassword_ = QdRef<QdString>::retain(const_cast<QdString*>(ownerPassword));
    userPassword_ = QdRef<QdString>::retain(const_cast<QdString*>(userPassword));

    const std::unique_ptr<PdfByteString> owner = passwordBytes(ownerPassword);
    const std::unique_ptr<PdfByteString> user = passwordBytes(userPassword);
    coreDocument_ = std::make_unique<PdfCoreDocument>();
    // The path's bytes are handed over, but the passwords are only lent: owner and user are freed
    // when this constructor returns.
    coreDocument_->initWithFileName(std::make_unique<PdfByteString>(path->UTF8String()), owner.get(), user.get(),
                                    nullptr);
    fontCache_ = std::make_unique<PdfFontCache>();
}

// Defined here because the unique_ptr members need the complete PdfCoreDocument and PdfFontCache
// types to delete them.
QdPdfDocument::~QdPdfDocument() = default;

bool QdPdfDocument::isOk() const {
    return coreDocument_ && coreDocument_->isOk();
}

int QdPdfDocument::errorCode() const {
    return coreDocument_ ? coreDocument_->errorCode() : PdfOpenFileError;
}

std::unique_ptr<QdPdfDocument> QdPdfDocument::clone() const {
    // The result is never null, but the file is opened afresh and that can fail, so the caller has
    // to test isOk() on the clone too.
    return std::make_unique<QdPdfDocument>(path_.get(), cmapPath_.get(), ownerPassword_.get(), userPassword_.get());
}

int QdPdfDocument::getPageCount() const {
    const PdfDocumentCatalog* catalog = coreDocument_ ? coreDocument_->catalog() : nullptr;
    return catalog ? catalog->pageCount() : 0;
}

PdfPageObject* QdPdfDocument::getPage(int pageNumber) {
    PdfDocumentCatalog* catalog = coreDocument_ ? coreDocument_->catalog() : nullptr;
    PdfPageObject* page = catalog ? catalog->pageAtIndex(pageNumber) : nullptr;
    // The page borrows the cache, which this document owns, so it must not be drawn after the
    // document is gone.
    if (page) page->setFontCache(fontCache_.get());
    return page;
}

void QdPdfDocument::releasePage(int pageNumber) {
    PdfDocumentCatalog* catalog = coreDocument_ ? coreDocument_->catalog() : nullptr;
    if (catalog) catalog->releasePage(pageNumber);
}

QdColor* QdColorFromRGB(const GfxRGB* rgb) {
    if (!rgb) return nullptr;
    auto* color = (new QdColor)->initWithRGBA(colorByte(rgb->r), colorByte(rgb->g), colorByte(rgb->b), 255);
    // The caller does not own the colour and must retain it to keep it beyond the current pool.
    return qdAutorelease(color);
}

QdString* QdStringFromGString(const PdfByteString* byteString) {
    if (!byteString || byteString->length() == 0) return nullptr;
    // Reader byte strings reach the engine as C texts, up to a first NUL.
    const char* text = byteString->data();
    // Only the low bit of checkUTF8's answer is tested. A byte string that begins with a NUL has a
    // length but no text, and gives an empty string, not null.
    return QdString::stringWithUTF8String((checkUTF8(text) & 1) ? text : "");
}
