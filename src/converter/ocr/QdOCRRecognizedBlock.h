// QdOCRRecognizedBlock: one item the recogniser found on a page image: a run
// of words, a ruling line or a picture, with everything the OCR page parser
// needs to make a run of it.
//
// Rectangles are in pixels of the recognised image, origin top left, y down.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"

class QdColor;
class QdString;

enum QdOCRBlockKind : int32_t {
    kOCRBlockOther = 0,
    kOCRBlockRulingLine = 1,
    kOCRBlockPicture = 2,
    kOCRBlockText = 3,
};

class QdOCRRecognizedBlock : public QdObject {
public:
    // Copies `utf8Text` (null leaves the block without text). A text block
    // with a text learns at once whether it holds CJK and needs word spaces.
    QdOCRRecognizedBlock(float confidence, int32_t kind, const char* utf8Text, int32_t level, QdRect box,
                         int32_t pageImageWidth, int32_t pageImageHeight);

    // A block with every field of this one and its own copy of the text; the
    // two colours are shared.
    QdObject* copy() const override;
    const char* className() const override;
    // Equal for blocks of equal text and level whose confidences agree to
    // four decimals.
    size_t classHash() const override;

    // Owned.
    QdString* text = nullptr;
    // As placed: for a word its left and width with its text line's top and
    // height; for a picture its region.
    QdRect box;
    // 0 to 100; 100 for pictures.
    float confidence = 0;
    // The engine's iterator level: 3 for words, 0 for pictures.
    int32_t level = 0;
    // A QdOCRBlockKind.
    int32_t kind = kOCRBlockOther;
    // The engine's block type number (9 for pictures).
    int32_t blockType = 0;
    bool hasCJK = false;
    bool needsSpaces = false;
    // In points.
    int32_t fontSize = 0;
    // Empty when none was recognised.
    char fontName[128] = {};
    // The language code the word was recognised with.
    char recognitionLanguage[128] = {};
    // Row metrics of the word's line; descenders as a positive depth.
    float rowHeight = 0;
    float descenders = 0;
    float ascenders = 0;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    bool isMonospace = false;
    bool isSerif = false;
    bool isSmallCaps = false;
    // Start and end of the word's baseline.
    int32_t baselineX1 = 0;
    int32_t baselineX2 = 0;
    int32_t baselineY1 = 0;
    int32_t baselineY2 = 0;
    // Size of the image the item was found in.
    int32_t pageImageWidth = 0;
    int32_t pageImageHeight = 0;
    // The word's own rectangle.
    QdRect wordBox;
    // Running numbers on the page of the layout block, the text line (not
    // reset per block) and the word (the item's identifier), with the
    // rectangles of the block and the line.
    int32_t blockIndex = 0;
    QdRect blockRect;
    int32_t lineIndex = 0;
    QdRect lineRect;
    int32_t wordIndex = 0;
    // Of a ruling line, in pixels.
    float thickness = 0;
    // Owned; null until measured.
    QdColor* blockBackgroundColor = nullptr;
    QdColor* blockTextColor = nullptr;
    // Width of a space in points, set by the page parser on first use.
    float spaceWidth = 0;

protected:
    ~QdOCRRecognizedBlock() override;
};
