/*
 * Runs the Tesseract wrapper and the page-by-page API above it, mostly on pages drawn by the
 * tests, so the expected words, sizes and positions are known. The first group needs no working
 * engine and covers buffer ownership, language kind, number format and rectangle clamping. The
 * rest reads the English data installed on the system. A page image passed to setImage or
 * recognizeImages is handed over, so the tests do not free it afterwards. Delegates record the
 * order of steps, supply a replacement image or ask for a stop.
 */
#include "converter/ocr/QdOCRTesseract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CommaDecimalLocale.h"
#include "OCRDrawnPage.h"
#include "TestFiles.h"
#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "converter/ocr/QdOCRTesseractAPI.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_ocr_tesseract_test {

namespace {

const char* const kSystemData = "/usr/share/tesseract-ocr/5/tessdata";
// In Tesseract's numbering 3 is fully automatic page segmentation without orientation detection,
// and engine mode 1 is the LSTM recogniser alone.
constexpr int32_t kAutomaticPageSegMode = 3;
constexpr int32_t kLSTMEngineMode = 1;

// The steps of a recognition as the API reports them, and the blocks of
// every page recognised.
class RecordingDelegate : public QdOCRTesseractAPIDelegate {
public:
    void WillStartRecognition(QdOCRTesseractAPI*) override { steps.push_back("start"); }
    void WillStartProcessPage(QdOCRTesseractAPI*, int32_t page) override {
        steps.push_back("page " + std::to_string(page));
    }
    void DidAnalyzeLayoutPage(QdOCRTesseractAPI*, int32_t page) override {
        steps.push_back("layout " + std::to_string(page));
    }
    void ProcessProgress(QdOCRTesseractAPI*, int32_t page, QdArray* blocks) override {
        steps.push_back("blocks " + std::to_string(page));
        // Retained so that the blocks can still be examined after the recognition has moved on.
        pages.push_back(QdRef<QdArray>::retain(blocks));
    }
    // This overload reports progress within a page. It is counted and not added to the steps,
    // because the number of calls depends on the engine and would spoil the exact comparison of
    // the lists.
    void ProcessProgress(QdOCRTesseractAPI* api, int32_t, int32_t) override {
        ++progressCalls;
        // Sets the request from inside the running recognition, which is the case the cancel test
        // needs.
        if (stopOnProgress) api->stopRequested = 1;
    }
    void DidEndProcessPage(QdOCRTesseractAPI*, int32_t page) override {
        steps.push_back("end " + std::to_string(page));
    }
    void DidEndRecognition(QdOCRTesseractAPI*) override { steps.push_back("done"); }

    std::vector<std::string> steps;
    std::vector<QdRef<QdArray>> pages;
    int32_t progressCalls = 0;
    bool stopOnProgress = false;
};

using Steps = std::vector<std::string>;

// Leaves out pictures, ruling lines and blocks without text. The pointers are borrowed, so the
// array must outlive the result.
std::vector<QdOCRRecognizedBlock*> textBlocks(QdArray* blocks) {
    std::vector<QdOCRRecognizedBlock*> text;
    for (QdObject* object : *blocks) {
        auto* block = static_cast<QdOCRRecognizedBlock*>(object);
        if (block->kind == kOCRBlockText && block->text) text.push_back(block);
    }
    return text;
}

// The words of the text blocks in order, one blank between them.
std::string wordsOf(QdArray* blocks) {
    std::string words;
    for (QdOCRRecognizedBlock* block : textBlocks(blocks)) {
        if (!words.empty()) words += ' ';
        words += block->text->UTF8String();
    }
    return words;
}

// Each line gives its text, left edge, baseline and font size, in points. Several tests depend on
// these numbers and on the order, since lineIndex counts from the heading at 0.
const std::vector<DrawnLine> kLetter = {
    {"Recognition of scanned letters", 72, 100, 24},
    {"The quick brown fox jumps over the lazy dog.", 72, 160, 12},
    {"Pack my box with five dozen liquor jugs.", 72, 190, 12},
    {"Sphinx of black quartz, judge my vow.", 72, 220, 12},
    {"How vexingly quick daft zebras jump!", 72, 250, 12},
};

// An A5-wide page of the letter at 300 dpi.
PageImage drawLetter() {
    // At 300 dpi 420 by 300 points make 1750 by 1250 pixels.
    return drawPage(420, 300, kLetter, 300);
}

TEST(OCRTesseractWithoutEngineTest, BuffersGivenAreFreedAndTheLanguageKindIsKnown) {
    // No language: no engine. Every buffer given is still taken over.
    QdRef<QdOCRTesseract> idle =
        QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract(nullptr, nullptr, nullptr, nullptr, 3, 1));
    EXPECT_FALSE(idle->hasEngine());
    idle->setImage(drawPage(50, 20, {}, 72));
    // At 72 dpi a point is a pixel, so 50 points are 50 pixels. The size is kept even though no
    // engine is there.
    EXPECT_EQ(idle->engineImageWidth, 50);
    PageImage second = drawPage(60, 20, {}, 72);
    idle->setImage(second);
    // The record already set changes nothing.
    idle->setImage(second);
    // Has a buffer of its own, so it differs from the record already set, but its width of 0 makes
    // it unusable. It must be freed and the second page must stay current.
    PageImage empty = second;
    empty.data = static_cast<uint8_t*>(std::malloc(16));
    empty.width = 0;
    idle->setImage(empty);
    EXPECT_EQ(idle->currentImage().data, second.data);
    EXPECT_FALSE(idle->recognize());
    EXPECT_EQ(idle->collectBlocks(), nullptr);

