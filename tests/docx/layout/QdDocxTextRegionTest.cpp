/*
 * Checks layoutTextRegion, which lays out a list of runs inside a table cell or a text box instead
 * of on a whole page. A test makes runs and the region's section properties, passes them with a
 * page and looks at the array of sections that comes back. The call also changes what it is given:
 * runs it drops leave the caller's array, and a drop capital is added to the page's text boxes.
 * The page lends its layout options too, so these have to be set before the call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTextRegion.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_text_region_test {

namespace {

class TextRegionTest : public ::testing::Test {
protected:
    // Declared first, so it is there when the next member builds the page and goes only after the
    // page has been released.
    QdAutoReleasePoolScope pool;
    // Has a size but no text, and is new for each test, so a text box found on it comes from the
    // region laid out.
    QdRef<QdDocxPage> page = LayoutFixture::page("page 612 792");
    // Null unless a test sets it. It owns what page->layoutOptions points at, so it must not be
    // reset while a layout may still use that page.
    std::unique_ptr<QdPDFOptions> options;
};

// A cell of 200 by 100 points without insets.
QdDocxSectionProperties cell() {
    QdDocxSectionProperties properties = makeDefaultSectionProperties();
    properties.type = 6;
    properties.pageWidth = 200;
    properties.pageHeight = 100;
    // With no margins the section can take the full 200 points of width and reach down to 100, the
    // numbers the tests expect.
    properties.marginTop = properties.marginRight = properties.marginBottom = properties.marginLeft = 0;
    return properties;
}

// Takes the returned array, since a region's sections are not read from the page. The cast is
// unchecked, so the array must hold sections.
QdDocxPageSection* sectionAt(const QdArray* sections, int32_t index) {
    return static_cast<QdDocxPageSection*>(sections->objectAtIndex(index));
}

TEST_F(TextRegionTest, TextSitsAtTheTopInTheMiddleOrAtTheBottom) {
    struct Case {
        const char* runs;
        int32_t alignment;
        float top;
    } cases[] = {
        // About as much room above as below: centred, the section starting
        // half a line gap above the text.
        {R"("one" 10 30 40 12 Arial 11
            "two" 10 50 40 12 Arial 11)",
         1, 26},
        {R"("one" 10 70 40 12 Arial 11
            "two" 10 84 40 12 Arial 11)",
         2, 69},
        {R"("one" 10 1  40 12 Arial 11
            "two" 10 15 40 12 Arial 11)",
         0, 0},
    };
    for (const Case& c : cases) {
        // New runs for each case, as the layout may remove some from the array.
        QdRef<QdArray> runs = LayoutFixture::runs(c.runs);
        QdRef<QdArray> sections = layoutTextRegion(runs.get(), QdDocxPageSection::TableCellRegion, cell(), page.get());
        ASSERT_EQ(sections->count(), 1) << c.runs;
        QdDocxPageSection* section = sectionAt(sections.get(), 0);
        // The room above and below the text decides: 30 and 38 points give 1, 70 and 4 give 2, 1
        // and 73 give 0.
        EXPECT_EQ(section->sectionProperties.verticalAlign, c.alignment) << c.runs;
        // Half the gap between the two lines comes off the text's top. In the first case the gap
        // is 50 - 42 = 8, so 30 - 4 = 26; in the others it is 2, so 70 - 1 = 69 and 1 - 1 = 0.
        EXPECT_FLOAT_EQ(section->frame.y, c.top) << c.runs;
        EXPECT_FLOAT_EQ(section->frame.y + section->frame.height, 100) << c.runs;
        EXPECT_FLOAT_EQ(section->frame.width, 200);
        EXPECT_EQ(section->regionKind, QdDocxPageSection::TableCellRegion);
        // The page passed in serves the layout but is not set on the section, which has no body
        // either.
        EXPECT_EQ(section->page, nullptr);
        EXPECT_EQ(section->isFirstPage, 1);
        EXPECT_EQ(section->isLastPage, 1);
        EXPECT_FALSE(section->body);
        EXPECT_NE(section->firstParagraph(false), nullptr);
    }
}

TEST_F(TextRegionTest, ACopyPrintedOverTheTextEntersOnce) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "Total" 10   40 40 12 Arial 11
        "Total" 10.5 40 40 12 Arial 11
    )");
    // Fetched before the call, since afterwards the index 1 is gone. The pointer shows which of
    // the two copies was kept.
    QdObject* later = runs->objectAtIndex(1);
    QdRef<QdArray> sections = layoutTextRegion(runs.get(), QdDocxPageSection::TextBoxRegion, cell(), page.get());
    ASSERT_EQ(runs->count(), 1);
    EXPECT_EQ(runs->objectAtIndex(0), later);
    EXPECT_EQ(static_cast<QdDocxRun*>(later)->zIndex, 0);
    // Half a point between the copies, 10 against 10.5, is not taken for bold type.
    EXPECT_EQ(static_cast<QdDocxRun*>(later)->runProperties.bold, 0);
    ASSERT_EQ(sections->count(), 1);
    EXPECT_STREQ(sectionAt(sections.get(), 0)->firstParagraph(false)->text->UTF8String(), "Total");
}

TEST_F(TextRegionTest, BlankTextMakesNoSection) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(" " 10 40 5 12 Arial 11)");
    // The result is an empty array and not null, so callers can ask for its count directly. The
    // blank run leaves the caller's array as well.
    EXPECT_EQ(layoutTextRegion(runs.get(), QdDocxPageSection::TableCellRegion, cell(), page.get())->count(), 0);
    EXPECT_EQ(runs->count(), 0);
    QdRef<QdArray> none = QdRef<QdArray>::adopt(new QdArray());
    EXPECT_EQ(layoutTextRegion(none.get(), QdDocxPageSection::TableCellRegion, cell(), page.get())->count(), 0);
    // Null runs count as no runs.
    EXPECT_EQ(layoutTextRegion(nullptr, QdDocxPageSection::TableCellRegion, cell(), page.get())->count(), 0);

    // With blank space trimmed, blanks at the end of a line leave the region.
    options = std::make_unique<QdPDFOptions>();
    // The flag reaches the layout through the page, so both lines have to come before the next
    // call.
    options->wordOptions->isTrimBlankSpace = true;
    page->layoutOptions = options.get();
    runs = LayoutFixture::runs(R"(
        "Amount" 10 40 40 12 Arial 11
        "  "     50 40 10 12 Arial 11 z=4
    )");
    // The word keeps its section, and of the two runs the blank one is gone, which starts at 50,
    // where the word ends.
    EXPECT_EQ(layoutTextRegion(runs.get(), QdDocxPageSection::TableCellRegion, cell(), page.get())->count(), 1);
    EXPECT_EQ(runs->count(), 1);
}

TEST_F(TextRegionTest, ADropCapitalBecomesATextBoxOfThePage) {
    // The body lines reach to 44 + 300 = 344, past the cell's width of 200, so the region is made
    // wider.
    QdDocxSectionProperties box = cell();
    box.pageWidth = 400;
    box.pageHeight = 200;
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "W"                                  10 20 30  45 Arial 48 base=60
        "hen the night came, the wind rose"  44 20 300 12 Arial 11
        "over the hills and through the old" 44 34 300 12 Arial 11
        "orchard where the apples had fallen" 44 48 300 12 Arial 11
    )");
    QdRef<QdArray> sections = layoutTextRegion(runs.get(), QdDocxPageSection::TextBoxRegion, box, page.get());
    // The capital's box goes to the page, not into the returned sections.
    ASSERT_EQ(page->textBoxes->count(), 1);
    ASSERT_EQ(sections->count(), 1);
    // The paragraph starts with the second letter of the word, as the W now stands in the text box
    // alone.
    EXPECT_STREQ(sectionAt(sections.get(), 0)->firstParagraph(false)->text->UTF8String(),
                 "hen the night came, the wind rose");
}

}  // namespace

}  // namespace qd_docx_text_region_test
