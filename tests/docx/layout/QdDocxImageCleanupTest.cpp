/*
 * Checks how neighbouring pictures on a page are gathered and merged into one image. One test
 * feeds bare boxes to touchingImageGroup and compares the names that come back; the others put
 * image runs on an empty page, call mergeTouchingImages and look at what the page's image list
 * then holds. The outcome depends on the options, the document's output format and the number of
 * pictures. Pieces with content to compare are written to a temporary folder first, and the merged
 * file is loaded again to read its pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "TestFiles.h"
#include "docx/layout/QdDocxImageCleanup.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "platform/QdBitmap.h"

namespace qd_docx_image_cleanup_test {

namespace {

using namespace picture_fixture;

class ImageCleanupTest : public ::testing::Test {
protected:
    ImageCleanupTest() {
        // A small raster keeps the merged files small.
        options.imageDPI = 72;
    }

    // A 16 × 16 picture of one colour in the test's folder.
    std::string picture(const std::string& name, uint8_t red, uint8_t green, uint8_t blue) {
        // The format is BGR24, so fill takes blue first although this helper takes red first;
        // swapped, the pixel checks on the merged picture would read the wrong channel.
        std::unique_ptr<QdBitmap> bitmap = QdBitmap::create(16, 16, QdPixelFormat::BGR24);
        bitmap->fill(blue, green, red);
        const std::string path = (folder / name).string();
        const bool saved = name.ends_with(".png") ? bitmap->savePNG(path) : bitmap->saveJPEG(path, 90);
        if (!saved) throw std::runtime_error("cannot write " + path);
        return path;
    }

    static QdRef<QdDocxPage> emptyPage() { return LayoutFixture::page(""); }

    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
    QdPDFOptions options;
};

QdDocxRunImage* imageAt(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxRunImage*>(page->images->objectAtIndex(index));
}

// Image runs that exist only as boxes: what touchingImageGroup reads.
struct Box {
    const char* name;
    QdRect rect;
    int32_t z;
    bool painted = false;
};

QdRef<QdArray> boxes(const std::vector<Box>& list) {
    QdRef<QdArray> images = QdRef<QdArray>::adopt(new QdArray());
    for (const Box& box : list) {
        QdRef<QdDocxRunImage> image = imageRun(box.rect, box.z, std::string("/media/") + box.name);
        image->isPaintedFill = box.painted;
        images->addObject(image.get());
    }
    return images;
}

// Gets back the short names that boxes gave: "/media/A" becomes "A". A path without a slash stays
// whole, since npos + 1 wraps to 0.
std::vector<std::string> namesOf(const QdArray* images) {
    std::vector<std::string> names;
    for (QdObject* item : *images) {
        const std::string file = static_cast<QdDocxRunImage*>(item)->imageFile->UTF8String();
        names.push_back(file.substr(file.find_last_of('/') + 1));
    }
    return names;
}

TEST_F(ImageCleanupTest, AGroupHoldsEveryImageConnectedToTheFirstInTheOrderTheyJoin) {
    using Names = std::vector<std::string>;
    // A, B and C stand in a row 15 points apart: A reaches B, B reaches C.
    const Box a{"A", {0, 0, 30, 30}, 0};
    const Box b{"B", {45, 0, 30, 30}, 1};
    // C starts 60 points past A's right edge (90 - 30), so it needs B as a bridge into A's group.
    const Box c{"C", {90, 0, 30, 30}, 2};
    const Box far{"far", {300, 300, 30, 30}, 3};
    struct Case {
        const char* name;
        std::vector<Box> images;
        bool strict;
        Names group;
    };
    // The first image listed is the seed. In the first case the list runs A, C, far, B: C can join
    // only after B has, so the result follows the order of joining, not of the list. In the second
    // the seed is "far", and A and B go unreported although they touch each other.
    const Case cases[] = {
        {"chain found through its middle", {a, c, far, b}, true, {"A", "B", "C"}},
        {"alone", {far, a, b}, true, {"far"}},
        // Strict: only images drawn right before or after a member join.
        {"drawn long after, strict", {a, {"B", b.rect, 5}}, true, {"A"}},
        {"drawn long after, loose", {a, {"B", b.rect, 5}}, false, {"A", "B"}},
        // A painted fill first stays alone, and never draws others in.
        {"painted first, strict", {{"A", a.rect, 0, true}, b}, true, {"A"}},
        {"painted first, loose", {{"A", a.rect, 0, true}, b}, false, {"A", "B"}},
        {"painted middle, strict", {a, {"B", b.rect, 1, true}, c}, true, {"A", "B"}},
        {"painted middle, loose", {a, {"B", b.rect, 1, true}, c}, false, {"A", "B", "C"}},
    };
    for (const Case& test : cases) {
        QdRef<QdArray> images = boxes(test.images);
        EXPECT_EQ(namesOf(touchingImageGroup(images.get(), test.strict).get()), test.group) << test.name;
    }
    // An empty list gives an empty group, not null: count is called on it directly.
    EXPECT_EQ(touchingImageGroup(boxes({}).get(), true)->count(), 0);

    // An image listed twice joins once.
    QdRef<QdArray> twice = boxes({a, b});
    twice->addObject(twice->objectAtIndex(1));
    twice->addObject(twice->objectAtIndex(0));
    EXPECT_EQ(namesOf(touchingImageGroup(twice.get(), true).get()), (Names{"A", "B"}));
}

TEST_F(ImageCleanupTest, TwoTouchingPiecesOfAPhotoBecomeOnePicture) {
    QdRef<QdDocxPage> page = emptyPage();
    page->images->addObject(imageRun({100, 100, 200, 40}, 0, picture("top.jpg", 200, 0, 0)).get());
    page->images->addObject(imageRun({100, 140, 200, 40}, 1, picture("bottom.jpg", 0, 0, 200)).get());
    mergeTouchingImages(page.get(), &options);
    ASSERT_EQ(page->images->count(), 1);
    const QdDocxRunImage* merged = imageAt(page.get(), 0);
    EXPECT_NE(std::string(merged->imageFile->UTF8String()).find("_2ImagesMerged"), std::string::npos);
    EXPECT_EQ(merged->imageInfo()->box(), (QdRect{100, 100, 200, 80}));
    std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(merged->imageFile->UTF8String());
    ASSERT_TRUE(bitmap);
    // At 72 dpi a point is one pixel, so the picture measures what the box does in points,
    // whatever the 16 × 16 pixels of the pieces.
    EXPECT_EQ(bitmap->width(), 200);
    EXPECT_EQ(bitmap->height(), 80);
    // Blue, green, red: the top piece's red above the bottom piece's blue.
    const int pixel = 100 * bitmap->bytesPerPixel();
    // Rows 20 and 60 are the middles of the two 40-row halves, well away from the seam. The limit
    // of 150 against a painted 200 leaves room for what JPEG compression changes.
    EXPECT_GT(bitmap->row(20)[pixel + 2], 150);
    EXPECT_GT(bitmap->row(60)[pixel + 0], 150);
}

TEST_F(ImageCleanupTest, APaintedFillBesideAPhotoStaysApartUnlessTheOutputFlows) {
    const std::string shading = picture("shading.png", 0, 200, 0);
    const std::string top = picture("top.jpg", 200, 0, 0);
    const std::string bottom = picture("bottom.jpg", 0, 0, 200);
    struct Case {
        const char* format;
        int32_t layoutMode;
        int32_t images;
    };
    // Two images left means the fill plus one photo merged from its two pieces; one means that the
    // fill went into it as well.
    const Case cases[] = {{"docx", 0, 2}, {"html", 0, 2}, {"html", 1, 1}};
    for (const Case& c : cases) {
        // The unique_ptr owns the document and the page is given a raw pointer, so the document is
        // declared before the page and outlives it in each round.
        auto document = std::make_unique<QdDocxDocument>(stringOf(c.format).get(),
                                                         stringOf((folder / "out" / "page.out").string()).get(), 1);
        options.wordOptions->layoutMode = c.layoutMode;
        QdRef<QdDocxPage> page = emptyPage();
        page->document = document.get();
        // The fill's left edge, 300, is the photo's right edge (100 + 200), and its 80 points of
        // height span both pieces, so position alone would let it join.
        QdRef<QdDocxRunImage> painted = imageRun({300, 100, 40, 80}, 0, shading);
        painted->isPaintedFill = 1;
        page->images->addObject(painted.get());
        page->images->addObject(imageRun({100, 100, 200, 40}, 1, top).get());
        page->images->addObject(imageRun({100, 140, 200, 40}, 2, bottom).get());
        mergeTouchingImages(page.get(), &options);
        EXPECT_EQ(page->images->count(), c.images) << c.format << " " << c.layoutMode;
        if (c.images == 2) {
            // The fill must still be the same object in first place; standing alone, it does not
            // stop the pieces listed after it from merging.
            EXPECT_EQ(imageAt(page.get(), 0), painted.get());
        }
    }
}

TEST_F(ImageCleanupTest, PicturesStayApartWhenMergingIsOffOrWritesNoFile) {
    const std::string top = picture("top.jpg", 200, 0, 0);
    options.wordOptions->isMergeImages = false;
    QdRef<QdDocxPage> page = emptyPage();
    page->images->addObject(imageRun({100, 100, 200, 40}, 0, top).get());
    page->images->addObject(imageRun({100, 140, 200, 40}, 1, top).get());
    mergeTouchingImages(page.get(), &options);
    EXPECT_EQ(page->images->count(), 2);

    // Files in a folder that is gone: the merged file cannot be written.
    const std::string lost = (folder / "gone" / "piece.jpg").string();
    options.wordOptions->isMergeImages = true;
    page = emptyPage();
    QdRef<QdDocxRunImage> first = imageRun({100, 100, 200, 40}, 0, lost);
    QdRef<QdDocxRunImage> second = imageRun({100, 140, 200, 40}, 1, lost);
    page->images->addObject(first.get());
    page->images->addObject(second.get());
    mergeTouchingImages(page.get(), &options);
    ASSERT_EQ(page->images->count(), 2);
    // A merge that fails must leave the list as it was: the same two objects in the same order,
    // nothing dropped or replaced.
    EXPECT_EQ(imageAt(page.get(), 0), first.get());
    EXPECT_EQ(imageAt(page.get(), 1), second.get());
}

TEST_F(ImageCleanupTest, APageOfMoreThan1500PicturesBecomesOnePicture) {
    const std::string tile = picture("tile.jpg", 90, 90, 90);
    struct Case {
        int32_t tiles;
        bool mergeImages;
        int32_t images;
    };
    // Apart, so that only the limit merges them.
    const Case cases[] = {{1501, false, 1}, {1501, true, 1}, {1500, false, 1500}};
    // The limit is exclusive: 1501 tiles merge whether the option is on or off, and 1500 with it
    // off stay 1500.
    for (const Case& c : cases) {
        options.wordOptions->isMergeImages = c.mergeImages;
        QdRef<QdDocxPage> page = emptyPage();
        for (int32_t i = 0; i < c.tiles; ++i) {
            // Rows of 40 tiles, 15 points apart and 4 wide, leave 11 points between neighbours.
            // Tile 41 lands at (15, 15). The division i / 40 must stay an integer one, or the
            // tiles of a row would step downwards.
            const QdRect box{static_cast<float>(i % 40) * 15, static_cast<float>(i / 40) * 15, 4, 4};
            page->images->addObject(imageRun(box, i, tile).get());
        }
        mergeTouchingImages(page.get(), &options);
        ASSERT_EQ(page->images->count(), c.images) << c.tiles;
        if (c.images == 1) {
            const std::string merged = imageAt(page.get(), 0)->imageFile->UTF8String();
            // The underscore before the number makes the match exact: a longer number that merely
            // ends in 1501 would not be found.
            EXPECT_NE(merged.find("_" + std::to_string(c.tiles) + "ImagesMerged"), std::string::npos);
        }
    }
}

}  // namespace

}  // namespace qd_docx_image_cleanup_test
