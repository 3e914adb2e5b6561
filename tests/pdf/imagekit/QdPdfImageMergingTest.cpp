// Image merging and item drawing: what the merged files cover, at which
// size, and how shapes are painted.
#include "pdf/imagekit/QdPdfImageMerging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "foundation/QdNumber.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "pdf/imagekit/QdPdfImageFile.h"
#include "pdf/imagekit/QdPdfShapePath.h"
#include "platform/QdDrawingSurface.h"

namespace qd_pdf_image_merging_test {

namespace {

namespace fs = std::filesystem;

// A one-colour PNG file of the size.
std::string writeImage(const TemporaryFolder& folder, const char* fileName, int32_t width, int32_t height, uint8_t blue,
                       uint8_t green, uint8_t red) {
    // Three bytes a pixel and no alpha, so the whole image is opaque.
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(width, height, QdPixelFormat::BGR24);
    bitmap->fill(blue, green, red);
    const std::string path = (folder / fileName).string();
    EXPECT_TRUE(bitmap->savePNG(path));
    return path;
}

// The frame says where on the page the image lies, in page units; it is independent of the pixel
// size of the file.
QdRef<QdPdfImageFile> imageItem(const std::string& path, QdRect frame) {
    auto item = QdRef<QdPdfImageFile>::adopt(new QdPdfImageFile(QdString::stringWithUTF8String(path.c_str())));
    item->setFrame(frame);
    return item;
}

// The array keeps its own reference to what is added: callers may drop theirs while the array is
// still in use, as the dash test does with its numbers.
QdRef<QdArray> arrayOf(std::initializer_list<QdObject*> objects) {
    auto array = QdRef<QdArray>::adopt(new QdArray);
    for (QdObject* object : objects) array->addObject(object);
    return array;
}

// Takes over the reference a merge returns: the text is copied out before the release, since the
// string may be gone after it. Null becomes an empty string, so a test can check for failure with
// empty().
std::string takePath(QdString* path) {
    if (!path) return "";
    std::string text = path->UTF8String();
    path->release();
    return text;
}

// Bytes lie in the order blue, green, red, then alpha, so index 2 is red. Index 3 may be read only
// from a four-byte format; in a three-byte one it belongs to the next pixel.
const uint8_t* pixelAt(const QdBitmap& bitmap, int32_t x, int32_t y) {
    return bitmap.row(y) + static_cast<size_t>(x) * bitmap.bytesPerPixel();
}

void expectRectEq(QdRect actual, QdRect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

TEST(MergeImagesToImage, TwoImagesSideBySideBecomeOneFileOfTheirUnion) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    // The frames touch at x 60: red covers x 10 to 60 and blue 60 to 110, both y 20 to 60. Their
    // union is therefore 100 by 40 at (10, 20).
    auto red = imageItem(writeImage(folder, "red.png", 10, 10, 0, 0, 255), {10, 20, 50, 40});
    auto blue = imageItem(writeImage(folder, "blue.png", 10, 10, 255, 0, 0), {60, 20, 50, 40});
    const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
    QdRect outRect;
    const QdMatrix scale = {2, 0, 0, 2, 0, 0};
    const std::string path = takePath(
        QdPdfMergeImagesToImage(arrayOf({red.get(), blue.get()}).get(), 200, 100, scale, &outRect, "Run", media));
    ASSERT_FALSE(path.empty());
    EXPECT_NE(fs::path(path).filename().string().find("IMG_Run_2ImagesMerged_"), std::string::npos);
    EXPECT_EQ(fs::path(path).extension(), ".PNG");
    // The rectangle is reported in page units, before the scale of 2 that makes the file 200 by 80
    // pixels.
    expectRectEq(outRect, {10, 20, 100, 40});

    std::unique_ptr<QdBitmap> merged = QdBitmap::load(path);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->width(), 200);
    EXPECT_EQ(merged->height(), 80);
    // Pixels count from the corner of the union: pixel 50 is page x 10 + 50 / 2 = 35, inside red,
    // and pixel 150 is page x 85, inside blue. Sampling mid-item keeps clear of blending at the
    // seam.
    const uint8_t* left = pixelAt(*merged, 50, 40);
    const uint8_t* right = pixelAt(*merged, 150, 40);
    EXPECT_EQ(left[2], 255);
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(right[0], 255);
    EXPECT_EQ(right[2], 0);
}

TEST(MergeImagesToImage, NeedsTwoImagesAndARasterThatFits) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto one = imageItem(writeImage(folder, "one.png", 4, 4, 0, 0, 0), {0, 0, 10, 10});
    auto two = imageItem(writeImage(folder, "two.png", 4, 4, 0, 0, 0), {10, 0, 10, 10});
    const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
    QdRect outRect;
    // A single image has nothing to be merged with, so no file is made for it.
    EXPECT_EQ(QdPdfMergeImagesToImage(arrayOf({one.get()}).get(), 100, 100, {}, &outRect, "A", media), nullptr);
    EXPECT_EQ(QdPdfMergeImagesToImage(nullptr, 100, 100, {}, &outRect, "A", media), nullptr);
    // 100,000 points a side: refused before any pixel is allocated.
    EXPECT_EQ(QdPdfMergeImagesToImage(arrayOf({one.get(), two.get()}).get(), 100000, 100000, {}, &outRect, "A", media),
              nullptr);
    // A page of zero height has no raster.
    EXPECT_EQ(QdPdfMergeImagesToImage(arrayOf({one.get(), two.get()}).get(), 100, 0, {}, &outRect, "A", media),
              nullptr);
}

