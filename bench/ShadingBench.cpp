// ShadingBench: shadings and a tiling pattern filling an A4 page, rasterised
// at 300 dpi and saved as PNG, against the floor of that work: one gradient
// fill of a surface of the same size and the PNG encoding of its pixels.
// The axial and radial writers should cost at most twice the floor; the
// function-based kind evaluates its function at a bounded number of points,
// the meshes set up a bounded number of triangles, and the tiling pattern
// draws its cell once into a tile that repeats.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfPath.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfObjectParser.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/PdfTokenReader.h"
#include "pdf/scanner/QdPdfPatternPainting.h"
#include "platform/QdBitmap.h"
#include "platform/QdDrawingSurface.h"

namespace {

// The page in points. All geometry below is in points, and kScale turns it into pixels at 300 dpi.
constexpr float kPageWidth = 595;
constexpr float kPageHeight = 842;
constexpr float kScale = 300.0f / 72;
const QdMatrix kIdentity{1, 0, 0, 1, 0, 0};

// Parses one object in PDF syntax. The text is copied into the stream, so the argument need not
// outlive the call.
PdfObjectValue parsed(const std::string& text) {
    auto stream = std::make_unique<MemStream>(std::vector<uint8_t>(text.begin(), text.end()), PdfObjectValue());
    PdfObjectParser parser(nullptr, std::make_unique<PdfTokenReader>(std::move(stream)), false);
    PdfObjectValue object;
    parser.readObject(object);
    return object;
}

// A stream over raw bytes whose dictionary entries are in PDF syntax.
PdfObjectValue streamObject(const std::string& entries, const std::string& data) {
    // The data may hold zero bytes, as the mesh data does; it is copied by its length, not up to a
    // terminator.
    PdfObjectValue value;
    value.initWithStream(
        std::make_unique<MemStream>(std::vector<uint8_t>(data.begin(), data.end()), parsed("<< " + entries + " >>")));
    return value;
}

// Maps low..high onto 0..65535, rounds, and writes the high byte first, as mesh data requires. The
// value must lie within the range: a negative one cannot be converted to unsigned, and one above
// high would lose its top bits. For example, 297.5 in 0..595 becomes 32768, the bytes 80 00.
void appendBig16(std::string& data, double value, double low, double high) {
    const auto raw = static_cast<uint32_t>((value - low) / (high - low) * 65535 + 0.5);
    data.push_back(static_cast<char>(raw >> 8));
    data.push_back(static_cast<char>(raw & 0xff));
}

// Red to blue across the page.
const std::string kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.5 0] /C1 [0 0.2 1] /N 1 >>";
// The ranges for x, y and three colour components. The x and y pairs must equal the low and high
// given to appendBig16, or the mesh would no longer fit the page.
const std::string kPageDecode = "/Decode [0 595 0 842 0 1 0 1 0 1]";

// The axis is the page diagonal, and every point of the page projects between its ends: the corner
// (595, 0) lands at about 0.33. So the page is covered without /Extend.
std::unique_ptr<GfxShading> axialShading() {
    return GfxShading::parse(
        parsed("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 595 842] " + kRedToBlue + " >>"));
}

// The centres are about 156 points apart and the radii differ by 380, so the small circle lies
// inside the large one. Extending both ways then fills the inner circle and the page beyond the
// outer one.
std::unique_ptr<GfxShading> radialShading() {
    return GfxShading::parse(parsed("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [200 300 20 300 420 400] " +
                                    kRedToBlue + " /Extend [true true] >>"));
}

// A calculator function of both coordinates, the costly kind to evaluate;
// a function stream cannot be written inside the dictionary, so it is put
// in after the parse.
std::unique_ptr<GfxShading> functionShading() {
    // The function works on the unit square, and /Matrix stretches that square over the page.
    PdfObjectValue dictionary =
        parsed("<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [595 0 0 842 0 0] >>");
    dictionary.dictionaryValue()->addEntry("Function", streamObject("/FunctionType 4 /Domain [0 1 0 1] "
                                                                    "/Range [0 1 0 1 0 1]",
                                                                    "{ 2 copy mul 3 1 roll add 2 div exch }"));
    return GfxShading::parse(dictionary);
}

