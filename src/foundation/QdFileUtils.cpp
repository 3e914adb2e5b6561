#include "foundation/QdFileUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/QdRandom.h"
#include "foundation/QdTextUtils.h"

namespace {

// Deeper trees are refused rather than risking the stack or the descriptor
// limit: every level keeps its folder open while its children are removed.
constexpr int kMaxRemovalDepth = 256;
constexpr size_t kCopyBlockSize = 10240;
// The text of a reservation: this prefix, the process id, kReservationHost,
// the host tag, kReservationEnd.
constexpr std::string_view kReservationPrefix = "Verdocta: reserved for the output of process ";
constexpr std::string_view kReservationHost = " on host ";
constexpr std::string_view kReservationEnd = ".\n";
constexpr size_t kMaxReservationSize = 128;
constexpr int32_t kRunFolderTailLength = 8;
// The text of a run folder's mark: this prefix, the folder's name, a line
// feed.
constexpr std::string_view kRunMarkPrefix = "Verdocta run folder ";
constexpr size_t kMaxRunMarkSize = 512;
// A run writes its files at most this many folders below its run folder (a
// streamed output's folder holds the document's work folder, which holds
// word/_rels).
constexpr int kMaxRunFolderDepth = 4;
// A clash of random tails is all but impossible; a folder that keeps
// clashing is not one to wait for.
constexpr int kRunFolderAttempts = 16;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now so that a failure to flush is seen by the caller.
    bool closeChecked() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

bool isEmpty(const char16_t* path) {
    return !path || !path[0];
}

// Trailing separators would make lstat look through a symbolic link.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

int removeEntryTree(int parentFd, const char* name, int depth);

int removeFolderContents(DIR* dir, int depth) {
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat status;
        if (fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISDIR(status.st_mode)) {
            const int result = depth < kMaxRemovalDepth ? removeEntryTree(dirFd, name.c_str(), depth + 1) : -1;
            if (result != 0) return result;
        } else if (unlinkat(dirFd, name.c_str(), 0) != 0) {
            return -1;
        }
    }
    return 0;
}

// Works relative to open folders so that neither the length of a path nor a
// symbolic link swapped in meanwhile can lead the removal elsewhere.
int removeEntryTree(int parentFd, const char* name, int depth) {
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    DirHandle dir(fdopendir(fd));
    if (!dir) {
        close(fd);
        return -1;
    }
    const int result = removeFolderContents(dir.get(), depth);
    if (result != 0) return result;
    dir.reset();
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? 0 : -1;
}

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool copyContents(int sourceFd, int targetFd) {
    char block[kCopyBlockSize];
    for (;;) {
        const ssize_t count = read(sourceFd, block, sizeof block);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return true;
        if (!writeAll(targetFd, block, static_cast<size_t>(count))) return false;
    }
}

bool isSameFile(int fd, const std::string& path) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool makeDirectory(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0) return true;
    // Another thread may create the same folder at the same moment.
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool isDirectoryPath(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The machine (or container) this process runs on, as 8 hex digits of its
// host name: whether a process lives can only be asked on its own host, and
// a folder may be shared with others.
std::string hostTag() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 16777619u;
    }
    char tag[9];
    snprintf(tag, sizeof tag, "%08x", hash);
    return tag;
}

// What the name of a run folder, ".<name>.<process id>.<host>.<random>",
// tells: the name it was made for, its process and its host.
struct RunFolderName {
    std::string name;
    pid_t process;
    std::string host;
};

// Takes the last "."-separated field off the text.
std::string_view takeLastField(std::string_view& text) {
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view field = text.substr(dot + 1);
    text = text.substr(0, dot);
    return field;
}

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<RunFolderName> readRunFolderName(std::string_view entry) {
    if (entry.empty() || entry[0] != '.') return std::nullopt;
    std::string_view rest = entry.substr(1);
    const std::string_view tail = takeLastField(rest);
    const std::string_view host = takeLastField(rest);
    const std::string_view process = takeLastField(rest);
    if (tail.size() != static_cast<size_t>(kRunFolderTailLength) ||
        !std::all_of(tail.begin(), tail.end(), isAlphanumeric) || host.size() != 8 ||
        host.find_first_not_of("0123456789abcdef") != std::string_view::npos || !isDigits(process) ||
        process.size() > 9 || rest.empty()) {
        return std::nullopt;
    }
    return RunFolderName{std::string(rest), static_cast<pid_t>(std::stol(std::string(process))), std::string(host)};
}

