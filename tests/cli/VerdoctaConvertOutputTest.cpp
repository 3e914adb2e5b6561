// verdocta-convert and the files around its outputs: names taken by runs at
// once, work folders beside the output, killed runs, standard output,
// devices and named pipes, and messages that say why something failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRuns.h"
#include "TestFiles.h"
#include "XmlCheck.h"
#include "foundation/QdFileUtils.h"

namespace verdocta_convert_output_test {

namespace fs = std::filesystem;

// The three bytes of the UTF-8 byte order mark, with which text outputs are expected to begin.
constexpr const char* kBOM = "\xEF\xBB\xBF";

class VerdoctaConvertOutputTest : public ProgramTest {
protected:
    // A complete package whose document holds the first page's text.
    testing::AssertionResult isValidPackage(const fs::path& package) {
        // unzip -t reads every entry and checks its checksum, so a package cut short or mixed from
        // two writers fails here, before its document is looked at. A missing file fails the same
        // way.
        const std::string test = "unzip -tqq " + shellQuoted(package.string()) + " >/dev/null 2>&1";
        if (std::system(test.c_str()) != 0) return testing::AssertionFailure() << package << " is not a whole archive";
        const std::string xml = part(package, "word/document.xml");
        if (!isWellFormedXML(xml)) return testing::AssertionFailure() << package << ": " << xml;
        if (xml.find("Page 1 of the test") == std::string::npos) {
            return testing::AssertionFailure() << package << " lacks its text";
        }
        return testing::AssertionSuccess();
    }

