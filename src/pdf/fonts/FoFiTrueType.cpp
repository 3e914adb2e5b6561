/*
 * Reads the table directory of a TrueType or OpenType file and inverts its cmap into Unicode by
 * glyph. fromBytes must accept the directory before findTable has anything to search.
 * unicodeByGlyph locates the cmap, picks the best Unicode subtable and runs the reader for its
 * format, which feeds code and glyph pairs to a GlyphUnicode. Reads share an `ok` flag that stays
 * false after a failure, so several reads can be followed by one check.
 */
#include "pdf/fonts/FoFiTrueType.h"

#include <algorithm>

namespace {

// Packs four characters as the file stores them: "cmap" is 0x636D6170. Shorter names need their
// padding, as in "CFF ". The inner casts keep a negative char from spreading its sign bits.
uint32_t tagValue(const char* tag) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(tag[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(tag[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(tag[2])) << 8) | static_cast<uint8_t>(tag[3]);
}

// Bounds the tables of a directory; real fonts have a few dozen.
constexpr int kMaxTables = 512;
constexpr int kMaxSubtables = 256;
constexpr uint32_t kNoCode = 0xFFFF;

// How much a (platform, encoding) subtable is preferred; 0 for one that does
// not map Unicode.
int unicodeRank(int platform, int encoding) {
    // Subtables that can reach beyond U+FFFF come first, then the Windows one limited to 16-bit
    // codes, then the remaining Unicode-platform encodings.
    if (platform == 3 && encoding == 10) return 4;
    if (platform == 0 && (encoding == 4 || encoding == 6)) return 3;
    if (platform == 3 && encoding == 1) return 2;
    return platform == 0 ? 1 : 0;
}

// Keeps the lowest code that reaches each glyph; glyph 0 draws nothing.
class GlyphUnicode {
public:
    explicit GlyphUnicode(std::vector<uint32_t>& unicode) : unicode_(unicode) {}

    // False once the walk has visited as many codes as it may.
    bool add(uint32_t code, uint32_t glyph) {
        // Counts ignored pairs as well, so vast ranges that lead to glyph 0 also come to an end.
        if (++visited_ > FoFiTrueType::kMaxMappedCodes) return false;
        if (glyph == 0 || glyph >= static_cast<uint32_t>(FoFiTrueType::kMaxGlyphs) || code == 0) return true;
        // The table grows only as far as the highest glyph seen, so callers must treat glyphs past
        // its end as unmapped.
        if (unicode_.size() <= glyph) unicode_.resize(glyph + 1, 0);
        // With codes 0x20 and 0xA0 both on glyph 3, 0x20 stays whatever the order.
        if (unicode_[glyph] == 0 || code < unicode_[glyph]) unicode_[glyph] = code;
        return true;
    }

private:
    std::vector<uint32_t>& unicode_;
    uint32_t visited_ = 0;
};

}  // namespace

std::unique_ptr<FoFiTrueType> FoFiTrueType::fromBytes(const uint8_t* bytes, int length) {
    std::unique_ptr<FoFiTrueType> font(new FoFiTrueType(bytes, length));
    if (!font->readDirectory()) return nullptr;
    return font;
}

bool FoFiTrueType::readDirectory() {
    bool ok = true;
    int start = 0;
    // A collection begins with a tag, a version and a font count of 4 bytes each, so the offset of
    // its first font is at byte 12. Only that font is read.
    if (getUVarBE(0, 4, ok) == tagValue("ttcf")) {
        const uint32_t first = getUVarBE(12, 4, ok);
        if (!ok || first > static_cast<uint32_t>(length())) return false;
        start = static_cast<int>(first);
    }
    const int count = getU16BE(start + 4, ok);
    if (!ok || count > kMaxTables) return false;
    for (int i = 0; i < count; ++i) {
        // Records of 16 bytes follow the 12-byte header: tag, checksum, offset and length. The
        // checksum is not read.
        const int record = start + 12 + 16 * i;
        const uint32_t tag = getUVarBE(record, 4, ok);
        const uint32_t offset = getUVarBE(record + 8, 4, ok);
        const uint32_t size = getUVarBE(record + 12, 4, ok);
        if (!ok) return false;
        // Drops just this table and keeps the others. It also ensures that both numbers fit an
        // int; whether their sum stays inside the data is left to findTable.
        if (offset > static_cast<uint32_t>(length()) || size > static_cast<uint32_t>(length())) continue;
        tables_.push_back({tag, static_cast<int>(offset), static_cast<int>(size)});
    }
    return !tables_.empty();
}

bool FoFiTrueType::findTable(const char* tag, int& pos, int& tableLength) const {
    const uint32_t wanted = tagValue(tag);
    for (const Table& table : tables_) {
        // When a tag occurs twice, the first entry whose region is valid wins.
        if (table.tag != wanted || !checkRegion(table.pos, table.length)) continue;
        pos = table.pos;
        tableLength = table.length;
        return true;
    }
    return false;
}

std::vector<uint32_t> FoFiTrueType::unicodeByGlyph() const {
    std::vector<uint32_t> unicode;
    int cmapPos = 0;
    int cmapLength = 0;
    if (!findTable("cmap", cmapPos, cmapLength)) return unicode;
    const int subtable = findUnicodeSubtable(cmapPos, cmapLength);
    if (subtable < 0) return unicode;
    bool ok = true;
    // findUnicodeSubtable has already read this field successfully, so the 0 of a failed read
    // cannot be mistaken for format 0 here.
    switch (getU16BE(subtable, ok)) {
        case 0:
            readFormat0(subtable, unicode);
            break;
        case 4:
            readFormat4(subtable, unicode);
            break;
        case 6:
            readFormat6(subtable, unicode);
            break;
        case 12:
            readFormat12(subtable, unicode);
            break;
        default:
            break;
    }
    return unicode;
}

int FoFiTrueType::findUnicodeSubtable(int cmapPos, int cmapLength) const {
    bool ok = true;
    const int count = std::min(getU16BE(cmapPos + 2, ok), kMaxSubtables);
    int best = -1;
    int bestRank = 0;
    for (int i = 0; ok && i < count; ++i) {
        const int record = cmapPos + 4 + 8 * i;
        const int rank = unicodeRank(getU16BE(record, ok), getU16BE(record + 2, ok));
        const uint32_t offset = getUVarBE(record + 4, 4, ok);
        // Among equal ranks the first subtable stays. If the record itself could not be read, `ok`
        // remains false and ends the loop.
        if (!ok || rank <= bestRank || offset >= static_cast<uint32_t>(cmapLength)) continue;
        const int pos = cmapPos + static_cast<int>(offset);
        const int format = getU16BE(pos, ok);
        if (ok && (format == 0 || format == 4 || format == 6 || format == 12)) {
            best = pos;
            bestRank = rank;
        }
        // An unreadable subtable rules out only itself; without the reset the search would stop
        // before later records.
        ok = true;
    }
    return best;
}

void FoFiTrueType::readFormat0(int pos, std::vector<uint32_t>& unicode) const {
    GlyphUnicode glyphs(unicode);
    bool ok = true;
    for (uint32_t code = 0; code < 256; ++code) {
        // The glyph bytes follow three 16-bit fields: format, length and language.
        const int glyph = getU8(pos + 6 + static_cast<int>(code), ok);
        if (!ok) return;
        glyphs.add(code, static_cast<uint32_t>(glyph));
    }
}

void FoFiTrueType::readFormat4(int pos, std::vector<uint32_t>& unicode) const {
    GlyphUnicode glyphs(unicode);
    bool ok = true;
    // The file stores twice the segment count.
    const int segments = getU16BE(pos + 6, ok) / 2;
    const int ends = pos + 14;
    // The extra 2 skips a padding field after the end codes. With two segments and pos 100, the
    // four arrays start at 114, 120, 124 and 128.
    const int starts = ends + 2 * segments + 2;
    const int deltas = starts + 2 * segments;
    const int rangeOffsets = deltas + 2 * segments;
    for (int i = 0; ok && i < segments; ++i) {
        const uint32_t end = static_cast<uint32_t>(getU16BE(ends + 2 * i, ok));
        const uint32_t start = static_cast<uint32_t>(getU16BE(starts + 2 * i, ok));
        const uint32_t delta = static_cast<uint32_t>(getU16BE(deltas + 2 * i, ok));
        const int rangeOffset = getU16BE(rangeOffsets + 2 * i, ok);
        if (!ok) return;
        // 0xFFFF marks the closing segment and is no character. A segment whose start lies above
        // its end yields nothing.
        for (uint32_t code = start; code <= end && code != kNoCode; ++code) {
            uint32_t glyph = 0;
            if (rangeOffset == 0) {
                // The delta works modulo 65536: code 0x41 with delta 0xFFE0 gives 0x10021, cut to
                // glyph 0x21.
                glyph = (code + delta) & 0xFFFF;
            } else {
                // A separate flag, so that a position outside the data leaves just this code
                // unmapped and the walk goes on.
                bool found = true;
                // The offset counts from its own entry in the array. With rangeOffsets 128, i 0,
                // rangeOffset 4 and the fourth code of the segment, the glyph is at 128 + 4 + 6 =
                // 138.
                const int at = rangeOffsets + 2 * i + rangeOffset + 2 * static_cast<int>(code - start);
                const uint32_t stored = static_cast<uint32_t>(getU16BE(at, found));
                // A stored 0 means no glyph, so the delta must not be added to it.
                if (found && stored != 0) glyph = (stored + delta) & 0xFFFF;
            }
            if (!glyphs.add(code, glyph)) return;
        }
    }
}

void FoFiTrueType::readFormat6(int pos, std::vector<uint32_t>& unicode) const {
    GlyphUnicode glyphs(unicode);
    bool ok = true;
    const uint32_t first = static_cast<uint32_t>(getU16BE(pos + 6, ok));
    const int count = getU16BE(pos + 8, ok);
    for (int i = 0; ok && i < count; ++i) {
        // A dense array: entry i belongs to code first + i. If the data ends early, the pairs
        // added so far remain.
        const int glyph = getU16BE(pos + 10 + 2 * i, ok);
        if (ok && !glyphs.add(first + static_cast<uint32_t>(i), static_cast<uint32_t>(glyph))) return;
    }
}

void FoFiTrueType::readFormat12(int pos, std::vector<uint32_t>& unicode) const {
    GlyphUnicode glyphs(unicode);
    bool ok = true;
    // A group takes 12 bytes, so no more of them fit in the data.
    const uint32_t groups = std::min(getUVarBE(pos + 12, 4, ok), static_cast<uint32_t>(length() / 12));
    for (uint32_t i = 0; ok && i < groups; ++i) {
        const int group = pos + 16 + 12 * static_cast<int>(i);
        const uint32_t start = getUVarBE(group, 4, ok);
        const uint32_t end = getUVarBE(group + 4, 4, ok);
        const uint32_t firstGlyph = getUVarBE(group + 8, 4, ok);
        // The bound on `end` keeps the loop below from wrapping past the largest 32-bit value. A
        // bad group ends the walk, but earlier groups keep their mappings.
        if (!ok || start > end || end >= kMaxMappedCodes) return;
        for (uint32_t code = start; code <= end; ++code) {
            // Glyphs run in step with the codes: with start 0x30 and firstGlyph 19, code 0x35 is
            // glyph 24.
            if (!glyphs.add(code, firstGlyph + (code - start))) return;
        }
    }
}
