/*
 * Checks the block that holds one recognised piece of a page: what it works out about its text
 * when constructed, what a copy shares and what it owns, and which fields its hash follows. Blocks
 * are reference counted, so the tests adopt the reference that new or copy returns and let QdRef
 * release it. The copy test gives the fields distinct values first, so that one left out or mixed
 * up with its neighbour shows.
 */
#include "converter/ocr/QdOCRRecognizedBlock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/QdColor.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace qd_ocr_recognized_block_test {

namespace {

QdRef<QdOCRRecognizedBlock> makeBlock(float confidence, int32_t kind, const char* text, int32_t level = 3) {
    // Adopting takes over the reference from new without adding one. The box, 10, 20, 30, 40, and
    // the page size, 800 by 600, are the same for all blocks made here.
    return QdRef<QdOCRRecognizedBlock>::adopt(
        new QdOCRRecognizedBlock(confidence, kind, text, level, {10, 20, 30, 40}, 800, 600));
}

}  // namespace

TEST(QdOCRRecognizedBlock, TextBlocksLearnTheirScriptAtConstruction) {
    auto latin = makeBlock(90, kOCRBlockText, "Wort");
    EXPECT_STREQ(latin->text->UTF8String(), "Wort");
    EXPECT_FALSE(latin->hasCJK);
    EXPECT_TRUE(latin->needsSpaces);
    EXPECT_EQ(latin->box, (QdRect{10, 20, 30, 40}));
    EXPECT_EQ(latin->pageImageWidth, 800);
    EXPECT_EQ(latin->pageImageHeight, 600);
    EXPECT_STREQ(latin->className(), "QdOCRRecognizedBlock");

    // Kana counts as CJK, and words in such a script are joined without blanks.
    auto japanese = makeBlock(90, kOCRBlockText, "かな");
    EXPECT_TRUE(japanese->hasCJK);
    EXPECT_FALSE(japanese->needsSpaces);

    // Only text blocks are looked at; a ruling line never holds words.
    auto line = makeBlock(90, kOCRBlockRulingLine, "かな");
    EXPECT_FALSE(line->hasCJK);
    EXPECT_FALSE(line->needsSpaces);

    // Null text is kept as null, not turned into an empty string, and such a block asks for no
    // spaces.
    auto empty = makeBlock(90, kOCRBlockText, nullptr);
    EXPECT_EQ(empty->text, nullptr);
    EXPECT_FALSE(empty->needsSpaces);
}

