// Symbol and pattern dictionaries, text and halftone regions. Until their
// decoders arrive, these segments are skipped: parseSegments drops their
// data with the length check.
#include "JBIG2Stream.h"

bool JBIG2Stream::decodeSymbolDictionarySegment(uint32_t, uint32_t, const std::vector<uint32_t>&) { return true; }

void JBIG2Stream::decodeTextRegionSegment(uint32_t, bool, bool, uint32_t, const std::vector<uint32_t>&) {}

std::unique_ptr<JBIG2Bitmap> JBIG2Stream::decodeTextRegionBitmap(
    bool, bool, int32_t, int32_t, uint32_t, uint32_t, uint32_t, const JBIG2HuffmanLine*, uint32_t, JBIG2Bitmap* const*,
    int, int, bool, int, int32_t, const JBIG2HuffmanLine*, const JBIG2HuffmanLine*, const JBIG2HuffmanLine*,
    const JBIG2HuffmanLine*, const JBIG2HuffmanLine*, const JBIG2HuffmanLine*, const JBIG2HuffmanLine*,
    const JBIG2HuffmanLine*, int, const int8_t*, const int8_t*) {
    return nullptr;
}

void JBIG2Stream::decodePatternDictionarySegment(uint32_t, uint32_t) {}

void JBIG2Stream::decodeHalftoneRegionSegment(uint32_t, bool, bool, uint32_t, const std::vector<uint32_t>&) {}
