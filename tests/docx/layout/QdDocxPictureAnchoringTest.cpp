// The last layout step: picture-like runs (images, paths, text boxes, text
// paths, floating tables) go to the body paragraph beside them, or to the
// page's first paragraph, and so are written with that paragraph; before
// that, images get their final media files and pictures with nothing drawn
// over them stand in front of the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <typeinfo>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxPictureAnchoring.h"
#include "docx/layout/QdDocxPictureMedia.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTextBoxLayout.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"

namespace qd_docx_picture_anchoring_test {

class PictureAnchoringTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// Body text in two blocks far apart.
const char* const kTwoParagraphs = R"(
    page 612 792
    "The first paragraph opens the page"     72 90  300 12 "Times New Roman" 11
    "and runs on to a second line of text."  72 104 300 12 "Times New Roman" 11
    "A second paragraph starts lower down"   72 300 300 12 "Times New Roman" 11
    "and also keeps to two lines of text."   72 314 300 12 "Times New Roman" 11
)";

// A text box of one line set apart from the page's text, as the layout
// makes one of a drop capital; its box lies 2 points outside the text.
QdRef<QdDocxRunTextBox> makeTextBox(QdDocxPage* page, const std::string& text, float x, float y) {
    std::string line = "\"" + text + "\" " + std::to_string(x + 2) + " " + std::to_string(y + 2) + " 60 10 Arial 9";
    QdRef<QdArray> runs = LayoutFixture::runs(line);
    return makeTextBoxFromLines(runs.get(), page);
}

QdRef<QdDocxRunTextBox> addTextBox(QdDocxPage* page, const std::string& text, float x, float y) {
    QdRef<QdDocxRunTextBox> box = makeTextBox(page, text, x, y);
    page->textBoxes->addObject(box.get());
    return box;
}

