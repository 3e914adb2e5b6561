/*
 * Passes each request of the configuration store on to the code that answers that kind, and keeps
 * no state of its own.
 */
#include "pdf/fonts/PdfFontMapLoader.h"

#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/fonts/tables/BuiltinGlyphNames.h"

// The static is built on the first call, and the language makes that happen once even when threads
// arrive together.
const PdfFontMapLoader& PdfFontMapLoader::instance() {
    static const PdfFontMapLoader loader;
    return loader;
}

std::span<const PdfGlyphNameEntry> PdfFontMapLoader::builtinGlyphNames() const {
    // Without the leading "::" the name would find this method and call itself for ever.
    return ::builtinGlyphNames();
}

// The new map's one reference passes to the caller; null means the file could not be read.
PdfSharedMap* PdfFontMapLoader::parseCIDToUnicodeFile(const PdfByteString& file,
                                                      const PdfByteString& collection) const {
    return PdfCodeToUnicodeMap::parseCIDToUnicodeFile(file, collection);
}

PdfSharedMap* PdfFontMapLoader::parseUnicodeToUnicodeFile(const PdfByteString& file) const {
    return PdfCodeToUnicodeMap::parseUnicodeToUnicodeFile(file);
}

PdfSharedMap* PdfFontMapLoader::parseCMap(PdfCMapCache& cache, const PdfByteString& collection,
                                          const PdfByteString& name) const {
    return PdfCMap::parseForCollection(&cache, collection, name);
}