// Only "no such process" counts: a process of another user answers EPERM
// and is alive.
bool isProcessGone(pid_t process) {
    return process > 0 && kill(process, 0) != 0 && errno == ESRCH;
}

std::string runMarkText(std::string_view folderName) {
    return std::string(kRunMarkPrefix) + std::string(folderName) + "\n";
}

// The open folder's mark of the run folder of that name as far as it was
// written: none when there is no such file, when it is no small regular file
// of this user (read without following a link) or when it holds anything but
// the beginning of the mark.
std::optional<std::string> runMarkWritten(int folderFd, std::string_view folderName) {
    FileDescriptor in(openat(folderFd, kRunFolderMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (!in.valid() || fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        status.st_size > static_cast<off_t>(kMaxRunMarkSize)) {
        return std::nullopt;
    }
    char bytes[kMaxRunMarkSize + 1];
    const ssize_t count = read(in.get(), bytes, sizeof bytes);
    if (count < 0) return std::nullopt;
    std::string written(bytes, static_cast<size_t>(count));
    if (!runMarkText(folderName).starts_with(written)) return std::nullopt;
    return written;
}

bool carriesRunMark(int folderFd, std::string_view folderName) {
    return runMarkWritten(folderFd, folderName) == runMarkText(folderName);
}

// The names in the open folder but "." and "..".
std::vector<std::string> folderEntries(int folderFd) {
    std::vector<std::string> names;
    const int listed = dup(folderFd);
    DirHandle dir(listed >= 0 ? fdopendir(listed) : nullptr);
    if (!dir) {
        if (listed >= 0) close(listed);
        return names;
    }
    // The copy shares the original's reading position.
    rewinddir(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// A run killed between making its folder and finishing its mark leaves the
// folder empty but for the mark it began: nothing of anyone else's is in it.
bool isUnfinishedRunFolder(int folderFd, std::string_view folderName) {
    const std::vector<std::string> entries = folderEntries(folderFd);
    return entries.empty() ||
           (entries == std::vector<std::string>{kRunFolderMarkName} && runMarkWritten(folderFd, folderName));
}

// Removes what a run writes below the open folder: its files and links, and
// its folders once they are empty, down to kMaxRunFolderDepth levels. The
// folder's own mark stays: it goes last, once nothing else is left to find.
void removeRunFiles(int folderFd, int depth) {
    for (const std::string& name : folderEntries(folderFd)) {
        if (depth == 0 && name == kRunFolderMarkName) continue;
        struct stat status;
        if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
            unlinkat(folderFd, name.c_str(), 0);
        } else if (S_ISDIR(status.st_mode) && depth < kMaxRunFolderDepth) {
            FileDescriptor inner(openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inner.valid()) continue;
            removeRunFiles(inner.get(), depth + 1);
            // Fails, and leaves the folder, when anything is left in it.
            unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        }
    }
}

// Removes the run folder `name` of the open folder when it carries its mark.
void removeMarkedRunFolder(int parentFd, const std::string& name) {
    FileDescriptor folder(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return;
    if (isUnfinishedRunFolder(folder.get(), name)) {
        unlinkat(folder.get(), kRunFolderMarkName, 0);
        unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        return;
    }
    if (!carriesRunMark(folder.get(), name)) return;
    removeRunFiles(folder.get(), 0);
    // A folder that keeps anything else keeps its mark too.
    if (folderEntries(folder.get()) != std::vector<std::string>{kRunFolderMarkName}) return;
    unlinkat(folder.get(), kRunFolderMarkName, 0);
    unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

std::string runHostTag() {
    return hostTag();
}

std::string fileSystemPath(const char16_t* widePath) {
    std::string path = utf8FromUtf16(widePath);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

bool fileExistsW(const char16_t* path, bool* isDirectory) {
    if (isEmpty(path)) return false;
    const std::string name = fileSystemPath(path);
    struct stat status;
    if (stat(name.c_str(), &status) != 0) return lstat(name.c_str(), &status) == 0;
    if (isDirectory && S_ISDIR(status.st_mode)) *isDirectory = true;
    if (isDirectory && S_ISREG(status.st_mode)) *isDirectory = false;
    return true;
}

bool isDirectoryW(const char16_t* path) {
    if (isEmpty(path)) return false;
    struct stat status;
    if (stat(fileSystemPath(path).c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) || S_ISCHR(status.st_mode);
}

bool createDirectoryPath(const char16_t* path) {
    if (isEmpty(path)) return true;
    const std::string name = fileSystemPath(path);
    for (size_t i = 0; i < name.size(); ++i) {
        const bool levelEnds = name[i] == '/' || i + 1 == name.size();
        if (levelEnds && !makeDirectory(name.substr(0, i + 1))) return false;
    }
    return isDirectoryPath(name);
}

bool ensureDirectory(const char16_t* path) {
    if (!path) return false;
    if (isDirectoryPath(fileSystemPath(path))) return true;
    return createDirectoryPath(path);
}

int32_t qd_removeDirW(const char16_t* path) {
    if (isEmpty(path)) return -1;
    const std::string name = withoutTrailingSeparators(fileSystemPath(path));
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) return -1;
    if (S_ISLNK(status.st_mode)) return unlink(name.c_str()) == 0 ? 0 : -1;
    return removeEntryTree(AT_FDCWD, name.c_str(), 0);
}

bool deleteFileOrDirectoryW(const char16_t* path) {
    if (!path) return false;
    const std::string name = withoutTrailingSeparators(fileSystemPath(path));
    struct stat status;
    if (lstat(name.c_str(), &status) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (S_ISDIR(status.st_mode)) return qd_removeDirW(path) == 0;
    return unlink(name.c_str()) == 0;
}

// A failed copy removes the regular file it wrote: a truncated target must
// not pass for a good one. Copying a file onto itself would empty it, so it is
// refused.
bool copyFileW(const char16_t* source, const char16_t* target) {
    if (isEmpty(source) || isEmpty(target)) return false;
    const std::string targetName = fileSystemPath(target);
    FileDescriptor in(open(fileSystemPath(source).c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid() || isSameFile(in.get(), targetName)) return false;
    FileDescriptor out(open(targetName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out.valid()) return false;
    struct stat targetStatus;
    const bool regularTarget = fstat(out.get(), &targetStatus) == 0 && S_ISREG(targetStatus.st_mode);
    const bool copied = copyContents(in.get(), out.get());
    if (out.closeChecked() && copied) return true;
    if (regularTarget) unlink(targetName.c_str());
    return false;
}

FILE* fopenUTF8(const char* path, const char* mode) {
    std::unique_ptr<char16_t, decltype(&free)> widePath(Utf8ToWide(path), &free);
    std::unique_ptr<char16_t, decltype(&free)> wideMode(Utf8ToWide(mode), &free);
    if (!widePath || !wideMode) return nullptr;
    return fopen(fileSystemPath(widePath.get()).c_str(), mode);
}

const char16_t* fileNameFromWidePath(const char16_t* path) {
    if (!path) return nullptr;
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p) {
        if (*p == u'/' || *p == u'\\') name = p + 1;
    }
    return name;
}

std::string systemErrorText(int errorNumber) {
    // The description, unlike strerror's, never follows the locale.
    const char* description = strerrordesc_np(errorNumber);
    return description ? description : "error " + std::to_string(errorNumber);
}

std::string withSystemReason(const std::string& message, int errorNumber) {
    return errorNumber == 0 ? message : message + ": " + systemErrorText(errorNumber);
}

int reserveFileName(const char* path) {
    if (!path || !path[0]) return EINVAL;
    FileDescriptor out(open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444));
    if (!out.valid()) return errno;
    const std::string text = std::string(kReservationPrefix) + std::to_string(getpid()) +
                             std::string(kReservationHost) + hostTag() + std::string(kReservationEnd);
    if (writeAll(out.get(), text.data(), text.size()) && out.closeChecked()) return 0;
    const int error = errno ? errno : EIO;
    unlink(path);
    return error;
}

pid_t fileNameReservationOwner(const char* path) {
    // Only a small regular file of this user is opened: opening a device or
    // a FIFO could block or act on it.
    struct stat status;
    if (!path || lstat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        status.st_size > static_cast<off_t>(kMaxReservationSize)) {
        return 0;
    }
    FileDescriptor in(open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    if (!in.valid() || fstat(in.get(), &opened) != 0 || opened.st_ino != status.st_ino ||
        opened.st_dev != status.st_dev) {
        return 0;
    }
    char bytes[kMaxReservationSize + 1];
    const ssize_t count = read(in.get(), bytes, sizeof bytes);
    if (count <= 0) return 0;
    std::string_view text(bytes, static_cast<size_t>(count));
    const std::string ending = std::string(kReservationHost) + hostTag() + std::string(kReservationEnd);
    if (!text.starts_with(kReservationPrefix) || !text.ends_with(ending)) return 0;
    text = text.substr(kReservationPrefix.size(), text.size() - kReservationPrefix.size() - ending.size());
    if (text.size() > 9 || !isDigits(text)) return 0;
    return static_cast<pid_t>(std::stol(std::string(text)));
}

void releaseFileNameReservation(const char* path) {
    if (fileNameReservationOwner(path) == getpid()) unlink(path);
}

int copyFileToDescriptor(const char* path, int targetFd) {
    FileDescriptor in(open(path ? path : "", O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return errno;
    errno = 0;
    if (copyContents(in.get(), targetFd)) return 0;
    // A write that took no byte sets no errno.
    return errno ? errno : EIO;
}

std::string makeRunFolder(const std::string& folder, const std::string& name, int* error) {
    int failure = EEXIST;
    for (int attempt = 0; attempt < kRunFolderAttempts && failure == EEXIST; ++attempt) {
        char tail[kRunFolderTailLength + 1];
        randomAlphanumericString(tail, kRunFolderTailLength);
        const std::string entry = "." + name + "." + std::to_string(getpid()) + "." + hostTag() + "." + tail;
        const std::string path = folder + "/" + entry;
        if (mkdir(path.c_str(), 0700) != 0) {
            failure = errno;
            continue;
        }
        const std::string mark = path + "/" + kRunFolderMarkName;
        FileDescriptor out(open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        const std::string text = runMarkText(entry);
        if (out.valid() && writeAll(out.get(), text.data(), text.size()) && out.closeChecked()) return path;
        failure = errno ? errno : EIO;
        unlink(mark.c_str());
        rmdir(path.c_str());
        break;
    }
    if (error) *error = failure;
    return {};
}

int unmarkRunFolder(const std::string& path) {
    return unlink((path + "/" + kRunFolderMarkName).c_str()) == 0 ? 0 : errno;
}

void removeAbandonedRunFolders(const std::string& folder) {
    DirHandle dir(opendir(folder.c_str()));
    if (!dir) return;
    const std::string host = hostTag();
    std::vector<std::pair<std::string, RunFolderName>> abandoned;
    while (const dirent* entry = readdir(dir.get())) {
        const std::optional<RunFolderName> name = readRunFolderName(entry->d_name);
        if (!name || name->host != host || name->process == getpid() || !isProcessGone(name->process)) continue;
        struct stat status;
        if (fstatat(dirfd(dir.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != geteuid()) {
            continue;
        }
        abandoned.emplace_back(entry->d_name, *name);
    }
    for (const auto& [entry, name] : abandoned) {
        // Another run may be removing the same folder at the same moment.
        removeMarkedRunFolder(dirfd(dir.get()), entry);
        // The reservation carries its own mark: the process and host.
        const std::string reserved = folder + "/" + name.name;
        if (fileNameReservationOwner(reserved.c_str()) == name.process) unlink(reserved.c_str());
    }
}

std::string createFileBeside(const std::string& path, const std::string& stem) {
    static std::atomic<uint32_t> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate =
            folder + "." + stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
        const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            close(descriptor);
            return candidate;
        }
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}
