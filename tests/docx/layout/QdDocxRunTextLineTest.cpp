#include <gtest/gtest.h>

#include <string>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_run_text_line_test {

namespace {

class TextLineTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

QdDocxRunTextLine* lineAt(const QdRef<QdArray>& lines, int32_t index) {
    return static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(index));
}

QdDocxRunText* runAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRunText*>(runs->objectAtIndex(index));
}

QdDocxRunTextLineSpace* spaceAt(const QdDocxRunTextLine* line, int32_t index) {
    return static_cast<QdDocxRunTextLineSpace*>(line->spaces->objectAtIndex(index));
}

std::string textOf(const QdDocxRunTextLine* line) {
    return line->text->UTF8String();
}

void expectRect(QdRect actual, QdRect expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

QdRef<QdDocxRunTextLine> lineOf(const QdArray* runs) {
    return QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(runs));
}

TEST_F(TextLineTest, OneRunHasAGapOnEachSide) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"("Hello" 72 90 28 12 Arial 12)");
    ASSERT_EQ(lines->count(), 1);
    QdDocxRunTextLine* line = lineAt(lines, 0);
    EXPECT_EQ(textOf(line), "Hello");
    ASSERT_EQ(line->spaces->count(), 2);
    expectRect(spaceAt(line, 0)->rect, {0, 90, 72, 12});
    EXPECT_FALSE(spaceAt(line, 0)->runBefore);
    EXPECT_EQ(spaceAt(line, 0)->runAfter.get(), line->runs->objectAtIndex(0));
    expectRect(spaceAt(line, 1)->rect, {100, 90, 99999.9f, 12});
    EXPECT_FALSE(spaceAt(line, 1)->runAfter);
}

// The text layout's way: the runs on the first run's baseline, without
// their blank runs, become a line ordered left to right.
TEST_F(TextLineTest, RunsOnOneBaselineBecomeOneLineWithoutBlankRuns) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "12.50"   300 90 30 12 Arial 12 z=6 seq=10 base=100.1
        "Total"   72  90 30 12 Arial 12 z=0
        "   "     102 90 20 12 Arial 12 z=1
        "amount"  130 90 40 12 Arial 12 z=5 seq=9
        "Next"    72  110 30 12 Arial 12 z=7
    )");
    QdRef<QdArray> group = runsOnBaselineOfFirst(runs.get());
    QdRef<QdArray> blanks = trimBlankRuns(group.get());
    ASSERT_EQ(blanks->count(), 1);
    group->removeObjectsInArray(blanks.get());
    QdRef<QdDocxRunTextLine> line = lineOf(group.get());

    ASSERT_EQ(line->runs->count(), 3);
    EXPECT_EQ(std::string(runAt(line->runs.get(), 0)->text()->UTF8String()), "Total");
    EXPECT_EQ(textOf(line.get()), "Total | amount 12.50");
    expectRect(line->box, {72, 90, 258, 12});
    EXPECT_FLOAT_EQ(line->baseline, 100.1f);
    EXPECT_EQ(line->lowestZIndex, 0);
    EXPECT_EQ(line->endZIndex, 7);
    // Only the runs that do not continue each other have a gap object.
    ASSERT_EQ(line->spaces->count(), 3);
    expectRect(spaceAt(line.get(), 1)->rect, {102, 90, 28, 12});
    expectRect(spaceAt(line.get(), 2)->rect, {330, 90, 99999.9f, 12});
}

TEST_F(TextLineTest, NeighboursDrawnOneAfterTheOtherMergeIntoOneRun) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "cd" 92.5 90 19.5 12 Arial 12 z=1
        "ab" 72   90 20   12 Arial 12 z=0
    )");
    QdRef<QdDocxRunTextLine> line = lineOf(runs.get());
    ASSERT_EQ(line->runs->count(), 1);
    QdDocxRunText* merged = runAt(line->runs.get(), 0);
    EXPECT_EQ(std::string(merged->text()->UTF8String()), "abcd");
    expectRect(merged->frame(), {72, 90, 40, 12});
    EXPECT_FLOAT_EQ(merged->rightX(), 112);
    EXPECT_EQ(merged->zSpan, 2);
    EXPECT_EQ(merged->sequenceLength, 2);
    EXPECT_EQ(textOf(line.get()), "abcd");
}

