#include "pdf/fonts/GfxCIDFont.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/QdTextUtils.h"
#include "pdf/fonts/EmbeddedFontUnicode.h"
#include "pdf/fonts/LegacyCJKFontName.h"
#include "pdf/fonts/MacGlyphOrder.h"
#include "pdf/reader/GlobalParams.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

namespace {

// A CID is at most 65535, so a longer CIDToGIDMap holds nothing more.
constexpr int kMaxCIDToGIDBytes = 2 * 0x10000;

void reportError(const char* message) {
    reportPdfError(PdfErrorCategory::SyntaxError, -1, message);
}

// The range of a sorted list that holds the CID: the last one starting at
// or below it, when the CID is not past its end.
template <class Range>
const Range* findRange(const std::vector<Range>& ranges, uint32_t cid) {
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), cid,
                                        [](uint32_t value, const Range& range) { return value < range.first; });
    if (after == ranges.begin()) return nullptr;
    const Range& range = *(after - 1);
    return cid <= range.last ? &range : nullptr;
}

template <class Range>
void sortByFirst(std::vector<Range>& ranges) {
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
}

bool isCollection(const PdfByteString& collection, const char* name) {
    return collection.compareToCString(name) == 0;
}

bool hasAnyMapping(const PdfCodeToUnicodeMap& map) {
    if (map.isIdentity()) return true;
    bool any = false;
    map.forEachMapping([&any](uint32_t, std::span<const uint32_t>) { any = true; });
    return any;
}

// The writing mode a CMap name ends in.
const char* identityNameFor(const PdfObjectValue& encoding) {
    const char* name = encoding.nameValue();
    const size_t length = name ? strlen(name) : 0;
    return length >= 2 && !strcmp(name + length - 2, "-V") ? "Identity-V" : "Identity-H";
}

}  // namespace

GfxCIDFont::GfxCIDFont(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                       std::unique_ptr<PdfByteString> name, GfxFontType type, GfxFontRef embeddedFileRef,
                       const PdfDictionaryObject& fontDict)
    : GfxFont(tag, id, std::move(name), type, embeddedFileRef) {
    ok_ = build(table, fontDict);
}

bool GfxCIDFont::build(PdfReferenceResolver* table, const PdfDictionaryObject& fontDict) {
    PdfObjectValue descendants;
    fontDict.valueForKey("DescendantFonts", descendants);
    const PdfArrayObject* array = descendants.arrayValue();
    if (!array || array->count() < 1) {
        reportError("Missing or empty DescendantFonts entry in Type 0 font");
        return false;
    }
    PdfObjectValue descendantValue;
    array->itemAt(0, descendantValue);
    const PdfDictionaryObject* descendant = descendantValue.dictionaryValue();
    if (!descendant) {
        reportError("Bad descendant font in Type 0 font");
        return false;
    }
    readDescriptorMetrics(*descendant);
    if (!readCollection(*descendant)) return false;
    readUnicodeMap(fontDict);
    applyUnicodeToUnicode();
    if (!readCMap(fontDict)) return false;
    renameLegacyCJKFace();
    if (fontType_ == GfxFontType::CIDType2 || fontType_ == GfxFontType::CIDType0COT) readCIDToGIDMap(*descendant);
    if (!toUnicodeMap_) readUnicodeFromFontProgram(table);
    if (!toUnicodeMap_) readUnicodeOfInstalledGlyphs();
    if (!toUnicodeMap_ && cidsMayBeUnicode_) toUnicodeMap_.reset(PdfCodeToUnicodeMap::initIdentity());
    readHorizontalMetrics(*descendant);
    readVerticalMetrics(*descendant);
    return true;
}

