// verdocta-crash-probe: installs the crash handlers, then writes through a
// null pointer, so that the tests see a real fault go through the handler.

#include "startup/CrashDumps.h"

namespace {

// The undefined-behaviour sanitizer would stop the write before it faults.
__attribute__((noinline, no_sanitize("null"))) void writeThroughNullPointer() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace

int main() {
    installCrashDumpHandlers();
    writeThroughNullPointer();
    return 0;
}
