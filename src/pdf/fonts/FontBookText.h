// The font book's two property lists as the program carries them: UTF-8 XML
// text, NUL-terminated, generated at build time from
// resources/QdPDFParser.bundle (FontBookText.cmake). The lengths leave out
// the terminator.
#pragma once

#include <cstddef>

extern const char kFontBookPlistText[];
extern const size_t kFontBookPlistTextLength;
extern const char kFontBookReplacePlistText[];
extern const size_t kFontBookReplacePlistTextLength;
