// The paragraph writers: indents, alignment, letter spacing and spacing
// flags derived from the measured geometry, and the three outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxHTMLLinePlacement.h"
#include "docx/model/QdDocxRunTab.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"
#include "model/WordOptionsScope.h"

namespace qd_docx_paragraph_writer_test {

namespace {

class ParagraphWriterTest : public ::testing::Test {
protected:
    // Word options of the test's own in force for what it writes next.
    QdPDF2WordOptions* useWordOptions() {
        options_.reset();
        options_ = std::make_unique<WordOptionsScope>(0);
        return options_->wordOptions();
    }

    QdAutoReleasePoolScope pool;

private:
    std::unique_ptr<WordOptionsScope> options_;
};

QdRef<QdDocxParagraph> paragraphOf(const std::string& page, int32_t alignment, QdRect area) {
    QdRef<QdArray> lines = LayoutFixture::lines(page);
    return QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 12, lines.get(), 0, alignment, makeDefaultSectionProperties(), area));
}

std::string docx(QdDocxParagraph* paragraph) {
    return xmlFragment([&](QdXMLFileWriter* writer) { paragraph->writeDocx(writer); });
}

std::string html(QdDocxParagraph* paragraph, bool isLast = false) {
    return htmlFragment([&](QdHTMLFileWriter* writer) { paragraph->writeHTML(writer, isLast); });
}

// The start tags of the line spans of a paragraph's HTML, in order.
std::vector<std::string> lineStartTags(const std::string& html) {
    std::vector<std::string> tags;
    for (size_t at = html.find("<span class=\"line\""); at != std::string::npos;
         at = html.find("<span class=\"line\"", at + 1)) {
        tags.push_back(html.substr(at, html.find('>', at) - at));
    }
    return tags;
}

QdArray* groupAt(const QdDocxParagraph* paragraph, int32_t index) {
    return static_cast<QdArray*>(paragraph->runGroups->objectAtIndex(index));
}

QdDocxRunText* textAt(const QdArray* group, int32_t index) {
    return static_cast<QdDocxRunText*>(group->objectAtIndex(index));
}

TEST_F(ParagraphWriterTest, OneLineGetsIndentsFromItsAreaByAlignment) {
    QdRef<QdDocxParagraph> right = paragraphOf(R"("Right" 430.4 90 50 12 Arial 12)", 1, {100, 80, 400, 600});
    std::string xml = docx(right.get());
    EXPECT_TRUE(isWellFormedFragment(xml));
    EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:left"), "0");
    EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:right"), "360");
    EXPECT_EQ(xmlAttribute(xml, "w:jc", "w:val"), "right");

    QdRef<QdDocxParagraph> centred = paragraphOf(R"("Centre" 200 90 200 12 Arial 12)", 2, {72, 80, 468, 600});
    xml = docx(centred.get());
    EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:left"), "-240");
    EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:right"), "(none)");
    EXPECT_EQ(xmlAttribute(xml, "w:jc", "w:val"), "center");

    QdRef<QdDocxParagraph> justified = paragraphOf(R"("Both" 72 90 200 12 Arial 12)", 3, {72, 80, 468, 600});
    EXPECT_EQ(xmlAttribute(docx(justified.get()), "w:jc", "w:val"), "left");
}

TEST_F(ParagraphWriterTest, ATabInTheOnlyLineMakesItLeftAlignedWithTabStops) {
    QdRef<QdDocxParagraph> paragraph = paragraphOf(R"(
        "Name"  72  90 30 12 Arial 12 z=0
        "Value" 300 90 30 12 Arial 12 z=2 seq=1
    )",
                                                   2, {72, 80, 468, 600});
    std::string xml = docx(paragraph.get());
    EXPECT_EQ(xmlAttribute(xml, "w:jc", "w:val"), "left");
    EXPECT_EQ(paragraph->paragraphProperties.alignment, 0);
    EXPECT_EQ(xmlAttribute(xml, "w:tab", "w:pos"), "4560");
    EXPECT_EQ(paragraph->tabRuns()->count(), 1);
}

