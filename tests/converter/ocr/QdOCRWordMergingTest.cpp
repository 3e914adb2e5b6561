/*
 * Checks how two neighbouring words of a line are joined into one run. mergeWordBlock gets the
 * earlier word as the candidate, the following word, the widest gap allowed and the style of the
 * line. On success it extends the candidate in place, with its text, boxes and script flags; on
 * refusal the candidate's text and boxes stay as they were. Most checks start from a pair that
 * would merge and change one property, so a refusal points to that property.
 */
#include "converter/ocr/QdOCRWordMerging.h"

#include <gtest/gtest.h>

#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_ocr_word_merging_test {

namespace {

// With every flag off, a bold, italic or underlined candidate does not fit this line.
constexpr QdOCRLineStyle kPlainLine{false, false, false, false, false, false};

// A word of a line whose text is 20 pixels high, at `left`, 40 pixels wide,
// in gray `ink`.
QdRef<QdOCRRecognizedBlock> word(const char* text, float left, int32_t fontSize = 12, float ink = 0) {
    auto block = QdRef<QdOCRRecognizedBlock>::adopt(
        new QdOCRRecognizedBlock(90, kOCRBlockText, text, 3, {left, 100, 40, 30}, 1000, 1000));
    // Lies 5 pixels inside the top and bottom of the block's box (105 to 125 against 100 to 130),
    // so a merge that mixed up the two rectangles would show.
    block->wordBox = {left, 105, 40, 20};
    block->fontSize = fontSize;
    // The block holds this reference, so a test that takes the colour away must release it first.
    block->blockTextColor = new QdColor;
    block->blockTextColor->red = block->blockTextColor->green = block->blockTextColor->blue = ink;
    return block;
}

// Comes to 60 pixels, three times the text height. Words placed at 50 leave a gap of only 10 after
// a first word that ends at 40, so distance does not decide those cases.
const float kModeFourDistance = ocrMergeDistance(4, 20);

}  // namespace