QdRef<QdDocxRunTextPath> addTextPath(QdDocxPage* page, const char* text, QdRect box) {
    QdRef<QdDocxTextPathInfo> info = QdRef<QdDocxTextPathInfo>::adopt(new QdDocxTextPathInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    const QdString* string = QdString::stringWithUTF8String(text);
    QdRef<QdDocxRunTextPath> path = QdRef<QdDocxRunTextPath>::adopt(new QdDocxRunTextPath(string, info.get(), nullptr));
    page->textPaths->addObject(path.get());
    return path;
}

// The body paragraph of the page whose text starts with `start`.
QdDocxParagraph* paragraphStarting(const QdDocxPage* page, const std::string& start) {
    for (QdObject* section : *page->sections) {
        const QdArray* body = static_cast<QdDocxPageSection*>(section)->body.get();
        if (!body) continue;
        for (QdObject* object : *body) {
            if (!object->isMemberOfClass(typeid(QdDocxParagraph))) continue;
            auto* paragraph = static_cast<QdDocxParagraph*>(object);
            if (paragraph->text && std::string(paragraph->text->UTF8String()).rfind(start, 0) == 0) return paragraph;
        }
    }
    return nullptr;
}

QdDocxPageSection* lastSection(const QdDocxPage* page) {
    return static_cast<QdDocxPageSection*>(page->sections->objectAtIndex(page->sections->count() - 1));
}

QdDocxFlowContent* asFlow(QdDocxParagraph* paragraph) {
    return paragraph;
}

// Whether the paragraph holds the run, which is what has it written.
bool holds(const QdDocxParagraph* paragraph, const QdObject* run) {
    if (!paragraph || !paragraph->runGroups) return false;
    for (QdObject* group : *paragraph->runGroups) {
        if (static_cast<QdArray*>(group)->containsObject(run)) return true;
    }
    return false;
}

std::string pagePart(QdDocxPage* page) {
    return writeFragment<QdXMLFileWriter>([&](QdXMLFileWriter* writer) { page->writeDocxPart(writer); },
                                          [](QdXMLFileWriter* writer) {
                                              QdDocxDocument::writeDocumentNamespaces(writer);
                                              writer->pushNamespaceScope();
                                          });
}

bool startsParagraph(const std::string& xml, size_t at) {
    return xml.compare(at, 5, "<w:p>") == 0 || xml.compare(at, 5, "<w:p ") == 0;
}

// The top-level w:p element of the part that holds `text` (a text box's
// paragraphs lie inside it), or "(missing)".
std::string paragraphElementHolding(const std::string& part, const std::string& text) {
    const size_t at = part.find(text);
    int depth = 0;
    size_t start = 0;
    for (size_t tag = part.find('<'); tag != std::string::npos; tag = part.find('<', tag + 1)) {
        if (startsParagraph(part, tag)) {
            if (depth++ == 0) start = tag;
        } else if (part.compare(tag, 6, "</w:p>") == 0 && --depth == 0 && start < at && at < tag) {
            return part.substr(start, tag + 6 - start);
        }
    }
    return "(missing)";
}

TEST_F(PictureAnchoringTest, ATextBoxOverAParagraphIsWrittenInsideIt) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    QdRef<QdDocxRunTextBox> box = addTextBox(page.get(), "MARGIN NOTE", 200, 300);
    page->layoutPage(nullptr);

    QdDocxParagraph* second = paragraphStarting(page.get(), "A second paragraph");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(box->anchorParagraph, asFlow(second));
    EXPECT_TRUE(holds(second, box.get()));
    EXPECT_FALSE(holds(paragraphStarting(page.get(), "The first paragraph"), box.get()));

    std::string part = pagePart(page.get());
    ParsedXML parsed = parseFragment(part);
    ASSERT_TRUE(parsed.ok) << parsed.error << " in " << part;
    std::string element = paragraphElementHolding(part, "A second paragraph");
    EXPECT_NE(element.find("<v:textbox"), std::string::npos) << element;
    EXPECT_NE(element.find("MARGIN NOTE"), std::string::npos) << element;
    EXPECT_NE(element.find("mso-position-vertical-relative:paragraph"), std::string::npos) << element;
    EXPECT_EQ(part.find("MARGIN NOTE"), part.rfind("MARGIN NOTE")) << "written once";

    // The text and HTML writers write it with the paragraph too.
    std::string text = textFragment([&](QdTextFileWriter* writer) { page->writeTextPart(writer); });
    size_t note = text.find("{");
    ASSERT_NE(note, std::string::npos) << text;
    EXPECT_NE(text.find("MARGIN NOTE", note), std::string::npos) << text;
    EXPECT_LT(text.find("and runs on to"), note) << text;
    EXPECT_LT(note, text.find("A second paragraph")) << text;
    std::string html = htmlFragment([&](QdHTMLFileWriter* writer) { page->writeHTMLPart(writer); });
    size_t pictures = html.find("paragraph-pict");
    ASSERT_NE(pictures, std::string::npos) << html;
    EXPECT_NE(html.find("MARGIN NOTE", pictures), std::string::npos) << html;
    EXPECT_LT(html.find("and runs on to"), pictures) << html;
}

// A paragraph of one line at y, its space before as given, holding a
// picture when asked.
QdRef<QdDocxParagraph> paragraphAt(float y, float spaceBefore, bool withPicture) {
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->textRect = {72, y, 300, 12};
    paragraph->paragraphProperties.spaceBefore = spaceBefore;
    paragraph->paragraphProperties.lineSpacing = 12;
    if (withPicture) {
        paragraph->addAnchoredPicture(
            picture_fixture::rectangleRun({200, y, 50, 50}, picture_fixture::filledWith({0, 0, 0, 255}), 1).get());
    }
    return paragraph;
}

