// Clipping images and paths: when the image or path is kept as it is, when
// it is dropped, and what a clipped file shows and covers.
#include "pdf/imagekit/QdPdfClipping.h"

#include <gtest/gtest.h>

#include <string>

#include "QdPathTestShapes.h"
#include "TestFiles.h"
#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "platform/QdBitmap.h"

namespace qd_pdf_clipping_test {

namespace {

constexpr QdMatrix kIdentity{1, 0, 0, 1, 0, 0};
// Passed as the scale, it doubles the pixels of the clipped file, not its place on the page: a
// visible part of 20 × 40 points is written as 40 × 80 pixels.
constexpr QdMatrix kTwice{2, 0, 0, 2, 0, 0};

// Answers an owning reference, which the tests leave as a temporary inside the call; it lives
// until that whole expression ends, so the pointer from get() holds for the call and no longer.
QdRef<QdArray> clipsOf(std::initializer_list<QdPath*> paths) {
    auto array = QdRef<QdArray>::adopt(new QdArray);
    for (QdPath* path : paths) array->addObject(path);
    return array;
}

// The address is the row's start plus x pixels of the bitmap's own depth, so it serves three- and
// four-byte formats alike. Neither coordinate is checked, and the pointer is good only while the
// bitmap lives.
const uint8_t* pixelAt(const QdBitmap& bitmap, int32_t x, int32_t y) {
    return bitmap.row(y) + static_cast<size_t>(x) * bitmap.bytesPerPixel();
}

// A red 10 × 10 image placed on (20, 20, 40, 40) of a 100 × 100 page.
class ImageClipTest : public ::testing::Test {
protected:
    // The source has three bytes per pixel in blue, green, red order and so no alpha: any alpha a
    // test finds was added by the clipping. A failed save ends the test before its body runs.
    void SetUp() override {
        std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(10, 10, QdPixelFormat::BGR24);
        bitmap->fill(0, 0, 255);
        const std::string file = (folder_ / "image.png").string();
        ASSERT_TRUE(bitmap->savePNG(file));
        imagePath_ = QdRef<QdString>::retain(QdString::stringWithUTF8String(file.c_str()));
        folderPath_ = QdRef<QdString>::retain(QdString::stringWithUTF8String(folder_.path().c_str()));
    }

    // The matrix {40, 0, 0, 40, 20, 20} takes the unit square to 20..60 on both axes, the same
    // area as the rectangle after it. Both must change together if the image is moved. The
    // answered string is adopted, so the caller's reference is the one to release.
    QdRef<QdString> clip(const QdArray* clips, QdMatrix scale = kIdentity) {
        return QdRef<QdString>::adopt(QdPdfClipImageInContextSize(100, 100, imagePath_.get(), scale, kIdentity,
                                                                  {40, 0, 0, 40, 20, 20}, {20, 20, 40, 40}, clips,
                                                                  &outRect_, &pixelSize_, nullptr, folderPath_.get()));
    }

    TemporaryFolder folder_;
    QdRef<QdString> imagePath_;
    QdRef<QdString> folderPath_;
    // Starts at a value no real rectangle has, so a test can tell that a call left it unwritten.
    QdRect outRect_{-1, -1, -1, -1};
    QdSize pixelSize_;
};

// The clip spans 19..61 and the image 20..60, so the image lies inside with a point to spare. The
// answer is then the original path, and the rectangle is not written.
TEST_F(ImageClipTest, KeepsImageHeldByItsClipAndDropsImageOutsideIt) {
    QdRef<QdPath> around = rectanglePath(19, 19, 42, 42);
    QdRef<QdString> kept = clip(clipsOf({around.get()}).get());
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isEqualToString(imagePath_.get()));
    EXPECT_FLOAT_EQ(outRect_.width, -1);

