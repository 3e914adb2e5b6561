/*
 * Turns the dictionary of a simple PDF font into tables for 256 one-byte codes and then reads text
 * with them. The glyph names in encoding_ are the centre: they come from a named encoding, the
 * embedded program or a default, the Differences array is laid over them, and Unicode values and
 * widths are then looked up by name. The constructor's steps therefore depend on their order. A
 * font that is not embedded and bears a legacy CJK name finally gets a CMap and a CID map, which
 * getNextChar tries before it falls back to single bytes.
 */
#include "pdf/fonts/Gfx8BitFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/fonts/FoFiType1.h"
#include "pdf/fonts/FoFiType1C.h"
#include "pdf/fonts/FontScriptDetection.h"
#include "pdf/fonts/GlyphNameParts.h"
#include "pdf/fonts/IbmCharacterIdName.h"
#include "pdf/fonts/tables/BaseEncodings.h"
#include "pdf/fonts/tables/EncodingUnicodeTables.h"
#include "pdf/fonts/tables/StandardFonts.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// Widths are kept in ems, thousandths already multiplied out, so this is a hundredth of a
// thousandth-unit. It also serves as the limit below which a width counts as zero.
constexpr double kSameWidth = 0.00001;
// Anything above this tells the callers of the number readers that there is no usable value.
constexpr uint32_t kMaxNumericValue = 0xFFFF;
constexpr int kSpaceCode = 32;

struct BaseEncodingTables {
    GfxBaseEncoding kind;
    const char* name;
    const char* const* names;
    const uint16_t* unicode;
};

// The kinds with a Unicode table of their own. The default encodings chosen later have no row for
// "StandardEncoding", so a font naming that is treated as naming none.
const BaseEncodingTables kBaseEncodings[] = {
    {GfxBaseEncoding::WinAnsi, "WinAnsiEncoding", kWinAnsiEncoding, kWinAnsiUnicode},
    {GfxBaseEncoding::MacRoman, "MacRomanEncoding", kMacRomanEncoding, kMacRomanUnicode},
    {GfxBaseEncoding::MacExpert, "MacExpertEncoding", kMacExpertEncoding, kMacExpertUnicode},
    {GfxBaseEncoding::Symbol, "Symbol", kSymbolEncoding, kSymbolUnicode},
    {GfxBaseEncoding::ZapfDingbats, "ZapfDingbats", kZapfDingbatsEncoding, kZapfDingbatsUnicode},
    {GfxBaseEncoding::PDFDoc, "PDFDocEncoding", kPDFDocEncoding, kPDFDocUnicode},
};

// Null for a kind without a row, such as None; buildUnicodeMap tests for that.
const BaseEncodingTables* tablesFor(GfxBaseEncoding kind) {
    for (const BaseEncodingTables& tables : kBaseEncodings) {
        if (tables.kind == kind) return &tables;
    }
    return nullptr;
}

// Compares exactly, including case. An unknown name gives null and leaves the choice to the later
// steps.
const BaseEncodingTables* tablesNamed(const char* name) {
    for (const BaseEncodingTables& tables : kBaseEncodings) {
        if (!strcmp(tables.name, name)) return &tables;
    }
    return nullptr;
}

// This and the next three tests accept ASCII alone and, unlike isdigit, do not depend on the
// locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexLetter(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHexDigit(char c) {
    return isDigit(c) || isHexLetter(c);
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Names such as "C3A" or "a1" that some producers give glyphs: their digits
// are a hexadecimal code.
bool isHexStyleName(std::string_view name) {
    // At least one hexadecimal letter must follow the first letter: "C3A" qualifies, while "C34"
    // could as well be decimal and does not.
    if (name.size() == 3) {
        return isLetter(name[0]) && isHexDigit(name[1]) && isHexDigit(name[2]) &&
               (isHexLetter(name[1]) || isHexLetter(name[2]));
    }
    return name.size() == 2 && isHexDigit(name[0]) && isHexDigit(name[1]) &&
           (isHexLetter(name[0]) || isHexLetter(name[1]));
}

