#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTextCleanup.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_text_cleanup_test {

namespace {

class TextCleanupTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

std::string textOf(const QdObject* run) {
    return static_cast<const QdDocxRunText*>(run)->text()->UTF8String();
}

std::vector<std::string> textsOf(const QdArray* runs) {
    std::vector<std::string> texts;
    for (QdObject* run : *runs) texts.push_back(textOf(run));
    return texts;
}

// The pieces of a split as lists of texts.
std::vector<std::vector<std::string>> piecesOf(const std::string& page) {
    QdRef<QdArray> pieces = splitAtBlankRuns(LayoutFixture::runs(page).get());
    std::vector<std::vector<std::string>> result;
    for (QdObject* piece : *pieces) result.push_back(textsOf(static_cast<QdArray*>(piece)));
    return result;
}

TEST_F(TextCleanupTest, CopiesPrintedOnTopOfEachOtherBecomeOneBoldRun) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Title" 72    90 40 12 Arial 12
        "Title" 72.6  90 40 12 Arial 12
        "Title" 73.4  90 40 12 Arial 12
        "Other" 72    120 40 12 Arial 12
    )");
    QdObject* last = page->textRuns->objectAtIndex(2);
    mergeOverprintedRuns(page.get());
    ASSERT_EQ(page->textRuns->count(), 2);
    auto* kept = static_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(0));
    EXPECT_EQ(kept, last);
    EXPECT_EQ(kept->runProperties.bold, 1);
    EXPECT_EQ(kept->zIndex, 0);
    auto* other = static_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(1));
    EXPECT_EQ(other->runProperties.bold, 0);
    EXPECT_EQ(other->zIndex, 1);
}

TEST_F(TextCleanupTest, RunsThatDoNotRepeatInPlaceStaySeparate) {
    const char* cases[] = {
        // Three points apart: a word printed twice, not a bold one.
        R"("Word" 72 90 30 12 Arial 12
           "Word" 75 90 30 12 Arial 12)",
        R"("Word" 72 90 30 12 Arial 12
           "Word" 72 90 30 12 Arial 12 colour=FF0000)",
        R"("Word" 72 90 30 12 Arial 12
           "Word" 72 90 30 14 Arial 14)",
        R"("Word" 72 90 30 12 Arial 12
           "Word" 72 90 30 12 Wingdings 12)",
        R"("Word" 72 90 30 12 Arial 12
           "Ward" 72 90 30 12 Arial 12)",
        R"("Word" 72 90 30 12 Arial 12
           "Word" 72 92 30 12 Arial 12)",
        // Neighbouring letters of fine print: "aa" at 3 points, "ll" at 5.
        R"("a" 72 90 1.33 3 Arial 3
           "a" 73.34 90 1.33 3 Arial 3)",
        R"("l" 72 90 1.39 5 Arial 5
           "l" 73.39 90 1.39 5 Arial 5)",
    };
    for (const char* text : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(text);
        mergeOverprintedRuns(page.get());
        ASSERT_EQ(page->textRuns->count(), 2) << text;
        for (QdObject* run : *page->textRuns) EXPECT_EQ(static_cast<QdDocxRun*>(run)->runProperties.bold, 0) << text;
    }
}

// A shadow is the text drawn first in another colour, set off a little
// right and down: the text drawn over it alone stays, as it was, and stays
// on its line.
TEST_F(TextCleanupTest, AShadowLeavesItsTextAlone) {
    struct Case {
        const char* page;
        int32_t kept;
    } cases[] = {
        {R"("01" 49 103 77 60 Arial 60 colour=C0C0C0
            "01" 46.1 100.1 77 60 Arial 60)",
         1},
        {R"("01" 46.1 100.1 77 60 Arial 60
            "01" 49 103 77 60 Arial 60 colour=C0C0C0)",
         1},
        // Set off one way only, in the text's own colour, at another size or
        // further than a tenth of the size away: no shadow.
        {R"("01" 49 100.1 77 60 Arial 60 colour=C0C0C0
            "01" 46.1 100.1 77 60 Arial 60)",
         2},
        {R"("Word" 73 91.2 30 12 Arial 12
            "Word" 72 90 30 12 Arial 12)",
         2},
        {R"("01" 49 103 77 60 Arial 60 colour=C0C0C0
            "01" 46.1 100.1 77 50 Arial 50)",
         2},
        {R"("01" 49 103 77 20 Arial 20 colour=C0C0C0
            "01" 46.1 100.1 77 20 Arial 20)",
         2},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(c.page);
        QdObject* text = page->textRuns->objectAtIndex(1);
        mergeOverprintedRuns(page.get());
        ASSERT_EQ(page->textRuns->count(), c.kept) << c.page;
        if (c.kept == 1) {
            EXPECT_EQ(page->textRuns->objectAtIndex(0), text);
            EXPECT_EQ(static_cast<QdDocxRun*>(text)->runProperties.bold, 0);
        }
    }
}

