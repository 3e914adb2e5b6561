#include "app/startup/CrashDumps.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

// Everything the handler calls is async-signal-safe (write, open, close,
// getpid, syscall, time, nanosleep, sigaction, raise) or made safe enough by
// loading it first (backtrace): the crashed thread may hold any lock of the
// C library or of Qt, so the handler takes none and allocates nothing.

namespace {

struct CrashSignal {
    int number;
    const char* name;
};

constexpr CrashSignal kCrashSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"},
};

constexpr int kMaximumFrames = 128;
constexpr time_t kSecondsToWaitForTheFirstDump = 10;

// Set by the first thread that enters the handler (lock-free, so safe in a
// handler).
std::atomic_flag gDumpStarted = ATOMIC_FLAG_INIT;

// The local time's offset from UTC when the handlers were installed. The
// handler cannot ask the C library (localtime locks and may read files), so
// a crash after a daylight-saving change is named with the earlier offset.
volatile sig_atomic_t gLocalOffsetSeconds = 0;

// Big enough for the handler's frames and backtrace_symbols_fd's, also with
// the sanitizers' larger frames.
alignas(16) char gAlternateStack[256 * 1024];

const char* signalName(int number) {
    for (const CrashSignal& crash : kCrashSignals) {
        if (crash.number == number) return crash.name;
    }
    return "unknown signal";
}

// A fault names the address it happened at; a signal sent by kill or raise
// (si_code <= 0) carries the sender's id in the same place instead.
bool hasFaultAddress(int number, const siginfo_t* info) {
    return info != nullptr && info->si_code > 0 && number != SIGABRT;
}

// Writes text and numbers to a file descriptor with write() alone, and
// remembers whether every byte got there.
class SignalSafeWriter {
public:
    explicit SignalSafeWriter(int fd) : fd_(fd) {}

    void text(const char* text) { bytes(text, strlen(text)); }

    void decimal(long value) {
        char digits[24];
        int start = sizeof digits;
        const bool negative = value < 0;
        unsigned long magnitude =
            negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[--start] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) digits[--start] = '-';
        bytes(digits + start, sizeof digits - start);
    }

    void hexadecimal(uintptr_t value) {
        char digits[2 + 2 * sizeof value];
        int start = sizeof digits;
        do {
            digits[--start] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        digits[--start] = 'x';
        digits[--start] = '0';
        bytes(digits + start, sizeof digits - start);
    }

    bool complete() const { return complete_; }

private:
    void bytes(const char* data, size_t size) {
        while (size > 0 && complete_) {
            const ssize_t written = write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                complete_ = false;
                return;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
    }

    int fd_;
    bool complete_ = true;
};

// The dump: the signal, the fault address when there is one, the process
// and thread, and the crashed thread's frames. True only when the file was
// created and every line of it written.
bool writeDump(const char* name, int number, const siginfo_t* info) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    SignalSafeWriter out(fd);
    out.text("Signal: ");
    out.text(signalName(number));
    out.text(" (");
    out.decimal(number);
    out.text(")\n");
    if (hasFaultAddress(number, info)) {
        out.text("Fault address: ");
        out.hexadecimal(reinterpret_cast<uintptr_t>(info->si_addr));
        out.text("\n");
    }
    out.text("Process: ");
    out.decimal(getpid());
    out.text("\nThread: ");
    out.decimal(syscall(SYS_gettid));
    out.text("\nBacktrace:\n");
    void* frames[kMaximumFrames];
    const int frameCount = backtrace(frames, kMaximumFrames);
    if (out.complete()) backtrace_symbols_fd(frames, frameCount, fd);
    const bool complete = out.complete();
    return close(fd) == 0 && complete;
}

// A signal handler cannot show a message box (the window system is neither
// async-signal-safe nor usable from a thread that may hold its locks), so
// the message goes to standard error.
void tellWhereTheDumpIs(const char* name) {
    SignalSafeWriter err(STDERR_FILENO);
    err.text("Application crashed. Dump saved to:\n");
    err.text(name);
    err.text("\n");
}

