// A CID font's CMap: splits the bytes of a shown string into codes of one to
// four bytes and gives each code a CID. Named CMaps are read from the files
// of the configuration store's CMap folders and shared through its cache;
// embedded ones are parsed from the font's Encoding stream. Either may
// inherit another CMap with usecmap, its writing mode included.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfSharedMap.h"

class PdfCMapCache;
class PdfPostScriptTokenizer;
class Stream;

// One code read from a string.
struct PdfCMapCode {
    uint32_t code = 0;
    uint32_t cid = 0;
    // Bytes of the string the code took, at least 1 when any were given.
    int length = 0;
};

class PdfCMap : public PdfSharedMap {
public:
    static constexpr int kMaxCodeBytes = 4;
    // Bounds the 256-entry vectors of one CMap (the largest predefined CMap
    // needs about 1,100); codes that would need more are reported and
    // dropped.
    static constexpr size_t kMaxVectors = 2048;
    // Bounds the codes that the ranges and usecmap copies of one CMap fill in
    // all, so that ranges refilling the same codes over and over cannot keep
    // a font busy: a sound CMap fills each code about once, and kMaxVectors
    // vectors hold about half a million codes.
    static constexpr uint32_t kMaxFilledCodes = 4 << 20;
    // Bounds a chain of embedded CMaps that inherit one another by UseCMap.
    static constexpr int kMaxEmbeddedNesting = 16;
    // Bytes of an embedded CMap stream read at most; predefined CMaps are a
    // few hundred kilobytes.
    static constexpr int64_t kMaxEmbeddedTextLength = 16 << 20;

    // A named CMap of the collection: its file from the configuration
    // store's CMap folders, else for "Identity", "Identity-H" and
    // "Identity-V" an identity CMap; null, after a report, for anything else
    // and for a name that is not a plain file name. The CMaps it inherits are
    // taken from `cache`, or from the store when that is null. Answers a new
    // CMap holding one reference for the caller.
    static PdfCMap* parseForCollection(PdfCMapCache* cache, const PdfByteString& collection, const PdfByteString& name);
    // The CMap of a Type 0 font's Encoding value (resolved): a name, looked
    // up through the configuration store, or an embedded CMap stream. Null,
    // after a report, for another kind, an unknown name, or a chain of
    // UseCMap entries that loops or goes too deep. Holds one reference for
    // the caller.
    static PdfCMap* parseFromValue(const PdfByteString& collection, const PdfObjectValue& value);

    const PdfByteString& collection() const { return collection_; }
    // The name that the text gives after "/CMapName", else the name asked
    // for; null for an embedded CMap that gives none.
    const PdfByteString* name() const { return name_.get(); }
    // 0 horizontal, 1 vertical.
    int writingMode() const { return writingMode_; }
    bool isIdentity() const { return identity_; }

    // The code at the start of the bytes. Takes no lock: a CMap does not
    // change once built.
    PdfCMapCode readCode(const char* bytes, int length) const;

private:
    struct Entry {
        uint32_t value = 0;  // the CID, or the index of the next byte's vector
        bool isVector = false;
    };
    using Vector = std::array<Entry, 256>;
    struct EmbeddedChain;

    PdfCMap(const PdfByteString& collection, std::unique_ptr<PdfByteString> name);

    static PdfCMap* parseValue(const PdfByteString& collection, const PdfObjectValue& value, EmbeddedChain& chain);
    static PdfCMap* parseStream(const PdfByteString& collection, Stream& stream, EmbeddedChain& chain);
    static PdfObjectValue parentOf(Stream& stream, EmbeddedChain& chain);
    static PdfCMap* lookUp(PdfCMapCache* cache, const PdfByteString& collection, const PdfByteString& name);

    void parseText(PdfPostScriptTokenizer& tokens, PdfCMapCache* cache);
    void parseCidChars(PdfPostScriptTokenizer& tokens, std::string_view end);
    void parseCidRanges(PdfPostScriptTokenizer& tokens, std::string_view end);
    void parseCidList(PdfPostScriptTokenizer& tokens, uint32_t start, uint32_t last, int bytes);
    void useCMap(PdfCMapCache* cache, const PdfByteString& parentName);
    void inherit(const PdfCMap& parent);
    void takeDictionaryWritingMode(Stream& stream);
    void copyVector(uint32_t destination, const PdfCMap& source, uint32_t sourceVector);
    void addCodes(uint32_t start, uint32_t end, int bytes, uint32_t firstCid);
    bool addRun(uint32_t start, uint32_t lastByte, int bytes, uint32_t firstCid, uint32_t rangeEnd);
    bool makeVector(uint32_t parent, int byte);
    bool spendCodes(uint32_t count);
    void reportFull();

    PdfByteString collection_;
    std::unique_ptr<PdfByteString> name_;
    bool identity_ = false;
    int writingMode_ = 0;
    // vectors_[0] is the first byte's vector; none for an identity CMap.
    std::vector<Vector> vectors_;
    uint32_t filledCodes_ = 0;
    bool fullReported_ = false;
};
