// QdPdfDocument: the converter's handle on one opened PDF file. It keeps the
// texts it was opened with, so that every page worker can open a clone of
// its own: a document and the pages it hands out belong to one thread. So
// does its font cache, which the pages it hands out draw with: fonts are
// loaded once per document (and worker), not once per page.
#pragma once

#include <memory>

#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class PdfByteString;
class PdfCoreDocument;
class PdfFontCache;
class PdfPageObject;
class QdColor;
struct GfxRGB;

class QdPdfDocument {
public:
    // Opens the file at the UTF-8 path with the passwords (null or empty:
    // none). The CMap configuration path is only kept for clones: the
    // reader's configuration store is made once by the converter. Test
    // isOk() before anything else.
    QdPdfDocument(const QdString* path, const QdString* cmapPath, const QdString* ownerPassword,
                  const QdString* userPassword);
    ~QdPdfDocument();
    QdPdfDocument(const QdPdfDocument&) = delete;
    QdPdfDocument& operator=(const QdPdfDocument&) = delete;

    bool isOk() const;
    // Why opening failed (the reader's PdfOpenErrorCode); 0 when it opened,
    // PdfOpenFileError without a path.
    int errorCode() const;
    // The same file opened again with the same texts: its own file handle,
    // cross-reference table and catalog.
    std::unique_ptr<QdPdfDocument> clone() const;

    // 0 without an opened document.
    int getPageCount() const;
    // Page 1 .. getPageCount(), loaded on first request and kept until
    // released; null for any other number or without an opened document.
    PdfPageObject* getPage(int pageNumber);
    void releasePage(int pageNumber);

    const QdString* path() const { return path_.get(); }

private:
    QdRef<QdString> path_;
    QdRef<QdString> cmapPath_;
    QdRef<QdString> ownerPassword_;
    QdRef<QdString> userPassword_;
    std::unique_ptr<PdfCoreDocument> coreDocument_;
    // Declared after the document: its fonts go before the objects they
    // were read from.
    std::unique_ptr<PdfFontCache> fontCache_;
};

// The reader's 16.16 fixed-point RGB as an autoreleased opaque colour, each
// channel (v × 255 + 32768) >> 16 kept to its low 8 bits; null for null.
QdColor* QdColorFromRGB(const GfxRGB* rgb);
// The bytes as an autoreleased string: null for a null or empty byte string,
// an empty string when they are not well-formed UTF-8.
QdString* QdStringFromGString(const PdfByteString* byteString);
