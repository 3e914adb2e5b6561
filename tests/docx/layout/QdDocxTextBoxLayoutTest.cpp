#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTextBoxLayout.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdTextFileWriter.h"
#include "model/DocxFragments.h"

namespace qd_docx_text_box_layout_test {

namespace {

using namespace picture_fixture;

class TextBoxLayoutTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

TEST_F(TextBoxLayoutTest, TextSetApartBecomesALaidOutTextBox) {
    // The two lines of a label printed up the side of the page, as the page
    // parser collects rotated text, drawn after other things on the page.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Draft for review" 20 300 80 10 Arial 9 z=7
        "not for release"  20 312 75 10 Arial 9 z=8
    )");
    page->nextTextBoxNumber = 4;
    auto* first = static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(0));
    first->sourceTag = 11;
    QdRef<QdArray> runs = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->textRuns.get()));
    QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(runs.get(), page.get());
    ASSERT_TRUE(box);

    QdDocxTextBoxInfo* info = box->textBoxInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->x, 18);
    EXPECT_FLOAT_EQ(info->y, 298);
    // 2 points round the lines, 20 more on the right and 10 below: the box
    // keeps its size.
    EXPECT_FLOAT_EQ(info->width, 104);
    EXPECT_FLOAT_EQ(info->height, 36);
    EXPECT_EQ(box->growsWithText, 0);
    EXPECT_FLOAT_EQ(info->lineWidth, 1);
    EXPECT_FLOAT_EQ(info->opacity, 1);
    EXPECT_FALSE(info->filled);
    EXPECT_FALSE(info->stroked);
    EXPECT_EQ(box->zIndex, 7);
    EXPECT_EQ(box->sourceTag, 11);
    EXPECT_EQ(box->drawingOrder, 4);
    EXPECT_EQ(page->nextTextBoxNumber, 5);

    // One region section of the page, assembled without a final section.
    ASSERT_EQ(box->sections->count(), 1);
    auto* section = static_cast<QdDocxPageSection*>(box->sections->objectAtIndex(0));
    EXPECT_EQ(section->page, page.get());
    EXPECT_EQ(section->regionKind, QdDocxPageSection::TextBoxRegion);
    EXPECT_EQ(section->sectionProperties.type, 6);
    EXPECT_FLOAT_EQ(section->sectionProperties.marginLeft, 18);
    EXPECT_FLOAT_EQ(section->sectionProperties.marginRight, 612 - 102);
    EXPECT_FLOAT_EQ(section->sectionProperties.marginBottom, 792 - 324);
    ASSERT_TRUE(section->body);
    for (QdObject* object : *section->body) EXPECT_FALSE(object->isMemberOfClass(typeid(QdDocxProperty)));

    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) { box->writeDocx(writer); });
    ASSERT_TRUE(isWellFormedFragment(xml));
    EXPECT_LT(xml.find("Draft for review"), xml.find("not for release"));
    EXPECT_EQ(xml.find("<w:sectPr"), std::string::npos);
}

// The room a box keeps to spare on its right is for a wider face: a
// paragraph wrapped over three lines still wraps where its lines end, not
// a word later.
TEST_F(TextBoxLayoutTest, AWrappedParagraphInABoxKeepsItsLineEnds) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "The quick brown fox jumps" 20 300 80 10 Arial 9 z=7
        "over the lazy dog and it"  20 311 78 10 Arial 9 z=8
        "runs"                      20 322 16 10 Arial 9 z=9
    )");
    QdPDFOptions merging;
    merging.wordOptions->isMergeParagraph = 1;
    page->layoutOptions = &merging;
    QdRef<QdArray> runs = QdRef<QdArray>::adopt((new QdArray())->initWithArray(page->textRuns.get()));
    QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(runs.get(), page.get());
    ASSERT_TRUE(box);
    std::vector<QdDocxParagraph*> paragraphs;
    for (QdObject* section : *box->sections) {
        for (QdObject* item : *static_cast<QdDocxPageSection*>(section)->body) {
            if (auto* paragraph = dynamic_cast<QdDocxParagraph*>(item)) paragraphs.push_back(paragraph);
        }
    }
    ASSERT_EQ(paragraphs.size(), 1u);
    ASSERT_EQ(paragraphs[0]->lines->count(), 3);
    // The lines may reach 3 points past the widest before they wrap, not
    // into the room to spare.
    const QdDocxTextBoxInfo* info = box->textBoxInfo();
    const QdRect text = paragraphs[0]->textRect;
    const float wrapsAt = info->x + info->width - paragraphs[0]->paragraphProperties.rightIndent;
    EXPECT_NEAR(wrapsAt, text.x + text.width + 3, 0.05f);
}

