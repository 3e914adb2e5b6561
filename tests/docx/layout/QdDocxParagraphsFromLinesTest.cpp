/*
 * Checks how measured text lines become the paragraphs of a page section: alignment and indents
 * from the line edges, spacing from the gaps between lines, and filler or blank paragraphs for
 * empty height. Pages are small text tables whose rows give a text, its x, y, width and height, a
 * font and a size. The first tests lay such pages out through SectionFixture and read back the
 * section's columns, fillers and paragraph properties. The later ones call single steps directly
 * on hand-built lines and paragraphs; some of those steps change the objects they are given, so
 * the tests inspect the same objects afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "SectionFixture.h"
#include "docx/layout/QdDocxParagraphAlignment.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_paragraphs_from_lines_test {

namespace {

// The pool scope is a member, so it opens before a test's body runs and closes only after the
// body's local references are gone.
class ParagraphsFromLinesTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

using Texts = std::vector<std::string>;

// Takes raw pointers so that a test can keep its own references and still pass nested lists. Inner
// lists are often temporaries that drop their reference right after the call, so the tests count
// on the array keeping its items alive.
QdRef<QdArray> listOf(std::initializer_list<QdObject*> items) {
    QdRef<QdArray> list = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* item : items) list->addObject(item);
    return list;
}

// The cast is unchecked: the list must hold paragraphs and the index must exist, which is why
// callers assert counts first where these are in doubt. The pointer is borrowed from the list.
QdDocxParagraph* paragraphAt(const QdArray* paragraphs, int32_t index) {
    return static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(index));
}

// Builds a paragraph without the section layout, so its spacing is exactly what the caller passes.
// The area runs from 72 to 540 across, hence a line at 72 that is 468 wide fills it.
QdRef<QdDocxParagraph> paragraphOf(const char* page, float before, float pitch, float after) {
    return QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph(before, pitch, LayoutFixture::lines(page).get(), after, 0,
                                                             SectionFixture::properties(), {72, 72, 468, 648}));
}

// Indents count from the area's left edge at 72. The centred lines share the middle 306 (196 + 220
// / 2) and the widest starts 124 points in. In the right-aligned case the lines after the first
// start at 400 or later, so the indent is 400 - 72 = 328 and the first line, at 380, stands 20 to
// its left. The hanging item gives 86 - 72 = 14 and 72 - 86 = -14. A short last line does not stop
// a paragraph from being justified.
TEST_F(ParagraphsFromLinesTest, AlignmentAndIndentsComeFromTheLineEdges) {
    struct {
        const char* name;
        const char* page;
        int32_t alignment;
        float leftIndent, firstLineIndent;
    } cases[] = {
        {"justified", R"(
            "Lorem ipsum dolor sit amet consectetur"  72 100 468 12 Arial 10
            "adipiscing elit sed do eiusmod tempor"   72 114 468 12 Arial 10
            "incididunt ut labore et dolore magna"    72 128 468 12 Arial 10
            "aliqua ut enim"                          72 142  80 12 Arial 10)",
         3, 0, 0},
        {"centred", R"(
            "The quick brown fox jumps over"  196 100 220 12 Arial 10
            "the lazy dog and then it runs"   201 114 210 12 Arial 10
            "disappearing quickly"            256 128 100 12 Arial 10)",
         2, 124, 0},
        {"right-aligned", R"(
            "Signed by the undersigned party"  380 100 160 12 Arial 10
            "representing the company"         400 114 140 12 Arial 10
            "witnesses thereof"                450 128  90 12 Arial 10
            "acknowledgements"                 460 142  80 12 Arial 10)",
         1, 328, -20},
        {"first-line indent", R"(
            "Indented first line of a paragraph"  90 100 450 12 Arial 10
            "continues here on the second line"   72 114 468 12 Arial 10
            "and the third line reaches the end"  72 128 468 12 Arial 10
            "then stops"                          72 142  60 12 Arial 10)",
         3, 0, 18},
        {"hanging indent", R"(
            "1. First item of the list that wraps"   72 100 468 12 Arial 10
            "onto a second indented line that also"  86 114 454 12 Arial 10
            "wraps onto a third line"                86 128 120 12 Arial 10)",
         3, 14, -14},
    };
    for (const auto& c : cases) {
        // With true the lines of a page join into one paragraph, which the count below requires;
        // the tests that pass false get a paragraph for each line.
        QdRef<QdDocxPageSection> section = SectionFixture::layOut(c.page, true);
        ASSERT_EQ(SectionFixture::column(section.get())->count(), 1) << c.name;
        const QdDocxParagraphProperties& properties = SectionFixture::paragraph(section.get(), 0)->paragraphProperties;
        EXPECT_EQ(properties.alignment, c.alignment) << c.name;
        EXPECT_FLOAT_EQ(properties.leftIndent, c.leftIndent) << c.name;
        EXPECT_FLOAT_EQ(properties.firstLineIndent, c.firstLineIndent) << c.name;
    }
}

// The three lines give one tight gap (112 to 114), one wide gap (126 to 200) and free height above
// and below, so each way of storing empty height shows up in one page.
TEST_F(ParagraphsFromLinesTest, ParagraphSpacingComesFromTheLineGaps) {
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(R"(
        "First line of text"   72 100 200 12 Arial 10
        "Second line of text"  72 114 200 12 Arial 10
        "After a gap"          72 200 200 12 Arial 10
    )",
                                                              false);
    // The fixture shows a blank paragraph as "-". Four blanks fill the wide gap and four more
    // follow the last line, so the text after the gap is at index 6.
    EXPECT_EQ(SectionFixture::texts(section.get()), (Texts{"First line of text", "Second line of text", "-", "-", "-",
                                                           "-", "After a gap", "-", "-", "-", "-"}));
    const QdArray* column = SectionFixture::column(section.get());
    // 28 points above the text: one line height stays in the content frame,
    // the rest becomes a filler at the top.
    EXPECT_FLOAT_EQ(section->contentFrame.y, 88);
    // The filler takes 88 - 72 = 16 points; the remaining 12 of the 28 reappear below as the first
    // paragraph's space before.
    ASSERT_EQ(section->topFillers->count(), 1);
    EXPECT_FLOAT_EQ(paragraphAt(section->topFillers.get(), 0)->paragraphProperties.lineSpacing, 16);
    const QdDocxParagraphProperties& first = paragraphAt(column, 0)->paragraphProperties;
    EXPECT_FLOAT_EQ(first.spaceBefore, 12);
    EXPECT_FLOAT_EQ(first.lineSpacing, 12);
    // The 2 points between two text lines move to the space before the second.
    EXPECT_FLOAT_EQ(first.spaceAfter, 0);
    const QdDocxParagraphProperties& second = paragraphAt(column, 1)->paragraphProperties;
    EXPECT_FLOAT_EQ(second.spaceBefore, 2);
    // Of the 74 points below, two pitches stay space after and blank
    // paragraphs fill the rest.
    EXPECT_FLOAT_EQ(second.spaceAfter, 24);
    // Indexes 2 to 5 are the blanks between the texts. Their full heights, spacing included, must
    // add up to 74 - 24 = 50, or the text after the gap would move.
    float filled = 0;
    for (int32_t i = 2; i < 6; ++i) {
        const QdDocxParagraphProperties& blank = paragraphAt(column, i)->paragraphProperties;
        filled += blank.spaceBefore + blank.lineSpacing + blank.spaceAfter;
    }
    EXPECT_FLOAT_EQ(filled, 50);
    EXPECT_GT(section->bottomSpace, 0);
}

// "Two" covers 114 to 126 but "Three" starts at 125.5. The half point of overlap comes off the
// line pitch, 12 - 0.5 = 11.5, so neither the space below nor the space after turns negative.
TEST_F(ParagraphsFromLinesTest, NegativeSpacingIsTakenFromThePitch) {
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(R"(
        "One"    72 100   200 12 Arial 10
        "Two"    72 114   200 12 Arial 10
        "Three"  72 125.5 200 12 Arial 10
        "Four"   72 140   200 12 Arial 10
    )",
                                                              false);
    ASSERT_EQ(SectionFixture::texts(section.get()), (Texts{"One", "Two", "Three", "Four"}));
    const QdDocxParagraph* tight = SectionFixture::paragraph(section.get(), 1);
    EXPECT_FLOAT_EQ(tight->contentHeight, 11.5f);
    EXPECT_FLOAT_EQ(tight->spaceBelow, 0);
    EXPECT_FLOAT_EQ(tight->paragraphProperties.lineSpacing, 11.5f);
    EXPECT_FLOAT_EQ(tight->paragraphProperties.spaceAfter, 0);
}

// The two boxes cover 100 to 120 together. Each gets half of these 20 points instead of its own
// 12, which would add up to 24 and push down what follows.
TEST_F(ParagraphsFromLinesTest, OverlappingLinesShareTheHeightOfTheirGroup) {
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(R"(
        "Upper"  72 100 200 12 Arial 10
        "Lower"  72 108 200 12 Arial 10
    )",
                                                              false);
    ASSERT_EQ(SectionFixture::texts(section.get()), (Texts{"Upper", "Lower"}));
    EXPECT_FLOAT_EQ(SectionFixture::paragraph(section.get(), 0)->contentHeight, 10);
    EXPECT_FLOAT_EQ(SectionFixture::paragraph(section.get(), 1)->contentHeight, 10);

    // Uneven steps, and a member without height: every measure stays a number.
    QdRef<QdDocxPageSection> uneven = SectionFixture::layOut(R"(
        "A"  72 100 200 20 Arial 18
        "M"  72 102 200 20 Arial 18
        "Z"  72 110 200  0 Arial 10
    )",
                                                             false);
    ASSERT_EQ(SectionFixture::texts(uneven.get()), (Texts{"A", "M", "Z"}));
    // "Z" has height 0, so a share worked out by dividing by a height could become infinite or not
    // a number and spread into the neighbours. Only finiteness is checked here, not the exact
    // split.
    for (QdObject* item : *SectionFixture::column(uneven.get())) {
        auto* paragraph = static_cast<QdDocxParagraph*>(item);
        const QdDocxParagraphProperties& properties = paragraph->paragraphProperties;
        EXPECT_TRUE(std::isfinite(paragraph->contentHeight) && std::isfinite(paragraph->spaceBelow));
        EXPECT_TRUE(std::isfinite(properties.lineSpacing) && std::isfinite(properties.spaceBefore) &&
                    std::isfinite(properties.spaceAfter));
    }
}

TEST_F(ParagraphsFromLinesTest, LinesBesideATallSignTakeNoMoreThanItsHeight) {
    // A radical sign 60 points tall; beside it a fraction's numerator and a
    // sum's upper limit near its top, and a limit under the numerator near
    // its foot, which clears the numerator's line. Laid out one after another,
    // each from where the last ended, the formula grew to twice its height.
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(R"(
        "s = √ n−1 Σ x"  72 100 200 60 Arial 48 base=145
        "n"             200 102  10 10 Arial 8  base=110
        "1 [3]"         100 106 200 16 Arial 14 base=120
        "i=1"           100 138  30 16 Arial 14 base=150
        "After"          72 170 200 12 Arial 10
    )",
                                                              false);
    const Texts texts = SectionFixture::texts(section.get());
    // Five entries for five rows also means that no blank paragraph was put between the parts of
    // the formula.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts.back(), "After");
    // From the formula's top to the next line's.
    float height = -SectionFixture::paragraph(section.get(), 0)->spaceAbove;
    // The sum starts at minus the first paragraph's space above, which the first pass adds back,
    // so it measures from the formula's top. It stops before "After" but includes the last part's
    // space below.
    for (QdObject* item : *SectionFixture::column(section.get())) {
        auto* paragraph = static_cast<QdDocxParagraph*>(item);
        // The text is tested for null before it is read, and comparing with a std::string compares
        // characters rather than pointers.
        if (paragraph->text && paragraph->text->UTF8String() == std::string("After")) break;
        height += paragraph->spaceAbove + paragraph->contentHeight + paragraph->spaceBelow;
    }
    // The formula starts at 100 and "After" at 170, so the parts may take 70 points together; the
    // tolerance leaves room for rounding.
    EXPECT_NEAR(height, 70.0f, 1.0f);
}

// The gap above the text decides: 18 points (90 - 72) stay below the limit of 12 + 8 = 20 and
// become space before, while the 28 points of the spacing test exceed it and produce a filler.
TEST_F(ParagraphsFromLinesTest, TopGapsBecomeFillersAnchoredOnThePreviousSection) {
    // Less than a line height and 8 points: taken into the content frame.
    QdRef<QdDocxPageSection> close = SectionFixture::layOut(R"("Near the top" 72 90 200 12 Arial 10)", false);
    EXPECT_FLOAT_EQ(close->contentFrame.y, 72);
    EXPECT_EQ(close->topFillers->count(), 0);
    EXPECT_FLOAT_EQ(SectionFixture::paragraph(close.get(), 0)->paragraphProperties.spaceBefore, 18);

    // This form of layOut takes a list of columns, each a list of lines, so the single column is
    // wrapped by hand.
    QdRef<QdArray> large = QdRef<QdArray>::adopt(new QdArray());
    large->addObject(LayoutFixture::lines(R"("Far down" 72 300 200 12 Arial 10)").get());
    QdRef<QdDocxPageSection> previous = SectionFixture::layOut(R"("Big" 72 80 100 20 Arial 16)", false);
    QdRef<QdDocxPageSection> anchored = SectionFixture::layOut(large.get(), false, previous.get());
    ASSERT_GT(anchored->topFillers->count(), 0);
    const QdDocxParagraph* filler = paragraphAt(anchored->topFillers.get(), 0);
    // The fillers take their text size from the paragraph that precedes them on the page, here the
    // last one of the previous section.
    EXPECT_FLOAT_EQ(filler->runProperties.size, previous->lastParagraph()->runProperties.size);
    float filled = 0;
    for (QdObject* item : *anchored->topFillers) {
        const QdDocxParagraphProperties& properties = static_cast<QdDocxParagraph*>(item)->paragraphProperties;
        filled += properties.spaceBefore + properties.lineSpacing;
    }
    // The text starts 300 - 72 = 228 points down; one line height of 12 stays with the text and
    // the fillers take the other 216.
    EXPECT_FLOAT_EQ(filled, 300 - 72 - 12);

    // A previous section without paragraphs: the section's own first one.
    QdRef<QdDocxPageSection> empty = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection());
    QdRef<QdDocxPageSection> own = SectionFixture::layOut(large.get(), false, empty.get());
    ASSERT_GT(own->topFillers->count(), 0);
    // The previous section is given but has no last paragraph to take a size from, so the size is
    // the 10 of "Far down".
    EXPECT_FLOAT_EQ(paragraphAt(own->topFillers.get(), 0)->runProperties.size, 10);
}

// No columns and one empty column are different input: the first yields nothing at all, the second
// still yields a column holding one blank paragraph, 24 points high.
TEST_F(ParagraphsFromLinesTest, WithoutLinesNothingIsMadeAndAnEmptyColumnGetsABlank) {
    QdRef<QdArray> none = QdRef<QdArray>::adopt(new QdArray());
    QdRef<QdDocxPageSection> section = SectionFixture::layOut(none.get(), false);
    EXPECT_EQ(section->lineColumns->count(), 0);
    EXPECT_EQ(section->paragraphColumns->count(), 0);

    QdRef<QdArray> emptyColumn = QdRef<QdArray>::adopt(new QdArray());
    emptyColumn->addObject(QdRef<QdArray>::adopt(new QdArray()).get());
    QdRef<QdDocxPageSection> blank = SectionFixture::layOut(emptyColumn.get(), false);
    ASSERT_EQ(blank->paragraphColumns->count(), 1);
    EXPECT_EQ(SectionFixture::texts(blank.get()), Texts{"-"});
    EXPECT_FLOAT_EQ(SectionFixture::paragraph(blank.get(), 0)->paragraphProperties.lineSpacing, 24);
}

TEST_F(ParagraphsFromLinesTest, LinesOfSmallPrintGetTheirMeasuredSize) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "a footnote in small print"  72 100 200 9 Arial 7.3 super
        "body"                       72 120 200 12 Arial 10
    )");
    // The runs are changed in place, so the lambda below reads the results from the same lines.
    normaliseRunSizes(listOf({lines.get()}).get());
    auto firstRun = [&](int32_t line) {
        return static_cast<QdDocxRunText*>(
            static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(line))->runs->objectAtIndex(0));
    };
    // The measured 7.3 becomes 7 in both size fields, and the superscript mark is cleared, since
    // keeping it would shrink and raise text that already has its real size. The baseline lands on
    // the foot of the line's box, 100 + 9 = 109. Body text keeps its size.
    EXPECT_FLOAT_EQ(firstRun(0)->runProperties.size, 7);
    EXPECT_FLOAT_EQ(firstRun(0)->runProperties.sizeCopy, 7);
    EXPECT_EQ(firstRun(0)->runProperties.verticalAlign, 0);
    EXPECT_FLOAT_EQ(firstRun(0)->baselineY(), 109);
    EXPECT_FLOAT_EQ(firstRun(1)->runProperties.size, 10);
}

// The region spans 72 to 540 with its middle at 306. "Total" ends at 400 + 140 = 540 and so reads
// as right-aligned, "Mid" is centred on 256 + 50 = 306, and "Full" ends at 538, near enough to
// count as touching both edges. The symbol font and the 2-point-wide line fall back to the
// column's own alignment.
TEST_F(ParagraphsFromLinesTest, LineAlignmentFollowsTheNearestEdge) {
    const QdRect region{72, 88, 468, 200};
    struct {
        const char* name;
        const char* line;
        int32_t columnAlignment;
        bool previousAtSameLeft;
        int32_t alignment;
    } cases[] = {
        {"right edge in a left column", R"("Total" 400 100 140 12 Arial 10)", 0, false, 1},
        {"set in a symbol font", R"("x" 400 100 140 12 Wingdings 10)", 0, false, 0},
        {"under a line of the same left edge", R"("Total" 400 100 140 12 Arial 10)", 0, true, 0},
        {"left edge in a centred column", R"("Left" 72 100 300 12 Arial 10)", 2, false, 0},
        {"right edge in a centred column", R"("Right" 240 100 300 12 Arial 10)", 2, false, 1},
        {"centred in a centred column", R"("Mid" 256 100 100 12 Arial 10)", 2, false, 2},
        {"both edges in a justified column", R"("Full" 72 100 466 12 Arial 10)", 3, false, 3},
        {"too narrow to tell", R"("." 300 100 2 12 Arial 10)", 1, false, 1},
    };
    for (const auto& c : cases) {
        QdRef<QdArray> lines = LayoutFixture::lines(c.line);
        auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0));
        // Starts at 400.5, half a point from the 400 of "Total", so equal left edges are matched
        // with some tolerance. The list must outlive the borrowed pointer to its line below.
        QdRef<QdArray> previous = LayoutFixture::lines(R"("above" 400.5 86 100 12 Arial 10)");
        const QdDocxRunTextLine* above =
            c.previousAtSameLeft ? static_cast<QdDocxRunTextLine*>(previous->objectAtIndex(0)) : nullptr;
        EXPECT_EQ(detectLineAlignment(line, above, c.columnAlignment, region, region), c.alignment) << c.name;
    }
}

TEST_F(ParagraphsFromLinesTest, PitchRoundingIsGivenToTheLastParagraph) {
    QdRef<QdArray> paragraphs = QdRef<QdArray>::adopt(new QdArray());
    for (int i = 0; i < 3; ++i) {
        QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
        paragraph->paragraphProperties.lineSpacing = 12.33f;
        paragraphs->addObject(paragraph.get());
    }
    distributeTwipRounding(paragraphs.get());
    EXPECT_FLOAT_EQ(paragraphAt(paragraphs.get(), 0)->paragraphProperties.lineSpacing, 12.33f);
    EXPECT_NEAR(paragraphAt(paragraphs.get(), 2)->paragraphProperties.lineSpacing, 12.27f, 1e-4);
}

TEST_F(ParagraphsFromLinesTest, BlankParagraphsFoldIntoTheSpaceAfterTheTextBeforeThem) {
    QdRef<QdDocxParagraph> text = paragraphOf(R"("Text" 72 100 100 12 Arial 10)", 0, 12, 2);
    QdRef<QdDocxParagraph> next = paragraphOf(R"("Next" 72 130 100 12 Arial 10)", 0, 12, 0);
    QdDocxRunProperties run = makeDefaultRunProperties();
    run.size = 10;
    QdRef<QdArray> shortBlank = makeBlankParagraphs(0, 14, 12, 0, 0, SectionFixture::properties(), 114, run, {});
    ASSERT_EQ(shortBlank->count(), 1);
    QdRef<QdDocxPageSection> section = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection());
    section->paragraphColumns->addObject(listOf({text.get(), shortBlank->objectAtIndex(0), next.get()}).get());
    // The result is a new list of columns, but the spacing is changed on the paragraphs
    // themselves, so the local references show it.
    QdRef<QdArray> columns = absorbBlankParagraphs(section.get());
    auto* column = static_cast<QdArray*>(columns->objectAtIndex(0));
    ASSERT_EQ(column->count(), 2);
    // 2 points after the text and the 14-point blank reach the next text.
    EXPECT_FLOAT_EQ(text->paragraphProperties.spaceAfter, 0);
    // The 2 points after the text and the blank's 14 make 16, all held by the next text once the
    // blank is gone.
    EXPECT_FLOAT_EQ(next->paragraphProperties.spaceBefore, 16);

    // A blank much taller than a line gives one line height to the text.
    QdRef<QdDocxParagraph> above = paragraphOf(R"("Text" 72 100 100 12 Arial 10)", 0, 12, 2);
    run.size = 30;
    QdRef<QdArray> tallBlank = makeBlankParagraphs(0, 30, 30, 0, 0, SectionFixture::properties(), 114, run, {});
    auto* tall = paragraphAt(tallBlank.get(), 0);
    ASSERT_FLOAT_EQ(tall->paragraphProperties.lineSpacing, 30);
    section->paragraphColumns = listOf({listOf({above.get(), tall}).get()});
    // The tall blank survives, only smaller: 2 + 30 = 32 points before, 12 + 20 = 32 after. Its
    // text size and box shrink with its pitch, so that the three stay in step.
    ASSERT_EQ(static_cast<QdArray*>(absorbBlankParagraphs(section.get())->objectAtIndex(0))->count(), 2);
    EXPECT_FLOAT_EQ(above->paragraphProperties.spaceAfter, 12);
    EXPECT_FLOAT_EQ(tall->paragraphProperties.lineSpacing, 20);
    EXPECT_FLOAT_EQ(tall->runProperties.size, 20);
    EXPECT_FLOAT_EQ(tall->textRect.height, 20);
}

TEST_F(ParagraphsFromLinesTest, BoxesWithoutHeightDoNotReadAsWrappedText) {
    QdRef<QdDocxParagraph> first = paragraphOf(R"("A full line of text" 72 100 468 12 Arial 10)", 0, 12, 0);
    QdRef<QdDocxParagraph> second = paragraphOf(R"("continued" 72 114 100 12 Arial 10)", 0, 12, 0);
    QdRef<QdArray> pair = listOf({first.get(), second.get()});
    // The first line fills the area up to 540, so "continued" had no room left on it and reads as
    // its wrapped rest.
    EXPECT_TRUE(wrapsLikeOneParagraph(pair.get(), 0));
    // Only the heights change; the edges that gave the positive answer stay, so the missing height
    // alone must turn it round.
    first->textRect.height = 0;
    second->textRect.height = 0;
    EXPECT_FALSE(wrapsLikeOneParagraph(pair.get(), 0));
}

// The widest line ends with a blank, which a word processor lets hang past
// the edge it wraps at: the next line's first word would have overrun
// that edge after the shorter line above it, and wrapped.
TEST_F(ParagraphsFromLinesTest, ATrailingBlankDoesNotWidenTheEdgeTheLinesWrappedAt) {
    QdRef<QdDocxParagraph> widest =
        paragraphOf(R"("A full line of text that ends with a blank " 72 100 468 12 Arial 10)", 0, 12, 0);
    QdRef<QdDocxParagraph> shorter =
        paragraphOf(R"("the line below is a little shorter" 72 114 454 12 Arial 10)", 0, 12, 0);
    QdRef<QdDocxParagraph> next = paragraphOf(R"("ab and the last line" 72 128 100 12 Arial 10)", 0, 12, 0);
    // The shorter line ends at 72 + 454 = 526, 14 points before 540, where the widest ends with
    // its blank. "ab" needs about 10 points, going by the 100 points for 20 characters of its
    // line, and would have fitted. Measured without the blank the edge lies further left, the word
    // no longer fits, and the break reads as a wrap.
    EXPECT_TRUE(wrapsLikeOneParagraph(listOf({widest.get(), shorter.get(), next.get()}).get(), 0));
}

}  // namespace

}  // namespace qd_docx_paragraphs_from_lines_test
