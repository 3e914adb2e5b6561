// Diagnostics and the allocation helpers that end the process when memory
// cannot be had.
#pragma once

#include <cstdint>
#include <cstdlib>

// Takes every diagnostic text of the engine; writes nothing.
void debugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Closes the diagnostic log file when one is open.
void closeDebugLogFile();

// Prints the message to the standard error stream and ends the process with
// exit status 1: the foundation's answer to exhausted or impossible memory.
[[noreturn]] void exitWithMessage(const char* message);

// A new heap block of count × size bytes that the caller frees with free();
// null for a count or size of 0. A negative or overflowing request prints
// "Bogus memory allocation size" and a failed allocation "Out of memory",
// each ending the process.
void* allocArrayOrExit(int64_t count, int64_t size);

// Resizes a block of `count` elements of `size` bytes (a fresh block when
// `block` is null; a count of 0 frees it and answers null), ending the process
// on an impossible size or exhausted memory like allocArrayOrExit. `maxCount`
// is the container's own bound on its element count.
void* reallocArrayOrExit(void* block, int64_t count, int64_t size, int64_t maxCount);
