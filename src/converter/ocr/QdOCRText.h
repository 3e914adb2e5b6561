// Text functions of recognised words: what a word's script asks of the
// page (CJK fonts, spaces between words) and the font a word gets when the
// engine named none.
#pragma once

#include <cstdint>

class QdOCRRecognizedBlock;

// Font classes of the default-font table.
enum QdOCRFontClass : int32_t {
    kOCRFontClassOther = 0,
    kOCRFontClassSerif = 1,
    kOCRFontClassMonospace = 2,
};

struct QdOCRFontClassFont {
    const char* language;
    int32_t fontClass;
    const char* fontName;
};

// Language by language, monospace, serif and other within a language.
extern const QdOCRFontClassFont fontClassFonts[24];

// True when the UTF-8 text holds a Han, kana or Hangul syllable code point;
// false for null text.
bool containsCJK(const char* utf8);

// True when words of this text are separated by blanks: Hangul, or Latin or
// Cyrillic letters unless they stand inside CJK text without blanks. False
// for null or empty text and for digits and punctuation alone.
bool needsWordSpaces(const char* utf8);

// The block's font name; when the engine gave none, the default of the
// block's font class for its recognition language. A default that is not
// specific to the language is stored in the block's fontName.
const char* defaultFontName(QdOCRRecognizedBlock* block);
