// Inputs the program cannot read whole: what is not a regular file is
// refused before it is read, and a page that cannot be read is named while
// the others are converted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ProgramRuns.h"
#include "TestFiles.h"

namespace unreadable_input_test {

namespace fs = std::filesystem;

// A started program's exit status; -1 when a signal ended it. A program
// still running after the time is killed: a safety net for a run that
// would otherwise wait for ever, not a measure of speed.
int exitStatusWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class UnreadableInputTest : public ProgramTest {};

TEST_F(UnreadableInputTest, WhatIsNotARegularFileIsRefusedBeforeItIsRead) {
    const fs::path pipe = folder / "pipe.pdf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string input;
        const char* message;
    } cases[] = {
        {pipe.string(), "The path is a named pipe, not a PDF file."},
        {"/dev/null", "The path is a device, not a PDF file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const fs::path output = folder / "out.txt";
        const pid_t pid = startProgram({c.input, "-f", "txt", "-o", output.string()}, STDOUT_FILENO, folder / "err");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(exitStatusWithin(pid, std::chrono::seconds(60)), 1) << "1 is the status of an unreadable input";
        EXPECT_EQ(readFile(folder / "err"), "verdocta-convert: " + c.input + ": " + c.message + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST_F(UnreadableInputTest, APageThatCannotBeReadIsNamedAndTheOthersAreConverted) {
    // The second kid names a content stream, not a page; the third page
    // keeps its number.
    std::string bytes = textDocument(3);
    const size_t kids = bytes.find("/Kids [4 0 R 6 0 R");
    ASSERT_NE(kids, std::string::npos);
    bytes.replace(kids + 13, 1, "5");
    const fs::path input = folder / "damaged.pdf";
    writeFile(input, bytes);
    const fs::path output = folder / "damaged.txt";

    const ProgramRun run = ProgramTest::run({input.string(), "-f", "txt", "-o", output.string()});
    EXPECT_EQ(run.exitCode, 1);
    const std::string prefix = "verdocta-convert: " + input.string() + ": ";
    EXPECT_NE(run.err.find(prefix + "Failed to convert page: 2.\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(prefix + "2 of 3 pages are in " + output.string() + "\n"), std::string::npos) << run.err;
    const std::string text = readFile(output);
    EXPECT_NE(text.find("Page 1 of the test"), std::string::npos) << text;
    EXPECT_EQ(text.find("Page 2 of the test"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 3 of the test"), std::string::npos) << text;
}

}  // namespace unreadable_input_test
