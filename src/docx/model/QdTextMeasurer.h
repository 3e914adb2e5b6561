// QdTextMeasurer: what the model asks of the installed fonts: whether a font
// is installed and how wide a text is in it. Whoever starts a conversion
// chooses the measurer and hands it to the output document, which hands it
// to page building and to the writing of each part. This base is the
// stand-in used where none was handed: it answers that no font is installed
// and estimates widths at half an em per character.
#pragma once

#include <cstdint>

class QdTextMeasurer {
public:
    QdTextMeasurer();
    virtual ~QdTextMeasurer() = default;
    // A measurer is handed by reference and never copied: a copy would share
    // its identity.
    QdTextMeasurer(const QdTextMeasurer&) = delete;
    QdTextMeasurer& operator=(const QdTextMeasurer&) = delete;

    // The stand-in, living as long as the process.
    static const QdTextMeasurer& standIn();

    // `asRunFont`: asked for a run's own font (set) or for its substitute.
    virtual bool isFontInstalled(const char* fontName, bool asRunFont) const;
    // Width in points of the text set in the font at `size` points, in its
    // bold or italic face as asked; 0 when the size is under 1 or the text or
    // font name is empty.
    virtual float widthOfString(const char* fontName, float size, bool bold, bool italic, const char* text) const;

    // A number no other measurer of the process had: answers kept from a
    // measurer hold while it is the one asked, even when a later one lives
    // at the same address.
    uint64_t identity() const { return identity_; }

private:
    uint64_t identity_;
};
