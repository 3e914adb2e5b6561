/*
 * Loads a CFF font up front and refuses it as a whole when a required part cannot be read. The
 * parse walks the header and four INDEX structures, each starting where the one before ends, then
 * the Top DICT, whose offsets lead to the rest. The order matters: the Top DICT tells whether the
 * font is CID-keyed, the glyph count sizes the charset and FDSelect tables, and a custom encoding
 * names its glyphs through the charset. Later lookups only read the finished tables.
 */
#include "pdf/fonts/FoFiType1C.h"

#include <algorithm>

#include "pdf/fonts/tables/BaseEncodings.h"
#include "pdf/fonts/tables/CffStandardData.h"

namespace {

constexpr size_t kMaxStringLength = 255;
constexpr int kExpertCharset = 1;
constexpr int kExpertSubsetCharset = 2;
constexpr int kSyntheticBaseOperator = 0x0C14;
constexpr int kSupplementFlag = 0x80;

// Type 2 charstrings store subroutine numbers less this bias, which depends on how many
// subroutines there are: 1239 give 107, 1240 give 1131.
int subroutineBiasFor(int count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

}  // namespace

FoFiType1C::FoFiType1C(const uint8_t* bytes, int length) : FoFiBase(bytes, length) {}

std::unique_ptr<FoFiType1C> FoFiType1C::fromBytes(const uint8_t* bytes, int length) {
    // Some producers put a stray byte before the header.
    if (length > 0 && bytes[0] != 1) {
        ++bytes;
        --length;
    }
    std::unique_ptr<FoFiType1C> font(new FoFiType1C(bytes, length));
    if (!font->parse()) return nullptr;
    return font;
}

bool FoFiType1C::parse() {
    bool ok = true;
    const int headerSize = getU8(2, ok);
    if (!ok || !readIndex(headerSize, nameIndex_) || !readIndex(nameIndex_.endPos, topDictIndex_) ||
        !readIndex(topDictIndex_.endPos, stringIndex_) || !readIndex(stringIndex_.endPos, globalSubrsIndex_)) {
        return false;
    }
    subroutineBias_ = subroutineBiasFor(globalSubrsIndex_.count);
    int nameStart;
    int nameLength;
    if (!readIndexItem(nameIndex_, 0, nameStart, nameLength)) return false;
    name_.assign(reinterpret_cast<const char*>(data()) + nameStart, static_cast<size_t>(nameLength));
    if (!readTopDict() || !readFontDicts()) return false;
    CffIndex charStrings;
    // Offset 0 is the default and means that the Top DICT named no CharStrings.
    if (topDict_.charStringsOffset <= 0 || !readIndex(topDict_.charStringsOffset, charStrings)) return false;
    glyphCount_ = charStrings.count;
    if (isCIDFont() && !readFDSelect()) return false;
    return readCharset() && readEncoding();
}

bool FoFiType1C::readIndex(int pos, CffIndex& index) const {
    bool ok = true;
    index.pos = pos;
    index.count = getU16BE(pos, ok);
    if (!ok) return false;
    // An empty INDEX is just its two count bytes, without offSize or offsets, so the next
    // structure starts at pos + 2.
    if (index.count == 0) {
        index.offSize = 0;
        index.startPos = index.endPos = pos + 2;
        return true;
    }
    index.offSize = getU8(pos + 2, ok);
    if (!ok || index.offSize < 1 || index.offSize > 4) return false;
    // Offsets count from 1, so base is one byte before the item data. With pos 10, count 2 and
    // offSize 1, the offsets lie at 13 to 15, the data starts at 16 and base is 15.
    const int64_t base = pos + 2 + static_cast<int64_t>(index.count + 1) * index.offSize;
    if (base >= length()) return false;
    const int64_t lastOffsetPos = pos + 3 + static_cast<int64_t>(index.count) * index.offSize;
    const uint32_t lastOffset = getUVarBE(static_cast<int>(lastOffsetPos), index.offSize, ok);
    const int64_t end = base + lastOffset;
    if (!ok || end < base || end > length()) return false;
    index.startPos = static_cast<int>(base);
    index.endPos = static_cast<int>(end);
    return true;
}

bool FoFiType1C::readIndexItem(const CffIndex& index, int i, int& start, int& itemLength) const {
    // No i passes for an empty INDEX, so its offSize of 0 is never used.
    if (i < 0 || i >= index.count) return false;
    bool ok = true;
    const int offsetPos = index.pos + 3 + i * index.offSize;
    const int64_t itemStart = index.startPos + static_cast<int64_t>(getUVarBE(offsetPos, index.offSize, ok));
    // An item ends where the next one starts. The INDEX holds count + 1 offsets, so the last item
    // has an end as well.
    const int64_t itemEnd =
        index.startPos + static_cast<int64_t>(getUVarBE(offsetPos + index.offSize, index.offSize, ok));
    if (!ok || itemStart < index.startPos || itemStart > itemEnd || itemEnd > index.endPos) return false;
    start = static_cast<int>(itemStart);
    itemLength = static_cast<int>(itemEnd - itemStart);
    return true;
}

std::optional<std::string> FoFiType1C::readString(int sid) const {
    if (sid < 0) return std::nullopt;
    // Identifiers below kCffStandardStringCount mean built-in strings; the font's own String INDEX
    // carries on the numbering from there.
    if (sid < kCffStandardStringCount) return std::string(kCffStandardStrings[sid]);
    int start;
    int itemLength;
    if (!readIndexItem(stringIndex_, sid - kCffStandardStringCount, start, itemLength)) return std::nullopt;
    const size_t count = std::min(static_cast<size_t>(itemLength), kMaxStringLength);
    return std::string(reinterpret_cast<const char*>(data()) + start, count);
}

std::optional<std::string> FoFiType1C::glyphName(int glyph) const {
    const int sid = charsetEntry(glyph);
    if (isCIDFont() || sid < 0) return std::nullopt;
    return readString(sid);
}

int FoFiType1C::fontDictForGlyph(int glyph) const {
    // fdSelect_ stays empty unless the font is CID-keyed, so other fonts get their 0 here.
    if (glyph < 0 || static_cast<size_t>(glyph) >= fdSelect_.size()) return 0;
    return fdSelect_[glyph];
}

int FoFiType1C::charsetEntry(int glyph) const {
    if (glyph < 0 || static_cast<size_t>(glyph) >= charset_.size()) return -1;
    return charset_[glyph];
}

bool FoFiType1C::readFDSelect() {
    fdSelect_.assign(static_cast<size_t>(glyphCount_), 0);
    if (topDict_.fdSelectOffset == 0) return true;
    bool ok = true;
    const int pos = topDict_.fdSelectOffset;
    const int format = getU8(pos, ok);
    if (!ok) return false;
    if (format == 0) {
        if (!checkRegion(pos + 1, glyphCount_)) return false;
        std::copy_n(data() + pos + 1, glyphCount_, fdSelect_.begin());
        return true;
    }
    if (format != 3) return true;
    // Format 3 gives a first glyph and a font dictionary byte for each range, and a closing glyph
    // number after the last. With pos 100 and two ranges, the dictionary bytes lie at 105 and 108
    // and the closing number at 109.
    const int rangeCount = getU16BE(pos + 1, ok);
    int first = getU16BE(pos + 3, ok);
    for (int i = 0; i < rangeCount && ok; ++i) {
        const int entry = pos + 5 + 3 * i;
        const int fontDict = getU8(entry, ok);
        const int next = getU16BE(entry + 1, ok);
        // Range ends that never fall and never pass glyphCount_ keep both fill iterators inside
        // fdSelect_.
        if (!ok || next < first || next > glyphCount_) return false;
        std::fill(fdSelect_.begin() + first, fdSelect_.begin() + next, static_cast<uint8_t>(fontDict));
        first = next;
    }
    return ok;
}

bool FoFiType1C::readCharset() {
    const auto predefined = [this](const uint16_t* table, size_t size) {
        // The table may be shorter than the font. Glyphs beyond it get no entry, and charsetEntry
        // answers −1 for them.
        charset_.assign(table, table + std::min(size, static_cast<size_t>(glyphCount_)));
        return true;
    };
    switch (topDict_.charsetOffset) {
        case 0:
            return predefined(kCffISOAdobeCharset, std::size(kCffISOAdobeCharset));
        case kExpertCharset:
            return predefined(kCffExpertCharset, std::size(kCffExpertCharset));
        case kExpertSubsetCharset:
            return predefined(kCffExpertSubsetCharset, std::size(kCffExpertSubsetCharset));
        default:
            return readCustomCharset(topDict_.charsetOffset);
    }
}

// Glyph 0 is .notdef; the others are filled in order from the ranges. An
// unknown format leaves them all .notdef.
bool FoFiType1C::readCustomCharset(int pos) {
    charset_.assign(static_cast<size_t>(glyphCount_), 0);
    bool ok = true;
    const int format = getU8(pos, ok);
    ++pos;
    if (format == 0) {
        for (int glyph = 1; glyph < glyphCount_ && ok; ++glyph, pos += 2) {
            charset_[glyph] = static_cast<uint16_t>(getU16BE(pos, ok));
        }
    } else if (format == 1 || format == 2) {
        const int countSize = format == 1 ? 1 : 2;
        // The ranges are not counted in the data, so reading stops once each glyph has an entry. A
        // range covers left + 1 glyphs: first 34 with left 2 gives 34, 35 and 36. One that runs
        // past the last glyph is cut.
        for (int glyph = 1; glyph < glyphCount_ && ok; pos += 2 + countSize) {
            const int first = getU16BE(pos, ok);
            const int left = format == 1 ? getU8(pos + 2, ok) : getU16BE(pos + 2, ok);
            for (int j = 0; j <= left && glyph < glyphCount_ && ok; ++j) {
                charset_[glyph++] = static_cast<uint16_t>(first + j);
            }
        }
    }
    return ok;
}

bool FoFiType1C::readEncoding() {
    // encoding_ stays null on this path, so encodingNames also answers null for a font whose first
    // operator is the synthetic base.
    if (isCIDFont() || topDict_.firstOperator == kSyntheticBaseOperator) return true;
    if (topDict_.encodingOffset == 0) {
        encoding_ = kStandardEncoding;
        return true;
    }
    if (topDict_.encodingOffset == 1) {
        encoding_ = kExpertEncoding;
        return true;
    }
    encoding_ = ownedEncoding_.data();
    return readCustomEncoding(topDict_.encodingOffset);
}

bool FoFiType1C::readCustomEncoding(int pos) {
    bool ok = true;
    const int format = getU8(pos, ok);
    const int count = getU8(pos + 1, ok);
    if (!ok) return false;
    int next = pos + 2;
    // The low seven bits choose the layout; the top bit says that supplements follow.
    if ((format & 0x7F) == 0) {
        for (int i = 0; i < count && i + 1 < glyphCount_; ++i) {
            const int code = getU8(next + i, ok);
            if (!ok || !setCodeName(code, i + 1)) return false;
        }
        // Steps over all the listed codes, even those the loop left unread for want of glyphs,
        // because the supplements come after them.
        next += count;
    } else if ((format & 0x7F) == 1) {
        int glyph = 1;
        for (int i = 0; i < count; ++i) {
            const int first = getU8(next + 2 * i, ok);
            const int left = getU8(next + 2 * i + 1, ok);
            if (!ok) return false;
            for (int j = 0; j <= left && glyph < glyphCount_; ++j, ++glyph) {
                if (!setCodeName(first + j, glyph)) return false;
            }
        }
        next += 2 * count;
    }
    if (!ok || !(format & kSupplementFlag)) return ok;
    const int supplements = getU8(next, ok);
    for (int i = 0; i < supplements && ok; ++i) {
        // A supplement is a code byte and a two-byte string identifier. It is applied last, so it
        // replaces a name the main table gave the same code.
        const int code = getU8(next + 1 + 3 * i, ok);
        const int sid = getU16BE(next + 2 + 3 * i, ok);
        if (ok && !setCodeSID(code, sid)) return false;
    }
    return ok;
}

// A code past 255 and a glyph beyond the charset are passed over.
bool FoFiType1C::setCodeName(int code, int glyph) {
    // Codes past 255 come from ranges: first 250 with left 10 runs up to 260. Answering true keeps
    // the font from being refused for them.
    if (code > 255 || static_cast<size_t>(glyph) >= charset_.size()) return true;
    return setCodeSID(code, charset_[glyph]);
}

bool FoFiType1C::setCodeSID(int code, int sid) {
    std::optional<std::string> name = readString(sid);
    if (!name) return false;
    ownedNames_[code] = std::move(name);
    // Taken after the move, when the string is in its final place. ownedNames_ is a fixed array,
    // so the pointer holds until the code is set again.
    ownedEncoding_[code] = ownedNames_[code]->c_str();
    return true;
}
