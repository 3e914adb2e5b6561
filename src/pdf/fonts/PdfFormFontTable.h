// The glyph widths of a form's resource fonts, read through the font
// dictionary, for the reader's generated field appearances.
#pragma once

#include <memory>

#include "pdf/fonts/PdfFontDictionary.h"
#include "pdf/reader/PdfFormAppearances.h"

class PdfFormFontTable : public PdfFormFonts {
public:
    PdfFormFontTable(PdfReferenceResolver* table, const PdfDictionaryObject& fonts);

    bool hasFont(const char* tag) const override;
    double glyphWidth(const char* tag, unsigned char byte) const override;

private:
    PdfFontDictionary fonts_;
};

class PdfFormFontTableReader : public PdfFormFontReader {
public:
    std::unique_ptr<PdfFormFonts> read(PdfReferenceResolver* table, const PdfDictionaryObject& fonts) const override;
};