TEST_F(TextBoxLayoutTest, NothingToBoxGivesNoBox) {
    QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
    QdRef<QdArray> none = QdRef<QdArray>::adopt(new QdArray());
    EXPECT_FALSE(makeTextBoxFromLines(none.get(), page.get()));
    EXPECT_FALSE(makeTextBoxFromLines(nullptr, page.get()));
    QdRef<QdArray> runs = LayoutFixture::runs(R"("x" 20 300 10 10 Arial 9)");
    EXPECT_FALSE(makeTextBoxFromLines(runs.get(), nullptr));
    EXPECT_EQ(page->nextTextBoxNumber, 1);
}

// A frame drawn round the box the way a rounded or hand-drawn box is: a
// closed path through `perSide` points on each side, so 4 × perSide
// elements and a close.
QdRef<QdDocxRunPath> drawnFrame(QdRect box, int perSide, int32_t z) {
    std::vector<QdPoint> points;
    const float step = 1.0f / static_cast<float>(perSide);
    for (int i = 0; i < perSide; ++i) points.push_back({box.x + box.width * step * i, box.y});
    for (int i = 0; i < perSide; ++i) points.push_back({box.x + box.width, box.y + box.height * step * i});
    for (int i = 0; i < perSide; ++i) points.push_back({box.x + box.width * (1 - step * i), box.y + box.height});
    for (int i = 0; i < perSide; ++i) points.push_back({box.x, box.y + box.height * (1 - step * i)});
    return pathRun(pathThrough(points, true).get(), strokedWith({0, 0, 0, 255}, 1), z);
}

std::vector<std::string> textsOf(const QdArray* runs) {
    std::vector<std::string> texts;
    for (QdObject* item : *runs) texts.push_back(static_cast<QdDocxRunText*>(item)->text()->UTF8String());
    return texts;
}

// The text of the box's sections as the text output writes it.
std::string textOfBox(QdDocxRunTextBox* box) {
    TemporaryFolder folder;
    const std::string path = (folder / "box.txt").string();
    QdRef<QdTextFileWriter> writer =
        QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
    for (QdObject* section : *box->sections) static_cast<QdDocxPageSection*>(section)->writeText(writer.get(), false);
    writer->close();
    return readFile(path);
}

// The page's text as the text output writes it, after the page layout.
std::string laidOutText(QdDocxPage* page) {
    page->layoutPage(nullptr, true);
    TemporaryFolder folder;
    const std::string path = (folder / "page.txt").string();
    QdRef<QdTextFileWriter> writer =
        QdRef<QdTextFileWriter>::adopt(new QdTextFileWriter(QdString::stringWithUTF8String(path.c_str()), false));
    page->writePageText(writer.get());
    writer->close();
    return readFile(path);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A form's field: a label and a value on two lines inside a 100 × 40 box
// at (100, 100), drawn after the box, and a line of body text below it
// drawn between them (so the two lines do not continue each other).
const char* const kFramedPage = R"(
    "Total due"   110 108 60 12 Arial 10 z=1
    "Body text follows here" 72 300 200 12 Arial 10 z=2
    "42.00 EUR"   110 122 60 12 Arial 10 z=3
)";
const QdRect kFrameBox = {100, 100, 100, 40};

