// The lexer and object parser over arbitrary bytes: every object up to the
// end, streams included (their decoding chain is read a little), with no
// cross-reference table behind them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

constexpr int kMaxObjects = 100000;
constexpr size_t kStreamBytesRead = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUpReader();
    PdfObjectParser parser(nullptr, std::make_unique<PdfTokenReader>(fuzz::streamOver(data, size)), true);
    for (int count = 0; count < kMaxObjects; ++count) {
        PdfObjectValue object;
        parser.readObject(object);
        if (object.isEof()) break;
        if (object.isStream()) fuzz::drain(*object.streamValue(), kStreamBytesRead);
    }
    return 0;
}
