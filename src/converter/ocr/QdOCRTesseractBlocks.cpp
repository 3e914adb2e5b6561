// The walk over the engine's results that makes the blocks of a page, and
// the analyses that QdOCRTesseract runs on its own images.
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "converter/ocr/QdOCRImageAnalysis.h"
#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "converter/ocr/QdOCRTesseract.h"
#include "converter/ocr/QdOCRWordMerging.h"
#include "foundation/QdArray.h"

namespace {

using tesseract::PageIterator;
using tesseract::PageIteratorLevel;
using tesseract::ResultIterator;

// Turns the engine's corner coordinates into origin and size: corners 10, 20 and 110, 50 give x
// 10, y 20, width 100, height 30. Without a box at that level the result is the empty rectangle.
QdRect boxAt(const PageIterator* iterator, PageIteratorLevel level) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!iterator->BoundingBox(level, &left, &top, &right, &bottom)) return {};
    return {float(left), float(top), float(right - left), float(bottom - top)};
}

// Tables, vertical text and inline equations count as text; a displayed equation (PT_EQUATION)
// does not and ends as kOCRBlockOther. The answer decides both a block's kind and whether its line
// gets a style.
bool isTextBlockType(int32_t type) {
    switch (type) {
        case tesseract::PT_FLOWING_TEXT:
        case tesseract::PT_HEADING_TEXT:
        case tesseract::PT_PULLOUT_TEXT:
        case tesseract::PT_INLINE_EQUATION:
        case tesseract::PT_TABLE:
        case tesseract::PT_VERTICAL_TEXT:
        case tesseract::PT_CAPTION_TEXT:
            return true;
        default:
            return false;
    }
}

int32_t kindOfBlockType(int32_t type) {
    if (isTextBlockType(type)) return kOCRBlockText;
    switch (type) {
        case tesseract::PT_HORZ_LINE:
        case tesseract::PT_VERT_LINE:
            return kOCRBlockRulingLine;
        case tesseract::PT_FLOWING_IMAGE:
        case tesseract::PT_HEADING_IMAGE:
        case tesseract::PT_PULLOUT_IMAGE:
            return kOCRBlockPicture;
        default:
            return kOCRBlockOther;
    }
}

// The word's text without white space at either end; empty when the engine
// gave none.
std::string wordText(const ResultIterator* iterator) {
    // The engine allocates this string with new[] and leaves it to the caller, hence delete[] once
    // it is copied.
    char* raw = iterator->GetUTF8Text(tesseract::RIL_WORD);
    std::string text = raw ? raw : "";
    delete[] raw;
    // The casts below matter for UTF-8: where char is signed, bytes above 127 are negative, and
    // isspace is undefined for such values. Text of white space alone shrinks to an empty string.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The style of a line, read at its first word: the engine's italic,
// underline and font classes, and bold measured on the page.
QdOCRLineStyle lineStyleAt(const ResultIterator* iterator, int32_t blockType, Pix* image, QdRect lineRect) {
    QdOCRLineStyle style{};
    if (!isTextBlockType(blockType)) return style;
    bool bold = false;
    int pointSize = 0;
    int fontId = 0;
    // The engine's own bold flag, point size and font id are received here and dropped; bold comes
    // from the stroke width over the whole line instead.
    iterator->WordFontAttributes(&bold, &style.italic, &style.underlined, &style.monospace, &style.serif,
                                 &style.smallCaps, &pointSize, &fontId);
    style.bold = isBoldByStrokeWidth(image, lineRect);
    return style;
}

// Overwrites the flags makeWordBlock read for the single word, so that all blocks of a line carry
// the line's style.
void copyStyle(QdOCRRecognizedBlock* block, const QdOCRLineStyle& style) {
    block->isBold = style.bold;
    block->isItalic = style.italic;
    block->isUnderlined = style.underlined;
    block->isMonospace = style.monospace;
    block->isSerif = style.serif;
    block->isSmallCaps = style.smallCaps;
}

// A null text leaves the field as it was; a longer one is cut to 127 bytes and still terminated.
void copyText(char (&field)[128], const char* text) {
    if (text) std::snprintf(field, sizeof field, "%s", text);
}

}  // namespace

