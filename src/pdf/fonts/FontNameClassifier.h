// Reading a font's style from its name ("Arial-BoldMT", "HiraginoSans-W7",
// "CMBX10"): seven keyword classifiers, and the trimming of style words that
// leaves the family name to compare with installed fonts. No state; safe on
// any thread.
#pragma once

#include <string>

class QdString;

// Each answers whether one of its keywords occurs anywhere in the name,
// compared after ASCII lower-casing, as bytes (so "cond" matches
// "MyriadPro-CondIt"). A null or empty name gives false.
bool FontName_IsBold(const QdString* fontName);
bool FontName_IsItalic(const QdString* fontName);
bool FontName_IsMonospace(const QdString* fontName);
bool FontName_IsNarrow(const QdString* fontName);
bool FontName_IsSerif(const QdString* fontName);
bool FontName_IsAllCaps(const QdString* fontName);
bool FontName_IsHeavyDisplay(const QdString* fontName);

// The name with "_", "-", ",", "+" and "@" made blanks, the style words
// removed in a fixed order (" Bold", " Italic", " MT", "粗体", ...; also
// inside longer words, case-sensitively) and white space trimmed at both
// ends: "Times New Roman" gives "Times", "Segoe UI Bold" gives "Segoe".
std::u16string TrimFontNameStyle(std::u16string fontName);