// Back to the default action, and the signal once more: it stays pending
// until the handler returns, then ends the process, so that the parent and
// the shell see the real cause of death. The handlers are not reset on
// entry (SA_RESETHAND), as a second thread's fault would then end the
// process at once; a fault inside the handler still ends it, since the
// kernel does not deliver a blocked fault to a handler.
void dieBy(int number) {
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(number, &defaultAction, nullptr);
    raise(number);
}

// The first crashing thread writes the dump. Another thread that crashes
// meanwhile (parallel workers on the same bad input) would end the process
// halfway through that dump, or truncate the file of the same second, if it
// went on; it waits for the first thread's signal to end the process, and
// ends it itself only if that does not come.
void onCrashSignal(int number, siginfo_t* info, void*) {
    if (gDumpStarted.test_and_set()) {
        const timespec patience = {kSecondsToWaitForTheFirstDump, 0};
        nanosleep(&patience, nullptr);
    } else {
        char name[kCrashDumpNameCapacity];
        formatCrashDumpName(static_cast<int64_t>(time(nullptr)) + gLocalOffsetSeconds, name);
        if (writeDump(name, number, info)) tellWhereTheDumpIs(name);
    }
    dieBy(number);
}

// Year, month (1-12) and day (1-31) of a day counted from 1970-01-01 in the
// Gregorian calendar. The count is moved to start on 0000-03-01, so that
// the leap day is the last day of its year and every 400-year era is alike.
void civilDate(int64_t daysSince1970, int64_t& year, int& month, int& day) {
    constexpr int64_t kDaysFromMarch0000To1970 = 719468;
    constexpr int64_t kDaysPerEra = 146097;  // 400 years
    const int64_t days = daysSince1970 + kDaysFromMarch0000To1970;
    const int64_t era = (days >= 0 ? days : days - (kDaysPerEra - 1)) / kDaysPerEra;
    const int64_t dayOfEra = days - era * kDaysPerEra;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// Appends `value` with at least `width` digits, zeros in front.
char* appendDigits(char* out, char* end, int64_t value, int width) {
    char digits[24];
    int count = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count < width) digits[count++] = '0';
    if (value < 0 && out < end) *out++ = '-';
    while (count > 0 && out < end) *out++ = digits[--count];
    return out;
}

char* appendText(char* out, char* end, const char* text) {
    while (*text != '\0' && out < end) *out++ = *text++;
    return out;
}

}  // namespace

void formatCrashDumpName(int64_t localSeconds, char (&name)[kCrashDumpNameCapacity]) {
    constexpr int64_t kSecondsPerDay = 86400;
    const int64_t days = (localSeconds >= 0 ? localSeconds : localSeconds - (kSecondsPerDay - 1)) / kSecondsPerDay;
    const int64_t secondOfDay = localSeconds - days * kSecondsPerDay;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    civilDate(days, year, month, day);

    char* out = name;
    char* const end = name + kCrashDumpNameCapacity - 1;
    out = appendText(out, end, "crash_");
    out = appendDigits(out, end, year, 4);
    out = appendDigits(out, end, month, 2);
    out = appendDigits(out, end, day, 2);
    out = appendText(out, end, "_");
    out = appendDigits(out, end, secondOfDay / 3600, 2);
    out = appendDigits(out, end, secondOfDay / 60 % 60, 2);
    out = appendDigits(out, end, secondOfDay % 60, 2);
    out = appendText(out, end, ".dmp");
    *out = '\0';
}

void installCrashDumpHandlers() {
    const time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    gLocalOffsetSeconds = static_cast<sig_atomic_t>(local.tm_gmtoff);

    // The first backtrace loads the unwinder (dlopen, malloc); in a handler
    // that would not be safe.
    void* frame[1];
    backtrace(frame, 1);

    stack_t alternateStack = {};
    alternateStack.ss_sp = gAlternateStack;
    alternateStack.ss_size = sizeof gAlternateStack;
    sigaltstack(&alternateStack, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While the handler runs, a fault of any kind in it ends the process
    // rather than entering the handler again.
    sigemptyset(&action.sa_mask);
    for (const CrashSignal& crash : kCrashSignals) sigaddset(&action.sa_mask, crash.number);
    for (const CrashSignal& crash : kCrashSignals) sigaction(crash.number, &action, nullptr);
}