// The character must be a hexadecimal digit. Setting bit 0x20 makes a letter lower case, so 'C'
// becomes 'c' and gives 2 + 10 = 12.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// The leading digits in the base, stopping above kMaxNumericValue so that
// long runs cannot overflow.
uint32_t leadingNumber(std::string_view text, int base) {
    // Text without a leading digit gives 0; "12ab" in base 10 gives 12.
    uint32_t value = 0;
    for (const char c : text) {
        if (base == 10 ? !isDigit(c) : !isHexDigit(c)) break;
        value = value * base + hexValue(c);
        // Before each step the value is at most 0xFFFF, so 16 times it plus 15 still fits 32 bits.
        if (value > kMaxNumericValue) return value;
    }
    return value;
}

// The number a glyph name spells, by the first rule that applies; above
// kMaxNumericValue when none does.
uint32_t numericNameValue(std::string_view name, bool hexNames) {
    const size_t n = name.size();
    constexpr uint32_t kNone = kMaxNumericValue + 1;
    // The letter is a prefix: "C3A" gives 0x3A = 58. Once the font counts as hexadecimal, "C41"
    // gives 0x41 = 65 here and not the 41 of the decimal rule below.
    if (hexNames && n == 3 && isLetter(name[0]) && isHexDigit(name[1]) && isHexDigit(name[2])) {
        return leadingNumber(name.substr(1), 16);
    }
    // "a1" gives 161, and in such a font "65" gives 0x65 = 101; in others the next rule reads 65.
    if (hexNames && n == 2 && isHexDigit(name[0]) && isHexDigit(name[1])) return leadingNumber(name, 16);
    if (!hexNames && n >= 2 && n <= 4 && isDigit(name[0]) && isDigit(name[1])) return leadingNumber(name, 10);
    // One character of any kind before the digits: "g65" gives 65.
    if (n >= 3 && n <= 5 && isDigit(name[1]) && isDigit(name[2])) return leadingNumber(name.substr(1), 10);
    // Two characters before the digits: "cc65" gives 65.
    if (n >= 4 && n <= 6 && isDigit(name[2]) && isDigit(name[3])) return leadingNumber(name.substr(2), 10);
    // "uni0041" gives 65. All hexadecimal digits after the prefix are read, so "uni00410042"
    // passes the limit and counts as no number.
    if (n >= 7 && name.substr(0, 3) == "uni" &&
        std::all_of(name.begin() + 3, name.begin() + 7, [](char c) { return isHexDigit(c); })) {
        return leadingNumber(name.substr(3), 16);
    }
    return kNone;
}

// Producers that mean a legacy code page write the plain WinAnsi encoding,
// or none, and no ToUnicode stream.
bool mayMeanLegacyCodePage(const PdfDictionaryObject& fontDict) {
    // An Encoding dictionary also rules the code page out, even when its base is WinAnsiEncoding,
    // because only the plain name or no entry is accepted.
    PdfObjectValue value;
    fontDict.valueForKey("ToUnicode", value);
    if (value.isStream()) return false;
    fontDict.valueForKey("Encoding", value);
    return value.isNull() || value.isNone() || value.isName("WinAnsiEncoding");
}

// Borrows the bytes, so the view must not outlive them.
std::string_view textOf(const PdfByteString& bytes) {
    return std::string_view(bytes.data(), static_cast<size_t>(bytes.length()));
}

// Takes over the caller's reference. When the map has another type the result is empty, and the
// reference is released here, since nobody else would do it.
template <class Map>
PdfSharedRef<Map> sharedAs(PdfSharedMap* shared) {
    auto* map = dynamic_cast<Map*>(shared);
    if (shared && !map) shared->release();
    return PdfSharedRef<Map>(map);
}

}  // namespace

