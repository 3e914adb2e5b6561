// The last layout step: picture-like runs (text boxes, text paths, floating
// tables) go to the body paragraph beside them, or to the page's first
// paragraph, and so are written with that paragraph.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "LayoutFixture.h"
#include "QdAutoReleasePool.h"
#include "QdDocxDocument.h"
#include "QdDocxPage.h"
#include "QdDocxPageSection.h"
#include "QdDocxParagraph.h"
#include "QdDocxPictureAnchoring.h"
#include "QdDocxRunTextBox.h"
#include "QdDocxRunTextPath.h"
#include "QdDocxTextBoxLayout.h"
#include "model/DocxFragments.h"

namespace {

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

}  // namespace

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