// Runs of one drawing slot keep their order while the line is arranged, so
// the same page always merges the same neighbours.
TEST_F(TextLineTest, RunsOfOneDrawingSlotKeepTheirOrderWhenArranged) {
    QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(R"(
        "one"   72    90 20 12 Arial 12 z=0
        "two"   100   90 20 12 Arial 12 z=0 seq=1
        "three" 120.5 90 25 12 Arial 12 z=1 seq=2
    )")
                                               .get());
    ASSERT_EQ(line->runs->count(), 2);
    EXPECT_EQ(std::string(runAt(line->runs.get(), 1)->text()->UTF8String()), "twothree");
}

TEST_F(TextLineTest, TheTextMarksHowNeighboursContinueEachOther) {
    struct {
        const char* page;
        const char* text;
    } cases[] = {
        // Continuing text, drawn separately: a blank from 1 point on.
        {R"("A" 72 90 10 12 Arial 12 z=0
            "B" 85 90 10 12 Arial 12 z=2 seq=1)",
         "A B"},
        // Pieces of one drawn run: a blank, or a tab from 5 points on.
        {R"("A" 72 90 10 12 Arial 12 z=0
            "B" 85 90 10 12 Arial 12 z=0 seq=1)",
         "A B"},
        {R"("A" 72 90 10 12 Arial 12 z=0
            "B" 88 90 10 12 Arial 12 z=0 seq=1)",
         "A\tB"},
        {R"("A" 72 90 10 12 Arial 12 z=0
            "B" 82.5 90 10 12 Arial 12 z=0 seq=1)",
         "AB"},
        // Text that does not continue is set apart.
        {R"("A" 72 90 10 12 Arial 12 z=0
            "B" 85 90 10 12 Arial 12 z=2 seq=7)",
         "A | B"},
    };
    for (const auto& c : cases) {
        QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(c.page).get());
        EXPECT_EQ(textOf(line.get()), c.text) << c.page;
    }
}

TEST_F(TextLineTest, OverlappingRunsThatDoNotContinueGetAThinGap) {
    QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(R"(
        "A" 72 90 10 12 Arial 12 z=0
        "B" 80 90 10 12 Arial 12 z=3 seq=7
    )")
                                               .get());
    ASSERT_EQ(line->spaces->count(), 3);
    expectRect(spaceAt(line.get(), 1)->rect, {79.9f, 90, 0.2f, 12});
}

TEST_F(TextLineTest, BlankRunsAreWhiteSpaceWithoutLines) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "   " 72 90 10 12 Arial 12
        "   " 72 90 10 12 Arial 12 underline
        "   " 72 90 10 12 Arial 12 strike
        ""    72 90 10 12 Arial 12
        "x"   72 90 10 12 Arial 12
    )");
    bool expected[] = {true, false, false, false, false};
    for (int32_t i = 0; i < runs->count(); ++i) EXPECT_EQ(isBlankRun(runs->objectAtIndex(i)), expected[i]) << i;
    EXPECT_EQ(trimBlankRuns(runs.get())->count(), 1);
    EXPECT_EQ(trimBlankRuns(nullptr)->count(), 0);
    QdRef<QdArray> empty = QdRef<QdArray>::adopt(new QdArray());
    EXPECT_TRUE(allRunsBlank(empty.get()));
    EXPECT_FALSE(allRunsBlank(runs.get()));
}

TEST_F(TextLineTest, PickersLetTheEarliestWin) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "first"  72 90  30 12 Arial 12
        "second" 72 110 30 12 Arial 12
        "third"  72 130 30 10 Arial 10
    )");
    EXPECT_EQ(tallestLine(lines.get()), lineAt(lines, 0));
    EXPECT_EQ(lowestLine(lines.get()), lineAt(lines, 2));
    EXPECT_EQ(tallestLine(nullptr), nullptr);
    expectRect(boundingBoxOfTextLines(lines.get()), {72, 90, 30, 50});

    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "b" 80 90 10 12 Arial 12 z=4
        "a" 72 90 10 12 Arial 12 z=2
        "c" 72 90 10 12 Arial 12 z=2
    )");
    EXPECT_EQ(leftmostRun(runs.get()), runs->objectAtIndex(1));
    EXPECT_EQ(earliestRun(runs.get()), runs->objectAtIndex(1));
    EXPECT_EQ(leftmostRun(nullptr), nullptr);
}