Gfx8BitFont::Gfx8BitFont(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                         std::unique_ptr<PdfByteString> name, GfxFontType type, GfxFontRef embeddedFileRef,
                         const PdfDictionaryObject& fontDict)
    : GfxFont(tag, id, std::move(name), type, embeddedFileRef) {
    // Comes first because metrics, encoding and widths all ask whether the font is a standard one.
    recogniseStandardFont();
    readMetrics(fontDict);
    readFontMatrix(fontDict);
    if (fontType_ == GfxFontType::Type3) readType3(fontDict);
    readNamedBaseEncoding(fontDict);
    // Follows the named encoding in order to override it, and precedes the embedded program, whose
    // encoding is used only while none is chosen.
    forceSymbolicEncoding();
    readEmbeddedEncoding(table);
    // An encoding from the file has already filled encoding_; copying a base encoding would
    // overwrite it.
    if (!encodingFromFile_) {
        if (!baseNames_) chooseDefaultBaseEncoding();
        copyBaseEncoding();
    }
    // Goes over the finished base encoding, and before the two steps that look glyphs up by name.
    applyDifferences(fontDict);
    buildUnicodeMap(fontDict);
    readWidths(fontDict);
    // Must be last: it moves the finished Unicode map aside and may change name_, which the steps
    // above read.
    readLegacyCJKEncoding(fontDict);
    ok_ = true;
}

// The standard font whose alias the name is, once blanks and any subset or
// '*' prefix are gone.
void Gfx8BitFont::recogniseStandardFont() {
    if (!name_) return;
    std::string name(name_->data(), static_cast<size_t>(name_->length()));
    // "ABCDEF+Times New Roman" becomes "ABCDEF+TimesNewRoman" here and "TimesNewRoman" after the
    // loop, which cuts through the first '+' and then through the first '*'.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    for (const char separator : {'+', '*'}) {
        if (const size_t found = name.find(separator); found != std::string::npos) name.erase(0, found + 1);
    }
    if (const PdfStandardFontAlias* alias = findStandardFontAlias(name)) {
        standardFont_ = findStandardFont(alias->standardName);
    }
}

// A standard font that is not embedded keeps its own metrics whatever its
// descriptor says.
void Gfx8BitFont::readMetrics(const PdfDictionaryObject& fontDict) {
    // The standard metrics are in thousandths of an em.
    const auto takeStandardMetrics = [this] {
        ascent_ = standardFont_->ascent * 0.001;
        descent_ = standardFont_->descent * 0.001;
        for (int i = 0; i < 4; ++i) fontBBox_[i] = standardFont_->boundingBox[i] * 0.001;
    };
    // Taken before the descriptor so that an embedded standard font has values for whatever its
    // descriptor omits; the second call below undoes the descriptor's changes when nothing is
    // embedded.
    if (standardFont_) takeStandardMetrics();
    readDescriptorMetrics(fontDict);
    if (standardFont_ && embeddedFileRef_.number < 0) takeStandardMetrics();
}

void Gfx8BitFont::readFontMatrix(const PdfDictionaryObject& fontDict) {
    PdfObjectValue value;
    fontDict.valueForKey("FontMatrix", value);
    const PdfArrayObject* matrix = value.arrayValue();
    if (!matrix) return;
    PdfObjectValue item;
    // Entries that are missing or not numbers keep the value the matrix already had, and those
    // past the sixth are ignored.
    for (int i = 0; i < matrix->count() && i < 6; ++i) {
        matrix->itemAt(i, item);
        if (item.isNumber()) fontMatrix_[i] = item.numberValue();
    }
}

void Gfx8BitFont::readType3(const PdfDictionaryObject& fontDict) {
    PdfObjectValue value;
    fontDict.valueForKey("FontBBox", value);
    if (const PdfArrayObject* box = value.arrayValue()) {
        PdfObjectValue item;
        for (int i = 0; i < box->count() && i < 4; ++i) {
            box->itemAt(i, item);
            if (item.isNumber()) fontBBox_[i] = item.numberValue();
        }
    }
    fontDict.valueForKey("CharProcs", value);
    if (value.isDictionary()) {
        // Moving leaves value without content of its own, which is harmless because it is filled
        // again before it is next read.
        charProcs_ = std::move(value);
    } else {
        // Reported but not fatal: construction goes on, with charProcs_ left unset.
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Missing or invalid CharProcs dictionary in Type 3 font");
    }
    fontDict.valueForKey("Resources", value);
    if (value.isDictionary()) resources_ = std::move(value);
}