TEST(MergeImagesToImage, RotatedItemCoversTheBoxOfItsTurnedSquare) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto plain = imageItem(writeImage(folder, "plain.png", 4, 4, 0, 255, 0), {0, 0, 10, 10});
    // The frame is deliberately a tiny square at the origin: if it were used instead of the
    // matrix, the union would stay 10 by 10.
    auto turned = imageItem(writeImage(folder, "turned.png", 6, 3, 0, 0, 255), {0, 0, 1, 1});
    turned->rotation = 90;
    // The unit square to x 20..80, y 10..40, turned a quarter.
    turned->matrix = {0, 30, -60, 0, 80, 10};
    const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
    QdRect outRect;
    const std::string path = takePath(
        QdPdfMergeImagesToImage(arrayOf({plain.get(), turned.get()}).get(), 100, 100, {}, &outRect, "Run", media));
    ASSERT_FALSE(path.empty());
    // The matrix maps (x, y) to (80 - 60y, 10 + 30x), so the square covers x 20 to 80 and y 10 to
    // 40. Joined with the plain image at 0 to 10 this gives 80 by 40.
    expectRectEq(outRect, {0, 0, 80, 40});
    std::unique_ptr<QdBitmap> merged = QdBitmap::load(path);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->width(), 80);
    EXPECT_EQ(merged->height(), 40);
    // The middle of the turned box, x 50 and y 25, must show the red image.
    EXPECT_EQ(pixelAt(*merged, 50, 25)[2], 255);
    // Inside the union but covered by neither image: the plain one ends at x 10 and the turned one
    // starts at y 10. Such gaps stay transparent, which is why the merged file needs an alpha
    // channel.
    EXPECT_EQ(pixelAt(*merged, 50, 5)[3], 0);
}

// The first point starts the subpath and the others extend it. No closing segment is added:
// filling closes the outline by itself, while a stroke would leave the last side open.
QdRef<QdPath> lineOrRect(std::initializer_list<QdPoint> points) {
    auto path = QdRef<QdPath>::adopt(new QdPath);
    bool first = true;
    for (QdPoint p : points) {
        if (first)
            path->moveTo(p.x, p.y);
        else
            path->lineTo(p.x, p.y);
        first = false;
    }
    return path;
}

