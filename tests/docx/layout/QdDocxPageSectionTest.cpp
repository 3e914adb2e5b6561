/*
 * Exercises a page section from its geometry to its output in plain text, document XML and HTML.
 * Small builders make paragraphs, separators and arrays, and a test puts these into the section's
 * paragraph columns, line columns or body, depending on which list the method under test reads.
 * Column widths are worked out from the line columns, while the writers walk the body. Writing
 * HTML also stores a rectangle on the paragraphs, so those checks come after the write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxSeparator.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"
#include "model/WordOptionsScope.h"

namespace qd_docx_page_section_test {

namespace {

// The pool is a member, so it is opened before a test body runs and closed after the body's local
// references are gone.
class PageSectionTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

// Gives a paragraph without lines, which the writers treat as empty. Tests that need text use
// textParagraph instead.
QdRef<QdDocxParagraph> newParagraph(float spaceBefore = 0, float spaceAfter = 0) {
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->paragraphProperties.spaceBefore = spaceBefore;
    paragraph->paragraphProperties.spaceAfter = spaceAfter;
    return paragraph;
}

// The page string describes runs as text, x, y, width, height, font and size. The area is the same
// for every paragraph made here, whatever the position of its runs, so a test that depends on the
// area must set its own.
QdRef<QdDocxParagraph> textParagraph(const std::string& page) {
    return QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph(0, 12, LayoutFixture::lines(page).get(), 0, 0,
                                                             makeDefaultSectionProperties(), {72, 80, 468, 600}));
}

// The array has to hold its own reference to each item, because callers pass pointers from
// temporary references that end with the statement.
QdRef<QdArray> listOf(std::initializer_list<QdObject*> items) {
    QdRef<QdArray> list = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* item : items) list->addObject(item);
    return list;
}

QdRef<QdDocxPageSection> newSection() {
    return QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection());
}

// In the bodies built below, kinds 1 and 2 stand at the start and the end, and kinds 3 and 4
// enclose the paragraphs between them.
QdRef<QdDocxSeparator> separator(int32_t kind) {
    return QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(kind));
}

// The float comparison allows a few units in the last place, so sums of coordinates need not match
// bit for bit. A failed side does not stop the test, so all four are reported.
void expectRect(QdRect actual, QdRect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// The space before is used up first, then the space after, and the return value is what could not
// be taken. With 4 before and 6 after, an amount of 7 takes 4 and then 3, leaving 0 and 3; an
// amount of 12 takes all 10 and returns 2. A negative amount changes nothing and returns 0.
TEST_F(PageSectionTest, TrimmingTakesSpaceFromTheTopThenTheBottomOfEachColumn) {
    struct {
        float amount, before, after, left;
    } cases[] = {{-1, 4, 6, 0}, {0, 4, 6, 0}, {7, 0, 3, 0}, {12, 0, 0, 2}};
    for (const auto& c : cases) {
        QdRef<QdDocxPageSection> section = newSection();
        QdRef<QdDocxParagraph> paragraph = newParagraph(4, 6);
        section->paragraphColumns->addObject(listOf({paragraph.get()}).get());
        EXPECT_FLOAT_EQ(section->trimVerticalSpace(c.amount), c.left) << c.amount;
        EXPECT_FLOAT_EQ(paragraph->paragraphProperties.spaceBefore, c.before) << c.amount;
        EXPECT_FLOAT_EQ(paragraph->paragraphProperties.spaceAfter, c.after) << c.amount;
        EXPECT_FLOAT_EQ(paragraph->spaceAbove, 0);
    }

    // Each column starts from the full amount; the answer is the last one's.
    QdRef<QdDocxPageSection> section = newSection();
    // With an amount of 5, the first column can give just 2 + 1 = 3. The second starts again from
    // 5: its top paragraph gives 3 and its bottom one 2 of its 4, which leaves 2 there and returns
    // 0. Had the first column's remainder of 2 been carried over, the bottom would have kept its
    // 4.
    QdRef<QdDocxParagraph> first = newParagraph(2, 1), top = newParagraph(3, 0), bottom = newParagraph(0, 4);
    section->paragraphColumns->addObject(listOf({first.get()}).get());
    section->paragraphColumns->addObject(listOf({top.get(), bottom.get()}).get());
    EXPECT_FLOAT_EQ(section->trimVerticalSpace(5), 0);
    EXPECT_FLOAT_EQ(first->paragraphProperties.spaceBefore, 0);
    EXPECT_FLOAT_EQ(first->paragraphProperties.spaceAfter, 0);
    EXPECT_FLOAT_EQ(top->paragraphProperties.spaceBefore, 0);
    EXPECT_FLOAT_EQ(bottom->paragraphProperties.spaceAfter, 2);
    // A column holding just a separator has no space to give, so the whole amount comes back, and
    // as the last column it sets the answer.
    section->paragraphColumns->addObject(listOf({separator(3).get()}).get());
    EXPECT_FLOAT_EQ(section->trimVerticalSpace(5), 5);
}

// A section without columns or body must answer null rather than fail. Once filled, both searches
// have to pass over separators, which share the arrays with the paragraphs, and over paragraphs
// that carry a section break.
TEST_F(PageSectionTest, FirstAndLastParagraphsSkipSectionBreaks) {
    QdRef<QdDocxPageSection> section = newSection();
    EXPECT_EQ(section->firstParagraph(false), nullptr);
    EXPECT_EQ(section->firstParagraph(true), nullptr);
    EXPECT_EQ(section->lastParagraph(), nullptr);
    QdRef<QdDocxParagraph> breaking = newParagraph(), first = newParagraph(), last = newParagraph();
    breaking->sectionProperties.hasBreak = 1;
    // The break paragraph sits before the first real paragraph here and after the last one in the
    // next column, so it is in the way of the search from either end.
    section->paragraphColumns->addObject(listOf({separator(1).get(), breaking.get(), first.get()}).get());
    section->paragraphColumns->addObject(listOf({last.get(), breaking.get()}).get());
    EXPECT_EQ(section->firstParagraph(false), first.get());
    EXPECT_EQ(section->lastParagraph(), last.get());
    // The body has another order than the columns, which shows where each call looks:
    // firstParagraph(true) reads the body and finds last, while firstParagraph(false) found first
    // in the columns.
    section->body = listOf({breaking.get(), last.get(), first.get()});
    EXPECT_EQ(section->firstParagraph(true), last.get());
    EXPECT_EQ(lastParagraphOfArray(section->body.get()), first.get());
}

TEST_F(PageSectionTest, PicturesAnchorToTheParagraphAtTheirPoint) {
    QdRef<QdDocxPageSection> section = newSection();
    section->frame = {72, 72, 468, 600};
    // All areas run from 72 to 672, the height of the section's frame, so paragraphs at the same x
    // differ just in their text rectangle. It is 24 high: a paragraph at y 100 covers 100 to 124,
    // one at 140 covers 140 to 164.
    auto paragraphAt = [](float y, float x = 100) {
        QdRef<QdDocxParagraph> paragraph = newParagraph();
        paragraph->areaRect = {x, 72, 200, 600};
        paragraph->textRect = {x, y, 200, 24};
        return paragraph;
    };
    QdRef<QdDocxParagraph> breaking = paragraphAt(100), column = paragraphAt(100), first = paragraphAt(100),
                           second = paragraphAt(140);
    // The break and column break paragraphs lie exactly where the first one does and come earlier
    // in the body, so a search that failed to skip them would return one of them.
    breaking->sectionProperties.hasBreak = 1;
    column->columnBreakBefore = 1;
    section->body = listOf({breaking.get(), column.get(), first.get(), second.get()});
    EXPECT_EQ(section->paragraphAtPoint(150, 105), first.get());
    // The lower half of the last line is tried against the next paragraphs.
    EXPECT_EQ(section->paragraphAtPoint(150, 120), second.get());
    // A point below all the text still belongs to the last paragraph, as its area reaches down to
    // 672.
    EXPECT_EQ(section->paragraphAtPoint(150, 400), second.get());
    // The areas cover x from 100 to 300, so 400 lies in no column and there is nothing to anchor
    // to.
    EXPECT_EQ(section->paragraphAtPoint(400, 105), nullptr);

    // A column at the section's left edge reaches to the page edge.
    QdRef<QdDocxParagraph> edge = paragraphAt(100, 75);
    // This paragraph starts at 75, 3 points inside the section's left edge of 72. That counts as
    // the left column, so even a point left of the page at x -20 finds it.
    section->body = listOf({edge.get()});
    EXPECT_EQ(section->paragraphAtPoint(-20, 105), edge.get());
    // Here the body is a null reference, not an empty array, and the search must cope with it.
    section->body = QdRef<QdArray>();
    EXPECT_EQ(section->paragraphAtPoint(150, 105), nullptr);
}

// The page leaves 612 - 72 - 72 = 468 points for the text. Two columns of 230 and a gap of 8 fill
// that exactly, and the same figures must come out of the direct call and of the whole column
// calculation.
TEST_F(PageSectionTest, LineColumnsGiveEqualColumnsWhenACommonWidthFits) {
    QdRef<QdDocxPageSection> section = newSection();
    section->sectionProperties.pageWidth = 612;
    section->sectionProperties.marginLeft = 72;
    section->sectionProperties.marginRight = 72;
    // The right edge counts the blank after the last run (3 points here).
    section->lineColumns->addObject(LayoutFixture::lines(R"("left"  72  90 221 12 Arial 12)").get());
    section->lineColumns->addObject(LayoutFixture::lines(R"("right" 316 90 224 12 Arial 12)").get());
    // The run ends at 72 + 221 = 293, and the blank of 3 points brings the edge to 296.
    EXPECT_FLOAT_EQ(columnRightEdge(static_cast<QdArray*>(section->lineColumns->objectAtIndex(0))), 296);
    // The spacing is passed in and out: the call starts from this value and replaces it with the
    // gap that goes with equal columns, about 8.
    float spacing = 17.16f;
    EXPECT_TRUE(section->fitEqualColumns(spacing));
    EXPECT_NEAR(spacing, 8.0f, 0.011f);

    section->computeSectionColumns();
    const QdDocxSectionProperties& columns = section->sectionProperties;
    EXPECT_EQ(columns.columnCount, 2u);
    EXPECT_NEAR(columns.columnSpace, 8.0f, 0.011f);
    EXPECT_NEAR(columns.equalColumnWidth, 230.0f, 0.01f);
    // The list of columns is filled in the equal case too, so its count alone does not tell the
    // two cases apart; equalColumnWidth does.
    EXPECT_EQ(columns.columnListCount(), 2u);
}

TEST_F(PageSectionTest, LineColumnsGiveOneWidthPerColumnWhenNoCommonWidthFits) {
    QdRef<QdDocxPageSection> section = newSection();
    section->sectionProperties.pageWidth = 612;
    section->sectionProperties.marginLeft = 72;
    section->sectionProperties.marginRight = 72;
    // The first run is 14 points wider than in the test before. With the blank it needs 235 + 3 =
    // 238, and two columns of 238 make 476, more than the 468 available.
    section->lineColumns->addObject(LayoutFixture::lines(R"("left"  72  90 235 12 Arial 12)").get());
    section->lineColumns->addObject(LayoutFixture::lines(R"("right" 316 90 224 12 Arial 12)").get());
    section->computeSectionColumns();
    const QdDocxSectionProperties& columns = section->sectionProperties;
    EXPECT_EQ(columns.columnCount, 2u);
    // A zero common width marks columns that have widths of their own.
    EXPECT_FLOAT_EQ(columns.equalColumnWidth, 0);
    // The count must be asserted before the list is indexed below.
    ASSERT_EQ(columns.columnListCount(), 2u);
    // The first column ends at 72 + 238 = 310 and the second starts at 316, hence the gap of 6.
    // Together 238 + 6 + 224 fill the 468 points, and nothing follows the last column.
    EXPECT_FLOAT_EQ(columns.columnList()[0].width, 238);
    EXPECT_FLOAT_EQ(columns.columnList()[0].spaceAfter, 6);
    EXPECT_FLOAT_EQ(columns.columnList()[1].width, 224);
    EXPECT_FLOAT_EQ(columns.columnList()[1].spaceAfter, 0);
}

// The margins of 72 leave a frame of 468 by 648. The placeholder paragraph is 12 high, and the
// space below it is 648 - 12 - 1 = 635. Although the given properties ask for two columns, the
// paragraph is set in one.
TEST_F(PageSectionTest, APageWithoutTextGetsOneEmptyParagraph) {
    QdDocxSectionProperties properties = makeDefaultSectionProperties();
    properties.pageWidth = 612;
    properties.pageHeight = 792;
    properties.marginTop = properties.marginBottom = properties.marginLeft = properties.marginRight = 72;
    properties.setColumns(nullptr, 0);
    properties.columnCount = 2;
    QdRef<QdDocxPageSection> section = makeDefaultPageSection(properties);
    expectRect(section->frame, {72, 72, 468, 648});
    expectRect(section->contentFrame, {72, 72, 1, 12});
    EXPECT_FLOAT_EQ(section->bottomSpace, 648 - 12 - 1);
    QdDocxParagraph* paragraph = section->firstParagraph(false);
    ASSERT_NE(paragraph, nullptr);
    EXPECT_EQ(section->lastParagraph(), paragraph);
    EXPECT_EQ(paragraph->sectionProperties.columnCount, 1u);
    EXPECT_EQ(paragraph->sectionProperties.hasBreak, 0);
    EXPECT_FLOAT_EQ(paragraph->contentHeight, 12);
    // The line column holds the paragraph, which has no line edges.
    EXPECT_FLOAT_EQ(columnLeftEdge(static_cast<QdArray*>(section->lineColumns->objectAtIndex(0))), 0);

    // The copy gets arrays of its own but shares the paragraphs in them: adding to one section's
    // list leaves the other alone, while changing a paragraph changes it for both.
    QdRef<QdDocxPageSection> copy = QdRef<QdDocxPageSection>::adopt(section->copy());
    EXPECT_EQ(copy->firstParagraph(false), paragraph);
    EXPECT_NE(copy->paragraphColumns.get(), section->paragraphColumns.get());
    expectRect(copy->frame, section->frame);
}

// Four paragraphs without text lie between A and B, and two empty lines come out. The count is of
// empty paragraphs in a row, so it has to start again after a paragraph with text.
TEST_F(PageSectionTest, TextKeepsAtMostTwoEmptyParagraphsInARow) {
    QdRef<QdDocxParagraph> a = textParagraph(R"("A" 72 90 10 12 Arial 12)");
    QdRef<QdDocxParagraph> b = textParagraph(R"("B" 72 90 10 12 Arial 12)");
    QdRef<QdDocxParagraph> e1 = newParagraph(), e2 = newParagraph(), e3 = newParagraph(), blank = newParagraph();
    blank->paragraphProperties.lineSpacing = 1;
    QdRef<QdDocxPageSection> section = newSection();
    section->body = listOf({a.get(), e1.get(), blank.get(), e2.get(), e3.get(), b.get()});
    std::string text = textFragment([&](QdTextFileWriter* writer) { section->writeText(writer, false); });
    EXPECT_EQ(text, "\nA\n\n\nB");

    // At the start of the first section, two empty paragraphs leave a single line break before A.
    // The empty paragraph after A still adds its own.
    section->isFirstSection = 1;
    section->body = listOf({e1.get(), e2.get(), a.get(), e3.get()});
    text = textFragment([&](QdTextFileWriter* writer) { section->writeText(writer, false); });
    EXPECT_EQ(text, "\nA\n");

    std::string xml = xmlFragment([&](QdXMLFileWriter* writer) {
        // The paragraph without text and with a line spacing of 1 is expected to leave no element
        // in the XML, so the text paragraph alone is written.
        section->body = listOf({blank.get(), a.get()});
        section->writeDocx(writer, 0);
    });
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(fragmentElementNames(xml).front(), "p");
    // Equal results from find and rfind mean exactly one match, but also hold when there is none,
    // so the match is asserted first.
    ASSERT_NE(xml.find("<w:p>"), std::string::npos);
    EXPECT_EQ(xml.find("<w:p>"), xml.rfind("<w:p>"));
}

// A text box anchored in a paragraph without text of its own: its text
// belongs to the page's text however many empty paragraphs come before.
TEST_F(PageSectionTest, TextKeepsEveryParagraphThatAnchorsATextBox) {
    QdRef<QdDocxParagraph> a = textParagraph(R"("A" 72 90 10 12 Arial 12)");
    QdRef<QdDocxParagraph> e1 = newParagraph(), e2 = newParagraph(), anchor = newParagraph();
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->width = info->height = 50;
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    box->paragraphs->addObject(textParagraph(R"("Boxed" 72 90 30 12 Arial 12)").get());
    anchor->addAnchoredPicture(box.get());
    QdRef<QdDocxPageSection> section = newSection();
    section->body = listOf({a.get(), e1.get(), e2.get(), anchor.get()});
    const std::string text = textFragment([&](QdTextFileWriter* writer) { section->writeText(writer, false); });
    // None of the texts contains a brace, so finding one shows that the writer marked the box
    // itself and did not just copy its words.
    EXPECT_NE(text.find("{"), std::string::npos) << text;
    EXPECT_NE(text.find("Boxed"), std::string::npos) << text;
}

// The x and width expected for the second column. Content starts at x 50: equal columns of 200
// with a gap of 20 put the second at 50 + 200 + 20 = 270, and a first column of 100 puts it at 50
// + 100 + 20 = 170.
struct ColumnCase {
    bool equal;
    float secondX, secondWidth;
};

TEST_F(PageSectionTest, HTMLColumnsPlaceTheirParagraphs) {
    for (const ColumnCase& c : {ColumnCase{true, 270, 200}, ColumnCase{false, 170, 300}}) {
        QdRef<QdDocxPageSection> section = newSection();
        section->frame = {40, 72, 500, 600};
        // The content starts 10 points right of the frame, which appears in the HTML as a left
        // padding of 1.00rem: ten points make one rem here, so a column of 200 is written as
        // 20.00rem.
        section->contentFrame = {50, 80, 490, 500};
        QdDocxSectionProperties& properties = section->sectionProperties;
        if (c.equal) {
            properties.columnCount = 2;
            properties.equalColumnWidth = 200;
            properties.columnSpace = 20;
        } else {
            QdDocxColumn columns[] = {{100, 20}, {300, 0}};
            properties.setColumns(columns, 2);
        }
        QdRef<QdDocxParagraph> first = textParagraph(R"("A" 72 90 10 12 Arial 12)");
        QdRef<QdDocxParagraph> second = textParagraph(R"("B" 300 90 10 12 Arial 12)");
        // This flag makes the writer move on to the second column; both paragraphs are in one flat
        // body, which has no other sign of the change.
        second->columnBreakBefore = 1;
        section->paragraphColumns->addObject(listOf({first.get()}).get());
        section->paragraphColumns->addObject(listOf({second.get()}).get());
        section->body = listOf({separator(1).get(), separator(3).get(), first.get(), second.get(), separator(4).get(),
                                separator(2).get()});
        std::string out = htmlFragment([&](QdHTMLFileWriter* writer) { section->writeHTML(writer, true); });
        // The rectangles are set while the HTML is written. Each takes x and width from its
        // column, and top and height from the section's content frame.
        expectRect(first->nodeRect, {50, 80, c.equal ? 200.0f : 100.0f, 500});
        expectRect(second->nodeRect, {c.secondX, 80, c.secondWidth, 500});
        EXPECT_NE(out.find("<!--Column 2 / 2-->"), std::string::npos) << out;
        size_t opened = 0, closed = 0;
        // Opening and closing tags are counted apart, so that a missing end tag shows up as well
        // as a wrong number of boxes.
        for (size_t at = out.find("<div"); at != std::string::npos; at = out.find("<div", at + 1)) ++opened;
        for (size_t at = out.find("</div>"); at != std::string::npos; at = out.find("</div>", at + 1)) ++closed;
        EXPECT_EQ(opened, 3u);
        EXPECT_EQ(closed, 3u);
        const char* grid = c.equal ? "grid-template-columns: repeat(2, 20.00rem);gap: 2.00rem;"
                                   : "grid-template-columns: 10.00rem 30.00rem;gap: 2.00rem ;";
        EXPECT_NE(out.find(std::string("width: 100%;padding-left: 1.00rem;box-sizing: border-box;") + grid),
                  std::string::npos)
            << out;
        // The page's last paragraph gets no line break class.
        ASSERT_NE(out.find("lineBreak"), std::string::npos);
        EXPECT_EQ(out.find("lineBreak"), out.rfind("lineBreak"));
    }
}

// The text flow reads a picture after the last paragraph it stands beside,
// and a decoration with the paragraph it lies on, wherever they are anchored.
TEST_F(PageSectionTest, TextFlowReadsPicturesAfterTheTextBesideThem) {
    // The option set holds as long as this object lives, so it must stay in scope until the HTML
    // is written.
    WordOptionsScope flowing(1);
    QdRef<QdDocxParagraph> lead = textParagraph(R"("Lead" 72 90 200 12 Arial 12)");
    QdRef<QdDocxParagraph> middle = textParagraph(R"("Middle" 72 106 200 12 Arial 12)");
    QdRef<QdDocxParagraph> last = textParagraph(R"("Last" 72 122 200 12 Arial 12)");
    auto box = [](QdRect rect) {
        QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
        info->x = rect.x;
        info->y = rect.y;
        info->width = rect.width;
        info->height = rect.height;
        return QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    };
    // The box spans y 92 to 112 and so stands beside Lead (90 to 102) and Middle (106 to 118). The
    // underline at y 100 lies on Lead. Both are anchored to Last, which makes the anchor the wrong
    // guide to their place.
    QdRef<QdDocxRunTextBox> beside = box({300, 92, 100, 20}), underline = box({72, 100, 150, 1});
    last->addAnchoredPicture(beside.get());
    last->addAnchoredPicture(underline.get());
    QdRef<QdDocxPageSection> section = newSection();
    section->frame = {72, 72, 468, 600};
    section->body = listOf({lead.get(), middle.get(), last.get()});
    const std::string out = htmlFragment([&](QdHTMLFileWriter* writer) { section->writeHTML(writer, true); });
    // The two boxes are told apart by their heights, at ten points to the rem: 1 point gives
    // 0.10rem for the underline, 20 points give 2.00rem for the box. The array lists the positions
    // in the expected reading order.
    const size_t order[] = {out.find(">Lead<"), out.find("font-size: 0.10rem;"), out.find(">Middle<"),
                            out.find("font-size: 2.00rem;"), out.find(">Last<")};
    // A missing piece would give npos, the largest value, which at the end of the array would
    // still count as sorted.
    for (size_t i = 0; i < std::size(order); ++i) ASSERT_NE(order[i], std::string::npos) << i << out;
    EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order))) << out;
    EXPECT_EQ(out.find("font-size: 2.00rem;"), out.rfind("font-size: 2.00rem;")) << "written once";
}
}  // namespace

}  // namespace qd_docx_page_section_test