// Makes the block of the word under the iterator without moving it. The caller owns the block and
// fills in what depends on the line: indices, line and block rectangles, style.
QdOCRRecognizedBlock* QdOCRTesseract::makeWordBlock(ResultIterator* iterator, QdRect lineRect, int32_t imageWidth,
                                                    int32_t imageHeight) {
    const float confidence = iterator->Confidence(tesseract::RIL_WORD);
    // Written as a negation so that a NaN confidence is refused along with zero and below.
    if (!(confidence > 0)) return nullptr;
    const QdRect word = boxAt(iterator, tesseract::RIL_WORD);
    const std::string text = wordText(iterator);
    const int32_t blockType = iterator->BlockType();
    // The box takes its horizontal extent from the word and its vertical extent from the line, so
    // words of one line share top and height: a word at y 105, 12 high, in a line at y 100, 20
    // high, gets y 100 and height 20. The word's own rectangle stays in wordBox.
    auto* block = new QdOCRRecognizedBlock(confidence, kindOfBlockType(blockType),
                                           text.empty() ? nullptr : text.c_str(), tesseract::RIL_WORD,
                                           {word.x, lineRect.y, word.width, lineRect.height}, imageWidth, imageHeight);
    block->blockType = blockType;
    block->wordBox = word;

    int pointSize = 0;
    int fontId = 0;
    copyText(block->fontName,
             iterator->WordFontAttributes(&block->isBold, &block->isItalic, &block->isUnderlined, &block->isMonospace,
                                          &block->isSerif, &block->isSmallCaps, &pointSize, &fontId));
    copyText(block->recognitionLanguage, iterator->WordRecognitionLanguage());
    float descenders = 0;
    iterator->RowAttributes(&block->rowHeight, &descenders, &block->ascenders);
    // The engine measures descenders as a negative offset from the baseline; the block keeps the
    // depth as a positive number, 4 for -4.
    block->descenders = -descenders;

    // Without a size from the engine the row's height stands for it.
    float size = pointSize > 0 ? float(pointSize) : block->rowHeight * 72.0f / float(resolution > 0 ? resolution : 300);
    // A row 50 pixels high at 300 dpi gives 50 * 72 / 300 = 12 points; with CJK text that becomes
    // floor(11.4) = 11. The next step keeps very small rows from rounding to size 0.
    if (block->hasCJK) size = std::floor(size * 0.95f);
    block->fontSize = std::max(1, int32_t(std::lround(size)));

    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    iterator->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2);
    block->baselineX1 = x1;
    block->baselineX2 = x2;
    block->baselineY1 = y1;
    block->baselineY2 = y2;
    if (blockType == tesseract::PT_HORZ_LINE) block->thickness = word.height;
    if (blockType == tesseract::PT_VERT_LINE) block->thickness = word.width;
    return block;
}

