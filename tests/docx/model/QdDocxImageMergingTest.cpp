/*
 * Tests the decision to join two picture runs and the joining itself, from bare rectangles up to
 * pixels read back from disk. pictureRun builds a run from a box, arrayOf collects runs into the
 * array the merging functions take, and writeColourPNG supplies source files where pixels matter.
 * The decision tests need only boxes, while the merging tests write PNGs into a temporary folder
 * and load the merged file again. Boxes are x, y, width, height in points, 72 to the inch, and the
 * expected pixel sizes follow from that.
 */
#include <gtest/gtest.h>

#include <string>

#include "PictureRunFixture.h"
#include "TestFiles.h"
#include "docx/model/QdDocxImageInfo.h"
#include "docx/model/QdDocxImageMerging.h"
#include "docx/model/QdDocxRunImage.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "pdf/imagekit/QdPdfImageFile.h"
#include "platform/QdBitmap.h"

namespace qd_docx_image_merging_test {

namespace {

// An empty file name leaves imageFile as imageRunIn set it, so tests that look only at boxes need
// no picture on disk.
QdRef<QdDocxRunImage> pictureRun(QdRect box, const std::string& file = "") {
    QdRef<QdDocxRunImage> run = imageRunIn(box);
    if (!file.empty()) run->imageFile = stringOf(file);
    return run;
}

// Keeps the order of the list, which matters where the first of two equal runs has to win.
QdRef<QdArray> arrayOf(std::initializer_list<QdDocxRunImage*> runs) {
    QdRef<QdArray> array = QdRef<QdArray>::adopt(new QdArray());
    for (QdDocxRunImage* run : runs) array->addObject(run);
    return array;
}

// A one-colour PNG of the size, written into the folder.
std::string writeColourPNG(const TemporaryFolder& folder, const char* name, int32_t side, uint8_t blue, uint8_t red) {
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(side, side, QdPixelFormat::BGRA32);
    // The bytes go in BGRA order: green is 0 and alpha 255, so the source pictures are opaque.
    bitmap->fill(blue, 0, red, 255);
    const std::string path = (folder / name).string();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a string. After a failed save the path is still returned.
    EXPECT_TRUE(bitmap->savePNG(path));
    return path;
}

// One row of the table below: two frames, the strict argument and the expected answer. The text in
// what is printed when the row fails.
struct MergeCase {
    const char* what;
    QdRect a, b;
    bool strict;
    bool merges;
};

TEST(QdDocxImageMerging, WhichPicturesMerge) {
    // In the first row the pictures share 60 of 100 points of width, 6000 of 10000 in area; in the
    // second they share 40, under half. A 100 pt picture beside a 50 pt one, 10 pt apart, is
    // joined only without strict, while two 50 pt ones are joined either way. Strips 300 high must
    // touch to be joined, while strips 30 high may stand 10 pt apart.
    const MergeCase cases[] = {
        {"overlapping by more than half, strict", {0, 0, 100, 100}, {40, 0, 100, 100}, true, true},
        {"overlapping by less than half, strict", {0, 0, 100, 100}, {60, 0, 100, 100}, true, false},
        {"small, 10 pt apart, strict", {0, 0, 50, 50}, {60, 0, 50, 50}, true, true},
        {"small, 10 pt apart", {0, 0, 50, 50}, {60, 0, 50, 50}, false, true},
        {"one large, 10 pt apart, strict", {0, 0, 100, 100}, {110, 0, 50, 50}, true, false},
        {"one large, 10 pt apart", {0, 0, 100, 100}, {110, 0, 50, 50}, false, true},
        {"small, 10 pt apart vertically", {0, 0, 50, 50}, {0, 60, 50, 50}, false, true},
        {"small, 30 pt apart", {0, 0, 50, 50}, {80, 0, 50, 50}, false, false},
        {"small, 30 pt apart diagonally", {0, 0, 50, 50}, {80, 80, 50, 50}, false, false},
        {"tall strips 10 pt apart", {0, 0, 40, 300}, {50, 0, 40, 300}, false, false},
        {"tall strips 10 pt apart, strict", {0, 0, 40, 300}, {50, 0, 40, 300}, true, false},
        {"tall strips touching", {0, 0, 40, 300}, {40, 0, 40, 300}, false, true},
        {"low strips 10 pt apart", {0, 0, 40, 30}, {50, 0, 40, 30}, false, true},
    };
    for (const MergeCase& test : cases) {
        QdRef<QdDocxRunImage> a = pictureRun(test.a);
        QdRef<QdDocxRunImage> b = pictureRun(test.b);
        EXPECT_EQ(imagesShouldMerge(a.get(), b.get(), test.strict), test.merges) << test.what;
    }
}

TEST(QdDocxImageMerging, LargestRunByFrameAreaFirstOfEqualOnes) {
    // A null array and an empty one both have no largest run, and the answer is null for each.
    EXPECT_EQ(largestImageRun(nullptr), nullptr);
    EXPECT_EQ(largestImageRun(arrayOf({}).get()), nullptr);

    // The areas are 100, 400 and 400. The last two tie, and wide wins because it stands before
    // high in the array.
    QdRef<QdDocxRunImage> small = pictureRun({0, 0, 10, 10});
    QdRef<QdDocxRunImage> wide = pictureRun({0, 0, 40, 10});
    QdRef<QdDocxRunImage> high = pictureRun({50, 0, 10, 40});
    EXPECT_EQ(largestImageRun(arrayOf({small.get(), wide.get(), high.get()}).get()), wide.get());
    // A turned picture counts with the box of its turned outline.
    QdDocxImageInfo* turned = small->imageInfo();
    // The frame stays 10 by 10, but this matrix takes the unit square to the corners (0,0),
    // (30,30), (-30,30) and (0,60), a box of 60 by 60. That is 3600 against 400, so small wins
    // although wide now comes first.
    turned->rotation = 45;
    turned->transform = QdMatrix{30, 30, -30, 30, 0, 0};
    EXPECT_EQ(largestImageRun(arrayOf({wide.get(), small.get()}).get()), small.get());
}

TEST(QdDocxImageMerging, ImageFilesCarryTheRunsPlacement) {
    QdRef<QdDocxRunImage> run = pictureRun({1, 2, 3, 4}, "/media/IMG_a.PNG");
    QdDocxImageInfo* info = run->imageInfo();
    info->transform = QdMatrix{0, 3, -4, 0, 5, 6};
    // The two opacities differ on purpose: the file has to take drawnOpacity, 0.25, and not 0.2.
    info->opacity = 0.2f;
    info->drawnOpacity = 0.25f;
    info->rotation = 90;
    info->flipX = 1;
    info->flipY = 1;
    run->relationshipID = stringOf("rId3");
    QdRef<QdDocxRunImage> plain = pictureRun({0, 0, 1, 1});

    QdRef<QdArray> files = QdRef<QdArray>::adopt(imageFilesFromImageRuns(arrayOf({run.get(), plain.get()}).get()));
    ASSERT_EQ(files->count(), 2);
    auto* file = static_cast<QdPdfImageFile*>(files->objectAtIndex(0));
    // The path is a separate string with the same text, whereas the relationship ID further down
    // is the very same object.
    EXPECT_NE(file->imagePath(), run->imageFile.get());
    EXPECT_STREQ(file->imagePath()->UTF8String(), "/media/IMG_a.PNG");
    EXPECT_EQ(file->frame(), (QdRect{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(file->matrix.c, -4);
    EXPECT_FLOAT_EQ(file->opacity, 0.25f);
    EXPECT_FLOAT_EQ(file->rotation, 90);
    EXPECT_TRUE(file->horizontalFlip);
    EXPECT_TRUE(file->flipped);
    EXPECT_EQ(file->relationshipId(), run->relationshipID.get());
    EXPECT_EQ(file->imageId(), nullptr);
    // Files come in the order of the runs, so index 1 belongs to plain. Its path is an empty
    // string and not null, so callers can read it without a check.
    auto* plainFile = static_cast<QdPdfImageFile*>(files->objectAtIndex(1));
    EXPECT_STREQ(plainFile->imagePath()->UTF8String(), "");
    EXPECT_FALSE(plainFile->flipped);
}

TEST(QdDocxImageMerging, TwoPicturesBecomeOneFileCoveringTheirUnion) {
    // Declared first and so destroyed last, after the runs and the folder.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    QdRef<QdDocxRunImage> red = pictureRun({10, 10, 20, 20}, writeColourPNG(folder, "red.png", 8, 0, 255));
    QdRef<QdDocxRunImage> blue = pictureRun({40, 10, 20, 20}, writeColourPNG(folder, "blue.png", 8, 255, 0));
    // These values are set on red alone, so finding them on the merged run shows that they were
    // taken over from it.
    red->imageInfo()->setImageID(stringOf("Im1").get());
    red->zIndex = 6;
    red->drawingOrder = 4;
    red->wrapMode = QdDocxRunPict::InFrontOfText;
    red->sourceTag = 2;
    // Drawn at half opacity, the red picture is merged at half opacity: the
    // merged picture holds it in its pixels and is itself opaque.
    red->imageInfo()->opacity = red->imageInfo()->drawnOpacity = 0.5f;

    QdRef<QdDocxRunImage> merged =
        QdRef<QdDocxRunImage>::adopt(mergeImageRuns(arrayOf({red.get(), blue.get()}).get(), 144, 100, 100));
    ASSERT_NE(merged.get(), nullptr);
    QdDocxImageInfo* info = merged->imageInfo();
    // The union runs from x 10 to 60 and y 10 to 30. At 144 dpi a point is 2 pixels, so 50 by 20
    // points become 100 by 40 pixels.
    EXPECT_EQ(info->box(), (QdRect{10, 10, 50, 20}));
    EXPECT_EQ(info->pixelWidth, 100);
    EXPECT_EQ(info->pixelHeight, 40);
    EXPECT_DOUBLE_EQ(info->hres, 144);
    EXPECT_EQ(merged->zIndex, 6);
    EXPECT_EQ(merged->firstZIndex, 6);
    EXPECT_EQ(merged->zSpan, 2);
    EXPECT_EQ(merged->drawingOrder, 4);
    EXPECT_EQ(merged->wrapMode, QdDocxRunPict::InFrontOfText);
    EXPECT_EQ(merged->sourceTag, 2);
    EXPECT_STREQ(merged->imageID->UTF8String(), "Im1");
    EXPECT_EQ(info->opacity, 1.0f);
    EXPECT_EQ(info->drawnOpacity, 1.0f);

    const std::string path = merged->imageFile->UTF8String();
    // The merged file lands in the folder of its sources, named after the image ID and the number
    // of pictures. Only the start is compared, as the rest of the name is left open.
    EXPECT_EQ(path.rfind((folder / "IMG_Im1_2ImagesMerged_").string(), 0), 0u) << path;
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(path);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width(), 100);
    ASSERT_EQ(bitmap->height(), 40);
    ASSERT_EQ(bitmap->format(), QdPixelFormat::BGRA32);
    // Row 20 is halfway down the 40 rows. Pixel 10 lies 5 pt from the left edge, inside red; pixel
    // 90 lies 45 pt in, inside blue; pixel 50 lies 25 pt in, in the gap between x 30 and 40. Red
    // keeps its full 255 at alpha 128, so colour is not multiplied by alpha.
    const uint8_t* row = bitmap->row(20);
    EXPECT_NEAR(row[10 * 4 + 2], 255, 1) << "red on the left";
    EXPECT_NEAR(row[10 * 4 + 3], 128, 1) << "at half opacity";
    EXPECT_EQ(row[90 * 4 + 0], 255) << "blue on the right";
    EXPECT_EQ(row[90 * 4 + 3], 255) << "opaque";
    EXPECT_EQ(row[50 * 4 + 3], 0) << "nothing between them";
}

TEST(QdDocxImageMerging, ResolutionHeldBetween72And600Dpi) {
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    QdRef<QdDocxRunImage> first = pictureRun({0, 0, 36, 36}, writeColourPNG(folder, "a.png", 4, 0, 255));
    QdRef<QdDocxRunImage> second = pictureRun({36, 0, 36, 36}, writeColourPNG(folder, "b.png", 4, 255, 0));
    // The union is 72 by 36 points, one inch by half an inch, so the pixel width equals the
    // resolution used and the height is half of it.
    QdRef<QdArray> runs = arrayOf({first.get(), second.get()});
    struct {
        float dpi;
        int32_t pixelWidth;
    } cases[] = {{1200, 600}, {50, 72}, {300, 300}};
    // 1200 is lowered to 600, 50 is raised to 72, and 300 passes unchanged. The size is also read
    // from the written file, so the run's figures and the picture cannot drift apart.
    for (const auto& test : cases) {
        QdRef<QdDocxRunImage> merged = QdRef<QdDocxRunImage>::adopt(mergeImageRuns(runs.get(), test.dpi, 200, 200));
        ASSERT_NE(merged.get(), nullptr) << test.dpi;
        EXPECT_EQ(merged->imageInfo()->pixelWidth, test.pixelWidth) << test.dpi;
        EXPECT_DOUBLE_EQ(merged->imageInfo()->hres, test.pixelWidth) << test.dpi;
        int32_t width = 0, height = 0;
        ASSERT_TRUE(QdBitmap::readPixelSize(merged->imageFile->UTF8String(), width, height));
        EXPECT_EQ(width, test.pixelWidth) << test.dpi;
        EXPECT_EQ(height, test.pixelWidth / 2) << test.dpi;
    }
}

TEST(QdDocxImageMerging, NothingMergedFromFewerThanTwoRuns) {
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxRunImage> only = pictureRun({0, 0, 10, 10}, "/nowhere/IMG_x.PNG");
    // No array and a single run both give null. Callers must therefore expect null and keep the
    // original run.
    EXPECT_EQ(mergeImageRuns(nullptr, 144, 100, 100), nullptr);
    EXPECT_EQ(mergeImageRuns(arrayOf({only.get()}).get(), 144, 100, 100), nullptr);
    // The variant that returns an image file keeps the same minimum of two runs.
    QdRect rect;
    EXPECT_EQ(mergeImageRunsToImageFile(arrayOf({only.get()}).get(), &rect, 100, 100, QdMatrix{}, "x", nullptr),
              nullptr);
}

}  // namespace

}  // namespace qd_docx_image_merging_test