TEST_F(ParagraphWriterTest, SeveralLinesDropTheirTabsAndEvenOutTheirLengths) {
    struct {
        float shortfall, spacing;
    } cases[] = {{0, 0}, {3, 0.3f}, {6, -1.2f}, {20, 0.6f}};
    for (const auto& c : cases) {
        std::string page = R"("aaaa" 72 90 200 12 Arial 12 z=0
                              "bb"   72 110 )" +
                           std::to_string(200 - c.shortfall) + " 12 Arial 12 z=1";
        QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph(
            0, 32, LayoutFixture::lines(page).get(), 0, 0, makeDefaultSectionProperties(), {72, 80, 468, 600}));
        QdRef<QdDocxRunTab> tab = QdRef<QdDocxRunTab>::adopt(new QdDocxRunTab());
        groupAt(paragraph.get(), 0)->addObject(tab.get());
        std::string xml = docx(paragraph.get());
        EXPECT_EQ(xml.find("<w:tabs"), std::string::npos);
        EXPECT_EQ(groupAt(paragraph.get(), 0)->count(), 1);
        EXPECT_NEAR(textAt(groupAt(paragraph.get(), 1), 0)->letterSpacingTotal, c.spacing, 1e-5) << c.shortfall;
        EXPECT_FLOAT_EQ(textAt(groupAt(paragraph.get(), 0), 0)->letterSpacingTotal, 0);
    }
}

// Left-aligned text (a table cell's, say) stands on its left indent: the
// right one gives first, so the text starts where the PDF starts it, and
// the left gives only what the right lacks.
TEST_F(ParagraphWriterTest, IndentsGiveUpAPointPerFivePointsOfTextSize) {
    struct {
        float size, left, right;
        const char *writtenLeft, *writtenRight;
    } cases[] = {{12, 10, 10, "200", "160"},
                 {30, 10, 3, "120", "20"},
                 {30, 10, 0.5f, "80", "10"},
                 {12, 0.5f, 0, "10", "(none)"}};
    for (const auto& c : cases) {
        QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
        paragraph->paragraphProperties.lineSpacing = 36;
        paragraph->paragraphProperties.leftIndent = c.left;
        paragraph->paragraphProperties.rightIndent = c.right;
        paragraph->runProperties.size = c.size;
        std::string xml = docx(paragraph.get());
        EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:left"), c.writtenLeft) << c.size;
        EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:right"), c.writtenRight) << c.size;
        EXPECT_FLOAT_EQ(paragraph->paragraphProperties.leftIndent, c.left);
    }
}

// Right-aligned text ends where its right indent starts, so the indents
// give up no room there: large text, which gives up the most, would move
// furthest right of where the PDF ends it.
TEST_F(ParagraphWriterTest, RightAlignedTextKeepsItsRightIndent) {
    for (float size : {12.0f, 30.0f}) {
        QdRef<QdDocxParagraph> paragraph = paragraphOf(R"("Right" 430.4 90 50 12 Arial 12)", 1, {100, 80, 400, 600});
        paragraph->runProperties.size = size;
        std::string xml = docx(paragraph.get());
        EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:left"), "0") << size;
        EXPECT_EQ(xmlAttribute(xml, "w:ind", "w:right"), "360") << size;
    }
}

// A listing's line that runs past the page's edge, which cuts it, in a
// column that reaches the edge: wrapped for want of room past the edge, it
// adds a line and moves the rest of the page down. Its condensed letters
// ask for room too, which must not take back what the line was lent.
TEST_F(ParagraphWriterTest, ALineThePageCutsHasRoomPastTheEdge) {
    QdRef<QdDocxParagraph> paragraph =
        paragraphOf(R"("<test name=family compare=not_eq>" 150 90 434 10 Courier 10 width=440)", 0, {72, 80, 506, 600});
    ASSERT_FLOAT_EQ(paragraph->sectionProperties.pageWidth - paragraph->sectionProperties.marginRight, 578);
    std::string xml = docx(paragraph.get());
    EXPECT_LE(std::atoi(xmlAttribute(xml, "w:ind", "w:right").c_str()), -120) << "584 is 6 points past the page";
}

TEST_F(ParagraphWriterTest, TinySpaceBeforeIsDropped) {
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    paragraph->paragraphProperties.spaceBefore = 0.3f;
    EXPECT_EQ(xmlAttribute(docx(paragraph.get()), "w:spacing", "w:before"), "0");
    paragraph->paragraphProperties.spaceBefore = 0.5f;
    EXPECT_EQ(xmlAttribute(docx(paragraph.get()), "w:spacing", "w:before"), "10");
}