TEST(QdOCRWordMerging, DistanceGrowsWithTheMode) {
    // For a height of 20, modes 1 to 5 give a half, one, two, three and four times the height.
    // Mode 0 and the modes outside the range give 0, which still lets touching words merge.
    const struct {
        int32_t mode;
        float distance;
    } cases[] = {{0, 0}, {1, 10}, {2, 20}, {3, 40}, {4, 60}, {5, 80}, {6, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ocrMergeDistance(c.mode, 20), c.distance) << c.mode;
}

TEST(QdOCRWordMerging, WordsMergeUpToTheDistanceApart) {
    // Gaps of 55 and 65 pixels between boxes 40 pixels wide.
    auto near = word("near", 0);
    EXPECT_TRUE(mergeWordBlock(near.get(), word("word", 95).get(), kModeFourDistance, kPlainLine));
    EXPECT_STREQ(near->text->UTF8String(), "near word");
    // The right edge is that of the second word, 95 + 40 = 135; top and height stay, as both words
    // share them.
    EXPECT_EQ(near->wordBox, (QdRect{0, 105, 135, 20}));
    EXPECT_EQ(near->box, (QdRect{0, 100, 135, 30}));

    auto far = word("far", 0);
    EXPECT_FALSE(mergeWordBlock(far.get(), word("word", 105).get(), kModeFourDistance, kPlainLine));
    EXPECT_STREQ(far->text->UTF8String(), "far");
    EXPECT_EQ(far->wordBox, (QdRect{0, 105, 40, 20}));
    EXPECT_EQ(far->box, (QdRect{0, 100, 40, 30}));

    // Without a distance only touching words merge.
    EXPECT_FALSE(mergeWordBlock(word("a", 0).get(), word("b", 41).get(), 0, kPlainLine));
    // The first word ends at 40, so a left edge of 40 leaves no gap, while 41 leaves one pixel.
    EXPECT_TRUE(mergeWordBlock(word("a", 0).get(), word("b", 40).get(), 0, kPlainLine));
}

TEST(QdOCRWordMerging, AFollowingWordMayBeLargerButNotSmaller) {
    // A drop from 12 to 11 is still accepted and one to 10 is not, while a rise to 30 does no
    // harm.
    const struct {
        int32_t candidateSize, blockSize;
        bool merges;
    } cases[] = {{12, 14, true}, {12, 30, true}, {12, 11, true}, {12, 10, false}, {12, 4, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(mergeWordBlock(word("a", 0, c.candidateSize).get(), word("b", 50, c.blockSize).get(),
                                 kModeFourDistance, kPlainLine),
                  c.merges)
            << c.candidateSize << " " << c.blockSize;
    }
}

TEST(QdOCRWordMerging, BlankOnlyBetweenWordsOfSpacedScripts) {
    // One word of a spaced script is enough for a blank, as in kana before "abc". Digits ask for
    // none, so "2024" and "12" run together.
    const struct {
        const char *first, *second, *merged;
    } cases[] = {
        {"かな", "カナ", "かなカナ"}, {"Latin", "words", "Latin words"}, {"2024", "12", "202412"},
        {"かな", "abc", "かな abc"},  {"한국", "어", "한국 어"},
    };
    for (const auto& c : cases) {
        auto candidate = word(c.first, 0);
        ASSERT_TRUE(mergeWordBlock(candidate.get(), word(c.second, 50).get(), kModeFourDistance, kPlainLine));
        EXPECT_STREQ(candidate->text->UTF8String(), c.merged);
    }

    // The merged run's flags describe its whole text.
    auto latin = word("abc", 0);
    // The flags come from both sides: the Han word brings hasCJK, and the Latin word keeps
    // needsSpaces set.
    ASSERT_TRUE(mergeWordBlock(latin.get(), word("漢字", 50).get(), kModeFourDistance, kPlainLine));
    EXPECT_TRUE(latin->hasCJK);
    EXPECT_TRUE(latin->needsSpaces);
}

TEST(QdOCRWordMerging, ColoursMayDifferByAtMostThreeTenths) {
    EXPECT_TRUE(
        mergeWordBlock(word("a", 0, 12, 0.0f).get(), word("b", 50, 12, 0.3f).get(), kModeFourDistance, kPlainLine));
    // Here the candidate has the higher value, so the difference counts without its sign.
    EXPECT_TRUE(
        mergeWordBlock(word("a", 0, 12, 0.5f).get(), word("b", 50, 12, 0.2f).get(), kModeFourDistance, kPlainLine));
    EXPECT_FALSE(
        mergeWordBlock(word("a", 0, 12, 0.0f).get(), word("b", 50, 12, 0.31f).get(), kModeFourDistance, kPlainLine));

    auto otherKind = word("b", 50);
    // The components still match those of the other word, so the kind alone causes the refusal.
    otherKind->blockTextColor->kind = 1;
    EXPECT_FALSE(mergeWordBlock(word("a", 0).get(), otherKind.get(), kModeFourDistance, kPlainLine));

    auto otherAlpha = word("b", 50);
    otherAlpha->blockTextColor->alpha = 0.5f;
    EXPECT_FALSE(mergeWordBlock(word("a", 0).get(), otherAlpha.get(), kModeFourDistance, kPlainLine));

    auto uncoloured = word("b", 50);
    qdRelease(uncoloured->blockTextColor);
    uncoloured->blockTextColor = nullptr;
    EXPECT_FALSE(mergeWordBlock(word("a", 0).get(), uncoloured.get(), kModeFourDistance, kPlainLine));
    EXPECT_FALSE(mergeWordBlock(uncoloured.get(), word("a", 0).get(), kModeFourDistance, kPlainLine));
}

TEST(QdOCRWordMerging, OnlyTextOfTheLinesStyleMerges) {
    auto bold = word("a", 0);
    bold->isBold = true;
    EXPECT_FALSE(mergeWordBlock(bold.get(), word("b", 50).get(), kModeFourDistance, kPlainLine));
    QdOCRLineStyle boldLine = kPlainLine;
    boldLine.bold = true;
    // The second word is not bold itself, so it is the candidate's style that must match the
    // line's. The refused merge above left the candidate fit for use again.
    EXPECT_TRUE(mergeWordBlock(bold.get(), word("b", 50).get(), kModeFourDistance, boldLine));

    auto italic = word("a", 0);
    italic->isItalic = true;
    EXPECT_FALSE(mergeWordBlock(italic.get(), word("b", 50).get(), kModeFourDistance, kPlainLine));
    auto underlined = word("a", 0);
    underlined->isUnderlined = true;
    EXPECT_FALSE(mergeWordBlock(underlined.get(), word("b", 50).get(), kModeFourDistance, kPlainLine));

    auto rule = word("", 50);
    // Only the kind and the empty text set this block apart from a word that would merge, and it
    // is refused in either position.
    rule->kind = kOCRBlockRulingLine;
    EXPECT_FALSE(mergeWordBlock(word("a", 0).get(), rule.get(), kModeFourDistance, kPlainLine));
    EXPECT_FALSE(mergeWordBlock(rule.get(), word("a", 0).get(), kModeFourDistance, kPlainLine));
    EXPECT_FALSE(mergeWordBlock(nullptr, word("a", 0).get(), kModeFourDistance, kPlainLine));
}

}  // namespace qd_ocr_word_merging_test
