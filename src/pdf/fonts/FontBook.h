// The font book: a catalogue of font faces with their Full, PostScript and
// Word names, and a list of installed fonts with the names of the fonts each
// replaces. Both are property lists carried inside the program, parsed once
// per process on the first lookup that needs them and only read afterwards,
// so the lookups run on any thread.
#pragma once

class QdString;

// The Full name of the first face (families and faces in byte order) whose
// Full, Word or PostScript name equals the name exactly: "ArialMT" and
// "Arial Regular" give "Arial", "arial" gives nothing. A subset tag (six
// capital letters and "+") in front of the name is passed over. A new string
// owned by the caller, or null for a null name, one of fewer than two
// characters, one containing "null" in any case, or an unknown name.
QdString* FontBook_FindStandardNameByFontName(const QdString* fontName);

// The installed font that replaces the named one ("CMBX12" gives "Bookman
// Old Style"): replacements in byte order, their names in list order; a
// name matches when it is the name itself, or when, lower-cased with its
// "_", "-", ",", "+" and "@" made blanks, it occurs in the lower-cased name
// or the lower-cased name occurs in it. A new string owned by the caller,
// or null under the same rules as FontBook_FindStandardNameByFontName.
QdString* FontBookReplace_FindReplaceNameByFontName(const QdString* fontName);