TEST_F(ParagraphWriterTest, ALastLineNearTheAreaEdgeAsksForAutomaticSpacing) {
    struct {
        float slack;
        bool de, dn;
    } cases[] = {{2, true, true}, {4, true, false}, {7, false, false}};
    for (const auto& c : cases) {
        std::string page = "\"text\" 72 90 " + std::to_string(468 - c.slack) + " 12 Arial 12";
        QdRef<QdDocxParagraph> paragraph = paragraphOf(page, 0, {72, 80, 468, 600});
        ASSERT_FLOAT_EQ(paragraph->paragraphProperties.lineSpacing, 12);
        std::string xml = docx(paragraph.get());
        EXPECT_EQ(xml.find("<w:autoSpaceDE") != std::string::npos, c.de) << c.slack;
        EXPECT_EQ(xml.find("<w:autoSpaceDN") != std::string::npos, c.dn) << c.slack;
    }
}

TEST_F(ParagraphWriterTest, AColumnBreakComesBeforeTheRuns) {
    QdRef<QdDocxParagraph> paragraph = paragraphOf(R"("text" 72 90 30 12 Arial 12)", 0, {72, 80, 468, 600});
    paragraph->columnBreakBefore = 1;
    std::string xml = docx(paragraph.get());
    EXPECT_EQ(xmlAttribute(xml, "w:br", "w:type"), "column");
    EXPECT_LT(xml.find("<w:br"), xml.find("<w:t>"));
}

TEST_F(ParagraphWriterTest, TextStartsOnANewLineAndIndentsByTheTextSize) {
    QdRef<QdDocxParagraph> paragraph = paragraphOf(R"("text" 72 90 30 12 Arial 12)", 0, {72, 80, 468, 600});
    std::string text = textFragment([&](QdTextFileWriter* writer) { paragraph->writeText(writer, false); });
    EXPECT_EQ(text, "\ntext");
    text = textFragment([&](QdTextFileWriter* writer) { paragraph->writeText(writer, true); });
    EXPECT_EQ(text, " text");
    paragraph->paragraphProperties.leftIndent = 30;
    text = textFragment([&](QdTextFileWriter* writer) { paragraph->writeText(writer, false); });
    EXPECT_EQ(text, "\n  text");
    paragraph->paragraphProperties.leftIndent = 50;
    text = textFragment([&](QdTextFileWriter* writer) { paragraph->writeText(writer, false); });
    EXPECT_EQ(text, "\n    text");
    text = textFragment([&](QdTextFileWriter* writer) { paragraph->writeText(writer, true); });
    EXPECT_EQ(text, " text");

    // Rows of small print 5 points apart (a timetable's) still start lines
    // of their own; a thin filler paragraph without text adds none.
    paragraph->paragraphProperties.leftIndent = 0;
    paragraph->paragraphProperties.lineSpacing = 5;
    text = textFragment([&](QdTextFileWriter* writer) { paragraph->writeText(writer, false); });
    EXPECT_EQ(text, "\ntext");
    QdRef<QdDocxParagraph> filler = paragraphOf("", 0, {72, 80, 468, 600});
    filler->paragraphProperties.lineSpacing = 4;
    EXPECT_EQ(textFragment([&](QdTextFileWriter* writer) { filler->writeText(writer, false); }), "");
}

// A paragraph holding a text run and a picture: the picture goes before the
// paragraph's p element when the paragraph leans right, after it otherwise.
TEST_F(ParagraphWriterTest, PicturesGoOnTheSideTheParagraphLeansTo) {
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    info->width = info->height = 24;
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    for (auto [left, right, picturesFirst] : {std::tuple{40.0f, 10.0f, true}, std::tuple{10.0f, 40.0f, false}}) {
        QdRef<QdDocxParagraph> paragraph = paragraphOf(R"("text" 72 90 30 12 Arial 12)", 0, {72, 80, 468, 600});
        groupAt(paragraph.get(), 0)->addObject(box.get());
        paragraph->paragraphProperties.leftIndent = left;
        paragraph->paragraphProperties.rightIndent = right;
        std::string out = html(paragraph.get());
        size_t picture = out.find("paragraph-pict");
        size_t text = out.find("<p");
        ASSERT_NE(picture, std::string::npos);
        ASSERT_NE(text, std::string::npos);
        EXPECT_EQ(picture < text, picturesFirst) << out;
        EXPECT_NE(out.find("class=\"lineBreak\""), std::string::npos);
        EXPECT_EQ(textAt(groupAt(paragraph.get(), 0), 0)->paragraphPropertiesRef, nullptr);
    }
}

