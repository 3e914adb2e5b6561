// The fonts of one Font resource dictionary, one slot per entry in entry
// order; a slot is empty when its entry gave no usable font. The content
// interpreter builds one per page or form resources and looks fonts up by
// resource name.
#pragma once

#include <memory>
#include <vector>

#include "GfxFont.h"

class PdfObjectValue;

class PdfFontDictionary {
public:
    // `reference` is the Font resource dictionary's own reference, or null
    // when it was written directly; it gives identities to direct fonts.
    PdfFontDictionary(PdfReferenceResolver* table, const PdfObjectValue* reference, const PdfDictionaryObject& fonts);
    PdfFontDictionary(const PdfFontDictionary&) = delete;
    PdfFontDictionary& operator=(const PdfFontDictionary&) = delete;
    ~PdfFontDictionary();

    // The first font whose tag is the name, byte for byte; null when none.
    GfxFont* lookup(const char* tag) const;
    int count() const { return static_cast<int>(fonts_.size()); }
    // Null for an entry without a usable font.
    GfxFont* fontAt(int index) const { return fonts_[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<GfxFont>> fonts_;
};