    TemporaryFolder noData;
    struct Case {
        const char* language;
        bool isCJK;
    };
    // The whole language string is compared, in its exact case: a joined list such as chi_sim+eng
    // does not count as CJK, and neither does JPN. The empty data folder keeps each engine from
    // starting.
    for (const Case& c : {Case{"jpn", true}, Case{"chi_sim", true}, Case{"kor", true}, Case{"chi_sim+eng", false},
                          Case{"eng", false}, Case{"JPN", false}}) {
        QdRef<QdOCRTesseract> wrapper =
            QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract(c.language, nullptr, nullptr, noData.path().c_str(), 3, 1));
        EXPECT_EQ(wrapper->isCJKLanguage, c.isCJK) << c.language;
        EXPECT_FALSE(wrapper->hasEngine()) << c.language;
    }
}

TEST(OCRTesseractWithoutEngineTest, NoEngineStartsUnlessNumbersAreReadTheCWay) {
    CommaDecimalLocale comma;
    // Without such a locale installed there is nothing to test, so the test is skipped and not
    // failed.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    testing::internal::CaptureStderr();
    // The data folder is the real one, so missing data cannot be the reason that no engine starts.
    QdRef<QdOCRTesseract> wrapper =
        QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract("eng", nullptr, nullptr, kSystemData, 3, 1));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(wrapper->hasEngine());
    // The message must name the locale category, so that the user can tell this from missing data.
    EXPECT_NE(said.find("LC_NUMERIC"), std::string::npos) << said;
    wrapper->setImage(drawPage(50, 20, {}, 72));
    EXPECT_FALSE(wrapper->recognize());
}

TEST(OCRTesseractWithoutEngineTest, RectanglesAreClampedToTheEngineImage) {
    struct Case {
        QdRect requested;
        int32_t imageWidth, imageHeight, engineWidth, engineHeight;
        QdRect expected;
    };
    // Coordinates are cut to whole pixels, so 10.7 becomes 10 and 30.9 becomes 30. With a size of
    // -20 from 60 the left edge is 40 and the width 20. From 90 only 10 of the 50 pixels are left
    // in an image 100 wide, and a start at 150 moves to 100 with nothing left.
    const Case cases[] = {
        {{-10, -10, 50, 50}, 100, 100, 100, 100, {0, 0, 50, 50}},
        {{10.7f, 20.2f, 30.9f, 40.5f}, 100, 100, 100, 100, {10, 20, 30, 40}},
        // Negative sizes count from the other corner.
        {{60, 60, -20, -30}, 100, 100, 100, 100, {40, 30, 20, 30}},
        {{90, 95, 50, 50}, 100, 100, 100, 100, {90, 95, 10, 5}},
        {{150, 150, 10, 10}, 100, 100, 100, 100, {100, 100, 0, 0}},
        // A replacement image of half the size halves the rectangle.
        {{20, 40, 60, 40}, 100, 100, 50, 50, {10, 20, 30, 20}},
    };
    for (const Case& c : cases) {
        const QdRect got = ocrEngineRectangle(c.requested, c.imageWidth, c.imageHeight, c.engineWidth, c.engineHeight);
        EXPECT_EQ(got, c.expected) << c.requested.x << "," << c.requested.y << " " << c.requested.width << "x"
                                   << c.requested.height << " -> " << got.x << "," << got.y << " " << got.width << "x"
                                   << got.height;
    }
}