// In a box that places lines, the exact layout breaks each line where the
// page does: its baseline on the page's, as wide as its words are there,
// from where they start; nothing evens the lines out. Elsewhere the browser
// breaks the lines.
TEST_F(ParagraphWriterTest, ExactLayoutPlacesEachLineWhereThePagePutsIt) {
    QdRef<QdDocxParagraph> paragraph = paragraphOf(R"(
        "One two "   80 90  150 12 Arial 12 z=0 space=3
        "three four" 72 106 200 12 Arial 12 z=1
        "five"       72 122 40  12 Arial 12 z=2
    )",
                                                   1, {72, 80, 468, 600});
    EXPECT_TRUE(lineStartTags(html(paragraph.get())).empty()) << "no box to place the lines in";

    std::vector<std::string> lines;
    {
        const QdDocxHTMLLinePlacement inBox(QdPoint{10, 20});
        const std::string out = html(paragraph.get());
        lines = lineStartTags(out);
        EXPECT_NE(out.find("<p class=\"lineBreak\""), std::string::npos) << "the p element stays";
    }
    ASSERT_EQ(lines.size(), 3u);
    // The first line's trailing blank takes no room; the right-aligned last
    // line of one word keeps to the right.
    const char* expected[][2] = {{"left: 7.000rem;top: 7.960rem;width: 14.700rem;", "text-align-last: justify;"},
                                 {"left: 6.200rem;top: 9.560rem;width: 20.000rem;", "text-align-last: justify;"},
                                 {"left: 6.200rem;top: 11.160rem;width: 4.000rem;", "text-align-last: right;"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(expected[i][0]), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(expected[i][1]), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("translateY(-100%); text-box: trim-end text alphabetic;"), std::string::npos);
        EXPECT_FLOAT_EQ(textAt(groupAt(paragraph.get(), static_cast<int32_t>(i)), 0)->letterSpacingTotal, 0);
    }

    QdPDF2WordOptions* options = useWordOptions();
    options->layoutMode = 1;
    const QdDocxHTMLLinePlacement onPage(QdPoint{0, 0});
    EXPECT_TRUE(lineStartTags(html(paragraph.get())).empty()) << "the text flow breaks its own lines";
}

TEST_F(ParagraphWriterTest, TextFlowWritesOnlyPicturesAndAShortTopMargin) {
    QdPDF2WordOptions* options = useWordOptions();
    options->layoutMode = 1;
    QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
    QdRef<QdDocxParagraph> pictureOnly = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    pictureOnly->addAnchoredPicture(box.get());
    std::string out = html(pictureOnly.get());
    // The picture div is all there is: the p inside it is the text box's own.
    EXPECT_EQ(out.find("<div class=\"paragraph-pict\">"), out.find_first_not_of("\n\t")) << out;
    EXPECT_EQ(out.find_last_not_of("\n\t"), out.rfind("</div>") + 5) << out;

    QdRef<QdDocxParagraph> paragraph = paragraphOf(R"("text" 72 90 30 12 Arial 12)", 0, {72, 80, 468, 600});
    paragraph->paragraphProperties.spaceBefore = 12;
    paragraph->paragraphProperties.leftIndent = 20;
    out = html(paragraph.get(), true);
    EXPECT_NE(out.find("margin-top: 0.240rem;"), std::string::npos) << out;
    EXPECT_EQ(out.find("text-indent"), std::string::npos);
    EXPECT_EQ(out.find("margin-left"), std::string::npos);
    EXPECT_EQ(out.find("lineBreak"), std::string::npos);
}

TEST_F(ParagraphWriterTest, ParagraphCSSFollowsTheLayoutMode) {
    QdDocxParagraphProperties paragraph = makeDefaultParagraphProperties();
    paragraph.alignment = 2;
    paragraph.spaceBefore = 6;
    paragraph.leftIndent = -3;
    QdDocxSectionProperties section = makeDefaultSectionProperties();
    QdRef<QdString> css = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    cssForParagraphProperties(nullptr, css.get(), paragraph, section);
    EXPECT_STREQ(css->UTF8String(),
                 "text-align: center;min-height: 1.200rem;line-height: 1.200rem;margin-top: 0.600rem;"
                 "margin-left: -0.300rem;");

    QdPDF2WordOptions options;
    options.layoutMode = 1;
    options.paragraphMarginMode = 1;
    paragraph.alignment = 3;
    paragraph.spaceAfter = 1;
    paragraph.rightIndent = 57.8f;
    section.pageWidth = 578;
    css = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    cssForParagraphProperties(&options, css.get(), paragraph, section);
    EXPECT_STREQ(css->UTF8String(),
                 "text-align: justify;margin-top: 0.240rem;margin-bottom: 0.100rem;text-indent: -0.519%;"
                 "margin-right: 10.000%;");
}

}  // namespace

}  // namespace qd_docx_paragraph_writer_test
