// CMap programs as fonts meet them: an embedded Encoding CMap stream (with
// usecmap reaching the predefined CMaps the build exports) that then decodes
// the input itself as a string, and ToUnicode text for single-byte and CID
// fonts, merged into a map that already holds mappings, then walked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "pdf/fonts/PdfCMap.h"
#include "pdf/fonts/PdfCodeToUnicodeMap.h"
#include "pdf/reader/PdfByteString.h"

namespace {

// Codes decoded per input, so that a long input stays quick.
constexpr int kMaxCodesRead = 4096;

void readEmbeddedCMap(const uint8_t* data, size_t size) {
    PdfObjectValue stream;
    stream.initWithStream(fuzz::streamOver(data, size));
    PdfCMap* cmap = PdfCMap::parseFromValue(PdfByteString("Adobe-Japan1"), stream);
    if (!cmap) return;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    for (int at = 0, codes = 0; at < length && codes < kMaxCodesRead; ++codes) {
        const PdfCMapCode code = cmap->readCode(text + at, length - at);
        at += std::max(code.length, 1);
    }
    cmap->release();
}

void lookUpEveryMapping(const PdfCodeToUnicodeMap& map) {
    uint32_t units[PdfCodeToUnicodeMap::kMaxUnitsPerCode];
    map.forEachMapping([&](uint32_t code, std::span<const uint32_t>) {
        map.unicodeForCode(code, units, PdfCodeToUnicodeMap::kMaxUnitsPerCode);
    });
}

void readToUnicode(const uint8_t* data, size_t size) {
    const PdfByteString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    for (const int codeWidth : {8, 16}) {
        PdfCodeToUnicodeMap* map = PdfCodeToUnicodeMap::initWithToUnicodeText(text, codeWidth);
        lookUpEveryMapping(*map);
        PdfCodeToUnicodeMap* copy = map->copy();
        copy->mergeToUnicodeText(text, codeWidth);
        lookUpEveryMapping(*copy);
        copy->release();
        map->release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(PdfCMap::kMaxEmbeddedTextLength)) return 0;
    fuzz::setUpReader();
    readEmbeddedCMap(data, size);
    readToUnicode(data, size);
    return 0;
}