bool GfxCIDFont::readCollection(const PdfDictionaryObject& descendant) {
    PdfObjectValue info;
    descendant.valueForKey("CIDSystemInfo", info);
    const PdfDictionaryObject* dictionary = info.dictionaryValue();
    if (!dictionary) {
        reportError("Missing CIDSystemInfo dictionary in Type 0 descendant font");
        return false;
    }
    PdfObjectValue registry;
    PdfObjectValue ordering;
    dictionary->valueForKey("Registry", registry);
    dictionary->valueForKey("Ordering", ordering);
    if (!registry.isString() || !ordering.isString()) {
        reportError("Invalid CIDSystemInfo dictionary in Type 0 descendant font");
        return false;
    }
    collection_ = *registry.stringValue();
    collection_.appendChar('-').appendString(*ordering.stringValue());
    const std::string name(collection_.data(), static_cast<size_t>(collection_.length()));
    knownCollection_ = name == "Adobe-Identity" || name == "Adobe-UCS" ||
                       globalParams()->configuration().cidToUnicodeFiles.contains(name);
    return true;
}

// A ToUnicode stream maps char codes; without one the collection's map, or
// the identity for the Identity and UCS collections, maps CIDs. A stream
// that maps nothing (some producers put the Encoding CMap there) leaves the
// font's own program as the only source: its producer did not mean the
// collection's CIDs for text. So does a TrueType font of the Identity
// collection, whose CIDs are glyph ids: its program's cmap tells what they
// draw, and only when it has none are the CIDs taken for Unicode, as some
// producers write them. The glyph ids of a program the file does not carry
// name no character.
void GfxCIDFont::readUnicodeMap(const PdfDictionaryObject& fontDict) {
    const bool hasToUnicode = mergeToUnicodeStream(fontDict, 16, toUnicodeMap_);
    if (hasToUnicode && hasAnyMapping(*toUnicodeMap_)) return;
    toUnicodeMap_.reset();
    mapUsesCharCodes_ = false;
    if (hasToUnicode) return;
    const bool trueType = fontType_ == GfxFontType::CIDType2 || fontType_ == GfxFontType::CIDType2OT;
    if (trueType && isCollection(collection_, "Adobe-Identity")) {
        cidsMayBeUnicode_ = embeddedFileRef_.number >= 0;
        return;
    }
    if (isCollection(collection_, "Adobe-Identity") || isCollection(collection_, "Adobe-UCS")) {
        toUnicodeMap_.reset(PdfCodeToUnicodeMap::initIdentity());
        return;
    }
    if (PdfSharedMap* shared = globalParams()->cidToUnicodeMapForCollection(collection_)) {
        toUnicodeMap_.reset(static_cast<PdfCodeToUnicodeMap*>(shared));
        return;
    }
    reportPdfError(PdfErrorCategory::SyntaxError, -1, "Unknown character collection '{0:t}'", &collection_);
}

// The last source of text for a font that has no map: what its own program
// says about its glyphs.
void GfxCIDFont::readUnicodeFromFontProgram(PdfReferenceResolver* table) {
    if (embeddedFileRef_.number < 0) return;
    const std::vector<uint8_t> program = loadEmbeddedFontBytes(table);
    if (program.empty()) return;
    toUnicodeMap_.reset(unicodeMapFromFontProgram(program, fontType_, cidToGID_));
    mapUsesCharCodes_ = false;
}

// A TrueType font of the Identity collection that the file does not carry,
// shown without a ToUnicode stream, gives the ids of glyphs in the face
// installed on the producer's machine. The common Latin faces of Windows
// keep the standard Macintosh order for their first glyphs, which names
// them; without it the page's words would be lost.
void GfxCIDFont::readUnicodeOfInstalledGlyphs() {
    const bool trueType = fontType_ == GfxFontType::CIDType2 || fontType_ == GfxFontType::CIDType2OT;
    if (!trueType || embeddedFileRef_.number >= 0 || !name_ || !isCollection(collection_, "Adobe-Identity")) return;
    if (!keepsMacGlyphOrder(std::string_view(name_->data(), name_->length()))) return;
    toUnicodeMap_.reset(unicodeMapFromMacGlyphOrder(cidToGID_));
    mapUsesCharCodes_ = false;
}

