// Where every object of one PDF file lies: the chain of cross-reference
// sections (classic tables and cross-reference streams) followed from
// "startxref", or a table rebuilt by scanning the file when that chain is
// missing or broken. Fetches objects from the file or from object streams and
// carries the document's decryption state once it has been unlocked.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "pdf/reader/PdfFileKey.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfReferenceResolver.h"

class BaseStream;
class PdfObjectParser;
class PdfObjectStreamTable;
class Stream;

struct PdfCrossRefEntry {
    enum Type : uint8_t { Free = 0, Uncompressed = 1, Compressed = 2 };

    // Type Compressed: the number of the containing object stream.
    int64_t offset = -1;
    // Type Compressed: the index inside that object stream.
    int generation = 0;
    Type type = Free;

    bool isSet() const { return offset != -1 || type != Free; }
};

class PdfCrossRefTable : public PdfReferenceResolver {
public:
    // Error code of a table that could not be read or rebuilt.
    static constexpr int kDamaged = 3;
    // The largest object number the file format allows; the table also never
    // holds more entries than the file could define (see entryLimit).
    static constexpr int64_t kMaxObjectNumber = 8388607;

    PdfCrossRefTable();
    ~PdfCrossRefTable() override;

    // Builds the table over the document's base stream (borrowed); isOk and
    // errorCode tell the result.
    bool initWithStream(BaseStream* baseStream, bool repair);

    bool getStreamEnd(int64_t position, int64_t& end) const override;

    // The results of an unlocked security handler; the key is cut to 32 bytes.
    void installDecryption(int permissionFlags, bool ownerPasswordOk, const uint8_t* fileKey, int keyLength,
                           int encryptionVersion, int cipherKind);
    bool isPrintAllowed(bool ignoreOwnerPassword) const;
    bool isCopyAllowed(bool ignoreOwnerPassword) const;

    const PdfObjectValue& trailerDictionary() const { return trailer_; }
    int rootNumber() const { return rootNumber_; }
    int rootGeneration() const { return rootGeneration_; }
    bool isOk() const { return ok_; }
    int errorCode() const { return errorCode_; }
    int largestObjectNumber() const { return largestObjectNumber_; }
    // The position named after "startxref"; 0 when none was read.
    int64_t startXRefPosition() const { return startXRefPosition_; }
    int entryCount() const { return static_cast<int>(entries_.size()); }
    // Null outside the entries.
    const PdfCrossRefEntry* entryAt(int number) const;
    bool isEncrypted() const { return encrypted_; }
    bool ownerPasswordOk() const { return ownerPasswordOk_; }
    int permissionFlags() const { return permissionFlags_; }
    int encryptionVersion() const { return encryptionVersion_; }
    const PdfFileKey& fileKey() const { return fileKey_; }

protected:
    void loadObject(int number, int generation, PdfObjectValue& out, int recursion) override;

private:
    friend class PdfCrossRefRebuild;

    // Where a section leads, -1 for nowhere: the next older section of the
    // chain (Prev) and the cross-reference stream a classic trailer adds
    // (XRefStm).
    struct SectionLinks {
        int64_t previous = -1;
        int64_t xrefStream = -1;
    };

    bool readFromStartXRef();
    int64_t findStartXRef();
    bool readXRefStreamsNamedBy(int64_t position);
    bool readXRef(int64_t position, SectionLinks& links);
    bool readXRefTable(PdfObjectParser& parser, SectionLinks& links);
    bool readXRefSubsection(PdfObjectParser& parser, int64_t first, int64_t count);
    bool readTrailer(PdfObjectParser& parser, SectionLinks& links);
    bool readXRefStream(const PdfObjectValue& stream, SectionLinks& links);
    bool readXRefStreamSection(Stream& stream, const int widths[3], int64_t first, int64_t count);
    bool takeRoot();
    bool fail();

    std::unique_ptr<PdfObjectParser> parserAt(int64_t offset, PdfReferenceResolver* table, bool allowStreams);
    // Grows the entries so that object `number` has one; false for a number
    // beyond entryLimit (reported once).
    bool reserveEntry(int64_t number);
    void setEntry(int number, const PdfCrossRefEntry& entry);
    int64_t entryLimit() const;

    void loadUncompressed(int number, int generation, const PdfCrossRefEntry& entry, PdfObjectValue& out,
                          int recursion);
    void loadCompressed(int number, const PdfCrossRefEntry& entry, PdfObjectValue& out, int recursion);
    bool isObjectStreamInProgress(int number) const;

    BaseStream* baseStream_ = nullptr;
    int64_t start_ = 0;
    int64_t fileSize_ = 0;
    std::vector<PdfCrossRefEntry> entries_;
    int largestObjectNumber_ = -1;
    int rootNumber_ = -1;
    int rootGeneration_ = -1;
    bool ok_ = true;
    int errorCode_ = 0;
    PdfObjectValue trailer_;
    int64_t startXRefPosition_ = 0;
    // Positions of the sections already read, so that a chain leading back
    // into itself ends.
    std::unordered_set<int64_t> sectionsRead_;
    bool entryLimitReported_ = false;
    bool generationMismatchReported_ = false;
    // Filled only by a rebuild: positions of "endstream" keywords at line starts.
    std::vector<int64_t> streamEnds_;
    // Object streams whose members a rebuild could not list before the
    // document was unlocked.
    std::vector<int> objectStreamsToIndex_;

    std::unique_ptr<PdfObjectStreamTable> objectStream_;
    std::vector<int> objectStreamsInProgress_;

    bool encrypted_ = false;
    int permissionFlags_ = 0xFFFC;
    bool ownerPasswordOk_ = false;
    PdfFileKey fileKey_;
    int encryptionVersion_ = 0;
};
