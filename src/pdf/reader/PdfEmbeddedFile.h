// A file embedded in a document: its name and the reference to its stream,
// as the catalog finds them in the EmbeddedFiles name tree and in file
// attachment annotations.
#pragma once

#include <cstdint>
#include <vector>

class PdfByteString;
class PdfObjectValue;

struct PdfEmbeddedFile {
    // Code units: UTF-16 for names marked FE FF, else Unicode values of
    // PDFDocEncoding.
    std::vector<uint32_t> name;
    int refNumber = 0;
    int refGeneration = 0;

    int nameLength() const { return static_cast<int>(name.size()); }

    // The file that a file fileSpec dictionary embeds; false when it
    // embeds none. Its name is UF, else F, else `fallbackName` when that is a
    // String, else "?".
    static bool fromFileSpec(const PdfObjectValue& fileSpec, const PdfObjectValue& fallbackName, PdfEmbeddedFile& out);
    // A text string of the file format: UTF-16BE after the FE FF mark, else
    // PDFDocEncoding (whose undefined codes give 0).
    static std::vector<uint32_t> decodeTextString(const PdfByteString& text);
};
