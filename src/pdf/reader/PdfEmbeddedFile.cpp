#include "PdfEmbeddedFile.h"

#include "PdfByteString.h"
#include "PdfDictionaryObject.h"

namespace {

// PDFDocEncoding where it differs from Latin-1: 0x18..0x1F and 0x80..0xA0.
constexpr uint32_t kAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr uint32_t kHighCodes[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC,
};

uint32_t pdfDocCode(uint8_t byte) {
    if (byte >= 0x18 && byte <= 0x1F) return kAccents[byte - 0x18];
    if (byte >= 0x80 && byte <= 0xA0) return kHighCodes[byte - 0x80];
    if (byte == 0x7F || byte == 0xAD) return 0;
    return byte;
}

}  // namespace

std::vector<uint32_t> PdfEmbeddedFile::decodeTextString(const PdfByteString& text) {
    std::vector<uint32_t> codes;
    const int length = text.length();
    if (length >= 2 && text.byteAt(0) == 0xFE && text.byteAt(1) == 0xFF) {
        for (int i = 2; i + 1 < length; i += 2) codes.push_back(text.byteAt(i) << 8 | text.byteAt(i + 1));
    } else {
        for (int i = 0; i < length; ++i) codes.push_back(pdfDocCode(text.byteAt(i)));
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
