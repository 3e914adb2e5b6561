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

bool fileExistsW(const char16_t* path, bool* isDirectory = nullptr);
bool isDirectoryW(const char16_t* path);
// Creates every missing folder of the path.
bool createDirectoryPath(const char16_t* path);
bool ensureDirectory(const char16_t* path);
// Removes a folder tree without following symbolic links; 0 on success.
int32_t qd_removeDirW(const char16_t* path);
bool deleteFileOrDirectoryW(const char16_t* path);
// Copies a file; false when either file cannot be opened or a read or write fails.
bool copyFileW(const char16_t* source, const char16_t* target);
FILE* fopenUTF8(const char* path, const char* mode);
// The part of a wide path after its last separator.
const char16_t* fileNameFromWidePath(const char16_t* path);