// A configured unicodeToUnicode file rewrites the Unicode values it names.
// A collection's map is shared with other fonts and threads through the
// configuration store's cache, so the rewriting goes into a private copy.
void GfxCIDFont::applyUnicodeToUnicode() {
    if (!name_) return;
    PdfSharedMap* shared = globalParams()->unicodeToUnicodeMapForFont(*name_);
    if (!shared) return;
    GfxUnicodeMapRef unicodeToUnicode(static_cast<PdfCodeToUnicodeMap*>(shared));
    if (!toUnicodeMap_) {
        toUnicodeMap_ = std::move(unicodeToUnicode);
        return;
    }
    if (toUnicodeMap_->isIdentity()) return;
    struct Replacement {
        uint32_t code;
        uint32_t units[PdfCodeToUnicodeMap::kMaxUnitsPerCode];
        int count;
    };
    std::vector<Replacement> replacements;
    toUnicodeMap_->forEachMapping([&](uint32_t code, std::span<const uint32_t> units) {
        Replacement replacement{code, {}, 0};
        replacement.count =
            unicodeToUnicode->unicodeForCode(units[0], replacement.units, PdfCodeToUnicodeMap::kMaxUnitsPerCode);
        if (replacement.count > 0) replacements.push_back(replacement);
    });
    if (toUnicodeMap_->tag()) toUnicodeMap_.reset(toUnicodeMap_->copy());
    for (const Replacement& replacement : replacements) {
        toUnicodeMap_->setUnicodeForCode(replacement.code, replacement.units, replacement.count);
    }
}

bool GfxCIDFont::readCMap(const PdfDictionaryObject& fontDict) {
    PdfObjectValue encoding;
    fontDict.valueForKey("Encoding", encoding);
    if (encoding.isNull() || encoding.isNone()) {
        reportError("Missing Encoding entry in Type 0 font");
        return false;
    }
    cmap_.reset(PdfCMap::parseFromValue(collection_, encoding));
    if (knownCollection_) return cmap_ != nullptr;
    if (!cmap_ && encoding.isName()) readCMapOfOtherCollection(encoding.nameValue());
    // A font of a collection this reader does not know, with a CMap it
    // cannot find, still has CIDs: the codes themselves, as with Identity.
    if (!cmap_) {
        cmap_.reset(PdfCMap::parseForCollection(nullptr, collection_, PdfByteString(identityNameFor(encoding))));
    }
    return cmap_ != nullptr;
}

// A name written in a legacy code page ("#BA#DA#CC#E5,Bold" for 黑体,Bold),
// perhaps followed by the CMap's name, becomes the face's usual name, so
// that the output names a font the reader has.
void GfxCIDFont::renameLegacyCJKFace() {
    if (!name_) return;
    std::string_view name(name_->data(), static_cast<size_t>(name_->length()));
    if (checkUTF8(std::string(name).c_str()) & 0x00FF) return;
    std::string_view cmapSuffix;
    if (const PdfByteString* cmapName = cmap_->name()) {
        const std::string suffix = "-" + std::string(cmapName->data(), static_cast<size_t>(cmapName->length()));
        if (name.ends_with(suffix)) {
            cmapSuffix = name.substr(name.size() - suffix.size());
            name.remove_suffix(suffix.size());
        }
    }
    if (const std::optional<LegacyCJKFontName> recognised = recogniseLegacyCJKFontName(name)) {
        name_ = std::make_unique<PdfByteString>((recognised->name + std::string(cmapSuffix)).c_str());
        renameLegacyDescriptorName();
    }
}

// A predefined CMap named for a font of another collection ("UniGB-UCS2-H"
// in an "X-Identity" font) gives the CIDs of its own collection, and then
// that collection's map gives their Unicode when nothing better does.
void GfxCIDFont::readCMapOfOtherCollection(const char* name) {
    GlobalParams* store = globalParams();
    const PdfByteString cmapName(name);
    for (const auto& [collectionName, folders] : store->configuration().cmapFolders) {
        if (collectionName == std::string_view(collection_.data(), static_cast<size_t>(collection_.length()))) {
            continue;
        }
        const PdfByteString collection(collectionName.data(), static_cast<int>(collectionName.size()));
        FILE* file = store->findCMapFile(collection, cmapName);
        if (!file) continue;
        fclose(file);
        PdfSharedMap* shared = store->cmapForCollection(collection, cmapName);
        cmap_.reset(dynamic_cast<PdfCMap*>(shared));
        if (shared && !cmap_) shared->release();
        if (!cmap_) continue;
        if (!toUnicodeMap_) {
            toUnicodeMap_.reset(static_cast<PdfCodeToUnicodeMap*>(store->cidToUnicodeMapForCollection(collection)));
            mapUsesCharCodes_ = false;
        }
        return;
    }
}