TEST_F(PictureAnchoringTest, ASectionsOpeningParagraphHoldingPicturesGivesItsSpaceBeforeToABlank) {
    // The word processor places the pictures of a section's first paragraph
    // from below its space before, and those of later paragraphs from above
    // theirs.
    struct {
        const char* name;
        float spaceBefore;
        bool opens, holds;
        bool moved;
    } cases[] = {
        {"the opening paragraph holds a picture", 12, true, true, true},
        {"it holds none", 12, true, false, false},
        {"it has next to no space before it", 0.5f, true, true, false},
        {"a later paragraph holds the picture", 12, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxPageSection> section =
            QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(makeDefaultSectionProperties()));
        section->body = QdRef<QdArray>::adopt(new QdArray());
        if (!c.opens) section->body->addObject(paragraphAt(90, 0, false).get());
        QdRef<QdDocxParagraph> holder = paragraphAt(120, c.spaceBefore, c.holds);
        holder->sectionProperties.hasBreak = 1;
        section->body->addObject(holder.get());
        const int32_t count = section->body->count();

        clearSpaceAboveOpeningAnchors(section.get());
        if (!c.moved) {
            EXPECT_EQ(section->body->count(), count);
            EXPECT_EQ(holder->paragraphProperties.spaceBefore, c.spaceBefore);
            continue;
        }
        ASSERT_EQ(section->body->count(), count + 1);
        const auto* blank = dynamic_cast<const QdDocxParagraph*>(section->body->objectAtIndex(0));
        ASSERT_NE(blank, nullptr);
        EXPECT_EQ(section->body->objectAtIndex(1), holder.get());
        EXPECT_EQ(holder->paragraphProperties.spaceBefore, 0.0f);
        EXPECT_EQ(blank->paragraphProperties.lineSpacing, 12.0f) << "the blank is as high as the space was";
        EXPECT_EQ(blank->sectionProperties.hasBreak, 1) << "the section's break moves with it";
        EXPECT_EQ(holder->sectionProperties.hasBreak, 0);
    }
}

TEST_F(PictureAnchoringTest, ATextBoxBelowTheLastSectionIsPlacedOnThePage) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    QdRef<QdDocxRunTextBox> box = addTextBox(page.get(), "FOOTER STAMP", 72, 750);
    page->layoutPage(nullptr);
    QdDocxPageSection* last = lastSection(page.get());
    ASSERT_LT(last->frame.y + last->frame.height, box->bounds().y);

    QdDocxParagraph* first = paragraphStarting(page.get(), "The first paragraph");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(holds(first, box.get()));
    EXPECT_EQ(box->anchorParagraph, nullptr);

    std::string part = pagePart(page.get());
    std::string element = paragraphElementHolding(part, "The first paragraph");
    EXPECT_NE(element.find("FOOTER STAMP"), std::string::npos) << element;
    EXPECT_NE(element.find("mso-position-vertical-relative:page;margin-top:750.00pt"), std::string::npos) << element;
}

// Two columns of five lines under a heading, the right column's lines 40
// points lower than the left's; each line is a paragraph.
const char* const kHeadingOverTwoColumns = R"(
    page 612 792
    "A Heading Across The Page"   72  60 300 20 Arial 18
    "Lorem ipsum dolor sit amet"   72 130 200 12 "Times New Roman" 11
    "consectetur adipiscing elit"  72 144 200 12 "Times New Roman" 11
    "sed do eiusmod tempor"        72 158 200 12 "Times New Roman" 11
    "incididunt ut labore et"      72 172 200 12 "Times New Roman" 11
    "dolore magna aliqua"          72 186 200 12 "Times New Roman" 11
    "Ut enim ad minim veniam"     322 170 200 12 "Times New Roman" 11
    "quis nostrud exercitation"   322 184 200 12 "Times New Roman" 11
    "ullamco laboris nisi ut"     322 198 200 12 "Times New Roman" 11
    "aliquip ex ea commodo"       322 212 200 12 "Times New Roman" 11
    "consequat duis aute irure"   322 226 200 12 "Times New Roman" 11
)";