TEST(OCRTesseractTest, DrawnPageIsRecognisedIntoWordsWithTheirSizesAndColours) {
    RecordingDelegate delegate;
    QdOCRTesseractAPI api(&delegate, "eng", nullptr, nullptr, kSystemData, kAutomaticPageSegMode, kLSTMEngineMode);
    ASSERT_TRUE(api.tesseract->hasEngine());
    EXPECT_FALSE(api.tesseract->engineModeFellBack);
    std::vector<DrawnLine> lines = kLetter;
    // Drawn white on dark as the sixth line, so its words have lineIndex 5 in the checks below.
    lines.push_back({"White words on a dark band", 72, 285, 14, true});
    PageImage page = drawPage(420, 320, lines, 300);
    api.recognizeImages(&page, 1, 300, false, false);

    // No layout step appears, because orientation detection was not asked for.
    EXPECT_EQ(delegate.steps, (Steps{"start", "page 0", "blocks 0", "end 0", "done"}));
    ASSERT_EQ(delegate.pages.size(), 1u);
    ASSERT_EQ(api.results->count(), 1);
    QdArray* blocks = delegate.pages[0].get();
    const std::string words = wordsOf(blocks);
    for (const char* expected : {"Recognition of scanned", "The quick brown fox jumps over the lazy dog.",
                                 "Pack my box with five dozen liquor jugs.", "White words on a dark band"}) {
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in: " << words;
    }

    for (QdOCRRecognizedBlock* block : textBlocks(blocks)) {
        const std::string text = block->text->UTF8String();
        const float drawn = block->lineIndex == 0 ? 24.0f : block->lineIndex == 5 ? 14.0f : 12.0f;
        // A fifth either way is allowed: 12 points may be measured as anything from 9.6 to 14.4.
        EXPECT_NEAR(block->fontSize, drawn, drawn * 0.2f) << text;
        EXPECT_GT(block->confidence, 50.0f) << text;
        // The pixels now belong to the API; only the numbers in this record are still used.
        EXPECT_EQ(block->pageImageWidth, page.width);
        EXPECT_EQ(block->level, 3);
        ASSERT_NE(block->blockTextColor, nullptr) << text;
        ASSERT_NE(block->blockBackgroundColor, nullptr) << text;
        // The sum of the three channels serves as brightness. Text and background must lie more
        // than 1.5 apart, and the sign tells light text on dark from dark on light.
        const float textGray = block->blockTextColor->red + block->blockTextColor->green + block->blockTextColor->blue;
        const float backGray =
            block->blockBackgroundColor->red + block->blockBackgroundColor->green + block->blockBackgroundColor->blue;
        if (block->lineIndex == 5) {
            EXPECT_GT(textGray, backGray + 1.5f) << text;
        } else {
            EXPECT_LT(textGray + 1.5f, backGray) << text;
        }
    }
    // Every word sits on the baseline it was drawn on (lines 160, 190, 220
    // and 250 pt are 667, 792, 917 and 1042 px at 300 dpi).
    for (QdOCRRecognizedBlock* block : textBlocks(blocks)) {
        // The heading and the dark band are left out, as the formula below fits only the four
        // lines spaced 30 points apart.
        if (block->lineIndex < 1 || block->lineIndex > 4) continue;
        const double baseline = (160 + 30 * (block->lineIndex - 1)) * 300 / 72.0;
        // Four pixels are just under one point at 300 dpi.
        EXPECT_NEAR(block->baselineY1, baseline, 4) << block->text->UTF8String();
        EXPECT_NEAR(block->baselineY2, baseline, 4) << block->text->UTF8String();
    }
}