TEST_F(TextLineTest, MergingWithSpacesPutsABlankOverGapsOfMoreThanAPoint) {
    for (auto [left, expected] : {std::pair{21.5f, "ab cd"}, std::pair{21.0f, "abcd"}}) {
        QdRef<QdArray> group = LayoutFixture::runs(R"("ab" 10 90 10 12 Arial 12)");
        QdRef<QdArray> second = LayoutFixture::runs(R"("cd" 0 90 10 12 Arial 12 z=1)");
        auto* cd = runAt(second.get(), 0);
        cd->textGeometry.baselineStartX = cd->textGeometry.bounds.x = left;
        cd->textGeometry.baselineEndX = left + 10;
        group->addObject(cd);
        QdDocxRunText* merged = mergeRuns(group.get(), true);
        EXPECT_EQ(std::string(merged->text()->UTF8String()), expected);
        EXPECT_FLOAT_EQ(merged->frame().width, left);
    }
}

// Where the PDF font's word gap is known, it decides where the pieces of a
// text part: runs drawn one after the other merge only across a gap below
// it, and the line's text and the merging of one show-text's runs put a
// blank from it on, however small or large it is against a point.
TEST_F(TextLineTest, ThePdfFontsWordGapPartsThePiecesOfAText) {
    struct {
        const char* page;
        size_t runs;
        const char* text;
    } cases[] = {
        // Small text, 0.6 points apart: drawn one after the other, merged
        // unless that is a word gap.
        {R"("ab" 72 90 10 4 Arial 4 z=0
            "cd" 82.6 90 10 4 Arial 4 z=1)",
         1, "abcd"},
        {R"("ab" 72 90 10 4 Arial 4 z=0 gap=0.5
            "cd" 82.6 90 10 4 Arial 4 z=1 gap=0.5)",
         2, "ab cd"},
        // Large text, kerned 2 points apart: pieces of one word.
        {R"("Hea" 72 90 40 30 Arial 30 z=0 bold gap=4.5
            "ding" 114 90 50 30 Arial 30 z=2 seq=1 gap=4.5)",
         2, "Heading"},
        {R"("Hea" 72 90 40 30 Arial 30 z=0 bold
            "ding" 114 90 50 30 Arial 30 z=2 seq=1)",
         2, "Hea ding"},
    };
    for (const auto& c : cases) {
        QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(c.page).get());
        EXPECT_EQ(static_cast<size_t>(line->runs->count()), c.runs) << c.page;
        EXPECT_EQ(textOf(line.get()), c.text) << c.page;
    }
    for (auto [wordGap, expected] : {std::pair{0.0f, "ab cd"}, std::pair{2.0f, "abcd"}, std::pair{1.0f, "ab cd"}}) {
        QdRef<QdArray> group = LayoutFixture::runs(R"(
            "ab" 10 90 10 12 Arial 12 z=0
            "cd" 21.5 90 10 12 Arial 12 z=1
        )");
        runAt(group.get(), 0)->wordGap = wordGap;
        QdDocxRunText* merged = mergeRuns(group.get(), true);
        EXPECT_EQ(std::string(merged->text()->UTF8String()), expected) << wordGap;
    }
}

TEST_F(TextLineTest, SortingByDrawingOrderTellsWhetherTheRunsFormOneSequence) {
    QdRef<QdArray> continuous = LayoutFixture::runs(R"(
        "b" 80 90 10 12 Arial 12 z=6 seq=6
        "a" 72 90 10 12 Arial 12 z=4 seq=4
    )");
    runAt(continuous.get(), 1)->sequenceLength = 2;
    continuous->addObject(continuous->objectAtIndex(0));
    EXPECT_TRUE(sortRunsByZIndex(continuous.get()));
    ASSERT_EQ(continuous->count(), 2);
    EXPECT_EQ(runAt(continuous.get(), 0)->zIndex, 4);

    QdRef<QdArray> broken = LayoutFixture::runs(R"(
        "a" 72 90 10 12 Arial 12 z=4 seq=4
        "b" 80 90 10 12 Arial 12 z=6 seq=6
    )");
    EXPECT_FALSE(sortRunsByZIndex(broken.get()));
    QdRef<QdArray> empty = QdRef<QdArray>::adopt(new QdArray());
    EXPECT_FALSE(sortRunsByZIndex(empty.get()));
}

