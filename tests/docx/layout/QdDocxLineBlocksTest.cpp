/*
 * Checks the steps that turn a page's text lines into reading lines: ordering, gathering lines
 * that share a band, taking out drop capitals, cutting a line where its drawing order jumps,
 * correcting raised or lowered small text, and merging fragments. Pages are written as rows of
 * text, left, top, width, height, font and size, with optional z (drawing order) and base
 * (baseline). Rows on one baseline can come out as one line, so several tests assert the line
 * count first. Some functions edit what they are given, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxColumnGroups.h"
#include "docx/layout/QdDocxDropCapitals.h"
#include "docx/layout/QdDocxLineBlocks.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_line_blocks_test {

namespace {

class LineBlocksTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

QdDocxRunTextLine* lineAt(const QdArray* lines, int32_t index) {
    return static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(index));
}

QdDocxRunText* runAt(const QdArray* runs, int32_t index) {
    return static_cast<QdDocxRunText*>(runs->objectAtIndex(index));
}

std::vector<std::string> lineTexts(const QdArray* lines) {
    std::vector<std::string> texts;
    for (QdObject* line : *lines) texts.push_back(static_cast<QdDocxRunTextLine*>(line)->text->UTF8String());
    return texts;
}

std::vector<std::string> runTexts(const QdArray* runs) {
    std::vector<std::string> texts;
    // dropCapitalRuns answers null, not an empty array, when it finds nothing; here both read as
    // no texts, so a caller that cares must test for null itself.
    if (!runs) return texts;
    for (QdObject* run : *runs) texts.push_back(static_cast<QdDocxRunText*>(run)->text()->UTF8String());
    return texts;
}

QdRef<QdArray> listOf(std::initializer_list<QdObject*> items) {
    QdRef<QdArray> list = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* item : items) list->addObject(item);
    return list;
}

TEST_F(LineBlocksTest, OrderingsAreStableAndListEachObjectOnce) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "b" 72 100 10 12 Arial 10 z=3
        "a" 90 100.5 10 11 Arial 10 z=1 base=111
        "c" 72 130 10 12 Arial 10 z=1
    )");
    // The later checks are about order, so the starting order is pinned first. The base of 111
    // keeps "a" off the baseline of "b".
    ASSERT_EQ(lineTexts(lines.get()), (std::vector<std::string>{"b", "a", "c"}));
    QdRef<QdArray> twice = listOf({lines->objectAtIndex(2), lines->objectAtIndex(0), lines->objectAtIndex(2)});
    EXPECT_EQ(lineTexts(linesOrderedByTop(twice.get()).get()), (std::vector<std::string>{"b", "c"}));
    // Equal keys keep their order.
    EXPECT_EQ(lineTexts(linesOrderedByLowestZIndex(lines.get()).get()), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(linesOrderedByBaseline(nullptr)->count(), 0);
}

TEST_F(LineBlocksTest, ABlockIsTheTopLineAndTheLinesSharingItsBand) {
    // Equal heights 1.4 apart join, and the second line becomes the
    // reference that a third line is measured against.
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "A"  72 100   50 10 Arial 10
        "B" 200 101.4 50 10 Arial 10
        "C" 400 107   50 10 Arial 10
        "D"  72 140   50 10 Arial 10
    )");
    // A spans 100 to 110, B 101.4 to 111.4 and C 107 to 117. C shares 4.4 points with B but 3 with
    // A, so it joins because B became the reference; without B, below, it stays out.
    EXPECT_EQ(lineTexts(nextLineBlock(lines.get()).get()), (std::vector<std::string>{"A", "B", "C"}));
    QdRef<QdArray> withoutB = listOf({lines->objectAtIndex(0), lines->objectAtIndex(2)});
    EXPECT_EQ(lineTexts(nextLineBlock(withoutB.get()).get()), std::vector<std::string>{"A"});

    // The first line that does not join ends the scan.
    QdRef<QdArray> gapped = LayoutFixture::lines(R"(
        "top"    72 100 50 10 Arial 10
        "tall"  200 107 50 60 Arial 40
        "tiny"  300 108 50  2 Arial 2
    )");
    // "tiny" (108 to 110) lies wholly inside the band of "top", but "tall" comes before it and
    // does not join, so "tiny" is not reached.
    EXPECT_EQ(lineTexts(nextLineBlock(gapped.get()).get()), (std::vector<std::string>{"top"}));
    EXPECT_EQ(nextLineBlock(nullptr)->count(), 0);
}

TEST_F(LineBlocksTest, DropCapitalsAreLargeSingleLettersBesideEnoughSmallText) {
    // The first two cases differ in the width of the small text, 120 points against 29. The cases
    // with two capitals both have 60 points of it, in three runs of 20 or two runs of 30, so there
    // the number of runs decides.
    struct {
        const char* name;
        const char* block;
        std::vector<std::string> capitals;
    } cases[] = {
        {"a capital beside 120 points of text",
         R"(
            "W"      72 100 30 40 Times 40
            "hen"   110 100 40 12 Times 10
            "the"   160 100 40 12 Times 10
            "sun"   210 100 40 12 Times 10)",
         {"W"}},
        {"too little text beside it",
         R"(
            "W"      72 100 30 40 Times 40
            "hen"   110 100 10 12 Times 10
            "the"   130 100 10 12 Times 10
            "sun"   150 100  9 12 Times 10)",
         {}},
        {"text of nearly its size beside it",
         R"(
            "W"      72 100 30 40 Times 40
            "hen"   110 100 40 12 Times 10
            "the"   160 100 40 20 Times 25
            "sun"   210 100 40 12 Times 10)",
         {}},
        {"two letters",
         R"(
            "Wh"     72 100 50 40 Times 40
            "A"     130 100 30 40 Times 40
            "en"    170 100 60 12 Times 10
            "the"   240 100 60 12 Times 10)",
         {}},
        {"two capitals beside three runs",
         R"(
            "A"      72 100 30 40 Times 40
            "B"     110 100 30 40 Times 40
            "one"   150 100 20 12 Times 10
            "two"   180 100 20 12 Times 10
            "six"   210 100 20 12 Times 10)",
         {"A", "B"}},
        {"two capitals beside two runs",
         R"(
            "A"      72 100 30 40 Times 40
            "B"     110 100 30 40 Times 40
            "one"   150 100 30 12 Times 10
            "two"   190 100 30 12 Times 10)",
         {}},
        {"one run", R"("W" 72 100 30 40 Times 40)", {}},
    };
    for (const auto& c : cases) {
        QdRef<QdArray> capitals = dropCapitalRuns(LayoutFixture::lines(c.block).get());
        EXPECT_EQ(runTexts(capitals.get()), c.capitals) << c.name;
        if (c.capitals.empty()) {
            EXPECT_FALSE(capitals) << c.name;
        }
    }
    // Sizes 10, 10.9 and 11.5: the candidate moves only by more than a point.
    QdRef<QdArray> sizes = LayoutFixture::lines(R"(
        "a"  72 100 10 12 Times 10
        "b"  90 100 10 12 Times 10.9
        "c" 110 100 10 12 Times 11.5
    )");
    // 10.9 is just 0.9 above 10, so the candidate stays at 10 and 11.5, which is 1.5 above it,
    // takes over. Had it moved to 10.9, the last step would be 0.6 and too small. The answer is
    // null all the same.
    EXPECT_FALSE(dropCapitalRuns(sizes.get()));
}

TEST_F(LineBlocksTest, TakingDropCapitalsLeavesNoEmptyLineBehind) {
    // The capital stands on a baseline of its own beside three body lines.
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "T"                                 72 100  30 40 Times 40
        "he quick brown fox jumps over"    106 100 434 12 Times 10
        "the lazy dog and runs into the"   106 114 434 12 Times 10
        "forest where it hides all day"    106 128 434 12 Times 10
        "A new paragraph starts here"       72 150 300 12 Times 10
    )");
    ASSERT_EQ(lines->count(), 5);
    // Edits the array passed in and returns the runs it took. The line of "T" held nothing else,
    // so it goes with its run and five lines become four.
    QdRef<QdArray> capitals = takeDropCapitals(lines.get());
    EXPECT_EQ(runTexts(capitals.get()), std::vector<std::string>{"T"});
    EXPECT_EQ(lineTexts(lines.get()),
              (std::vector<std::string>{"he quick brown fox jumps over", "the lazy dog and runs into the",
                                        "forest where it hides all day", "A new paragraph starts here"}));

    // On the baseline of a body line the capital leaves that line, which
    // shrinks to its own text.
    QdRef<QdArray> shared = LayoutFixture::lines(R"(
        "he quick brown fox jumps over"    106 100 434 12 Times 10
        "the lazy dog and runs into the"   106 114 434 12 Times 10
        "T"                                 72 100  30 40 Times 40 base=137.6
        "forest where it hides all day"    106 128 434 12 Times 10
    )");
    // The third body line has its baseline at 137.6 (128 + 0.8 × 12), the same as the base given
    // to "T", so four rows make three lines.
    ASSERT_EQ(shared->count(), 3);
    EXPECT_EQ(runTexts(takeDropCapitals(shared.get()).get()), std::vector<std::string>{"T"});
    ASSERT_EQ(shared->count(), 3);
    QdDocxRunTextLine* last = lineAt(shared.get(), 2);
    EXPECT_EQ(last->runs->count(), 1);
    // "T" starts at 72 and is 40 points high, so these values hold only if the box is measured
    // again once that run is gone.
    EXPECT_FLOAT_EQ(last->box.x, 106);
    EXPECT_FLOAT_EQ(last->box.height, 12);

    QdRef<QdArray> plain = LayoutFixture::lines(R"("Nothing large" 72 100 100 12 Times 10)");
    EXPECT_EQ(takeDropCapitals(plain.get())->count(), 0);
    EXPECT_EQ(plain->count(), 1);
}

TEST_F(LineBlocksTest, PiecesFollowTheDrawingSequence) {
    // Two texts drawn apart share a baseline.
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "left"    72 100 40 12 Arial 10 z=0
        "more"   120 100 40 12 Arial 10 z=1
        "right"  300 100 40 12 Arial 10 z=7
    )");
    ASSERT_EQ(lines->count(), 1);
    QdRef<QdArray> pieces = cutLineIntoPieces(lineAt(lines.get(), 0));
    ASSERT_EQ(pieces->count(), 2);
    EXPECT_EQ(runTexts(lineAt(pieces.get(), 0)->runs.get()), (std::vector<std::string>{"left", "more"}));
    EXPECT_EQ(runTexts(lineAt(pieces.get(), 1)->runs.get()), std::vector<std::string>{"right"});
    EXPECT_TRUE(blockIsUnbrokenSequence(listOf({pieces->objectAtIndex(0)}).get()));
    // Each piece is unbroken by itself, but z steps from 1 to 7 between them, which breaks the
    // block; nextSequenceGroup stops at the same jump.
    EXPECT_FALSE(blockIsUnbrokenSequence(pieces.get()));
    EXPECT_EQ(nextSequenceGroup(pieces.get())->count(), 1);
    EXPECT_EQ(cutLineIntoPieces(nullptr)->count(), 0);
}

TEST_F(LineBlocksTest, SubGroupsGatherLinesBesideTheSeed) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "small"   72 100 40  8 Arial 6
        "Tall"   120 98  60 14 Arial 12
        "below"   72 140 40 12 Arial 10
    )");
    // The flag picks the seed: false takes the first line, true the tallest. The seed leads the
    // result, so the same two lines appear in both orders. "below" starts at 140, clear of both
    // bands.
    QdRef<QdArray> fromFirst = nextSubGroup(lines.get(), false);
    EXPECT_EQ(lineTexts(fromFirst.get()), (std::vector<std::string>{"small", "Tall"}));
    QdRef<QdArray> fromTallest = nextSubGroup(lines.get(), true);
    EXPECT_EQ(lineTexts(fromTallest.get()), (std::vector<std::string>{"Tall", "small"}));
    // Lines over each other do not stand side by side.
    QdRef<QdArray> stacked = LayoutFixture::lines(R"(
        "one"  72 100 100 12 Arial 10
        "two"  72 104 100 12 Arial 10
    )");
    // Their bands overlap by 8 points (104 to 112), but both cover 72 to 172 across, so a shared
    // band alone does not make a group.
    EXPECT_FALSE(linesSideBySide(stacked.get()));
    EXPECT_EQ(nextSubGroup(stacked.get(), false)->count(), 1);
    EXPECT_FALSE(linesShareBand(nullptr));
}

// Two small labels stacked in a figure beside a taller line of body text:
// the body line's band holds both, but the labels stand over each other and
// must not become one line ("BytecodesInterpret").
TEST_F(LineBlocksTest, StackedLabelsBesideATallLineStayApart) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "Interpret"  405 212.1 21 5.2 Arial 5 z=10
        "body text"   54 212.6 239 9  Arial 9 z=0
        "Bytecodes"  404 218.2 24 5.2 Arial 5 z=11
    )");
    ASSERT_EQ(lines->count(), 3);
    QdRef<QdArray> group = nextSubGroup(lines.get(), false);
    // The body line spans 212.6 to 221.6 and overlaps both labels. "Bytecodes" still stays out,
    // because it starts at 218.2, just under "Interpret" (which ends at 217.3), and covers almost
    // the same stretch across as that earlier member.
    EXPECT_EQ(lineTexts(group.get()), (std::vector<std::string>{"Interpret", "body text"}));
    QdRef<QdArray> merged = mergeLineFragments(listOf({lines.get()}).get());
    auto* column = static_cast<QdArray*>(merged->objectAtIndex(0));
    ASSERT_EQ(column->count(), 2);
    EXPECT_EQ(runTexts(lineAt(column, 1)->runs.get()), std::vector<std::string>{"Bytecodes"});

    // A superscript and a subscript stacked where their letter ends join
    // its line; a raised label a little apart from the line joins it, the
    // one under it does not; words stacked right where the line's last
    // letter ends, as a form sets "Total boxes" beside a brace, are labels,
    // not scripts.
    const struct {
        const char* name;
        const char* page;
        std::vector<std::string> group;
    } stacks[] = {
        {"scripts",
         R"(
            "x"   72  99 10 12 Arial 10
            "2"   82  96  4  8 Arial 6
            "y"   82 105  4  7 Arial 6)",
         {"2", "x", "y"}},
        {"raised label",
         R"(
            "x"   72  99 10 12 Arial 10
            "2"   86  96  4  8 Arial 6
            "y"   86 108  4  7 Arial 6)",
         {"2", "x"}},
        {"words",
         R"(
            "Check }"  72  99 40 12 Arial 10
            "Total"   112  96 14  8 Arial 6
            "boxes"   112 105 14  7 Arial 6)",
         {"Total", "Check }"}},
    };
    // In the first and last case the small rows start exactly where the line ends (72 + 10 = 82,
    // 72 + 40 = 112), with the same tops and heights, so only the words and their widths tell
    // scripts from labels. In the second they start 4 points further on.
    for (const auto& stack : stacks) {
        EXPECT_EQ(lineTexts(nextSubGroup(LayoutFixture::lines(stack.page).get(), false).get()), stack.group)
            << stack.name;
    }

    // A formula's radical as tall as four lines of the column beside it:
    // none of those lines joins the radical's, each reads in its column.
    QdRef<QdArray> beside = LayoutFixture::lines(R"(
        "Our results fail to explain the"  54 50.0 226 12 Arial 9 z=0
        "measurement error which motivates" 54 62.5 226 12 Arial 9 z=1
        "further work. The baseline model"  54 75.0 226 12 Arial 9 z=2
        "suggests a systematic error."      54 87.5 150 12 Arial 9 z=3
        "s=√"                              330 40.0  60 70 Arial 57 z=4
    )");
    // The radical is the seed as the tallest line and spans 40 to 110, which holds all four column
    // lines (50 to 99.5); sharing its band is not enough to join.
    EXPECT_EQ(lineTexts(nextSubGroup(beside.get(), true).get()), std::vector<std::string>{"s=√"});
}

TEST_F(LineBlocksTest, RaisedSmallTextIsCorrectedIntoSuperscript) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "E = mc"  72 100 40 12 Arial 10
        "2"      112  97  4  7 Arial 6
    )");
    ASSERT_EQ(lines->count(), 2);
    QdRef<QdArray> groups = groupLinesIntoColumnGroups(lines.get());
    ASSERT_EQ(groups->count(), 1);
    auto* band = static_cast<QdArray*>(groups->objectAtIndex(0));
    ASSERT_EQ(band->count(), 1);
    QdDocxRunTextLine* merged = lineAt(band, 0);
    ASSERT_EQ(runTexts(merged->runs.get()), (std::vector<std::string>{"E = mc", "2"}));
    const QdDocxRunText* exponent = runAt(merged->runs.get(), 1);
    // Value 1 marks raised text; lowered text, in the next test, gets 2, and plain text keeps 0.
    EXPECT_EQ(exponent->runProperties.verticalAlign, 1);
    // The exponent moves from its own baseline, 97 + 0.8 × 7 = 102.6, to that of "E = mc", 100 +
    // 0.8 × 12 = 109.6; the raise is then carried by verticalAlign.
    EXPECT_FLOAT_EQ(exponent->baselineY(), 109.6f);

    // Lines of one height with the same top need nothing.
    QdRef<QdArray> even = LayoutFixture::lines(R"(
        "a"  72 100 40 12 Arial 10 base=108
        "b" 120 100 40 12 Arial 10 base=110
    )");
    EXPECT_FALSE(blockNeedsCorrection(even.get()));
}

TEST_F(LineBlocksTest, CorrectingABlockShrinksAndLowersTheSmallLine) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "Big"  72 100 60 20 Arial 18 base=116
        "low" 140 113 30  9 Arial 9  base=122
    )");
    ASSERT_EQ(lines->count(), 2);
    correctBlock(lines.get());
    const QdDocxRunText* low = runAt(lineAt(lines.get(), 1)->runs.get(), 0);
    // The row gives 9 and both size fields must read 9 afterwards; what moves is the baseline,
    // from 122 up to the 116 of "Big".
    EXPECT_FLOAT_EQ(low->runProperties.size, 9);
    EXPECT_FLOAT_EQ(low->runProperties.sizeCopy, 9);
    EXPECT_EQ(low->runProperties.verticalAlign, 2);
    EXPECT_FLOAT_EQ(low->baselineY(), 116);
    EXPECT_EQ(runAt(lineAt(lines.get(), 0)->runs.get(), 0)->runProperties.verticalAlign, 0);
}

// An equation's number, centred beside its formula and so raised off the
// formula's baseline, keeps its size and baseline; an exponent beside it
// is still one.
TEST_F(LineBlocksTest, AnEquationNumberBesideItsFormulaIsNoExponent) {
    // The delimiter "lines" is needed because the row for the equation number contains a closing
    // bracket followed by a quote, which would end a plain raw string early.
    QdRef<QdArray> lines = LayoutFixture::lines(R"lines(
        "T = e"  72 100 60 20 Arial 18 base=116
        "-t"    132  95 12  9 Arial 9  base=103
        "+ 1"   150 100 60 20 Arial 18 base=116
        "(4)"   224  99 14 10 Arial 10 base=107
    )lines");
    ASSERT_EQ(lines->count(), 3);
    ASSERT_TRUE(blockNeedsCorrection(linesOrderedByBaseline(lines.get()).get()));
    correctBlock(lines.get());
    // Finds a line by the text of its first run and answers null if there is none; "+ 1" stands
    // second in its line and cannot be found this way.
    auto runOf = [&](const std::string& text) -> const QdDocxRunText* {
        for (QdObject* line : *lines) {
            const QdDocxRunText* run = runAt(static_cast<QdDocxRunTextLine*>(line)->runs.get(), 0);
            if (run->text()->UTF8String() == text) return run;
        }
        return nullptr;
    };
    const QdDocxRunText* exponent = runOf("-t");
    const QdDocxRunText* number = runOf("(4)");
    ASSERT_TRUE(exponent && number);
    EXPECT_EQ(exponent->runProperties.verticalAlign, 1);
    EXPECT_EQ(number->runProperties.verticalAlign, 0);
    EXPECT_FLOAT_EQ(number->runProperties.size, 10);
    // Like the exponent, the number is smaller than the formula's 18 points and sits above its
    // baseline, by 9 points (116 - 107), so size and position alone do not make a script.
    EXPECT_FLOAT_EQ(number->baselineY(), 107);
}

TEST_F(LineBlocksTest, OnlyRunsOverlappingByMoreThanTheirSizeOverlapStrongly) {
    QdRef<QdArray> touching = LayoutFixture::runs(R"(
        "ab" 72 100 10 12 Arial 10
        "cd" 82 100 10 12 Arial 10
        "ef" 95 100 10 12 Arial 10
    )");
    EXPECT_FALSE(runsOverlapStrongly(touching.get()));
    QdRef<QdArray> overlapping = LayoutFixture::runs(R"(
        "ab" 72 100 30 12 Arial 10
        "cd" 80 100 30 12 Arial 10
    )");
    // These runs overlap from 80 to 102, 22 points against a size of 10. In the list above, "ab"
    // ends at 82 where "cd" begins, an overlap of 0.
    EXPECT_TRUE(runsOverlapStrongly(overlapping.get()));
    EXPECT_FALSE(runsOverlapStrongly(nullptr));
}

TEST_F(LineBlocksTest, MergingOneLineAnswersThatLine) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "one"  72 100 40 12 Arial 10 z=0
        "two" 200 101.5 40 12 Arial 10 z=4
    )");
    ASSERT_EQ(lines->count(), 2);
    QdRef<QdArray> first = listOf({lines->objectAtIndex(0)});
    // A single line is handed back as the same object, not a copy, so changing the result changes
    // the input.
    EXPECT_EQ(mergeLines(first.get()).get(), lines->objectAtIndex(0));
    QdRef<QdDocxRunTextLine> merged = mergeLines(lines.get());
    EXPECT_EQ(merged->runs->count(), 2);
    EXPECT_NE(merged.get(), lines->objectAtIndex(0));
    // Null comes back as null here, whereas nextLineBlock and cutLineIntoPieces answer null with
    // an empty list.
    EXPECT_FALSE(mergeLines(nullptr));
}

TEST_F(LineBlocksTest, SideBySideFragmentsOfAColumnBecomeOneLine) {
    QdRef<QdArray> lines = LayoutFixture::lines(R"(
        "Price"   72 100 40 12 Arial 10 z=0
        "$12"    200 101.5 30 12 Arial 10 z=5
        "Next"    72 130 40 12 Arial 10 z=6
    )");
    QdRef<QdArray> columns = listOf({lines.get()});
    QdRef<QdArray> merged = mergeLineFragments(columns.get());
    auto* column = static_cast<QdArray*>(merged->objectAtIndex(0));
    // "Price" and "$12" differ by 1.5 points in top, stand 88 apart across (200 - 112), and their
    // z jumps from 0 to 5; none of that keeps them from becoming one line.
    ASSERT_EQ(column->count(), 2);
    EXPECT_EQ(lineAt(column, 0)->runs->count(), 2);
    EXPECT_EQ(lineAt(column, 1), lines->objectAtIndex(2));
}

}  // namespace

}  // namespace qd_docx_line_blocks_test
