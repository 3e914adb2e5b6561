// Scripts whose words follow one another without blanks. Joining text
// across lines or runs needs to know them: between two words of such a
// script no blank goes in, while every other script separates words with one.
#pragma once

#include <string_view>

// Han, kana, Bopomofo, Hangul, Yi, Thai, Lao, Myanmar, Khmer, the CJK symbol
// blocks and the full- and half-width forms.
bool isWrittenWithoutBlanks(char32_t character);

// The code point of the UTF-8 character that starts `text` (0 for empty
// text, U+FFFD for a malformed or cut sequence) and its length in bytes.
char32_t firstCodePoint(std::string_view text, size_t* length = nullptr);

// True when characters of such scripts are more than a quarter of the
// characters of `text`: CJK text keeps its answer with a few Latin letters,
// while Cyrillic, Greek or accented Latin text never counts.
bool isMostlyWrittenWithoutBlanks(std::string_view text);
