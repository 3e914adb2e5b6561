/*
 * Checks, on real files, pipes and sockets, where the output of a conversion goes. An output
 * option is first sorted into a kind of target; a destination is then prepared for that target and
 * gives the path the converter writes to. Beside the input or in a folder, preparing reserves a
 * free name, which is held until the destination is destroyed or a finished file takes its place.
 * For a device or pipe the converter writes into a private folder, and deliver() copies the
 * complete output across.
 */
#include "cli/QdOutputNaming.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "foundation/QdFileUtils.h"

namespace qd_output_naming_test {

namespace fs = std::filesystem;

namespace {

// Sends the private folders of streamed outputs into a folder of the test.
class TemporaryFolderScope {
public:
    explicit TemporaryFolderScope(const fs::path& folder) {
        const char* previous = getenv("TMPDIR");
        // Copied before setenv() below, which may invalidate the pointer that getenv() returned.
        if (previous) previous_ = previous;
        hadPrevious_ = previous != nullptr;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderScope() {
        // A variable that was unset is removed again rather than set to an empty string, since the
        // two are different states for whoever reads it next.
        if (hadPrevious_) {
            setenv("TMPDIR", previous_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

// Lists the folder's direct entries, hidden ones included, without descending. A set makes the
// result independent of the order in which the file system returns them.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A listening socket at the path, closed when the test ends.
class SocketFile {
public:
    explicit SocketFile(const fs::path& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the array holds leaves the last zero of the cleared address
        // in place, so the path stays terminated.
        strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Binding is what creates the file at the path. The outcome is kept for the test to
        // assert, as a constructor cannot use ASSERT_TRUE.
        bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile() { close(fd_); }
    bool bound() const { return bound_; }

private:
    int fd_;
    bool bound_ = false;
};

}  // namespace

TEST(QdOutputNamingTest, OutputOptionNamesAFileAFolderOrAStream) {
    TemporaryFolder folder;
    const std::string base = folder.path().string();
    const std::string named = base + "/named.docx";
    writeFile(named, "old");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    // The same existing file is a File for one input but a Folder for two, since several outputs
    // cannot share one file. A path that does not exist yet is a File, unless it ends in a slash.
    const struct {
        std::string output;
        size_t inputs;
        QdOutputTarget target;
    } cases[] = {
        {"", 1, QdOutputTarget::BesideInput},
        {"", 3, QdOutputTarget::BesideInput},
        {named, 1, QdOutputTarget::File},
        {base + "/new.docx", 1, QdOutputTarget::File},
        {named, 2, QdOutputTarget::Folder},
        {base, 1, QdOutputTarget::Folder},
        {base + "/new/", 1, QdOutputTarget::Folder},
        {"-", 1, QdOutputTarget::StandardOutput},
        {base + "/pipe", 1, QdOutputTarget::Device},
        {"/dev/null", 1, QdOutputTarget::Device},
    };
    for (const auto& example : cases) {
        const QdOutputChoice choice = chooseOutputTarget(example.output, example.inputs);
        EXPECT_EQ(choice.target, example.target) << example.output;
        EXPECT_EQ(choice.error, "") << example.output;
    }
    EXPECT_EQ(chooseOutputTarget("-", 2).error, "-o - takes the output of one input, not of 2");
    SocketFile socketFile(folder / "socket");
    ASSERT_TRUE(socketFile.bound());
    EXPECT_EQ(chooseOutputTarget(base + "/socket", 1).error,
              "-o " + base + "/socket: is a socket, which cannot take an output");

    // Gives 0 or an errno value, and creates missing parents too: neither "made" nor "deeper"
    // exists before.
    ASSERT_EQ(ensureOutputFolder(base + "/made/deeper"), 0);
    EXPECT_TRUE(fs::is_directory(base + "/made/deeper"));
    EXPECT_EQ(ensureOutputFolder(named + "/below"), ENOTDIR) << "a file is in the way";
}

TEST(QdOutputNamingTest, AFreeNameIsReservedUntilTheOutputTakesIt) {
    TemporaryFolder folder;
    const std::string input = (folder / "report.pdf").string();
    const std::string base = folder.path().string();
    std::string error;
    // Held by pointer so that the test can end this run, and with it the reservation, before the
    // others.
    auto first = std::make_unique<QdOutputDestination>();
    ASSERT_TRUE(first->prepare(input, "", QdOutputTarget::BesideInput, "docx", error)) << error;
    EXPECT_EQ(first->conversionPath(), base + "/report.docx");
    EXPECT_EQ(first->shownPath(), base + "/report.docx");
    // The reservation records the process that holds it, here the test itself.
    EXPECT_EQ(fileNameReservationOwner(first->conversionPath().c_str()), getpid());

    // Taken while the first run converts, and by a user's file.
    writeFile(folder / "report (2).docx", "the user's");
    // report.docx is reserved by the first run and report (2).docx is the user's, so the numbering
    // goes on to 3.
    QdOutputDestination second;
    ASSERT_TRUE(second.prepare(input, "", QdOutputTarget::BesideInput, "docx", error)) << error;
    EXPECT_EQ(second.conversionPath(), base + "/report (3).docx");

    // A failed run leaves nothing under its name; a finished output stays.
    first.reset();
    writeFile(folder / "finished", "the output");
    // Renaming puts the finished file over the reservation in one step, so the name is at no
    // moment free for another run.
    fs::rename(folder / "finished", second.conversionPath());
    QdOutputDestination third;
    ASSERT_TRUE(third.prepare(input, base + "/", QdOutputTarget::Folder, "docx", error)) << error;
    EXPECT_EQ(third.conversionPath(), base + "/report.docx");
    EXPECT_EQ(readFile(folder / "report (2).docx"), "the user's");

    QdOutputDestination relative;
    // Preparing does not create the folder: "sub" is missing, so reserving the name fails. The
    // message also shows that an extension in capitals is replaced, plain.PDF giving plain.txt.
    EXPECT_FALSE(relative.prepare("plain.PDF", (folder / "sub").string(), QdOutputTarget::Folder, "txt", error));
    EXPECT_EQ(error, "cannot take the output name " + base + "/sub/plain.txt: No such file or directory");

    QdOutputDestination file;
    ASSERT_TRUE(file.prepare(input, base + "/chosen.docx", QdOutputTarget::File, "docx", error));
    EXPECT_EQ(file.conversionPath(), base + "/chosen.docx");
    EXPECT_FALSE(fs::exists(base + "/chosen.docx")) << "replaced only once complete";
}

TEST(QdOutputNamingTest, RunsReservingAtOnceNeverShareAName) {
    TemporaryFolder folder;
    constexpr int kRuns = 16;
    std::mutex namesMutex;
    std::set<std::string> names;
    // Sized before the threads start: each thread fills only its own slot, so the vector needs no
    // lock, while the shared set of names does.
    std::vector<std::unique_ptr<QdOutputDestination>> destinations(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.emplace_back([&, i] {
            destinations[i] = std::make_unique<QdOutputDestination>();
            std::string error;
            if (!destinations[i]->prepare((folder / "same.pdf").string(), "", QdOutputTarget::BesideInput, "docx",
                                          error)) {
                // A failed run adds no name, so it shows up below as a count under 16; assertions
                // stay on the main thread.
                return;
            }
            std::lock_guard<std::mutex> lock(namesMutex);
            names.insert(destinations[i]->conversionPath());
        });
    }
    for (std::thread& run : runs) run.join();
    EXPECT_EQ(names.size(), size_t{kRuns});
    // The reservations are themselves entries in the folder, one for each run, although nothing
    // has been converted yet.
    EXPECT_EQ(namesIn(folder.path()).size(), size_t{kRuns});
    destinations.clear();
    EXPECT_TRUE(namesIn(folder.path()).empty()) << "every reservation released";
}

TEST(QdOutputNamingTest, AStreamedOutputIsWrittenInPlaceOnceComplete) {
    TemporaryFolder folder;
    // Declared after the folder, so it is destroyed first and TMPDIR is restored before the folder
    // goes. The directory it names must exist before the first prepare().
    TemporaryFolderScope temporary(folder / "tmp");
    fs::create_directory(folder / "tmp");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    const std::string pipe = (folder / "pipe").string();
    std::string error;
    std::string privateFolder;
    {
        QdOutputDestination destination;
        ASSERT_TRUE(destination.prepare((folder / "in.pdf").string(), pipe, QdOutputTarget::Device, "txt", error));
        EXPECT_EQ(destination.shownPath(), pipe);
        const fs::path converted = destination.conversionPath();
        EXPECT_EQ(converted.filename(), "in.txt");
        privateFolder = converted.parent_path().string();
        EXPECT_EQ(converted.parent_path().parent_path(), folder / "tmp");
        writeFile(converted, "the text");
        std::string received;
        // Opening a pipe for writing waits until someone opens it for reading, so the reader needs
        // its own thread. The text may be looked at only after join().
        std::thread reader([&] { received = readFile(pipe); });
        EXPECT_TRUE(destination.deliver(error)) << error;
        reader.join();
        EXPECT_EQ(received, "the text");
    }
    // The destination has gone out of scope and taken its private folder along, while the pipe is
    // still a pipe and was not replaced by a file.
    EXPECT_FALSE(fs::exists(privateFolder));
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);

    // On Linux, /dev/full accepts being opened but fails writes with ENOSPC, which makes a
    // delivery fail without filling a disk.
    QdOutputDestination full;
    ASSERT_TRUE(full.prepare("in.pdf", "/dev/full", QdOutputTarget::Device, "txt", error));
    writeFile(full.conversionPath(), "the text");
    EXPECT_FALSE(full.deliver(error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");

    // Something else put at the path meanwhile is not written into.
    QdOutputDestination replaced;
    // The target is given as Device although nothing is at the path yet. A regular file then
    // appears there, so deliver() has to check the path again.
    ASSERT_TRUE(replaced.prepare("in.pdf", (folder / "gone").string(), QdOutputTarget::Device, "txt", error));
    writeFile(replaced.conversionPath(), "the text");
    writeFile(folder / "gone", "the user's");
    EXPECT_FALSE(replaced.deliver(error));
    EXPECT_EQ(error, (folder / "gone").string() + " is no longer a device or a named pipe");
    EXPECT_EQ(readFile(folder / "gone"), "the user's");
}

TEST(QdOutputNamingTest, SameFileSeesThroughLinksAndDots) {
    TemporaryFolder folder;
    writeFile(folder / "in.pdf", "pdf");
    fs::create_symlink(folder / "in.pdf", folder / "link.docx");
    EXPECT_TRUE(isSameFile((folder / "in.pdf").string(), (folder / "." / "in.pdf").string()));
    EXPECT_TRUE(isSameFile((folder / "link.docx").string(), (folder / "in.pdf").string()));
    // A path that does not exist is the same file as no other, rather than an error.
    EXPECT_FALSE(isSameFile((folder / "missing").string(), (folder / "in.pdf").string()));
}

}  // namespace qd_output_naming_test
