/*
 * Opens a PDF in stages, each relying on the one before: the file, its header, the cross-reference
 * table, the encryption and last the catalog. The structure is loaded first from the table the
 * file carries; when that fails as damaged, the table and catalog are dropped and loaded again
 * with a rebuilt table. A failing step returns false and leaves its reason in errorCode_, which
 * setUp reads to decide on the second pass. The passwords must be stored before setUp runs,
 * because unlockEncryption takes them from the members.
 */
#include "pdf/reader/PdfCoreDocument.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "pdf/reader/FileStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfFile.h"
#include "pdf/reader/PdfFormFieldIndex.h"
#include "pdf/reader/security/SecurityHandler.h"

namespace {

constexpr int kHeaderWindow = 1024;
constexpr char kHeader[] = "%PDF-";
constexpr int kHeaderLength = sizeof kHeader - 1;
// Lies just above 1.7, so a header of 1.7 passes whatever its rounding, while 1.8 or 2.0 draws the
// warning.
constexpr double kNewestVersion = 1.7001;

bool endsVersion(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::unique_ptr<PdfByteString> copyOf(const PdfByteString* text) {
    return text ? std::make_unique<PdfByteString>(*text) : nullptr;
}

}  // namespace

PdfCoreDocument::PdfCoreDocument() = default;

// The catalog refers to the table and the table reads through the base
// stream: they go in that order.
PdfCoreDocument::~PdfCoreDocument() {
    // The index was built with a pointer to the table, so it goes before the table does.
    formFieldIndex_.reset();
    catalog_.reset();
    crossRefTable_.reset();
    baseStream_.reset();
}

const PdfFormFieldIndex& PdfCoreDocument::formFieldIndex() const {
    // The first call fixes the result, so it belongs after opening: asked earlier, the index would
    // be built without a catalog and stay that way. If building throws, call_once leaves the flag
    // unset and the next call tries again.
    std::call_once(formFieldIndexBuilt_, [this] {
        PdfObjectValue acroForm;
        if (catalog_) catalog_->acroForm().resolve(crossRefTable_.get(), acroForm, 0);
        formFieldIndex_ = std::make_unique<PdfFormFieldIndex>(crossRefTable_.get(), acroForm.dictionaryValue());
    });
    return *formFieldIndex_;
}

bool PdfCoreDocument::fail(int errorCode) {
    errorCode_ = errorCode;
    ok_ = false;
    return false;
}

bool PdfCoreDocument::initWithFileName(std::unique_ptr<PdfByteString> fileName, const PdfByteString* ownerPassword,
                                       const PdfByteString* userPassword, void* opaque) {
    fileName_ = std::move(fileName);
    opaque_ = opaque;
    ownerPassword_ = copyOf(ownerPassword);
    userPassword_ = copyOf(userPassword);
    // POSIX paths are UTF-8 bytes already, and file names are case-sensitive:
    // the name is opened as given and only so.
    std::shared_ptr<PdfFile> file = PdfFile::open(fileName_ ? fileName_->data() : nullptr);
    if (!file) {
        const PdfByteString empty;
        reportPdfError(PdfErrorCategory::IO, -1, "Couldn't open file '{0:t}'", fileName_ ? fileName_.get() : &empty);
        return fail(PdfOpenFileError);
    }
    PdfObjectValue noDictionary;
    noDictionary.initNull();
    baseStream_ = std::make_unique<FileStream>(std::move(file), 0, false, 0, std::move(noDictionary));
    try {
        ok_ = setUp();
    } catch (const std::bad_alloc&) {
        // Reached when memory runs out anywhere but in readCatalog, which catches its own; no
        // second pass is tried.
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Document too large to be read");
        catalog_.reset();
        crossRefTable_.reset();
        return fail(PdfOpenDamaged);
    }
    return ok_;
}

bool PdfCoreDocument::setUp() {
    readHeader();
    if (!loadStructure(false)) {
        // loadStructure has left its reason in errorCode_. Rebuilding the table would not make a
        // password fit, so encryption ends the attempt here.
        if (errorCode_ == PdfOpenEncrypted) {
            reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "PDF file is encrypted...");
            return false;
        }
        if (errorCode_ != PdfOpenBadCatalog && errorCode_ != PdfOpenDamaged) return false;
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                       "PDF file is damaged - attempting to reconstruct xref table...");
        if (!loadStructure(true)) return false;
    }
    // After a successful second pass the code of the first failure is still set.
    errorCode_ = PdfOpenOk;
    return true;
}

