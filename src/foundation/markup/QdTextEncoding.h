// Encodings named by their usual names ("windows-1252", "UTF-8", "shift_jis")
// and the conversion of text between them and UTF-16. Code pages convert
// through iconv; UTF-8, UTF-16 and UTF-32 convert here.
#pragma once

#include <string>
#include <string_view>

// The code page of the system's "ANSI" encoding, whatever the locale.
constexpr int kAnsiCodePage = 1252;
constexpr int kUtf8CodePage = 65001;

// The code page of an encoding name, compared without ASCII case ("UTF-32"
// is little-endian). The empty name, a name not in the table and a code page
// that iconv cannot convert give the ANSI code page.
int encodingCodePage(std::u16string_view name);

// Whether the encoding is UTF-16 or UTF-32, whose text is no bytes of ASCII.
bool isWideUnicodeEncoding(std::u16string_view name);

// Bytes in the named encoding as UTF-16. Bytes that are not valid in the
// encoding become U+FFFD; nothing is rejected.
std::u16string convertToUtf16(std::u16string_view encoding, std::string_view bytes);

// UTF-16 as bytes in the named encoding. A character that the encoding
// cannot hold is written as "?"; `lost` is set when that happened in a code
// page that tells: every one but the ISO-2022, HZ, GB18030, ISCII, UTF-7
// and UTF-8 pages.
std::string convertFromUtf16(std::u16string_view encoding, std::u16string_view text, bool* lost);