TEST_F(TextLineTest, ALineKeepsItsMeasuresWhenItLosesItsRuns) {
    QdRef<QdDocxRunTextLine> empty = QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine());
    EXPECT_FLOAT_EQ(empty->height, 5.0f);
    EXPECT_EQ(textOf(empty.get()), "");

    QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(R"("Hi" 72 90 10 14 Arial 14)").get());
    line->runs->removeAllObjects();
    line->updateBounds(line->runs.get());
    line->arrangeRuns();
    expectRect(line->box, {72, 90, 10, 14});
    EXPECT_FLOAT_EQ(line->height, 14);
    line->appendSpaceToLastRun();
}

// The line of the runs after appendSpaceToLastRun.
QdRef<QdDocxRunTextLine> lineWithBlankAppended(const char* runs) {
    QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(runs).get());
    line->appendSpaceToLastRun();
    return line;
}

std::string runTextAt(const QdDocxRunTextLine* line, int32_t index) {
    return asTextRun(line->runs->objectAtIndex(index))->text()->UTF8String();
}

// A line joined to the next gets a blank after the word it is read to last:
// its rightmost, or in a line read from its right end its leftmost, whose
// blank stands left of it.
TEST_F(TextLineTest, TheBlankAfterALineFollowsItsLastWordRead) {
    QdRef<QdDocxRunTextLine> latin = lineWithBlankAppended(R"(
        "one" 72 90 20 12 Arial 12 z=0
        "two" 100 90 20 12 Arial 12 z=1)");
    EXPECT_EQ(runTextAt(latin.get(), 1), "two ");
    EXPECT_FLOAT_EQ(latin->box.x, 72);

    QdRef<QdDocxRunTextLine> hebrew = lineWithBlankAppended(R"(
        "עולם" 72 90 20 12 Arial 12 z=0
        "שלום" 100 90 20 12 Arial 12 z=1)");
    const QdDocxRunText* last = asTextRun(hebrew->runs->objectAtIndex(0));
    EXPECT_EQ(runTextAt(hebrew.get(), 0), "עולם ");
    EXPECT_LT(last->leftX(), 72);
    EXPECT_FLOAT_EQ(last->rightX(), 92);
    EXPECT_EQ(runTextAt(hebrew.get(), 1), "שלום");

    // A sign that ends the line at its left is read backwards: the blank
    // that now stands left of it goes first, to be read after it.
    QdRef<QdDocxRunTextLine> comma = lineWithBlankAppended(R"(
        "," 66 90 3 12 Arial 12 z=0
        "עולם" 72 90 20 12 Arial 12 z=1
        "שלום" 100 90 20 12 Arial 12 z=2)");
    EXPECT_EQ(runTextAt(comma.get(), 0), " ,");
}

TEST_F(TextLineTest, ACopySharesTheRunsAndKeepsTheMeasures) {
    QdRef<QdDocxRunTextLine> line = lineOf(LayoutFixture::runs(R"(
        "A" 72 90 10 12 Arial 12 z=0
        "B" 90 90 10 12 Arial 12 z=2 seq=7
    )")
                                               .get());
    QdRef<QdDocxRunTextLine> copy = QdRef<QdDocxRunTextLine>::adopt(line->copy());
    EXPECT_NE(copy->runs.get(), line->runs.get());
    EXPECT_EQ(copy->runs->objectAtIndex(1), line->runs->objectAtIndex(1));
    EXPECT_EQ(textOf(copy.get()), "A | B");
    EXPECT_EQ(copy->spaces->count(), 3);
    expectRect(copy->box, line->box);
}

// A raised superscript drawn right after its text stays in its line, in
// reading order, without moving the line's baseline; the paragraph writes
// both runs in one group.
TEST_F(TextLineTest, SuperscriptsStayOnTheirLine) {
    QdRef<QdArray> runs = LayoutFixture::runs(R"(
        "2"      112 87 4  7  "Times New Roman" 7  z=1 super
        "E = mc" 72  90 40 12 "Times New Roman" 12 z=0
    )");
    QdRef<QdDocxRunTextLine> line = lineOf(runs.get());
    ASSERT_EQ(line->runs->count(), 2);
    EXPECT_EQ(std::string(runAt(line->runs.get(), 1)->text()->UTF8String()), "2");
    EXPECT_EQ(textOf(line.get()), "E = mc2");
    EXPECT_FLOAT_EQ(line->baseline, 99.6f);
    expectRect(line->box, {72, 87, 44, 15});
    EXPECT_FLOAT_EQ(line->height, 12);

    QdRef<QdArray> lines = QdRef<QdArray>::adopt(new QdArray());
    lines->addObject(line.get());
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 15, lines.get(), 0, 0, makeDefaultSectionProperties(), {72, 80, 468, 40}));
    ASSERT_EQ(paragraph->runGroups->count(), 1);
    EXPECT_EQ(static_cast<QdArray*>(paragraph->runGroups->objectAtIndex(0))->count(), 2);
    EXPECT_EQ(std::string(paragraph->text->UTF8String()), "E = mc2");
}

