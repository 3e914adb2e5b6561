// Reader of an embedded CFF font program (Compact Font Format): the font's
// name, matrix and built-in encoding, and the structures needed to reach
// them. Glyph programs are never interpreted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/fonts/FoFiBase.h"

struct CffIndex {
    int pos = 0;
    int count = 0;
    int offSize = 0;
    // The item data: the byte before the first item, and the end.
    int startPos = 0;
    int endPos = 0;
};

struct CffTopDict {
    int firstOperator = -1;
    int versionSID = 0;
    int noticeSID = 0;
    int copyrightSID = 0;
    int fullNameSID = 0;
    int familyNameSID = 0;
    int weightSID = 0;
    int isFixedPitch = 0;
    double italicAngle = 0;
    double underlinePosition = -100;
    double underlineThickness = 50;
    int paintType = 0;
    int charStringType = 2;
    std::array<double, 6> fontMatrix{0.001, 0, 0, 0.001, 0, 0};
    int uniqueID = 0;
    std::array<double, 4> fontBBox{};
    double strokeWidth = 0;
    int charsetOffset = 0;
    int encodingOffset = 0;
    int charStringsOffset = 0;
    int privateSize = 0;
    int privateOffset = 0;
    int registrySID = 0;
    int orderingSID = 0;
    int supplement = 0;
    int fdArrayOffset = 0;
    int fdSelectOffset = 0;
};

struct CffPrivateDict {
    std::array<double, 6> fontMatrix{0.001, 0, 0, 0.001, 0, 0};
    bool hasFontMatrix = false;
    std::vector<int> blueValues;
    std::vector<int> otherBlues;
    std::vector<int> familyBlues;
    std::vector<int> familyOtherBlues;
    double blueScale = 0.039625;
    int blueShift = 7;
    int blueFuzz = 1;
    double stdHW = 0;
    double stdVW = 0;
    std::vector<double> stemSnapH;
    std::vector<double> stemSnapV;
    bool forceBold = false;
    int languageGroup = 0;
    double expansionFactor = 0.06;
    int initialRandomSeed = 0;
    // From the start of the data, not of the private dictionary.
    int subrsOffset = 0;
    double defaultWidthX = 0;
    double nominalWidthX = 0;
};

class FoFiType1C : public FoFiBase {
public:
    static constexpr int kMaxOperands = 49;
    // Bounds the private dictionary bytes read for one font in all: font
    // dictionaries of a CID-keyed font may all point at one huge private
    // dictionary, which would otherwise be read again for each of them. A
    // font that needs more is refused.
    static constexpr int64_t kMaxPrivateDictBytes = 1 << 20;

    // Null when the data is not a CFF font that can be parsed. The bytes are
    // borrowed and must outlive the reader.
    static std::unique_ptr<FoFiType1C> fromBytes(const uint8_t* bytes, int length);

    const char* fontName() const { return name_.c_str(); }
    // 256 glyph names, null where a code has none; null for a CID-keyed font,
    // which has no encoding.
    const char* const* encodingNames() const { return encoding_; }
    const std::array<double, 6>& fontMatrix() const { return topDict_.fontMatrix; }
    bool isCIDFont() const { return topDict_.firstOperator == kROSOperator; }
    int glyphCount() const { return glyphCount_; }
    const CffTopDict& topDict() const { return topDict_; }
    const std::vector<CffPrivateDict>& privateDicts() const { return privateDicts_; }
    // The font dictionary of a CID-keyed font's glyph (0 for other fonts).
    int fontDictForGlyph(int glyph) const;
    // The charset's entry for the glyph: its string identifier, or its CID
    // in a CID-keyed font; −1 beyond the charset.
    int charsetEntry(int glyph) const;
    int subroutineBias() const { return subroutineBias_; }
    // The glyph's name by the charset; nothing for a CID-keyed font, whose
    // charset holds CIDs, or for a glyph beyond the charset.
    std::optional<std::string> glyphName(int glyph) const;

private:
    static constexpr int kROSOperator = 0x0C1E;

    struct Operand {
        double value = 0;
        bool isReal = false;
    };

    FoFiType1C(const uint8_t* bytes, int length);
    bool parse();

    // INDEX structures.
    bool readIndex(int pos, CffIndex& index) const;
    // Item i of the index: its start and length; false when it lies outside.
    bool readIndexItem(const CffIndex& index, int i, int& start, int& itemLength) const;
    // The string of a string identifier, cut to 255 bytes.
    std::optional<std::string> readString(int sid) const;

    // DICT structures.
    bool readTopDict();
    bool readFontDicts();
    bool readFontDict(int start, int itemLength, CffPrivateDict& privateDict);
    bool readPrivateDict(int offset, int size, CffPrivateDict& privateDict);
    bool readDictOperand(int& pos, Operand& operand) const;
    bool readRealOperand(int& pos, Operand& operand) const;
    // Runs through the DICT at start .. end; `handle` sees each operator with
    // the operands before it and answers false to fail the parse.
    template <class Handle>
    bool forEachDictEntry(int start, int end, Handle handle);
    bool setTopDictEntry(int op);
    bool setPrivateDictEntry(int op, int offset, CffPrivateDict& privateDict);
    int operandInt(size_t i) const;
    double operandReal(size_t i) const;
    template <class T>
    void readDeltaArray(std::vector<T>& values, size_t limit) const;

    // Glyph tables.
    bool readFDSelect();
    bool readCharset();
    bool readCustomCharset(int pos);
    bool readEncoding();
    bool readCustomEncoding(int pos);
    bool setCodeName(int code, int glyph);
    bool setCodeSID(int code, int sid);

    std::string name_;
    CffIndex nameIndex_;
    CffIndex topDictIndex_;
    CffIndex stringIndex_;
    CffIndex globalSubrsIndex_;
    CffTopDict topDict_;
    std::vector<CffPrivateDict> privateDicts_;
    int64_t privateDictBytes_ = 0;
    int glyphCount_ = 0;
    int subroutineBias_ = 0;
    std::vector<uint16_t> charset_;
    std::vector<uint8_t> fdSelect_;
    std::vector<Operand> operands_;
    const char* const* encoding_ = nullptr;
    std::array<std::optional<std::string>, 256> ownedNames_;
    std::array<const char*, 256> ownedEncoding_{};
};
