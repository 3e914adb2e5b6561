/*
 * Exercises the file helpers against a real temporary folder: path conversion, folder creation and
 * removal, copying, name reservations, and the run folders that killed processes leave behind.
 * Each test lays out files, links or folders with std::filesystem, calls a helper with a UTF-16 or
 * UTF-8 path, then checks the disk independently of the helper. Failures are arranged with real
 * obstacles such as dangling links, a full device or a forked child that ends without cleaning up.
 * The last tests build on each other's rules: a folder's name, its mark and its process together
 * decide whether cleanup may take it.
 */
#include "foundation/QdFileUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestFiles.h"
#include "foundation/QdTextUtils.h"

namespace qd_file_utils_test {

namespace fs = std::filesystem;

std::u16string wide(const std::string& path) {
    return utf16FromUtf8(path.c_str());
}

// The i / 7 term keeps the bytes from repeating every 256, which i * 131 alone would do. Byte 7,
// for example, is (917 + 1) & 0xFF = 150. A block copied to the wrong offset, such as one shifted
// by 256, therefore shows up in a comparison.
std::string patternOf(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Builds a chain of nested folders relative to open descriptors, so that the
// chain may be longer than any path the system accepts in one call.
void makeNestedFolders(const fs::path& root, int levels, const std::string& name) {
    // Each step opens the new folder relative to its parent and then closes the parent, so one
    // descriptor is carried down however deep the chain gets. The ASSERT macros return from this
    // helper only; the calling test goes on after a failure here.
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << "level " << i;
        const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(inner, 0);
        fd = inner;
    }
    ASSERT_EQ(close(fd), 0);
}

// gtest constructs a new fixture object for every TEST_F, so tests can reuse names such as "file"
// and "tree" without seeing each other's entries. Paths are built through at() for the standard
// library and through wideAt() for the helpers that take UTF-16.
class FileUtilsTest : public testing::Test {
protected:
    fs::path at(const std::string& relative) const { return folder_ / relative; }
    std::u16string wideAt(const std::string& relative) const { return wide(at(relative).string()); }