// A lattice of 33 × 33 vertices over the page, colours varying both ways.
std::unique_ptr<GfxShading> latticeShading() {
    // Must agree with /VerticesPerRow below, which is what splits the vertices into rows. The
    // lattice has 32 x 32 cells, so 2048 triangles.
    constexpr int kSide = 33;
    std::string data;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            // Both run from 0 to 1 inclusive, so the outer vertices lie exactly on the page edges.
            const double u = column / double(kSide - 1), v = row / double(kSide - 1);
            appendBig16(data, u * kPageWidth, 0, kPageWidth);
            appendBig16(data, v * kPageHeight, 0, kPageHeight);
            // One byte per component, rounded. At the centre, u = v = 0.5 gives 128, 128 and 191.
            for (double c : {u, v, 1 - u * v}) data.push_back(static_cast<char>(c * 255 + 0.5));
        }
    }
    return GfxShading::parse(
        streamObject("/ShadingType 5 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 "
                     "/BitsPerComponent 8 /VerticesPerRow 33 " +
                         kPageDecode,
                     data));
}

// Four by four Coons patches with curved edges over the page.
std::unique_ptr<GfxShading> coonsShading() {
    constexpr int kSide = 4;
    std::string data;
    const double w = kPageWidth / kSide, h = kPageHeight / kSide;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            const double x = column * w, y = row * h;
            // Edge flag 0 starts a patch that stands alone, with all twelve points and four
            // colours of its own. Any other flag would borrow an edge from the patch before, and
            // fewer points would have to follow.
            data.push_back(0);
            // The boundary counter-clockwise from the lower left corner, the
            // left and right edges bowed.
            const double points[12][2] = {{x, y},
                                          {x + 0.1 * w, y + h / 3},
                                          {x - 0.1 * w, y + 2 * h / 3},
                                          {x, y + h},
                                          {x + w / 3, y + h},
                                          {x + 2 * w / 3, y + h},
                                          {x + w, y + h},
                                          {x + w - 0.1 * w, y + 2 * h / 3},
                                          {x + w + 0.1 * w, y + h / 3},
                                          {x + w, y},
                                          {x + 2 * w / 3, y},
                                          {x + w / 3, y}};
            // The points go up the left edge, along the top, down the right and back. A patch's
            // right edge has the same control points as its right neighbour's left edge, so the
            // patches meet without gaps.
            for (const auto& point : points) {
                // The bowed edges of the outer columns leave the page: in column 0 the second
                // control point is at x = -14.875 and is moved to 0. No y leaves the page, so y
                // needs no limit.
                appendBig16(data, std::min(std::max(point[0], 0.0), double(kPageWidth)), 0, kPageWidth);
                appendBig16(data, point[1], 0, kPageHeight);
            }
            for (int corner = 0; corner < 4; ++corner) {
                // The corner colours belong to points 0, 3, 6 and 9, in that order. The sum can
                // reach 450, so it wraps: 450 becomes 194.
                for (int c = 0; c < 3; ++c) data.push_back(static_cast<char>((corner * 80 + c * 60 + row * 30) % 256));
            }
        }
    }
    return GfxShading::parse(
        streamObject("/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 "
                     "/BitsPerComponent 8 /BitsPerFlag 8 " +
                         kPageDecode,
                     data));
}

// Diagonal hatching, a line every 6 points.
std::unique_ptr<GfxPattern> hatchingPattern() {
    // The steps equal the box size, so the cells abut, and the diagonal of one cell runs on into
    // the next. Paint type 1 means that the colours come from the content itself. The second line
    // touches the box just at its corner (0, 6), so little more than a sliver of it shows.
    return GfxPattern::parse(
        streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 6 6] /XStep 6 "
                     "/YStep 6 /Resources << >>",
                     "0 0 1 rg 0.5 w 0 0 m 6 6 l S 1 0 0 RG -1 5 m 1 7 l S"));
}

// Declared first in each benchmark, so that the early returns on failure also remove the
// directory. Its name differs from that of the image export benchmark, so the two do not delete
// each other's files.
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

PdfPath pagePath() {
    PdfPath page;
    page.moveTo(0, 0);
    page.lineTo(kPageWidth, 0);
    page.lineTo(kPageWidth, kPageHeight);
    page.lineTo(0, kPageHeight);
    page.closePath();
    return page;
}

