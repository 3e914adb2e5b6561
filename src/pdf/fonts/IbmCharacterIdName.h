// Glyph names that are IBM graphic character IDs, as the fonts of IBM
// document formats carry them: two letters and two digits for the character
// and "0000" for its plain form ("LA010000" a, "LA020000" A, "ND100000" 0,
// "SP110000" a full stop).
#pragma once

#include <cstdint>
#include <string_view>

// The character of such a name: the Latin letters, the digits and the common
// punctuation; 0 for any other name.
uint32_t unicodeOfIbmCharacterId(std::string_view name);
