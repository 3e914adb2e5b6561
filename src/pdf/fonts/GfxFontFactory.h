// Builds the font of one font dictionary: decides its type from the
// dictionary, its descriptor and the first bytes of its embedded program,
// then makes a single-byte or a CID-keyed font.
#pragma once

#include <memory>

#include "pdf/fonts/GfxFont.h"

// The caller checks isOk; null only when memory ran out while building.
std::unique_ptr<GfxFont> createFontFromDictionary(PdfReferenceResolver* table, const PdfByteString& tag, GfxFontRef id,
                                                  const PdfDictionaryObject& fontDict);

// The font type, and the reference of the embedded font file (−1 when none).
GfxFontType detectFontType(PdfReferenceResolver* table, const PdfDictionaryObject& fontDict,
                           GfxFontRef& embeddedFileRef);
