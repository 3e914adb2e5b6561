// ImageExportBench: exporting a 4000 x 3000 RGB image stored with Flate,
// against the floor of that work: inflating the same bytes with zlib and
// encoding the pixels as PNG (QdBitmap's libpng writer). The export should
// cost at most 1.5 times the floor.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageExport.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"
#include "platform/QdBitmap.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photograph-like picture: smooth gradients with a little noise.
std::vector<uint8_t> makeSamples() {
    std::vector<uint8_t> samples(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t noise = 12345;
    size_t i = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Unsigned arithmetic wraps by definition, so the sequence is the same on every
            // platform. The jitter comes from bits 16 to 18 because the low bits of such a
            // generator repeat after a short period.
            noise = noise * 1103515245 + 12345;
            const int jitter = static_cast<int>((noise >> 16) & 7);
            // The ramp reaches 254 at the right edge, so a jitter of 7 makes 261, which wraps to
            // 5. A few dark specks among the brightest samples are therefore expected.
            samples[i++] = static_cast<uint8_t>((x * 255 / kWidth + jitter) & 0xFF);
            samples[i++] = static_cast<uint8_t>((y * 255 / kHeight + jitter) & 0xFF);
            samples[i++] = static_cast<uint8_t>(((x + y) / 28 + jitter) & 0xFF);
        }
    }
    return samples;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& samples) {
    // The size goes in as the room available, here the worst case, and comes back as the bytes
    // written; the resize then cuts off the rest.
    uLongf size = compressBound(samples.size());
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, samples.data(), samples.size(), Z_DEFAULT_COMPRESSION) != Z_OK) abort();
    out.resize(size);
    return out;
}

// Made on the first call and kept until exit, so both benchmarks inflate the very same bytes.
const std::vector<uint8_t>& flateData() {
    static const std::vector<uint8_t> data = deflated(makeSamples());
    return data;
}

// A folder for the files, emptied as the benchmark goes.
class Folder {
public:
    // The name is fixed, so two Folders alive at once would share the directory, and the first to
    // go would delete the other's files. A directory left by an earlier run is accepted.
    Folder() : path_(std::filesystem::temp_directory_path() / "qd-bench-images") {
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void ImageExport_FlateRGB(benchmark::State& state) {
    Folder folder;
    const PdfImageColorMap colorMap(8, PdfObjectValue(), std::make_unique<GfxDeviceRGBColorSpace>());
    for (auto _ : state) {
        // A pool for each pass, so that autoreleased objects do not pile up over the run.
        QdAutoReleasePoolScope pool;
        auto source = std::make_unique<MemStream>(flateData(), PdfObjectValue());
        Stream* base = source.get();
        const std::unique_ptr<Stream> stream =
            Stream::createFilter(base, "FlateDecode", std::move(source), PdfObjectValue());
        const QdRef<QdString> path = QdRef<QdString>::adopt(
            ExportPDFStreamToImage(stream.get(), kWidth, kHeight, &colorMap, nullptr, false, "Im0",
                                   QdString::stringWithUTF8String(folder.path().c_str())));
        if (!path) state.SkipWithError("the export failed");
        std::filesystem::remove(path->UTF8String());
    }
    // Items are pixels, 12 million a pass, in both benchmarks, which makes their rates directly
    // comparable.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void ImageExport_InflateAndEncodeFloor(benchmark::State& state) {
    Folder folder;
    const std::string file = (folder.path() / "floor.png").string();
    const std::vector<uint8_t>& data = flateData();
    for (auto _ : state) {
        // Allocated inside the loop, so its cost and the zero fill count towards the floor.
        std::vector<uint8_t> samples(static_cast<size_t>(kWidth) * kHeight * 3);
        // The room available on the way in, the bytes written on the way out.
        uLongf size = samples.size();
        if (uncompress(samples.data(), &size, data.data(), data.size()) != Z_OK) abort();
        const std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(kWidth, kHeight, QdPixelFormat::BGR24);
        const uint8_t* in = samples.data();
        // The samples are packed, so the input pointer runs straight on from row to row, while the
        // output starts again at row(y) and needs no assumption about the bitmap's row length. Red
        // and blue change places because the bitmap is BGR.
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* out = bitmap->row(y);
            for (int x = 0; x < kWidth; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        // Each pass writes over the same file; the Folder removes it at the end.
        if (!bitmap->savePNG(file)) state.SkipWithError("the PNG failed");
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(ImageExport_FlateRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageExport_InflateAndEncodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