// Chinese text joins without blanks: the line keeps a blank between the two
// runs in its own text, the paragraph spreads the gap over the letters.
TEST_F(TextLineTest, CJKRunsJoinWithoutBlanks) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "中文" 72 90 24 12 SimSun 12
        "排版" 99 90 24 12 SimSun 12
    )");
    ASSERT_EQ(lines->count(), 1);
    QdDocxRunTextLine* line = lineAt(lines, 0);
    EXPECT_EQ(textOf(line), "中文 排版");
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 12, lines.get(), 0, 0, makeDefaultSectionProperties(), {72, 80, 468, 40}));
    EXPECT_EQ(std::string(paragraph->text->UTF8String()), "中文排版");
    auto* group = static_cast<QdArray*>(paragraph->runGroups->objectAtIndex(0));
    ASSERT_EQ(group->count(), 2);
    EXPECT_FLOAT_EQ(runAt(group, 0)->letterSpacingTotal, 3);
    EXPECT_EQ(std::string(paragraph->firstWord->UTF8String()), "中");
}

// Words of scripts with blanks keep their blank across a small gap, whatever
// their bytes per character, and so do the phrases of Thai, which writes a
// phrase's words together and parts phrases with a blank, and the words of
// Korean; only text set in cells without blanks (Chinese, Japanese) joins
// tight.
TEST_F(TextLineTest, SmallGapsBetweenWordsOfSpacedScriptsKeepTheirBlank) {
    struct {
        const char* first;
        const char* second;
        const char* font;
        const char* paragraphText;
    } cases[] = {
        {"Привет", "мир", "Arial", "Привет мир"},    {"Καλημέρα", "κόσμε", "Arial", "Καλημέρα κόσμε"},
        {"เรียนเลข", "คณิต", "Tahoma", "เรียนเลข คณิต"}, {"안녕하세요", "세계", "Gulim", "안녕하세요 세계"},
        {"中文", "排版", "SimSun", "中文排版"},
    };
    for (const auto& c : cases) {
        std::string page = "\"" + std::string(c.first) + "\" 72 90 40 12 " + c.font + " 12\n\"" + c.second +
                           "\" 116 90 24 12 " + c.font + " 12";
        QdRef<QdArray> lines = LayoutFixture::lines(page);
        ASSERT_EQ(lines->count(), 1) << c.first;
        QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(
            new QdDocxParagraph(0, 12, lines.get(), 0, 0, makeDefaultSectionProperties(), {72, 80, 468, 40}));
        EXPECT_EQ(std::string(paragraph->text->UTF8String()), c.paragraphText) << c.first;
    }
}

// Joined paragraphs are built again from lines that already hold the blank
// runs of their word gaps: a wide gap after such a blank is still one gap.
TEST_F(TextLineTest, BuildingAParagraphAgainAddsNoSecondBlank) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "look" 72 90 22 12 Arial 12 z=0
        "like" 98 90 20 12 Arial 12 z=2
        "this" 122 90 20 12 Arial 12 z=4
    )");
    ASSERT_EQ(lines->count(), 1);
    // Runs merged from two show-texts each: their trailing blanks split off.
    for (QdObject* run : *lineAt(lines, 0)->runs) static_cast<QdDocxRunText*>(run)->zSpan = 2;
    const QdRect area{72, 80, 468, 40};
    QdRef<QdDocxParagraph> first = QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 12, lines.get(), 0, 0, makeDefaultSectionProperties(), area));
    QdRef<QdDocxParagraph> again = QdRef<QdDocxParagraph>::adopt(
        new QdDocxParagraph(0, 12, lines.get(), 0, 0, makeDefaultSectionProperties(), area));
    EXPECT_EQ(std::string(first->text->UTF8String()), "look like this");
    EXPECT_EQ(std::string(again->text->UTF8String()), "look like this");
}

}  // namespace

}  // namespace qd_docx_run_text_line_test
