// The data tables of the markup document.
#pragma once

#include <span>

// A named character reference of HTML 4.01.
struct QdNamedCharacter {
    const char* name;
    char32_t character;
};

// The 252 named character references of HTML 4.01 and "apos".
extern const std::span<const QdNamedCharacter> kHtmlNamedCharacters;

// A code page and its usual names, in lower case, separated by spaces.
struct QdEncodingNames {
    int codePage;
    const char* names;
};

// The names of the code pages that markup files declare.
extern const std::span<const QdEncodingNames> kEncodingNames;
