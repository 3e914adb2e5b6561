// qd-bench-codecs: the DCT and Flate decoders beside libjpeg-turbo and zlib
// over the same bytes, in bytes of output per second. The bytes are the raw
// (undecoded) JPEG images and Flate streams of a fixed set of corpus files,
// taken out with the reader at set-up; QD_CORPUS names the corpus folder.
// JBIG2/generic measures the arithmetic generic-region decoder alone, in
// pixels per second, on a made-up page of 4096 x 4096 pixels per template.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Photographs and scans of several sizes, grey and colour, baseline and
// progressive; about 1 MB of JPEG data.
const char* const kJpegFiles[] = {
    "pdfjs/issue7229.pdf",  "pdfjs/issue1905.pdf",     "pdfjs/two_pages.pdf",
    "pdfjs/issue16287.pdf", "pdfjs/firefox_stamp.pdf", "samples/003-pdflatex-image_pdflatex-image.pdf",
};

// Page content, fonts and images from several producers; about 5 MB of
// Flate data.
const char* const kFlateFiles[] = {
    "samples/017-unreadable-meta-data_unreadablemetadata.pdf",
    "samples/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf",
    "samples/023-cmyk-image_cmyk-image.pdf",
    "pdfjs/tracemonkey.pdf",
    "pdfjs/issue6894.pdf",
};

constexpr int kBlockSize = 65536;

void dropReport(void*, PdfErrorCategory, int64_t, const char*) {}

// The name of a stream's only filter; empty for none, for a chain, or when
// DecodeParms asks for more than the bare decoder.
std::string onlyFilter(const PdfDictionaryObject& dictionary) {
    PdfObjectValue filter;
    dictionary.valueForKey("Filter", filter);
    if (filter.isArray() && filter.arrayValue()->count() == 1) {
        PdfObjectValue first;
        filter.arrayValue()->itemAt(0, first);
        filter = std::move(first);
    }
    PdfObjectValue parameters;
    dictionary.valueForKey("DecodeParms", parameters);
    if (!filter.isName() || !(parameters.isNull() || parameters.isNone())) return {};
    return filter.nameValue();
}

Bytes rawBytes(Stream& stream) {
    Stream* raw = stream.rawStream();
    raw->restart();
    Bytes bytes;
    Bytes block(kBlockSize);
    for (int n; (n = raw->readBlock(block.data(), kBlockSize)) > 0;)
        bytes.insert(bytes.end(), block.data(), block.data() + n);
    return bytes;
}

// The raw data of every stream of the file whose only filter is one of
// `names` (and, with `imagesOnly`, that is an image).
std::vector<Bytes> streamsOf(const std::filesystem::path& path, std::initializer_list<const char*> names,
                             bool imagesOnly) {
    setPdfErrorCallback(&dropReport, nullptr);
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(path.c_str()), nullptr, nullptr, nullptr);
    std::vector<Bytes> streams;
    if (!document.isOk()) return streams;
    PdfCrossRefTable* table = document.crossRefTable();
    for (int number = 1; number < table->entryCount(); ++number) {
        const PdfCrossRefEntry* entry = table->entryAt(number);
        if (!entry || entry->type == PdfCrossRefEntry::Free) continue;
        PdfObjectValue object;
        table->fetchObject(number, entry->type == PdfCrossRefEntry::Uncompressed ? entry->generation : 0, object, 0);
        Stream* stream = object.streamValue();
        const PdfDictionaryObject* dictionary = stream ? stream->streamDict() : nullptr;
        if (!dictionary) continue;
        PdfObjectValue subtype;
        dictionary->valueForKey("Subtype", subtype);
        if (imagesOnly && !subtype.isName("Image")) continue;
        const std::string filter = onlyFilter(*dictionary);
        for (const char* name : names) {
            if (filter == name) streams.push_back(rawBytes(*stream));
        }
    }
    return streams;
}

// Everything the libraries decode completely, with its decoded size.
struct Sample {
    Bytes encoded;
    size_t decodedSize = 0;
};

struct SampleSet {
    std::vector<Sample> samples;
    size_t decodedSize = 0;
    std::string error;  // why the set is empty
};

// libjpeg-turbo's output for the components as the PDF decoder gives them:
// grey, RGB, or CMYK without conversion.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

// The decoded size, or 0 when the library refuses the image; the samples go
// to `rows`, grown as needed. Only plain C objects live between setjmp and
// longjmp.
size_t decodeWithLibjpeg(const Bytes& encoded, Bytes& rows) {
    jpeg_decompress_struct info;
    JpegErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, encoded.data(), static_cast<unsigned long>(encoded.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : info.num_components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * info.output_components;
    const size_t total = stride * info.output_height;
    if (rows.size() < total) rows.resize(total);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rows.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return total;
}

// The decoded size, or 0 when zlib finds the data damaged or incomplete.
size_t inflateWithZlib(const Bytes& encoded, uint8_t* block) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(encoded.data());
    z.avail_in = static_cast<uInt>(encoded.size());
    size_t total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = block;
        z.avail_out = kBlockSize;
        status = inflate(&z, Z_NO_FLUSH);
        total += kBlockSize - z.avail_out;
        if (status == Z_BUF_ERROR && z.avail_out != 0) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? total : 0;
}

// The decoded size through the project's decoder.
size_t decodeWithReader(const Bytes& encoded, const char* filter, uint8_t* block) {
    auto source =
        std::make_unique<MemStream>(encoded.data(), 0, static_cast<int64_t>(encoded.size()), PdfObjectValue());
    Stream* base = source.get();
    PdfObjectValue parameters;
    parameters.initNull();
    std::unique_ptr<Stream> decoder = Stream::createFilter(base, filter, std::move(source), parameters);
    decoder->restart();
    size_t total = 0;
    for (int n; (n = decoder->readBlock(block, kBlockSize)) > 0;) total += static_cast<size_t>(n);
    return total;
}