void GfxCIDFont::readCIDToGIDMap(const PdfDictionaryObject& descendant) {
    PdfObjectValue value;
    descendant.valueForKey("CIDToGIDMap", value);
    if (Stream* stream = value.streamValue()) {
        bool complete;
        const std::vector<uint8_t> bytes = readStreamBytes(*stream, kMaxCIDToGIDBytes, complete);
        cidToGID_.reserve(bytes.size() / 2);
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) cidToGID_.push_back((bytes[i] << 8) | bytes[i + 1]);
    } else if (!value.isNull() && !value.isName("Identity")) {
        reportError("Invalid CIDToGIDMap entry in CID font");
    }
}

void GfxCIDFont::readHorizontalMetrics(const PdfDictionaryObject& descendant) {
    PdfObjectValue value;
    descendant.valueForKey("DW", value);
    if (value.isInteger()) defaultWidth_ = value.integerValue() * 0.001;
    descendant.valueForKey("W", value);
    if (const PdfArrayObject* widths = value.arrayValue()) readWidthArray(*widths);
}

// Entries "first last width" and "first [w1 w2 ...]"; a faulty entry is
// reported and only it is lost.
void GfxCIDFont::readWidthArray(const PdfArrayObject& widths) {
    const char* const kBad = "Bad widths array in Type 0 font";
    PdfObjectValue first;
    PdfObjectValue second;
    PdfObjectValue item;
    for (int i = 0; i + 1 < widths.count();) {
        widths.itemAt(i, first);
        widths.itemAt(i + 1, second);
        if (first.isInteger() && second.isInteger()) {
            if (i + 2 >= widths.count()) {
                reportError(kBad);
                ++i;
                continue;
            }
            widths.itemAt(i + 2, item);
            if (item.isNumber()) {
                widthRanges_.push_back({static_cast<uint32_t>(first.integerValue()),
                                        static_cast<uint32_t>(second.integerValue()), item.numberValue() * 0.001});
            } else {
                reportError(kBad);
            }
            i += 3;
        } else if (first.isInteger() && second.isArray()) {
            const PdfArrayObject& list = *second.arrayValue();
            uint32_t cid = static_cast<uint32_t>(first.integerValue());
            for (int k = 0; k < list.count(); ++k) {
                list.itemAt(k, item);
                if (!item.isNumber()) {
                    reportError(kBad);
                    continue;
                }
                widthRanges_.push_back({cid, cid, item.numberValue() * 0.001});
                ++cid;
            }
            i += 2;
        } else {
            reportError(kBad);
            ++i;
        }
    }
    sortByFirst(widthRanges_);
}

void GfxCIDFont::readVerticalMetrics(const PdfDictionaryObject& descendant) {
    PdfObjectValue value;
    descendant.valueForKey("DW2", value);
    if (const PdfArrayObject* defaults = value.arrayValue(); defaults && defaults->count() == 2) {
        PdfObjectValue item;
        defaults->itemAt(0, item);
        if (item.isNumber()) defaultVerticalOrigin_ = item.numberValue() * 0.001;
        defaults->itemAt(1, item);
        if (item.isNumber()) defaultHeight_ = item.numberValue() * 0.001;
    }
    descendant.valueForKey("W2", value);
    if (const PdfArrayObject* metrics = value.arrayValue()) readVerticalArray(*metrics);
}