TEST_F(TextBoxLayoutTest, TextInADenseFrameGetsABoxPerLine) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kFramedPage);
    page->paths->addObject(drawnFrame(kFrameBox, 8, 0).get());
    detectFramedTextBoxes(page.get(), nullptr);

    EXPECT_EQ(textsOf(page->textRuns.get()), (std::vector<std::string>{"Body text follows here"}));
    ASSERT_EQ(page->textBoxes->count(), 2);
    const auto* frame = static_cast<QdDocxRun*>(page->paths->objectAtIndex(0));
    const char* const lines[] = {"Total due", "42.00 EUR"};
    for (int i = 0; i < 2; ++i) {
        auto* box = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(i));
        EXPECT_NE(textOfBox(box).find(lines[i]), std::string::npos) << i;
        // Two points larger than its line on the left and above, room to
        // spare on the right and below, and of a fixed size.
        EXPECT_FLOAT_EQ(box->textBoxInfo()->x, 108);
        EXPECT_FLOAT_EQ(box->textBoxInfo()->y, 106 + 14.0f * i);
        EXPECT_FLOAT_EQ(box->textBoxInfo()->width, 84);
        EXPECT_FLOAT_EQ(box->textBoxInfo()->height, 26);
        EXPECT_EQ(box->growsWithText, 0) << i;
        // Still drawn over its frame, as the text was, on the page and in
        // the document's stack of pictures.
        EXPECT_GT(box->zIndex, frame->zIndex) << i;
        EXPECT_GT(box->drawingOrder, static_cast<const QdDocxRunPict*>(frame)->drawingOrder) << i;
    }
}

// A chart's axis drawn, then its labels, then its ticks: the paths may
// become one picture drawn where the ticks were, so the labels' boxes go
// right after the ticks, before the text drawn later.
TEST_F(TextBoxLayoutTest, FramedTextDrawnAmongItsFrameGoesInFrontOfIt) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Total due"   110 108 60 12 Arial 10 z=1
        "42.00 EUR"   110 122 60 12 Arial 10 z=3
        "Body text follows here" 72 300 200 12 Arial 10 z=6
    )");
    page->paths->addObject(drawnFrame(kFrameBox, 8, 0).get());
    page->paths->addObject(drawnFrame({104, 104, 92, 32}, 8, 4).get());
    detectFramedTextBoxes(page.get(), nullptr);

    ASSERT_EQ(page->textBoxes->count(), 2);
    const auto* ticks = static_cast<QdDocxRunPict*>(page->paths->objectAtIndex(1));
    const auto* body = static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(0));
    for (int i = 0; i < 2; ++i) {
        auto* box = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(i));
        EXPECT_GT(box->zIndex, ticks->zIndex) << i;
        EXPECT_LT(box->zIndex, body->zIndex) << i;
        EXPECT_GT(box->drawingOrder, ticks->drawingOrder) << i;
    }
    // In the order of their lines.
    EXPECT_LT(static_cast<QdDocxRun*>(page->textBoxes->objectAtIndex(0))->zIndex,
              static_cast<QdDocxRun*>(page->textBoxes->objectAtIndex(1))->zIndex);
}