// One iterator walks the page in three nested loops: blocks, their lines, their words. Each inner
// loop stops on its last element without stepping over it, so the loop outside can still ask where
// it stands and choose the next step. All three indices run through the whole page and are never
// reset.
QdArray* QdOCRTesseract::collectBlocks() {
    if (!api_) return nullptr;
    auto* blocks = new QdArray;
    ResultIterator* iterator = api_->GetIterator();
    if (!iterator) return blocks;
    if (iterator->Empty(tesseract::RIL_WORD)) {
        delete iterator;
        return blocks;
    }
    Pix* image = inputImage();
    int32_t blockIndex = 0;
    int32_t lineIndex = 0;
    int32_t wordIndex = 0;
    bool more = true;
    while (more) {
        const QdRect blockRect = boxAt(iterator, tesseract::RIL_BLOCK);
        const int32_t blockType = iterator->BlockType();
        bool lastLineOfBlock = false;
        while (more && !lastLineOfBlock) {
            const QdRect lineRect = boxAt(iterator, tesseract::RIL_TEXTLINE);
            const float lineLeft = lineRect.x;
            const float lineRight = std::max(lineRect.x, lineRect.x + lineRect.width);
            const QdOCRLineStyle style = lineStyleAt(iterator, blockType, image, lineRect);
            const float distance = ocrMergeDistance(mergeMode, lineRect.height);
            // A word without a block does not advance wordIndex, so the test against firstWord
            // finds the first word kept on the line, even when earlier ones were refused.
            const int32_t firstWord = wordIndex;
            // Only words of this line merge.
            const int32_t firstEntry = blocks->count();
            QdOCRRecognizedBlock* candidate = nullptr;
            while (true) {
                // Read before the iterator moves: it decides both the stretch to the line's right
                // edge and the end of the loop.
                const bool lastWord = iterator->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD);
                if (QdOCRRecognizedBlock* block =
                        makeWordBlock(iterator, lineRect, engineImageWidth, engineImageHeight)) {
                    estimateColors(block, image);
                    lineThickness(block, image);
                    block->blockIndex = blockIndex;
                    block->lineIndex = lineIndex;
                    block->wordIndex = wordIndex;
                    block->lineRect = lineRect;
                    block->blockRect = blockRect;
                    if (block->kind == kOCRBlockText) {
                        if (wordIndex == firstWord) {
                            block->box.x = lineLeft;
                            block->wordBox.x = lineLeft;
                        } else if (lastWord) {
                            // The last word reaches the line's right edge.
                            const float gap = lineRight - std::max(block->box.x, block->box.x + block->box.width);
                            // With the line ending at 500 and the word at 480, both widths grow by
                            // 20; a word already reaching the edge stays as it is.
                            if (gap > 0) {
                                block->box.width += gap;
                                block->wordBox.width += gap;
                            }
                        }
                    }
                    copyStyle(block, style);
                    // A merged word lives on inside the candidate and its own block goes. It still
                    // uses up a wordIndex, so the indices of the remaining blocks can have gaps.
                    if (mergeMode != 0 && candidate && mergeWordBlock(candidate, block, distance, style)) {
                        block->release();
                    } else {
                        blocks->addObject(block);
                        block->release();
                    }
                    ++wordIndex;
                }
                if (lastWord) break;
                // The last entry may itself be a merged run, which lets a run grow word by word.
                // While the line has added no entry the last one belongs to an earlier line, so
                // there is no candidate.
                candidate = blocks->count() > firstEntry
                                ? static_cast<QdOCRRecognizedBlock*>(blocks->objectAtIndex(blocks->count() - 1))
                                : nullptr;
                if (!iterator->Next(tesseract::RIL_WORD)) {
                    more = false;
                    break;
                }
            }
            ++lineIndex;
            if (!more) break;
            // The iterator still stands in the finished line here; after a step the question would
            // be about the next line.
            lastLineOfBlock = iterator->IsAtFinalElement(tesseract::RIL_BLOCK, tesseract::RIL_TEXTLINE);
            if (lastLineOfBlock) {
                ++blockIndex;
                more = iterator->Next(tesseract::RIL_BLOCK);
            } else {
                more = iterator->Next(tesseract::RIL_TEXTLINE);
            }
        }
    }
    delete iterator;
    return blocks;
}

std::vector<QdRect> QdOCRTesseract::textLineRectangles() {
    std::vector<QdRect> lines;
    if (!api_) return lines;
    // Asks for text lines only, and for their boxes without images or block and paragraph numbers.
    // The box array is the caller's to destroy.
    Boxa* boxes = api_->GetComponentImages(tesseract::RIL_TEXTLINE, true, false, 0, nullptr, nullptr, nullptr);
    if (!boxes) return lines;
    for (l_int32 i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &width, &height) != 0) continue;
        // One pixel on each side moves the origin by 1 and adds 2 to the size: 10, 20, 100, 30
        // becomes 9, 19, 102, 32.
        lines.push_back({float(x - 1), float(y - 1), float(std::max(0, width + 2)), float(std::max(0, height + 2))});
    }
    boxaDestroy(&boxes);
    return lines;
}

// Gathers the line rectangles as a mask and leaves the search on the 1-bit image to the free
// function of the same name; the :: is needed because this member hides it.
QdArray* QdOCRTesseract::detectPictureRegions(int32_t firstId) {
    Pix* thresholded = thresholdedImage();
    if (!thresholded) return nullptr;
    std::vector<QdRect> lines;
    PageIterator* iterator = api_->GetIterator();
    // Tells a page without any layout result from one whose layout has no lines; the line list is
    // empty in both cases.
    const bool haveLayout = iterator != nullptr;
    if (iterator && !iterator->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            // The engine gives a picture it found as a line of its own, and
            // no word: masked, the picture would be lost.
            if (kindOfBlockType(iterator->BlockType()) != kOCRBlockPicture) {
                lines.push_back(boxAt(iterator, tesseract::RIL_TEXTLINE));
            }
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    delete iterator;
    QdArray* pictures = ::detectPictureRegions(thresholded, lines, haveLayout, resolution, engineImageWidth,
                                               engineImageHeight, firstId);
    pixDestroy(&thresholded);
    return pictures;
}

// Cuts from the image the engine holds now, so it must run before setImage brings the next page.
// That image belongs to the engine and is not destroyed here.
bool QdOCRTesseract::saveBlockImage(const QdOCRRecognizedBlock* block, QdArray* blocks, const char* path) {
    return ::saveBlockImage(inputImage(), block, blocks, path);
}