TEST(OCRTesseractTest, WordsOfALineMergeIntoOneRunAndPicturesAreFound) {
    QdRef<QdOCRTesseract> wrapper =
        QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract("eng", nullptr, nullptr, kSystemData, 3, 1));
    // Joins the words of a line into one block; the other tests leave the mode alone and get a
    // block for each word.
    wrapper->mergeMode = 2;
    wrapper->setResolution(300);
    PageImage page = drawPage(420, 400, kLetter, 300);
    // A dark square of an inch on a side below the text.
    Pix* pix = pageImageToPix(page);
    // Clearing the bits gives black. The square covers x 400 to 700 and y 1200 to 1500, well below
    // the last baseline at 1042 and inside a page about 1666 pixels high.
    pixRasterop(pix, 400, 1200, 300, 300, PIX_CLR, nullptr, 0, 0);
    // The Pix has its own pixels, so the old buffer can go before the record is filled again from
    // the Pix.
    std::free(page.data);
    page = pixToPageImage(pix);
    pixDestroy(&pix);
    wrapper->setImage(page);
    ASSERT_TRUE(wrapper->recognize());

    // The caller owns the array returned, so it is adopted, as are the pictures below.
    QdRef<QdArray> blocks = QdRef<QdArray>::adopt(wrapper->collectBlocks());
    const std::vector<QdOCRRecognizedBlock*> text = textBlocks(blocks.get());
    std::vector<std::string> runs;
    for (QdOCRRecognizedBlock* block : text) runs.push_back(block->text->UTF8String());
    // The whole sentence must be one block of its own; words spread over several blocks would not
    // match.
    EXPECT_NE(std::find(runs.begin(), runs.end(), "Pack my box with five dozen liquor jugs."), runs.end())
        << testing::PrintToString(runs);
    for (QdOCRRecognizedBlock* block : text) {
        // A run starts at its line's left edge and spans its words.
        EXPECT_FLOAT_EQ(block->box.x, block->lineRect.x) << block->text->UTF8String();
        EXPECT_EQ(block->box.y, block->lineRect.y);
        EXPECT_EQ(block->box.height, block->lineRect.height);
    }

    // The text block count is passed in so that pictures are numbered after the text: the first
    // one gets count + 1.
    QdRef<QdArray> pictures = QdRef<QdArray>::adopt(wrapper->detectPictureRegions(blocks->count()));
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->count(), 1);
    auto* picture = static_cast<QdOCRRecognizedBlock*>(pictures->objectAtIndex(0));
    EXPECT_EQ(picture->kind, kOCRBlockPicture);
    EXPECT_EQ(picture->wordIndex, blocks->count() + 1);
    // The square, grown a little by the search's dilation.
    EXPECT_NEAR(picture->box.x, 400, 16);
    EXPECT_NEAR(picture->box.y, 1200, 16);
    EXPECT_NEAR(picture->box.width, 300, 32);
    EXPECT_NEAR(picture->box.height, 300, 32);

    TemporaryFolder folder;
    const std::string file = (folder / "picture.png").string();
    ASSERT_TRUE(wrapper->saveBlockImage(picture, blocks.get(), file.c_str()));
    Pix* saved = pixRead(file.c_str());
    ASSERT_NE(saved, nullptr);
    // The saved file is the cut-out alone, at the box's size in whole pixels.
    EXPECT_EQ(pixGetWidth(saved), int32_t(picture->box.width));
    EXPECT_EQ(pixGetHeight(saved), int32_t(picture->box.height));
    pixDestroy(&saved);

    const std::vector<QdRect> lines = wrapper->textLineRectangles();
    // One rectangle for each drawn line; the square must not count as a line.
    EXPECT_EQ(lines.size(), kLetter.size());
}

// Gives the engine a page of its own in place of every image.
class ReplacingDelegate : public QdOCRTesseractAPIDelegate {
public:
    // Each call returns a new buffer, which the receiver then has to free.
    PageImage GetThresholdedImage(QdOCRTesseractAPI*, int32_t, const PageImage&) override {
        ++asked;
        return drawLetter();
    }
    int32_t asked = 0;
};