// A word processor balancing the columns can leave a picture placed from a
// column's paragraph on a page of its own: in columns a picture is placed
// from the page's top. One starting left of the later column that claims it
// (a brace opening the column's formula) is held by the first column's last
// paragraph; one within the column keeps to its paragraph there, and one
// above the columns to its paragraph.
TEST_F(PictureAnchoringTest, APictureInColumnsIsPlacedFromThePagesTopAndHeldWhereItStays) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kHeadingOverTwoColumns);
    QdRef<QdDocxRunTextBox> beforeColumn = addTextBox(page.get(), "BRACE", 300, 200);
    QdRef<QdDocxRunTextBox> inColumn = addTextBox(page.get(), "LABEL", 330, 200);
    QdRef<QdDocxRunTextBox> overHeading = addTextBox(page.get(), "BADGE", 400, 60);
    page->layoutPage(nullptr);
    ASSERT_EQ(lastSection(page.get())->sectionProperties.columnCount, 2u);
    QdDocxParagraph* right = paragraphStarting(page.get(), "ullamco");
    QdDocxParagraph* leftsLast = paragraphStarting(page.get(), "dolore");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(leftsLast, nullptr);

    EXPECT_TRUE(holds(leftsLast, beforeColumn.get()));
    EXPECT_TRUE(holds(right, inColumn.get()));
    EXPECT_EQ(beforeColumn->anchorParagraph, nullptr);
    EXPECT_EQ(inColumn->anchorParagraph, nullptr);
    std::string part = pagePart(page.get());
    std::string element = paragraphElementHolding(part, "dolore");
    EXPECT_NE(element.find("BRACE"), std::string::npos) << element;
    EXPECT_NE(element.find("mso-position-vertical-relative:page;margin-top:200.00pt"), std::string::npos) << element;
    EXPECT_NE(paragraphElementHolding(part, "ullamco").find("LABEL"), std::string::npos);

    QdDocxParagraph* heading = paragraphStarting(page.get(), "A Heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(overHeading->anchorParagraph, asFlow(heading));
}

TEST_F(PictureAnchoringTest, PastFiftyPicturesAllGoToTheFirstParagraph) {
    struct Case {
        int count;
        const char* anchor;
    };
    for (Case c : {Case{50, "A second paragraph"}, Case{51, "The first paragraph"}}) {
        SCOPED_TRACE(c.count);
        QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
        for (int i = 0; i < c.count; ++i) addTextBox(page.get(), "box " + std::to_string(i), 20, 300);
        page->layoutPage(nullptr);
        QdDocxParagraph* expected = paragraphStarting(page.get(), c.anchor);
        ASSERT_NE(expected, nullptr);
        int held = 0;
        for (QdObject* item : *page->textBoxes) {
            auto* box = static_cast<QdDocxRunTextBox*>(item);
            held += holds(expected, box);
            EXPECT_EQ(box->anchorParagraph, asFlow(expected));
        }
        EXPECT_EQ(held, c.count);
    }
}

TEST_F(PictureAnchoringTest, TextPathsAndFloatingTablesAreAnchoredAfterTextBoxes) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    page->layoutPage(nullptr);
    QdDocxParagraph* second = paragraphStarting(page.get(), "A second paragraph");
    ASSERT_NE(second, nullptr);
    // A table the body assembly left floating in the last section; the
    // anchoring only needs it to be picture-like.
    QdDocxPageSection* section = lastSection(page.get());
    QdRef<QdDocxRunTextBox> table = makeTextBox(page.get(), "table", 100, 298);
    section->floatingTables->addObject(table.get());
    QdRef<QdDocxRunTextPath> path = addTextPath(page.get(), "WATERMARK", {100, 298, 200, 40});
    QdRef<QdDocxRunTextBox> box = addTextBox(page.get(), "note", 100, 298);

    anchorPagePictures(page.get());
    for (QdDocxRunPict* picture : {static_cast<QdDocxRunPict*>(box.get()), static_cast<QdDocxRunPict*>(path.get()),
                                   static_cast<QdDocxRunPict*>(table.get())}) {
        EXPECT_EQ(picture->anchorParagraph, asFlow(second)) << picture->className();
    }
    // Each anchored picture goes to the front, so the last anchored leads.
    const auto* group = static_cast<QdArray*>(second->runGroups->objectAtIndex(0));
    EXPECT_EQ(group->indexOfObject(table.get()), 0);
    EXPECT_EQ(group->indexOfObject(path.get()), 1);
    EXPECT_EQ(group->indexOfObject(box.get()), 2);

    std::string element = paragraphElementHolding(pagePart(page.get()), "A second paragraph");
    EXPECT_NE(element.find("<v:textpath"), std::string::npos) << element;
    EXPECT_NE(element.find("WATERMARK"), std::string::npos) << element;
}

