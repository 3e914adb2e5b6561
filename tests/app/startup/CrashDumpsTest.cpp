// The crash handler: the dump's name from the local time, and the probe
// program dying of a null write with and without a writable folder.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "app/startup/CrashDumps.h"

extern char** environ;

namespace crash_dumps_test {

namespace {

// The probe runs in a zone of its own, 5 h 30 min east of UTC, so that a
// name made from UTC or from the machine's zone shows.
constexpr const char* kProbeZone = "TZ=QDT-5:30";
constexpr time_t kProbeZoneOffset = 5 * 3600 + 30 * 60;
constexpr uid_t kNobody = 65534;

std::string utcName(time_t seconds) {
    tm civil = {};
    gmtime_r(&seconds, &civil);
    char name[64];
    strftime(name, sizeof name, "crash_%Y%m%d_%H%M%S.dmp", &civil);
    return name;
}

std::string formattedName(int64_t localSeconds) {
    char name[kCrashDumpNameCapacity];
    formatCrashDumpName(localSeconds, name);
    return name;
}

TEST(CrashDumpNameTest, NamesTheLocalSecond) {
    const struct {
        int64_t localSeconds;
        const char* name;
    } cases[] = {
        {1709622489, "crash_20240305_070809.dmp"},    // every field padded
        {0, "crash_19700101_000000.dmp"},             // the epoch
        {951868799, "crash_20000229_235959.dmp"},     // a leap day of a 400th year
        {951868800, "crash_20000301_000000.dmp"},     // the day after it
        {4107542400, "crash_21000301_000000.dmp"},    // 2100 has no leap day
        {-1, "crash_19691231_235959.dmp"},            // before the epoch
        {253402300799, "crash_99991231_235959.dmp"},  // the last four-digit year
    };
    for (const auto& c : cases) EXPECT_EQ(formattedName(c.localSeconds), c.name) << c.localSeconds;
}

// Every day from 1900 to 2200, at a second that moves through the day, is
// named as the C library names it.
TEST(CrashDumpNameTest, AgreesWithTheCalendarOverThreeCenturies) {
    constexpr int64_t kFrom = -2208988800;  // 1900-01-01
    constexpr int64_t kTo = 7258118400;     // 2200-01-01
    for (int64_t day = kFrom, step = 0; day < kTo; day += 86400, ++step) {
        const int64_t second = day + (step * 7919) % 86400;
        ASSERT_EQ(formattedName(second), utcName(static_cast<time_t>(second)));
    }
}

struct ProbeRun {
    int waitStatus = 0;
    std::string standardError;
};

std::vector<std::string> probeEnvironment() {
    std::vector<std::string> environment;
    std::string sanitizerOptions;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
            sanitizerOptions = variable.substr(13) + ":";
        } else if (variable.rfind("TZ=", 0) != 0) {
            environment.push_back(variable);
        }
    }
    // The address sanitizer would report the fault itself instead of the
    // handler.
    environment.push_back("ASAN_OPTIONS=" + sanitizerOptions + "handle_segv=0");
    environment.push_back(kProbeZone);
    return environment;
}

constexpr uid_t kSameUser = static_cast<uid_t>(-1);

