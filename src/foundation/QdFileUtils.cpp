#include "QdFileUtils.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QdTextUtils.h"

namespace {

// Deeper trees are refused rather than risking the stack or the descriptor
// limit: every level keeps its folder open while its children are removed.
constexpr int kMaxRemovalDepth = 256;
constexpr size_t kCopyBlockSize = 10240;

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

bool isEmpty(const char16_t* path) { return !path || !path[0]; }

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
            if (result != 0) {
                fputs("qd_removeDirW-into failed\n", stderr);
                return result;
            }
        } else if (unlinkat(dirFd, name.c_str(), 0) != 0) {
            fputs("_wremove failed\n", stderr);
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

}  // namespace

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