TEST(DrawShapePathItem, FillAlphaIsFillOpacityTimesOpacity) {
    QdAutoReleasePoolScope pool;
    auto shape =
        QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(lineOrRect({{2, 2}, {18, 2}, {18, 18}, {2, 18}}).get()));
    shape->filled = true;
    shape->fillOpacity = 0.5f;
    shape->opacity = 0.5f;
    QdColor* red = (new QdColor)->initWithRGBA(255, 0, 0, 255);
    shape->setFillColor(red);
    // The shape keeps its own copy of the colour, so the reference from new can be given up at
    // once.
    red->release();
    std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(20, 20);
    drawShapePathItem(shape.get(), surface.get(), {}, false);
    std::unique_ptr<QdBitmap> bitmap = surface->toBitmap();
    const uint8_t* inside = pixelAt(*bitmap, 10, 10);
    // 0.5 times 0.5 times 255 is 63.75, and the expected 63 means the fraction is dropped. Red
    // stays at 255, so the colour is stored without being multiplied by alpha.
    EXPECT_EQ(inside[3], 63);
    EXPECT_EQ(inside[2], 255);
    EXPECT_EQ(pixelAt(*bitmap, 0, 0)[3], 0);
}

TEST(DrawShapePathItem, ASolidStrokeIsAtLeastAPixelWide) {
    // Lines of a twentieth of a pixel, drawn at two pixels to the unit: the
    // row they lie on is painted as the page's renderer paints it, not
    // faded to a grey that shows nothing.
    QdAutoReleasePoolScope pool;
    // At two pixels to the unit 0.025 is the twentieth of a pixel; 0 is the PDF's thinnest line
    // and has to show just as well.
    for (const float weight : {0.0f, 0.025f}) {
        SCOPED_TRACE(weight);
        auto shape = QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(lineOrRect({{0, 5.25f}, {30, 5.25f}}).get()));
        shape->stroked = true;
        shape->strokeWeight = weight;
        std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(60, 20);
        surface->setTransform({2, 0, 0, 2, 0, 0});
        drawShapePathItem(shape.get(), surface.get(), {}, false);
        std::unique_ptr<QdBitmap> bitmap = surface->toBitmap();
        // The line at y 5.25 lands on 10.5, the middle of pixel row 10, so a pen one pixel wide
        // fills that row. An alpha above 127 means at least half covered.
        EXPECT_GT(pixelAt(*bitmap, 30, 10)[3], 127);
    }
}

// The lengths of the runs of painted and unpainted pixels along a row.
std::vector<int32_t> runsAlongRow(const QdBitmap& bitmap, int32_t y, int32_t width) {
    // A run is stored when the next one begins, so the run still open at the right edge is left
    // out: it may have been cut short. The first entry belongs to whatever state pixel 0 has.
    std::vector<int32_t> runs;
    bool painted = pixelAt(bitmap, 0, y)[3] > 127;
    int32_t length = 0;
    for (int32_t x = 0; x < width; ++x) {
        const bool here = pixelAt(bitmap, x, y)[3] > 127;
        if (here != painted) {
            runs.push_back(length);
            painted = here;
            length = 0;
        }
        ++length;
    }
    return runs;
}

// The PDF gives dashes in points; the pen takes them in its widths. A line
// two points wide keeps its dashes as long as the PDF has them, to the
// nearest pen width, and a dot of length 0 (drawn with round caps) stays a
// dot.
TEST(DrawShapePathItem, DashesKeepTheirLengthsInPenWidths) {
    // With a pen of 2, the pattern 6 and 4 is 3 and 2 pen widths and stays as it is. 3.7 and 2.2
    // are 1.85 and 1.1 widths, rounded to 2 and 1, so 4 and 2 pixels. The dash of 0 is expected as
    // one pen width, 2 pixels, with its gap of 4 unchanged.
    struct Case {
        std::vector<double> pattern;
        int32_t dash, gap;
    } cases[] = {{{6, 4}, 6, 4}, {{3.7, 2.2}, 4, 2}, {{0, 4}, 2, 4}};
    QdAutoReleasePoolScope pool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern[0]);
        auto shape = QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(lineOrRect({{0, 5}, {60, 5}}).get()));
        shape->stroked = true;
        shape->strokeWeight = 2;
        auto dashes = arrayOf({});
        for (double length : c.pattern) {
            auto number = QdRef<QdNumber>::adopt(new QdNumber(QdNumber::Float, length));
            dashes->addObject(number.get());
        }
        // The 0 starts the pattern at the beginning of the line, so the first run is a whole dash.
        shape->setDashArray(dashes.get(), 0);
        std::unique_ptr<QdDrawingSurface> surface = QdDrawingSurface::create(60, 10);
        drawShapePathItem(shape.get(), surface.get(), {}, false);
        std::unique_ptr<QdBitmap> bitmap = surface->toBitmap();
        // A pen of 2 centred on y 5 covers rows 4 and 5, so row 4 is fully painted. Reading 40 of
        // the 60 pixels is enough: the longest pattern, 6 and 4, completes four runs by x 20.
        const std::vector<int32_t> runs = runsAlongRow(*bitmap, 4, 40);
        // Stops here if runs are missing, as the four indexes below would otherwise read past the
        // end.
        ASSERT_GE(runs.size(), 4u);
        EXPECT_EQ(runs[0], c.dash);
        EXPECT_EQ(runs[1], c.gap);
        EXPECT_EQ(runs[2], c.dash);
        EXPECT_EQ(runs[3], c.gap);
    }
}