// Entries "first last height vx vy" and "first [h1 vx1 vy1 ...]".
void GfxCIDFont::readVerticalArray(const PdfArrayObject& metrics) {
    const char* const kBad = "Bad widths (W2) array in Type 0 font";
    PdfObjectValue first;
    PdfObjectValue second;
    PdfObjectValue values[3];
    const auto readTriple = [&values](const PdfArrayObject& array, int start) {
        for (int j = 0; j < 3; ++j) array.itemAt(start + j, values[j]);
        return values[0].isNumber() && values[1].isNumber() && values[2].isNumber();
    };
    const auto add = [&](uint32_t low, uint32_t high) {
        verticalRanges_.push_back({low, high, values[0].numberValue() * 0.001, values[1].numberValue() * 0.001,
                                   values[2].numberValue() * 0.001});
    };
    for (int i = 0; i + 1 < metrics.count();) {
        metrics.itemAt(i, first);
        metrics.itemAt(i + 1, second);
        if (first.isInteger() && second.isInteger()) {
            if (i + 4 >= metrics.count()) {
                reportError(kBad);
                ++i;
                continue;
            }
            if (readTriple(metrics, i + 2)) {
                add(static_cast<uint32_t>(first.integerValue()), static_cast<uint32_t>(second.integerValue()));
            } else {
                reportError(kBad);
            }
            i += 5;
        } else if (first.isInteger() && second.isArray()) {
            const PdfArrayObject& list = *second.arrayValue();
            uint32_t cid = static_cast<uint32_t>(first.integerValue());
            for (int k = 0; k + 2 < list.count(); k += 3) {
                if (!readTriple(list, k)) {
                    reportError(kBad);
                    continue;
                }
                add(cid, cid);
                ++cid;
            }
            i += 2;
        } else {
            reportError(kBad);
            ++i;
        }
    }
    sortByFirst(verticalRanges_);
}

int GfxCIDFont::getWritingMode() const {
    return cmap_ ? cmap_->writingMode() : 0;
}

int GfxCIDFont::getNextChar(const char* bytes, int length, GfxFontChar& out, int unitCapacity) const {
    out = GfxFontChar();
    if (length < 1) return 0;
    if (!cmap_) return 1;
    const PdfCMapCode read = cmap_->readCode(bytes, length);
    out.code = read.cid;
    const int capacity = std::clamp(unitCapacity, 0, GfxFontChar::kMaxUnits);
    if (toUnicodeMap_ && capacity > 0) {
        out.unitCount =
            toUnicodeMap_->unicodeForCode(mapUsesCharCodes_ ? read.code : read.cid, out.units.data(), capacity);
    }
    if (out.unitCount == 0 && capacity > 0 && globalParams()->mapsUnknownCharNames()) {
        out.units[0] = read.cid;
        out.unitCount = 1;
    }
    if (cmap_->writingMode() == 0) {
        const GfxCIDWidthRange* range = findRange(widthRanges_, read.cid);
        out.dx = range ? range->width : defaultWidth_;
    } else if (const GfxCIDVerticalRange* range = findRange(verticalRanges_, read.cid)) {
        out.dy = range->height;
        out.ox = range->originX;
        out.oy = range->originY;
    } else {
        out.dy = defaultHeight_;
        out.ox = defaultWidth_ / 2;
        out.oy = defaultVerticalOrigin_;
    }
    return read.length;
}

bool GfxCIDFont::hasKnownEncoding() const {
    return toUnicodeMap_ || cmap_;
}

bool GfxCIDFont::isHaveChar(CJKCharTest test, bool exclude) const {
    if (isCJKCollection(collection_, test)) return true;
    if (!collection_.findCString("Identity")) return false;
    if (!toUnicodeMap_ || toUnicodeMap_->length() <= 256) return false;
    return mapHasCJKChars(toUnicodeMap_.get(), test, exclude);
}

bool GfxCIDFont::isHaveChar_ChineseSimplified(bool exclude) const {
    return isHaveChar(CJKCharTest::ChineseSimplified, exclude);
}

bool GfxCIDFont::isHaveChar_ChineseTraditional(bool exclude) const {
    return isHaveChar(CJKCharTest::ChineseTraditional, exclude);
}

bool GfxCIDFont::isHaveChar_Korean() const {
    return isHaveChar(CJKCharTest::Korean, false);
}

bool GfxCIDFont::isHaveChar_Japanese(bool exclude) const {
    return isHaveChar(CJKCharTest::Japanese, exclude);
}
