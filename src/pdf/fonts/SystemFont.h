// Installed fonts as the rest of the engine asks about them: is a font
// installed, under which name, and how wide is a text set in it. The answers
// come from the process's InstalledFontDirectory (fontconfig's fonts, with
// the Windows families their metric-compatible stand-ins serve) and from
// FreeType advances. Safe on any thread.
#pragma once

class QdString;

// InstalledFontDirectory::findFullName on the process's directory: a new
// string owned by the caller, or null.
QdString* SystemFont_FindFullNameForFontName(const QdString* fontName, bool exactOnly);

// Whether SystemFont_FindFullNameForFontName finds a font.
bool SystemFont_IsFontNameExist(const QdString* fontName, bool exactOnly);

// The advance width in points of the text set in the named font at the size
// in points, bold asking for the bold face and italic for the italic one. The
// size counts in hundredths of a point (a size of 12.345 measures as 12.34);
// a size too large for that count is taken as the largest it holds. 0 for a
// size below 1 (or not a number), a null or empty text or font name, or a
// font that cannot be read.
float SystemFont_GetFontWidthForString(const QdString* fontName, float size, bool bold, bool italic,
                                       const QdString* text);
