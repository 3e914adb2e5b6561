// Text too dense for steps that compare every run with every other: many
// copies of one word on a page, and lines of thousands of runs. Each test
// builds its page small first, where the expected result is easy to see,
// then large enough that a step quadratic in the run count would take
// minutes under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "LayoutFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextCleanup.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_dense_text_test {

namespace {

class DenseTextTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

std::string textOf(const QdObject* run) {
    return static_cast<const QdDocxRunText*>(run)->text()->UTF8String();
}

std::string runLine(const std::string& text, float x, float y, float width, const std::string& flags = "") {
    char line[200];
    std::snprintf(line, sizeof line, "\"%s\" %g %g %g 10 Arial 10 %s\n", text.c_str(), x, y, width, flags.c_str());
    return line;
}

// A page of `rows` by `columns` copies of one word, 20 points apart across
// and 14 down, with every seventh word printed twice more (0.5 and 1 point
// to the right) after the whole grid, and every eleventh once more 3 points
// to the right, too far to repeat it.
std::string oneWordGrid(int rows, int columns) {
    std::string page = "page 5000 20000\n";
    auto xOf = [](int i) { return 10.0f + 20.0f * static_cast<float>(i); };
    auto yOf = [](int row) { return 10.0f + 14.0f * static_cast<float>(row); };
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns; ++i) page += runLine("word", xOf(i), yOf(row), 12);
    }
    for (int shift = 1; shift <= 2; ++shift) {
        for (int row = 0; row < rows; ++row) {
            for (int i = 0; i < columns; ++i) {
                if ((row * columns + i) % 7 == 0) page += runLine("word", xOf(i) + 0.5f * shift, yOf(row), 12);
            }
        }
    }
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns; ++i) {
            if ((row * columns + i) % 11 == 0) page += runLine("word", xOf(i) + 3, yOf(row), 12);
        }
    }
    return page;
}

struct CleanedGrid {
    int32_t runs = 0;
    int32_t bold = 0;
    // Every bold run is the last copy printed at its place, 1 point right.
    bool boldRunsAreLastCopies = true;
};

CleanedGrid cleanGrid(int rows, int columns) {
    QdRef<QdDocxPage> page = LayoutFixture::page(oneWordGrid(rows, columns));
    mergeOverprintedRuns(page.get());
    CleanedGrid result;
    result.runs = page->textRuns->count();
    for (QdObject* item : *page->textRuns) {
        auto* run = static_cast<QdDocxRun*>(item);
        if (run->runProperties.bold == 0) continue;
        ++result.bold;
        if (std::fmod(run->leftX() - 10.0f, 20.0f) != 1.0f) result.boldRunsAreLastCopies = false;
    }
    return result;
}

TEST_F(DenseTextTest, CopiesOfOneWordAllOverAPageBecomeOneBoldRunEach) {
    // 6 words, the first printed three times: it keeps its last copy, bold.
    CleanedGrid small = cleanGrid(2, 3);
    EXPECT_EQ(small.runs, 6 + 1);
    EXPECT_EQ(small.bold, 1);
    EXPECT_TRUE(small.boldRunsAreLastCopies);

    const int rows = 400;
    const int columns = 60;
    const int32_t words = rows * columns;
    const int32_t tripled = (words + 6) / 7;
    const int32_t shifted = (words + 10) / 11;
    CleanedGrid large = cleanGrid(rows, columns);
    EXPECT_EQ(large.runs, words + shifted);
    EXPECT_EQ(large.bold, tripled);
    EXPECT_TRUE(large.boldRunsAreLastCopies);
}

// One baseline of `count` runs of two letters each, 10 points apart, drawn
// in pairs from the right end to the left: the two runs of a pair continue
// each other and merge, the pairs do not.
QdRef<QdArray> longLineRuns(int count) {
    std::string page;
    for (int pair = count / 2 - 1; pair >= 0; --pair) {
        for (int half = 0; half < 2; ++half) {
            const int i = 2 * pair + half;
            page += runLine(std::to_string(i), 10.0f * static_cast<float>(i), 20, 10);
        }
    }
    return LayoutFixture::runs(page);
}

// Whether the line holds count / 2 runs left to right, each the text of a
// pair.
bool holdsMergedPairsLeftToRight(const QdDocxRunTextLine* line, int count) {
    if (line->runs->count() != count / 2) return false;
    for (int pair = 0; pair < count / 2; ++pair) {
        if (textOf(line->runs->objectAtIndex(pair)) != std::to_string(2 * pair) + std::to_string(2 * pair + 1))
            return false;
    }
    return true;
}

TEST_F(DenseTextTest, ALongLineMergesItsPairsAndReadsLeftToRight) {
    for (int count : {6, 40000}) {
        QdRef<QdArray> runs = longLineRuns(count);
        QdRef<QdDocxRunTextLine> line = QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(runs.get()));
        EXPECT_TRUE(holdsMergedPairsLeftToRight(line.get(), count)) << count << " runs";
    }
}

std::vector<std::string> lineTexts(const QdArray* runs) {
    QdRef<QdDocxRunTextLine> line = QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(runs));
    std::vector<std::string> texts;
    for (QdObject* run : *line->runs) texts.push_back(textOf(run));
    return texts;
}

TEST_F(DenseTextTest, ARunListedTwiceOrWithoutAnEdgeKeepsItsPlaceInTheLine) {
    // A run listed twice stands once, and its second listing still keeps
    // the next run from merging with it.
    QdRef<QdArray> twice = LayoutFixture::runs(R"(
        "A" 10 20 10 10 Arial 10
        "B" 20 20 10 10 Arial 10
    )");
    twice->addObject(twice->objectAtIndex(0));
    EXPECT_EQ(lineTexts(twice.get()), (std::vector<std::string>{"A", "B"}));

    // An edge that is not a number is never the leftmost, but a run without
    // one that comes first of those left is taken next.
    struct Case {
        const char* runs;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {R"("a" 50 20 5 10 Arial 10
            "n" nan 20 5 10 Arial 10
            "b" 30 20 5 10 Arial 10)",
         {"b", "a", "n"}},
        {R"("n" nan 20 5 10 Arial 10
            "a" 50 20 5 10 Arial 10
            "b" 30 20 5 10 Arial 10)",
         {"n", "b", "a"}},
        {R"("a" 50 20 5 10 Arial 10
            "b" 30 20 5 10 Arial 10
            "n" nan 20 5 10 Arial 10
            "c" 10 20 5 10 Arial 10)",
         {"c", "b", "a", "n"}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(lineTexts(LayoutFixture::runs(test.runs).get()), test.expected) << test.runs;
}

}  // namespace

}  // namespace qd_docx_dense_text_test
