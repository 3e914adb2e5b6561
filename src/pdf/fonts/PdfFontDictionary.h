// The fonts of one Font resource dictionary, one slot per entry in entry
// order; a slot is empty when its entry gave no usable font. The content
// interpreter builds one per page or form resources and looks fonts up by
// resource name. Fonts of indirect font dictionaries come from the
// document's font cache when there is one; the others are built for this
// dictionary alone.
#pragma once

#include <memory>
#include <vector>

#include "pdf/fonts/GfxFont.h"

class PdfFontCache;
class PdfObjectValue;

class PdfFontDictionary {
public:
    // `reference` is the Font resource dictionary's own reference, or null
    // when it was written directly; it gives identities to direct fonts.
    // `cache` may be null.
    PdfFontDictionary(PdfReferenceResolver* table, const PdfObjectValue* reference, const PdfDictionaryObject& fonts,
                      PdfFontCache* cache = nullptr);
    PdfFontDictionary(const PdfFontDictionary&) = delete;
    PdfFontDictionary& operator=(const PdfFontDictionary&) = delete;
    ~PdfFontDictionary();

    // The first font whose tag is the name, byte for byte; null when none.
    GfxFont* lookup(const char* tag) const;
    int count() const { return static_cast<int>(fonts_.size()); }
    // Null for an entry without a usable font.
    GfxFont* fontAt(int index) const { return fonts_[static_cast<size_t>(index)].get(); }

private:
    // Shared with the cache: a font it lets go lives on while this holds it.
    std::vector<std::shared_ptr<GfxFont>> fonts_;
};
