// Running verdocta-convert from the tests: small documents to convert, the
// program run through the shell or started with its standard streams where
// a test wants them, and the parts of the packages it writes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PdfFileBuilder.h"
#include "TestFiles.h"

extern char** environ;

inline const std::filesystem::path kProgram = std::filesystem::path(QD_BINARY_DIR) / "bin" / "verdocta-convert";

// Pages that each show "Page N of the test".
inline std::string textDocument(int pageCount) {
    return pagesOfText(pageCount, " of the test");
}

// One page that takes a second or two to draw unless the run is cancelled:
// forms nested three deep, each drawing the next 200 times, until the page
// reaches the most forms a page may draw.
inline std::string slowDocument() {
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3,
                      "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                      "<</XObject <</A 5 0 R>>>> /Contents 4 0 R>>");
    builder.addStream(4, "", "/A Do");
    std::string draws;
    for (int i = 0; i < 200; ++i) draws += "/N Do ";
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources <</XObject <</N ";
    builder.addStream(5, form + "6 0 R>>>>", draws);
    builder.addStream(6, form + "7 0 R>>>>", draws);
    builder.addStream(7, form + "8 0 R>>>>", draws);
    builder.addStream(8, "/Type /XObject /Subtype /Form /BBox [0 0 612 792]", "72 72 m 80 80 l S");
    builder.addXRefTable("/Size 9 /Root 1 0 R");
    return builder.bytes();
}

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts the program with its standard output on `outputFd` (not closed
// here) and its standard error in the file; -1 when it cannot start.
inline pid_t startProgram(const std::vector<std::string>& arguments, int outputFd,
                          const std::filesystem::path& errorFile) {
    const std::string program = kProgram.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// The exit status of a started program; -1 when a signal ended it.
inline int exitStatusOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramTest : public testing::Test {
protected:
    // The program run through the shell, its standard output sent to
    // `redirection` when given, else captured.
    ProgramRun run(const std::vector<std::string>& arguments, const std::string& redirection = "") {
        std::string command = shellQuoted(kProgram.string());
        for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
        command += " >" + (redirection.empty() ? shellQuoted((folder / "stdout").string()) : redirection) + " 2>" +
                   shellQuoted((folder / "stderr").string());
        const int status = std::system(command.c_str());
        ProgramRun result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = redirection.empty() ? readFile(folder / "stdout") : "";
        result.err = readFile(folder / "stderr");
        return result;
    }

    // The program with its standard output on a pipe that the test reads.
    ProgramRun runIntoPipe(const std::vector<std::string>& arguments) {
        int ends[2];
        if (pipe(ends) != 0) return {};
        const pid_t pid = startProgram(arguments, ends[1], folder / "stderr");
        close(ends[1]);
        ProgramRun result;
        char block[4096];
        for (ssize_t count; (count = read(ends[0], block, sizeof block)) > 0;) result.out.append(block, count);
        close(ends[0]);
        result.exitCode = pid > 0 ? exitStatusOf(pid) : -1;
        result.err = readFile(folder / "stderr");
        return result;
    }

    std::string document(int pageCount, const std::string& name = "doc.pdf") {
        writeFile(folder / name, textDocument(pageCount));
        return (folder / name).string();
    }

    // A part of the package, or "" when it cannot be read.
    std::string part(const std::filesystem::path& package, const char* name) {
        const std::filesystem::path extracted = folder / "extracted";
        const std::string command = "unzip -p " + shellQuoted(package.string()) + " " + name + " >" +
                                    shellQuoted(extracted.string()) + " 2>/dev/null";
        return std::system(command.c_str()) == 0 ? readFile(extracted) : std::string();
    }

    // The names in a folder that start with a dot: work folders and the like.
    std::vector<std::string> hiddenEntries(const std::filesystem::path& directory) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            const std::string name = entry.path().filename().string();
            if (name[0] == '.') names.push_back(name);
        }
        return names;
    }

    TemporaryFolder folder;
};