// Text boxes that one paragraph holds are written in the order the page
// lists them, as their text reads: the fields of a form, one after another.
TEST_F(PictureAnchoringTest, TextBoxesOfOneParagraphReadInThePagesOrder) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    page->layoutPage(nullptr);
    addTextBox(page.get(), "FIRST FIELD", 100, 298);
    addTextBox(page.get(), "SECOND FIELD", 150, 298);
    addTextBox(page.get(), "THIRD FIELD", 200, 298);
    anchorPagePictures(page.get());

    const std::string element = paragraphElementHolding(pagePart(page.get()), "A second paragraph");
    const size_t first = element.find("FIRST FIELD");
    const size_t second = element.find("SECOND FIELD");
    const size_t third = element.find("THIRD FIELD");
    ASSERT_NE(third, std::string::npos) << element;
    EXPECT_LT(first, second) << element;
    EXPECT_LT(second, third) << element;
}

TEST_F(PictureAnchoringTest, APageWithoutParagraphsAnchorsNothing) {
    for (int count : {1, 51}) {
        SCOPED_TRACE(count);
        // Not laid out: no sections, so no paragraph to hold anything.
        QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
        for (int i = 0; i < count; ++i) addTextBox(page.get(), "box", 20, 300);
        anchorPagePictures(page.get());
        for (QdObject* item : *page->textBoxes) {
            EXPECT_EQ(static_cast<QdDocxRunPict*>(item)->anchorParagraph, nullptr);
        }

        // Sections whose bodies are not yet assembled hold no paragraph either.
        QdRef<QdDocxPageSection> section = makeDefaultPageSection(page->sectionProperties);
        page->sections->addObject(section.get());
        anchorPicturesToParagraphs(page.get(), page->textBoxes.get());
        for (QdObject* item : *page->textBoxes) {
            EXPECT_EQ(static_cast<QdDocxRunPict*>(item)->anchorParagraph, nullptr);
            EXPECT_FALSE(holds(section->firstParagraph(false), item));
        }
        anchorPicturesToParagraphs(page.get(), nullptr);
    }
}

using namespace picture_fixture;

// The second paragraph of kTwoParagraphs lies at 72, 300, 300 × 28.
constexpr QdRect kOverSecondParagraph = {60, 295, 320, 40};
constexpr QdRect kBesideTheText = {400, 500, 150, 100};

QdDocxRunImage* imageAt(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxRunImage*>(page->images->objectAtIndex(index));
}

// The relationship of the document with this id.
const QdDocxRelationship* relationshipOf(const QdDocxDocument* document, const QdString* id) {
    if (!id) return nullptr;
    for (const QdDocxRelationship& relationship : document->relationships()) {
        if (relationship.relationID == id->UTF8String()) return &relationship;
    }
    return nullptr;
}

std::string fileName(const QdString* path) {
    return path ? std::filesystem::path(path->UTF8String()).filename().string() : "(none)";
}

