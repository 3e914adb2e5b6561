// ShadingBench: an axial shading filling an A4 page, rasterised at 300 dpi
// and saved as PNG, against the floor of that work: one gradient fill of a
// surface of the same size and the PNG encoding of its pixels. The shading
// writer should cost at most twice the floor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GfxShading.h"
#include "MemStream.h"
#include "PdfObjectParser.h"
#include "PdfObjectValue.h"
#include "PdfPath.h"
#include "PdfTokenReader.h"
#include "QdAutoReleasePool.h"
#include "QdBitmap.h"
#include "QdDrawingSurface.h"
#include "QdPdfPatternPainting.h"
#include "QdRef.h"
#include "QdString.h"

namespace {

constexpr float kPageWidth = 595;
constexpr float kPageHeight = 842;
constexpr float kScale = 300.0f / 72;

std::unique_ptr<GfxShading> axialShading() {
    const std::string text =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 595 842] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [1 0.5 0] /C1 [0 0.2 1] /N 1 >> >>";
    auto stream = std::make_unique<MemStream>(std::vector<uint8_t>(text.begin(), text.end()), PdfObjectValue());
    PdfObjectParser parser(nullptr, std::make_unique<PdfTokenReader>(std::move(stream)), false);
    PdfObjectValue object;
    parser.readObject(object);
    return GfxShading::parse(object);
}

class Folder {
public:
    Folder() : path_(std::filesystem::temp_directory_path() / "qd-bench-shading") {
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void Shading_AxialA4At300Dpi(benchmark::State& state) {
    Folder folder;
    const std::unique_ptr<GfxShading> shading = axialShading();
    if (!shading) {
        state.SkipWithError("the shading does not parse");
        return;
    }
    PdfPath page;
    page.moveTo(0, 0);
    page.lineTo(kPageWidth, 0);
    page.lineTo(kPageWidth, kPageHeight);
    page.lineTo(0, kPageHeight);
    page.closePath();
    const QdMatrix identity{1, 0, 0, 1, 0, 0};
    for (auto _ : state) {
        QdAutoReleasePoolScope pool;
        QdRect outRect;
        const QdRef<QdString> path = QdRef<QdString>::adopt(QdPdfDrawShadingInContextSize(
            kPageWidth, kPageHeight, &page, shading.get(), identity, {kScale, 0, 0, kScale, 0, 0}, identity, nullptr,
            &outRect, "Sh0", QdString::stringWithUTF8String(folder.path().c_str())));
        if (!path) {
            state.SkipWithError("the shading writer failed");
            return;
        }
        std::filesystem::remove(path->UTF8String());
    }
}

void Shading_GradientFillAndEncodeFloor(benchmark::State& state) {
    Folder folder;
    const std::string file = (folder.path() / "floor.png").string();
    const auto width = static_cast<int32_t>(kPageWidth * kScale + 0.999f);
    const auto height = static_cast<int32_t>(kPageHeight * kScale + 0.999f);
    const QdBrush brush = QdBrush::linearGradient({0, 0}, {static_cast<float>(width), 0},
                                                  {{0, {255, 255, 128, 0}}, {1, {255, 0, 51, 255}}}, true, true);
    for (auto _ : state) {
        std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(width, height);
        surface->fillRect({0, 0, static_cast<float>(width), static_cast<float>(height)}, brush);
        const std::unique_ptr<QdBitmap> bitmap = surface->toBitmap();
        if (!bitmap || !bitmap->savePNG(file)) state.SkipWithError("the PNG failed");
    }
}

BENCHMARK(Shading_AxialA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_GradientFillAndEncodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
