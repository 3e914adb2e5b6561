// The Unicode values an embedded font program gives its own glyphs, keyed
// by CID: for a CID font whose collection the reader has no map for and
// that has no usable ToUnicode stream, this is the last source of its text.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/fonts/GfxFont.h"

// From the program's Unicode cmap (TrueType and OpenType programs), else its
// glyph names (a CFF program that is not CID-keyed). A glyph's CID is its
// index in the CID-to-GID table when there is one, its charset entry in a
// CID-keyed CFF program, and the glyph itself otherwise. Null when the
// program gives no value at all; otherwise a new map holding one reference
// for the caller.
PdfCodeToUnicodeMap* unicodeMapFromFontProgram(const std::vector<uint8_t>& program, GfxFontType type,
                                               const std::vector<uint32_t>& cidToGID);