    // Goes by the extension alone, so a hidden entry or a folder ending in .docx would count too.
    // The directory has to exist, or the iterator throws.
    std::set<std::string> packagesIn(const fs::path& directory) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.path().extension() == ".docx") names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Waits until a hidden entry appears in the folder: the run's work folder.
    // A work folder with its mark whole: the run is at work in it.
    bool workFolderAppears(const fs::path& directory) {
        // The steady clock keeps the limit at 60 seconds even if the system time is changed
        // meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : hiddenEntries(directory)) {
                // The closing newline shows that the mark is written to its end. A folder seen
                // before that point is passed over and looked at again in the next round, a
                // millisecond later, so that the caller's signal arrives while the run is still
                // busy.
                if (readFile(directory / name / kRunFolderMarkName).ends_with("\n")) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

TEST_F(VerdoctaConvertOutputTest, VersionAndOnePageRanges) {
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("verdocta-convert ") + QD_EXPECTED_VERSION + "\n");

    const std::string input = document(3);
    // Both ends of a range are included, so 2-2 is one page.
    const ProgramRun second = run({input, "-f", "txt", "-p", "2-2", "-o", (folder / "two.txt").string()});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string text = readFile(folder / "two.txt");
    EXPECT_NE(text.find("Page 2 of the test"), std::string::npos) << text;
    EXPECT_EQ(text.find("Page 1 "), std::string::npos) << text;

    // Pages count from 1. The range is refused as a whole although pages 1 and 2 exist.
    const ProgramRun zero = run({input, "-p", "0-2"});
    EXPECT_EQ(zero.exitCode, 2);
    EXPECT_NE(zero.err.find("page 0 does not exist"), std::string::npos) << zero.err;
    // One past the end of a three-page document: the message names the last page there is, and the
    // code is that of bad usage.
    const ProgramRun beyond = run({input, "-p", "4-4"});
    EXPECT_EQ(beyond.exitCode, 2);
    EXPECT_NE(beyond.err.find("page 4 is beyond the last page, 3"), std::string::npos) << beyond.err;
}

TEST_F(VerdoctaConvertOutputTest, MessagesNameTheReason) {
    // The name ends in .pdf, so the refusal has to come from what the path is, not from how it is
    // called.
    fs::create_directory(folder / "a folder.pdf");
    const ProgramRun input = run({(folder / "a folder.pdf").string()});
    EXPECT_EQ(input.exitCode, 1);
    EXPECT_NE(input.err.find("a folder.pdf: The path is a folder, not a PDF file."), std::string::npos) << input.err;

    // A regular file stands where the output's folder should be. Unlike a folder without write
    // permission, this stops the superuser as well.
    writeFile(folder / "file", "in the way");
    const ProgramRun work = run({document(1), "-o", (folder / "file" / "out.docx").string()});
    EXPECT_EQ(work.exitCode, 1);
    EXPECT_NE(work.err.find("Cannot create the work folder in " + (folder / "file").string() + ": Not a directory"),
              std::string::npos)
        << work.err;
}

TEST_F(VerdoctaConvertOutputTest, RunsAtOnceNeverLeaveABrokenPackage) {
    const std::string input = document(1);
    for (int round = 0; round < 20; ++round) {
        // Two runs that name their outputs, and two that write one file.
        const fs::path named = folder / ("named" + std::to_string(round));
        // This folder is made beforehand because two runs write one file in it. The other is left
        // to the runs, which then compete for making the folder as well as for the names in it.
        const fs::path same = folder / ("same" + std::to_string(round));
        fs::create_directories(same);
        const std::string sameFile = (same / "same.docx").string();
        const std::vector<std::vector<std::string>> runs = {
            {input, "-j", "1", "-o", named.string() + "/"},
            {input, "-j", "1", "-o", named.string() + "/"},
            {input, "-j", "1", "-o", sameFile},
            {input, "-j", "1", "-o", sameFile},
        };
        const int discard = open("/dev/null", O_WRONLY);
        std::vector<pid_t> pids;
        for (size_t i = 0; i < runs.size(); ++i) {
            pids.push_back(startProgram(runs[i], discard, folder / ("err" + std::to_string(i))));
        }
        // The started programs hold their own copies of the descriptor, so the test can close its
        // own at once.
        close(discard);
        std::vector<int> exits;
        // Waiting begins after all four have been started, otherwise they would not overlap. A
        // program that did not start counts as a failure with -1.
        for (const pid_t pid : pids) exits.push_back(pid > 0 ? exitStatusOf(pid) : -1);

        const std::set<std::string> namedPackages = packagesIn(named);
        const int namedSucceeded = (exits[0] == 0) + (exits[1] == 0);
        // Each run that reports success must have a package of its own: two successes mean two
        // names, one success means one file and nothing left by the loser.
        EXPECT_EQ(namedPackages.size(), size_t(namedSucceeded)) << "round " << round;
        EXPECT_GE(namedSucceeded, 1) << "round " << round;
        for (const std::string& name : namedPackages) EXPECT_TRUE(isValidPackage(named / name)) << round;
        // Either of the two may lose, but not both, and the file they share has to be whole
        // whichever finished last.
        EXPECT_TRUE(exits[2] == 0 || exits[3] == 0) << "round " << round;
        EXPECT_TRUE(isValidPackage(sameFile)) << "round " << round;
        for (size_t i = 0; i < runs.size(); ++i) {
            if (exits[i] != 0) {
                EXPECT_NE(readFile(folder / ("err" + std::to_string(i))), "") << "a clear failure";
            }
        }
        EXPECT_TRUE(hiddenEntries(named).empty()) << "round " << round;
        EXPECT_TRUE(hiddenEntries(same).empty()) << "round " << round;
    }
}

TEST_F(VerdoctaConvertOutputTest, WhatAUserKeepsBesideTheOutputSurvives) {
    const std::string input = document(1);
    // The user's entries bear the output's name with a dot in front, the names a careless choice
    // of work folder or work file would collide with.
    writeFile(folder / ".doc.docx/notes.txt", "the user's folder");
    writeFile(folder / ".doc.txt", "the user's file");
    ASSERT_EQ(run({input}).exitCode, 0);
    ASSERT_EQ(run({input, "-f", "txt"}).exitCode, 0);
    EXPECT_TRUE(isValidPackage(folder / "doc.docx"));
    EXPECT_EQ(readFile(folder / ".doc.docx/notes.txt"), "the user's folder");
    EXPECT_EQ(readFile(folder / ".doc.txt"), "the user's file");
    // Exactly the user's two entries remain, so both runs also removed their own hidden ones.
    EXPECT_EQ(hiddenEntries(folder.path()).size(), 2u);
}

TEST_F(VerdoctaConvertOutputTest, AKilledRunsFilesAreRemovedByTheNextRun) {
    writeFile(folder / "slow.pdf", slowDocument());
    const pid_t pid = startProgram({(folder / "slow.pdf").string(), "-j", "1"}, STDERR_FILENO, folder / "stderr");
    // Has to stop the test here: kill with a pid of -1 would signal every process the user may
    // signal.
    ASSERT_GT(pid, 0);
    // The mark must be whole before the kill, since it is what tells a later run that the folder
    // belongs to a run and not to a user.
    ASSERT_TRUE(workFolderAppears(folder.path()));
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so the program had no chance to tidy up, and -1 stands for an end
    // without an exit code.
    EXPECT_EQ(exitStatusOf(pid), -1);
    ASSERT_EQ(hiddenEntries(folder.path()).size(), 1u) << "the killed run's work folder";
    ASSERT_TRUE(fs::exists(folder / "slow.docx")) << "the name the killed run had taken";

    // This run converts another document in the same folder, and still clears away both the work
    // folder and the unfinished slow.docx.
    const ProgramRun next = run({document(1)});
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(hiddenEntries(folder.path()).empty());
    EXPECT_FALSE(fs::exists(folder / "slow.docx"));
    EXPECT_TRUE(isValidPackage(folder / "doc.docx"));
}

TEST_F(VerdoctaConvertOutputTest, AnInterruptedRunFreesTheNameItTook) {
    writeFile(folder / "slow.pdf", slowDocument());
    const pid_t pid = startProgram({(folder / "slow.pdf").string(), "-j", "1"}, STDERR_FILENO, folder / "stderr");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(workFolderAppears(folder.path()));
    // The output's name is taken while the conversion is still going on, so its disappearance
    // below is the interrupted run's own doing.
    ASSERT_TRUE(fs::exists(folder / "slow.docx"));
    kill(pid, SIGINT);
    // Unlike SIGKILL, SIGINT can be handled: the program ends by itself with 1, after removing its
    // files, with no later run needed.
    EXPECT_EQ(exitStatusOf(pid), 1);
    EXPECT_FALSE(fs::exists(folder / "slow.docx"));
    EXPECT_TRUE(hiddenEntries(folder.path()).empty());
}

TEST_F(VerdoctaConvertOutputTest, StandardOutputTakesTextAndPackagesButNotAPackageOnATerminal) {
    const std::string input = document(2);
    const ProgramRun text = runIntoPipe({input, "-f", "txt", "-o", "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
    // the output begins with the mark.
    EXPECT_EQ(text.out.rfind(kBOM, 0), 0u);
    EXPECT_NE(text.out.find("Page 2 of the test"), std::string::npos) << text.out;
    EXPECT_FALSE(fs::exists(folder / "-"));

    const ProgramRun package = runIntoPipe({input, "-o", "-"});
    ASSERT_EQ(package.exitCode, 0) << package.err;
    // Saved to a file because the package check works on a path. It is also the one package
    // expected in the folder further down.
    writeFile(folder / "piped.docx", package.out);
    EXPECT_TRUE(isValidPackage(folder / "piped.docx"));

    // /dev/full refuses every write for lack of space, which stands in for a full disk behind a
    // redirection.
    const ProgramRun full = run({input, "-f", "txt", "-o", "-"}, "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("cannot write to standard output: No space left on device"), std::string::npos) << full.err;
    // A single short line may wait in a buffer until the program ends, so the error has to be
    // noticed even when it shows up that late.
    const ProgramRun names = run({input, "--version"}, "/dev/full");
    EXPECT_EQ(names.exitCode, 1);
    EXPECT_NE(names.err.find("cannot write to standard output"), std::string::npos) << names.err;
    EXPECT_EQ(packagesIn(folder.path()), std::set<std::string>{"piped.docx"}) << "nothing left by these runs";

    // A pseudo-terminal gives the program a real terminal as its standard output. The far side can
    // be opened after grantpt and unlockpt, and O_NOCTTY keeps it from becoming the test's
    // controlling terminal.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) GTEST_SKIP() << "no terminal to use";
    const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(screen, 0);
    const pid_t pid = startProgram({input, "-o", "-"}, screen, folder / "stderr");
    close(screen);
    EXPECT_EQ(exitStatusOf(pid), 2);
    // Closed after the program has ended, since closing this side earlier would hang up the
    // terminal while the program was using it.
    close(terminal);
    EXPECT_NE(readFile(folder / "stderr").find("not shown on a terminal"), std::string::npos);
}

TEST_F(VerdoctaConvertOutputTest, PipesAndDevicesAreWrittenInPlace) {
    const std::string input = document(1);
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const char* format : {"txt", "docx"}) {
        std::string received;
        // Opening a named pipe for writing waits for a reader, and run returns when the program
        // has ended, so the reading has to happen on a thread started beforehand.
        std::thread reader([&] { received = readFile(pipe); });
        const ProgramRun written = run({input, "-f", format, "-o", pipe.string()});
        // A run that never opened the pipe must not leave its reader waiting.
        const int release = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        // If the reader is still waiting, the open succeeds and closing it gives the reader its
        // end of file. If the reader is done, a non-blocking open for writing fails, and there is
        // nothing to release.
        if (release >= 0) close(release);
        reader.join();
        EXPECT_EQ(written.exitCode, 0) << written.err;
        EXPECT_EQ(written.out, pipe.string() + "\n");
        // Both beginnings are three bytes long: the byte order mark for text, and the start of a
        // ZIP entry's signature for a package.
        EXPECT_EQ(received.substr(0, 3), std::string(format) == "txt" ? kBOM : "PK\x03") << format;
        // Still a pipe, so the output was written into it and not moved over it as a regular file.
        EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    }

    // Device nodes are made only where that harms nothing: a folder of the
    // test, as the superuser.
    if (geteuid() != 0) GTEST_SKIP() << "device nodes need the superuser";
    const fs::path null = folder / "null";
    const fs::path full = folder / "full";
    // On Linux these numbers are the null and the full device. Using copies in the test folder
    // means that a program replacing its output would replace the copy, not the system's device.
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    const ProgramRun discarded = run({input, "-o", null.string()});
    EXPECT_EQ(discarded.exitCode, 0) << discarded.err;
    EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
    const ProgramRun refused = run({input, "-o", full.string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot write " + full.string() + ": No space left on device"), std::string::npos)
        << refused.err;
    EXPECT_EQ(fs::status(full).type(), fs::file_type::character);
    EXPECT_TRUE(hiddenEntries(folder.path()).empty());
}

TEST_F(VerdoctaConvertOutputTest, ASocketIsNoOutput) {
    const fs::path path = folder / "socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is left alone, so the path stays terminated.
    // The folder's path has to be short enough to fit in sun_path.
    strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket's file. Listening is not needed, since the refusal depends on the
    // kind of file and not on a connection.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const ProgramRun refused = run({document(1), "-o", path.string()});
    // Closing the descriptor leaves the file in place, so the last check can still see that the
    // run did not replace or remove it.
    close(listener);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("is a socket, which cannot take an output"), std::string::npos) << refused.err;
    EXPECT_EQ(fs::status(path).type(), fs::file_type::socket);
}

}  // namespace verdocta_convert_output_test