TEST_F(PictureAnchoringTest, APictureWithNothingOverItStandsInFrontOfTheText) {
    struct Case {
        const char* label;
        QdRect box;
        // Drawing order among the page's text (drawn at 0 ... 3).
        int32_t z;
        float opacity;
        bool inFront;
    };
    const Case cases[] = {
        {"photo beside the text", kBesideTheText, 10, 1.0f, true},
        {"photo under a caption", kOverSecondParagraph, -1, 1.0f, false},
        {"half transparent photo", kBesideTheText, 10, 0.5f, false},
        {"photo at 0.61 opacity", kBesideTheText, 10, 0.61f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
        page->images->addObject(imageRun(c.box, c.z, "", c.opacity).get());
        page->layoutPage(nullptr);
        EXPECT_EQ(imageAt(page.get(), 0)->wrapMode,
                  c.inFront ? QdDocxRunPict::InFrontOfText : QdDocxRunPict::BehindText);
    }

    // Whatever is drawn over a photo keeps it behind: a path, a text box,
    // turned text.
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    QdRef<QdDocxRunImage> underPath = imageRun(kBesideTheText, 10);
    QdRef<QdDocxRunImage> underBox = imageRun({400, 100, 150, 100}, 11);
    QdRef<QdDocxRunImage> underTurnedText = imageRun({100, 600, 150, 60}, 14);
    page->images->addObject(underPath.get());
    page->images->addObject(underBox.get());
    page->images->addObject(underTurnedText.get());
    page->paths->addObject(lineRun(420, 550, 520, 550, 12).get());
    addTextBox(page.get(), "LABEL", 420, 120);
    // Turned a quarter about its centre, the label's 200 × 20 box stands
    // upright across the photo.
    QdRef<QdDocxRunTextPath> turned = addTextPath(page.get(), "STAMP", {75, 620, 200, 20});
    turned->textPathInfo()->rotation = 90;
    turned->zIndex = 15;
    // A path under a photo stays behind it; one with nothing over it comes
    // to the front.
    QdRef<QdDocxRunPath> underPhoto = lineRun(410, 520, 540, 520, 5);
    QdRef<QdDocxRunPath> free = lineRun(420, 700, 520, 700, 13);
    page->paths->addObject(underPhoto.get());
    page->paths->addObject(free.get());
    page->layoutPage(nullptr);
    EXPECT_EQ(underPath->wrapMode, QdDocxRunPict::BehindText);
    EXPECT_EQ(underBox->wrapMode, QdDocxRunPict::BehindText);
    EXPECT_EQ(underPhoto->wrapMode, QdDocxRunPict::BehindText);
    EXPECT_EQ(underTurnedText->wrapMode, QdDocxRunPict::BehindText);
    EXPECT_EQ(free->wrapMode, QdDocxRunPict::InFrontOfText);
}

TEST_F(PictureAnchoringTest, ATablesTextDrawnOverAPictureKeepsItBehind) {
    // A table whose rules were drawn first (0), a badge drawn over the rules
    // (5), and the cell's white label drawn over the badge (8).
    QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::adopt(new QdDocxTable());
    table->zIndex = 0;
    table->box = {30, 30, 300, 80};
    QdRef<QdArray> label = LayoutFixture::runs(R"("cerfa" 45 40 40 14 "Times New Roman" 14)");
    // Cells number their runs afresh; the page's drawing order stays in
    // firstZIndex.
    static_cast<QdDocxRun*>(label->objectAtIndex(0))->zIndex = 0;
    static_cast<QdDocxRun*>(label->objectAtIndex(0))->firstZIndex = 8;
    table->textRuns = label;
    page->tables->addObject(table.get());
    const QdRect badge = {40, 35, 50, 22};
    EXPECT_TRUE(tableOverlapsAbove(page.get(), badge, 5, 5));
    // Drawn after the label, or away from it, the badge may come forward.
    EXPECT_FALSE(tableOverlapsAbove(page.get(), badge, 9, 9));
    EXPECT_FALSE(tableOverlapsAbove(page.get(), {200, 35, 50, 22}, 5, 5));
}

TEST_F(PictureAnchoringTest, TouchingEdgesDoNotCountAsOverlaps) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    // The second paragraph's first line spans 72 ... 372 × 300 ... 312.
    EXPECT_TRUE(textOverlapsAbove(page.get(), {300, 250, 100, 52.5f}, 0));
    EXPECT_FALSE(textOverlapsAbove(page.get(), {300, 250, 100, 52}, 0));
    EXPECT_FALSE(textOverlapsAbove(page.get(), {300, 250, 100, 60}, 3));
    // A line (no height) is tested along its middle.
    EXPECT_TRUE(textOverlapsAbove(page.get(), {300, 306, 100, 0}, 0));
    EXPECT_FALSE(textOverlapsAbove(page.get(), {371, 306, 100, 0}, 0));
    page->images->addObject(imageRun({100, 100, 50, 50}, 7).get());
    EXPECT_TRUE(imageOverlapsBetween(page.get(), {140, 140, 50, 50}, 7, 7));
    EXPECT_FALSE(imageOverlapsBetween(page.get(), {140, 140, 50, 50}, 8, 99999));
    EXPECT_FALSE(imageOverlapsBetween(page.get(), {149, 149, 50, 50}, 0, 99999));
}

