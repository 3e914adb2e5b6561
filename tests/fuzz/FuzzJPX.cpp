// The JPEG 2000 decoder over arbitrary data (a JP2 file or a bare
// codestream). The image is read byte by byte, then again from its start in
// blocks; the bit depth and colour space it reports are asked for as the
// interpreter asks before reading the image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "FuzzSupport.h"
#include "pdf/reader/Stream.h"

namespace {

// The whole image is decoded at restart: larger inputs only make slower
// runs of the same code.
constexpr size_t kMaxInput = 1 << 18;
constexpr size_t kDecodedBytesRead = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    fuzz::setUpReader();
    std::unique_ptr<MemStream> source = fuzz::streamOver(data, size);
    Stream* base = source.get();
    try {
        std::unique_ptr<Stream> decoder = Stream::createFilter(base, "JPXDecode", std::move(source), fuzz::nullValue());
        fuzz::drain(*decoder, kDecodedBytesRead);
        int bitsPerComponent = 0;
        int colorSpaceMode = 0;
        decoder->imageParameters(bitsPerComponent, colorSpaceMode);
        fuzz::drainBlocks(*decoder, kDecodedBytesRead);
    } catch (const std::bad_alloc&) {
        // An image too large to hold is refused this way.
    }
    return 0;
}