void Gfx8BitFont::readNamedBaseEncoding(const PdfDictionaryObject& fontDict) {
    PdfObjectValue encoding;
    fontDict.valueForKey("Encoding", encoding);
    PdfObjectValue baseEncoding;
    if (const PdfDictionaryObject* dictionary = encoding.dictionaryValue()) {
        dictionary->valueForKey("BaseEncoding", baseEncoding);
    }
    // Encoding is either the name itself or a dictionary whose BaseEncoding holds it. With
    // neither, baseNames_ stays null and the embedded program or the default decides.
    const char* name = encoding.isName() ? encoding.nameValue() : baseEncoding.nameValue();
    if (!name) return;
    if (const BaseEncodingTables* tables = tablesNamed(name)) setBaseEncoding(tables->kind);
}

// The standard Symbol and ZapfDingbats fonts always use their own encodings.
void Gfx8BitFont::forceSymbolicEncoding() {
    if (!standardFont_) return;
    const bool symbol = !strcmp(standardFont_->name, "Symbol");
    // strcmp gives non-zero for different names, so this leaves for every standard font but the
    // two symbolic ones.
    if (!symbol && strcmp(standardFont_->name, "ZapfDingbats")) return;
    flags_ |= kFontSymbolic;
    setBaseEncoding(symbol ? GfxBaseEncoding::Symbol : GfxBaseEncoding::ZapfDingbats);
}

// The kind must have a row in kBaseEncodings, since the lookup is not tested; the callers pass a
// kind taken from that table or one of the two symbolic ones.
void Gfx8BitFont::setBaseEncoding(GfxBaseEncoding kind) {
    const BaseEncodingTables* tables = tablesFor(kind);
    baseEncoding_ = kind;
    baseEncodingSource_ = tables->name;
    baseNames_ = tables->names;
}

// The name, and while no base encoding is chosen the encoding, of an
// embedded Type 1 or CFF program.
void Gfx8BitFont::readEmbeddedEncoding(PdfReferenceResolver* table) {
    const bool isType1 = fontType_ == GfxFontType::Type1;
    // A negative object number means that no font program is embedded.
    if ((!isType1 && fontType_ != GfxFontType::Type1C) || embeddedFileRef_.number < 0) return;
    const std::vector<uint8_t> bytes = loadEmbeddedFontBytes(table);
    if (bytes.empty()) return;
    const int length = static_cast<int>(bytes.size());
    const char* fileName = nullptr;
    const char* const* fileEncoding = nullptr;
    // Declared outside the branches so that the parsers still exist when the name and encoding
    // they returned are used below.
    std::unique_ptr<FoFiType1> type1;
    std::unique_ptr<FoFiType1C> cff;
    if (isType1) {
        type1 = FoFiType1::fromBytes(bytes.data(), length);
        fileName = type1->fontName();
        fileEncoding = type1->encodingNames();
    } else if ((cff = FoFiType1C::fromBytes(bytes.data(), length))) {
        fileName = cff->fontName();
        fileEncoding = cff->encodingNames();
    }
    if (fileName) embeddedFontName_ = std::make_unique<PdfByteString>(fileName);
    // An encoding named in the PDF outranks that of the file, but the file's font name is taken in
    // both cases.
    if (!baseNames_ && fileEncoding) takeFileEncoding(fileEncoding);
}

// The names are copied because the parser that lent them goes when readEmbeddedEncoding returns.
// baseEncoding_ is not set, so a file encoding has no Unicode table of its own to fall back on.
void Gfx8BitFont::takeFileEncoding(const char* const* names) {
    encodingFromFile_ = true;
    baseEncodingSource_ = "FontFile";
    for (int code = 0; code < 256; ++code) {
        if (names[code]) setOwnedName(code, names[code]);
    }
    // Codes the program leaves out take the standard name for Type1C; for Type1 they stay without
    // a name.
    if (fontType_ != GfxFontType::Type1C) return;
    for (int code = 0; code < 256; ++code) {
        if (!encoding_[code]) encoding_[code] = kStandardEncoding[code];
    }
}

// Sets the names and their source but not baseEncoding_, so hasKnownEncoding does not count a
// default as known, and buildUnicodeMap uses no table for it.
void Gfx8BitFont::chooseDefaultBaseEncoding() {
    if (standardFont_ && embeddedFileRef_.number < 0) {
        baseNames_ = standardFont_->defaultEncoding;
        baseEncodingSource_ = "StandardEncoding";
    } else if (fontType_ == GfxFontType::TrueType) {
        baseNames_ = kWinAnsiEncoding;
        baseEncodingSource_ = "WinAnsiEncoding";
    } else {
        baseNames_ = kStandardEncoding;
        baseEncodingSource_ = "StandardEncoding";
    }
}

