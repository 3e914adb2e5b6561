// Crash dumps: when the process dies of a fault (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE) or an abort, a text file crash_YYYYMMDD_HHMMSS.dmp (local time) in
// the current folder tells what happened and where, and standard error says
// where the file is. The process still dies by the same signal.
#pragma once

#include <stdint.h>

// Installs the handlers for the whole process. The calling thread gets an
// alternate signal stack, so that a stack overflow there still leaves a
// dump; other threads run the handler on their own stacks. Call it first in
// main. Calling it again refreshes the local time offset.
void installCrashDumpHandlers();

// The largest name `formatCrashDumpName` writes, with its terminating NUL.
inline constexpr int kCrashDumpNameCapacity = 40;

// Writes "crash_%04d%02d%02d_%02d%02d%02d.dmp" for `localSeconds`, the local
// time as seconds since 1970-01-01 00:00:00 (the UTC seconds plus the local
// offset), into `name`. Async-signal-safe: it does the calendar arithmetic
// itself, as the C library's time conversions may lock or allocate.
void formatCrashDumpName(int64_t localSeconds, char (&name)[kCrashDumpNameCapacity]);
