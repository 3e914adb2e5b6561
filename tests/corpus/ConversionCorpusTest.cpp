// Every file of the shared corpus that needs no password goes through
// verdocta-convert, each in a process of its own, a few at a time: none may
// crash or outlast the time limit, those in which the reference reader finds
// pages must convert, every package part written is well-formed XML, and the
// packages made from the samples open in python-docx.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "XmlCheck.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A hang guard, far above what any corpus file takes.
constexpr std::chrono::seconds kTimeLimit{90};
constexpr int kParallelChildren = 3;
constexpr const char* kThreadsPerChild = "2";
constexpr const char* kPython = "/usr/bin/python3";

const fs::path kCorpus = QD_CORPUS_DIR;
const fs::path kProgram = fs::path(QD_BINARY_DIR) / "bin" / "verdocta-convert";

// Files that the reference reader opens but that do not convert, and why.
const std::map<std::string, std::string> kKnownFailures = {
    {"pdfjs/issue7665.pdf",
     "revision 6 of the standard security handler is not supported: refused as needing a password"},
};

struct CorpusFile {
    std::string name;
    // The reference reader opens the file and finds pages in it.
    bool mustConvert = false;
};

struct ConversionOutcome {
    bool timedOut = false;
    int signal = 0;
    int exitCode = -1;
    std::string messages;
    fs::path output;
    double seconds = 0;
};

