// The characters of a glyph name that the glyph-name table does not know
// whole but that is made of names it knows, the way font makers name the
// glyphs of their OpenType fonts: everything from the first period on marks a
// variant of the same characters ("a.sc", "one.oldstyle", "uni0628.medi"),
// and underscores join the names of a ligature's parts ("f_f_i", "T_h").
#pragma once

#include <cstdint>
#include <optional>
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
// stand over a whole formula, not in its line. The pieces that build a bar
// ("vextendsingle", "vextenddouble") are the bar's character.
uint32_t unicodeOfSizedSignName(std::string_view name, const GlobalParams& params);

// How far a sized sign's glyph reaches above and below its origin, in ems,
// and whether it is an operator (a sum, an integral), which takes limits.
struct GfxSignExtent {
    double top = 0;
    double bottom = 0;
    bool isOperator = false;
};

// The extent of a sign that unicodeOfSizedSignName reads, or nothing. The
// extension font hangs each sign from its origin, for the typesetter
// centres it on the formula's axis by its whole height: a delimiter stands
// a hair above the origin and reaches down to its size's height, an
// operator reaches down from the origin, an integral twice as far as the
// other operators in display style, a bar's piece 0.6 em.
std::optional<GfxSignExtent> extentOfSizedSignName(std::string_view name, const GlobalParams& params);
