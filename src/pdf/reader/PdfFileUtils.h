// The reader's file helpers: home folder, paths, line reading, opening.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "pdf/reader/PdfByteString.h"

// $HOME, else ".".
PdfByteString homeFolder();
// Appends "/" and the name; no other processing.
PdfByteString& appendToPath(PdfByteString& path, const char* name);
// The text before the last "/"; without one, before the last backslash;
// without either, up to and including the last ":"; else empty.
PdfByteString folderOfPath(const char* path);
// Replaces a relative path by the absolute one (the current folder joined,
// "." and ".." folded); empty when the current folder cannot be had.
void makePathAbsolute(PdfByteString& path);
// One line with its end (LF, CR or CR LF) into the buffer, NUL-terminated;
// null at the end of the file with nothing read, or for a size of 1 or less.
char* readFileLine(char* buffer, int size, FILE* file);
// Null when the path is not valid UTF-8 or the open fails.
FILE* openFileUtf8(const char* path, const char* mode);
// Null, with a report, when the file cannot be opened.
FILE* openFileWithFallback(const char* path, const char* mode);
// Nothing for a lead byte that cannot start a sequence or a sequence cut off
// by the end of the text.
std::optional<std::u16string> utf8ToWideString(const char* text);
