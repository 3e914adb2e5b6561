// File-system functions on wide (UTF-16) paths and UTF-8 paths.
//
// Wide paths reach the file system as UTF-8; a backslash in a path is read as
// a folder separator, as the engine builds paths with either.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The path as the file system takes it: UTF-8, backslashes turned into "/".
std::string fileSystemPath(const char16_t* widePath);

// True when something (a dangling symbolic link included) exists at the path;
// through the flag: true for a directory, false for a regular file, unchanged
// otherwise.
bool fileExistsW(const char16_t* path, bool* isDirectory = nullptr);
// True for a directory or a character device.
bool isDirectoryW(const char16_t* path);
// Creates every missing folder of the path; true when the path is a
// directory at the end.
bool createDirectoryPath(const char16_t* path);
bool ensureDirectory(const char16_t* path);
// Removes a folder tree without following symbolic links (a link is removed
// as a link); 0 on success, -1 or the failing inner result otherwise, and -1
// for a tree deeper than 256 levels.
int32_t qd_removeDirW(const char16_t* path);
// True when nothing is left at the path.
bool deleteFileOrDirectoryW(const char16_t* path);
// Copies a file; false (and no target left behind) when either file cannot
// be opened or a read or write fails, and false for a copy onto itself.
bool copyFileW(const char16_t* source, const char16_t* target);
// Null when either text is not well-formed UTF-8 or the open fails.
FILE* fopenUTF8(const char* path, const char* mode);
// The part of a wide path after its last "/" or "\\".
const char16_t* fileNameFromWidePath(const char16_t* path);
