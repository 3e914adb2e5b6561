// UTF-8 checks and conversions, safe file names and small text helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// High byte 1 when every byte is ASCII, low byte 1 when the bytes form
// complete UTF-8 sequences. A null text counts as empty.
uint16_t checkUTF8(const char* text);
// The text as UTF-16 in a new zeroed block freed with free(); null for null
// and for any ill-formed UTF-8 (an invalid lead or continuation byte, a
// sequence cut short, an overlong form, a surrogate or a code point above
// U+10FFFF).
char16_t* Utf8ToWide(const char* text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD. Null gives "".
std::string utf8FromUtf16(const char16_t* text, size_t length);
std::string utf8FromUtf16(const char16_t* text);
// UTF-8 to UTF-16; every ill-formed or cut-short sequence becomes one U+FFFD
// per maximal invalid part. Null gives an empty text.
std::u16string utf16FromUtf8(const char* text, size_t length);
std::u16string utf16FromUtf8(const char* text);
// Units before the terminator; 0 for null.
size_t wideLength(const char16_t* text);

// UTF-8 of the text that keeps to one tab-separated field of one line:
// backslash, tab, CR and LF written as \\\\, \\t, \\r and \\n.
std::string escapedLineField(std::u16string_view text);
// The length of the longest start of the `length` bytes of `text` that is at
// most `limit` bytes and does not end inside a UTF-8 sequence.
size_t utf8PrefixLength(const char* text, size_t length, size_t limit);
// That start of the text as a string.
std::string utf8Prefix(const std::string& text, size_t limit);

// A file name made from the path's last component, with every byte that a
// file name may not hold turned into "_".
void safeFileNameFromPath(const char* path, char* buffer, size_t size);
// The first place of the needle in the haystack, letters compared without
// case; the haystack for an empty needle; null when absent or either is null.
const char* findStringIgnoringCase(const char* haystack, const char* needle);
// 4 spaces per level, in a new block freed with free().
char* indentString(int32_t level);
