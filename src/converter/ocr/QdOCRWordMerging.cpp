/*
 * Grows a run of words by folding one following word at a time into the candidate block. The merge
 * mode and line height give a distance, canMerge tests the pair without changing either, and only
 * then are text, flags and boxes updated. Because the word's text is appended at the end, words
 * have to be passed in reading order.
 */
#include "converter/ocr/QdOCRWordMerging.h"

#include <algorithm>
#include <cmath>

#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "converter/ocr/QdOCRText.h"
#include "foundation/QdColor.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdString.h"

namespace {

// Colour components further apart than this keep two words apart.
constexpr float kMaxComponentDifference = 0.3f;

bool similarColors(const QdColor* a, const QdColor* b) {
    // A missing colour on either side blocks the merge, and components are compared only within
    // one kind, where they mean the same thing.
    if (!a || !b || a->kind != b->kind) return false;
    const float first[8] = {a->red,        a->green,      a->blue,       a->alpha,
                            a->further[0], a->further[1], a->further[2], a->further[3]};
    const float second[8] = {b->red,        b->green,      b->blue,       b->alpha,
                             b->further[0], b->further[1], b->further[2], b->further[3]};
    for (int32_t i = 0; i < 8; ++i) {
        // Written so that a component that is not a number never passes.
        if (!(std::fabs(first[i] - second[i]) <= kMaxComponentDifference)) return false;
    }
    return true;
}

QdRect widenedHorizontally(QdRect rect, float distance) {
    // Moving x left by the distance takes twice that in width to reach as far right: x 100, width
    // 40, distance 10 covers 90 to 150.
    QdRect wide{rect.x - distance, rect.y, rect.width + 2 * distance, rect.height};
    wide.width = std::max(wide.width, 0.0f);
    wide.height = std::max(wide.height, 0.0f);
    return wide;
}

bool canMerge(const QdOCRRecognizedBlock* candidate, const QdOCRRecognizedBlock* block, float distance,
              const QdOCRLineStyle& lineStyle) {
    if (!candidate || !block) return false;
    if (block->kind != kOCRBlockText || candidate->kind != kOCRBlockText) return false;
    // A signed difference: a following word of any larger size passes.
    if (candidate->fontSize - block->fontSize >= 2) return false;
    // Only the candidate is held against the line's style; the block's own flags are not looked
    // at.
    if (candidate->isBold != lineStyle.bold || candidate->isItalic != lineStyle.italic ||
        candidate->isUnderlined != lineStyle.underlined)
        return false;
    if (!similarColors(candidate->blockTextColor, block->blockTextColor)) return false;
    return rectsIntersect(candidate->wordBox, widenedHorizontally(block->wordBox, distance));
}

}  // namespace

float ocrMergeDistance(int32_t mergeMode, float lineHeight) {
    switch (mergeMode) {
        case 1:
            return 0.5f * lineHeight;
        case 2:
            return lineHeight;
        case 3:
            return 2 * lineHeight;
        case 4:
            return 3 * lineHeight;
        case 5:
            return 4 * lineHeight;
        default:
            // Zero is just a distance to canMerge, which then tests the block's box unwidened.
            return 0;
    }
}

bool mergeWordBlock(QdOCRRecognizedBlock* candidate, const QdOCRRecognizedBlock* block, float distance,
                    const QdOCRLineStyle& lineStyle) {
    if (!canMerge(candidate, block, distance, lineStyle)) return false;
    if (!candidate->text) candidate->text = new QdString;
    // Uses the flags from before the merge, so it must precede their update below. "Hello" and "中"
    // become "Hello 中", since the first needs spaces; "中" and "文" join directly.
    if (candidate->needsSpaces || block->needsSpaces) candidate->text->appendBytes(" ", 1);
    if (block->text) candidate->text->appendBytes(block->text->UTF8String(), block->text->byteLength());
    // The flags describe the text, which now holds both words.
    const char* merged = candidate->text->UTF8String();
    candidate->hasCJK = containsCJK(merged);
    candidate->needsSpaces = needsWordSpaces(merged);
    // The grown word box is what the next word is tested against, so a run can reach on word by
    // word.
    candidate->wordBox = rectUnion(candidate->wordBox, block->wordBox);
    candidate->box = rectUnion(candidate->box, block->box);
    return true;
}
