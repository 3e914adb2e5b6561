// The standard Macintosh glyph order of TrueType fonts: the names of the
// first 258 glyphs that a font's 'post' table may take as given, and that
// the common Latin TrueType faces of Windows keep as their own glyph order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/GfxFont.h"

constexpr size_t kMacGlyphCount = 258;

// The kMacGlyphCount names, glyph 0 first.
const std::vector<std::string>& macStandardGlyphNames();

// Whether a TrueType face of this name, installed on the producer's machine,
// keeps the standard order: Arial, Times New Roman, Courier New and the
// other common Latin faces of Windows, in any of their spellings, and with a
// subset tag or style suffix. Symbol faces and Arial Unicode MS do not.
bool keepsMacGlyphOrder(std::string_view fontName);

// Unicode by CID for a font whose CIDs are glyph ids of such a face (through
// `cidToGID` when it is not empty), from the glyph names of the standard
// order. Null when no glyph is named; otherwise a new map holding one
// reference for the caller.
PdfCodeToUnicodeMap* unicodeMapFromMacGlyphOrder(const std::vector<uint32_t>& cidToGID);