// The caller parses the shading before this call, so parsing is not timed. The reference may bind
// to a temporary, which lives until the call returns.
void runShading(benchmark::State& state, const std::unique_ptr<GfxShading>& shading) {
    Folder folder;
    // A null shading must be caught before the loop, which passes the pointer on to the writer.
    if (!shading) {
        state.SkipWithError("the shading does not parse");
        return;
    }
    const PdfPath page = pagePath();
    for (auto _ : state) {
        QdAutoReleasePoolScope pool;
        QdRect outRect;
        // The size and the path are in points; the scaling matrix brings them to 300 dpi. The
        // returned path names the file, and a null path means failure.
        const QdRef<QdString> path = QdRef<QdString>::adopt(QdPdfDrawShadingInContextSize(
            kPageWidth, kPageHeight, &page, shading.get(), kIdentity, {kScale, 0, 0, kScale, 0, 0}, kIdentity, nullptr,
            &outRect, "Sh0", QdString::stringWithUTF8String(folder.path().c_str())));
        if (!path) {
            state.SkipWithError("the shading writer failed");
            return;
        }
        // Deleting the file is part of the timed pass, a small cost next to drawing and encoding.
        std::filesystem::remove(path->UTF8String());
    }
}

void Shading_AxialA4At300Dpi(benchmark::State& state) {
    runShading(state, axialShading());
}

void Shading_RadialA4At300Dpi(benchmark::State& state) {
    runShading(state, radialShading());
}

void Shading_FunctionA4At300Dpi(benchmark::State& state) {
    runShading(state, functionShading());
}

void Shading_LatticeMeshA4At300Dpi(benchmark::State& state) {
    runShading(state, latticeShading());
}

void Shading_CoonsMeshA4At300Dpi(benchmark::State& state) {
    runShading(state, coonsShading());
}

void Shading_HatchingTilesA4At300Dpi(benchmark::State& state) {
    Folder folder;
    // Parsed once, outside the timing; the loop measures just the drawing and the writing of the
    // picture.
    const std::unique_ptr<GfxPattern> pattern = hatchingPattern();
    if (!pattern) {
        state.SkipWithError("the pattern does not parse");
        return;
    }
    const PdfPath page = pagePath();
    for (auto _ : state) {
        QdAutoReleasePoolScope pool;
        QdRect outRect;
        const QdRef<QdString> path = QdRef<QdString>::adopt(
            QdPdfDrawPatternInContextSize(kPageWidth, kPageHeight, &page, pattern.get(), nullptr, false, true,
                                          kIdentity, kIdentity, {kScale, 0, 0, kScale, 0, 0}, kIdentity, nullptr,
                                          &outRect, "P0", QdString::stringWithUTF8String(folder.path().c_str())));
        if (!path) {
            state.SkipWithError("the pattern writer failed");
            return;
        }
        std::filesystem::remove(path->UTF8String());
    }
}

void Shading_GradientFillAndEncodeFloor(benchmark::State& state) {
    Folder folder;
    const std::string file = (folder.path() / "floor.png").string();
    // Adding 0.999 before the cut to an integer rounds up: 2479.17 becomes 2480, and the height of
    // 3508.33 becomes 3509.
    const auto width = static_cast<int32_t>(kPageWidth * kScale + 0.999f);
    const auto height = static_cast<int32_t>(kPageHeight * kScale + 0.999f);
    // Alpha comes first in these colours. They are the two ends of kRedToBlue in bytes: 0.5
    // becomes 128 and 0.2 becomes 51. The gradient runs in pixels from the left edge to the right.
    const QdBrush brush = QdBrush::linearGradient({0, 0}, {static_cast<float>(width), 0},
                                                  {{0, {255, 255, 128, 0}}, {1, {255, 0, 51, 255}}}, true, true);
    for (auto _ : state) {
        // A new surface for each pass, so that its allocation counts towards the floor.
        std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(width, height);
        surface->fillRect({0, 0, static_cast<float>(width), static_cast<float>(height)}, brush);
        const std::unique_ptr<QdBitmap> bitmap = surface->toBitmap();
        if (!bitmap || !bitmap->savePNG(file)) state.SkipWithError("the PNG failed");
    }
}

// No byte or item counts are set here, so the figures to compare are the times per pass, each
// against that of the floor.
BENCHMARK(Shading_AxialA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_RadialA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_FunctionA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_LatticeMeshA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_CoonsMeshA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_HatchingTilesA4At300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(Shading_GradientFillAndEncodeFloor)->Unit(benchmark::kMillisecond);

}  // namespace