TEST_F(PictureAnchoringTest, ImagesAndPathsAreAnchoredWhereTheyStand) {
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    QdRef<QdDocxRunImage> photo = imageRun({80, 305, 100, 60}, 10);
    QdRef<QdDocxRunImage> footer = imageRun({72, 740, 100, 30}, 11);
    // A red rule across the paragraph's top, which no text decoration
    // takes for its own.
    QdRef<QdDocxRunPath> rule = pathRun(linePath(72, 302, 372, 302).get(), strokedWith({220, 0, 0, 255}, 1), 12);
    page->images->addObject(photo.get());
    page->images->addObject(footer.get());
    page->paths->addObject(rule.get());
    page->layoutPage(nullptr);

    QdDocxParagraph* first = paragraphStarting(page.get(), "The first paragraph");
    QdDocxParagraph* second = paragraphStarting(page.get(), "A second paragraph");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(photo->anchorParagraph, asFlow(second));
    EXPECT_EQ(rule->anchorParagraph, asFlow(second));
    EXPECT_TRUE(holds(second, photo.get()));
    // Below the last section: held by the first paragraph, placed on the
    // page.
    EXPECT_TRUE(holds(first, footer.get()));
    EXPECT_EQ(footer->anchorParagraph, nullptr);
}

TEST_F(PictureAnchoringTest, PastFiftyPicturesOfAnyKindAllGoToTheFirstParagraph) {
    for (int count : {50, 51}) {
        SCOPED_TRACE(count);
        // Pictures on top of each other, which the layout's clean-up would
        // merge: they are given to the media step of a laid-out page.
        QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
        page->layoutPage(nullptr);
        for (int i = 0; i < count; ++i) {
            if (i % 2) {
                page->images->addObject(imageRun({20, 305, 10, 10}, 10 + i).get());
            } else {
                page->paths->addObject(lineRun(20, 301, 30, 301, 10 + i).get());
            }
        }
        saveImageMedia(page.get(), nullptr);
        QdDocxParagraph* expected = paragraphStarting(page.get(), count > 50 ? "The first paragraph" : "A second");
        ASSERT_NE(expected, nullptr);
        for (const QdArray* list : {page->images.get(), page->paths.get()}) {
            for (QdObject* item : *list) {
                EXPECT_TRUE(holds(expected, item));
                EXPECT_EQ(static_cast<QdDocxRunPict*>(item)->anchorParagraph, asFlow(expected));
            }
        }
    }
}

TEST_F(PictureAnchoringTest, ImagesGetOptimisedFilesNamedByTheirPlace) {
    WorkDocument document;
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    page->document = document.get();
    for (int i = 0; i < 2; ++i) {
        const std::filesystem::path file = document.mediaFolder() / ("IMG_photo" + std::to_string(i) + ".PNG");
        writeGradientPNG(file, 600, 600);
        page->images->addObject(imageRun({400, 100.0f + 200 * i, 150, 150}, 10 + i, file.string()).get());
    }
    QdPDFOptions options;
    options.imageDPI = 72;
    page->layoutPage(&options);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QdDocxRunImage* image = imageAt(page.get(), i);
        const std::string name = fileName(image->imageFile.get());
        EXPECT_EQ(name.rfind("IMG_IMG_" + std::to_string(i) + "_Opt_", 0), 0u) << name;
        EXPECT_TRUE(std::filesystem::exists(image->imageFile->UTF8String()));
        const QdDocxRelationship* relationship = relationshipOf(document.get(), image->relationshipID.get());
        ASSERT_NE(relationship, nullptr);
        EXPECT_EQ(relationship->target, "media/" + name);
    }
    EXPECT_EQ(document.get()->mediaFiles().size(), 2u);
}

