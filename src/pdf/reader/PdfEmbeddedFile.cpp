/*
 * Extracts the name and stream reference of an embedded file from its file specification, without
 * reading the stream, and decodes text strings into code units.
 */
#include "pdf/reader/PdfEmbeddedFile.h"

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocEncoding.h"

std::vector<uint32_t> PdfEmbeddedFile::decodeTextString(const PdfByteString& text) {
    std::vector<uint32_t> codes;
    const int length = text.length();
    if (length >= 2 && text.byteAt(0) == 0xFE && text.byteAt(1) == 0xFF) {
        // Surrogate pairs stay two separate units, and an odd last byte is dropped: FE FF 00 41 00
        // gives just 0x41.
        for (int i = 2; i + 1 < length; i += 2) codes.push_back(text.byteAt(i) << 8 | text.byteAt(i + 1));
    } else {
        for (int i = 0; i < length; ++i) codes.push_back(pdfDocEncodingToUnicode(text.byteAt(i)));
    }
    return codes;
}

bool PdfEmbeddedFile::fromFileSpec(const PdfObjectValue& fileSpec, const PdfObjectValue& fallbackName,
                                   PdfEmbeddedFile& out) {
    const PdfDictionaryObject* dictionary = fileSpec.dictionaryValue();
    if (!dictionary) return false;
    PdfObjectValue embedded;
    PdfObjectValue stream;
    dictionary->valueForKey("EF", embedded);
    if (const PdfDictionaryObject* files = embedded.dictionaryValue()) files->rawValueForKey("F", stream);
    // Only the object number and generation are kept, so a stream entry that is no reference
    // cannot be used. `out` is untouched on this path.
    if (!stream.isRef()) return false;

    PdfObjectValue name;
    dictionary->valueForKey("UF", name);
    if (!name.isString()) dictionary->valueForKey("F", name);
    if (!name.isString()) fallbackName.copyTo(name);
    out.name = name.isString() ? decodeTextString(*name.stringValue()) : std::vector<uint32_t>{'?'};
    out.refNumber = stream.refNumber();
    out.refGeneration = stream.refGeneration();
    return true;
}
