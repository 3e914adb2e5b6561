// The characters of a glyph name that the glyph-name table does not know
// whole but that is made of names it knows, the way font makers name the
// glyphs of their OpenType fonts: everything from the first period on marks a
// variant of the same characters ("a.sc", "one.oldstyle", "uni0628.medi"),
// and underscores join the names of a ligature's parts ("f_f_i", "T_h").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class GlobalParams;

// One value per part, each from the glyph-name table or spelled as "uniXXXX"
// or "uXXXX" to "uXXXXXX"; empty for a name without a period or underscore,
// with a part that none of these gives, or with more than eight parts.
std::vector<uint32_t> unicodeOfGlyphNameParts(std::string_view name, const GlobalParams& params);

// TeX's extension font names each size of a sign by the sign and the size
// ("parenleftBig", "summationdisplay"): the sign's character from the
// glyph-name table, or 0. Wide accents ("tildewide") stay unread: they
// stand over a whole formula, not in its line.
uint32_t unicodeOfSizedSignName(std::string_view name, const GlobalParams& params);