    // The clip begins at 70, past the image's edge at 60: nothing is visible and the answer is
    // null.
    QdRef<QdPath> elsewhere = rectanglePath(70, 70, 10, 10);
    EXPECT_FALSE(clip(clipsOf({elsewhere.get()}).get()));
}

// The clip covers x 20..40 of the image's 20..60 and its full height. The rectangle stays in page
// points, 20 × 40, while the scale of two gives a file of 40 × 80 pixels.
TEST_F(ImageClipTest, HalfCoveredImageBecomesFileOfVisibleHalf) {
    QdRef<QdPath> leftHalf = rectanglePath(20, 20, 20, 40);
    QdRef<QdString> clipped = clip(clipsOf({leftHalf.get()}).get(), kTwice);
    ASSERT_TRUE(clipped);
    const std::string path = clipped->UTF8String();
    EXPECT_NE(path.find("_Clip_"), std::string::npos);
    EXPECT_FLOAT_EQ(outRect_.x, 20);
    EXPECT_FLOAT_EQ(outRect_.y, 20);
    EXPECT_FLOAT_EQ(outRect_.width, 20);
    EXPECT_FLOAT_EQ(outRect_.height, 40);
    std::unique_ptr<QdBitmap> file = QdBitmap::load(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->width(), 40);
    EXPECT_EQ(file->height(), 80);
    EXPECT_FLOAT_EQ(pixelSize_.width, 40);
    EXPECT_FLOAT_EQ(pixelSize_.height, 80);
    // Byte 2 is red and byte 3 alpha, so the middle of the visible half must be opaque red.
    const uint8_t* centre = pixelAt(*file, 20, 40);
    EXPECT_EQ(centre[2], 255);
    EXPECT_EQ(centre[3], 255);
}

// The circle spans 25..55, wholly inside the image, so the file shrinks to its box of about 30
// pixels a side. A corner is some 21 points from the centre, beyond the radius of 15, and stays
// transparent.
TEST_F(ImageClipTest, CircularClipLeavesOutsideTransparent) {
    QdRef<QdPath> circle = circlePath(40, 40, 15);
    QdRef<QdString> clipped = clip(clipsOf({circle.get()}).get());
    ASSERT_TRUE(clipped);
    EXPECT_FALSE(clipped->isEqualToString(imagePath_.get()));
    std::unique_ptr<QdBitmap> file = QdBitmap::load(clipped->UTF8String());
    ASSERT_TRUE(file);
    ASSERT_EQ(file->bytesPerPixel(), 4);
    EXPECT_NEAR(file->width(), 30, 1);
    EXPECT_NEAR(file->height(), 30, 1);
    EXPECT_EQ(pixelAt(*file, 0, 0)[3], 0);
    EXPECT_EQ(pixelAt(*file, 29, 29)[3], 0);
    EXPECT_EQ(pixelAt(*file, 15, 15)[3], 255);
    EXPECT_EQ(pixelAt(*file, 15, 15)[2], 255);
}

// The answer is compared by address: a kept path comes back as the same object, a dropped one as
// null. The hairline at y 80 lies below a clip that ends at 50.
TEST(PathClipTest, DecidesVisibility) {
    QdRef<QdPath> topHalf = rectanglePath(0, 0, 100, 50);
    QdRef<QdPath> hairline = linePath(10, 80, 50, 80);
    QdRect outRect{};
    EXPECT_EQ(QdPdfClipPathInContextSize(100, 100, hairline.get(), 0, kIdentity, kIdentity,
                                         clipsOf({topHalf.get()}).get(), &outRect),
              nullptr);

    // Two clip rectangles that do not meet: the clip is empty, and an empty
    // clip leaves the path as it is.
    QdRef<QdPath> left = rectanglePath(0, 0, 30, 100);
    QdRef<QdPath> right = rectanglePath(60, 0, 30, 100);
    // It runs through both rectangles and the gap between them, so either clip alone would show
    // part of it.
    QdRef<QdPath> crossing = linePath(10, 50, 80, 50);
    EXPECT_EQ(QdPdfClipPathInContextSize(100, 100, crossing.get(), 1, kIdentity, kIdentity,
                                         clipsOf({left.get(), right.get()}).get(), &outRect),
              crossing.get());

    // A path partly under a circular clip is kept, with the clip rectangle
    // grown by 2 points.
    QdRef<QdPath> circle = circlePath(50, 50, 20);
    QdRef<QdPath> diagonal = linePath(20, 20, 80, 80);
    EXPECT_EQ(QdPdfClipPathInContextSize(100, 100, diagonal.get(), 1, kIdentity, kIdentity,
                                         clipsOf({circle.get()}).get(), &outRect),
              diagonal.get());
    // The circle spans 30..70; 2 points more on each side give 28..72, a width of 44.
    EXPECT_FLOAT_EQ(outRect.x, 28);
    EXPECT_FLOAT_EQ(outRect.width, 44);
}

// Both calls use the same line, which passes through the circle's centre, and differ only in page
// height. A height of 0.4 is still enough for the line to be kept; a height of 0 drops it.
TEST(PathClipTest, PageHeightDecidesWhetherThereIsARaster) {
    QdRef<QdPath> circle = circlePath(5, 0.2f, 3);
    QdRef<QdPath> line = linePath(0, 0.2f, 10, 0.2f);
    QdRect outRect{};
    EXPECT_EQ(QdPdfClipPathInContextSize(10, 0.4f, line.get(), 0.1f, kIdentity, kIdentity,
                                         clipsOf({circle.get()}).get(), &outRect),
              line.get());
    EXPECT_EQ(QdPdfClipPathInContextSize(10, 0, line.get(), 0.1f, kIdentity, kIdentity, clipsOf({circle.get()}).get(),
                                         &outRect),
              nullptr);
}

}  // namespace

}  // namespace qd_pdf_clipping_test
