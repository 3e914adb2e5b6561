// The font of every simple PDF font (Type1, MMType1, Type1C, Type3,
// TrueType, their OpenType forms, and fonts of unknown type): one byte is one
// char code, and each of the 256 codes gets a glyph name, a Unicode mapping
// and an advance when the font is built.
#pragma once

#include <array>
#include <string>

#include "pdf/fonts/GfxFont.h"
#include "pdf/fonts/LegacyCJKFontName.h"
#include "pdf/fonts/PdfCMap.h"
#include "pdf/reader/PdfObjectValue.h"

class PdfArrayObject;
struct PdfStandardFont;

// Set only when a named base encoding, or the standard Symbol or
// ZapfDingbats font, decided the encoding.
enum class GfxBaseEncoding { None, WinAnsi, MacRoman, MacExpert, Symbol, ZapfDingbats, PDFDoc };

class Gfx8BitFont : public GfxFont {
public:
    // Never fails: problems are reported and defaults used.
    Gfx8BitFont(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                std::unique_ptr<PdfByteString> name, GfxFontType type, GfxFontRef embeddedFileRef,
                const PdfDictionaryObject& fontDict);

    double getFallbackCharWidth() const override;
    int getNextChar(const char* bytes, int length, GfxFontChar& out, int unitCapacity) const override;
    bool hasKnownEncoding() const override;
    bool isHaveChar_ChineseSimplified(bool exclude) const override;
    bool isHaveChar_ChineseTraditional(bool exclude) const override;
    bool isHaveChar_Korean() const override;
    bool isHaveChar_Japanese(bool exclude) const override;

    GfxBaseEncoding baseEncoding() const { return baseEncoding_; }
    // The base encoding's name ("WinAnsiEncoding", "StandardEncoding", ...),
    // or "FontFile" when the embedded program gave it.
    const char* baseEncodingSource() const { return baseEncodingSource_; }
    bool hasDifferences() const { return hasDifferences_; }
    // Null when the font's name is not one of the standard fonts' aliases.
    const PdfStandardFont* standardFont() const { return standardFont_; }
    // Null where the code has no glyph name.
    const char* glyphName(uint8_t code) const { return encoding_[code]; }
    double width(uint8_t code) const { return widths_[code]; }
    // Kept for Type 3 fonts when they are dictionaries; Null otherwise.
    const PdfObjectValue& charProcs() const { return charProcs_; }
    const PdfObjectValue& resources() const { return resources_; }
    // The CJK system face a non-embedded TrueType font is named after, when
    // its strings are read in the face's legacy code page; null otherwise.
    const LegacyCJKFace* legacyCJKFace() const { return legacyCJKCMap_ ? legacyCJKFace_ : nullptr; }

private:
    void recogniseStandardFont();
    void readMetrics(const PdfDictionaryObject& fontDict);
    void readFontMatrix(const PdfDictionaryObject& fontDict);
    void readType3(const PdfDictionaryObject& fontDict);
    void readNamedBaseEncoding(const PdfDictionaryObject& fontDict);
    void forceSymbolicEncoding();
    void readEmbeddedEncoding(PdfReferenceResolver* table);
    void takeFileEncoding(const char* const* names);
    void chooseDefaultBaseEncoding();
    void setBaseEncoding(GfxBaseEncoding kind);
    void copyBaseEncoding();
    void applyDifferences(const PdfDictionaryObject& fontDict);
    void setOwnedName(int code, const char* name);
    void buildUnicodeMap(const PdfDictionaryObject& fontDict);
    void mapMissingCodes(std::array<uint32_t, 256>& unicode, bool hexNames) const;
    void mapNumericNames(std::array<uint32_t, 256>& unicode, bool hexNames) const;
    void applyUnicodeToUnicode();
    void readWidths(const PdfDictionaryObject& fontDict);
    void readWidthsArray(const PdfDictionaryObject& fontDict, const PdfArrayObject& widths);
    void applyStandardWidths(const PdfStandardFont& font);
    void readLegacyCJKEncoding(const PdfDictionaryObject& fontDict);
    void renameAfterLegacyCJKFace(const LegacyCJKFontName& recognised);
    int readLegacyCJKCode(const char* bytes, int length, GfxFontChar& out, int capacity) const;

    GfxBaseEncoding baseEncoding_ = GfxBaseEncoding::None;
    const char* baseEncodingSource_ = nullptr;
    const char* const* baseNames_ = nullptr;
    bool encodingFromFile_ = false;
    bool hasDifferences_ = false;
    bool hasWidthsArray_ = false;
    const PdfStandardFont* standardFont_ = nullptr;
    std::array<const char*, 256> encoding_{};
    std::array<std::string, 256> ownedNames_;
    std::array<double, 256> widths_{};
    PdfObjectValue charProcs_;
    PdfObjectValue resources_;
    // For a legacy CJK font: the code page's CMap splits the strings, the
    // collection's map (then toUnicodeMap_) gives the Unicode of its CIDs,
    // and single bytes keep the map the encoding gave.
    const LegacyCJKFace* legacyCJKFace_ = nullptr;
    PdfSharedRef<PdfCMap> legacyCJKCMap_;
    GfxUnicodeMapRef singleByteMap_;
};