// A slide: its background box, the rings of a gradient drawn over it, the
// text, then a mark drawn over the text. The boxes stack over every
// picture drawn before their text and under the one drawn after it.
TEST_F(TextBoxLayoutTest, FramedTextStacksOverEveryPictureDrawnBeforeIt) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Total due"   110 108 60 12 Arial 10 z=4
        "42.00 EUR"   110 122 60 12 Arial 10 z=5
    )");
    page->paths->addObject(drawnFrame(kFrameBox, 8, 1).get());
    for (int32_t ring = 2; ring <= 3; ++ring) {
        page->paths->addObject(
            rectangleRun({300, 300, 40.0f * ring, 40.0f * ring}, filledWith({255, 200, 150, 255}), ring).get());
    }
    page->paths->addObject(rectangleRun({400, 500, 30, 30}, filledWith({0, 0, 0, 255}), 6).get());
    page->nextPictureNumber = 7;
    detectFramedTextBoxes(page.get(), nullptr);

    ASSERT_GT(page->textBoxes->count(), 0);
    for (QdObject* item : *page->textBoxes) {
        const auto* box = static_cast<QdDocxRunTextBox*>(item);
        for (QdObject* path : *page->paths) {
            const auto* picture = static_cast<QdDocxRunPict*>(path);
            if (picture->zIndex < 4) {
                EXPECT_GT(box->drawingOrder, picture->drawingOrder) << picture->zIndex;
            } else {
                EXPECT_LT(box->drawingOrder, picture->drawingOrder) << picture->zIndex;
            }
        }
    }
    EXPECT_GT(page->nextPictureNumber, static_cast<QdDocxRunPict*>(page->paths->objectAtIndex(3))->drawingOrder);
}

// A poster's frame: its label drawn among the frame's paths, then a panel
// picture inside the frame, then a caption on the panel. The label's box
// goes in front of the frame, the caption's in front of the panel too.
TEST_F(TextBoxLayoutTest, EachLineOfFramedTextStacksOverThePicturesDrawnBeforeIt) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Total due"   110 108 60 12 Arial 10 z=1
        "42.00 EUR"   110 122 60 12 Arial 10 z=5
    )");
    page->paths->addObject(drawnFrame(kFrameBox, 8, 0).get());
    page->paths->addObject(drawnFrame({104, 104, 92, 32}, 8, 2).get());
    QdRef<QdDocxRunImage> panel = imageRun({104, 118, 92, 18}, 4);
    page->images->addObject(panel.get());
    page->nextPictureNumber = 6;
    detectFramedTextBoxes(page.get(), nullptr);

    ASSERT_EQ(page->textBoxes->count(), 2);
    const auto* ticks = static_cast<QdDocxRunPict*>(page->paths->objectAtIndex(1));
    const auto* label = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(0));
    const auto* caption = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(1));
    EXPECT_NE(textOfBox(const_cast<QdDocxRunTextBox*>(caption)).find("42.00 EUR"), std::string::npos);
    EXPECT_GT(label->drawingOrder, ticks->drawingOrder);
    EXPECT_LT(label->drawingOrder, panel->drawingOrder);
    EXPECT_GT(caption->drawingOrder, panel->drawingOrder);
}

TEST_F(TextBoxLayoutTest, FramesThatDoNotBoxTheirText) {
    struct Case {
        const char* name;
        QdRect box;
        int perSide;
        float opacity;
        bool fromAnnotation;
        int32_t z;
        bool filled = false;
    };
    const Case cases[] = {
        // A plain rectangle: one sparse path, as a page border or a table
        // cell is drawn.
        {"plain rectangle", kFrameBox, 1, 1.0f, false, 0},
        {"10 x 10", {110, 108, 10, 10}, 8, 1.0f, false, 0},
        {"half opaque", kFrameBox, 8, 0.5f, false, 0},
        {"from an annotation", kFrameBox, 8, 1.0f, true, 0},
        // A box painted over the text does not frame it.
        {"drawn after the text", kFrameBox, 8, 1.0f, false, 10},
        // An area painted under the middle of the page is its background.
        {"painted under the middle of the page", {80, 90, 452, 612}, 60, 1.0f, false, 0, true},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(kFramedPage);
        QdRef<QdDocxRunPath> frame = drawnFrame(c.box, c.perSide, c.z);
        frame->pathInfo()->filled = c.filled;
        frame->pathInfo()->opacity = c.opacity;
        frame->fromAnnotation = c.fromAnnotation;
        page->paths->addObject(frame.get());
        detectFramedTextBoxes(page.get(), nullptr);
        EXPECT_EQ(page->textBoxes->count(), 0) << c.name;
        EXPECT_EQ(page->textRuns->count(), 3) << c.name;
    }
}

