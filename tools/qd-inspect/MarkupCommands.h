// The markup subcommand: what the markup document of the settings file reads
// from a file.
#pragma once

#include <span>

// markup FILE [--save OUT]: line 1
//   markup<TAB>wellformed=0|1<TAB>elements=N<TAB>encoding=NAME<TAB>flags=0xHH
// (NAME the encoding the text was read in, windows-1252 for the ANSI code
// page; the flags those of the file's byte-order mark), then one line per
// element in document order: its level, its name as written and its text
// (getElementData), with backslash, tab, CR and LF written \\, \t, \r, \n.
// --save writes the text back to OUT with the document's flags.
int inspectMarkup(std::span<char*> arguments);
