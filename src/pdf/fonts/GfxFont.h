// A PDF font: how the bytes of a shown string become char codes, Unicode
// text and advances. The font dictionary of a page's resources builds one per
// entry, or takes it from the document's font cache (PdfFontCache); the page
// scanner reads and rewrites its names and flags, and asks for its script.
// Fonts belong to one document and thread. A font may serve many pages, so
// nothing a page drawing leaves on it may differ from page to page: the
// scanner's naming stops once it has chosen a substitute name, and what a
// page notes about its glyphs is kept by the page's reader.
//
// The configuration store (globalParams) must exist before fonts are built.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfSharedMap.h"

class PdfDictionaryObject;
class PdfReferenceResolver;
class Stream;

// Codes 0 to 6 are single-byte fonts, 7 to 11 CID-keyed ones.
enum class GfxFontType : int {
    Unknown = 0,
    Type1 = 1,
    Type1C = 2,
    Type1COT = 3,
    Type3 = 4,
    TrueType = 5,
    TrueTypeOT = 6,
    CIDType0 = 7,
    CIDType0C = 8,
    CIDType0COT = 9,
    CIDType2 = 10,
    CIDType2OT = 11,
};

// An object number and generation; number −1 when there is none.
struct GfxFontRef {
    int number = -1;
    int generation = -1;
};

// Flag bits of a font descriptor, and the one the page scanner adds.
enum GfxFontFlag : int {
    kFontFixedWidth = 0x1,
    kFontSerif = 0x2,
    kFontSymbolic = 0x4,
    kFontItalic = 0x40,
    kFontAllCaps = 0x400,
    kFontBold = 0x40000,
};

// What getNextChar decodes from the start of a string.
struct GfxFontChar {
    static constexpr int kMaxUnits = PdfCodeToUnicodeMap::kMaxUnitsPerCode;

    uint32_t code = 0;  // the char code, or the CID of a CID font
    std::array<uint32_t, kMaxUnits> units{};
    int unitCount = 0;
    double dx = 0;
    double dy = 0;
    double ox = 0;
    double oy = 0;
};

using GfxUnicodeMapRef = PdfSharedRef<PdfCodeToUnicodeMap>;

class GfxFont {
public:
    // ToUnicode CMaps of the largest CJK fonts stay far below this.
    static constexpr int kMaxToUnicodeSize = 16 << 20;

    GfxFont(const GfxFont&) = delete;
    GfxFont& operator=(const GfxFont&) = delete;
    virtual ~GfxFont();

    virtual bool isCIDFont() const { return false; }
    // An advance for characters whose own is unknown: 1 for a fixed-pitch
    // font, 0.5 for any other. Where the page's reader starts the smallest
    // advance of the font on a page.
    virtual double getFallbackCharWidth() const;
    virtual int getWritingMode() const { return 0; }
    // Decodes the code at the start of the bytes, with at most `unitCapacity`
    // Unicode units; answers the bytes used.
    virtual int getNextChar(const char* bytes, int length, GfxFontChar& out, int unitCapacity) const = 0;
    virtual bool hasKnownEncoding() const { return false; }
    virtual bool isHaveChar_FullWidth() const { return false; }
    virtual bool isHaveChar_ChineseSimplified(bool /*exclude*/) const { return false; }
    virtual bool isHaveChar_ChineseTraditional(bool /*exclude*/) const { return false; }
    virtual bool isHaveChar_Korean() const { return false; }
    virtual bool isHaveChar_Japanese(bool /*exclude*/) const { return false; }

    // The script code of the text the font's map produces (FontLanguageCode),
    // computed once.
    int getFontLanguage();

    bool isOk() const { return ok_; }
    const PdfByteString& tag() const { return tag_; }
    GfxFontRef fontId() const { return fontId_; }
    GfxFontType fontType() const { return fontType_; }
    // BaseFont without any prefix up to a '*'; null when BaseFont is not a
    // name. The page scanner replaces it with its display name.
    const PdfByteString* name() const { return name_.get(); }
    void setName(std::unique_ptr<PdfByteString> name) { name_ = std::move(name); }
    // The installed font chosen for output; set by the page scanner.
    const PdfByteString* substituteName() const { return substituteName_.get(); }
    void setSubstituteName(std::unique_ptr<PdfByteString> name) { substituteName_ = std::move(name); }
    int flags() const { return flags_; }
    void setFlags(int flags) { flags_ = flags; }
    // The descriptor's FontName, or the name inside an embedded Type 1 or
    // CFF program.
    const PdfByteString* embeddedFontName() const { return embeddedFontName_.get(); }
    const PdfByteString* charSet() const { return charSet_.get(); }
    GfxFontRef embeddedFileRef() const { return embeddedFileRef_; }
    const std::array<double, 6>& fontMatrix() const { return fontMatrix_; }
    const std::array<double, 4>& fontBBox() const { return fontBBox_; }
    double missingWidth() const { return missingWidth_; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    // Null when the font has no Unicode mapping.
    const PdfCodeToUnicodeMap* toUnicodeMap() const { return toUnicodeMap_.get(); }

protected:
    GfxFont(const PdfByteString& tag, GfxFontRef id, std::unique_ptr<PdfByteString> name, GfxFontType type,
            GfxFontRef embeddedFileRef);

    // Flags, names, missing width, ascent, descent and bounding box of the
    // FontDescriptor of `fontDict`.
    void readDescriptorMetrics(const PdfDictionaryObject& fontDict);
    // The embedded font file's bytes, up to kMaxFontFileSize; empty (and the
    // reference dropped) when the reference is not a stream.
    std::vector<uint8_t> loadEmbeddedFontBytes(PdfReferenceResolver* table);
    // Parses the ToUnicode stream of `fontDict` into `map`, or into a new map
    // when it is null; false, leaving `map` alone, without such a stream.
    static bool mergeToUnicodeStream(const PdfDictionaryObject& fontDict, int codeWidth, GfxUnicodeMapRef& map);
    // After the name was read in a legacy CJK code page: the page scanner
    // prefers the descriptor's FontName to BaseFont, so a FontName naming a
    // face, or in no UTF-8 at all, is renamed too.
    void renameLegacyDescriptorName();
    // The stream's decoded bytes, at most `limit`; `complete` is false when
    // more followed.
    static std::vector<uint8_t> readStreamBytes(Stream& stream, int limit, bool& complete);

    PdfByteString tag_;
    GfxFontRef fontId_;
    std::unique_ptr<PdfByteString> name_;
    std::unique_ptr<PdfByteString> substituteName_;
    GfxFontType fontType_;
    int flags_ = kFontSerif;
    std::unique_ptr<PdfByteString> embeddedFontName_;
    std::unique_ptr<PdfByteString> charSet_;
    GfxFontRef embeddedFileRef_;
    std::array<double, 6> fontMatrix_{1, 0, 0, 1, 0, 0};
    std::array<double, 4> fontBBox_{};
    double missingWidth_ = 0;
    double ascent_ = 0.95;
    double descent_ = -0.35;
    bool ok_ = false;
    GfxUnicodeMapRef toUnicodeMap_;
    int languageCode_ = 0;

private:
    void readDescriptorNames(const PdfDictionaryObject& descriptor);
    void readDescriptorBounds(const PdfDictionaryObject& descriptor);
};
