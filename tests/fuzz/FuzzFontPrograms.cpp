// Embedded font programs through every reader that looks inside them: the
// kind identified from the first bytes, the Type 1 reader (name, encoding,
// matrix), the CFF reader (name, encoding, charset, glyph names, bare and
// inside an OpenType wrapper) and the TrueType cmap reader, each through the
// entry point that fonts use. Every reader is tried on every input: each
// refuses what is not its kind at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "pdf/fonts/EmbeddedFontUnicode.h"
#include "pdf/fonts/FoFiType1.h"
#include "pdf/fonts/FoFiType1C.h"
#include "pdf/fonts/FontFileIdentifier.h"
#include "pdf/fonts/PdfCodeToUnicodeMap.h"

namespace {

struct ByteCursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

int nextByte(void* source) {
    auto* cursor = static_cast<ByteCursor*>(source);
    return cursor->at < cursor->size ? cursor->data[cursor->at++] : -1;
}

void readType1(const uint8_t* data, int length) {
    const std::unique_ptr<FoFiType1> type1 = FoFiType1::fromBytes(data, length);
    if (!type1) return;
    type1->fontName();
    type1->encodingNames();
    type1->fontMatrix();
}

void readCff(const uint8_t* data, int length) {
    const std::unique_ptr<FoFiType1C> cff = FoFiType1C::fromBytes(data, length);
    if (!cff) return;
    cff->fontName();
    cff->encodingNames();
}

// Glyph names or the cmap, as a CID font without a usable ToUnicode reads
// them; the CID-to-GID table maps a few CIDs crosswise.
void readUnicode(const std::vector<uint8_t>& program, GfxFontType type) {
    static const std::vector<uint32_t> cidToGID = {0, 3, 2, 1, 70000, 5};
    for (const std::vector<uint32_t>& table : {std::vector<uint32_t>(), cidToGID}) {
        if (PdfCodeToUnicodeMap* map = unicodeMapFromFontProgram(program, type, table)) map->release();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(kMaxFontFileSize)) return 0;
    fuzz::setUpReader();
    ByteCursor cursor{data, size};
    identifyFontStream(&nextByte, &cursor);
    const int length = static_cast<int>(size);
    readType1(data, length);
    readCff(data, length);
    const std::vector<uint8_t> program(data, data + size);
    readUnicode(program, GfxFontType::CIDType0C);
    readUnicode(program, GfxFontType::CIDType2);
    return 0;
}