// The files of MANIFEST.tsv that need no password and whose name starts
// with the prefix.
std::vector<CorpusFile> corpusFiles(const std::string& prefix) {
    std::vector<CorpusFile> files;
    std::ifstream manifest(kCorpus / "MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name, bytes, pages, needsPassword, opensInReference;
        std::getline(fields, name, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, pages, '\t');
        std::getline(fields, needsPassword, '\t');
        std::getline(fields, opensInReference, '\t');
        if (name.empty() || needsPassword == "1" || !name.starts_with(prefix)) continue;
        files.push_back({name, opensInReference == "1" && pages != "0" && pages != "-1"});
    }
    return files;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string commandOutput(const std::string& command) {
    std::string bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return bytes;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
    pclose(pipe);
    return bytes;
}

struct Child {
    pid_t pid;
    std::string name;
    fs::path messages;
    std::chrono::steady_clock::time_point started;
};

class CorpusRun {
public:
    explicit CorpusRun(const fs::path& folder) : folder_(folder) {}

    // Converts every file, keeping at most kParallelChildren running.
    std::map<std::string, ConversionOutcome> convertAll(const std::vector<CorpusFile>& files) {
        for (size_t i = 0; i < files.size(); ++i) {
            while (running_.size() >= static_cast<size_t>(kParallelChildren)) reap();
            start(files[i].name, i);
        }
        while (!running_.empty()) reap();
        return std::move(outcomes_);
    }

private:
    void start(const std::string& name, size_t index) {
        const fs::path output = folder_ / (std::to_string(index) + ".docx");
        const fs::path messages = folder_ / (std::to_string(index) + ".log");
        outcomes_[name].output = output;
        const std::string input = (kCorpus / name).string();
        const std::string program = kProgram.string();
        const std::string outputText = output.string();
        const std::string messagesText = messages.string();
        std::vector<const char*> arguments = {program.c_str(), input.c_str(), "-o", outputText.c_str(), "-j",
                                              kThreadsPerChild, nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messagesText.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                        const_cast<char* const*>(arguments.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            outcomes_[name].messages = "cannot start " + program;
            return;
        }
        running_.push_back({pid, name, messages, std::chrono::steady_clock::now()});
    }

    // Waits until a child ends, ending one that outlasts the time limit.
    void reap() {
        for (;;) {
            for (auto child = running_.begin(); child != running_.end(); ++child) {
                int status = 0;
                const auto elapsed = std::chrono::steady_clock::now() - child->started;
                const bool late = elapsed > kTimeLimit;
                if (late) kill(child->pid, SIGKILL);
                if (waitpid(child->pid, &status, late ? 0 : WNOHANG) != child->pid) continue;
                ConversionOutcome& outcome = outcomes_[child->name];
                outcome.timedOut = late;
                outcome.signal = WIFSIGNALED(status) && !late ? WTERMSIG(status) : 0;
                outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                outcome.messages = readFile(child->messages);
                outcome.seconds = std::chrono::duration<double>(elapsed).count();
                running_.erase(child);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    fs::path folder_;
    std::vector<Child> running_;
    std::map<std::string, ConversionOutcome> outcomes_;
};

// Unpacks the package into the folder; false when unzip refuses it.
bool unpack(const fs::path& package, const fs::path& folder) {
    const std::string command =
        "unzip -q -o " + shellQuoted(package.string()) + " -d " + shellQuoted(folder.string()) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Converts the files once per test program: each test case is a program run
// of its own.
class ConversionCorpusTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
        if (!fs::exists(kProgram)) GTEST_SKIP() << "verdocta-convert is not built at " << kProgram;
    }

    void convert(const std::string& prefix) {
        files = corpusFiles(prefix);
        ASSERT_FALSE(files.empty()) << "MANIFEST.tsv lists no file under " << prefix;
        const auto started = std::chrono::steady_clock::now();
        outcomes = CorpusRun(folder.path()).convertAll(files);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        printf("%zu files converted in %.1f s\n", files.size(), seconds);
    }

    TemporaryFolder folder;
    std::vector<CorpusFile> files;
    std::map<std::string, ConversionOutcome> outcomes;
};

void expectWellFormedParts(const std::string& name, const fs::path& package, const fs::path& folder) {
    ASSERT_TRUE(unpack(package, folder)) << name << ": the package does not unzip";
    EXPECT_TRUE(fs::exists(folder / "word/document.xml")) << name;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".xml" && extension != ".rels") continue;
        const ParsedXML parsed = parseXML(readFile(entry.path()), true);
        EXPECT_TRUE(parsed.ok) << name << " " << fs::relative(entry.path(), folder).string() << ": " << parsed.error;
    }
    fs::remove_all(folder);
}

}  // namespace

TEST_F(ConversionCorpusTest, EveryFileConvertsInTimeIntoWellFormedParts) {
    convert("");
    size_t packages = 0;
    for (const CorpusFile& file : files) {
        const ConversionOutcome& outcome = outcomes.at(file.name);
        EXPECT_FALSE(outcome.timedOut) << file.name << ": still running after " << kTimeLimit.count() << " s";
        EXPECT_EQ(outcome.signal, 0) << file.name << ": ended by signal " << outcome.signal << "\n" << outcome.messages;
        if (outcome.timedOut || outcome.signal != 0) continue;
        const auto known = kKnownFailures.find(file.name);
        if (known != kKnownFailures.end()) {
            EXPECT_NE(outcome.exitCode, 0) << file.name << " converts now; remove it from the known failures";
        } else {
            // 1 is a conversion that failed with its message; anything else
            // is a fault of the program.
            EXPECT_TRUE(outcome.exitCode == 0 || outcome.exitCode == 1)
                << file.name << ": exit status " << outcome.exitCode << "\n" << outcome.messages;
            if (file.mustConvert) {
                EXPECT_EQ(outcome.exitCode, 0) << file.name << ": " << outcome.messages;
            }
        }
        if (outcome.exitCode == 0) {
            EXPECT_TRUE(fs::exists(outcome.output)) << file.name << ": no output";
        }
        if (!fs::exists(outcome.output)) continue;
        ++packages;
        expectWellFormedParts(file.name, outcome.output, folder / "unpacked");
    }
    EXPECT_GT(packages, 0u);
}

TEST_F(ConversionCorpusTest, SamplePackagesOpenInPythonDocx) {
    if (std::system((std::string(kPython) + " -c 'import docx' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "python-docx is not installed for " << kPython;
    }
    convert("samples/");
    std::string command = std::string(kPython) +
                          " -c 'import docx, sys\n"
                          "for path in sys.argv[1:]:\n"
                          "    try: docx.Document(path)\n"
                          "    except Exception as error: print(path, type(error).__name__, error)\n'";
    std::map<std::string, std::string> names;
    for (const auto& [name, outcome] : outcomes) {
        if (!fs::exists(outcome.output)) continue;
        command += " " + shellQuoted(outcome.output.string());
        names[outcome.output.string()] = name;
    }
    ASSERT_FALSE(names.empty()) << "no sample converted";
    std::istringstream failures(commandOutput(command + " 2>&1"));
    for (std::string line; std::getline(failures, line);) {
        const std::string path = line.substr(0, line.find(' '));
        ADD_FAILURE() << (names.count(path) ? names[path] : path) << " does not open: " << line;
    }
}