void Gfx8BitFont::copyBaseEncoding() {
    std::copy(baseNames_, baseNames_ + 256, encoding_.begin());
}

// encoding_ points into ownedNames_, so the two must change together: a new string may move its
// characters. For the same reason a plain copy of both arrays would leave pointers into the old
// object.
void Gfx8BitFont::setOwnedName(int code, const char* name) {
    ownedNames_[code] = name;
    encoding_[code] = ownedNames_[code].c_str();
}

void Gfx8BitFont::applyDifferences(const PdfDictionaryObject& fontDict) {
    PdfObjectValue encoding;
    fontDict.valueForKey("Encoding", encoding);
    const PdfDictionaryObject* dictionary = encoding.dictionaryValue();
    if (!dictionary) return;
    PdfObjectValue differences;
    dictionary->valueForKey("Differences", differences);
    const PdfArrayObject* items = differences.arrayValue();
    if (!items) return;
    hasDifferences_ = true;
    // A number sets the next code and each name takes one: [65 /a /b 200 /c] names 65, 66 and 200.
    // The 64-bit counter cannot overflow by counting names after a large number.
    int64_t code = 0;
    PdfObjectValue item;
    for (int i = 0; i < items->count(); ++i) {
        items->itemAt(i, item);
        if (item.isInteger()) {
            code = item.integerValue();
        } else if (item.isName()) {
            // Names outside 0 to 255 are dropped but still counted, so after 255 a second name has
            // no effect, and after -1 the second name lands on 0.
            if (code >= 0 && code <= 255) setOwnedName(static_cast<int>(code), item.nameValue());
            ++code;
        } else {
            reportPdfError(PdfErrorCategory::SyntaxError, -1,
                           "Wrong type in font encoding resource differences ({0:s})", item.kindName());
        }
    }
}

// Glyph names first, whole, by their parts or as a sized sign, then IBM
// character IDs, then the base encoding's own Unicode table, then names that
// spell numbers; the ToUnicode stream overrides them all.
void Gfx8BitFont::buildUnicodeMap(const PdfDictionaryObject& fontDict) {
    const GlobalParams& params = *globalParams();
    const BaseEncodingTables* tables = tablesFor(baseEncoding_);
    // Zero stands for a code without a Unicode value throughout this method and its helpers.
    std::array<uint32_t, 256> unicode{};
    // Names with several values wait here, because the map is first made from a table with one
    // value per code.
    std::vector<std::pair<int, std::vector<uint32_t>>> ligatures;
    bool missing = false;
    bool hexNames = false;
    for (int code = 0; code < 256; ++code) {
        const char* name = encoding_[code];
        if (!name) continue;
        unicode[code] = params.unicodeForGlyphName(name);
        // ".notdef" stays at zero on purpose and does not count as missing, so it alone never
        // starts the numeric rules.
        if (unicode[code] != 0 || !strcmp(name, ".notdef")) continue;
        if (std::vector<uint32_t> parts = unicodeOfGlyphNameParts(name, params); !parts.empty()) {
            unicode[code] = parts[0];
            if (parts.size() > 1) ligatures.emplace_back(code, std::move(parts));
            continue;
        }
        unicode[code] = unicodeOfSizedSignName(name, params);
        if (unicode[code] == 0) unicode[code] = unicodeOfIbmCharacterId(name);
        // This table goes by code and not by name, so it comes after the rules that read the name,
        // which Differences may have changed.
        if (tables && unicode[code] == 0) unicode[code] = tables->unicode[code];
        if (unicode[code] != 0) continue;
        missing = true;
        // One such name anywhere switches the whole font to hexadecimal, which is why the numbers
        // are read only after the loop.
        hexNames = hexNames || isHexStyleName(name);
    }
    if (missing) mapMissingCodes(unicode, hexNames);
    toUnicodeMap_.reset(PdfCodeToUnicodeMap::initWithCodeTable(unicode));
    for (const auto& [code, parts] : ligatures) {
        toUnicodeMap_->setUnicodeForCode(code, parts.data(), static_cast<int>(parts.size()));
    }
    // Follows the ligatures so that the stream's values win over them too.
    mergeToUnicodeStream(fontDict, 8, toUnicodeMap_);
    applyUnicodeToUnicode();
}

