// The fax decoder over arbitrary data. Six header bytes choose the
// parameters, the rest is the stream's data:
//
//   byte 0     K (bits 0-1: 0, -1, 1, 4), EncodedByteAlign (bit 2),
//              EndOfLine (bit 3), EndOfBlock (bit 4), BlackIs1 (bit 5),
//              whether Rows is given (bit 6)
//   byte 1     Columns: an index into kColumns, or any larger value for the
//              width in bytes 2-3
//   bytes 2-3  that width, big-endian
//   bytes 4-5  Rows, big-endian
//
// The widths listed are the ones whose rows end on and off a byte, the
// narrowest, and the usual fax widths. The image is read byte by byte, then
// again from its start in blocks, as the image reader and the interpreter
// each do.
#include <array>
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
// A few bytes may rightly stand for many rows of a wide page.
constexpr size_t kDecodedBytesRead = 1 << 20;
constexpr size_t kHeaderSize = 6;

constexpr std::array<int, 4> kK = {0, -1, 1, 4};
constexpr std::array<int, 12> kColumns = {1, 7, 8, 9, 15, 16, 17, 64, 100, 1728, 2048, 2481};

void addInteger(PdfObjectValue& parameters, const char* key, int value) {
    PdfObjectValue entry;
    entry.initInteger(value);
    parameters.dictionaryValue()->addEntry(key, std::move(entry));
}

void addBoolean(PdfObjectValue& parameters, const char* key, bool value) {
    PdfObjectValue entry;
    entry.initBoolean(value);
    parameters.dictionaryValue()->addEntry(key, std::move(entry));
}

PdfObjectValue parametersFor(const uint8_t* header) {
    const uint8_t flags = header[0];
    PdfObjectValue parameters;
    parameters.initDictionary(nullptr);
    addInteger(parameters, "K", kK[flags & 3]);
    addBoolean(parameters, "EncodedByteAlign", flags & 4);
    addBoolean(parameters, "EndOfLine", flags & 8);
    addBoolean(parameters, "EndOfBlock", flags & 16);
    addBoolean(parameters, "BlackIs1", flags & 32);
    addInteger(parameters, "Columns", header[1] < kColumns.size() ? kColumns[header[1]] : header[2] << 8 | header[3]);
    if (flags & 64) addInteger(parameters, "Rows", header[4] << 8 | header[5]);
    return parameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderSize || size > kMaxInput) return 0;
    fuzz::setUpReader();
    std::unique_ptr<MemStream> source = fuzz::streamOver(data + kHeaderSize, size - kHeaderSize);
    Stream* base = source.get();
    try {
        std::unique_ptr<Stream> decoder =
            Stream::createFilter(base, "CCITTFaxDecode", std::move(source), parametersFor(data));
        fuzz::drain(*decoder, kDecodedBytesRead);
        fuzz::drainBlocks(*decoder, kDecodedBytesRead);
    } catch (const std::bad_alloc&) {
        // A row too wide to hold is refused this way.
    }
    return 0;
}
