// Text that paints nothing (a scan's layer of searchable text) in the
// clean-up steps: it is never dropped as hidden, it goes under the picture
// it lies on, which then stands in front of the text unless something that
// shows is drawn over it, and its copies over painted text leave the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTextCleanup.h"
#include "docx/layout/QdDocxTextDecorations.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_unpainted_text_test {

namespace {

using namespace picture_fixture;

class UnpaintedTextTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

QdDocxRunText* textRun(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(index));
}

std::vector<std::string> textsOf(const QdDocxPage* page) {
    std::vector<std::string> texts;
    for (QdObject* run : *page->textRuns) texts.push_back(static_cast<const QdDocxRunText*>(run)->text()->UTF8String());
    return texts;
}

void paintRuns(const QdDocxPage* page, const std::vector<std::string>& texts, QdTextPaint paint) {
    for (QdObject* item : *page->textRuns) {
        auto* run = static_cast<QdDocxRunText*>(item);
        for (const std::string& text : texts) {
            if (text == run->text()->UTF8String()) run->runProperties.paint = paint;
        }
    }
}

// A scan drawn first, then its two lines of text in the invisible mode and a
// word that shows beside the scan.
const char* kScannedPage = R"(
    "Please"  100 100 40 12 Arial 12 z=1
    "refresh" 100 130 50 12 Arial 12 z=2
    "Footer"  100 700 40 12 Arial 12 z=3
)";

TEST_F(UnpaintedTextTest, APictureOverUnpaintedTextStandsInFrontUnlessSomethingShowsOverIt) {
    struct Case {
        const char* name;
        const char* file;
        float opacity;
        const char* over;  // what is drawn over the scan afterwards
        bool inFront;
    };
    const Case cases[] = {
        {"a scan alone", "/media/scan.png", 1.0f, "", true},
        {"a photograph", "/media/scan.jpg", 1.0f, "", true},
        {"a see-through picture", "/media/scan.png", 0.5f, "", false},
        {"a stamp of text over the scan", "/media/scan.png", 1.0f, "text", false},
        {"a box drawn over the scan", "/media/scan.png", 1.0f, "path", false},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(kScannedPage);
        paintRuns(page.get(), {"Please", "refresh"}, QdTextPaint::Unpainted);
        QdRef<QdDocxRunImage> scan = imageRun({50, 50, 500, 300}, 0, c.file, c.opacity);
        page->images->addObject(scan.get());
        if (std::string(c.over) == "text") {
            page->textRuns->addObjectsFromArray(LayoutFixture::runs(R"("PAID" 300 200 40 12 Arial 12 z=4)").get());
        } else if (std::string(c.over) == "path") {
            page->paths->addObject(rectangleRun({290, 190, 60, 30}, strokedWith({0, 0, 0, 255}, 1), 4).get());
        }
        removeTextHiddenByImages(page.get());
        EXPECT_EQ(scan->wrapMode == QdDocxRunPict::InFrontOfText, c.inFront) << c.name;
        const QdTextPaint expected = c.inFront ? QdTextPaint::UnpaintedUnderPicture : QdTextPaint::Unpainted;
        ASSERT_GE(page->textRuns->count(), 3) << c.name;
        for (const QdDocxRunText* run : {textRun(page.get(), 0), textRun(page.get(), 1)}) {
            EXPECT_EQ(run->runProperties.paint, expected) << c.name << ": " << run->text()->UTF8String();
            // Under an opaque picture now: drawn before it.
            if (c.opacity == 1.0f) {
                EXPECT_LT(run->zIndex, scan->zIndex) << c.name;
            }
        }
        EXPECT_EQ(textsOf(page.get())[2], "Footer") << c.name;
    }
}

// Unpainted text drawn before an opaque photograph that covers it stays the
// page's text, where painted text there is dropped; unpainted text reaching
// past the picture's edge lies on no picture and stays hidden text.
TEST_F(UnpaintedTextTest, UnpaintedTextIsNeverDroppedAsHiddenAndLiesOnlyUnderWhatCoversIt) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "searchable" 100 100 60 12 Arial 12 z=0
        "painted"    100 130 50 12 Arial 12 z=1
        "straddling" 520 160 60 12 Arial 12 z=2
    )");
    paintRuns(page.get(), {"searchable", "straddling"}, QdTextPaint::Unpainted);
    page->images->addObject(imageRun({50, 50, 500, 300}, 3, "/media/photo.jpg").get());
    removeTextHiddenByImages(page.get());
    EXPECT_EQ(textsOf(page.get()), (std::vector<std::string>{"searchable", "straddling"}));
    EXPECT_EQ(textRun(page.get(), 0)->runProperties.paint, QdTextPaint::UnpaintedUnderPicture);
    EXPECT_EQ(textRun(page.get(), 1)->runProperties.paint, QdTextPaint::Unpainted);
}

// Outline lettering with a copy of transparent fill laid over it, letter
// by letter: the copies leave, the outlined letters stay as they are. Two
// unpainted copies of each other are one, and no bolder for it.
TEST_F(UnpaintedTextTest, UnpaintedCopiesOfPaintedTextLeaveThePage) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "T" 100 100 8 12 Arial 12 z=0
        "i" 108 100 4 12 Arial 12 z=1
        "T" 100 100 8 12 Arial 12 z=2
        "i" 108 100 4 12 Arial 12 z=3
        "x" 200 100 8 12 Arial 12 z=4
        "x" 200 100 8 12 Arial 12 z=5
    )");
    for (int32_t i : {0, 1, 4, 5}) textRun(page.get(), i)->runProperties.paint = QdTextPaint::Unpainted;
    for (int32_t i : {2, 3}) textRun(page.get(), i)->runProperties.paint = QdTextPaint::Outlined;
    mergeOverprintedRuns(page.get());
    ASSERT_EQ(textsOf(page.get()), (std::vector<std::string>{"T", "i", "x"}));
    EXPECT_EQ(textRun(page.get(), 0)->runProperties.paint, QdTextPaint::Outlined);
    EXPECT_EQ(textRun(page.get(), 1)->runProperties.paint, QdTextPaint::Outlined);
    EXPECT_EQ(textRun(page.get(), 2)->runProperties.paint, QdTextPaint::Unpainted);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(textRun(page.get(), i)->runProperties.bold) << i;
}

}  // namespace

}  // namespace qd_docx_unpainted_text_test