TEST_F(TextCleanupTest, AdjacentRunsMergeAndTwoBlanksCutTheGroup) {
    struct Case {
        const char* page;
        std::vector<std::string> texts;
    } cases[] = {
        {R"("A" 72 90 10 12 Arial 12
            " " 82 90 3  12 Arial 12
            "B" 85 90 10 12 Arial 12)",
         {"A B"}},
        {R"("A" 72 90 10 12 Arial 12
            " " 82 90 3  12 Arial 12
            " " 85 90 3  12 Arial 12
            "B" 88 90 10 12 Arial 12)",
         {"A", "B"}},
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87.5 90 10 12 Arial 12)",
         {"Hello"}},
        // A hole in the drawing order ends the group.
        {R"("Hel" 72 90 15 12 Arial 12 z=0
            "lo"  87 90 10 12 Arial 12 z=2)",
         {"Hel", "lo"}},
        // A gap of a point or more ends it too.
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  88 90 10 12 Arial 12)",
         {"Hel", "lo"}},
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87 90 10 12 Arial 12 colour=00FF00)",
         {"Hel", "lo"}},
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87 90 10 12 Arial 14)",
         {"Hel", "lo"}},
        // Which installed font a run is written in is no reason to part
        // runs; a font of symbols is, and so is one that sets every
        // character in one width.
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87 90 10 12 Times 12)",
         {"Hello"}},
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87 90 10 12 Symbol 12)",
         {"Hel", "lo"}},
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87 90 10 12 Courier 12)",
         {"Hel", "lo"}},
        {R"("Hel" 72 90 15 12 Arial 12
            "lo"  87 90 10 12 Arial 12 bold)",
         {"Hel", "lo"}},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = LayoutFixture::page(c.page);
        mergeAdjacentRuns(page.get());
        EXPECT_EQ(textsOf(page->textRuns.get()), c.texts) << c.page;
    }
}

TEST_F(TextCleanupTest, AMergedRunCoversItsGroup) {
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Hel" 72   90 15 12 Arial 12
        "lo"  87   90 10 12 Arial 12
        "!"   97.5 90 4  12 Arial 12
    )");
    mergeAdjacentRuns(page.get());
    ASSERT_EQ(page->textRuns->count(), 1);
    auto* run = static_cast<QdDocxRunText*>(page->textRuns->objectAtIndex(0));
    EXPECT_FLOAT_EQ(run->frame().x, 72);
    EXPECT_FLOAT_EQ(run->frame().width, 29.5f);
    EXPECT_EQ(run->zSpan, 3);

    // A group longer than any first guess at its length is still one run,
    // and the run after it starts the next group.
    std::string letters;
    for (int i = 0; i < 40; ++i) letters += "\"x\" " + std::to_string(72 + 5 * i) + " 90 5 12 Arial 12\n";
    letters += "\"y\" 72 120 5 12 Arial 12\n";
    page = LayoutFixture::page(letters);
    mergeAdjacentRuns(page.get());
    EXPECT_EQ(textsOf(page->textRuns.get()), (std::vector<std::string>{std::string(40, 'x'), "y"}));
}

TEST_F(TextCleanupTest, TheLayoutRejoinsEachShowingOperationAndBoldensCopies) {
    // Two operations drawn interleaved, and a heading printed twice.
    QdRef<QdDocxPage> page = LayoutFixture::page(R"(
        "Head" 72   60  30 12 Arial 12 show=9
        "Head" 72.5 60  30 12 Arial 12 show=10
        "Hel"  72   90  15 12 Arial 12 show=1
        "Next" 72   120 30 12 Arial 12 show=2
        "lo"   87   90  10 12 Arial 12 show=1
        "line" 104  120 20 12 Arial 12 show=2
    )");
    page->layoutPage(nullptr);
    EXPECT_EQ(textsOf(page->textRuns.get()), (std::vector<std::string>{"Head", "Hello", "Next line"}));
    EXPECT_EQ(static_cast<QdDocxRun*>(page->textRuns->objectAtIndex(0))->runProperties.bold, 1);
}

TEST_F(TextCleanupTest, BlankStretchesSplitAGroup) {
    using Pieces = std::vector<std::vector<std::string>>;
    EXPECT_EQ(piecesOf(""), Pieces{});
    EXPECT_EQ(piecesOf(R"(" " 72 90 3 12 Arial 12)"), (Pieces{{" "}}));
    EXPECT_EQ(piecesOf(R"("A" 72 90 10 12 Arial 12
                         " " 82 90 3 12 Arial 12
                         "B" 85 90 10 12 Arial 12
                         " " 95 90 3 12 Arial 12
                         " " 98 90 3 12 Arial 12
                         " " 101 90 3 12 Arial 12
                         "C" 104 90 10 12 Arial 12)"),
              (Pieces{{"A", " ", "B"}, {"C"}}));
    // Blanks at either end go.
    EXPECT_EQ(piecesOf(R"(" " 72 90 3 12 Arial 12
                         "A" 75 90 10 12 Arial 12
                         " " 85 90 3 12 Arial 12)"),
              (Pieces{{"A"}}));
    EXPECT_EQ(piecesOf(R"(" " 72 90 3 12 Arial 12
                         " " 75 90 3 12 Arial 12)"),
              Pieces{});
    // Underlined blanks are a visible line, not a gap.
    EXPECT_EQ(piecesOf(R"("A" 72 90 10 12 Arial 12
                         " " 82 90 3 12 Arial 12 underline
                         " " 85 90 3 12 Arial 12 underline
                         "B" 88 90 10 12 Arial 12)"),
              (Pieces{{"A", " ", " ", "B"}}));
}

}  // namespace

}  // namespace qd_docx_text_cleanup_test
