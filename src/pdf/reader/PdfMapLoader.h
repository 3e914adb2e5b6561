// What the configuration store needs from the font code: the built-in glyph
// names and the parsers of the map files that the configuration names. The
// store keeps and shares what these give; it knows the maps only as
// PdfSharedMap, and the font code casts them back to its own classes.
#pragma once

#include <cstdint>
#include <span>

class PdfByteString;
class PdfCMapCache;
class PdfSharedMap;

struct PdfGlyphNameEntry {
    uint32_t unicode;
    const char* name;
};

// The defaults give nothing: a store without font code has no built-in glyph
// names and finds no maps.
class PdfMapLoader {
public:
    virtual ~PdfMapLoader() = default;

    // Added in this order to the store's glyph-name table when it is built,
    // before the configuration file's "nameToUnicode" files.
    virtual std::span<const PdfGlyphNameEntry> builtinGlyphNames() const { return {}; }

    // Each parser answers a new map holding one reference for the caller, or
    // null after reporting why. The two code-to-Unicode parsers run under the
    // store's main lock and must not ask the store for CMaps.
    virtual PdfSharedMap* parseCIDToUnicodeFile(const PdfByteString& /*file*/,
                                                const PdfByteString& /*collection*/) const {
        return nullptr;
    }
    virtual PdfSharedMap* parseUnicodeToUnicodeFile(const PdfByteString& /*file*/) const { return nullptr; }

    // A named CMap: a file found with GlobalParams::findCMapFile, or an
    // identity CMap. Runs under the store's CMap lock; the CMaps it inherits
    // with usecmap are taken from `cache`.
    virtual PdfSharedMap* parseCMap(PdfCMapCache& /*cache*/, const PdfByteString& /*collection*/,
                                    const PdfByteString& /*name*/) const {
        return nullptr;
    }
};