// Inline code in a line of text: words each in a rounded box, the boxes
// close enough to be one group. They mark the words: boxed, the words left
// a gap in their line that its other words were spread over. A rounded box
// round a line alone still boxes it.
TEST_F(TextBoxLayoutTest, RoundedBoxesRoundWordsOfALineLeaveThemInTheLine) {
    const char* const inLine = R"(
        "On other platforms," 72 108 90 12 Arial 10 z=1
        "TMPDIR" 166 108 36 12 Arial 10 z=3
        "and" 206 108 18 12 Arial 10 z=4
        "TEMP" 228 108 28 12 Arial 10 z=6
        "are read." 262 108 40 12 Arial 10 z=7
    )";
    QdRef<QdDocxPage> page = LayoutFixture::page(inLine);
    page->paths->addObject(drawnFrame({164, 106, 40, 15}, 8, 2).get());
    page->paths->addObject(drawnFrame({226, 106, 32, 15}, 8, 5).get());
    detectFramedTextBoxes(page.get(), nullptr);
    EXPECT_EQ(page->textBoxes->count(), 0);
    EXPECT_EQ(page->textRuns->count(), 5);

    page = LayoutFixture::page(R"(
        "TMPDIR" 166 108 36 12 Arial 10 z=3
        "Body text follows here" 72 300 200 12 Arial 10 z=4
    )");
    page->paths->addObject(drawnFrame({164, 106, 40, 15}, 8, 2).get());
    detectFramedTextBoxes(page.get(), nullptr);
    EXPECT_EQ(page->textBoxes->count(), 1);
}

// A box set beside the page's column, the column's lines running on beside
// it: its text leaves the flow, or the column's lines and the box's would
// be read as one, their words interleaved. A frame round one line (a
// highlighted phrase within a line), or round the page's body with the
// lines' numbers beside it, keeps its text in the flow.
TEST_F(TextBoxLayoutTest, APlainRectangleBesideTheColumnBoxesItsText) {
    struct Case {
        const char* name;
        const char* page;
        QdRect frame;
        int32_t boxes;
    };
    const QdRect besideTheColumn = {244, 102, 72, 34};
    const Case cases[] = {
        {"two lines beside the column", R"(
            "The column runs on here" 72 108 150 12 Arial 10 z=1
            "Boxed first"             250 108 60 12 Arial 10 z=3
            "and runs on by the box"  72 122 150 12 Arial 10 z=4
            "boxed second"            250 122 60 12 Arial 10 z=5
        )",
         besideTheColumn, 2},
        {"one line beside the column", R"(
            "The column runs on here" 72 108 150 12 Arial 10 z=1
            "Boxed first"             250 108 60 12 Arial 10 z=3
            "and runs on by the box"  72 122 150 12 Arial 10 z=4
        )",
         besideTheColumn, 0},
        {"the page's body, numbered",
         R"(
            "1"                                  40 108 6 12 Arial 10 z=1
            "The body of the page runs on here"  72 108 300 12 Arial 10 z=3
            "2"                                  40 122 6 12 Arial 10 z=4
            "and on, line by line, to its foot"  72 122 300 12 Arial 10 z=5
        )",
         {66, 102, 480, 34},
         0},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(c.page);
        page->paths->addObject(drawnFrame(c.frame, 1, 2).get());
        const int32_t runs = page->textRuns->count();
        detectFramedTextBoxes(page.get(), nullptr);
        EXPECT_EQ(page->textBoxes->count(), c.boxes) << c.name;
        EXPECT_EQ(page->textRuns->count(), runs - c.boxes) << c.name;
        if (c.boxes == 0) continue;
        for (QdObject* item : *page->textRuns) EXPECT_LT(static_cast<QdDocxRun*>(item)->frame().x, 244) << c.name;
    }
}

