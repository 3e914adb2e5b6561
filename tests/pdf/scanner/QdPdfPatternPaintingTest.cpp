// Pattern and shading fills rasterised to files: what the files show, the
// rectangle they cover, and where pattern space lies.
#include "pdf/scanner/QdPdfPatternPainting.h"

#include <gtest/gtest.h>

#include <string>

#include "../graphics/GraphicsTestSupport.h"
#include "TestFiles.h"
#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "imagekit/QdPathTestShapes.h"
#include "pdf/graphics/GfxPattern.h"
#include "pdf/graphics/GfxShading.h"
#include "pdf/graphics/PdfPath.h"
#include "platform/QdBitmap.h"

namespace qd_pdf_pattern_painting_test {

namespace {

constexpr QdMatrix kIdentity{1, 0, 0, 1, 0, 0};
// Passed as the raster's scale, it gives two pixels per point while the reported rectangle stays
// in page points.
constexpr QdMatrix kTwice{2, 0, 0, 2, 0, 0};

// Red at t = 0 to blue at t = 1.
const std::string kRedToBlue = "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

// The entries supply the shading type and geometry; the colour space and the red to blue function
// are the same for all callers.
std::unique_ptr<GfxShading> shadingOf(const std::string& entries) {
    return GfxShading::parse(parseObject("<< /ColorSpace /DeviceRGB " + entries + " " + kRedToBlue + " >>"));
}

// The shading has no Extend entry, and PDF then extends neither end, so nothing is painted before
// the first point or past the second.
std::unique_ptr<GfxPattern> axialPattern(const std::string& coords) {
    return GfxPattern::parse(
        parseObject("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords " + coords + " " +
                    kRedToBlue + " >> >>"));
}

PdfPath rectangle(double x, double y, double width, double height) {
    PdfPath path;
    path.moveTo(x, y);
    path.lineTo(x + width, y);
    path.lineTo(x + width, y + height);
    path.lineTo(x, y + height);
    path.closePath();
    return path;
}

// adopt takes over the reference that new creates instead of adding another, so the array goes
// away with the returned QdRef.
QdRef<QdArray> clipRectangle(float x, float y, float width, float height) {
    QdRef<QdPath> path = rectanglePath(x, y, width, height);
    auto array = QdRef<QdArray>::adopt(new QdArray);
    array->addObject(path.get());
    return array;
}

// The tests read the bytes as blue, green, red, alpha: index 0 is blue, 2 is red and 3 is alpha.
const uint8_t* pixelAt(const QdBitmap& bitmap, int32_t x, int32_t y) {
    return bitmap.row(y) + static_cast<size_t>(x) * bitmap.bytesPerPixel();
}

// Looks at alpha alone, so the colour bytes of a clear pixel do not matter.
bool allTransparent(const QdBitmap& bitmap) {
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            if (pixelAt(bitmap, x, y)[3] != 0) return false;
        }
    }
    return true;
}

// Holds what the drawing calls share: an output folder, the rectangle they report and the name of
// the last file. The drawing functions return the path of a file they wrote, and take() turns that
// into a bitmap the test can inspect.
class PatternPaintingTest : public ::testing::Test {
protected:
    // The file at the path (a new reference, released here), or null.
    std::unique_ptr<QdBitmap> take(QdString* path) {
        // No path means no file was written; lastName_ then keeps its earlier value.
        if (!path) return nullptr;
        std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(path->UTF8String());
        // Copied before the release below, after which the path's characters may be gone.
        lastName_ = path->UTF8String();
        path->release();
        return bitmap;
    }

    // The string is made on first use and retained by the fixture, so callers borrow the pointer
    // and must not release it.
    QdString* folder() {
        if (!folderPath_) {
            folderPath_ = QdRef<QdString>::retain(QdString::stringWithUTF8String(folder_.path().c_str()));
        }
        return folderPath_.get();
    }

    TemporaryFolder folder_;
    QdRef<QdString> folderPath_;
    std::string lastName_;
    // Starts with values no test expects, so a rectangle that was never filled in cannot pass for
    // a result.
    QdRect outRect_{-1, -1, -1, -1};
};

