// The font code's side of the configuration store: the built-in glyph names
// and the parsers of the cidToUnicode, unicodeToUnicode and CMap files the
// store names. The maps it answers are PdfCodeToUnicodeMap and PdfCMap.
#pragma once

#include "pdf/reader/PdfMapLoader.h"

class PdfFontMapLoader : public PdfMapLoader {
public:
    // The one loader the converter hands to QdPdfInitializeGlobalParams.
    static const PdfFontMapLoader& instance();

    std::span<const PdfGlyphNameEntry> builtinGlyphNames() const override;
    PdfSharedMap* parseCIDToUnicodeFile(const PdfByteString& file, const PdfByteString& collection) const override;
    PdfSharedMap* parseUnicodeToUnicodeFile(const PdfByteString& file) const override;
    PdfSharedMap* parseCMap(PdfCMapCache& cache, const PdfByteString& collection,
                            const PdfByteString& name) const override;
};