TEST(OCRTesseractTest, ReplacementImageIsRecognisedAndFreed) {
    ReplacingDelegate delegate;
    QdOCRTesseractAPI api(&delegate, "eng", nullptr, nullptr, kSystemData, kAutomaticPageSegMode, kLSTMEngineMode);
    PageImage blank = drawPage(100, 50, {}, 300);
    // Noted before the call, because the page is handed over there.
    const int32_t blankWidth = blank.width;
    api.recognizeImages(&blank, 1, 300, false, true);
    EXPECT_EQ(delegate.asked, 1);
    // The engine holds the replacement; the wrapper keeps the page it was given.
    EXPECT_EQ(api.tesseract->engineImageWidth, int32_t(420 * 300 / 72));
    EXPECT_EQ(api.tesseract->currentImage().width, blankWidth);
    ASSERT_EQ(api.results->count(), 1);
    const std::string words = wordsOf(static_cast<QdArray*>(api.results->objectAtIndex(0)));
    EXPECT_NE(words.find("Sphinx of black quartz"), std::string::npos) << words;
}

TEST(OCRTesseractTest, LegacyEngineModesFallBackToTheLineRecogniser) {
    // Tesseract's mode 0 is the legacy recogniser alone and 2 combines it with the LSTM one. Both
    // must end up in mode 1 and say so through engineModeFellBack.
    for (int32_t mode : {0, 2}) {
        QdRef<QdOCRTesseract> wrapper =
            QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract("eng", nullptr, nullptr, kSystemData, 3, mode));
        EXPECT_TRUE(wrapper->hasEngine()) << mode;
        EXPECT_TRUE(wrapper->engineModeFellBack) << mode;
        EXPECT_EQ(wrapper->engineMode, 1) << mode;
        wrapper->setImage(drawLetter());
        EXPECT_TRUE(wrapper->recognize()) << mode;
    }
    // Mode 3 leaves the choice to the engine, so starting it is no fallback.
    QdRef<QdOCRTesseract> lstm =
        QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract("eng", nullptr, nullptr, kSystemData, 3, 3));
    EXPECT_TRUE(lstm->hasEngine());
    EXPECT_FALSE(lstm->engineModeFellBack);
}

TEST(OCRTesseractTest, MissingSecondLanguageStopsTheEngineAndThePageIsStillFreed) {
    TemporaryFolder data;
    // The folder holds English alone, through a link to the installed file, so deu is certain to
    // be missing.
    std::filesystem::create_symlink(std::filesystem::path(kSystemData) / "eng.traineddata", data / "eng.traineddata");

    QdRef<QdOCRTesseract> english =
        QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract("eng", nullptr, nullptr, data.path().c_str(), 3, 1));
    // Shows that the folder itself works, so the failure below comes from the second language.
    EXPECT_TRUE(english->hasEngine());

    RecordingDelegate delegate;
    QdOCRTesseractAPI api(&delegate, "eng+deu", nullptr, nullptr, data.path().c_str(), kAutomaticPageSegMode,
                          kLSTMEngineMode);
    EXPECT_FALSE(api.tesseract->hasEngine());
    // The language the engine reports is empty when it has not started, not the list asked for.
    EXPECT_STREQ(api.tesseract->language, "");
    PageImage pages[2] = {drawLetter(), drawLetter()};
    api.recognizeImages(pages, 2, 300, true, false);
    // Both pages still pass through their steps, layout included, but no blocks are reported and
    // the results stay empty.
    EXPECT_EQ(delegate.steps, (Steps{"start", "page 0", "layout 0", "end 0", "page 1", "layout 1", "end 1", "done"}));
    EXPECT_EQ(api.results->count(), 0);
}

// How far the page is turned, in quarter turns, and the orientation the wrapper must report for
// it.
struct Turn {
    int32_t quarterTurns;
    int32_t orientation;
};

class OCRTesseractOrientationTest : public testing::TestWithParam<Turn> {};