SampleSet loadSamples(const char* const* files, size_t fileCount, std::initializer_list<const char*> names,
                      bool imagesOnly, size_t (*librarySize)(const Bytes&)) {
    SampleSet set;
    const char* corpus = std::getenv("QD_CORPUS");
    if (!corpus || !*corpus) {
        set.error = "QD_CORPUS does not name the corpus folder";
        return set;
    }
    for (size_t i = 0; i < fileCount; ++i) {
        const std::filesystem::path path = std::filesystem::path(corpus) / files[i];
        if (!std::filesystem::is_regular_file(path)) {
            set.error = "the corpus has no " + path.string();
            set.samples.clear();
            return set;
        }
        for (Bytes& encoded : streamsOf(path, names, imagesOnly)) {
            const size_t size = librarySize(encoded);
            if (size == 0) continue;
            set.samples.push_back(Sample{std::move(encoded), size});
            set.decodedSize += size;
        }
    }
    if (set.samples.empty()) set.error = "no stream of the files decodes";
    return set;
}

const SampleSet& jpegSamples() {
    static const SampleSet set =
        loadSamples(kJpegFiles, std::size(kJpegFiles), {"DCTDecode", "DCT"}, true, [](const Bytes& encoded) {
            Bytes rows;
            return decodeWithLibjpeg(encoded, rows);
        });
    return set;
}

const SampleSet& flateSamples() {
    static const SampleSet set =
        loadSamples(kFlateFiles, std::size(kFlateFiles), {"FlateDecode", "Fl"}, false, [](const Bytes& encoded) {
            Bytes block(kBlockSize);
            return inflateWithZlib(encoded, block.data());
        });
    return set;
}

// Runs `decode` over the whole set per iteration; the decoded sizes must be
// the library's, so that both sides do the same work.
template <typename Decode>
void decodeSet(benchmark::State& state, const SampleSet& set, Decode decode) {
    if (!set.error.empty()) {
        state.SkipWithError(set.error.c_str());
        return;
    }
    for (auto _ : state) {
        size_t total = 0;
        for (const Sample& sample : set.samples) total += decode(sample);
        if (total != set.decodedSize) {
            state.SkipWithError(
                ("decoded " + std::to_string(total) + " bytes of " + std::to_string(set.decodedSize)).c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.decodedSize));
    state.counters["images_or_streams"] = static_cast<double>(set.samples.size());
}

void dctReader(benchmark::State& state) {
    Bytes block(kBlockSize);
    decodeSet(state, jpegSamples(),
              [&](const Sample& sample) { return decodeWithReader(sample.encoded, "DCTDecode", block.data()); });
}

void dctLibrary(benchmark::State& state) {
    Bytes rows;
    decodeSet(state, jpegSamples(), [&](const Sample& sample) { return decodeWithLibjpeg(sample.encoded, rows); });
}

void flateReader(benchmark::State& state) {
    Bytes block(kBlockSize);
    decodeSet(state, flateSamples(),
              [&](const Sample& sample) { return decodeWithReader(sample.encoded, "FlateDecode", block.data()); });
}

void flateLibrary(benchmark::State& state) {
    Bytes block(kBlockSize);
    decodeSet(state, flateSamples(),
              [&](const Sample& sample) { return inflateWithZlib(sample.encoded, block.data()); });
}

// A JBIG2 page of 4096 x 4096 pixels, one immediate generic region over it
// with the template's nominal AT pixels, and arithmetic data of random bytes:
// every pixel is decoded, none is shortcut by typical prediction.
Bytes jbig2GenericPage(int templateId) {
    constexpr uint32_t kSide = 4096;
    Bytes out;
    auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
    };
    auto segmentHeader = [&](uint32_t number, uint8_t type, uint32_t length) {
        put32(number);
        out.push_back(type);
        out.push_back(0);  // no referred-to segments
        out.push_back(1);  // page 1
        put32(length);
    };
    const Bytes nominalAt = templateId == 0 ? Bytes{3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE}
                                            : Bytes{static_cast<uint8_t>(templateId == 1 ? 3 : 2), 0xFF};
    Bytes data(1 << 20);
    uint32_t seed = 12345;
    for (uint8_t& byte : data) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<uint8_t>(seed >> 16);
        if (byte == 0xFF) byte = 0xFE;  // no marker ends the data early
    }
    segmentHeader(0, 48, 19);
    put32(kSide);
    put32(kSide);
    put32(0);
    put32(0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    segmentHeader(1, 38, static_cast<uint32_t>(18 + nominalAt.size() + data.size()));
    put32(kSide);
    put32(kSide);
    put32(0);
    put32(0);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(templateId << 1));
    out.insert(out.end(), nominalAt.begin(), nominalAt.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void jbig2Generic(benchmark::State& state) {
    const Bytes page = jbig2GenericPage(static_cast<int>(state.range(0)));
    Bytes block(kBlockSize);
    setPdfErrorCallback(&dropReport, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(decodeWithReader(page, "JBIG2Decode", block.data()));
    state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}

BENCHMARK(dctReader)->Name("DCT/qd")->Unit(benchmark::kMillisecond);
BENCHMARK(dctLibrary)->Name("DCT/libjpeg-turbo")->Unit(benchmark::kMillisecond);
BENCHMARK(flateReader)->Name("Flate/qd")->Unit(benchmark::kMillisecond);
BENCHMARK(flateLibrary)->Name("Flate/zlib")->Unit(benchmark::kMillisecond);

BENCHMARK(jbig2Generic)->Name("JBIG2/generic")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