// A field added to the block needs a value here and a check below, or a copy that loses it goes
// unnoticed.
TEST(QdOCRRecognizedBlock, CopyKeepsEveryFieldAndSharesTheColours) {
    auto block = makeBlock(77.5f, kOCRBlockText, "Zeile", 3);
    block->blockType = 6;
    block->fontSize = 12;
    strcpy(block->fontName, "Times");
    strcpy(block->recognitionLanguage, "deu");
    block->rowHeight = 30;
    block->descenders = 7;
    block->ascenders = 8;
    block->isBold = block->isSerif = true;
    block->baselineX1 = 10;
    block->baselineX2 = 40;
    block->baselineY1 = 50;
    block->baselineY2 = 51;
    block->wordBox = {11, 22, 28, 30};
    block->blockIndex = 2;
    block->blockRect = {0, 0, 500, 300};
    block->lineIndex = 5;
    block->lineRect = {5, 20, 400, 40};
    block->wordIndex = 17;
    block->thickness = 3;
    block->spaceWidth = 2.5f;
    // The block takes the reference that new gives; the count checked after the copy relies on
    // this.
    block->blockTextColor = (new QdColor)->initWithRGBA(255, 0, 0, 255);
    block->blockBackgroundColor = (new QdColor)->initWithRGBA(255, 255, 255, 255);

    auto copy = QdRef<QdOCRRecognizedBlock>::adopt(static_cast<QdOCRRecognizedBlock*>(block->copy()));
    // The copy arrives with one reference, owned by the caller, hence adopt and not retain.
    EXPECT_EQ(copy->retainCount(), 1);
    // The pointers must differ before the contents are compared, since a shared string would pass
    // the comparison too.
    ASSERT_NE(copy->text, block->text);
    EXPECT_STREQ(copy->text->UTF8String(), "Zeile");
    EXPECT_EQ(copy->confidence, 77.5f);
    EXPECT_EQ(copy->kind, kOCRBlockText);
    EXPECT_EQ(copy->level, 3);
    EXPECT_EQ(copy->box, block->box);
    EXPECT_EQ(copy->blockType, 6);
    EXPECT_TRUE(copy->needsSpaces);
    EXPECT_EQ(copy->fontSize, 12);
    EXPECT_STREQ(copy->fontName, "Times");
    EXPECT_STREQ(copy->recognitionLanguage, "deu");
    EXPECT_EQ(copy->rowHeight, 30);
    EXPECT_EQ(copy->descenders, 7);
    EXPECT_EQ(copy->ascenders, 8);
    EXPECT_TRUE(copy->isBold && copy->isSerif);
    // The four flags left alone must stay false, so a copy that mixes up bold or serif with one of
    // them is caught.
    EXPECT_FALSE(copy->isItalic || copy->isUnderlined || copy->isMonospace || copy->isSmallCaps);
    EXPECT_EQ(copy->baselineX1, 10);
    EXPECT_EQ(copy->baselineX2, 40);
    EXPECT_EQ(copy->baselineY1, 50);
    EXPECT_EQ(copy->baselineY2, 51);
    EXPECT_EQ(copy->pageImageWidth, 800);
    EXPECT_EQ(copy->pageImageHeight, 600);
    EXPECT_EQ(copy->wordBox, block->wordBox);
    EXPECT_EQ(copy->blockIndex, 2);
    EXPECT_EQ(copy->blockRect, block->blockRect);
    EXPECT_EQ(copy->lineIndex, 5);
    EXPECT_EQ(copy->lineRect, block->lineRect);
    EXPECT_EQ(copy->wordIndex, 17);
    EXPECT_EQ(copy->thickness, 3);
    EXPECT_EQ(copy->spaceWidth, 2.5f);
    EXPECT_EQ(copy->blockTextColor, block->blockTextColor);
    EXPECT_EQ(copy->blockBackgroundColor, block->blockBackgroundColor);
    // One reference is held by the block and one by its copy; the colour object itself is not
    // duplicated.
    EXPECT_EQ(block->blockTextColor->retainCount(), 2);

    // The copy's text is its own.
    copy->text->appendBytes("n", 1);
    EXPECT_STREQ(block->text->UTF8String(), "Zeile");
}

TEST(QdOCRRecognizedBlock, ClassHashFollowsTextLevelAndConfidenceToFourDecimals) {
    // The two confidences differ by 0.00003, which a float near 91 can still tell apart, so the
    // equal hashes come from cutting to four decimals.
    EXPECT_EQ(makeBlock(91.23456f, kOCRBlockText, "word")->classHash(),
              makeBlock(91.23459f, kOCRBlockText, "word")->classHash());
    // The kind takes no part in the hash: a text block and a ruling line with the same text, level
    // and confidence collide.
    EXPECT_EQ(makeBlock(50, kOCRBlockText, "word")->classHash(),
              makeBlock(50, kOCRBlockRulingLine, "word")->classHash());
    EXPECT_NE(makeBlock(50, kOCRBlockText, "word")->classHash(), makeBlock(50, kOCRBlockText, "ward")->classHash());
    EXPECT_NE(makeBlock(50, kOCRBlockText, "word")->classHash(), makeBlock(51, kOCRBlockText, "word")->classHash());
    EXPECT_NE(makeBlock(50, kOCRBlockText, "word", 3)->classHash(),
              makeBlock(50, kOCRBlockText, "word", 0)->classHash());

    // The hash is a 32-bit value, also for confidences and levels far out of
    // range.
    EXPECT_LE(makeBlock(1e30f, kOCRBlockText, "word", INT32_MAX)->classHash(), UINT32_MAX);
    // Null text must hash as well, here together with the smallest level.
    EXPECT_LE(makeBlock(-1e30f, kOCRBlockText, nullptr, INT32_MIN)->classHash(), UINT32_MAX);
}

}  // namespace qd_ocr_recognized_block_test
