/*
 * Opens the file with a reader document that lives only for the call, and turns the outcome into a
 * status and a page count. The reader's own verdict comes first: its error code is consulted only
 * when the document is not in order.
 */
#include "converter/QdPdfFileCheck.h"

#include <memory>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfDocumentCatalog.h"

namespace {

QdPdfFileStatus statusOf(int errorCode) {
    switch (errorCode) {
        case PdfOpenOk:
            return QdPdfFileStatus::Opened;
        case PdfOpenBadCatalog:
            return QdPdfFileStatus::BadCatalog;
        case PdfOpenDamaged:
            return QdPdfFileStatus::Damaged;
        case PdfOpenEncrypted:
            return QdPdfFileStatus::NeedsPassword;
        // Any reader code without a case of its own is reported as a file error.
        default:
            return QdPdfFileStatus::FileError;
    }
}

}  // namespace

QdPdfFileCheck checkPdfFile(const std::string& path, const std::optional<std::string>& password) {
    std::optional<PdfByteString> passwordBytes;
    // An empty password still makes a byte string, of length 0; only an absent one leaves the
    // pointer below null.
    if (password) passwordBytes.emplace(password->data(), static_cast<int>(password->size()));
    const PdfByteString* const ownerAndUser = passwordBytes ? &*passwordBytes : nullptr;
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(path.data(), static_cast<int>(path.size())), ownerAndUser,
                              ownerAndUser, nullptr);
    QdPdfFileCheck check;
    check.status = document.isOk() ? QdPdfFileStatus::Opened : statusOf(document.errorCode());
    if (check.opened() && document.catalog()) check.pageCount = document.catalog()->pageCount();
    return check;
}
