// JPXBench: the JPEG 2000 decoder over images of the corpus, in decoded
// bytes per second. Each benchmark decodes the raw (undecoded) data of a few
// image streams, taken out with the reader at set-up; QD_CORPUS names the
// corpus folder.
//
// JPX/plain holds a large lossless picture and a set of tiled irreversible
// ones that use none of precincts, bypass, progression changes or packed
// headers: their speed must not suffer from those features' support.
// JPX/precincts holds pictures coded with precinct partitions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ImageStream {
    const char* file;
    int object;
};

const ImageStream kPlainImages[] = {
    {"pdfjs/issue5567.pdf", 11}, {"pdfjs/S2.pdf", 17}, {"pdfjs/S2.pdf", 18},
    {"pdfjs/S2.pdf", 19},        {"pdfjs/S2.pdf", 20}, {"pdfjs/S2.pdf", 29},
};

const ImageStream kPrecinctImages[] = {
    {"pdfjs/issue5475.pdf", 8},
    {"pdfjs/issue5481.pdf", 5},
    {"pdfjs/issue5549.pdf", 11},
};

constexpr int kBlockSize = 65536;

void dropReport(void*, PdfErrorCategory, int64_t, const char*) {}

Bytes rawBytes(const std::filesystem::path& path, int number) {
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(path.c_str()), nullptr, nullptr, nullptr);
    Bytes bytes;
    if (!document.isOk()) return bytes;
    PdfCrossRefTable* table = document.crossRefTable();
    const PdfCrossRefEntry* entry = table->entryAt(number);
    if (!entry || entry->type == PdfCrossRefEntry::Free) return bytes;
    PdfObjectValue object;
    table->fetchObject(number, entry->type == PdfCrossRefEntry::Uncompressed ? entry->generation : 0, object, 0);
    Stream* stream = object.streamValue();
    if (!stream) return bytes;
    Stream* raw = stream->rawStream();
    raw->restart();
    Bytes block(kBlockSize);
    for (int n; (n = raw->readBlock(block.data(), kBlockSize)) > 0;)
        bytes.insert(bytes.end(), block.data(), block.data() + n);
    return bytes;
}

// The decoded size; 0 when the decoder gives no data.
size_t decode(const Bytes& encoded, uint8_t* block) {
    auto source =
        std::make_unique<MemStream>(encoded.data(), 0, static_cast<int64_t>(encoded.size()), PdfObjectValue());
    Stream* base = source.get();
    PdfObjectValue parameters;
    parameters.initNull();
    std::unique_ptr<Stream> decoder = Stream::createFilter(base, "JPXDecode", std::move(source), parameters);
    decoder->restart();
    size_t total = 0;
    for (int n; (n = decoder->readBlock(block, kBlockSize)) > 0;) total += static_cast<size_t>(n);
    return total;
}

struct ImageSet {
    std::vector<Bytes> images;
    std::string error;  // why the set cannot be measured
};

template <size_t N>
ImageSet loadImages(const ImageStream (&streams)[N]) {
    ImageSet set;
    const char* corpus = std::getenv("QD_CORPUS");
    if (!corpus || !*corpus) {
        set.error = "QD_CORPUS does not name the corpus folder";
        return set;
    }
    setPdfErrorCallback(&dropReport, nullptr);
    for (const ImageStream& stream : streams) {
        const std::filesystem::path path = std::filesystem::path(corpus) / stream.file;
        Bytes bytes = rawBytes(path, stream.object);
        if (bytes.empty()) {
            set.error = "no image stream " + std::to_string(stream.object) + " in " + path.string();
            return set;
        }
        set.images.push_back(std::move(bytes));
    }
    return set;
}

void decodeSet(benchmark::State& state, const ImageSet& set) {
    if (!set.error.empty()) {
        state.SkipWithError(set.error.c_str());
        return;
    }
    setPdfErrorCallback(&dropReport, nullptr);
    Bytes block(kBlockSize);
    size_t decoded = 0;
    for (auto _ : state) {
        decoded = 0;
        for (const Bytes& image : set.images) {
            const size_t size = decode(image, block.data());
            if (size == 0) {
                state.SkipWithError("an image gives no data");
                return;
            }
            decoded += size;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded));
    state.counters["images"] = static_cast<double>(set.images.size());
}

void plainImages(benchmark::State& state) {
    static const ImageSet set = loadImages(kPlainImages);
    decodeSet(state, set);
}

void precinctImages(benchmark::State& state) {
    static const ImageSet set = loadImages(kPrecinctImages);
    decodeSet(state, set);
}

BENCHMARK(plainImages)->Name("JPX/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(precinctImages)->Name("JPX/precincts")->Unit(benchmark::kMillisecond);

}  // namespace