// Names that spell numbers, or with the option to map unknown names, the
// codes themselves.
void Gfx8BitFont::mapMissingCodes(std::array<uint32_t, 256>& unicode, bool hexNames) const {
    const GlobalParams& params = *globalParams();
    // The numeric option comes first; while it is on, the other is not consulted, even for names
    // that spell no number.
    if (params.mapsNumericCharNames()) {
        mapNumericNames(unicode, hexNames);
    } else if (params.mapsUnknownCharNames()) {
        for (int code = 0; code < 256; ++code) {
            // Unlike the numeric rules, this also fills codes that have no name or are named
            // ".notdef".
            if (unicode[code] == 0) unicode[code] = static_cast<uint32_t>(code);
        }
    }
}

void Gfx8BitFont::mapNumericNames(std::array<uint32_t, 256>& unicode, bool hexNames) const {
    for (int code = 0; code < 256; ++code) {
        const char* name = encoding_[code];
        if (!name || unicode[code] != 0 || !strcmp(name, ".notdef")) continue;
        const uint32_t value = numericNameValue(name, hexNames);
        // The value for "no number" lies just above the limit, so this test drops it and overlong
        // numbers alike.
        if (value <= kMaxNumericValue) unicode[code] = value;
    }
}

// A configured unicodeToUnicode file rewrites the font's Unicode values;
// codes it does not name lose theirs.
void Gfx8BitFont::applyUnicodeToUnicode() {
    if (!name_) return;
    PdfSharedMap* shared = globalParams()->unicodeToUnicodeMapForFont(*name_);
    if (!shared) return;
    const GfxUnicodeMapRef unicodeToUnicode(static_cast<PdfCodeToUnicodeMap*>(shared));
    const std::array<uint32_t, 256> none{};
    // Starts empty, so a code gets a value only through a successful lookup below.
    GfxUnicodeMapRef remapped(PdfCodeToUnicodeMap::initWithCodeTable(none));
    toUnicodeMap_->forEachMapping([&](uint32_t code, std::span<const uint32_t> units) {
        uint32_t replaced[PdfCodeToUnicodeMap::kMaxUnitsPerCode];
        // Looks up the first unit alone: a code that meant two characters is replaced by whatever
        // the file gives for the first.
        const int count = unicodeToUnicode->unicodeForCode(units[0], replaced, PdfCodeToUnicodeMap::kMaxUnitsPerCode);
        if (count > 0) remapped->setUnicodeForCode(code, replaced, count);
    });
    // Replaced only after the walk, which still reads the old map.
    toUnicodeMap_ = std::move(remapped);
}

void Gfx8BitFont::readWidths(const PdfDictionaryObject& fontDict) {
    // Layers from weak to strong: the missing width, then the standard font's widths, then the
    // Widths array. Codes outside the array's range thus keep the standard or missing width.
    widths_.fill(missingWidth_ * 0.001);
    if (standardFont_) applyStandardWidths(*standardFont_);
    PdfObjectValue widths;
    fontDict.valueForKey("Widths", widths);
    if (const PdfArrayObject* array = widths.arrayValue()) {
        hasWidthsArray_ = true;
        readWidthsArray(fontDict, *array);
    } else if (standardFont_) {
        applyStandardWidths(*standardFont_);
    } else {
        // Fixed-pitch fonts start at 0, sans at 4 and serif at 8; bold adds 2 and italic 1. A
        // serif bold italic font gives 8 + 2 + 1 = 11, and fixed pitch outranks serif.
        const int index = ((flags_ & kFontFixedWidth) ? 0
                           : (flags_ & kFontSerif)    ? 8
                                                      : 4) +
                          ((flags_ & kFontBold) ? 2 : 0) + ((flags_ & kFontItalic) ? 1 : 0);
        if (const PdfStandardFont* substitute = findStandardFont(kSubstituteStandardFonts[index])) {
            applyStandardWidths(*substitute);
        }
    }
}

