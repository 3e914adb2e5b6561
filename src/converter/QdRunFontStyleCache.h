// QdRunFontStyleCache: what a text run's properties take from its PDF font
// alone: the font names a run carries (an installed font, its substitute or
// a common family) and whether the font's name says bold or italic. Working
// them out asks the installed fonts and scans the name for style words, so a
// page parser does it once per font and copies the answer for each
// character. Fonts are told apart by their name, substitute name and flags,
// the only things the answer depends on. One cache per parser, one thread.
#pragma once

#include <string>
#include <unordered_map>

#include "docx/model/QdDocxRunProperties.h"

class GfxFont;

struct QdRunFontStyle {
    // The defaults with the font names filled in.
    QdDocxRunProperties properties;
    bool boldByName = false;
    bool italicByName = false;
};

class QdRunFontStyleCache {
public:
    const QdRunFontStyle& styleOf(const GfxFont& font);

private:
    std::unordered_map<std::string, QdRunFontStyle> styles_;
    // Reused for every lookup, so a known font allocates nothing.
    std::string key_;
};