// A technical drawing's border of lines round the whole sheet: the text
// of its title block keeps its place in boxes.
TEST_F(TextBoxLayoutTest, ABorderOfLinesRoundTheSheetFramesItsText) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kFramedPage);
    page->paths->addObject(drawnFrame({80, 90, 452, 612}, 60, 0).get());
    detectFramedTextBoxes(page.get(), nullptr);
    EXPECT_GT(page->textBoxes->count(), 0);
}

TEST_F(TextBoxLayoutTest, TheFlowingHTMLLayoutBoxesNoFramedText) {
    WorkDocument document("html");
    QdRef<QdDocxPage> page = LayoutFixture::page(kFramedPage);
    page->document = document.get();
    page->paths->addObject(drawnFrame(kFrameBox, 8, 0).get());
    QdPDFOptions flowing;
    flowing.wordOptions->layoutMode = 1;
    detectFramedTextBoxes(page.get(), &flowing);
    EXPECT_EQ(page->textBoxes->count(), 0);
    detectFramedTextBoxes(page.get(), nullptr);
    EXPECT_EQ(page->textBoxes->count(), 2);
}

TEST_F(TextBoxLayoutTest, TheLaidOutPageShowsFramedTextOnce) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kFramedPage);
    page->paths->addObject(drawnFrame(kFrameBox, 8, 0).get());
    const std::string text = laidOutText(page.get());
    EXPECT_EQ(occurrences(text, "Total due"), 1u) << text;
    EXPECT_EQ(occurrences(text, "42.00 EUR"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Body text follows here"), 1u) << text;
    EXPECT_EQ(page->textBoxes->count(), 2);
}

// A sticky note's text at the top and a free-text comment in the margin,
// both drawn by annotation appearances, among the page's own text.
QdRef<QdDocxPage> annotatedPage() {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Quarterly report"        72  72 150 14 Arial 12 z=0
        "Check these figures"    400  60 120 10 Arial 9  z=1
        "Revenue grew by four percent" 72 100 200 12 Arial 10 z=2
        "Hello World"            480 300  70 10 Arial 9  z=3
    )");
    for (int32_t i : {1, 3}) {
        auto* run = static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(i));
        run->fromAnnotation = 1;
        run->annotationIndex = 0;
    }
    return page;
}

TEST_F(TextBoxLayoutTest, AllAnnotationTextOfAPageGoesIntoOneBox) {
    QdRef<QdDocxPage> page = annotatedPage();
    makeAnnotationTextBox(page.get());
    EXPECT_EQ(textsOf(page->textRuns.get()),
              (std::vector<std::string>{"Quarterly report", "Revenue grew by four percent"}));
    ASSERT_EQ(page->textBoxes->count(), 1);
    auto* box = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(0));
    EXPECT_TRUE(box->fromAnnotation);
    const std::string boxText = textOfBox(box);
    EXPECT_NE(boxText.find("Check these figures"), std::string::npos) << boxText;
    EXPECT_NE(boxText.find("Hello World"), std::string::npos) << boxText;
    // Of a fixed size: 2 points larger than its text on the left and above,
    // room to spare on the right and below. A box that grows with its text
    // made an office suite's layout of an annotated paper loop for ever.
    EXPECT_EQ(box->growsWithText, 0);
    EXPECT_FLOAT_EQ(box->textBoxInfo()->x, 398);
    EXPECT_FLOAT_EQ(box->textBoxInfo()->y, 58);
    EXPECT_FLOAT_EQ(box->textBoxInfo()->width, 174);
    EXPECT_FLOAT_EQ(box->textBoxInfo()->height, 264);

    // Nothing to do on a page without annotation text.
    QdRef<QdDocxPage> plain = LayoutFixture::page(kFramedPage);
    makeAnnotationTextBox(plain.get());
    EXPECT_EQ(plain->textBoxes->count(), 0);
    EXPECT_EQ(plain->textRuns->count(), 3);
}