// The font counts as fixed-pitch while every width it gives is the first.
void Gfx8BitFont::readWidthsArray(const PdfDictionaryObject& fontDict, const PdfArrayObject& widths) {
    // An entry that is absent, not an integer or outside 0 to 255 gives the fallback, which keeps
    // the indices into widths_ within bounds.
    const auto codeEntry = [&fontDict](const char* key, int fallback) {
        PdfObjectValue value;
        fontDict.valueForKey(key, value);
        const int code = value.integerValue();
        return value.isInteger() && code >= 0 && code <= 255 ? code : fallback;
    };
    const int firstChar = codeEntry("FirstChar", 0);
    // The array may be shorter than the range claims: FirstChar 32 with 95 widths ends at 126 even
    // if LastChar is 255. An empty array ends before it starts.
    const int lastChar = std::min(codeEntry("LastChar", 255), firstChar + widths.count() - 1);
    // Type 3 widths are in the font's own glyph space, so they are scaled by the font matrix,
    // which must have been read by now.
    const double mul = fontType_ == GfxFontType::Type3 ? fontMatrix_[0] : 0.001;
    // Assumed at first and cleared by the first width that differs: 600, 600, 601 leaves a
    // difference of 0.001 and clears it. This overrides what the flags said before.
    flags_ |= kFontFixedWidth;
    PdfObjectValue item;
    for (int code = firstChar; code <= lastChar; ++code) {
        widths.itemAt(code - firstChar, item);
        if (!item.isNumber()) continue;
        widths_[code] = item.numberValue() * mul;
        if (std::fabs(widths_[code] - widths_[firstChar]) > kSameWidth) flags_ &= ~kFontFixedWidth;
    }
}

void Gfx8BitFont::applyStandardWidths(const PdfStandardFont& font) {
    // Code 32 gets the width of a space even if the encoding has no name for it; when it names
    // another glyph with a known width, the loop replaces this.
    if (const auto space = standardGlyphWidth(font, "space")) widths_[kSpaceCode] = *space * 0.001;
    for (int code = 0; code < 256; ++code) {
        if (!encoding_[code]) continue;
        if (const auto width = standardGlyphWidth(font, encoding_[code])) widths_[code] = *width * 0.001;
    }
}

// Only a font that relies on an installed face can mean its code page: an
// embedded program, another encoding or a ToUnicode stream says how its
// codes are to be read.
void Gfx8BitFont::readLegacyCJKEncoding(const PdfDictionaryObject& fontDict) {
    // The cheap conditions come first; the name is only examined for a font that can mean a code
    // page at all.
    if (!name_ || embeddedFileRef_.number >= 0) return;
    if (fontType_ != GfxFontType::TrueType && fontType_ != GfxFontType::Unknown) return;
    if (!mayMeanLegacyCodePage(fontDict)) return;
    const std::optional<LegacyCJKFontName> recognised = recogniseLegacyCJKFontName(textOf(*name_));
    if (!recognised) return;
    legacyCJKFace_ = recognised->face;
    // Happens before the maps are fetched, so the font keeps the new name even when they are not
    // available and its text is read byte by byte.
    renameAfterLegacyCJKFace(*recognised);
    GlobalParams* store = globalParams();
    const LegacyCJKCodePage& codePage = legacyCJKCodePage(legacyCJKFace_->script);
    const PdfByteString collection(codePage.collection);
    auto cmap = sharedAs<PdfCMap>(store->cmapForCollection(collection, PdfByteString(codePage.cmapName)));
    auto cidMap = sharedAs<PdfCodeToUnicodeMap>(store->cidToUnicodeMapForCollection(collection));
    // Both maps or neither: getNextChar takes the presence of the CMap as proof that toUnicodeMap_
    // is keyed by CID.
    if (!cmap || !cidMap) return;
    legacyCJKCMap_ = std::move(cmap);
    // The byte map must be moved away before its place is taken; getNextChar needs it for the
    // single bytes between CJK characters.
    singleByteMap_ = std::move(toUnicodeMap_);
    toUnicodeMap_ = std::move(cidMap);
}

void Gfx8BitFont::renameAfterLegacyCJKFace(const LegacyCJKFontName& recognised) {
    // Frees the old name, so no view of it from textOf may be used afterwards.
    name_ = std::make_unique<PdfByteString>(recognised.name.c_str());
    renameLegacyDescriptorName();
}