    TemporaryFolder folder_;
};

TEST(FileSystemPath, ReadsBackslashesAsSeparators) {
    // U+00E9 becomes the two UTF-8 bytes C3 A9, so the separator change and the encoding change
    // are checked in one string. A null path gives an empty string, not a failure.
    EXPECT_EQ(fileSystemPath(u"a\\b/c\u00E9"), "a/b/c\xC3\xA9");
    EXPECT_EQ(fileSystemPath(nullptr), "");
}

TEST(FileNameFromWidePath, AnswersThePartAfterTheLastSeparator) {
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    // Either separator can be the last one, whichever kind came before it. A path that ends in a
    // separator has an empty name, and one without any separator is its own name.
    const Case cases[] = {
        {u"/tmp/dir/c.txt", u"c.txt"}, {u"C:\\d\\e.png", u"e.png"}, {u"mixed\\a/b", u"b"},
        {u"mixed/a\\b", u"b"},         {u"plain", u"plain"},        {u"dir/", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(fileNameFromWidePath(c.path)), c.expected);
    EXPECT_EQ(fileNameFromWidePath(nullptr), nullptr);
}

TEST_F(FileUtilsTest, FileExistsReportsKindThroughTheFlag) {
    fs::create_directory(at("folder"));
    writeFile(at("file"), "x");
    // The link's target is never made, so a check that followed the link would report nothing
    // there.
    fs::create_symlink(at("nowhere"), at("dangling"));

    bool flag = false;
    EXPECT_TRUE(fileExistsW(wideAt("folder").c_str(), &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(fileExistsW(wideAt("file").c_str(), &flag));
    EXPECT_FALSE(flag);
    // Set to true first, so that the next check shows a missing path leaves the caller's flag as
    // it was instead of clearing it.
    flag = true;
    EXPECT_FALSE(fileExistsW(wideAt("missing").c_str(), &flag));
    EXPECT_TRUE(flag);
    // A dangling link counts as existing because the name itself is taken. The flag enters this
    // call as true and must leave it true.
    EXPECT_TRUE(fileExistsW(wideAt("dangling").c_str(), &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(fileExistsW(wideAt("file").c_str()));
    EXPECT_FALSE(fileExistsW(nullptr, &flag));
    EXPECT_FALSE(fileExistsW(u"", &flag));
}

TEST_F(FileUtilsTest, IsDirectoryForFoldersAndCharacterDevices) {
    fs::create_directory(at("folder"));
    writeFile(at("file"), "x");
    EXPECT_TRUE(isDirectoryW(wideAt("folder").c_str()));
    // A character device answers true here although it is no folder; a caller must not take a true
    // answer as proof that entries can be created inside.
    EXPECT_TRUE(isDirectoryW(u"/dev/null"));
    EXPECT_FALSE(isDirectoryW(wideAt("file").c_str()));
    EXPECT_FALSE(isDirectoryW(wideAt("missing").c_str()));
    EXPECT_FALSE(isDirectoryW(nullptr));
}

TEST_F(FileUtilsTest, CreateDirectoryPathMakesEveryLevelWhateverTheSeparator) {
    const std::string backslashed = folder_.path().string() + "\\x\\y\\z";
    // The first path comes again at the end: folders that already exist are a success, not an
    // error. The second ends in a separator, which must not ask for a level with an empty name.
    const std::u16string paths[] = {wideAt("a/b/c"), wideAt("d/e/f/"), wide(backslashed), wideAt("a/b/c")};
    for (const std::u16string& path : paths) EXPECT_TRUE(createDirectoryPath(path.c_str()));
    for (const char* folder : {"a", "a/b", "a/b/c", "d/e/f", "x/y/z"}) {
        EXPECT_TRUE(fs::is_directory(at(folder))) << folder;
    }
    // Nothing to create counts as success, for null as well as for the empty path. ensureDirectory
    // differs here: it answers false for null.
    EXPECT_TRUE(createDirectoryPath(u""));
    EXPECT_TRUE(createDirectoryPath(nullptr));
}

TEST_F(FileUtilsTest, CreateDirectoryPathFailsWhereAFileStands) {
    writeFile(at("file"), "x");
    // The file blocks the path once as its last part and once as a parent. Both must fail, and the
    // file's contents must survive the attempt.
    EXPECT_FALSE(createDirectoryPath(wideAt("file").c_str()));
    EXPECT_FALSE(createDirectoryPath(wideAt("file/inner").c_str()));
    EXPECT_EQ(readFile(at("file")), "x");
}

TEST_F(FileUtilsTest, EnsureDirectoryAnswersWhetherAFolderIsThere) {
    writeFile(at("file"), "x");
    EXPECT_TRUE(ensureDirectory(folder_.path().u16string().c_str()));
    // A missing folder is created with its parents, so the answer is about the state after the
    // call, not before it.
    EXPECT_TRUE(ensureDirectory(wideAt("new/nested").c_str()));
    EXPECT_TRUE(fs::is_directory(at("new/nested")));
    EXPECT_FALSE(ensureDirectory(wideAt("file").c_str()));
    EXPECT_FALSE(ensureDirectory(nullptr));
}

TEST_F(FileUtilsTest, RemoveDirRemovesATree) {
    fs::create_directories(at("tree/a/b"));
    fs::create_directories(at("tree/empty"));
    writeFile(at("tree/top.txt"), "1");
    writeFile(at("tree/a/b/deep.txt"), "2");
    EXPECT_EQ(qd_removeDirW(wideAt("tree").c_str()), 0);
    EXPECT_FALSE(fs::exists(at("tree")));

    fs::create_directories(at("slashed"));
    // With a trailing separator the path still names the folder itself, and the folder must go as
    // it does without one.
    EXPECT_EQ(qd_removeDirW(wideAt("slashed/").c_str()), 0);
    EXPECT_FALSE(fs::exists(at("slashed")));
}

TEST_F(FileUtilsTest, RemoveDirAnswersMinusOneWithoutAFolder) {
    writeFile(at("file"), "x");
    EXPECT_EQ(qd_removeDirW(nullptr), -1);
    EXPECT_EQ(qd_removeDirW(u""), -1);
    EXPECT_EQ(qd_removeDirW(wideAt("missing").c_str()), -1);
    // A plain file is refused and kept, unlike with deleteFileOrDirectoryW, which removes files
    // too.
    EXPECT_EQ(qd_removeDirW(wideAt("file").c_str()), -1);
    EXPECT_TRUE(fs::exists(at("file")));
}

TEST_F(FileUtilsTest, RemoveDirRemovesLinksNotTheirTargets) {
    fs::create_directories(at("target/inner"));
    writeFile(at("target/inner/keep.txt"), "keep");
    writeFile(at("target.txt"), "keep");
    fs::create_directories(at("tree"));
    fs::create_directory_symlink(at("target"), at("tree/folder-link"));
    fs::create_symlink(at("target.txt"), at("tree/file-link"));
    // This link is handed to the call as its argument, while the two others are met inside a tree.
    // In all three places only the link may go; following one would delete the kept files.
    fs::create_directory_symlink(at("target"), at("top-link"));

    EXPECT_EQ(qd_removeDirW(wideAt("tree").c_str()), 0);
    EXPECT_EQ(qd_removeDirW(wideAt("top-link").c_str()), 0);
    EXPECT_FALSE(fs::exists(at("tree")));
    EXPECT_FALSE(fs::is_symlink(at("top-link")));
    EXPECT_EQ(readFile(at("target/inner/keep.txt")), "keep");
    EXPECT_EQ(readFile(at("target.txt")), "keep");
}

TEST_F(FileUtilsTest, RemoveDirHandlesPathsLongerThanTheSystemLimit) {
    // Thirty levels of 200 bytes plus a separator come to 6030 bytes, beyond the 4096 that Linux
    // takes in one path. Removal that joined full path strings would fail partway down, so it has
    // to work relative to open folders or in a similar way.
    const std::string longName(200, 'n');
    fs::create_directory(at("long"));
    makeNestedFolders(at("long"), 30, longName);
    EXPECT_EQ(qd_removeDirW(wideAt("long").c_str()), 0);
    EXPECT_FALSE(fs::exists(at("long")));
}

TEST_F(FileUtilsTest, RemoveDirRefusesTreesDeeperThanItsLimit) {
    fs::create_directory(at("shallow"));
    // 256 nested levels must still be removed and 300 must be refused, so the limit lies between
    // them. Raising or lowering it past either number breaks this test.
    makeNestedFolders(at("shallow"), 256, "d");
    EXPECT_EQ(qd_removeDirW(wideAt("shallow").c_str()), 0);

    fs::create_directory(at("deep"));
    makeNestedFolders(at("deep"), 300, "d");
    // A refusal is told through the return value alone; the capture makes sure that the helper
    // prints nothing of its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(qd_removeDirW(wideAt("deep").c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    EXPECT_TRUE(fs::exists(at("deep/d")));
}

TEST_F(FileUtilsTest, DeleteFileOrDirectoryLeavesNothingBehind) {
    fs::create_directories(at("tree/a"));
    writeFile(at("tree/a/f"), "x");
    writeFile(at("file"), "x");
    fs::create_directories(at("target"));
    fs::create_directory_symlink(at("target"), at("link"));
    fs::create_symlink(at("nowhere"), at("dangling"));

    // The missing name succeeds as well, since the promise is that nothing is left under the name,
    // not that something was deleted.
    for (const char* name : {"tree", "file", "link", "dangling", "missing"}) {
        EXPECT_TRUE(deleteFileOrDirectoryW(wideAt(name).c_str())) << name;
        // symlink_status looks at the entry itself. fs::exists follows links and would call the
        // dangling link absent even if it were still there.
        EXPECT_EQ(fs::symlink_status(at(name)).type(), fs::file_type::not_found) << name;
    }
    EXPECT_TRUE(fs::is_directory(at("target")));
    EXPECT_FALSE(deleteFileOrDirectoryW(nullptr));
}

TEST_F(FileUtilsTest, CopyFileCopiesEveryByte) {
    for (size_t size : {size_t(0), size_t(1), size_t(10240), size_t(25000)}) {
        const std::string contents = patternOf(size);
        writeFile(at("source"), contents);
        // The old target is longer than every source, so a copy that does not truncate is caught:
        // after 25000 bytes, 5000 of the old 'o' bytes would remain.
        writeFile(at("target"), std::string(30000, 'o'));
        EXPECT_TRUE(copyFileW(wideAt("source").c_str(), wideAt("target").c_str())) << size;
        EXPECT_EQ(readFile(at("target")), contents) << size;
    }
}

TEST_F(FileUtilsTest, CopyFileFailsWithoutLeavingATarget) {
    writeFile(at("source"), "data");
    fs::create_directory(at("folder"));
    // A source that cannot be opened must not lead to an empty target being created.
    EXPECT_FALSE(copyFileW(wideAt("missing").c_str(), wideAt("t1").c_str()));
    EXPECT_FALSE(fs::exists(at("t1")));
    EXPECT_FALSE(copyFileW(wideAt("source").c_str(), wideAt("no/such/folder").c_str()));
    // On Linux a folder can be opened for reading and fails only when it is read. The failure can
    // thus come after the target was opened, and the target must still not remain.
    EXPECT_FALSE(copyFileW(wideAt("folder").c_str(), wideAt("t2").c_str()));
    EXPECT_FALSE(fs::exists(at("t2")));
    EXPECT_FALSE(copyFileW(nullptr, wideAt("t3").c_str()));
    EXPECT_FALSE(copyFileW(wideAt("source").c_str(), nullptr));
}

TEST_F(FileUtilsTest, CopyFileReportsAFailedWrite) {
    // Every write to this device fails with ENOSPC, which imitates a full disk without filling
    // one. Where it does not exist, the test is skipped.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    writeFile(at("source"), patternOf(5000));
    fs::create_symlink("/dev/full", at("full"));
    EXPECT_FALSE(copyFileW(wideAt("source").c_str(), wideAt("full").c_str()));
    // The target was reached through a link, so tidying up after the failed copy must not delete
    // what the link points to.
    EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(FileUtilsTest, CopyFileOntoItselfKeepsTheFile) {
    writeFile(at("source"), "precious");
    fs::create_symlink(at("source"), at("alias"));
    // Opening the target for writing would empty the source before a byte was read. The same file
    // has to be recognised by identity, since the second call reaches it under a different name.
    EXPECT_FALSE(copyFileW(wideAt("source").c_str(), wideAt("source").c_str()));
    EXPECT_FALSE(copyFileW(wideAt("source").c_str(), wideAt("alias").c_str()));
    EXPECT_EQ(readFile(at("source")), "precious");
}

TEST_F(FileUtilsTest, FopenUtf8OpensByUtf8Path) {
    const std::string path = at("caf\xC3\xA9 \xE6\x97\xA5.txt").string();
    FILE* out = fopenUTF8(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fputs("hello", out);
    fclose(out);
    EXPECT_EQ(readFile(path), "hello");

    const std::string backslashed = folder_.path().string() + "\\caf\xC3\xA9 \xE6\x97\xA5.txt";
    FILE* in = fopenUTF8(backslashed.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    fclose(in);

    // The path ends in C3, a lead byte without its continuation byte, so it is not valid UTF-8.
    // Mode "wb" could create such a file on Linux, and the call must refuse instead.
    const std::string invalid = folder_.path().string() + "/bad\xC3";
    EXPECT_EQ(fopenUTF8(invalid.c_str(), "wb"), nullptr);
    EXPECT_EQ(fopenUTF8(at("missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(fopenUTF8(nullptr, "rb"), nullptr);
    EXPECT_EQ(fopenUTF8(path.c_str(), nullptr), nullptr);
}

TEST(SystemErrorText, NamesTheReasonInEnglish) {
    EXPECT_EQ(systemErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(withSystemReason("Cannot write x", EACCES), "Cannot write x: Permission denied");
    // Code 0 means that no system reason is known, so the message stays as it is, without a colon.
    EXPECT_EQ(withSystemReason("Cannot write x", 0), "Cannot write x");
    EXPECT_EQ(systemErrorText(99999), "error 99999");
}

TEST_F(FileUtilsTest, AReservedNameIsTakenOnceAndReleasedOnlyByItsMaker) {
    const std::string name = at("out.docx").string();
    // The answer is 0 or an errno value, which lets a caller tell a taken name (EEXIST) from a
    // missing folder (ENOENT, at the end of this test).
    ASSERT_EQ(reserveFileName(name.c_str()), 0);
    EXPECT_EQ(reserveFileName(name.c_str()), EEXIST);
    EXPECT_EQ(fileNameReservationOwner(name.c_str()), getpid());
    releaseFileNameReservation(name.c_str());
    EXPECT_FALSE(fs::exists(name));

    // The finished output replaces the reservation and is never released.
    ASSERT_EQ(reserveFileName(name.c_str()), 0);
    writeFile(at("finished"), "the output");
    // rename puts the output over the reservation in one step, so the name is never free in
    // between for another process to take. Ownership is read from the file's contents, so
    // afterwards the owner is 0 and a release leaves the output alone.
    ASSERT_EQ(rename(at("finished").c_str(), name.c_str()), 0);
    EXPECT_EQ(fileNameReservationOwner(name.c_str()), 0);
    releaseFileNameReservation(name.c_str());
    EXPECT_EQ(readFile(name), "the output");

    // Another process's reservation, one of another host, a user's file, a
    // link: none is ours, and only the first is of a process of this host.
    const std::string reserved = "Verdocta: reserved for the output of process ";
    // Written by hand in the form the owner check reads: a fixed text, the process number, then
    // the host tag. The last line of the form decides ownership together with both fields.
    writeFile(at("other.docx"), reserved + "1 on host " + runHostTag() + ".\n");
    EXPECT_EQ(fileNameReservationOwner(at("other.docx").c_str()), 1);
    releaseFileNameReservation(at("other.docx").c_str());
    EXPECT_TRUE(fs::exists(at("other.docx")));
    // Picks a tag that is sure to differ from this host's, even when this host's tag is all zeros.
    const std::string otherHost = runHostTag() == "00000000" ? "00000001" : "00000000";
    // Our own process number with a foreign host tag gives no owner, because a process number
    // means something only on the host that issued it.
    writeFile(at("elsewhere.docx"), reserved + std::to_string(getpid()) + " on host " + otherHost + ".\n");
    EXPECT_EQ(fileNameReservationOwner(at("elsewhere.docx").c_str()), 0);
    // The text and host match but "x" is no process number, so the file counts as a user's.
    writeFile(at("user.docx"), reserved + "x on host " + runHostTag() + ".\n");
    EXPECT_EQ(fileNameReservationOwner(at("user.docx").c_str()), 0);
    ASSERT_EQ(reserveFileName(at("mine.docx").c_str()), 0);
    // The link leads to a reservation that is really ours. It still has no owner, so releasing the
    // link's name removes neither it nor the reservation on its account.
    fs::create_symlink(at("mine.docx"), at("link.docx"));
    EXPECT_EQ(fileNameReservationOwner(at("link.docx").c_str()), 0);
    releaseFileNameReservation(at("link.docx").c_str());
    EXPECT_TRUE(fs::is_symlink(at("link.docx")));

    // A dangling link is a taken name, not a way to create its target.
    fs::create_symlink(at("nowhere"), at("dangling.docx"));
    EXPECT_EQ(reserveFileName(at("dangling.docx").c_str()), EEXIST);
    EXPECT_FALSE(fs::exists(at("nowhere")));
    EXPECT_EQ(reserveFileName(at("no/folder.docx").c_str()), ENOENT);
}

TEST_F(FileUtilsTest, CopyFileToDescriptorSaysWhyItFailed) {
    const std::string contents = patternOf(50000);
    writeFile(at("source"), contents);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string received;
    // A pipe holds a limited amount of unread data, and a writer blocks once it is full. Reading
    // on a second thread keeps the copy from waiting forever on this one.
    std::thread reader([&] {
        char block[4096];
        for (ssize_t count; (count = read(ends[0], block, sizeof block)) > 0;) received.append(block, count);
    });
    EXPECT_EQ(copyFileToDescriptor(at("source").c_str(), ends[1]), 0);
    // The reader's loop ends only when read returns 0, which needs every write end closed. Joining
    // before this close would hang. After the join, received can be read without a lock.
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(received, contents);

    EXPECT_EQ(copyFileToDescriptor(at("missing").c_str(), STDERR_FILENO), ENOENT);
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    // A failure on the writing side comes back through the same return value as one on the reading
    // side, here as the device's ENOSPC.
    EXPECT_EQ(copyFileToDescriptor(at("source").c_str(), full), ENOSPC);
    close(full);
}

// The run folder and the reserved name of a process that was killed: a child
// that makes both and ends without removing them.
struct KilledRun {
    // Empty when the pipe could not be made or the child sent no path; the tests check the folder
    // before relying on it.
    std::string folder;
    pid_t process;
};

// Forks so that the folder and the reservation carry the number of a process that really ends. The
// child sends the folder's path back through the pipe, and the parent returns it with the child's
// number.
KilledRun killedRun(const fs::path& folder, const std::string& name) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        int error = 0;
        const std::string made = makeRunFolder(folder.string(), name, &error);
        reserveFileName((folder / name).c_str());
        const ssize_t written = write(ends[1], made.data(), made.size());
        // _exit skips the exit handlers, static destructors and stdio flushing that the child
        // inherited from the test program, so the child cleans up nothing, as if killed.
        _exit(written == static_cast<ssize_t>(made.size()) ? 0 : 1);
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child ends
    // without writing, instead of blocking.
    close(ends[1]);
    char path[4096];
    const ssize_t length = read(ends[0], path, sizeof path);
    close(ends[0]);
    int status = 0;
    // Reaping the child matters: until then it stays a zombie, whose number still looks like that
    // of an existing process.
    waitpid(child, &status, 0);
    return {length > 0 ? std::string(path, static_cast<size_t>(length)) : "", child};
}

// The run folder's name with one of its fields, counted from the end (0 the
// random tail, 1 the host, 2 the process), replaced.
std::string withField(const std::string& path, int fromEnd, const std::string& value) {
    // Counts from the end because the file name in front may contain dots itself. For ".a.7.H.T"
    // and field 1, end moves from 8 to the dot at 6, start becomes 5, and only "H" is replaced.
    // Searching from end - 1 skips the dot already found.
    size_t end = path.size();
    for (int field = 0; field < fromEnd; ++field) end = path.rfind('.', end - 1);
    const size_t start = path.rfind('.', end - 1) + 1;
    return path.substr(0, start) + value + path.substr(end);
}

TEST_F(FileUtilsTest, RunFoldersAreAlwaysNewAndNamedAfterTheirProcess) {
    int error = 0;
    const std::string first = makeRunFolder(folder_.path().string(), "out.docx", &error);
    const std::string second = makeRunFolder(folder_.path().string(), "out.docx", &error);
    const std::string prefix = folder_.path().string() + "/.out.docx." + std::to_string(getpid()) + ".";
    // rfind with position 0 can match only at the start, so this is a starts-with test. What
    // follows the prefix is eight characters of host, a dot and eight of random tail.
    EXPECT_EQ(first.rfind(prefix, 0), 0u) << first;
    EXPECT_EQ(first.size(), prefix.size() + 8 + 1 + 8) << "host and random tail: " << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_directory(first) && fs::is_directory(second));
    // Only the owner may enter, list or write the folder, whatever the umask allows to others.
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
    // Marked from the start with its own name, and unmarked on request.
    EXPECT_EQ(readFile(fs::path(first) / kRunFolderMarkName),
              "Verdocta run folder " + fs::path(first).filename().string() + "\n");
    EXPECT_EQ(unmarkRunFolder(first), 0);
    EXPECT_FALSE(fs::exists(fs::path(first) / kRunFolderMarkName));
    // A second unmark reports ENOENT, so a caller can tell that the mark was already gone.
    EXPECT_EQ(unmarkRunFolder(first), ENOENT);

    // Failure is an empty path, with the reason in error: ENOENT for a missing parent, ENOTDIR for
    // a parent that is a file.
    EXPECT_EQ(makeRunFolder(at("missing").string(), "out.docx", &error), "");
    EXPECT_EQ(error, ENOENT);
    writeFile(at("file"), "");
    EXPECT_EQ(makeRunFolder(at("file").string(), "out.docx", &error), "");
    EXPECT_EQ(error, ENOTDIR);
}

TEST_F(FileUtilsTest, OnlyRunFoldersOfEndedProcessesOfThisHostAreRemoved) {
    const KilledRun killed = killedRun(folder_.path(), "killed.docx");
    ASSERT_TRUE(fs::is_directory(killed.folder)) << killed.folder;
    ASSERT_TRUE(fs::exists(at("killed.docx")));
    // The subfolder word does not exist yet, so this and later calls rely on writeFile to make
    // parent folders.
    writeFile(fs::path(killed.folder) / "word/page-1.xml", "<w:p/>");
    // Killed once its output was in place: the output stays.
    const KilledRun finished = killedRun(folder_.path(), "finished.docx");
    writeFile(at("finished.docx"), "PK the output");
    // Alive: this process, and process 1.
    int error = 0;
    const std::string mine = makeRunFolder(folder_.path().string(), "mine.docx", &error);
    // The same name with process 1 in it. Like the markless folder below it is empty and unmarked,
    // so a live process is what keeps it.
    const std::string init = withField(mine, 2, "1");
    fs::create_directory(init);
    // Ended, but on another host that shares the folder.
    const std::string otherHost = withField(withField(killed.folder, 1, "00000000"), 0, "AB12CD35");
    fs::create_directory(otherHost);
    // Not run folders, or not folders at all.
    const std::string ended = std::to_string(killed.process);
    writeFile(at(".photos/x"), "");
    // Has an ended process in its name but lacks the host field and a full tail, so the shape does
    // not match.
    writeFile(at(".short." + ended + ".AB12/x"), "");
    const std::string file = withField(killed.folder, 0, "AB12CD36");
    writeFile(file, "a file");
    fs::create_directory(at("target"));
    const std::string link = withField(killed.folder, 0, "AB12CD37");
    fs::create_directory_symlink(at("target"), link);
    // A user's folder of the very shape, without the mark or with a mark
    // that names another folder.
    const std::string unmarked = withField(killed.folder, 0, "AB12CD38");
    writeFile(fs::path(unmarked) / "sub/ch1.tex", "\\chapter{One}");
    const std::string misnamed = withField(killed.folder, 0, "AB12CD39");
    writeFile(fs::path(misnamed) / "notes.txt", "mine");
    // The mark is whole but names the killed run's folder. A mark that was copied along with other
    // files must not make a user's folder removable.
    fs::copy_file(fs::path(killed.folder) / kRunFolderMarkName, fs::path(misnamed) / kRunFolderMarkName);
    // Killed before its mark was whole: the folder holds nothing else, and
    // goes; a begun mark beside a file of anyone's keeps the folder.
    const std::string unfinished = withField(killed.folder, 0, "AB12CD3A");
    writeFile(fs::path(unfinished) / kRunFolderMarkName, "Verdocta run f");
    const std::string markless = withField(killed.folder, 0, "AB12CD3B");
    fs::create_directory(markless);
    const std::string begunBesideFile = withField(killed.folder, 0, "AB12CD3C");
    writeFile(fs::path(begunBesideFile) / kRunFolderMarkName, "Verdocta run f");
    writeFile(fs::path(begunBesideFile) / "notes.txt", "mine");
    // What the killed run wrote goes; what is too deep for a run stays, and
    // so do the folders around it.
    writeFile(fs::path(finished.folder) / "a/b/c/d/e/deep.txt", "too deep for a run");
    writeFile(fs::path(finished.folder) / "a/b/part.xml", "<w:p/>");

    removeAbandonedRunFolders(folder_.path().string());
    EXPECT_FALSE(fs::exists(killed.folder));
    EXPECT_FALSE(fs::exists(unfinished));
    EXPECT_FALSE(fs::exists(markless));
    EXPECT_FALSE(fs::exists(at("killed.docx")));
    EXPECT_EQ(readFile(at("finished.docx")), "PK the output");
    EXPECT_FALSE(fs::exists(fs::path(finished.folder) / "a/b/part.xml"));
    // As long as anything remains, the mark must too; without it the folder would look like a
    // user's own and no later pass could finish the work.
    EXPECT_TRUE(fs::exists(fs::path(finished.folder) / kRunFolderMarkName)) << "not emptied: still the run's";
    for (const std::string& kept :
         {mine, init, otherHost, at(".photos/x").string(), at(".short." + ended + ".AB12/x").string(), file,
          at("target").string(), unmarked + "/sub/ch1.tex", misnamed + "/notes.txt", begunBesideFile + "/notes.txt",
          finished.folder + "/a/b/c/d/e/deep.txt"}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // A folder that does not exist is no error for the cleanup; the call simply has to return.
    removeAbandonedRunFolders(at("missing").string());
}

}  // namespace qd_file_utils_test
