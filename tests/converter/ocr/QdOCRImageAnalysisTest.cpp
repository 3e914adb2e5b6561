/*
 * Checks what is measured from the pixels of a page image: text and background colours, bold
 * strokes, the thickness of rules, and the regions that count as pictures, which are then cut out
 * and saved. Each test paints an image with known shapes, lays blocks or rectangles over it and
 * compares the result with what was painted. Colours and thickness are written into the block,
 * boldness is returned, and found regions come back as a new array that the test adopts. The
 * images are built per test, so the tests share no state and can run in any order.
 */
#include "converter/ocr/QdOCRImageAnalysis.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <filesystem>
#include <memory>

#include "TestFiles.h"
#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_ocr_image_analysis_test {

namespace {

struct PixDeleter {
    // pixDestroy() wants the address of a pointer and clears it; here that is the parameter, a
    // copy of the one the handle holds.
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<PIX, PixDeleter>;

// Components run from 0 to 255 and are signed 32-bit, the type Leptonica writes through when a
// pixel is read.
struct Rgb {
    int32_t red, green, blue;
};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

l_uint32 pixelOf(Rgb rgb) {
    l_uint32 pixel = 0;
    composeRGBPixel(rgb.red, rgb.green, rgb.blue, &pixel);
    return pixel;
}

// A page image of one colour at `dpi`, as the engine gets it.
PixHandle pageImage(int32_t width, int32_t height, Rgb paper, int32_t dpi = 300) {
    PixHandle pix(pixCreate(width, height, 32));
    pixSetAllArbitrary(pix.get(), pixelOf(paper));
    // The resolution matters: limits such as the stroke width are set in points, so the same
    // pixels can give another answer at 72 dpi.
    pixSetResolution(pix.get(), dpi, dpi);
    return pix;
}

// Coordinates are pixels from the top left; the right and bottom edges are exclusive, so x 60 with
// width 8 fills 60 to 67.
void paint(PIX* pix, int32_t x, int32_t y, int32_t width, int32_t height, Rgb rgb) {
    BOX* box = boxCreate(x, y, width, height);
    pixSetInRectArbitrary(pix, box, pixelOf(rgb));
    boxDestroy(&box);
}

Rgb pixelAt(PIX* pix, int32_t x, int32_t y) {
    Rgb rgb{-1, -1, -1};
    pixGetRGBPixel(pix, x, y, &rgb.red, &rgb.green, &rgb.blue);
    return rgb;
}

// Text with block type 1 unless told otherwise; the tests for rules and pictures pass their own
// kind and type.
QdRef<QdOCRRecognizedBlock> blockAt(QdRect box, int32_t kind = kOCRBlockText, int32_t blockType = 1) {
    auto block = QdRef<QdOCRRecognizedBlock>::adopt(new QdOCRRecognizedBlock(90, kind, "word", 3, box, 300, 120));
    block->blockType = blockType;
    return block;
}

// QdColor keeps components as fractions of 1, so 150 is compared as 150 / 255. The ASSERT leaves
// the helper before a missing colour is read.
void expectColor(const QdColor* color, Rgb rgb) {
    ASSERT_NE(color, nullptr);
    EXPECT_FLOAT_EQ(color->red, rgb.red / 255.0f);
    EXPECT_FLOAT_EQ(color->green, rgb.green / 255.0f);
    EXPECT_FLOAT_EQ(color->blue, rgb.blue / 255.0f);
    EXPECT_EQ(color->alpha, 1);
}

// Hands out the reference that new creates without releasing it; the caller stores it in a colour
// field of a block.
QdColor* makeOwnedColor(Rgb rgb) {
    return (new QdColor)->initWithRGBA(rgb.red, rgb.green, rgb.blue, 255);
}

// Lets EXPECT_EQ compare colours; it sits in the namespace of Rgb, where the lookup from inside
// GoogleTest finds it.
bool operator==(Rgb a, Rgb b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

TEST(QdOCRImageAnalysis, DarkTextOnLightPaper) {
    auto image = pageImage(300, 120, kWhite);
    const Rgb ink{150, 0, 0};
    // Two strokes well inside the box, with paper all round. The expected colours are exact, so
    // ink and paper must not be averaged together.
    paint(image.get(), 60, 45, 8, 30, ink);
    paint(image.get(), 80, 45, 8, 30, ink);
    auto block = blockAt({50, 40, 100, 40});
    estimateColors(block.get(), image.get());
    expectColor(block->blockTextColor, ink);
    expectColor(block->blockBackgroundColor, kWhite);
}

TEST(QdOCRImageAnalysis, LightTextOnADarkBand) {
    // The band reaches 20 pixels above and below the word's box, so the surroundings that decide
    // between light and dark text are band and not white paper.
    const Rgb band{20, 30, 60}, letters{250, 250, 250};
    for (bool speckled : {false, true}) {
        auto image = pageImage(300, 120, kWhite);
        paint(image.get(), 0, 20, 300, 80, band);
        paint(image.get(), 60, 45, 8, 30, letters);
        // A few bright specks in the ring leave it mostly dark.
        if (speckled) paint(image.get(), 100, 38, 10, 2, kWhite);
        auto block = blockAt({50, 40, 100, 40});
        estimateColors(block.get(), image.get());
        expectColor(block->blockTextColor, letters);
        expectColor(block->blockBackgroundColor, band);
    }
}

TEST(QdOCRImageAnalysis, WordsAtAndBeyondTheImageEdge) {
    auto image = pageImage(300, 120, kWhite);
    // The ink touches the corner of the image, where the word's box begins too.
    paint(image.get(), 0, 0, 5, 30, kBlack);
    // The ring's pixels left of and above the image are skipped.
    auto atEdge = blockAt({0, 0, 60, 40});
    estimateColors(atEdge.get(), image.get());
    expectColor(atEdge->blockTextColor, kBlack);
    expectColor(atEdge->blockBackgroundColor, kWhite);

    // Boxes wholly to the right, to the left and below the image: with no pixel to read, both
    // colours stay unset.
    for (QdRect outside : {QdRect{400, 40, 50, 40}, QdRect{-80, 40, 50, 40}, QdRect{50, 200, 50, 40}}) {
        auto block = blockAt(outside);
        estimateColors(block.get(), image.get());
        EXPECT_EQ(block->blockTextColor, nullptr);
        EXPECT_EQ(block->blockBackgroundColor, nullptr);
    }

    // A box with nothing inside to sample gets gray from the threshold.
    auto empty = blockAt({50, 40, -10, 40});
    estimateColors(empty.get(), image.get());
    expectColor(empty->blockBackgroundColor, {127, 127, 127});
    expectColor(empty->blockTextColor, {128, 128, 128});

    // Without an image the block is left untouched.
    auto unmeasured = blockAt({50, 40, 100, 40});
    estimateColors(unmeasured.get(), nullptr);
    EXPECT_EQ(unmeasured->blockTextColor, nullptr);
}

TEST(QdOCRImageAnalysis, ASmallWordIsSampledOnePixelBeyondItsBox) {
    // At 72 dpi an 11 x 11 word grows to no ring margin and stays under 12
    // pixels, so a mark just left of the box is read as its ink.
    auto image = pageImage(100, 100, kWhite, 72);
    const Rgb mark{60, 60, 60};
    // The mark is one pixel at x 19, just outside a box that starts at x 20.
    paint(image.get(), 19, 25, 1, 1, mark);
    auto small = blockAt({20, 20, 11, 11});
    estimateColors(small.get(), image.get());
    expectColor(small->blockTextColor, mark);

    // A 12 x 12 word is read two pixels within its box and misses it.
    auto larger = blockAt({20, 20, 12, 12});
    estimateColors(larger.get(), image.get());
    // With no ink found in the sampled area the text colour is that of the paper.
    expectColor(larger->blockTextColor, kWhite);
}

TEST(QdOCRImageAnalysis, BoldByTheWidthOfStrokesForTheLineHeight) {
    // Draws nine vertical strokes 30 pixels apart, 110 pixels tall, so they run through the full
    // height of every line rectangle used below.
    auto strokes = [](int32_t strokeWidth) {
        auto image = pageImage(400, 120, kWhite);
        for (int32_t x = 30; x < 300; x += 30) paint(image.get(), x, 5, strokeWidth, 110, kBlack);
        return image;
    };
    auto heavy = strokes(12), regular = strokes(4);
    // 12 pixels at 300 dpi are 2.88 points, above 2.6 for a 40-pixel line.
    EXPECT_TRUE(isBoldByStrokeWidth(heavy.get(), {20, 30, 300, 40}));
    // Four pixels at 300 dpi are 0.96 points, far below the 2.6 asked for.
    EXPECT_FALSE(isBoldByStrokeWidth(regular.get(), {20, 30, 300, 40}));
    // An 80-pixel line asks for 3.8 points.
    EXPECT_FALSE(isBoldByStrokeWidth(heavy.get(), {20, 10, 300, 80}));
    // Lines under 10 pixels are never bold.
    EXPECT_FALSE(isBoldByStrokeWidth(heavy.get(), {20, 30, 300, 9}));
    // The limit of 10 pixels holds for the width as well as the height.
    EXPECT_FALSE(isBoldByStrokeWidth(heavy.get(), {20, 30, 9, 40}));
    // A rule across the line is not a stroke.
    paint(regular.get(), 20, 32, 300, 1, kBlack);
    EXPECT_FALSE(isBoldByStrokeWidth(regular.get(), {20, 30, 300, 40}));
    // Rectangles reaching past the image read what is there.
    EXPECT_TRUE(isBoldByStrokeWidth(heavy.get(), {-20, 30, 500, 40}));
    EXPECT_FALSE(isBoldByStrokeWidth(nullptr, {20, 30, 300, 40}));
}

TEST(QdOCRImageAnalysis, ThicknessOfRulingLines) {
    auto image = pageImage(200, 100, kWhite);
    // The rule is 160 pixels long and two thick, inside a box 180 wide, where a row needs at least
    // 36 pixels to count.
    paint(image.get(), 20, 50, 160, 2, kBlack);
    // A dash under a fifth of the box width does not count.
    paint(image.get(), 20, 47, 20, 1, kBlack);
    paint(image.get(), 100, 5, 3, 40, kBlack);

    auto horizontal = blockAt({10, 45, 180, 10}, kOCRBlockRulingLine, 12);
    lineThickness(horizontal.get(), image.get());
    EXPECT_EQ(horizontal->thickness, 2);

    // For type 13 the columns are measured instead of the rows: the rule is 3 pixels wide and 40
    // tall.
    auto vertical = blockAt({95, 2, 10, 45}, kOCRBlockRulingLine, 13);
    lineThickness(vertical.get(), image.get());
    EXPECT_EQ(vertical->thickness, 3);

    // An empty box still gets a thickness of 1, so a rule is never measured as zero.
    auto blank = blockAt({10, 60, 180, 10}, kOCRBlockRulingLine, 12);
    lineThickness(blank.get(), image.get());
    EXPECT_EQ(blank->thickness, 1);

    // The same box as the first one, but its type is neither horizontal nor vertical: it is not
    // measured and takes the least value.
    auto otherType = blockAt({10, 45, 180, 10}, kOCRBlockRulingLine, 1);
    lineThickness(otherType.get(), image.get());
    EXPECT_EQ(otherType->thickness, 1);

    // Blocks that are not rules are skipped altogether, even with type 12, and keep their 0.
    auto text = blockAt({10, 45, 180, 10}, kOCRBlockText, 12);
    lineThickness(text.get(), image.get());
    EXPECT_EQ(text->thickness, 0);

    auto outside = blockAt({500, 45, 180, 10}, kOCRBlockRulingLine, 12);
    // A value the function would not produce by itself, which shows that a box off the image is
    // left alone rather than reset to 1.
    outside->thickness = 7;
    lineThickness(outside.get(), image.get());
    EXPECT_EQ(outside->thickness, 7);
}

TEST(QdOCRImageAnalysis, PicturesAreRegionsOutsideTextLinesLargerThanTwelvePoints) {
    // Foreground dilated by a 24-pixel brick grows by 23 pixels each way.
    PixHandle thresholded(pixCreate(600, 400, 1));
    // Grown to 50 pixels wide, this region is exactly 12 points at 300 dpi and is dropped, since
    // it must be larger. The 60-pixel square below is 14.4 points and stays.
    pixRasterop(thresholded.get(), 300, 20, 27, 57, PIX_SET, nullptr, 0, 0);    // 50 x 80 once grown
    pixRasterop(thresholded.get(), 100, 100, 37, 37, PIX_SET, nullptr, 0, 0);   // 60 x 60 once grown
    pixRasterop(thresholded.get(), 100, 250, 100, 40, PIX_SET, nullptr, 0, 0);  // text
    // The line covers the text block with a pixel to spare on each side, so none of it is left to
    // be taken for a picture.
    const std::vector<QdRect> lines{{99, 249, 102, 42}};

    // The flag says that a layout was found, so the lines are masked out. After it come the
    // resolution, the size of the page image and the number that region numbering continues from.
    QdRef<QdArray> pictures =
        QdRef<QdArray>::adopt(detectPictureRegions(thresholded.get(), lines, true, 300, 1200, 800, 40));
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->count(), 1);
    auto* picture = static_cast<QdOCRRecognizedBlock*>(pictures->objectAtIndex(0));
    // The array is the only owner of the block, so it goes when the array does.
    EXPECT_EQ(picture->retainCount(), 1);
    EXPECT_EQ(picture->box.width, 60);
    EXPECT_EQ(picture->box.height, 60);
    // The grown region must cover the painted 100 to 137; how much is added on either side is left
    // open.
    EXPECT_LE(picture->box.x, 100);
    EXPECT_GE(picture->box.x + picture->box.width, 137);
    EXPECT_EQ(picture->kind, kOCRBlockPicture);
    EXPECT_EQ(picture->confidence, 100);
    EXPECT_EQ(picture->level, 0);
    EXPECT_STREQ(picture->text->UTF8String(), "null");
    EXPECT_EQ(picture->blockType, 9);
    // The size passed in is recorded, not the 600 by 400 of the thresholded image.
    EXPECT_EQ(picture->pageImageWidth, 1200);
    EXPECT_EQ(picture->pageImageHeight, 800);
    // A picture has no text metrics, so they are filled from its box: the row height is the box
    // height, and both ends of the baseline fall on the top left corner.
    EXPECT_EQ(picture->rowHeight, picture->box.height);
    EXPECT_EQ(picture->ascenders, picture->box.y);
    EXPECT_EQ(picture->descenders, picture->box.y + picture->box.height);
    EXPECT_EQ(picture->fontSize, 60);
    EXPECT_EQ(picture->baselineX1, picture->box.x);
    EXPECT_EQ(picture->baselineX2, picture->box.x);
    EXPECT_EQ(picture->baselineY1, picture->box.y);
    EXPECT_EQ(picture->baselineY2, picture->box.y);
    EXPECT_STREQ(picture->fontName, "Times");
    EXPECT_STREQ(picture->recognitionLanguage, "eng");
    EXPECT_FALSE(picture->isBold || picture->isItalic || picture->isSerif);
    // The 50 x 80 region came first and keeps its number.
    EXPECT_EQ(picture->wordIndex, 42);

    // Without a layout the text is searched as well, without a word on
    // standard error.
    testing::internal::CaptureStderr();
    // Two regions now: the square and the text, which is no longer masked. The 50-pixel region is
    // still too narrow.
    QdRef<QdArray> everything =
        QdRef<QdArray>::adopt(detectPictureRegions(thresholded.get(), lines, false, 300, 1200, 800, 40));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(everything);
    EXPECT_EQ(everything->count(), 2);

    // At 72 dpi twelve points are twelve pixels: the 50 x 80 region counts.
    QdRef<QdArray> coarse =
        QdRef<QdArray>::adopt(detectPictureRegions(thresholded.get(), lines, true, 72, 600, 400, 0));
    EXPECT_EQ(coarse->count(), 2);

    auto color = pageImage(10, 10, kWhite);
    // The search needs a 1-bit image; a colour image or none at all gives null and not an empty
    // array.
    EXPECT_EQ(detectPictureRegions(color.get(), lines, true, 300, 10, 10, 0), nullptr);
    EXPECT_EQ(detectPictureRegions(nullptr, lines, true, 300, 10, 10, 0), nullptr);
}

TEST(QdOCRImageAnalysis, SavedPictureHasOverlappingTextPaintedOut) {
    const Rgb blue{0, 0, 255}, cream{255, 255, 127};
    auto image = pageImage(200, 200, kWhite);
    paint(image.get(), 50, 50, 100, 100, blue);

    auto picture = blockAt({50, 50, 100, 100}, kOCRBlockPicture, 9);
    // The overlap with the picture is judged by line rectangles, so every block here gets one.
    picture->lineRect = {50, 50, 100, 100};
    auto caption = blockAt({0, 90, 200, 20});
    caption->lineRect = {0, 90, 200, 20};
    caption->blockBackgroundColor = makeOwnedColor(cream);
    // Overlaps the picture but has no background colour; its area is painted white.
    auto uncoloured = blockAt({60, 130, 20, 10});
    uncoloured->lineRect = {60, 130, 20, 10};
    auto above = blockAt({0, 0, 200, 30});
    above->lineRect = {0, 0, 200, 30};
    // Overlaps the picture's top left corner, but as a picture it must not be painted out.
    auto otherPicture = blockAt({40, 40, 50, 50}, kOCRBlockPicture, 9);
    otherPicture->lineRect = {40, 40, 50, 50};
    QdRef<QdArray> blocks = QdRef<QdArray>::adopt(new QdArray);
    for (auto* block : {picture.get(), caption.get(), uncoloured.get(), above.get(), otherPicture.get()})
        blocks->addObject(block);

    TemporaryFolder folder;
    const std::string path = (folder / "picture.png").string();
    ASSERT_TRUE(saveBlockImage(image.get(), picture.get(), blocks.get(), path.c_str()));
    PixHandle saved(pixRead(path.c_str()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(pixGetWidth(saved.get()), 100);
    EXPECT_EQ(pixGetHeight(saved.get()), 100);
    // Positions in the saved file count from the picture's corner at 50, 50. This pixel is 55, 55
    // on the page, inside the other picture, and stays blue.
    EXPECT_EQ(pixelAt(saved.get(), 5, 5), blue);
    // Page position 55, 95 lies in the caption's strip from y 90 to 110 and takes its cream
    // background.
    EXPECT_EQ(pixelAt(saved.get(), 5, 45), cream);
    // Page position 65, 135 lies in the block without a colour.
    EXPECT_EQ(pixelAt(saved.get(), 15, 85), kWhite);
    EXPECT_EQ(pixelAt(saved.get(), 95, 95), blue);
    // The page image itself is left as it was.
    EXPECT_EQ(pixelAt(image.get(), 60, 95), blue);
    // Only the finished file is left in the folder, with the permissions of
    // any new file there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    writeFile(folder / "plain.txt", "x");
    // Compared with a file written the ordinary way, so the check holds under any umask.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::status(folder / "plain.txt").permissions());
    std::filesystem::remove(folder / "plain.txt");

    EXPECT_FALSE(saveBlockImage(image.get(), picture.get(), blocks.get(), (folder / "missing/p.png").c_str()));
    EXPECT_FALSE(saveBlockImage(nullptr, picture.get(), blocks.get(), path.c_str()));
    // The failed calls leave nothing half written behind: the one picture saved earlier is still
    // the only entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace qd_ocr_image_analysis_test
