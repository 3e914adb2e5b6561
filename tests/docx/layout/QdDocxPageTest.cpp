/*
 * Follows a page through its life: construction and copying, paragraph and z-order bookkeeping,
 * the full layout, and writing as document XML, text and HTML. Most pages come from a short
 * textual description of their runs. Tests of the layout call layoutPage and look at the runs,
 * images and sections it leaves, while tests of the writers mostly set up sections by hand to
 * control exactly what is written. Cancellation, fonts and random numbers reach the layout through
 * a flag, a measurer on the runs and the thread's generator, so the tests can steer each of them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxNamespaces.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxSeparator.h"
#include "docx/model/QdPDFOptions.h"
#include "docx/model/QdTextMeasurer.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRandom.h"
#include "model/DocxFragments.h"
#include "model/WordOptionsScope.h"

namespace qd_docx_page_test {

// Gives the tests a pool and, on request, word options. The options are declared after the pool
// and so are destroyed first, while the pool is still open.
class PageTest : public ::testing::Test {
protected:
    // Word options of the test's own in force for what it writes next.
    QdPDF2WordOptions* useWordOptions() {
        // The old scope has to end before the new one begins. Assigning directly would build the
        // second while the first is still alive and end the first afterwards, so their starts and
        // ends would overlap instead of nesting.
        options_.reset();
        options_ = std::make_unique<WordOptionsScope>(0);
        return options_->wordOptions();
    }

    QdAutoReleasePoolScope pool;

private:
    std::unique_ptr<WordOptionsScope> options_;
};

// The cast is unchecked: the caller must know that the array holds text runs and that the index
// exists. The array keeps ownership.
QdDocxRunText* runAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRunText*>(runs->objectAtIndex(index));
}

QdDocxPageSection* sectionAt(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxPageSection*>(page->sections->objectAtIndex(index));
}

std::string textOf(const QdDocxRunText* run) {
    return run->text()->UTF8String();
}

// The page's part as the output document writes it: every prefix of the
// document part bound, none declared.
std::string pagePart(QdDocxPage* page) {
    // The second function prepares the writer before the part is written. It binds the prefixes
    // first and opens a scope after that, so the bindings lie outside the part and the returned
    // text needs no declarations.
    return writeFragment<QdXMLFileWriter>([&](QdXMLFileWriter* writer) { page->writeDocxPart(writer); },
                                          [](QdXMLFileWriter* writer) {
                                              QdDocxDocument::writeDocumentNamespaces(writer);
                                              writer->pushNamespaceScope();
                                          });
}

// The part inside a body element that declares what the document part does.
ParsedXML parsePagePart(const std::string& part) {
    // The part uses prefixes it does not declare, so it cannot be parsed alone. The wrapper
    // supplies them and becomes element 0 of the result, which puts the part's own elements at
    // index 1 and up.
    std::string document = std::string("<w:body xmlns:w=\"") + kWordNamespace + "\" xmlns:v=\"" + kVMLNamespace +
                           "\" xmlns:r=\"" + kRelationshipsNamespace + "\" xmlns:o=\"" + kOfficeNamespace +
                           "\" xmlns:wp=\"" + kWordDrawingNamespace + "\" xmlns:w10=\"" + kWordVMLNamespace +
                           "\" xmlns:m=\"" + kMathNamespace + "\" xmlns:wne=\"" + kWordMLNamespace + "\" xmlns:mc=\"" +
                           kMarkupCompatibilityNamespace + "\">" + part + "</w:body>";
    return parseXML(document, true);
}

// Wraps one existing run of a page in a paragraph, so the page's run list and the paragraph refer
// to the same run.
QdRef<QdDocxParagraph> paragraphOfRun(QdObject* run, QdRect area) {
    QdRef<QdArray> runs = QdRef<QdArray>::adopt(new QdArray());
    runs->addObject(run);
    return QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 12, LayoutFixture::lines(runs.get()).get(), 0, 0, makeDefaultSectionProperties(), area));
}

// Adds the opening and closing separators itself, so callers pass just what lies between them.
QdRef<QdArray> bodyOf(std::initializer_list<QdObject*> objects) {
    QdRef<QdArray> body = QdRef<QdArray>::adopt(new QdArray());
    body->addObject(QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(1)).get());
    for (QdObject* object : objects) body->addObject(object);
    body->addObject(QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(2)).get());
    return body;
}

// A letter page of two sections: the first in two text columns, its last
// paragraph closing it with a continuous break; the second in one column,
// ending with the page's final section properties.
QdRef<QdDocxPage> twoSectionPage() {
    // The first line of the description sets the page size, and the runs keep their order, so they
    // can be taken by index below.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        page 612 792
        "Left column"  72  90  100 12 "Times New Roman" 12
        "Right column" 320 90  100 12 "Times New Roman" 12
        "Below"        72  300 60  12 "Times New Roman" 12
    )");
    QdDocxSectionProperties& pageProperties = page->sectionProperties;
    pageProperties.marginTop = pageProperties.marginRight = pageProperties.marginBottom = pageProperties.marginLeft =
        72;

    // The copy is taken after the margins are set, so both sections share them. The columns then
    // fill the text width: 224 + 20 + 224 = 468 = 612 - 2 * 72.
    QdDocxSectionProperties columns = pageProperties;
    QdDocxColumn list[] = {{224, 20}, {224, 0}};
    columns.setColumns(list, 2);
    columns.equalColumnWidth = 224;
    columns.columnSpace = 20;
    QdRef<QdDocxPageSection> first = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(columns));
    QdRef<QdDocxParagraph> left = paragraphOfRun(page->textRuns->objectAtIndex(0), {72, 72, 224, 200});
    // The second column starts at 72 + 224 + 20 = 316, just left of its run at 320.
    QdRef<QdDocxParagraph> right = paragraphOfRun(page->textRuns->objectAtIndex(1), {316, 72, 224, 200});
    right->columnBreakBefore = 1;
    // The order matters: assigning the properties replaces the whole structure, so a break flag
    // set earlier would be lost.
    right->sectionProperties = columns;
    right->sectionProperties.hasBreak = 1;
    // One array for each text column, in reading order; the body below lists the same paragraphs
    // again in a single flow.
    for (QdDocxParagraph* paragraph : {left.get(), right.get()}) {
        QdRef<QdArray> column = QdRef<QdArray>::adopt(new QdArray());
        column->addObject(paragraph);
        first->paragraphColumns->addObject(column.get());
    }
    first->body = bodyOf({QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(3)).get(), left.get(), right.get(),
                          QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(4)).get()});
    // The section reaches from 72 to 272, where the second one begins; that one is 448 high and
    // ends at 720, the bottom margin of a page of 792.
    first->frame = {72, 72, 468, 200};
    first->contentFrame = {72, 90, 468, 12};
    first->isFirstSection = 1;

    QdRef<QdDocxPageSection> second = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(pageProperties));
    QdRef<QdDocxParagraph> below = paragraphOfRun(page->textRuns->objectAtIndex(2), {72, 272, 468, 448});
    // The last section has no paragraph break to carry its properties, so they go into an object
    // of their own at the end of the body.
    QdRef<QdDocxProperty> final = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::FinalSection));
    final->sectionProperties = pageProperties;
    second->body = bodyOf({below.get(), final.get()});
    second->frame = {72, 272, 468, 448};
    second->isLastSection = 1;
    page->sections->addObject(first.get());
    page->sections->addObject(second.get());
    return page;
}

// The first two arguments are the page's number and its position, checked as 7 and 3. The list of
// paragraphs starts as null, unlike the list of runs, which exists and is empty, so code reading
// paragraphs must test for null first.
TEST_F(PageTest, ANewPageHoldsItsSizeAndEmptyLists) {
    QdMatrix flip{1, 0, 0, -1, 0, 792};
    std::atomic<bool> cancel{false};
    const QdCancelHandle handle(&cancel);
    QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(new QdDocxPage(7, 3, false, true, handle, 612, 792, flip));
    EXPECT_STREQ(page->language->UTF8String(), "en-US");
    EXPECT_EQ(page->sectionProperties.hasBreak, 1);
    EXPECT_EQ(page->sectionProperties.type, 1);
    EXPECT_FLOAT_EQ(page->pageWidth(), 612);
    EXPECT_FLOAT_EQ(page->pageHeight(), 792);
    EXPECT_EQ(page->pagePosition(), 3);
    EXPECT_EQ(page->nextTextBoxNumber, 1);
    EXPECT_FLOAT_EQ(page->defaultFontSize, 12);
    EXPECT_FALSE(page->paragraphs);
    EXPECT_EQ(page->textRuns->count(), 0);
    EXPECT_FALSE(page->isCancelled());
    // The page reads the flag through the handle, so a change made after construction is seen at
    // once.
    cancel = true;
    EXPECT_TRUE(page->isCancelled());

    page->pageBorders.entries[0].style = 2;
    page->textRuns->addObject(LayoutFixture::runs(R"("x" 72 90 10 12 Arial 12)")->objectAtIndex(0));
    // A copy carries over the settings, such as borders, page number and transform, but starts
    // with an empty run list.
    QdRef<QdDocxPage> copy = QdRef<QdDocxPage>::adopt(page->copy());
    EXPECT_EQ(copy->textRuns->count(), 0);
    EXPECT_EQ(copy->pageBorders.entries[0].style, 2);
    EXPECT_EQ(copy->pageNumber, 7);
    EXPECT_FLOAT_EQ(copy->transform.d, -1);

    // A size that is not a number gives the page a usable one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each side is replaced on its own: the width that is not a number becomes 595, and the height
    // of -5 becomes 842.
    QdRef<QdDocxPage> broken =
        QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), nan, -5, {}));
    EXPECT_FLOAT_EQ(broken->pageWidth(), 595);
    EXPECT_FLOAT_EQ(broken->pageHeight(), 842);
}

// Adding a paragraph has an effect on the one before it: its line spacing is settled then, from
// the content it has by that time. Runs and height must therefore be in place before the next call
// to newParagraph.
TEST_F(PageTest, ANewParagraphFinishesThePreviousOneAndTakesItsFormat) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"("small" 72 90 30 11 Arial 10)");
    EXPECT_EQ(page->lastParagraph(), nullptr);
    QdDocxParagraph* first = page->newParagraph();
    first->addRuns(page->textRuns.get());
    first->flattenLineRuns();
    first->contentHeight = 11;
    QdDocxParagraph* second = page->newParagraph();
    EXPECT_EQ(page->lastParagraph(), second);
    EXPECT_FLOAT_EQ(first->paragraphProperties.lineSpacing, 11);
    EXPECT_FLOAT_EQ(second->paragraphProperties.lineSpacing, 11);
    // The size comes from the first paragraph's run, as the new paragraph has no runs yet.
    EXPECT_FLOAT_EQ(second->runProperties.size, 10);
    EXPECT_EQ(page->paragraphs->count(), 2);
}

// Text runs and text boxes lie in separate lists but share one stacking order. The values 3, 5 and
// 7 become 0, 1 and 2 across both lists, and the runs themselves are put in that order, so "a"
// moves to the front.
TEST_F(PageTest, ZOrderIsRenumberedOverEveryKindOfObject) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "b" 90 90 10 12 Arial 12 z=7
        "a" 72 90 10 12 Arial 12 z=3
    )");
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox());
    box->zIndex = 5;
    page->textBoxes->addObject(box.get());
    page->sortObjectsByZOrder();
    EXPECT_EQ(box->zIndex, 1);
    EXPECT_EQ(textOf(runAt(page->textRuns.get(), 0)), "a");
    EXPECT_EQ(runAt(page->textRuns.get(), 0)->zIndex, 0);
    EXPECT_EQ(runAt(page->textRuns.get(), 1)->zIndex, 2);
    EXPECT_EQ(runAt(page->textRuns.get(), 1)->sequenceStart, 1);
}

// The shared show value ties the first three runs together. "Hel" ends at 87, where "lo" starts,
// so they join without a blank; "lo" ends at 97 and "world" starts at 100, and that gap becomes
// the blank. The joined run spans 72 to 125, which is 53 wide, and its size goes from 10.3 to
// 10.5.
TEST_F(PageTest, LayoutJoinsTheRunsOfOneTextShowingOperation) {
    const char* runs = R"(
        "Hel"   72  90  15 12 Arial 10.3 show=5
        "lo"    87  90  10 12 Arial 10.3 show=5
        "world" 100 90  25 12 Arial 10.3 show=5
        "Other" 72  110 30 12 Arial 12
    )";
    QdRef<QdDocxPage> page = LayoutFixture::page(runs);
    // The language must be set before the layout, which hands it on to the runs.
    page->language = QdRef<QdString>::retain(QdString::stringWithUTF8String("de-DE"));
    page->layoutPage(nullptr);
    ASSERT_EQ(page->textRuns->count(), 2);
    QdDocxRunText* merged = runAt(page->textRuns.get(), 0);
    EXPECT_EQ(textOf(merged), "Hello world");
    EXPECT_FLOAT_EQ(merged->runProperties.size, 10.5f);
    EXPECT_FLOAT_EQ(merged->frame().width, 53);
    EXPECT_STREQ(merged->language()->UTF8String(), "de-DE");

    // Recognised pages are not regrouped by text-showing operation: only the
    // touching "Hel" and "lo" join, as adjacent runs do on any page.
    QdPDFOptions recognition;
    recognition.isOCREnabled = true;
    QdRef<QdDocxPage> recognised = LayoutFixture::page(runs);
    recognised->layoutPage(&recognition);
    // The three runs left are "Hello", "world" and "Other".
    EXPECT_EQ(recognised->textRuns->count(), 3);
}

// A measurer that cancels the conversion the first time it is asked.
class CancellingMeasurer : public QdTextMeasurer {
public:
    explicit CancellingMeasurer(std::atomic<bool>* flag) : flag_(flag) {}
    // The method is const, but the flag lies outside the object and is reached through a pointer,
    // so it can still be set.
    bool isFontInstalled(const char*, bool) const override {
        flag_->store(true);
        return false;
    }

private:
    std::atomic<bool>* flag_;
};

// The work on the first run asks the measurer and so raises the flag, yet that run is finished and
// gets size 10.5. The second keeps 10.3, the runs are not joined although they share a show value,
// and no section is made.
TEST_F(PageTest, CancellingStopsBeforeTheNextRun) {
    std::atomic<bool> cancel{false};
    QdRef<QdDocxPage> source = LayoutFixture::page(R"(
        "one" 72 90  30 12 Arial 10.3 show=1
        "two" 72 110 30 12 Arial 10.3 show=1
    )");
    const QdCancelHandle handle(&cancel);
    QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, handle, 612, 792, {}));
    page->textRuns->addObjectsFromArray(source->textRuns.get());
    CancellingMeasurer measurer(&cancel);
    // The measurer belongs to the runs and not to the page, so it has to be set on every run
    // before the layout starts.
    for (QdObject* run : *page->textRuns) static_cast<QdDocxRunText*>(run)->measurer = &measurer;
    page->layoutPage(nullptr);
    EXPECT_FLOAT_EQ(runAt(page->textRuns.get(), 0)->runProperties.size, 10.5f);
    EXPECT_FLOAT_EQ(runAt(page->textRuns.get(), 1)->runProperties.size, 10.3f);
    EXPECT_EQ(page->textRuns->count(), 2);
    EXPECT_EQ(page->sections->count(), 0);
}

// Even a page without a single run must come out with one section that is both first and last and
// has a paragraph to write.
TEST_F(PageTest, EverySectionEndsTheLayoutWithAParagraph) {
    QdRef<QdDocxPage> empty = LayoutFixture::page("page 612 792");
    empty->layoutPage(nullptr);
    ASSERT_EQ(empty->sections->count(), 1);
    QdDocxPageSection* section = sectionAt(empty.get(), 0);
    EXPECT_EQ(section->page, empty.get());
    EXPECT_EQ(section->isFirstSection, 1);
    EXPECT_EQ(section->isLastSection, 1);
    EXPECT_EQ(section->isFirstPage, 1);
    EXPECT_NE(section->firstParagraph(false), nullptr);

    // A section the text layout left without paragraphs gets an empty one at
    // its top, so no later step meets a section without a paragraph.
    QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
    QdRef<QdDocxPageSection> bare = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(page->sectionProperties));
    bare->frame = {72, 300, 468, 100};
    page->sections->addObject(bare.get());
    // Called on its own here, since the full layout would build sections of its own instead of
    // meeting this bare one.
    page->ensureSectionParagraphs();
    ASSERT_EQ(page->sections->count(), 1);
    QdDocxParagraph* paragraph = bare->firstParagraph(false);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(bare->lastParagraph(), paragraph);
    EXPECT_FLOAT_EQ(paragraph->textRect.y, 300);
    EXPECT_FLOAT_EQ(paragraph->textRect.x, 72);
}

// The layout makes the section, then the test replaces its body with one known paragraph and the
// final properties. That fixes the order of the output: the bookmark pair, the paragraph, the
// section properties.
TEST_F(PageTest, ASimplePagePartIsStrictXML) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Tom & Jerry <1>" 72 90 80 12 Arial 12
    )");
    page->position = 1;
    page->layoutPage(nullptr);
    QdDocxPageSection* section = sectionAt(page.get(), 0);
    QdRef<QdDocxParagraph> paragraph = paragraphOfRun(page->textRuns->objectAtIndex(0), section->frame);
    QdRef<QdDocxProperty> final = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::FinalSection));
    final->sectionProperties = page->sectionProperties;
    section->body = bodyOf({paragraph.get(), final.get()});

    std::string part = pagePart(page.get());
    ParsedXML parsed = parsePagePart(part);
    ASSERT_TRUE(parsed.ok) << parsed.error << " in " << part;
    EXPECT_EQ(part.find("xmlns"), std::string::npos);
    // The parser names an element by its namespace address, a bar and its local name, so the
    // checks do not depend on the prefix.
    const std::string w = std::string(kWordNamespace) + "|";
    // Asserted rather than expected, because the lines below read up to index 3.
    ASSERT_GE(parsed.elements.size(), 4u);
    EXPECT_EQ(parsed.elements[1], w + "bookmarkStart");
    EXPECT_EQ(parsed.elements[2], w + "bookmarkEnd");
    EXPECT_EQ(parsed.elements[3], w + "p");
    EXPECT_EQ(xmlAttribute(part, "w:bookmarkStart", "w:id"), "1");
    EXPECT_EQ(xmlAttribute(part, "w:bookmarkStart", "w:name"), "1");
    EXPECT_EQ(xmlAttribute(part, "w:bookmarkEnd", "w:id"), "1");
    // Characters with a meaning in XML must be escaped, or the text "<1>" would be read as a tag.
    EXPECT_NE(part.find("Tom &amp; Jerry &lt;1&gt;"), std::string::npos);
    // The end tag is 11 characters long, so this compares exactly the tail of the part and shows
    // that nothing follows the section properties.
    EXPECT_EQ(part.substr(part.size() - 11), "</w:sectPr>");
}

// In a Word document a section's properties sit in its last paragraph, and those of the final
// section stand at the end of the body. The test checks both places and the values in them.
TEST_F(PageTest, TwoSectionsWriteTheirSectionProperties) {
    QdRef<QdDocxPage> page = twoSectionPage();
    std::string part = pagePart(page.get());
    ParsedXML parsed = parsePagePart(part);
    ASSERT_TRUE(parsed.ok) << parsed.error << " in " << part;

    // The first section closes with its last paragraph: a continuous break
    // in two columns, inside that paragraph's properties.
    size_t closing = part.find("<w:sectPr>");
    ASSERT_NE(closing, std::string::npos);
    // Paragraph properties come before the runs, so the break stands ahead of the paragraph's own
    // text but after the text of the paragraph before.
    EXPECT_LT(closing, part.find("Right column"));
    EXPECT_GT(closing, part.find("Left column"));
    EXPECT_EQ(xmlAttribute(part, "w:type", "w:val"), "continuous");
    EXPECT_EQ(xmlAttribute(part, "w:cols", "w:num"), "2");
    // Lengths are written in twentieths of a point, so the gap of 20 points becomes 400.
    EXPECT_EQ(xmlAttribute(part, "w:cols", "w:space"), "400");
    EXPECT_EQ(xmlAttribute(part, "w:br", "w:type"), "column");

    // The second ends the page with one column on a letter page.
    size_t final = part.rfind("<w:sectPr>");
    EXPECT_GT(final, part.find("Below"));
    // The last argument picks the second match, counting from zero. In twentieths of a point, 612
    // gives 12240, 792 gives 15840 and the margin of 72 gives 1440.
    EXPECT_EQ(xmlAttribute(part, "w:pgSz", "w:w", 1), "12240");
    EXPECT_EQ(xmlAttribute(part, "w:pgSz", "w:h", 1), "15840");
    EXPECT_EQ(xmlAttribute(part, "w:pgMar", "w:left", 1), "1440");
    // A single column is written by leaving the element out.
    EXPECT_EQ(part.find("<w:cols", final), std::string::npos);
    // The next section element after the first is also the last one, so there are exactly two.
    EXPECT_EQ(part.find("<w:sectPr>", closing + 1), final);

    std::string text = textFragment([&](QdTextFileWriter* writer) { page->writeTextPart(writer); });
    // In plain text the column break becomes a blank and not a new line, so the two columns share
    // one line.
    EXPECT_EQ(text, "\nLeft column Right column\nBelow\n");
}

// The same page is written in three layout modes. By default it is a box of fixed size, with ten
// points to the rem, so 612 becomes 61.200rem and the margins of 72 become 7.20rem.
TEST_F(PageTest, HTMLPagesCarryTheirSizeAndMargins) {
    QdRef<QdDocxPage> page = twoSectionPage();
    std::string out = htmlFragment([&](QdHTMLFileWriter* writer) { page->writeHTMLPart(writer); });
    EXPECT_NE(out.find("<!--Page 1-->"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"qd-pdf-page-1\""), std::string::npos);
    EXPECT_NE(out.find("qd-pdf-width=\"612.00\" qd-pdf-height=\"792.00\" qd-pdf-padding-top=\"72.00\""),
              std::string::npos);
    EXPECT_NE(out.find("style=\"width: 61.200rem; height: 79.200rem; isolation: isolate;\""), std::string::npos);
    // The page is the box its paragraphs' lines are placed on.
    EXPECT_NE(out.find("<span class=\"line\" style=\"position: absolute;"), std::string::npos) << out;
    EXPECT_NE(out.find("style=\"padding: 7.20rem 7.20rem 7.20rem 7.20rem;\""), std::string::npos);
    EXPECT_NE(out.find("class=\"column\""), std::string::npos);
    size_t opened = 0, closed = 0;
    for (size_t at = out.find("<div"); at != std::string::npos; at = out.find("<div", at + 1)) ++opened;
    for (size_t at = out.find("</div>"); at != std::string::npos; at = out.find("</div>", at + 1)) ++closed;
    EXPECT_EQ(opened, closed);
    EXPECT_EQ(opened, 5u);

    // In this mode the side margins become shares of the page width, 72 / 612 = 11.76%, and the
    // page no longer has a fixed height.
    useWordOptions()->layoutMode = 1;
    out = htmlFragment([&](QdHTMLFileWriter* writer) { page->writeHTMLPart(writer); });
    EXPECT_NE(out.find("style=\"padding-left: 11.76%; padding-right: 11.76%;\""), std::string::npos) << out;
    EXPECT_EQ(out.find("rem; height:"), std::string::npos);

    // A fresh set of options replaces the earlier one, so nothing from mode 1 carries over. This
    // mode drops the page element but must keep the text.
    useWordOptions()->layoutMode = 2;
    out = htmlFragment([&](QdHTMLFileWriter* writer) { page->writeHTMLPart(writer); });
    EXPECT_EQ(out.find("qd-pdf-page"), std::string::npos);
    EXPECT_NE(out.find("Below"), std::string::npos);
}

using namespace picture_fixture;

// A chart of 40 small bars, 10 points apart, beside a line of text, and a
// photo with an image file in the document's media folder.
QdRef<QdDocxPage> pageWithPictures(QdDocxDocument* document, const std::filesystem::path& photo) {
    // The tests that call this create the document before the page, so the page is gone before the
    // document and its media folder.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"("Figure 1" 72 90 60 12 Arial 11)");
    page->document = document;
    for (int i = 0; i < 40; ++i) {
        // Ten bars to a row: the remainder gives the column and the whole division the row. Bar 13
        // stands at x 330 and y 310. Each bar is 4 by 4, which leaves gaps of 6.
        const QdRect bar = {300 + 10.0f * static_cast<float>(i % 10), 300 + 10.0f * static_cast<float>(i / 10), 4, 4};
        page->paths->addObject(rectangleRun(bar, filledWith({200, 30, 30, 255}), 1 + i).get());
    }
    writeGradientPNG(photo, 40, 40);
    // The bars use z values 1 to 40, so 41 puts the photo above them.
    page->images->addObject(imageRun({72, 400, 100, 100}, 41, photo.string()).get());
    return page;
}

// A normal layout turns the 40 bars into one image, which leaves no paths and two images, the
// photo and the chart. Text output has no use for that image, so the paths stay as they are and
// the photo remains the only image.
TEST_F(PageTest, TextOutputDrawsNoShapesIntoImages) {
    for (bool textOnly : {false, true}) {
        SCOPED_TRACE(textOnly);
        WorkDocument document;
        QdRef<QdDocxPage> page = pageWithPictures(document.get(), document.mediaFolder() / "IMG_photo.PNG");
        page->layoutPage(nullptr, textOnly);
        EXPECT_EQ(page->paths->count(), textOnly ? 40 : 0);
        EXPECT_EQ(page->images->count(), textOnly ? 1 : 2);
    }
}

TEST_F(PageTest, EveryImageFileGetsARelationship) {
    WorkDocument document;
    QdRef<QdDocxPage> page = pageWithPictures(document.get(), document.mediaFolder() / "IMG_photo.PNG");
    // An image run without a file gets none.
    QdRef<QdDocxRunImage> fileless = imageRun({72, 600, 50, 50}, 42);
    page->images->addObject(fileless.get());
    page->layoutPage(nullptr);
    // The three are the photo, the run without a file and the image made from the bars. That the
    // chart is among them shows that images created during the layout are registered too.
    ASSERT_EQ(page->images->count(), 3);
    int registered = 0;
    for (QdObject* item : *page->images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        if (!image->imageFile) continue;
        ASSERT_TRUE(image->relationshipID);
        ++registered;
        const std::string name = std::filesystem::path(image->imageFile->UTF8String()).filename().string();
        bool found = false;
        // The image and the document must agree: the id stored on the image has to lead to a
        // target with the same file name in the media folder.
        for (const QdDocxRelationship& relationship : document.get()->relationships()) {
            found |= relationship.relationID == image->relationshipID->UTF8String() &&
                     relationship.target == "media/" + name;
        }
        EXPECT_TRUE(found) << name;
    }
    // The loop skips images without a file, so without this count it would also pass if no image
    // had one.
    EXPECT_EQ(registered, 2);
    EXPECT_FALSE(fileless->relationshipID);
}

TEST_F(PageTest, RelationshipIdsFollowThePageNotTheThread) {
    // What a page registers depends only on the seed its scan gave the
    // thread's generator: the same on any worker, whatever ran before.
    auto idsOf = [](uint32_t seed) {
        QdAutoReleasePoolScope pool;
        WorkDocument document;
        QdRef<QdDocxPage> page = pageWithPictures(document.get(), document.mediaFolder() / "IMG_photo.PNG");
        // Seeding comes after the page is built and right before the layout, so random numbers
        // used during the setup cannot shift the ids.
        seedThreadRandomEngine(seed);
        page->layoutPage(nullptr);
        std::string ids;
        for (QdObject* item : *page->images) {
            ids += static_cast<QdDocxRunImage*>(item)->relationshipID->UTF8String();
            ids += ' ';
        }
        return ids;
    };
    const std::string here = idsOf(4);
    std::string elsewhere;
    std::thread worker([&] {
        // Drawing a number first moves the worker's generator on, so the ids can match just if the
        // seed resets it completely.
        threadRandomEngine()();
        elsewhere = idsOf(4);
    });
    // The worker writes the string, so it must have finished before the string is read here.
    worker.join();
    EXPECT_EQ(here, elsewhere);
    // Another seed must give other ids; otherwise ids that never change would pass the comparison
    // above.
    EXPECT_NE(here, idsOf(5));
}

}  // namespace qd_docx_page_test