TEST(MergePathsToImage, CropsToTheShapesAndClipsThemWhenAsked) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto shape =
        QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(lineOrRect({{10, 10}, {50, 10}, {50, 30}, {10, 30}}).get()));
    shape->filled = true;
    // The merge crops to this frame, so it is set to match the outline of the path.
    shape->setFrame({10, 10, 40, 20});
    // Only the left half of the shape is inside the clip.
    auto clip = lineOrRect({{0, 0}, {30, 0}, {30, 100}, {0, 100}});
    shape->setClipPaths(arrayOf({clip.get()}).get());
    const QdString* media = QdString::stringWithUTF8String(folder.path().c_str());
    const QdMatrix scale = {2, 0, 0, 2, 0, 0};

    QdRect outRect;
    const std::string cropped =
        takePath(QdPdfMergePathsToImage(arrayOf({shape.get()}).get(), 100, 50, scale, {}, true, &outRect, "G", media));
    ASSERT_FALSE(cropped.empty());
    EXPECT_NE(fs::path(cropped).filename().string().find("IMG_G_PathsMerged_"), std::string::npos);
    // The crop follows the frame, not the clip: the width stays 40 although the clip ends at x 30.
    // At scale 2 that makes 80 by 40 pixels.
    expectRectEq(outRect, {10, 10, 40, 20});
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(cropped);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 80);
    EXPECT_EQ(bitmap->height(), 40);
    // Pixel 20 is page x 10 + 20 / 2 = 20, left of the clip edge at 30 and painted; pixel 60 is
    // page x 40, inside the shape but beyond the clip, and stays transparent.
    EXPECT_EQ(pixelAt(*bitmap, 20, 20)[3], 255);
    EXPECT_EQ(pixelAt(*bitmap, 60, 20)[3], 0);

    const std::string whole =
        takePath(QdPdfMergePathsToImage(arrayOf({shape.get()}).get(), 100, 50, scale, {}, false, &outRect, "G", media));
    // With the flag off the same call covers the whole page of 100 by 50, reported from the
    // origin.
    expectRectEq(outRect, {0, 0, 100, 50});
    bitmap = QdBitmap::load(whole);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 200);
    // Without the crop, pixel (80, 40) is page point (40, 20), right of the clip edge. It is
    // painted here, so the one flag turns off clipping along with cropping.
    EXPECT_EQ(pixelAt(*bitmap, 80, 40)[3], 255);

    // With no shapes there is nothing to crop to, and no file is made.
    EXPECT_EQ(QdPdfMergePathsToImage(arrayOf({}).get(), 100, 50, scale, {}, true, &outRect, "G", media), nullptr);
}

TEST(MergePathsToImage, FailedSaveLeavesNothingAndAnswersNull) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    auto shape = QdRef<QdPdfShapePath>::adopt(new QdPdfShapePath(lineOrRect({{1, 1}, {5, 1}, {5, 5}}).get()));
    shape->filled = true;
    // Lies in the temporary folder but is never created, so the drawing can succeed and the write
    // has to fail.
    const QdString* missing = QdString::stringWithUTF8String((folder / "missing").c_str());
    QdRect outRect;
    EXPECT_EQ(QdPdfMergePathsToImage(arrayOf({shape.get()}).get(), 10, 10, {}, {}, false, &outRect, "G", missing),
              nullptr);
    // Checks the parent: neither a partial file nor the missing folder itself may appear.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace

}  // namespace qd_pdf_image_merging_test
