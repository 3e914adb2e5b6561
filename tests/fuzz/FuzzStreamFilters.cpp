// Each stream decoder, and the chains of them, over arbitrary data. The first
// byte picks the filter entry, the second the decoding parameters (predictors
// with their row geometry, LZW's early change); the rest is the stream's data.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "FuzzSupport.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfTokenReader.h"

namespace {

const char* const kFilters[] = {
    "/ASCIIHexDecode", "/ASCII85Decode", "/LZWDecode",  "/RunLengthDecode",
    "/FlateDecode",    "[/AHx /Fl]",     "[/A85 /LZW]", "[/Fl /RL]",
};

const char* const kParameters[] = {
    "",
    "/DecodeParms <</Predictor 2 /Colors 3 /BitsPerComponent 8 /Columns 4>>",
    "/DecodeParms <</Predictor 2 /Colors 1 /BitsPerComponent 1 /Columns 13>>",
    "/DecodeParms <</Predictor 2 /Colors 4 /BitsPerComponent 16 /Columns 3>>",
    "/DecodeParms <</Predictor 12 /Columns 5>>",
    "/DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 7>>",
    "/DecodeParms <</Predictor 11 /Colors 2 /BitsPerComponent 4 /Columns 9>>",
    "/DecodeParms <</Predictor 14 /Colors 1 /BitsPerComponent 2 /Columns 1>>",
    "/DecodeParms <</EarlyChange 0>>",
    "/DecodeParms <</Predictor 13 /Colors 60 /BitsPerComponent 16 /Columns 100000>>",
};

constexpr size_t kDecodedBytesRead = 1 << 18;

// The stream dictionary, parsed as a file's would be.
PdfObjectValue dictionaryFor(uint8_t filter, uint8_t parameters) {
    const std::string text = std::string("<</Filter ") + kFilters[filter % std::size(kFilters)] + " " +
                             kParameters[parameters % std::size(kParameters)] + ">>";
    PdfObjectParser parser(
        nullptr,
        std::make_unique<PdfTokenReader>(fuzz::streamOver(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
        false);
    PdfObjectValue dictionary;
    parser.readObject(dictionary);
    return dictionary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz::setUpReader();
    PdfObjectValue dictionary = dictionaryFor(data[0], data[1]);
    std::unique_ptr<Stream> decoded;
    try {
        decoded =
            Stream::applyFilterChain(fuzz::streamOver(data + 2, size - 2, PdfObjectValue(dictionary)), dictionary);
    } catch (const std::bad_alloc&) {
        // A decoder refuses parameters it cannot hold this way.
        return 0;
    }
    fuzz::drain(*decoded, kDecodedBytesRead);
    // A second pass reads the decoder again from its start, as the
    // interpreter does for a form drawn twice.
    fuzz::drain(*decoded, kDecodedBytesRead);
    return 0;
}
