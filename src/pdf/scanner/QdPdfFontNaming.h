// Font naming on set-font: the first time a font is selected, its PDF names
// are cleaned, looked up in the font book and its replacement rules, and
// CJK fonts are localised to an installed font of their script. The results
// go into the font itself: its name becomes the display name, its
// substitute name the installed font that output should use, and its style
// flags are completed.
#pragma once

#include <string>
#include <string_view>

class GfxFont;

// A PDF font name cleaned for lookups: the subset prefix up to the first '+'
// dropped, a trailing "-<digits>" (or a trailing '-') cut, '*' deleted and
// '-' made a blank. `withoutSubset`, when given, receives the name with only
// its subset prefix dropped.
std::string QdPdfCleanFontName(std::string_view name, std::string* withoutSubset = nullptr);

// Names the font unless it already has a substitute name. The PDF names are
// read up to a first NUL, each byte run in them that forms no UTF-8
// character becoming U+FFFD. Nothing is reported; a font that gets no
// substitute name is named again next time.
void QdPdfNameFont(GfxFont& font);
