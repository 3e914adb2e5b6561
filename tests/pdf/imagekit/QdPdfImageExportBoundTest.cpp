// Images written under a pixel bound: the size a drawing needs, whatever
// the samples the stream holds. The pixels average the samples they stand
// for; an image and its mask are bounded alike; no bitmap of the image's
// own size is made.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "graphics/GraphicsTestSupport.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/PdfImageColorMap.h"
#include "pdf/imagekit/QdPdfImageExport.h"
#include "pdf/imagekit/QdPdfImageSampling.h"
#include "platform/QdBitmap.h"
#include "reader/ReaderTestSupport.h"

namespace qd_pdf_image_export_bound_test {

namespace {

std::unique_ptr<PdfImageColorMap> grayMap(int bits) {
    return std::make_unique<PdfImageColorMap>(bits, parseObject("null"), std::make_unique<GfxDeviceGrayColorSpace>());
}

std::unique_ptr<PdfImageColorMap> stencilMap() {
    return std::make_unique<PdfImageColorMap>(1, parseObject("[0 1]"), std::make_unique<GfxDeviceGrayColorSpace>());
}

// 8-bit gray samples, row after row.
std::string grayRows(const std::vector<std::vector<int>>& rows) {
    std::string bytes;
    for (const std::vector<int>& row : rows) {
        for (const int value : row) bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::unique_ptr<QdBitmap> load(const QdString* path) {
    return path ? QdBitmap::load(path->UTF8String()) : nullptr;
}

class ImageExportBoundTest : public testing::Test {
protected:
    QdRef<QdString> adopt(QdString* path) { return QdRef<QdString>::adopt(path); }
    const QdString* media() { return QdString::stringWithUTF8String(folder.path().c_str()); }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

TEST_F(ImageExportBoundTest, AReducedImageAveragesTheSamplesEachPixelStandsFor) {
    const std::string samples = grayRows({{0, 0, 200, 200}, {0, 0, 200, 200}, {100, 100, 50, 50}, {100, 100, 50, 150}});
    const std::unique_ptr<PdfImageColorMap> map = grayMap(8);
    const std::unique_ptr<MemStream> stream = memoryStream(samples);
    const QdRef<QdString> reduced =
        adopt(ExportPDFStreamToImage(stream.get(), 4, 4, map.get(), nullptr, false, "Im0", media(), {2, 2}));
    const std::unique_ptr<QdBitmap> bitmap = load(reduced.get());
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->width(), 2);
    ASSERT_EQ(bitmap->height(), 2);
    EXPECT_EQ(bitmap->row(0)[0], 0);
    EXPECT_EQ(bitmap->row(0)[3], 200);
    EXPECT_EQ(bitmap->row(1)[0], 100);
    EXPECT_EQ(bitmap->row(1)[3], 75);

    // A bound larger than the image leaves it one pixel per sample.
    const QdRef<QdString> whole =
        adopt(ExportPDFStreamToImage(stream.get(), 4, 4, map.get(), nullptr, false, "Im0", media(), {40, 0}));
    const std::unique_ptr<QdBitmap> own = load(whole.get());
    ASSERT_TRUE(own);
    EXPECT_EQ(own->width(), 4);
    EXPECT_EQ(own->height(), 4);
    EXPECT_EQ(own->row(3)[9], 150);
}

// A pixel a stencil partly covers keeps the paint, its alpha the share of
// painted samples: edges do not darken.
TEST_F(ImageExportBoundTest, AReducedStencilKeepsItsPaintWhereItCovers) {
    // 0 bits paint: the left half wholly, the right half on one row of two.
    const std::string samples = {static_cast<char>(0x0F), static_cast<char>(0x00)};
    const std::unique_ptr<PdfImageColorMap> map = stencilMap();
    const std::unique_ptr<MemStream> stream = memoryStream(samples);
    const QdRef<QdString> path = adopt(ExportPDFStreamToImageMask(stream.get(), 8, 2, map.get(), false, false,
                                                                  kGfxColorOne, 0, 0, "Mask", media(), {2, 1}));
    const std::unique_ptr<QdBitmap> bitmap = load(path.get());
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->format(), QdPixelFormat::BGRA32);
    ASSERT_EQ(bitmap->width(), 2);
    ASSERT_EQ(bitmap->height(), 1);
    const uint8_t* left = bitmap->row(0);
    const uint8_t* right = left + 4;
    EXPECT_EQ(std::vector<int>(left, left + 4), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(std::vector<int>(right, right + 4), (std::vector<int>{0, 0, 255, 128}));
}

// A two-by-two image whose masks are far larger: the composition, and the
// masks written on the way, have the bound's size, not the masks'.
TEST_F(ImageExportBoundTest, AnImageAndItsMasksAreWrittenAtTheBound) {
    const std::string image = {static_cast<char>(0x40), static_cast<char>(0x80)};
    const std::unique_ptr<PdfImageColorMap> imageMap = grayMap(1);
    const std::unique_ptr<PdfImageColorMap> softMap = grayMap(8);
    const std::unique_ptr<PdfImageColorMap> stencil = stencilMap();
    const int maskWidth = 800;
    const int maskHeight = 148;
    const std::string softSamples(static_cast<size_t>(maskWidth) * maskHeight, static_cast<char>(200));
    const std::string stencilSamples(static_cast<size_t>(maskWidth / 8) * maskHeight, '\0');
    const QdPdfPixelBound bound{250, 47};

    const std::unique_ptr<MemStream> softImage = memoryStream(image);
    const std::unique_ptr<MemStream> softMask = memoryStream(softSamples);
    const QdRef<QdString> soft =
        adopt(ExportPDFStreamToImageMaskedSoft(softImage.get(), 2, 2, imageMap.get(), softMask.get(), maskWidth,
                                               maskHeight, softMap.get(), nullptr, "Soft", media(), bound));
    const std::unique_ptr<MemStream> maskedImage = memoryStream(image);
    const std::unique_ptr<MemStream> mask = memoryStream(stencilSamples);
    const QdRef<QdString> masked =
        adopt(ExportPDFStreamToImageMasked(maskedImage.get(), 2, 2, imageMap.get(), mask.get(), maskWidth, maskHeight,
                                           stencil.get(), false, "Hard", media(), bound));
    for (const QdString* path : {soft.get(), masked.get()}) {
        const std::unique_ptr<QdBitmap> bitmap = load(path);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), bound.width);
        EXPECT_EQ(bitmap->height(), bound.height);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(QdBitmap::readPixelSize(entry.path().string(), width, height)) << entry.path();
        EXPECT_LE(width, bound.width) << entry.path();
        EXPECT_LE(height, bound.height) << entry.path();
    }
}

// The rows of an image are decoded however few pixels it is written with:
// one of more samples than a bitmap may hold is refused under any bound.
// Rows the data does not supply come out black under a bound as without.
TEST_F(ImageExportBoundTest, TheSamplesOfAnImageAreBoundedWhateverItsDrawnSize) {
    const std::unique_ptr<PdfImageColorMap> map = grayMap(8);
    const std::unique_ptr<MemStream> huge = memoryStream(std::string(17000, static_cast<char>(90)));
    EXPECT_FALSE(
        adopt(ExportPDFStreamToImage(huge.get(), 17000, 17000, map.get(), nullptr, false, "Big", media(), {100, 100})));

    constexpr int kSide = 8000;
    constexpr int kRowsGiven = 8;
    const std::unique_ptr<MemStream> stream =
        memoryStream(std::string(static_cast<size_t>(kSide) * kRowsGiven, static_cast<char>(90)));
    const QdRef<QdString> bounded = adopt(
        ExportPDFStreamToImage(stream.get(), kSide, kSide, map.get(), nullptr, false, "Big", media(), {100, 1000}));
    const std::unique_ptr<QdBitmap> bitmap = load(bounded.get());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width(), 100);
    EXPECT_EQ(bitmap->height(), 1000);
    EXPECT_EQ(bitmap->row(0)[0], 90) << "the rows the stream holds";
    EXPECT_EQ(bitmap->row(1)[0], 0) << "rows the data does not supply are black";
}

// The colour work follows the pixels written: a few samples per pixel,
// however many the image has.
TEST(ImageSamplingTest, ReadsAFewSamplesPerPixelWhateverTheImagesSize) {
    const int width = 4000;
    const int height = 740;
    const std::unique_ptr<MemStream> stream = memoryStream(std::string(static_cast<size_t>(width) * height, '\0'));
    const std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(10, 2, QdPixelFormat::BGR24);
    int calls = 0;
    const QdPdfPixelOfSamples count = [](const void* context, const uint8_t*, uint8_t* pixel) {
        ++*static_cast<int*>(const_cast<void*>(context));
        pixel[0] = pixel[1] = pixel[2] = 0;
    };
    EXPECT_EQ(QdPdfFillFromSamples(*stream, width, height, 1, 8, *bitmap, count, &calls), 2);
    EXPECT_EQ(calls, 10 * 2 * kQdPdfSampleTaps * kQdPdfSampleTaps);
}

}  // namespace

}  // namespace qd_pdf_image_export_bound_test
