/*
 * Builds a CID-to-Unicode map from what an embedded font program says about its glyphs.
 * readProgram collects a Unicode value per glyph and, for a CID-keyed CFF program, a CID per
 * glyph. unicodeMapFromFontProgram then joins them, choosing one of three routes between CID and
 * glyph. A parser that rejects its bytes adds nothing to the tables, and a join that maps nothing
 * ends in null.
 */
#include "pdf/fonts/EmbeddedFontUnicode.h"

#include <memory>
#include <optional>
#include <string>

#include "pdf/fonts/FoFiTrueType.h"
#include "pdf/fonts/FoFiType1C.h"
#include "pdf/fonts/GlyphNameParts.h"
#include "pdf/reader/GlobalParams.h"

namespace {

// What the program says about its glyphs.
struct ProgramGlyphs {
    // Unicode by glyph; 0 for none.
    std::vector<uint32_t> unicode;
    // CID by glyph, for a CID-keyed CFF program; empty otherwise.
    std::vector<uint32_t> cids;
};

uint32_t unicodeOfGlyphName(const std::string& name) {
    const GlobalParams& params = *globalParams();
    if (const uint32_t value = params.unicodeForGlyphName(name)) return value;
    // The table has one slot per glyph, so a name whose parts give several values, or none, counts
    // as having no Unicode.
    const std::vector<uint32_t> parts = unicodeOfGlyphNameParts(name, params);
    return parts.size() == 1 ? parts[0] : 0;
}

void readCff(const uint8_t* data, int length, ProgramGlyphs& glyphs) {
    const std::unique_ptr<FoFiType1C> cff = FoFiType1C::fromBytes(data, length);
    if (!cff) return;
    const int count = std::min(cff->glyphCount(), FoFiTrueType::kMaxGlyphs);
    if (cff->isCIDFont()) {
        glyphs.cids.resize(static_cast<size_t>(count));
        for (int glyph = 0; glyph < count; ++glyph) {
            const int cid = cff->charsetEntry(glyph);
            // Keeps a negative answer from being cast to a huge CID.
            glyphs.cids[glyph] = cid > 0 ? static_cast<uint32_t>(cid) : 0;
        }
        // Names are not consulted for a CID-keyed program: its Unicode can come only from the cmap
        // of a surrounding sfnt file, and a bare one yields no map.
        return;
    }
    // Values from the cmap take precedence; glyph names serve only when it gave none.
    if (!glyphs.unicode.empty()) return;
    glyphs.unicode.resize(static_cast<size_t>(count));
    for (int glyph = 0; glyph < count; ++glyph) {
        if (const std::optional<std::string> name = cff->glyphName(glyph))
            glyphs.unicode[glyph] = unicodeOfGlyphName(*name);
    }
}

ProgramGlyphs readProgram(const std::vector<uint8_t>& program, GfxFontType type) {
    ProgramGlyphs glyphs;
    const int length = static_cast<int>(std::min<size_t>(program.size(), kMaxFontFileSize));
    if (type == GfxFontType::CIDType0C) {
        readCff(program.data(), length, glyphs);
        return glyphs;
    }
    const std::unique_ptr<FoFiTrueType> sfnt = FoFiTrueType::fromBytes(program.data(), length);
    if (!sfnt) return glyphs;
    glyphs.unicode = sfnt->unicodeByGlyph();
    int cffPos = 0;
    int cffLength = 0;
    // findTable reports only tables that lie inside the data, so this pointer and length stay
    // within `program`.
    if (sfnt->findTable("CFF ", cffPos, cffLength)) readCff(program.data() + cffPos, cffLength, glyphs);
    return glyphs;
}

uint32_t unicodeOfGlyph(const ProgramGlyphs& glyphs, uint32_t glyph) {
    // A CID-to-GID table may name glyphs beyond those the program described.
    return glyph < glyphs.unicode.size() ? glyphs.unicode[glyph] : 0;
}

}  // namespace

PdfCodeToUnicodeMap* unicodeMapFromFontProgram(const std::vector<uint8_t>& program, GfxFontType type,
                                               const std::vector<uint32_t>& cidToGID) {
    const ProgramGlyphs glyphs = readProgram(program, type);
    const std::array<uint32_t, 256> none{};
    GfxUnicodeMapRef map(PdfCodeToUnicodeMap::initWithCodeTable(none));
    bool mapped = false;
    const auto set = [&](uint32_t cid, uint32_t unicode) {
        // Skipped pairs do not set `mapped`, which decides at the end whether there is a map to
        // return.
        if (unicode == 0 || cid >= PdfCodeToUnicodeMap::kMaxTableLength) return;
        map->setUnicodeForCode(cid, &unicode, 1);
        mapped = true;
    };
    // The program's own charset wins over `cidToGID`. If glyph 5 has charset entry 120 and Unicode
    // 0x41, CID 120 maps to "A".
    if (!glyphs.cids.empty()) {
        for (uint32_t glyph = 0; glyph < glyphs.cids.size(); ++glyph)
            set(glyphs.cids[glyph], unicodeOfGlyph(glyphs, glyph));
    } else if (!cidToGID.empty()) {
        for (uint32_t cid = 0; cid < cidToGID.size(); ++cid) set(cid, unicodeOfGlyph(glyphs, cidToGID[cid]));
    } else {
        for (uint32_t glyph = 0; glyph < glyphs.unicode.size(); ++glyph) set(glyph, glyphs.unicode[glyph]);
    }
    return mapped ? map.release() : nullptr;
}
