// QdTextMeasurer: what the model asks of the installed fonts: whether a font
// is installed and how wide a text is in it. The font code installs the real
// measurer once at start-up; until then a stand-in answers that no font is
// installed and estimates widths at half an em per character.
#pragma once

#include <cstdint>

class QdTextMeasurer {
public:
    virtual ~QdTextMeasurer() = default;

    // `asRunFont`: asked for a run's own font (set) or for its substitute.
    virtual bool isFontInstalled(const char* fontName, bool asRunFont) const;
    // Width in points of the text set in the font at `size` points; 0 when
    // the size is under 1 or the text or font name is empty.
    virtual float widthOfString(const char* fontName, float size, bool bold, const char* text) const;
};

// The measurer in force; never null.
const QdTextMeasurer& currentTextMeasurer();
// Installs a measurer that lives as long as it is installed; null puts the
// stand-in back. Called while no page is being converted.
void setTextMeasurer(const QdTextMeasurer* measurer);
// Counts the installations: answers kept from a measurer hold while this
// stays the same (a measurer at the same address may answer differently).
uint64_t textMeasurerInstallation();
