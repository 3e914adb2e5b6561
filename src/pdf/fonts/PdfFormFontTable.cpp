/*
 * Answers width questions about a form's fonts by finding the font in its own font dictionary on
 * each call.
 */
#include "pdf/fonts/PdfFormFontTable.h"

#include "pdf/fonts/Gfx8BitFont.h"

namespace {

// A composite font's widths depend on its CIDs, not on single bytes.
constexpr double kCompositeGlyphWidth = 0.5;

}  // namespace

// No cache is passed, so every font here is built for this table alone and goes away with it,
// unless it is shared elsewhere.
PdfFormFontTable::PdfFormFontTable(PdfReferenceResolver* table, const PdfDictionaryObject& fonts)
    : fonts_(table, nullptr, fonts) {}

bool PdfFormFontTable::hasFont(const char* tag) const {
    return fonts_.lookup(tag) != nullptr;
}

double PdfFormFontTable::glyphWidth(const char* tag, unsigned char byte) const {
    const GfxFont* font = fonts_.lookup(tag);
    // An unknown tag gets the same width as a composite font, so callers need not ask hasFont
    // first. The test also guards the cast below, which is valid just for fonts that are not CID
    // fonts.
    if (!font || font->isCIDFont()) return kCompositeGlyphWidth;
    return static_cast<const Gfx8BitFont*>(font)->width(byte);
}

std::unique_ptr<PdfFormFonts> PdfFormFontTableReader::read(PdfReferenceResolver* table,
                                                           const PdfDictionaryObject& fonts) const {
    return std::make_unique<PdfFormFontTable>(table, fonts);
}
