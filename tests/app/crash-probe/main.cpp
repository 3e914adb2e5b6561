// verdocta-crash-probe [--two-threads]: installs the crash handlers, then
// writes through a null pointer, so that the tests see a real fault go
// through the handler. With --two-threads, two threads make the same fault
// at the same moment.

#include <barrier>
#include <string_view>
#include <thread>

#include "app/startup/CrashDumps.h"

namespace {

// The undefined-behaviour sanitizer would stop the write before it faults.
__attribute__((noinline, no_sanitize("null"))) void writeThroughNullPointer() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void writeThroughNullPointerInTwoThreads() {
    std::barrier start(2);
    auto crash = [&start] {
        start.arrive_and_wait();
        writeThroughNullPointer();
    };
    std::thread first(crash);
    std::thread second(crash);
    first.join();
    second.join();
}

}  // namespace

int main(int argc, char** argv) {
    installCrashDumpHandlers();
    if (argc > 1 && std::string_view(argv[1]) == "--two-threads") writeThroughNullPointerInTwoThreads();
    writeThroughNullPointer();
    return 0;
}
