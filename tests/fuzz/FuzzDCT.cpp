// The JPEG decoder over arbitrary data. The first byte picks the
// ColorTransform parameter (the decoder's own choice, 0 or 1); the rest is
// the stream's data. The image is read byte by byte, then again from its
// start in blocks, as the image reader and the interpreter each do.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "FuzzSupport.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace {

// Larger inputs only make slower runs of the same code.
constexpr size_t kMaxInput = 1 << 18;
// A few hundred bytes of header may rightly ask for a picture of many
// megabytes: reading all of it would only spend the run's time.
constexpr size_t kDecodedBytesRead = 1 << 20;

PdfObjectValue parametersFor(uint8_t selector) {
    PdfObjectValue parameters;
    if (selector % 3 == 0) {
        parameters.initNull();
        return parameters;
    }
    parameters.initDictionary(nullptr);
    PdfObjectValue transform;
    transform.initInteger(selector % 3 - 1);
    parameters.dictionaryValue()->addEntry("ColorTransform", std::move(transform));
    return parameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    fuzz::setUpReader();
    std::unique_ptr<MemStream> source = fuzz::streamOver(data + 1, size - 1);
    Stream* base = source.get();
    try {
        std::unique_ptr<Stream> decoder =
            Stream::createFilter(base, "DCTDecode", std::move(source), parametersFor(data[0]));
        fuzz::drain(*decoder, kDecodedBytesRead);
        fuzz::drainBlocks(*decoder, kDecodedBytesRead);
    } catch (const std::bad_alloc&) {
        // An image too large to hold is refused this way.
    }
    return 0;
}
