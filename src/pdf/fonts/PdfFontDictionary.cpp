/*
 * Turns a Font resource dictionary into a vector of fonts and searches it by tag. Each entry is
 * read twice: raw, to see whether it is a reference and so has an identity, and resolved, to get
 * the font dictionary itself. Referenced fonts go through the cache when one is given; the others
 * are built here under a reference or a made-up identity.
 */
#include "pdf/fonts/PdfFontDictionary.h"

#include <cstring>

#include "pdf/fonts/GfxFontFactory.h"
#include "pdf/fonts/PdfFontCache.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// Fonts written directly into the resource dictionary have no reference;
// these made-up identities keep them apart from each other and from real
// objects.
constexpr int kDirectFontGenerationBase = 100000;
constexpr int kDirectFontInDirectDictionary = 999999;

// With the Font dictionary at object 12, its third entry, if written directly, gets the number 2
// and the generation 100012.
int directFontGeneration(const PdfObjectValue* reference) {
    if (!reference || !reference->isRef()) return kDirectFontInDirectDictionary;
    // Wraps instead of overflowing for a hostile object number.
    return static_cast<int>(static_cast<unsigned>(reference->refNumber()) + kDirectFontGenerationBase);
}

}  // namespace

PdfFontDictionary::PdfFontDictionary(PdfReferenceResolver* table, const PdfObjectValue* reference,
                                     const PdfDictionaryObject& fonts, PdfFontCache* cache) {
    // Sized before the loop so that a skipped entry leaves a null slot and the later fonts keep
    // the index of their entry.
    fonts_.resize(static_cast<size_t>(fonts.count()));
    PdfObjectValue raw;
    PdfObjectValue resolved;
    for (int i = 0; i < fonts.count(); ++i) {
        fonts.rawValueAt(i, raw);
        fonts.valueAt(i, resolved);
        const PdfDictionaryObject* fontDict = resolved.dictionaryValue();
        if (!fontDict) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "font resource is not a dictionary");
            continue;
        }
        const PdfByteString tag(fonts.keyAt(i));
        // A direct font must not reach the cache: its identity is made up from its position and
        // names no object.
        if (raw.isRef() && cache) {
            fonts_[static_cast<size_t>(i)] = cache->font(table, tag, {raw.refNumber(), raw.refGeneration()}, *fontDict);
            continue;
        }
        const GfxFontRef id = raw.isRef() ? GfxFontRef{raw.refNumber(), raw.refGeneration()}
                                          : GfxFontRef{i, directFontGeneration(reference)};
        std::unique_ptr<GfxFont> font = createFontFromDictionary(table, tag, id, *fontDict);
        // A font that was built but is not ok is destroyed here, so lookup and fontAt never hand
        // one out.
        if (font && font->isOk()) fonts_[static_cast<size_t>(i)] = std::move(font);
    }
}

PdfFontDictionary::~PdfFontDictionary() = default;

// Empty slots are passed over, and of two equal tags the earlier entry wins. The pointer is
// borrowed: it is good while this dictionary lives.
GfxFont* PdfFontDictionary::lookup(const char* tag) const {
    for (const std::shared_ptr<GfxFont>& font : fonts_) {
        if (font && font->tag().compareToCString(tag) == 0) return font.get();
    }
    return nullptr;
}