// Finds "%PDF-" in the first kilobyte: file offsets count from there.
void PdfCoreDocument::readHeader() {
    uint8_t head[kHeaderWindow];
    // A file shorter than the window leaves the filler behind, which matches neither the header
    // nor a version end. For a file ending in "%PDF-1.4" the version text runs on into the filler,
    // and number parsing stops at it with 1.4.
    memset(head, 0xFF, sizeof head);
    baseStream_->restart();
    baseStream_->readBlock(head, kHeaderWindow);
    int at = 0;
    while (at <= kHeaderWindow - kHeaderLength && memcmp(head + at, kHeader, kHeaderLength) != 0) ++at;
    // Without a match `at` stops at 1020 and `end` starts at 1025, so the next loop does not run
    // and nothing past the window is read.
    int end = at + kHeaderLength;
    while (end < kHeaderWindow && !endsVersion(head[end])) ++end;
    if (at > kHeaderWindow - kHeaderLength || end == at + kHeaderLength) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "May not be a PDF file (continuing anyway)");
        return;
    }
    // Has to happen before loadStructure, which looks up offsets through this stream.
    baseStream_->moveStart(at);
    const std::string version(reinterpret_cast<const char*>(head) + at + kHeaderLength,
                              reinterpret_cast<const char*>(head) + end);
    // Text that is no number leaves headerVersion_ at 0. The version holds at least one character
    // here, so looking at its first is valid.
    std::from_chars(version.data(), version.data() + version.size(), headerVersion_);
    const bool digitFirst = version[0] >= '0' && version[0] <= '9';
    if (!digitFirst || headerVersion_ > kNewestVersion) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                       "PDF version {0:s} -- this reader supports version {1:s} (continuing anyway)", version.c_str(),
                       "1.7");
    }
}

bool PdfCoreDocument::loadStructure(bool repair) {
    // The catalog refers to the table, so it goes before the table is replaced. A new table keeps
    // entries of a failed first pass out of the second.
    catalog_.reset();
    crossRefTable_ = std::make_unique<PdfCrossRefTable>();
    int errorCode = PdfOpenOk;
    if (!crossRefTable_->initWithStream(baseStream_.get(), repair)) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't read xref table");
        errorCode = crossRefTable_->errorCode();
    } else if (!unlockEncryption()) {
        errorCode = PdfOpenEncrypted;
    } else if (!readCatalog()) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't read page catalog");
        errorCode = PdfOpenBadCatalog;
    }
    if (errorCode == PdfOpenOk) return true;
    crossRefTable_.reset();
    return fail(errorCode);
}

bool PdfCoreDocument::unlockEncryption() {
    // A second pass must not inherit the answer of the first.
    encrypted_ = false;
    const PdfDictionaryObject* trailer = crossRefTable_->trailerDictionary().dictionaryValue();
    PdfObjectValue encrypt;
    trailer->valueForKey("Encrypt", encrypt);
    if (!encrypt.isDictionary()) return true;
    PdfObjectValue ids;
    PdfObjectValue firstId;
    trailer->valueForKey("ID", ids);
    if (const PdfArrayObject* idArray = ids.arrayValue()) idArray->itemAt(0, firstId);
    std::unique_ptr<SecurityHandler> handler = makeSecurityHandler(encrypt, firstId.stringValue());
    if (!handler) return false;
    if (handler->hasNoEncryption()) return true;
    // Set before the passwords are tried, so isEncrypted() still tells the truth when none of them
    // fits.
    encrypted_ = true;
    if (!handler->unlock(ownerPassword_.get(), userPassword_.get())) return false;
    // Must be done before readCatalog, which already reads objects through the table.
    crossRefTable_->installDecryption(handler->permissionBits(), handler->ownerPasswordMatched(),
                                      handler->fileKeyBytes(), handler->fileKeyLength(), handler->encryptionVersion(),
                                      handler->cipherKind());
    return true;
}

bool PdfCoreDocument::readCatalog() {
    catalog_ = std::make_unique<PdfDocumentCatalog>();
    bool ok;
    try {
        ok = catalog_->initWithDocument(this);
    } catch (const std::bad_alloc&) {
        // Handled here and not in initWithFileName, so that it counts as a bad catalog and still
        // gets the pass with a rebuilt table.
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Catalog too large to be read");
        ok = false;
    }
    if (!ok) catalog_.reset();
    return ok;
}
