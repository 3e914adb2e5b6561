// What the page parser measures a PDF font's text by beyond the advances
// the scanner reports: the font's own space, which tells how wide the PDF
// meant a word gap to be (the installed font that measures a run's text has
// a space of its own, often wider than the gaps a typesetter left between
// words), the size a Type 3 font draws at, and the signs of TeX's extension
// font, drawn at sizes of their own.
#pragma once

#include <string>
#include <unordered_map>

#include "pdf/fonts/GfxFont.h"
#include "pdf/fonts/GlyphNameParts.h"

struct QdPdfFontMetrics {
    // The advance of the font's space, in text space per unit of font size
    // (as the font's widths are): the width of the code that maps to U+0020
    // (code 32 first), named "space" when a simple font names its glyph. 0
    // when the font has no such code with an advance of its own.
    double spaceAdvance = 0;
    // The font's text is this many times its font size: 1 but for a Type 3
    // font whose FontMatrix draws a thousand-unit em larger than one unit of
    // text space.
    double sizeScale = 1;
    // The codes of a simple font whose glyphs are the extension font's
    // sized signs or bar pieces, with the extent each glyph is drawn at:
    // these hang from their origin, at heights the font's size does not
    // tell.
    std::unordered_map<uint32_t, GfxSignExtent> sizedSigns;
};

QdPdfFontMetrics measurePdfFont(const GfxFont& font);

// measurePdfFont, once per font of a page. A font freed during the scan may
// leave its address to another one, so an entry holds only while the
// font's object number and tag are the same.
class QdPdfFontMetricsCache {
public:
    const QdPdfFontMetrics& metricsOf(const GfxFont& font);

private:
    struct Entry {
        GfxFontRef id;
        std::string tag;
        QdPdfFontMetrics metrics;

        // The entry still holds for the font at its address.
        bool isOf(const GfxFont& font) const;
    };
    std::unordered_map<const GfxFont*, Entry> entries_;
    // The font asked about last and its entry: characters come font by font.
    // Entries stay where they are while the map grows.
    const GfxFont* lastFont_ = nullptr;
    const Entry* last_ = nullptr;
};
