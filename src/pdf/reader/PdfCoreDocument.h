// One opened PDF file: its header, its cross-reference table (rebuilt once
// when the file is damaged), its encryption unlocked with the passwords
// given, and its catalog. The ok flag and error code are the whole result of
// opening. A document belongs to the thread that opened it.
#pragma once

#include <memory>
#include <mutex>

#include "pdf/reader/PdfByteString.h"

class BaseStream;
class PdfCrossRefTable;
class PdfDocumentCatalog;
class PdfFormFieldIndex;

// The only codes opening produces.
enum PdfOpenErrorCode : int {
    PdfOpenOk = 0,
    PdfOpenFileError = 1,
    PdfOpenBadCatalog = 2,
    PdfOpenDamaged = 3,
    PdfOpenEncrypted = 4,
};

class PdfCoreDocument {
public:
    PdfCoreDocument();
    PdfCoreDocument(const PdfCoreDocument&) = delete;
    PdfCoreDocument& operator=(const PdfCoreDocument&) = delete;
    ~PdfCoreDocument();

    // Opens the file by its UTF-8 path and sets the document up. The name is
    // taken over; the passwords (either may be null) are copied. The opaque
    // pointer is kept and not used.
    bool initWithFileName(std::unique_ptr<PdfByteString> fileName, const PdfByteString* ownerPassword,
                          const PdfByteString* userPassword, void* opaque);

    bool isOk() const { return ok_; }
    int errorCode() const { return errorCode_; }
    // Null after a failed structure load.
    PdfCrossRefTable* crossRefTable() const { return crossRefTable_.get(); }
    PdfDocumentCatalog* catalog() const { return catalog_.get(); }
    // 0 until a header has been read.
    double headerVersion() const { return headerVersion_; }
    bool isEncrypted() const { return encrypted_; }
    const PdfByteString* fileName() const { return fileName_.get(); }
    // The copies of the passwords the document was opened with; null when
    // none was given.
    const PdfByteString* ownerPassword() const { return ownerPassword_.get(); }
    const PdfByteString* userPassword() const { return userPassword_.get(); }
    BaseStream* baseStream() const { return baseStream_.get(); }
    void* opaque() const { return opaque_; }
    // The widgets of the AcroForm's field tree, indexed on first use; empty
    // without a catalog or an AcroForm. Built once even when several
    // threads ask at the same time.
    const PdfFormFieldIndex& formFieldIndex() const;

private:
    bool setUp();
    void readHeader();
    bool loadStructure(bool repair);
    bool unlockEncryption();
    bool readCatalog();
    bool fail(int errorCode);

    bool encrypted_ = false;
    std::unique_ptr<PdfByteString> fileName_;
    std::unique_ptr<BaseStream> baseStream_;
    void* opaque_ = nullptr;
    double headerVersion_ = 0;
    std::unique_ptr<PdfCrossRefTable> crossRefTable_;
    std::unique_ptr<PdfDocumentCatalog> catalog_;
    bool ok_ = false;
    int errorCode_ = PdfOpenOk;
    std::unique_ptr<PdfByteString> ownerPassword_;
    std::unique_ptr<PdfByteString> userPassword_;
    mutable std::once_flag formFieldIndexBuilt_;
    mutable std::unique_ptr<PdfFormFieldIndex> formFieldIndex_;
};
