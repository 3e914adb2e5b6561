// The JBIG2 decoder over arbitrary data: the segments of an embedded
// stream's page, with or without a globals stream. The first byte chooses:
// when odd, bytes 1-2 (big-endian) give the length of the globals that
// follow, and the rest is the page's data; when even, all that follows is
// the page's data. The image is read byte by byte, then again from its start
// in blocks, which decodes the globals and the page afresh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "FuzzSupport.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace {

// The page is decoded at restart: larger inputs only make slower runs of the
// same code.
constexpr size_t kMaxInput = 1 << 18;
// A few header bytes may rightly ask for a page of many megabytes.
constexpr size_t kDecodedBytesRead = 1 << 20;
constexpr size_t kGlobalsHeaderSize = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    fuzz::setUpReader();
    PdfObjectValue parameters = fuzz::nullValue();
    size_t pageStart = 1;
    if (data[0] & 1) {
        if (size < kGlobalsHeaderSize) return 0;
        const size_t globalsLength = std::min<size_t>(data[1] << 8 | data[2], size - kGlobalsHeaderSize);
        PdfObjectValue globals;
        globals.initWithStream(fuzz::streamOver(data + kGlobalsHeaderSize, globalsLength));
        parameters.initDictionary(nullptr);
        parameters.dictionaryValue()->addEntry("JBIG2Globals", std::move(globals));
        pageStart = kGlobalsHeaderSize + globalsLength;
    }
    std::unique_ptr<MemStream> source = fuzz::streamOver(data + pageStart, size - pageStart);
    Stream* base = source.get();
    try {
        std::unique_ptr<Stream> decoder =
            Stream::createFilter(base, "JBIG2Decode", std::move(source), std::move(parameters));
        fuzz::drain(*decoder, kDecodedBytesRead);
        fuzz::drainBlocks(*decoder, kDecodedBytesRead);
    } catch (const std::bad_alloc&) {
        // A page too large to hold is refused this way.
    }
    return 0;
}