// A code of two bytes or more that the code page's CMap gives a CID; 0 for
// anything else, which is read as a single byte. A producer that wrote
// Widths laid the text out with a width for each byte, so the code advances
// by their sum; without them an ideograph is a full em wide, as in a CID
// font, rather than two letters of a Latin stand-in.
int Gfx8BitFont::readLegacyCJKCode(const char* bytes, int length, GfxFontChar& out, int capacity) const {
    const PdfCMapCode read = legacyCJKCMap_->readCode(bytes, length);
    if (read.length < 2 || read.cid == 0) return 0;
    out.code = read.code;
    // The map is asked with the CID, while out.code keeps the character code from the text.
    if (capacity > 0) out.unitCount = toUnicodeMap_->unicodeForCode(read.cid, out.units.data(), capacity);
    double advance = 0;
    if (hasWidthsArray_) {
        // The cast keeps bytes from 0x80 up from becoming negative indices. Two bytes of width 0.5
        // each give 1.0.
        for (int i = 0; i < read.length; ++i) advance += widths_[static_cast<uint8_t>(bytes[i])];
    }
    // Also covers a Widths array that gives nothing for these bytes, so the character does not
    // print on top of the next.
    out.dx = advance > kSameWidth ? advance : 1.0;
    return read.length;
}

// The width of the space is used when it is plausible, above zero and at most one em; otherwise
// the base class decides.
double Gfx8BitFont::getFallbackCharWidth() const {
    const double space = widths_[kSpaceCode];
    if (space >= kSameWidth && space <= 1) return space;
    return GfxFont::getFallbackCharWidth();
}

// Returns the number of bytes used, by which the caller moves on, and 0 when none are left.
int Gfx8BitFont::getNextChar(const char* bytes, int length, GfxFontChar& out, int unitCapacity) const {
    out = GfxFontChar();
    if (length < 1) return 0;
    // Negative capacities become 0 and large ones the size of the units array, so the lookups
    // cannot write past it.
    const int capacity = std::clamp(unitCapacity, 0, GfxFontChar::kMaxUnits);
    // A single byte left at the end cannot hold a two-byte code and is read by the rules below.
    if (legacyCJKCMap_ && length >= 2) {
        if (const int used = readLegacyCJKCode(bytes, length, out, capacity)) return used;
    }
    const uint8_t code = static_cast<uint8_t>(bytes[0]);
    out.code = code;
    // With a legacy CMap toUnicodeMap_ is keyed by CID, so looking a byte up in it would give
    // unrelated characters.
    const GfxUnicodeMapRef& map = legacyCJKCMap_ ? singleByteMap_ : toUnicodeMap_;
    if (map && capacity > 0) out.unitCount = map->unicodeForCode(code, out.units.data(), capacity);
    out.dx = widths_[code];
    return 1;
}

// File and default encodings leave baseEncoding_ as None and therefore count as unknown, like the
// two symbolic encodings.
bool Gfx8BitFont::hasKnownEncoding() const {
    return baseEncoding_ != GfxBaseEncoding::None && baseEncoding_ != GfxBaseEncoding::Symbol &&
           baseEncoding_ != GfxBaseEncoding::ZapfDingbats;
}

// After readLegacyCJKEncoding has swapped the maps, this and the next three methods judge the
// whole CID collection and not the codes the font itself maps.
bool Gfx8BitFont::isHaveChar_ChineseSimplified(bool exclude) const {
    return mapHasCJKChars(toUnicodeMap_.get(), CJKCharTest::ChineseSimplified, exclude);
}

bool Gfx8BitFont::isHaveChar_ChineseTraditional(bool exclude) const {
    return mapHasCJKChars(toUnicodeMap_.get(), CJKCharTest::ChineseTraditional, exclude);
}

// Offers no exclusion, unlike its neighbours: a single Korean mapping is enough.
bool Gfx8BitFont::isHaveChar_Korean() const {
    return mapHasCJKChars(toUnicodeMap_.get(), CJKCharTest::Korean, false);
}

bool Gfx8BitFont::isHaveChar_Japanese(bool exclude) const {
    return mapHasCJKChars(toUnicodeMap_.get(), CJKCharTest::Japanese, exclude);
}