TEST_F(PictureAnchoringTest, AFailedOptimisedSaveKeepsTheOriginal) {
    WorkDocument document;
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    page->document = document.get();
    // The optimised copies go beside the first image, whose folder is gone:
    // the second image cannot be saved there.
    const std::filesystem::path gone = document.mediaFolder() / "gone" / "IMG_lost.PNG";
    const std::filesystem::path kept = document.mediaFolder() / "IMG_photo.PNG";
    writeGradientPNG(kept, 600, 600);
    page->images->addObject(imageRun({400, 100, 150, 150}, 10, gone.string()).get());
    page->images->addObject(imageRun({400, 300, 150, 150}, 11, kept.string()).get());
    QdPDFOptions options;
    options.imageDPI = 72;
    page->layoutPage(&options);

    QdDocxRunImage* image = imageAt(page.get(), 1);
    EXPECT_EQ(std::string(image->imageFile->UTF8String()), kept.string());
    const QdDocxRelationship* relationship = relationshipOf(document.get(), image->relationshipID.get());
    ASSERT_NE(relationship, nullptr);
    EXPECT_EQ(relationship->target, "media/IMG_photo.PNG");
    EXPECT_EQ(relationship->mediaPath, kept.string());
}

// The word processor leaves aside the opacity the markup gives a picture:
// an image the PDF draws translucent carries its opacity in its alpha. One
// that only the layout weighs as less than opaque (a transparency group's
// content) keeps its pixels.
TEST_F(PictureAnchoringTest, ATranslucentImageCarriesItsOpacityInItsPixels) {
    WorkDocument document;
    QdRef<QdDocxPage> page = LayoutFixture::page(kTwoParagraphs);
    page->document = document.get();
    const std::filesystem::path watermark = document.mediaFolder() / "IMG_watermark.PNG";
    const std::filesystem::path grouped = document.mediaFolder() / "IMG_grouped.PNG";
    writeGradientPNG(watermark, 40, 40);
    writeGradientPNG(grouped, 40, 40);
    QdRef<QdDocxRunImage> faded = imageRun({72, 80, 300, 60}, 10, watermark.string(), 0.25f);
    faded->imageInfo()->drawnOpacity = 0.25f;
    page->images->addObject(faded.get());
    page->images->addObject(imageRun({400, 500, 100, 100}, 11, grouped.string(), 0.8f).get());
    page->layoutPage(nullptr);

    QdDocxRunImage* first = imageAt(page.get(), 0);
    const std::string name = fileName(first->imageFile.get());
    EXPECT_NE(name.find("_Faded_"), std::string::npos) << name;
    std::unique_ptr<QdBitmap> pixels = QdBitmap::load(first->imageFile->UTF8String());
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->format(), QdPixelFormat::BGRA32);
    EXPECT_EQ(pixels->row(20)[20 * 4 + 3], 64);
    EXPECT_EQ(first->imageInfo()->opacity, 1.0f);
    const QdDocxRelationship* relationship = relationshipOf(document.get(), first->relationshipID.get());
    ASSERT_NE(relationship, nullptr);
    EXPECT_EQ(relationship->target, "media/" + name);
    // Faint as it was drawn, it stays behind the text it lies under.
    EXPECT_NE(first->wrapMode, QdDocxRunPict::InFrontOfText);
    const std::string markup = xmlFragment([&](QdXMLFileWriter* writer) { first->writeDocx(writer); });
    EXPECT_EQ(markup.find("opacity"), std::string::npos) << markup;

    QdDocxRunImage* second = imageAt(page.get(), 1);
    EXPECT_EQ(std::string(second->imageFile->UTF8String()), grouped.string());
    EXPECT_EQ(second->imageInfo()->opacity, 0.8f);
}

}  // namespace qd_docx_picture_anchoring_test
