// QdRunFontStyleCache: what a text run's properties take from its PDF font
// alone: the font names a run carries (an installed font, its substitute or
// a common family) and whether the font's name says bold or italic. Working
// them out asks the measurer which fonts are installed and scans the name
// for style words, so a page parser does it once per font and copies the
// answer for each character. Fonts are told apart by their name, substitute name and flags,
// the only things the answer depends on. One cache per parser, one thread.
#pragma once

#include <string>
#include <unordered_map>

#include "docx/model/QdDocxRunProperties.h"

class GfxFont;
class QdTextMeasurer;

struct QdRunFontStyle {
    // The defaults with the font names filled in.
    QdDocxRunProperties properties;
    bool boldByName = false;
    bool italicByName = false;
};

class QdRunFontStyleCache {
public:
    // Borrows the measurer, which must outlive the cache.
    explicit QdRunFontStyleCache(const QdTextMeasurer& measurer) : measurer_(measurer) {}

    const QdRunFontStyle& styleOf(const GfxFont& font);

private:
    const QdTextMeasurer& measurer_;
    std::unordered_map<std::string, QdRunFontStyle> styles_;
    // Reused for every lookup, so a known font allocates nothing.
    std::string key_;
};
