/*
 * Checks the passes that relate a page's text to the pictures and shapes drawn around it: text
 * under an opaque cover is dropped, thin lines become underline or strike-through, and pale
 * rectangles become highlights. A test lays out words from a small text description, adds pictures
 * or paths with an explicit place in the drawing order, runs one pass on the page in place and
 * reads the result back. A line or rectangle that a pass turns into a text property leaves the
 * page's paths, so the path count shows whether it was used. The last test asks the rectangle-edge
 * question directly, without any text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTextDecorations.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_text_decorations_test {

namespace {

using namespace picture_fixture;

constexpr QdRGBA kBlack{0, 0, 0, 255};
constexpr QdRGBA kRed{255, 0, 0, 255};
constexpr QdRGBA kPaleYellow{255, 250, 200, 255};

class TextDecorationsTest : public ::testing::Test {
protected:
    // A fixture object is made for each test, so this scope opens before the test body and closes
    // after it.
    QdAutoReleasePoolScope pool;
};

// The cast is unchecked, so the array must hold text runs only. The strings are copies and stay
// valid after the page is gone.
std::vector<std::string> textsOf(const QdArray* runs) {
    std::vector<std::string> texts;
    for (QdObject* run : *runs) texts.push_back(static_cast<const QdDocxRunText*>(run)->text()->UTF8String());
    return texts;
}

// The index is a position in the array as it stands now. A pass that removes or splits runs shifts
// it, so look a run up after the pass and check the count first where it may change.
QdDocxRunText* textRun(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(index));
}

// Three words drawn first; the picture over them comes after.
const char* kThreeWords = R"(
    "inside"   100 100 40 12 Arial 12
    "straddle" 190 100 40 12 Arial 12
    "apart"    300 300 40 12 Arial 12
)";

// The picture covers 80 ... 200 across and 80 ... 180 down. "inside" ends at 140 and is wholly
// covered, "straddle" runs from 190 to 230 and sticks out at the right, and "apart" is clear of
// it. Only full cover removes a run. The cases also show that the file extension counts in either
// letter case, and that an opacity of 0.95 still hides text while 0.5 does not.
TEST_F(TextDecorationsTest, AnOpaquePhotoHidesTheTextUnderItOnly) {
    struct Case {
        const char* file;
        float opacity;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"/media/photo.jpg", 1.0f, {"straddle", "apart"}},
        {"/media/photo.JPEG", 0.95f, {"straddle", "apart"}},
        // A PNG may be transparent where the text shows through.
        {"/media/logo.png", 1.0f, {"inside", "straddle", "apart"}},
        {"/media/LOGO.PNG", 1.0f, {"inside", "straddle", "apart"}},
        {"/media/photo.jpg", 0.5f, {"inside", "straddle", "apart"}},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(kThreeWords);
        // Place 3 in the drawing order puts the picture after the three words; text drawn later
        // than the picture would stay.
        page->images->addObject(imageRun({80, 80, 120, 100}, 3, c.file, c.opacity).get());
        removeTextHiddenByImages(page.get());
        EXPECT_EQ(textsOf(page->textRuns.get()), c.kept) << c.file << " " << c.opacity;
    }
}

// Both words lie wholly inside the picture's box, so the drawing order alone decides: "before" at
// 0 is under the picture at 1, "after" at 2 is over it.
TEST_F(TextDecorationsTest, TextDrawnAfterThePhotoStays) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "before" 100 100 40 12 Arial 12 z=0
        "after"  100 130 40 12 Arial 12 z=2
    )");
    page->images->addObject(imageRun({80, 80, 120, 100}, 1, "/media/photo.jpg").get());
    removeTextHiddenByImages(page.get());
    EXPECT_EQ(textsOf(page->textRuns.get()), std::vector<std::string>{"after"});
    // The page's objects are numbered again without the hidden run.
    EXPECT_EQ(textRun(page.get(), 0)->zIndex, 1);
}

// Both words lie inside the picture's upright box, so a test against the box alone would remove
// both. The turned outline holds the points whose distances from 200 across and down add up to at
// most 100. The furthest corner of "centre" gives 10 + 5 = 15, inside; the nearest corner of
// "corner", (112, 108), gives 88 + 92 = 180, outside.
TEST_F(TextDecorationsTest, ATurnedPhotoHidesOnlyWhatItsOwnOutlineCovers) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "centre" 190 195 20 10 Arial 10
        "corner" 102 102 10 6 Arial 6
    )");
    // A 141-point square turned by 45 degrees about (200, 200): its box is
    // 100 ... 300 both ways, but its corners lie on the box's edge midpoints.
    const float side = 100.0f * std::sqrt(2.0f);
    // The angle is 45 degrees in radians, so c comes to 141.4 * 0.707 = 100.
    const float c = side * std::cos(0.785398f);
    QdRef<QdDocxRunImage> photo = imageRun({100, 100, 200, 200}, 2, "/media/photo.jpg");
    photo->imageInfo()->rotation = 45;
    // The unit square's corners land on (200, 100), (300, 200), (200, 300) and (100, 200), the
    // midpoints of the box's edges. The matrix has to agree with the frame and the rotation set
    // above.
    photo->imageInfo()->transform = {c, c, -c, c, 200, 100};
    page->images->addObject(photo.get());
    removeTextHiddenByImages(page.get());
    EXPECT_EQ(textsOf(page->textRuns.get()), std::vector<std::string>{"corner"});
}

// The rectangle has the same bounds as the photo in the first test, so a cover that hides removes
// "inside" alone and leaves two runs. A rectangle that comes from an annotation hides nothing,
// even when fully opaque.
TEST_F(TextDecorationsTest, AnOpaqueFilledRectangleOfThePageHidesTheTextUnderIt) {
    struct Case {
        const char* name;
        float fillOpacity;
        bool fromAnnotation;
        bool hides;
    };
    const Case cases[] = {
        {"opaque", 1.0f, false, true},
        {"half transparent", 0.5f, false, false},
        {"annotation", 1.0f, true, false},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(kThreeWords);
        Paint paint = filledWith(kRed);
        paint.fillOpacity = c.fillOpacity;
        QdRef<QdDocxRunPath> cover = rectangleRun({80, 80, 120, 100}, paint, 3);
        cover->fromAnnotation = c.fromAnnotation;
        page->paths->addObject(cover.get());
        removeTextHiddenByImages(page.get());
        EXPECT_EQ(page->textRuns->count(), c.hides ? 2 : 3) << c.name;
    }
}

// A word 40 points wide at (72, 90), 12 high, baseline 99.6, bottom 102,
// and one horizontal line drawn after it.
struct DecorationCase {
    const char* name;
    float x0, x1, y;
    QdRGBA colour;
    int32_t underline;
    int32_t strike;
};

// At 101 the line lies between the baseline and the bottom of the word, which makes an underline;
// at 96 it crosses the middle of 90 ... 102, which makes a strike-through. The other cases change
// one thing each: the colour, the length (328 points against a word of 40) or the distance (8
// points below the bottom).
TEST_F(TextDecorationsTest, AThinLineInTheTextColourUnderlinesOrStrikesItThrough) {
    const DecorationCase cases[] = {
        {"line just below the word", 72, 112, 101, kBlack, 1, 0},
        {"line through the middle", 72, 112, 96, kBlack, 0, 1},
        {"red line below black text", 72, 112, 101, kRed, 0, 0},
        // A rule under a heading is far longer than the text.
        {"long rule below the word", 72, 400, 101, kBlack, 0, 0},
        {"line well below the word", 72, 112, 110, kBlack, 0, 0},
    };
    for (const DecorationCase& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(R"("Word" 72 90 40 12 Arial 12)");
        QdRef<QdDocxRunPath> line = pathRun(linePath(c.x0, c.y, c.x1, c.y).get(), strokedWith(c.colour, 0.5f), 1);
        // Guards the input: if the path were not classed as a horizontal line, the cases that
        // expect no decoration could pass for the wrong reason.
        ASSERT_EQ(line->kind, QdDocxRunPath::HorizontalLine) << c.name;
        page->paths->addObject(line.get());
        detectTextDecorationLines(page.get());
        const QdDocxRunText* word = textRun(page.get(), 0);
        EXPECT_EQ(word->runProperties.underline, c.underline) << c.name;
        EXPECT_EQ(word->runProperties.strike, c.strike) << c.name;
        // A line that became a decoration must go, or it would be drawn a second time beside the
        // underline; a line that did not must stay on the page.
        const bool used = c.underline || c.strike;
        EXPECT_EQ(page->paths->count(), used ? 0 : 1) << c.name;
    }
}

// The line runs from the start of "Read" at 72 to the end of "this" at 106 + 24 = 130, across the
// gap between them. It must mark both runs before it is removed, and leave the line of text below
// untouched.
TEST_F(TextDecorationsTest, OneUnderlineSpansTheRunsOfAPhrase) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Read"   72  90 30 12 Arial 12
        "this"   106 90 24 12 Arial 12
        "other"  72  130 30 12 Arial 12
    )");
    page->paths->addObject(pathRun(linePath(72, 101, 130, 101).get(), strokedWith(kBlack, 0.5f), 3).get());
    detectTextDecorationLines(page.get());
    EXPECT_EQ(textRun(page.get(), 0)->runProperties.underline, 1);
    EXPECT_EQ(textRun(page.get(), 1)->runProperties.underline, 1);
    EXPECT_EQ(textRun(page.get(), 2)->runProperties.underline, 0);
    EXPECT_EQ(page->paths->count(), 0);
}

// Justified text shown in one string may carry the end of the word before
// the underlined one: only the words under the line keep the underline.
TEST_F(TextDecorationsTest, AnUnderlineCoversOnlyTheWordsOfItsRunThatItSpans) {
    // The run spans 72 ... 138 and the line starts at 84, so it misses the first 12 points, about
    // the width of "d ". The run is cut at the start of the next word, and the blank stays with
    // the first piece.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"("d approach." 72 90 66 14 Arial 12)");
    page->paths->addObject(pathRun(linePath(84, 103, 138, 103).get(), strokedWith(kBlack, 0.5f), 3).get());
    detectTextDecorationLines(page.get());
    EXPECT_EQ(textsOf(page->textRuns.get()), (std::vector<std::string>{"d ", "approach."}));
    ASSERT_EQ(page->textRuns->count(), 2);
    EXPECT_EQ(textRun(page.get(), 0)->runProperties.underline, 0);
    EXPECT_EQ(textRun(page.get(), 1)->runProperties.underline, 1);
    EXPECT_EQ(page->paths->count(), 0);

    // Right-to-left words stand the other way round: the run stays whole.
    QdRef<QdDocxPage> hebrew = LayoutFixture::page(R"("ד אבגדהוזח." 72 90 66 14 Arial 12)");
    // The line and the run's frame are the same as above, so only the direction of the text
    // differs. The run is still underlined, as a whole.
    hebrew->paths->addObject(pathRun(linePath(84, 103, 138, 103).get(), strokedWith(kBlack, 0.5f), 3).get());
    detectTextDecorationLines(hebrew.get());
    ASSERT_EQ(hebrew->textRuns->count(), 1);
    EXPECT_EQ(textRun(hebrew.get(), 0)->runProperties.underline, 1);
}

TEST_F(TextDecorationsTest, ACancelledPageKeepsItsLines) {
    // Declared before the handle and the page because the handle is given its address and must not
    // outlive it.
    std::atomic<bool> cancelled{true};
    const QdCancelHandle handle(&cancelled);
    // Built by hand to pass in the cancel handle. The word and line match the underline case
    // above, so only the cancellation can explain that nothing changes.
    QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, handle, 612, 792, QdMatrix{}));
    page->textRuns->addObjectsFromArray(LayoutFixture::runs(R"("Word" 72 90 40 12 Arial 12)").get());
    page->paths->addObject(pathRun(linePath(72, 101, 112, 101).get(), strokedWith(kBlack, 0.5f), 1).get());
    detectTextDecorationLines(page.get());
    EXPECT_EQ(textRun(page.get(), 0)->runProperties.underline, 0);
    EXPECT_EQ(page->paths->count(), 1);
}

// A word whose text spans 72 ... 132 across and 200 ... 212 down.
const char* kShadedWord = R"("Note" 72 200 60 12 Arial 12)";

// The rectangle spans 71 ... 133 across and 199 ... 213 down, one point beyond the text on every
// side. Its fill colour moves to the run and the path goes.
TEST_F(TextDecorationsTest, APaleRectangleHuggingTextBecomesItsHighlight) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kShadedWord);
    page->paths->addObject(rectangleRun({71, 199, 62, 14}, filledWith(kPaleYellow), 0).get());
    detectTextShading(page.get());
    const QdDocxRunText* word = textRun(page.get(), 0);
    EXPECT_EQ(word->runProperties.isHighlighted, 1);
    EXPECT_EQ(word->runProperties.highlightColor, kPaleYellow);
    EXPECT_EQ(page->paths->count(), 0);
}

// Each case takes the rectangle that would become a highlight and changes one thing: a border, a
// line on its top edge, a width of 200 against 60 of text, or a height of 60 against 12.
TEST_F(TextDecorationsTest, ARectangleThatIsMoreThanABackgroundStaysAShape) {
    struct Case {
        const char* name;
        QdRect rect;
        bool stroked;
        bool edgeLine;
    };
    const Case cases[] = {
        {"with a border", {71, 199, 62, 14}, true, false},
        {"with a ruling line along its top", {71, 199, 62, 14}, false, true},
        {"far wider than the text", {71, 199, 200, 14}, false, false},
        {"far taller than the text", {71, 180, 62, 60}, false, false},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(kShadedWord);
        Paint paint = filledWith(kPaleYellow);
        paint.stroked = c.stroked;
        page->paths->addObject(rectangleRun(c.rect, paint, 0).get());
        if (c.edgeLine) {
            page->paths->addObject(pathRun(linePath(71, 199, 133, 199).get(), strokedWith(kBlack, 0.5f), 1).get());
        }
        // Counted before the pass because the ruling line case starts with two paths, and both
        // must survive.
        const int32_t paths = page->paths->count();
        detectTextShading(page.get());
        EXPECT_EQ(textRun(page.get(), 0)->runProperties.isHighlighted, 0) << c.name;
        EXPECT_EQ(page->paths->count(), paths) << c.name;
    }
}

// The rectangle spans 100 ... 300 across and 100 ... 150 down. A line half a point off an edge
// still counts as lying along it; one two points away does not.
TEST_F(TextDecorationsTest, ARectangleIsEdgedByItsBorderOrARulingLineAlongAnEdge) {
    const QdRect rect{100, 100, 200, 50};
    struct Case {
        const char* name;
        QdRef<QdPath> line;
        Paint paint;
        bool edged;
    };
    // Put on the same top edge where a stroked line counts, so the fill is what rules this line
    // out.
    Paint filledAndStroked = strokedWith(kBlack, 0.5f);
    filledAndStroked.filled = true;
    const Case cases[] = {
        {"no line", {}, {}, false},
        {"line along the top", linePath(100, 100.5f, 300, 100.5f), strokedWith(kBlack, 0.5f), true},
        {"line along the bottom", linePath(100, 150, 300, 150), strokedWith(kBlack, 0.5f), true},
        {"line down the left", linePath(100, 100, 100, 150), strokedWith(kBlack, 0.5f), true},
        {"line down the right", linePath(300.5f, 100, 300.5f, 150), strokedWith(kBlack, 0.5f), true},
        {"line two points above", linePath(100, 98, 300, 98), strokedWith(kBlack, 0.5f), false},
        {"filled line along the top", linePath(100, 100, 300, 100), filledAndStroked, false},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page("");
        QdRef<QdDocxRunPath> rectangle = rectangleRun(rect, filledWith(kPaleYellow), 0);
        page->paths->addObject(rectangle.get());
        if (c.line) page->paths->addObject(pathRun(c.line.get(), c.paint, 1).get());
        EXPECT_EQ(isRectangleEdgedByLine(page.get(), rectangle.get()), c.edged) << c.name;
    }

    // A rectangle's own border is enough, with no other path on the page. A stroked path that is
    // not a rectangle gets false.
    QdRef<QdDocxPage> page = LayoutFixture::page("");
    Paint bordered = filledWith(kPaleYellow);
    bordered.stroked = true;
    QdRef<QdDocxRunPath> framed = rectangleRun(rect, bordered, 0);
    EXPECT_TRUE(isRectangleEdgedByLine(page.get(), framed.get()));
    QdRef<QdDocxRunPath> line = pathRun(linePath(0, 0, 100, 0).get(), strokedWith(kBlack, 1), 0);
    EXPECT_FALSE(isRectangleEdgedByLine(page.get(), line.get()));
}

}  // namespace

}  // namespace qd_docx_text_decorations_test
