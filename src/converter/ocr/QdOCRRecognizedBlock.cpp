/*
 * Builds, copies, hashes and releases the recogniser's items. The constructor sets the identity of
 * an item and derives the two script flags from its text; the other fields are filled from outside
 * later. Copying therefore builds a block without text first and then carries each remaining field
 * over by hand. Text is held once per block, while colours are shared by reference count, and the
 * destructor gives back one reference of each.
 */
#include "converter/ocr/QdOCRRecognizedBlock.h"

#include <cmath>
#include <cstring>

#include "converter/ocr/QdOCRText.h"
#include "foundation/QdColor.h"
#include "foundation/QdString.h"

namespace {

// FNV-1a over the bytes of the text: equal texts hash equally.
uint32_t textHash(const QdString* text) {
    uint32_t hash = 2166136261u;
    if (!text) return hash;
    const char* bytes = text->UTF8String();
    for (int32_t i = 0; i < text->byteLength(); ++i) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed and would
        // change the upper bits of the hash.
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 16777619u;
    }
    return hash;
}

// The whole part of confidence × 10000; a confidence that is not a number
// or lies far outside 0..100 is held to the 32-bit range instead of making
// the conversion undefined.
uint32_t confidenceHashPart(float confidence) {
    double scaled = std::trunc(static_cast<double>(confidence) * 10000.0);
    // Only a value that is not a number differs from itself.
    if (!(scaled == scaled)) return 0;
    if (scaled > 2147483647.0) scaled = 2147483647.0;
    if (scaled < -2147483648.0) scaled = -2147483648.0;
    // The step through the signed type is needed because converting a negative double straight to
    // unsigned is undefined. A confidence of 87.5 gives 875000.
    return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}

}  // namespace

QdOCRRecognizedBlock::QdOCRRecognizedBlock(float confidence, int32_t kind, const char* utf8Text, int32_t level,
                                           QdRect box, int32_t pageImageWidth, int32_t pageImageHeight)
    : box(box),
      confidence(confidence),
      level(level),
      kind(kind),
      pageImageWidth(pageImageWidth),
      pageImageHeight(pageImageHeight) {
    if (utf8Text) text = (new QdString)->initWithBytes(static_cast<int32_t>(strlen(utf8Text)), utf8Text);
    // Ruling lines and pictures keep both flags false even when they carry a text.
    if (kind == kOCRBlockText && utf8Text) {
        hasCJK = containsCJK(utf8Text);
        needsSpaces = needsWordSpaces(utf8Text);
    }
}

QdOCRRecognizedBlock::~QdOCRRecognizedBlock() {
    qdRelease(text);
    qdRelease(blockBackgroundColor);
    qdRelease(blockTextColor);
}

QdObject* QdOCRRecognizedBlock::copy() const {
    // The null text keeps the constructor from deriving the script flags, which are copied below
    // as they stand. A field added to the class has to be added here too, or copies lose it.
    auto* block = new QdOCRRecognizedBlock(confidence, kind, nullptr, level, box, pageImageWidth, pageImageHeight);
    block->tag = tag;
    if (text) block->text = static_cast<QdString*>(text->copy());
    block->blockType = blockType;
    block->hasCJK = hasCJK;
    block->needsSpaces = needsSpaces;
    block->fontSize = fontSize;
    memcpy(block->fontName, fontName, sizeof(fontName));
    memcpy(block->recognitionLanguage, recognitionLanguage, sizeof(recognitionLanguage));
    block->rowHeight = rowHeight;
    block->descenders = descenders;
    block->ascenders = ascenders;
    block->isBold = isBold;
    block->isItalic = isItalic;
    block->isUnderlined = isUnderlined;
    block->isMonospace = isMonospace;
    block->isSerif = isSerif;
    block->isSmallCaps = isSmallCaps;
    block->baselineX1 = baselineX1;
    block->baselineX2 = baselineX2;
    block->baselineY1 = baselineY1;
    block->baselineY2 = baselineY2;
    block->wordBox = wordBox;
    block->blockIndex = blockIndex;
    block->blockRect = blockRect;
    block->lineIndex = lineIndex;
    block->lineRect = lineRect;
    block->wordIndex = wordIndex;
    block->thickness = thickness;
    // Each block releases its colours in its destructor, so the copy needs references of its own.
    block->blockBackgroundColor = qdRetain(blockBackgroundColor);
    block->blockTextColor = qdRetain(blockTextColor);
    block->spaceWidth = spaceWidth;
    return block;
}

const char* QdOCRRecognizedBlock::className() const {
    return "QdOCRRecognizedBlock";
}

size_t QdOCRRecognizedBlock::classHash() const {
    // The arithmetic is unsigned and wraps at 32 bits by design of the type, so overflow is well
    // defined.
    uint32_t hash = confidenceHashPart(confidence) * 11813u + static_cast<uint32_t>(level) + textHash(text) * 13411u;
    return hash;
}
