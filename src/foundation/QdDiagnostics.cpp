/*
 * Ends the process on impossible or failed memory requests, so callers of the two allocation
 * helpers need no failure test: a null result only ever means that nothing was asked for.
 */
#include "foundation/QdDiagnostics.h"

#include <climits>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// Nothing opens a log file in this build; the handle exists so that closing
// is well defined.
FILE* logFile = nullptr;

}  // namespace

void debugLog(const char*, ...) {}

void closeDebugLogFile() {
    std::lock_guard<std::mutex> lock(logMutex());
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
}

void exitWithMessage(const char* message) {
    fputs(message, stderr);
    exit(1);
}

void* allocArrayOrExit(int64_t count, int64_t size) {
    if (count == 0 || size == 0) return nullptr;
    // Dividing avoids overflowing the product: with size 16 the quotient is 134217727, so that
    // count is refused and 134217726 passes. A size above INT32_MAX gives a quotient of 0, which
    // refuses any count.
    if (count < 0 || size < 0 || count >= INT32_MAX / size) exitWithMessage("Bogus memory allocation size\n");
    void* block = malloc(static_cast<size_t>(count * size));
    if (!block) exitWithMessage("Out of memory\n");
    return block;
}

void* reallocArrayOrExit(void* block, int64_t count, int64_t size, int64_t maxCount) {
    if (count > maxCount) exitWithMessage("Bogus memory allocation size\n");
    if (count < 0 || size <= 0 || count > INT64_MAX / size) exitWithMessage("Invalid memory allocation size\n");
    // Handled before realloc, which may answer null for zero bytes and would then pass for
    // exhausted memory.
    if (count == 0) {
        free(block);
        return nullptr;
    }
    void* resized = realloc(block, static_cast<size_t>(count * size));
    if (!resized) exitWithMessage("Out of memory\n");
    return resized;
}
