// What generating appearances needs from fonts, and the generator's entry
// for a FreeText annotation. The reader reads no fonts itself: the page
// drawing lends it the glyph widths of a form's resource fonts through
// PdfFormFontReader.
#pragma once

#include <memory>

class PdfDictionaryObject;
class PdfReferenceResolver;

// The fonts of one Font resource dictionary, as laying out field text needs
// them. Tags are resource names without the slash.
class PdfFormFonts {
public:
    virtual ~PdfFormFonts() = default;
    virtual bool hasFont(const char* tag) const = 0;
    // The advance of one byte in a font of size 1; 0.5 for a font without
    // single-byte widths.
    virtual double glyphWidth(const char* tag, unsigned char byte) const = 0;
};

class PdfFormFontReader {
public:
    virtual ~PdfFormFontReader() = default;
    virtual std::unique_ptr<PdfFormFonts> read(PdfReferenceResolver* table, const PdfDictionaryObject& fonts) const = 0;
};
