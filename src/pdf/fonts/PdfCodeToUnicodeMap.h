// A font's mapping from char codes (or CIDs) to short sequences of Unicode
// values: built from a single-byte font's encoding, parsed from a ToUnicode
// CMap, or read from a cidToUnicode or unicodeToUnicode file that the
// configuration store names. Shared between fonts and threads by counted
// references; a shared map is only read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfSharedMap.h"

class PdfCodeToUnicodeMap : public PdfSharedMap {
public:
    static constexpr int kMaxUnitsPerCode = 8;
    // Codes below this live in a flat table. The few higher codes a map may
    // have (three- and four-byte codes, or a hostile file's) are kept one by
    // one, so that no table is ever sized by a code read from a file.
    static constexpr uint32_t kMaxTableLength = 0x10000;
    // Bounds the codes kept one by one: those above the flat table and those
    // with more than one unit (enough for every two-byte code to have
    // several). Further ones are reported once and dropped, so that one
    // font's map stays within a few megabytes.
    static constexpr size_t kMaxSeparateCodes = 1 << 16;

    using Visitor = std::function<void(uint32_t code, std::span<const uint32_t> units)>;

    // Every factory answers a new map holding one reference for the caller.
    // A 256-entry map from a single-byte font's Unicode values (0 = none).
    static PdfCodeToUnicodeMap* initWithCodeTable(std::span<const uint32_t, 256> unicode);
    // Maps every code to itself.
    static PdfCodeToUnicodeMap* initIdentity();
    // `codeWidth` is 8 for single-byte fonts and 16 for CID fonts; codes
    // above that width are reported but kept. The text is read up to its
    // first NUL byte.
    static PdfCodeToUnicodeMap* initWithToUnicodeText(const PdfByteString& text, int codeWidth);
    // Null, after a report, when the file cannot be read. The map's tag is
    // the collection.
    static PdfCodeToUnicodeMap* parseCIDToUnicodeFile(const PdfByteString& file, const PdfByteString& collection);
    // The map's tag is the file name.
    static PdfCodeToUnicodeMap* parseUnicodeToUnicodeFile(const PdfByteString& file);
    // A private copy, without a tag, that the caller may change although this
    // map is shared.
    PdfCodeToUnicodeMap* copy() const;

    // Parses more ToUnicode text into this map; its mappings replace earlier
    // ones for the same codes.
    void mergeToUnicodeText(const PdfByteString& text, int codeWidth);

    // The cache key; null for a map built for one font.
    const PdfByteString* tag() const { return tag_.get(); }
    bool isIdentity() const { return identity_; }
    // Codes at or above this have no mapping; 0 for the identity map. A map
    // may hold few codes below a large length: visit them with
    // forEachMapping rather than by counting up to it.
    uint32_t length() const { return length_; }

    // Writes at most `size` units of the code's mapping and answers how many
    // it wrote; 0 when the code has no mapping. Takes no lock.
    int unicodeForCode(uint32_t code, uint32_t* units, int size) const;
    // Replaces the code's mapping with `count` units (at most 8 are kept);
    // a count of 0 or less changes nothing, and so does the identity map.
    // Only for a map that no other thread reads.
    void setUnicodeForCode(uint32_t code, const uint32_t* units, int count);
    // Every code with a mapping, in rising code order; nothing for the
    // identity map.
    void forEachMapping(const Visitor& visit) const;

private:
    struct Units {
        std::array<uint32_t, kMaxUnitsPerCode> values{};
        int count = 0;
    };

    explicit PdfCodeToUnicodeMap(bool identity);

    void growFor(uint32_t code);
    bool roomForSeparateCode(uint32_t code);
    void setSingleUnit(uint32_t code, uint32_t unit);
    void setUnits(uint32_t code, const uint32_t* units, int count);
    void visitAbove(uint32_t start, const Visitor& visit) const;

    bool identity_;
    std::unique_ptr<PdfByteString> tag_;
    std::vector<uint32_t> table_;
    // Single units of codes at or above kMaxTableLength.
    std::map<uint32_t, uint32_t> singles_;
    // Codes that map to more than one unit; their table entry is 0.
    std::map<uint32_t, Units> multiples_;
    uint32_t length_ = 0;
    bool fullReported_ = false;
};
