// Reader of the parts of an embedded TrueType or OpenType program that say
// which characters its glyphs draw: the table directory and the Unicode
// subtable of the 'cmap' table. Glyph outlines are never read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/fonts/FoFiBase.h"

class FoFiTrueType : public FoFiBase {
public:
    // Glyph identifiers are 16-bit.
    static constexpr int kMaxGlyphs = 0x10000;
    // Bounds the codes a cmap subtable is walked through, whatever its
    // ranges claim: all of Unicode.
    static constexpr uint32_t kMaxMappedCodes = 0x110000;

    // Null when the bytes hold no table directory (of the first font, for a
    // collection). The bytes are borrowed and must outlive the reader.
    static std::unique_ptr<FoFiTrueType> fromBytes(const uint8_t* bytes, int length);

    // For each glyph, the lowest Unicode value the font's Unicode cmap maps
    // to it (0 for none), up to the highest glyph mapped; empty without a
    // Unicode cmap.
    std::vector<uint32_t> unicodeByGlyph() const;
    // The position and length of the table with the tag; false when there
    // is none or it does not lie inside the data.
    bool findTable(const char* tag, int& pos, int& tableLength) const;

private:
    FoFiTrueType(const uint8_t* bytes, int length) : FoFiBase(bytes, length) {}

    bool readDirectory();
    // The start of the best Unicode subtable; −1 when there is none.
    int findUnicodeSubtable(int cmapPos, int cmapLength) const;
    void readFormat0(int pos, std::vector<uint32_t>& unicode) const;
    void readFormat4(int pos, std::vector<uint32_t>& unicode) const;
    void readFormat6(int pos, std::vector<uint32_t>& unicode) const;
    void readFormat12(int pos, std::vector<uint32_t>& unicode) const;

    struct Table {
        uint32_t tag;
        int pos;
        int length;
    };
    std::vector<Table> tables_;
};