TEST_P(OCRTesseractOrientationTest, TurnedPageIsRightedBeforeRecognition) {
    const Turn turn = GetParam();
    RecordingDelegate delegate;
    QdOCRTesseractAPI api(&delegate, "eng", nullptr, nullptr, kSystemData, kAutomaticPageSegMode, kLSTMEngineMode);
    PageImage page = turnPage(drawLetter(), turn.quarterTurns);
    const int32_t turnedWidth = page.width;
    // The first flag asks for orientation detection, which adds the layout step before the blocks.
    api.recognizeImages(&page, 1, 300, true, true);

    EXPECT_EQ(api.tesseract->orientation, turn.orientation);
    EXPECT_EQ(delegate.steps, (Steps{"start", "page 0", "layout 0", "blocks 0", "end 0", "done"}));
    ASSERT_EQ(delegate.pages.size(), 1u);
    const std::string words = wordsOf(delegate.pages[0].get());
    EXPECT_NE(words.find("The quick brown fox jumps over the lazy dog."), std::string::npos) << words;
    // Pictures were not asked for.
    for (QdObject* object : *delegate.pages[0].get()) {
        EXPECT_NE(static_cast<QdOCRRecognizedBlock*>(object)->kind, kOCRBlockPicture);
    }
    // The blocks are measured on the righted image.
    const QdOCRRecognizedBlock* first = textBlocks(delegate.pages[0].get()).front();
    // The letter is wider than high. A half turn keeps its width, while one or three quarter turns
    // swap the sides, so the righted width is the turned page's height.
    EXPECT_EQ(first->pageImageWidth, turn.quarterTurns == 2 ? turnedWidth : page.height);
}

INSTANTIATE_TEST_SUITE_P(Turns, OCRTesseractOrientationTest, testing::Values(Turn{1, 1}, Turn{2, 2}, Turn{3, 3}));

TEST(OCRTesseractTest, SkewedPageIsMeasuredAndLevelled) {
    // Both directions are tried, so an angle with the wrong sign cannot pass.
    for (float skew : {2.0f, -2.0f}) {
        QdRef<QdOCRTesseract> wrapper =
            QdRef<QdOCRTesseract>::adopt(new QdOCRTesseract("eng", nullptr, nullptr, kSystemData, 3, 1));
        PageImage page = rotatePage(drawLetter(), skew);
        wrapper->setResolution(300);
        wrapper->setImage(page);
        // Must come after the image is set and before recognition, which then reads the levelled
        // page.
        wrapper->detectOrientationAndDeskew();
        EXPECT_TRUE(wrapper->isLayoutAnalysed);
        EXPECT_EQ(wrapper->orientation, 0);
        // The angle that levels the page turns it back.
        EXPECT_NEAR(wrapper->deskewAngle, -skew, 0.3f);
        // Levelling puts a new buffer in place of the page given. The old address is only compared
        // here, not read.
        EXPECT_NE(wrapper->currentImage().data, page.data);
        // The segmentation mode is the one chosen at construction once detection is over, so the
        // recognition below runs in it.
        EXPECT_EQ(wrapper->pageSegMode, 3);
        ASSERT_TRUE(wrapper->recognize());
        QdRef<QdArray> blocks = QdRef<QdArray>::adopt(wrapper->collectBlocks());
        const std::string words = wordsOf(blocks.get());
        EXPECT_NE(words.find("Pack my box with five dozen liquor jugs."), std::string::npos) << words;
    }
}

TEST(OCRTesseractTest, CancelFromTheMonitorStopsTheRecognition) {
    RecordingDelegate delegate;
    delegate.stopOnProgress = true;
    QdOCRTesseractAPI api(&delegate, "eng", nullptr, nullptr, kSystemData, kAutomaticPageSegMode, kLSTMEngineMode);
    PageImage pages[2] = {drawLetter(), drawLetter()};
    api.recognizeImages(pages, 2, 300, false, false);
    // Without a progress call the stop would not have been requested, and the checks below would
    // mean nothing.
    EXPECT_GT(delegate.progressCalls, 0);
    // The request outlasts the page it stopped, which is what keeps the second page from starting.
    EXPECT_TRUE(api.shouldCancelRecognition(api.tesseract));
    EXPECT_FALSE(api.tesseract->isRecognised);
    // The page stopped gives no blocks and the next one is not read.
    EXPECT_EQ(delegate.steps, (Steps{"start", "page 0", "end 0", "done"}));
    EXPECT_EQ(api.results->count(), 0);
}

}  // namespace

}  // namespace qd_ocr_tesseract_test
