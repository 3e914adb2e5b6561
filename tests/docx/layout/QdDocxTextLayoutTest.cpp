/*
 * Checks how text runs placed on a page turn into margins, sections, columns, paragraphs and text
 * boxes. A test writes its page as lines of text, each with a run's words, left, top, width,
 * height, font and size, has LayoutFixture::page build it, runs the layout and reads the result
 * back from the page. Tests that look at the written XML call layoutPage first; the others that
 * lay out a page call buildTextLayout, and the rounding of margins is tried without a page. The
 * layout changes the page in place, so each case builds a new one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageMargins.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLayout.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "model/DocxFragments.h"

namespace qd_docx_text_layout_test {

namespace {

// Each test gets a fresh fixture whose members outlive the locals of the test body, so a page
// built there is released before the options and the pool are.
class TextLayoutTest : public ::testing::Test {
protected:
    // Word options of the test's own for the layout of the page.
    QdPDF2WordOptions* useWordOptions(QdDocxPage* page) {
        // The page is given the bare address, so the fixture has to own the options while the page
        // is in use. A second call in one test frees the first options, and a page still set to
        // them must not be laid out again.
        options_ = std::make_unique<QdPDFOptions>();
        page->layoutOptions = options_.get();
        // Still owned by options_: the caller sets flags through the pointer and must not delete
        // it.
        return options_->wordOptions.get();
    }

    // Declared before options_, so it is set up first and taken down last.
    QdAutoReleasePoolScope pool;

private:
    // Null in tests that keep the page's options as LayoutFixture::page left them.
    std::unique_ptr<QdPDFOptions> options_;
};

// The cast is unchecked and the index goes straight to the array, so callers assert the number of
// sections first.
QdDocxPageSection* sectionAt(const QdDocxPage* page, int32_t index) {
    return static_cast<QdDocxPageSection*>(page->sections->objectAtIndex(index));
}

// The texts of the paragraphs of every paragraph column, column by column.
std::vector<std::vector<std::string>> columnTexts(const QdDocxPageSection* section) {
    std::vector<std::vector<std::string>> columns;
    // Each column adds its entry before its objects are looked at, so a column without text shows
    // up as an empty list and the outer size is still the number of columns.
    for (QdObject* column : *section->paragraphColumns) {
        columns.emplace_back();
        for (QdObject* object : *static_cast<QdArray*>(column)) {
            // Objects that are not paragraphs give null here and are passed over, as are
            // paragraphs without text.
            auto* paragraph = dynamic_cast<QdDocxParagraph*>(object);
            if (paragraph && paragraph->text && paragraph->text->hasText()) {
                columns.back().push_back(paragraph->text->UTF8String());
            }
        }
    }
    return columns;
}

// EXPECT_FLOAT_EQ allows for four units in the last place. None of the four checks ends the test,
// so a wrong frame shows all its wrong numbers at once.
void expectRect(QdRect actual, QdRect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moves on by one character, not by the length of the part, so overlapping matches count too:
    // "aa" is in "aaa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Loops of more than five lines take the index modulo 5, so the texts repeat.
const char* const kColumnLines[] = {"Lorem ipsum dolor sit amet", "consectetur adipiscing elit",
                                    "sed do eiusmod tempor", "incididunt ut labore et", "dolore magna aliqua"};

// A letter page: a heading, two columns of ten lines each (the left one
// drawn first) and a page number at the foot.
std::string reportPage() {
    std::string text = "page 612 792\n\"Annual Report\" 72 60 200 24 Arial 24 bold\n";
    for (int column = 0; column < 2; ++column) {
        for (int i = 0; i < 10; ++i) {
            // The lines made here stay under 80 characters. One longer than the buffer would be
            // cut short, newline included, and the next run would be joined to it.
            char line[160];
            // Tops go from 130 to 256 in steps of 14 with runs 12 high, which leaves 2 points
            // between lines. Between the columns there are 50 points, from 72 + 200 = 272 to 322.
            std::snprintf(line, sizeof line, "\"%s\" %d %d 200 12 \"Times New Roman\" 11\n", kColumnLines[i % 5],
                          column == 0 ? 72 : 322, 130 + 14 * i);
            text += line;
        }
    }
    return text + "\"Page 1\" 290 740 32 10 Arial 9\n";
}

TEST_F(TextLayoutTest, APageOfHeadingColumnsAndFooterBecomesThreeSections) {
    QdRef<QdDocxPage> page = LayoutFixture::page(reportPage());
    page->layoutPage(nullptr);

    // Margins from the text, rounded: the heading 55 points down, the
    // columns 72 and 89 points from the sides, the footer 30 from the bottom.
    const QdDocxSectionProperties& margins = page->sectionProperties;
    EXPECT_FLOAT_EQ(margins.marginTop, 36);
    EXPECT_FLOAT_EQ(margins.marginLeft, 72);
    EXPECT_FLOAT_EQ(margins.marginRight, 72);
    EXPECT_FLOAT_EQ(margins.marginBottom, 30);
    // A top margin of 36 gets a header distance of 35.4, while the bottom margin of 30 is too
    // small and gets a footer distance of 0.
    EXPECT_FLOAT_EQ(margins.headerDistance, 35.4f);
    EXPECT_FLOAT_EQ(margins.footerDistance, 0);

    // Stops the test on a wrong count, before sectionAt asks for sections that are not there.
    ASSERT_EQ(page->sections->count(), 3);
    QdDocxPageSection* heading = sectionAt(page.get(), 0);
    QdDocxPageSection* columns = sectionAt(page.get(), 1);
    QdDocxPageSection* footer = sectionAt(page.get(), 2);
    EXPECT_EQ(columnTexts(heading), (std::vector<std::vector<std::string>>{{"Annual Report"}}));
    // The five texts twice over: each of the ten lines is expected as a paragraph of its own.
    std::vector<std::string> column(kColumnLines, kColumnLines + 5);
    column.insert(column.end(), kColumnLines, kColumnLines + 5);
    EXPECT_EQ(columnTexts(columns), (std::vector<std::vector<std::string>>{column, column}));
    EXPECT_EQ(columns->sectionProperties.columnCount, 2u);
    EXPECT_EQ(columnTexts(footer), (std::vector<std::vector<std::string>>{{"Page 1"}}));

    // Each band reaches down to its text's bottom, the last to the margin.
    expectRect(heading->frame, {72, 36, 468, 48});
    // The heading ends at 60 + 24 = 84 and the last column line at 256 + 12 = 268. The last band
    // ends at 792 - 30 = 762, which is 268 + 494, and the width is 612 - 72 - 72 = 468.
    expectRect(columns->frame, {72, 84, 468, 184});
    expectRect(footer->frame, {72, 268, 468, 494});
    EXPECT_EQ(heading->isFirstSection, 1);
    EXPECT_EQ(footer->isLastSection, 1);
    EXPECT_EQ(columns->previousSection.get(), heading);
    for (QdObject* item : *page->sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        // Sections of the page point back at it and have a body; those that layoutTextRegion
        // returns for a cell have neither.
        EXPECT_EQ(section->page, page.get());
        ASSERT_TRUE(section->body);
    }

    std::string part = xmlFragment([&](QdXMLFileWriter* writer) { page->writeDocxPart(writer); });
    ASSERT_TRUE(isWellFormedFragment(part));
    // The heading's section ends before the columns in one column, the
    // columns end with a break of their own, and the page's final section
    // properties come last.
    EXPECT_EQ(occurrences(part, "<w:sectPr>"), 3u);
    // One match for three sections: those with a single column write no such element with
    // attributes.
    EXPECT_EQ(occurrences(part, "<w:cols "), 1u);
    // A text that is not found gives npos, the largest size_t, so a missing left side fails these
    // comparisons.
    EXPECT_LT(part.find("Annual Report"), part.find("<w:sectPr>"));
    EXPECT_LT(part.find("<w:sectPr>"), part.find("Lorem ipsum"));
    EXPECT_LT(part.find("<w:cols "), part.find("Page 1"));
    EXPECT_GT(part.rfind("<w:sectPr>"), part.find("Page 1"));
}

TEST_F(TextLayoutTest, APageOfBlankRunsKeepsTheDefaultMargins) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        " "  72 90  5 12 Arial 12
        "  " 72 120 8 12 Arial 12
    )");
    buildTextLayout(page.get());
    // Blank runs leave a page that has no other text even though no option asks for trimming.
    // Beside a word, as in the trimming test, they stay.
    EXPECT_EQ(page->textRuns->count(), 0);
    EXPECT_EQ(page->sections->count(), 0);
    const QdDocxSectionProperties& margins = page->sectionProperties;
    for (float margin : {margins.marginTop, margins.marginRight, margins.marginBottom, margins.marginLeft,
                         margins.headerDistance, margins.footerDistance}) {
        EXPECT_FLOAT_EQ(margin, 72);
    }
}

TEST_F(TextLayoutTest, APageSmallerThanTheDefaultMarginsKeepsABody) {
    // Margins of an inch round a picture 40 by 20 points left no body, and a
    // word processor drew none of the page.
    QdRef<QdDocxPage> page = LayoutFixture::page("page 40 20\n\" \" 2 2 2 4 Arial 4\n");
    buildTextLayout(page.get());
    const QdDocxSectionProperties& margins = page->sectionProperties;
    // Each value comes to a quarter of the page's side: 40 / 4 = 10 at the left and right, 20 / 4
    // = 5 for the rest. That leaves a body of 20 by 10 points, where two margins of 72 would need
    // a width of more than 144.
    EXPECT_FLOAT_EQ(margins.marginLeft, 10);
    EXPECT_FLOAT_EQ(margins.marginRight, 10);
    for (float margin : {margins.marginTop, margins.marginBottom, margins.headerDistance, margins.footerDistance}) {
        EXPECT_FLOAT_EQ(margin, 5);
    }
}

TEST_F(TextLayoutTest, TrimmingDropsBlankRunsAtTheEndsOfLines) {
    // The blank run starts at 112, just where the word ends (72 + 40), so the two share a line.
    const char* text = R"(
        "Words" 72  90 40 12 Arial 12
        "   "   112 90 20 12 Arial 12 z=5
    )";
    // The same text makes two pages, because the layout may take runs off the page it is given.
    QdRef<QdDocxPage> kept = LayoutFixture::page(text);
    buildTextLayout(kept.get());
    EXPECT_EQ(kept->textRuns->count(), 2);

    QdRef<QdDocxPage> trimmed = LayoutFixture::page(text);
    // Has to be set before buildTextLayout, where the option takes effect.
    useWordOptions(trimmed.get())->isTrimBlankSpace = true;
    buildTextLayout(trimmed.get());
    ASSERT_EQ(trimmed->textRuns->count(), 1);
    EXPECT_STREQ(static_cast<QdDocxRunText*>(trimmed->textRuns->objectAtIndex(0))->text()->UTF8String(), "Words");
}

TEST_F(TextLayoutTest, TextCloseBelowOtherTextJoinsItsSection) {
    struct Case {
        int gap;
        int32_t sections;
    } cases[] = {{4, 1}, {10, 1}, {120, 2}};
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < 6; ++i) {
            // The third line ends at 128 + 12 = 140 and the fourth starts at 142 plus the gap.
            // Gaps of 4, 10 and 120 so leave 6, 12 and 122 points of white, against 2 between the
            // other lines. White as high as a line still keeps one section.
            int y = 100 + 14 * i + (i >= 3 ? c.gap : 0);
            text += "\"" + std::string(kColumnLines[i % 5]) + "\" 72 " + std::to_string(y) + " 200 12 Arial 11\n";
        }
        QdRef<QdDocxPage> page = LayoutFixture::page(text);
        buildTextLayout(page.get());
        EXPECT_EQ(page->sections->count(), c.sections) << c.gap;
    }
}

// Three blocks of text, each starting with its name, at the given left
// edges and tops, and grey rectangles standing for pictures.
struct BlockPage {
    // x and y give the left edge and top of the first line. The last line ends 68 points below
    // that top, 4 * 14 + 12.
    struct Block {
        const char* name;
        int x, y;
    } blocks[3];
    // A case may list fewer than three. The others are value-initialised, and blockPage still adds
    // a run for each.
    QdRect pictures[3];
};

QdRef<QdDocxPage> blockPage(const BlockPage& layout) {
    std::string text;
    for (const BlockPage::Block& block : layout.blocks) {
        for (int i = 0; i < 5; ++i) {
            // The name goes in front of the first line and nowhere else, so blockOrder meets it
            // once, where the block begins.
            std::string words = i == 0 ? std::string(block.name) + " " + kColumnLines[0] : kColumnLines[i];
            text += "\"" + words + "\" " + std::to_string(block.x) + " " + std::to_string(block.y + 14 * i) +
                    " 200 12 Arial 11\n";
        }
    }
    QdRef<QdDocxPage> page = LayoutFixture::page(text);
    for (const QdRect& picture : layout.pictures) {
        // The reference that rectangleRun returns ends with this statement, so the run lives on
        // through the one the array takes.
        page->paths->addObject(
            picture_fixture::rectangleRun(picture, picture_fixture::filledWith({128, 128, 128, 255}), 0).get());
    }
    return page;
}

// The names of the blocks in the order the page's sections and their
// columns give their text.
std::string blockOrder(const QdDocxPage* page) {
    std::string order;
    for (QdObject* section : *page->sections) {
        for (const std::vector<std::string>& column : columnTexts(static_cast<QdDocxPageSection*>(section))) {
            for (const std::string& paragraph : column) {
                for (const char* name : {"Alpha", "Beta", "Gamma"}) {
                    // rfind from position 0 can match only at the very start, which makes this a
                    // test for a prefix.
                    if (paragraph.rfind(name, 0) == 0) order += std::string(order.empty() ? "" : " ") + name;
                }
            }
        }
    }
    return order;
}

// In the first case Alpha covers 100 to 168, Beta 200 to 268 and Gamma 300 to 368, while the
// pictures span 90 to 190, 178 to 292 and 278 to 378: no white strip crosses the page, and each
// column is read whole. In the second a strip of 3 points, from 268 to 271, does cross it and
// still makes no break. The rows of the third leave strips of 20 points, 170 to 190 and 270 to
// 290, and are read one after the other.
TEST_F(TextLayoutTest, BlocksThatPicturesHoldInTwoColumnsReadColumnByColumn) {
    // Beta stands right, beside a picture in the left column; Alpha and
    // Gamma stand left, each beside a picture in the right one.
    struct {
        const char* name;
        BlockPage page;
        const char* order;
        int32_t columns;
    } cases[] = {
        {"two columns, text and pictures in turn",
         {{{"Alpha", 72, 100}, {"Beta", 322, 200}, {"Gamma", 72, 300}},
          {{322, 90, 200, 100}, {72, 178, 200, 114}, {322, 278, 200, 100}}},
         "Alpha Gamma Beta",
         2},
        {"two columns, a block of the right one ending just above one of the left",
         {{{"Alpha", 72, 100}, {"Beta", 322, 200}, {"Gamma", 72, 271}},
          {{322, 90, 200, 106}, {72, 172, 200, 96}, {322, 272, 200, 73}}},
         "Alpha Gamma Beta",
         2},
        {"rows, each a picture beside a block, with white between the rows",
         {{{"Alpha", 72, 100}, {"Beta", 322, 200}, {"Gamma", 72, 300}},
          {{322, 90, 200, 80}, {72, 190, 200, 80}, {322, 290, 200, 80}}},
         "Alpha Beta Gamma",
         1},
        {"a right block just above a left one, and a picture far below them",
         {{{"Alpha", 72, 100}, {"Beta", 322, 200}, {"Gamma", 72, 271}}, {{72, 500, 200, 100}}},
         "Alpha Beta Gamma",
         1},
        {"nothing beside the blocks",
         {{{"Alpha", 72, 100}, {"Beta", 322, 200}, {"Gamma", 72, 300}}, {}},
         "Alpha Beta Gamma",
         1},
    };
    // The fourth case has the blocks of the second, but its picture lies from 500 to 600, beside
    // none of them, so the blocks are read by height in a single column.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QdRef<QdDocxPage> page = blockPage(c.page);
        buildTextLayout(page.get());
        EXPECT_EQ(blockOrder(page.get()), c.order);
        // The highest count of any section decides, so one section in two columns is enough. A
        // page without sections stays at 0 and fails.
        uint32_t widest = 0;
        for (QdObject* section : *page->sections) {
            widest = std::max(widest, static_cast<QdDocxPageSection*>(section)->sectionProperties.columnCount);
        }
        EXPECT_EQ(widest, static_cast<uint32_t>(c.columns));
    }
}

TEST_F(TextLayoutTest, MarginsRoundToCommonValues) {
    // The measured values start with top, right, bottom and left. They go down to the next of 144,
    // 72 and 36: 150 gives 144, 100 gives 72, 50 gives 36, and 20.3 stays. In the last row 71.8
    // and 143.8, just short of a common value, stay as well instead of falling to a lower one.
    struct Case {
        QdDocxPageMargins measured;
        float top, right, bottom, left, header, footer;
    } cases[] = {
        {{50, 150, 100, 200, 9, 9, 9}, 36, 144, 72, 144, 35.4f, 35.4f},
        {{20.3f, 80, 40, 30, 0, 0, 0}, 20.3f, 72, 36, 30, 0, 35.4f},
        {{100, 80, 100, 30.5f, 0, 0, 0}, 72, 30.5f, 72, 30.5f, 35.4f, 35.4f},
        {{100, 100, 40, 100, 0, 0, 0}, 72, 72, 36, 72, 35.4f, 35.4f},
        {{100, 40, 100, 100, 0, 0, 0}, 72, 36, 72, 36, 35.4f, 35.4f},
        {{35.5f, 71.8f, 143.8f, 0, 0, 0, 0}, 35.5f, 71.8f, 143.8f, 0, 0, 35.4f},
    };
    for (const Case& c : cases) {
        QdDocxPageMargins result = quantizePageMargins(c.measured);
        SCOPED_TRACE(std::to_string(c.measured.top) + " " + std::to_string(c.measured.left));
        EXPECT_FLOAT_EQ(result.top, c.top);
        // In the third and fifth rows top and bottom both round to 72, and the narrower side then
        // serves for both: 80 and 30.5 give 30.5 twice, 40 and 100 give 36 twice. In the second
        // row, with 20.3 and 36, the sides stay apart at 72 and 30.
        EXPECT_FLOAT_EQ(result.right, c.right);
        EXPECT_FLOAT_EQ(result.bottom, c.bottom);
        EXPECT_FLOAT_EQ(result.left, c.left);
        // The distance is 35.4 where the margin comes out at 36 or more and 0 below that, as for a
        // top of 20.3 or 35.5. The nines measured in the first row leave no trace.
        EXPECT_FLOAT_EQ(result.headerDistance, c.header);
        EXPECT_FLOAT_EQ(result.footerDistance, c.footer);
        EXPECT_FLOAT_EQ(result.gutter, 0);
    }
}

TEST_F(TextLayoutTest, ADropCapitalMovesIntoATextBoxAndItsLineGoes) {
    // base=140 is where the third body line ends, 128 + 12. The capital's right edge is 72 + 30 =
    // 102, and the text beside it starts at 106.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "L"                                    72  100 30  45 Arial 48 base=140
        "orem ipsum dolor sit amet, consectet" 106 100 300 12 Arial 11
        "ur adipiscing elit, sed do eiusmod"   106 114 300 12 Arial 11
        "tempor incididunt ut labore et dolor" 106 128 300 12 Arial 11
    )");
    page->layoutPage(nullptr);
    ASSERT_EQ(page->textBoxes->count(), 1);
    auto* box = static_cast<QdDocxRunTextBox*>(page->textBoxes->objectAtIndex(0));
    // The box expected below starts 2 points left of and above the capital. It is 30 + 2 * 2 + 20
    // = 54 wide and 45 + 2 * 2 + 10 = 59 high.
    ASSERT_NE(box->textBoxInfo(), nullptr);
    // 2 points round the capital, and room to spare on its right and below
    // in a box that keeps its size: a growing one can make an office suite's
    // layout loop for ever.
    expectRect(box->textBoxInfo()->box(), {70, 98, 54, 59});
    EXPECT_EQ(box->growsWithText, 0);
    EXPECT_EQ(box->drawingOrder, 1);
    EXPECT_EQ(page->nextTextBoxNumber, 2);
    // The capital is laid out again as text in a section of the box's own, so columnTexts can read
    // it like the page's.
    ASSERT_EQ(box->sections->count(), 1);
    EXPECT_EQ(columnTexts(static_cast<QdDocxPageSection*>(box->sections->objectAtIndex(0))),
              (std::vector<std::vector<std::string>>{{"L"}}));

    // The capital's line is gone: no line of the page is left without runs,
    // and the body text stays in one section.
    ASSERT_EQ(page->sections->count(), 1);
    QdDocxPageSection* section = sectionAt(page.get(), 0);
    for (QdObject* column : *section->lineColumns) {
        for (QdObject* line : *static_cast<QdArray*>(column)) {
            EXPECT_GT(static_cast<QdDocxRunTextLine*>(line)->runs->count(), 0);
        }
    }
    std::string part = xmlFragment([&](QdXMLFileWriter* writer) { page->writeDocxPart(writer); });
    ASSERT_TRUE(isWellFormedFragment(part));
    // The capital is written once, inside its text box, not in the body text.
    const size_t capital = part.find(">L<");
    // Has to come before the next check: with no capital at all both searches would give npos and
    // compare equal. The brackets round the letter match an element that holds just L.
    ASSERT_NE(capital, std::string::npos);
    EXPECT_EQ(capital, part.rfind(">L<"));
    EXPECT_LT(part.find("<w:txbxContent"), capital);
    EXPECT_NE(part.find("orem ipsum"), std::string::npos);
}

}  // namespace

}  // namespace qd_docx_text_layout_test
