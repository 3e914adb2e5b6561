// Repairs applied to each character a font decodes before its text reaches
// the page parser: known multi-value sequences folded, invalid values
// replaced, UTF-8 encoding that drops companions of CJK characters and
// non-characters, and a pass that leaves only well-formed, blank-separated
// UTF-8. Plain functions without state; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Folds {tab, CR, space, no-break space} to a space and {hyphen-minus, soft
// hyphen, hyphen} to a hyphen; a single lone surrogate, NUL or U+FFFF
// becomes U+FFFD. Other values and counts stay as they are.
void FixUnusualUnicodeMap(uint32_t* values, int32_t* count);

// Encodes the values as UTF-8 into `buffer` (no terminator written) and
// answers the bytes written, or 0 when nothing usable results: a leading
// byte-order mark, NUL, U+FFF0 to U+FFFF, lone low surrogates and, beside other
// values, CJK radicals and compatibility forms produce nothing; a high
// surrogate without its low half, a value above U+10FFFF or text beyond
// `capacity` makes the whole answer 0. A capacity of 4 bytes per value
// always suffices.
int32_t QdPdfUTF162UTF8(const uint32_t* values, int32_t count, char* buffer, int32_t capacity);

// Cleans NUL-terminated UTF-8 in place: tab, CR and LF become blanks, other
// control bytes go, and every byte that is not part of a well-formed UTF-8
// sequence is dropped.
void FixUnusualUTF8Text(char* text);

// The three repairs in order, as the page scanner applies them to one
// character's values, with room for text of any length. Nothing when the
// character is to be dropped; its text, possibly empty, otherwise.
std::optional<std::string> QdPdfDecodedTextToUTF8(const uint32_t* values, int32_t count);
