// The font of every Type 0 (composite) font: its CMap splits the shown bytes
// into codes of one to four bytes and gives each a CID; the CID, or the code
// for a ToUnicode map, gives Unicode; W and DW (horizontal) or W2 and DW2
// (vertical) of the descendant font give the advances.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/fonts/FontScriptDetection.h"
#include "pdf/fonts/GfxFont.h"
#include "pdf/fonts/PdfCMap.h"

class PdfArrayObject;

struct GfxCIDWidthRange {
    uint32_t first;
    uint32_t last;
    double width;
};

struct GfxCIDVerticalRange {
    uint32_t first;
    uint32_t last;
    double height;
    double originX;
    double originY;
};

class GfxCIDFont : public GfxFont {
public:
    // Not ok after a reported failure: no usable descendant, CIDSystemInfo or
    // CMap. A font of a collection without a map reads its CIDs as Identity
    // when its CMap cannot be found, and the Unicode of its CIDs, without a
    // usable ToUnicode stream, from its embedded program.
    GfxCIDFont(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
               std::unique_ptr<PdfByteString> name, GfxFontType type, GfxFontRef embeddedFileRef,
               const PdfDictionaryObject& fontDict);

    bool isCIDFont() const override { return true; }
    int getWritingMode() const override;
    int getNextChar(const char* bytes, int length, GfxFontChar& out, int unitCapacity) const override;
    bool hasKnownEncoding() const override;
    bool isHaveChar_FullWidth() const override { return true; }
    bool isHaveChar_ChineseSimplified(bool exclude) const override;
    bool isHaveChar_ChineseTraditional(bool exclude) const override;
    bool isHaveChar_Korean() const override;
    bool isHaveChar_Japanese(bool exclude) const override;

    // Registry "-" Ordering, such as "Adobe-Japan1".
    const PdfByteString& collection() const { return collection_; }
    const PdfCMap* cmap() const { return cmap_.get(); }
    // True when the Unicode map is keyed by char code (a ToUnicode map),
    // false when by CID (a collection's map).
    bool mapUsesCharCodes() const { return mapUsesCharCodes_; }
    double defaultWidth() const { return defaultWidth_; }
    double defaultHeight() const { return defaultHeight_; }
    double defaultVerticalOrigin() const { return defaultVerticalOrigin_; }
    const std::vector<GfxCIDWidthRange>& widthRanges() const { return widthRanges_; }
    const std::vector<GfxCIDVerticalRange>& verticalRanges() const { return verticalRanges_; }
    const std::vector<uint32_t>& cidToGID() const { return cidToGID_; }

private:
    bool build(PdfReferenceResolver* table, const PdfDictionaryObject& fontDict);
    bool readCollection(const PdfDictionaryObject& descendant);
    void readUnicodeMap(const PdfDictionaryObject& fontDict);
    void applyUnicodeToUnicode();
    bool readCMap(const PdfDictionaryObject& fontDict);
    void readCMapOfOtherCollection(const char* name);
    void renameLegacyCJKFace();
    void readUnicodeFromFontProgram(PdfReferenceResolver* table);
    void readUnicodeOfInstalledGlyphs();
    void readCIDToGIDMap(const PdfDictionaryObject& descendant);
    void readHorizontalMetrics(const PdfDictionaryObject& descendant);
    void readWidthArray(const PdfArrayObject& widths);
    void readVerticalMetrics(const PdfDictionaryObject& descendant);
    void readVerticalArray(const PdfArrayObject& widths);
    bool isHaveChar(CJKCharTest test, bool exclude) const;

    PdfByteString collection_;
    PdfSharedRef<PdfCMap> cmap_;
    bool mapUsesCharCodes_ = true;
    // An embedded TrueType font of the Identity collection without ToUnicode:
    // its CIDs stand for Unicode when its program's cmap gives none.
    bool cidsMayBeUnicode_ = false;
    // Whether the collection is Identity, UCS or one with a configured map.
    bool knownCollection_ = true;
    double defaultWidth_ = 1.0;
    double defaultHeight_ = -1.0;
    double defaultVerticalOrigin_ = 0.88;
    std::vector<GfxCIDWidthRange> widthRanges_;
    std::vector<GfxCIDVerticalRange> verticalRanges_;
    std::vector<uint32_t> cidToGID_;
};