TEST_F(PatternPaintingTest, ShadingPaintsGradientOverItsBackgroundInsideTheClip) {
    std::unique_ptr<GfxShading> shading = shadingOf("/ShadingType 2 /Coords [0 0 100 0] /Background [0 1 0]");
    ASSERT_TRUE(shading);
    // The path is smaller than the clip, which separates the two paints: the gradient belongs
    // inside the path, the background fills the rest of the clip.
    const PdfPath inner = rectangle(40, 40, 20, 20);
    // The clip runs from 20 to 80 on both axes, so the file is 60 x 60 and its pixel (0, 0) is
    // page point (20, 20).
    std::unique_ptr<QdBitmap> file =
        take(QdPdfDrawShadingInContextSize(100, 100, &inner, shading.get(), kIdentity, kIdentity, kIdentity,
                                           clipRectangle(20, 20, 60, 60).get(), &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    EXPECT_NE(lastName_.find("_Shading_"), std::string::npos);
    EXPECT_EQ(file->width(), 60);
    EXPECT_EQ(file->height(), 60);
    EXPECT_FLOAT_EQ(outRect_.x, 20);
    EXPECT_FLOAT_EQ(outRect_.width, 60);
    // File pixel (5, 5) is page point (25, 25), inside the clip but outside the path, so it shows
    // the green background.
    const uint8_t* background = pixelAt(*file, 5, 5);
    EXPECT_EQ(background[1], 255);
    EXPECT_EQ(background[3], 255);
    // File pixel (30, 30) is page point (50, 50), where t = 50 / 100 = 0.5: half red, half blue,
    // and no green showing through.
    const uint8_t* middle = pixelAt(*file, 30, 30);
    EXPECT_NEAR(middle[2], 128, 4);
    EXPECT_NEAR(middle[0], 128, 4);
    EXPECT_EQ(middle[1], 0);
}

// A stitched function keeps its middle colour, and an end that the shading
// does not extend paints nothing beyond it.
TEST_F(PatternPaintingTest, AxialShadingKeepsItsStopsAndStopsWhereItIsNotExtended) {
    // The axis runs from x = 50 to 150, so t = (x - 50) / 100. The bound at 0.5 puts pure green at
    // x = 100, and Extend continues the red to the left but nothing to the right.
    std::unique_ptr<GfxShading> shading = GfxShading::parse(
        parseObject("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [50 0 150 0] /Extend [true false] /Function << "
                    "/FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
                    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
                    "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>] >> >>"));
    ASSERT_TRUE(shading);
    const PdfPath page = rectangle(0, 0, 200, 20);
    std::unique_ptr<QdBitmap> file = take(QdPdfDrawShadingInContextSize(
        200, 20, &page, shading.get(), kIdentity, kIdentity, kIdentity, nullptr, &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->width(), 200);
    // Returns the four channels as ints, so that a failed comparison prints numbers and not
    // characters.
    auto bgra = [&](int32_t x) {
        const uint8_t* p = pixelAt(*file, x, 10);
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // x = 10 lies before the axis starts, where the extended end keeps its red.
    EXPECT_EQ(bgra(10), (std::vector<int>{0, 0, 255, 255}));
    const std::vector<int> middle = bgra(100);
    EXPECT_GT(middle[1], 240);
    EXPECT_LT(middle[0], 15);
    EXPECT_LT(middle[2], 15);
    // At x = 148, t is about 0.98; the second function spans 0.5 to 1, so its own input is about
    // 0.96 and blue is near 245 to 250.
    EXPECT_NEAR(bgra(148)[0], 250, 6);
    // x = 175 lies past the unextended end, so alpha must be zero there.
    EXPECT_EQ(bgra(175)[3], 0);
}

// A radial shading that does not grow without end paints only its circles:
// the file holds their box at the raster's scale, not the whole page; with a
// Background the clip is filled and the page kept.
TEST_F(PatternPaintingTest, ShadingFileCoversNoMoreThanTheShadingPaints) {
    const PdfPath page = rectangle(0, 0, 100, 100);
    // Both circles are centred on (30, 40) and the larger has radius 10, so their box runs from 20
    // to 40 across and from 30 to 50 down.
    std::unique_ptr<GfxShading> radial = shadingOf("/ShadingType 3 /Coords [30 40 0 30 40 10]");
    ASSERT_TRUE(radial);
    std::unique_ptr<QdBitmap> file = take(QdPdfDrawShadingInContextSize(
        100, 100, &page, radial.get(), kIdentity, kTwice, kIdentity, nullptr, &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(outRect_.x, 20);
    EXPECT_FLOAT_EQ(outRect_.y, 30);
    EXPECT_FLOAT_EQ(outRect_.width, 20);
    EXPECT_FLOAT_EQ(outRect_.height, 20);
    // 20 points at two pixels each: the rectangle above is in page points, the file in pixels.
    EXPECT_EQ(file->width(), 40);
    // Red at the centre, clear in the corners outside the circle.
    EXPECT_GT(pixelAt(*file, 20, 20)[2], 240);
    // Pixel (1, 1) is about 27 pixels from the centre at (20, 20), beyond the circle's radius of
    // 20 pixels.
    EXPECT_EQ(pixelAt(*file, 1, 1)[3], 0);

    std::unique_ptr<GfxShading> withBackground =
        shadingOf("/ShadingType 3 /Coords [30 40 0 30 40 10] /Background [0 1 0]");
    ASSERT_TRUE(withBackground);
    file = take(QdPdfDrawShadingInContextSize(100, 100, &page, withBackground.get(), kIdentity, kIdentity, kIdentity,
                                              nullptr, &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    // With no clip array and a path over the whole page, the background reaches every edge, so the
    // file can't shrink to the circles.
    EXPECT_EQ(file->width(), 100);
    EXPECT_EQ(pixelAt(*file, 90, 90)[1], 255);
}

TEST_F(PatternPaintingTest, TilingPatternWhoseCellPaintsNothingLeavesATransparentFile) {
    const PdfPath square = rectangle(10, 10, 40, 40);
    // The cell's content ends its path with n, which neither fills nor strokes it.
    std::unique_ptr<GfxPattern> tiling = GfxPattern::parse(
        streamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                     "/Resources << >>",
                     "0 0 10 10 re n"));
    ASSERT_TRUE(tiling);
    std::unique_ptr<QdBitmap> tilingFile =
        take(QdPdfDrawPatternInContextSize(100, 100, &square, tiling.get(), nullptr, false, true, kIdentity, kIdentity,
                                           kIdentity, kIdentity, nullptr, &outRect_, nullptr, folder()));
    // A cell without paint still yields a file of the path's size, 40 pixels wide; the result is
    // not null.
    ASSERT_TRUE(tilingFile);
    EXPECT_NE(lastName_.find("IMG_Pattern_TilingPattern_"), std::string::npos);
    EXPECT_EQ(tilingFile->width(), 40);
    EXPECT_TRUE(allTransparent(*tilingFile));
}

TEST_F(PatternPaintingTest, TilingPatternRepeatsTheImageItsCellDraws) {
    // A red and a blue pixel drawn over the cell, each 10 points wide under
    // the pattern Matrix.
    GraphicsObjects objects;
    // Two RGB pixels make six bytes. The length is explicit because zero bytes in the data would
    // otherwise cut the string short.
    objects.addStream(10,
                      "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
                      "/BitsPerComponent 8",
                      std::string("\xff\x00\x00\x00\x00\xff", 6));
    // The 2 x 1 cell becomes 20 x 10 points under the Matrix. An image fills the unit square, so
    // the cm operator doubles its width to cover the cell.
    objects.addStream(11,
                      "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 2 1] /XStep 2 /YStep 1 "
                      "/Matrix [10 0 0 10 0 0] /Resources << /XObject << /Im0 10 0 R >> >>",
                      "2 0 0 1 0 0 cm /Im0 Do");
    std::unique_ptr<GfxPattern> tiling = GfxPattern::parse(objects.fetch(11));
    ASSERT_TRUE(tiling);
    // 60 points hold three cells of 20, enough to show the repeat.
    const PdfPath strip = rectangle(0, 0, 60, 10);
    std::unique_ptr<QdBitmap> file =
        take(QdPdfDrawPatternInContextSize(100, 100, &strip, tiling.get(), nullptr, false, true, kIdentity, kIdentity,
                                           kIdentity, kIdentity, nullptr, &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->width(), 60);
    // Each cell is red for its first 10 points and blue for the next 10, so the samples lie in the
    // middle of each half: red at 5, 25 and 45, blue at 15, 35 and 55.
    for (int32_t x : {5, 25, 45}) EXPECT_EQ(pixelAt(*file, x, 5)[2], 255) << x;
    for (int32_t x : {15, 35, 55}) EXPECT_EQ(pixelAt(*file, x, 5)[0], 255) << x;
}

TEST_F(PatternPaintingTest, FillCrossingThePageEdgeCoversOnlyThePage) {
    std::unique_ptr<GfxPattern> pattern = axialPattern("[0 0 100 0]");
    ASSERT_TRUE(pattern);
    // The path spans 50 to 150 and 60 to 160 on a page of 100 x 100, which leaves 50 x 40 points.
    const PdfPath overhanging = rectangle(50, 60, 100, 100);
    std::unique_ptr<QdBitmap> file =
        take(QdPdfDrawPatternInContextSize(100, 100, &overhanging, pattern.get(), nullptr, false, true, kIdentity,
                                           kIdentity, kTwice, kIdentity, nullptr, &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(outRect_.x, 50);
    EXPECT_FLOAT_EQ(outRect_.y, 60);
    EXPECT_FLOAT_EQ(outRect_.width, 50);
    EXPECT_FLOAT_EQ(outRect_.height, 40);
    // Two pixels per point give about 100 x 80; one pixel of difference is allowed for rounding.
    EXPECT_NEAR(file->width(), outRect_.width * 2, 1);
    EXPECT_NEAR(file->height(), outRect_.height * 2, 1);
    // Every pixel is painted: the file holds no stretched empty margin.
    EXPECT_EQ(pixelAt(*file, file->width() - 1, file->height() - 1)[3], 255);
    EXPECT_EQ(pixelAt(*file, 0, 0)[3], 255);
}

TEST_F(PatternPaintingTest, PatternSpaceFollowsTheBaseMatrixNotTheCTM) {
    // Red at pattern y = 0, blue at y = 100. The path is drawn under a CTM
    // that flips y; the pattern lies in the unflipped base space, so red
    // stays at the top of the page.
    std::unique_ptr<GfxPattern> pattern = axialPattern("[0 0 0 100]");
    ASSERT_TRUE(pattern);
    const PdfPath page = rectangle(0, 0, 100, 100);
    // The CTM maps y to 100 - y, so the square path covers the same page area either way and just
    // the placing of the gradient can differ.
    std::unique_ptr<QdBitmap> file =
        take(QdPdfDrawPatternInContextSize(100, 100, &page, pattern.get(), nullptr, false, true, {1, 0, 0, -1, 0, 100},
                                           kIdentity, kIdentity, kIdentity, nullptr, &outRect_, nullptr, folder()));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->height(), 100);
    // Row 2 has t of about 0.025, so red is near 249 and blue near 6. If the pattern followed the
    // CTM, these two would be swapped.
    const uint8_t* top = pixelAt(*file, 50, 2);
    const uint8_t* bottom = pixelAt(*file, 50, 97);
    EXPECT_GT(top[2], 240);
    EXPECT_LT(top[0], 15);
    EXPECT_GT(bottom[0], 240);
    EXPECT_LT(bottom[2], 15);
}

TEST_F(PatternPaintingTest, PageWithoutHeightGivesNoFile) {
    std::unique_ptr<GfxPattern> pattern = axialPattern("[0 0 100 0]");
    const PdfPath square = rectangle(0, 0, 10, 10);
    // The call is checked directly, without take(), because a null result leaves no path to
    // release.
    EXPECT_EQ(QdPdfDrawPatternInContextSize(100, 0, &square, pattern.get(), nullptr, false, true, kIdentity, kIdentity,
                                            kTwice, kIdentity, nullptr, &outRect_, nullptr, folder()),
              nullptr);
}

}  // namespace

}  // namespace qd_pdf_pattern_painting_test
