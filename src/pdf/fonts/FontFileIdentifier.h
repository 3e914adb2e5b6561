// What kind of font program an embedded font file holds, decided from its
// first bytes; the font type of a PDF font follows from it.
#pragma once

#include "pdf/fonts/FoFiBase.h"
#include "pdf/fonts/StreamReader.h"

enum class FontFileKind : int {
    Type1PFA = 0,
    Type1PFB = 1,
    CFF8Bit = 2,
    CFFCID = 3,
    TrueType = 4,
    TrueTypeCollection = 5,
    OpenTypeCFF8Bit = 6,
    OpenTypeCFFCID = 7,
    Unknown = 8,
    NoMemory = 9,
};

// Reads from the source's current position, which the caller has reset.
FontFileKind identifyFontStream(FontByteSource source, void* data);