// Runs the probe with `option` (none when empty) in `folder`, as user `user`
// unless that is kSameUser, with its standard error in `errorFile`, and
// waits for its end. No core file is left: the probe's death is expected.
ProbeRun runProbe(const std::filesystem::path& folder, const std::filesystem::path& errorFile, uid_t user = kSameUser,
                  std::string option = {}) {
    std::vector<std::string> environment = probeEnvironment();
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    std::string program = QD_CRASH_PROBE;
    char* arguments[] = {program.data(), option.empty() ? nullptr : option.data(), nullptr};
    const std::string folderName = folder.string();
    const std::string errorName = errorFile.string();

    const pid_t child = fork();
    if (child == 0) {
        const int errorFd = open(errorName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const rlimit noCore = {0, 0};
        if (errorFd < 0 || dup2(errorFd, STDERR_FILENO) < 0 || chdir(folderName.c_str()) != 0 ||
            setrlimit(RLIMIT_CORE, &noCore) != 0) {
            _exit(126);
        }
        if (user != kSameUser && (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)) {
            _exit(126);
        }
        execve(program.c_str(), arguments, environmentPointers.data());
        _exit(127);
    }
    ProbeRun run;
    EXPECT_GT(child, 0);
    if (child > 0) {
        EXPECT_EQ(waitpid(child, &run.waitStatus, 0), child);
    }
    run.standardError = readFile(errorFile);
    return run;
}

bool diedBy(const ProbeRun& run, int signal) {
    return WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == signal;
}

std::vector<std::string> fileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

std::vector<std::string> linesAfter(const std::string& text, const std::string& heading) {
    std::vector<std::string> lines;
    const size_t start = text.find(heading + "\n");
    if (start == std::string::npos) return lines;
    std::istringstream rest(text.substr(start + heading.size() + 1));
    for (std::string line; std::getline(rest, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST(CrashDumpProbeTest, NullWriteLeavesATextDumpAndDiesBySegv) {
    TemporaryFolder work;
    const std::filesystem::path folder = work / "current";
    std::filesystem::create_directory(folder);

    const time_t before = time(nullptr);
    const ProbeRun run = runProbe(folder, work / "stderr.txt");
    const time_t after = time(nullptr);

    EXPECT_TRUE(diedBy(run, SIGSEGV)) << "wait status " << run.waitStatus << "\n" << run.standardError;
    const std::vector<std::string> names = fileNames(folder);
    ASSERT_EQ(names.size(), 1u);
    const std::string& name = names[0];
    std::set<std::string> namesOfTheRun;
    for (time_t second = before - 1; second <= after + 1; ++second) {
        namesOfTheRun.insert(utcName(second + kProbeZoneOffset));
    }
    EXPECT_TRUE(namesOfTheRun.count(name))
        << name << " was not made during the run, " << utcName(before) << " UTC, in the probe's zone";

    const std::string dump = readFile(folder / name);
    EXPECT_NE(dump.find("Signal: SIGSEGV (11)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Fault address: 0x0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\nThread: "), std::string::npos) << dump;
    EXPECT_GE(linesAfter(dump, "Backtrace:").size(), 3u) << dump;
    EXPECT_EQ(std::filesystem::status(folder / name).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644) & ~std::filesystem::perms(umask(umask(0))));

    EXPECT_NE(run.standardError.find("Application crashed. Dump saved to:\n" + name + "\n"), std::string::npos)
        << run.standardError;
}

// Two threads crashing at once: the first writes the whole dump and the
// message, the second waits for the process to end instead of ending it
// halfway through.
TEST(CrashDumpProbeTest, TwoThreadsCrashingAtOnceLeaveOneWholeDump) {
    for (int run = 0; run < 5; ++run) {
        TemporaryFolder work;
        const std::filesystem::path folder = work / "current";
        std::filesystem::create_directory(folder);

        const ProbeRun probe = runProbe(folder, work / "stderr.txt", kSameUser, "--two-threads");

        EXPECT_TRUE(diedBy(probe, SIGSEGV)) << "wait status " << probe.waitStatus << "\n" << probe.standardError;
        const std::vector<std::string> names = fileNames(folder);
        ASSERT_EQ(names.size(), 1u) << "run " << run;
        const std::string dump = readFile(folder / names[0]);
        EXPECT_GE(linesAfter(dump, "Backtrace:").size(), 3u) << "run " << run << "\n" << dump;
        const std::string message = "Application crashed. Dump saved to:\n" + names[0] + "\n";
        const size_t first = probe.standardError.find(message);
        EXPECT_NE(first, std::string::npos) << "run " << run << "\n" << probe.standardError;
        EXPECT_EQ(probe.standardError.find(message, first + 1), std::string::npos) << probe.standardError;
    }
}

// Where the dump cannot be made, nothing is written anywhere and the
// process still dies of its fault. Root writes into any folder, so under
// root the probe runs as nobody.
TEST(CrashDumpProbeTest, ReadOnlyFolderGetsNoFileAndNoMessage) {
    TemporaryFolder work;
    const std::filesystem::path folder = work / "read-only";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const uid_t user = geteuid() == 0 ? kNobody : kSameUser;
    if (user == kSameUser) {
        const bool writable = std::ofstream(folder / "probe").is_open();
        std::filesystem::remove(folder / "probe");
        if (writable) GTEST_SKIP() << "the read-only folder is writable for this user";
    }

    const ProbeRun run = runProbe(folder, work / "stderr.txt", user);

    chmod(folder.c_str(), 0755);
    EXPECT_TRUE(diedBy(run, SIGSEGV)) << "wait status " << run.waitStatus << "\n" << run.standardError;
    EXPECT_TRUE(fileNames(folder).empty());
    EXPECT_EQ(run.standardError.find("Application crashed"), std::string::npos) << run.standardError;
}

}  // namespace

}  // namespace crash_dumps_test
