// File-system functions on wide (UTF-16) paths and UTF-8 paths.
//
// Wide paths reach the file system as UTF-8; a backslash in a path is read as
// a folder separator, as the engine builds paths with either.
#pragma once

#include <sys/types.h>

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

// The system's reason for a failed call, in English whatever the locale
// ("No space left on device").
std::string systemErrorText(int errorNumber);
// "message: reason", or the message alone for errorNumber 0.
std::string withSystemReason(const std::string& message, int errorNumber);

// This machine (or container) as run folders and reservations name it: 8 hex
// digits of its host name.
std::string runHostTag();

// Output names taken by a running conversion. A reservation is a small
// read-only file, made only where nothing exists yet (never through a link),
// that names the process and the host that made it; the finished output is
// renamed over it. Answers 0, or the errno of the failure (EEXIST: the name
// is taken).
int reserveFileName(const char* path);
// The process of this host that reserved the path; 0 when the path holds
// anything else (the finished output, a user's file, a link, another host's
// reservation).
pid_t fileNameReservationOwner(const char* path);
// Removes the path when it still holds this process's reservation, so that
// a failed run leaves nothing under the name and never touches the output
// or a file someone else put there.
void releaseFileNameReservation(const char* path);

// The file a run folder holds from its first moment to its last, naming the
// folder: only a folder that carries it is ever taken for a run's.
inline constexpr const char* kRunFolderMarkName = ".verdocta-run";

// Folders of a running process: "<folder>/.<name>.<process id>.<host>.<random>"
// (the host as 8 hex digits of the host name), always made new (never an
// existing one reused or emptied), readable by their user only, and marked
// with kRunFolderMarkName before anything else goes in. Answers the path,
// or "" with the errno in `error` (a folder whose mark could not be written
// is removed again).
std::string makeRunFolder(const std::string& folder, const std::string& name, int* error);
// Removes the mark of a run folder whose content is about to become an
// output of its own; answers 0 or the errno of the failure.
int unmarkRunFolder(const std::string& path);
// Removes the run folders in `folder` that this user's processes on this host
// left when they were killed (their process is gone), each with the name it
// had reserved beside it (reserveFileName). A folder counts only with its
// mark: one of that shape without it is a user's and stays. Of a marked
// folder only what a run writes goes: files and links, and folders a few
// levels deep once they are empty. Anything else there is left alone: run
// folders of live processes, and those of other hosts (machines or
// containers sharing the folder), whose processes cannot be asked.
void removeAbandonedRunFolders(const std::string& folder);

// A new empty file in the folder of `path` under a hidden name of this
// process ("<folder>/.<stem>-<process id>-<n>.part"), made where nothing
// exists yet with the permissions any new file of the folder gets: a
// writer fills it and renames it over `path` once complete, so that a
// failed write leaves neither a partial file nor a damaged earlier one.
// Answers "" when no file can be made.
std::string createFileBeside(const std::string& path, const std::string& stem);

// Writes the whole file to an open descriptor (a pipe, a device); answers 0
// or the errno of the read or write that failed.
int copyFileToDescriptor(const char* path, int targetFd);
