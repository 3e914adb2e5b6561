// Scripts whose words follow one another without blanks, and the direction
// scripts set their letters in. Joining text across lines or runs needs to
// know them: between two words of such a script no blank goes in, while
// every other script separates words with one; and text of a right-to-left
// script is read from the right end of what the page shows.
#pragma once

#include <string>
#include <string_view>

// Han, kana, Bopomofo, Hangul, Yi, Thai, Lao, Myanmar, Khmer, the CJK symbol
// blocks and the full- and half-width forms.
bool isWrittenWithoutBlanks(char32_t character);
// Hangul: jamo, compatibility jamo, syllables and their half-width forms.
// Korean is written without blanks inside words but broken only at blanks.
bool isHangul(char32_t character);
// A Hangul syllable, as Korean words are made of; letters (jamo) alone are
// set apart, as in the cells of a chart.
bool isHangulSyllable(char32_t character);
// Latin letters and digits in their full-width forms. CJK text sets them
// among its own characters; a Chinese paper sets its English title in them,
// a blank between each two words.
bool isFullWidthLatin(char32_t character);

// The code point of the UTF-8 character that starts `text` (0 for empty
// text, U+FFFD for a malformed or cut sequence) and its length in bytes.
char32_t firstCodePoint(std::string_view text, size_t* length = nullptr);

// True when characters of such scripts are more than a quarter of the
// characters of `text`: CJK text keeps its answer with a few Latin letters,
// while Cyrillic, Greek or accented Latin text never counts.
bool isMostlyWrittenWithoutBlanks(std::string_view text);

// Which way a piece of text reads: its letters mostly of a right-to-left
// script (Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation forms)
// or of any other script; digits alone read left to right inside either;
// blanks, punctuation and symbols take the direction around them.
enum class QdTextDirection { Neutral, LeftToRight, RightToLeft, Digits };

// The direction of the text by its letters, the marks of right-to-left
// scripts counting with their letters; Digits without letters, Neutral
// without digits either.
QdTextDirection directionOfText(std::string_view text);

// True when the text holds characters and every one is a combining mark:
// a vowel sign or accent set over the letter before it.
bool isOnlyCombiningMarks(std::string_view text);

// The text read backwards, as blanks, signs and digits between right-to-left
// words are when the page shows them left to right: its characters in the
// opposite order, each bracket and quotation mark turned to face the other
// way.
std::string readBackwards(std::string_view text);