// A button drawn by its appearance: its face, then its caption over it,
// then a mark of a later annotation. The caption's box stacks over the face
// and under the mark, as the page drew them.
TEST_F(TextBoxLayoutTest, AnAnnotationsTextStacksOverItsAppearancesFace) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Reset"   60 34 40 12 Arial 10 z=5
    )");
    auto* caption = static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(0));
    caption->fromAnnotation = 1;
    caption->annotationIndex = 0;
    for (const auto& [box, z] : {std::pair<QdRect, int32_t>{{400, 400, 50, 50}, 0},
                                 {{34, 30, 120, 20}, 3},
                                 {{36, 32, 116, 16}, 4},
                                 {{40, 36, 10, 10}, 7}}) {
        QdRef<QdDocxRunPath> face = rectangleRun(box, filledWith({220, 230, 240, 255}), z);
        face->fromAnnotation = z > 0;
        page->paths->addObject(face.get());
    }
    page->nextPictureNumber = 8;
    makeAnnotationTextBox(page.get());

    ASSERT_EQ(page->textBoxes->count(), 1);
    const int32_t boxNumber = static_cast<QdDocxRunPict*>(page->textBoxes->objectAtIndex(0))->drawingOrder;
    for (QdObject* path : *page->paths) {
        const auto* picture = static_cast<QdDocxRunPict*>(path);
        if (picture->zIndex < 5) {
            EXPECT_GT(boxNumber, picture->drawingOrder) << picture->zIndex;
        } else {
            EXPECT_LT(boxNumber, picture->drawingOrder) << picture->zIndex;
        }
    }
}

TEST_F(TextBoxLayoutTest, TheLaidOutPageShowsAnnotationTextOnlyInItsBox) {
    QdRef<QdDocxPage> page = annotatedPage();
    const std::string text = laidOutText(page.get());
    EXPECT_EQ(occurrences(text, "Check these figures"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Hello World"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Revenue grew"), 1u) << text;
    ASSERT_EQ(page->sections->count(), 1);
    const std::string body = [&] {
        std::string all;
        for (QdObject* item : *page->textRuns) all += static_cast<QdDocxRunText*>(item)->text()->UTF8String();
        return all;
    }();
    EXPECT_EQ(body.find("Hello"), std::string::npos) << body;
    EXPECT_EQ(body.find("Check"), std::string::npos) << body;
}

TEST_F(TextBoxLayoutTest, RunsAreCutIntoLinesWithoutCopiesOrBlanks) {
    // Two lines, the first printed twice in place (faked bold), and a line
    // of blanks between them.
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "Total"  110 108 30 12 Arial 10 z=4 seq=0
        "Total"  110 108 30 12 Arial 10 z=5 seq=1
        "   "    110 115 15 12 Arial 10 z=6 seq=5
        "due"    110 122 20 12 Arial 10 z=7 seq=9
    )");
    QdRef<QdArray> lines = groupRunsIntoLines(runs.get(), false);
    ASSERT_EQ(lines->count(), 2);
    const auto* first = static_cast<QdArray*>(lines->objectAtIndex(0));
    EXPECT_EQ(textsOf(first), (std::vector<std::string>{"Total"}));
    EXPECT_TRUE(static_cast<QdDocxRunText*>(first->objectAtIndex(0))->runProperties.bold);
    EXPECT_EQ(textsOf(static_cast<QdArray*>(lines->objectAtIndex(1))), (std::vector<std::string>{"due"}));
    // The copy and the blanks left; the rest renumbered in drawing order.
    EXPECT_EQ(textsOf(runs.get()), (std::vector<std::string>{"Total", "due"}));
    EXPECT_EQ(static_cast<QdDocxRun*>(runs->objectAtIndex(0))->zIndex, 0);
    EXPECT_EQ(static_cast<QdDocxRun*>(runs->objectAtIndex(1))->zIndex, 1);
    EXPECT_EQ(groupRunsIntoLines(nullptr, false)->count(), 0);
}

}  // namespace

}  // namespace qd_docx_text_box_layout_test
