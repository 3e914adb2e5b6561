/*
 * Decides where an output goes, holds that place during the conversion and moves streamed results
 * to their end. chooseOutputTarget classifies the -o value once for the run; then each output's
 * QdOutputDestination is used in the order prepare, conversion into conversionPath, deliver. Names
 * in a folder are reserved on disk, while standard output and devices are served from a private
 * folder. The destructor undoes whatever reservation or folder prepare recorded, so the object
 * must outlive both conversion and delivery.
 */
#include "cli/QdOutputNaming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdFileUtils.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"

namespace {

// A name numbered beyond this is not worth looking for.
constexpr int kMaxNameNumber = 10000;
// The private folders of streamed outputs, run folders named
// ".verdocta-convert.<pid>.<host>.<random>" in the temporary folder.
constexpr const char* kPrivateFolderName = "verdocta-convert";

// "a/b.pdf" gives "a", "b.pdf" gives "." and "/b.pdf" gives "/", where a plain cut at the slash
// would leave an empty path.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The result is copied into a std::string before the pool closes, so it does not depend on the
// pooled strings. "docs/report.pdf" gives "report".
std::string nameWithoutExtension(const std::string& path) {
    QdAutoReleasePoolScope pool;
    const QdString* name = QdString::stringWithUTF8String(path.c_str())->lastPathComponent();
    // A name that is all extension (".pdf") keeps its text.
    const std::string stem = name->stringByDeletingPathExtension()->UTF8String();
    return stem.empty() ? name->UTF8String() : stem;
}

// What is written in place rather than replaced.
bool isStreamed(mode_t mode) {
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode);
}

std::u16string widePath(const std::string& path) {
    return utf16FromUtf8(path.data(), path.size());
}

}  // namespace

// The order of the tests matters. The empty value goes first because back() needs a character, and
// "-" is matched before the file system is asked, so a file of that name has to be written "./-".
QdOutputChoice chooseOutputTarget(const std::string& output, size_t inputCount) {
    if (output.empty()) return {QdOutputTarget::BesideInput, ""};
    if (output == "-") {
        if (inputCount == 1) return {QdOutputTarget::StandardOutput, ""};
        return {QdOutputTarget::StandardOutput,
                "-o - takes the output of one input, not of " + std::to_string(inputCount)};
    }
    struct stat status;
    // stat follows links, so a link to a folder counts as a folder. A path it cannot read is
    // treated as missing and becomes a new file, unless a trailing slash or several inputs make it
    // a folder.
    const bool exists = stat(output.c_str(), &status) == 0;
    if ((exists && S_ISDIR(status.st_mode)) || output.back() == '/' || inputCount > 1) {
        return {QdOutputTarget::Folder, ""};
    }
    if (!exists || S_ISREG(status.st_mode)) return {QdOutputTarget::File, ""};
    if (isStreamed(status.st_mode)) return {QdOutputTarget::Device, ""};
    const char* kind = S_ISSOCK(status.st_mode) ? "a socket" : "neither a file nor a device";
    return {QdOutputTarget::File, "-o " + output + ": is " + kind + ", which cannot take an output"};
}

int ensureOutputFolder(const std::string& output) {
    std::error_code error;
    std::filesystem::create_directories(output, error);
    // The folder's presence decides, not the error above: one that another process made in the
    // meantime is just as good. ENOTDIR covers the case where nothing was reported and yet no
    // folder is there.
    if (std::filesystem::is_directory(output)) return 0;
    return error ? error.value() : ENOTDIR;
}

bool isSameFile(const std::string& first, const std::string& second) {
    std::error_code error;
    // A path that does not exist yet gives false, so a new output never counts as its input.
    return std::filesystem::equivalent(first, second, error) && !error;
}

QdOutputDestination::~QdOutputDestination() {
    if (!reservedPath_.empty()) releaseFileNameReservation(reservedPath_.c_str());
    if (!privateFolder_.empty()) deleteFileOrDirectoryW(widePath(privateFolder_).c_str());
}

bool QdOutputDestination::prepare(const std::string& input, const std::string& output, QdOutputTarget target,
                                  const std::string& extension, std::string& error) {
    target_ = target;
    const std::string stem = nameWithoutExtension(input);
    switch (target) {
        case QdOutputTarget::File:
            // Nothing is reserved here, so the destructor leaves the user's file alone.
            conversionPath_ = shownPath_ = output;
            return true;
        case QdOutputTarget::Folder:
            // One trailing slash is dropped because reserveFreeName adds its own: "out/" becomes
            // "out", and "/" becomes empty, which still gives "/name.docx".
            return reserveFreeName(output.back() == '/' ? output.substr(0, output.size() - 1) : output, stem, extension,
                                   error);
        case QdOutputTarget::BesideInput:
            return reserveFreeName(folderOf(input), stem, extension, error);
        case QdOutputTarget::StandardOutput:
        case QdOutputTarget::Device:
            break;
    }
    if (!makePrivateFolder(error)) return false;
    conversionPath_ = privateFolder_ + "/" + stem + "." + extension;
    shownPath_ = target == QdOutputTarget::Device ? output : "";
    return true;
}

// Taking the name and checking that it is free are one step: a name that
// merely looked free could be taken by another run before this one ends.
bool QdOutputDestination::reserveFreeName(const std::string& folder, const std::string& stem,
                                          const std::string& extension, std::string& error) {
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        // The first try has no number, so a taken "report.docx" is followed by "report (2).docx".
        const std::string numbered = number == 1 ? "" : " (" + std::to_string(number) + ")";
        const std::string path = folder + "/" + stem + numbered + "." + extension;
        const int failure = reserveFileName(path.c_str());
        if (failure == 0) {
            // Recording reservedPath_ is what makes the destructor release the name.
            reservedPath_ = conversionPath_ = shownPath_ = path;
            return true;
        }
        // Only a taken name is worth another number; any other failure, such as a folder without
        // write permission, ends the search with its reason.
        if (failure != EEXIST) {
            error = withSystemReason("cannot take the output name " + path, failure);
            return false;
        }
    }
    error = "no free output name for " + stem + "." + extension + " in " + folder;
    return false;
}

// Folders that killed runs left there go first.
bool QdOutputDestination::makePrivateFolder(std::string& error) {
    std::error_code ignored;
    std::string temporary = std::filesystem::temp_directory_path(ignored).string();
    if (temporary.empty()) temporary = "/tmp";
    removeAbandonedRunFolders(temporary);
    int failure = 0;
    // Stays empty on failure, which also tells the destructor that there is no folder to delete.
    privateFolder_ = makeRunFolder(temporary, kPrivateFolderName, &failure);
    if (!privateFolder_.empty()) return true;
    error = withSystemReason("cannot make a work folder in " + temporary, failure);
    return false;
}

bool QdOutputDestination::deliver(std::string& error) {
    if (target_ == QdOutputTarget::StandardOutput) {
        // The copy writes straight to the descriptor, so text still buffered in stdout must go out
        // first or it would land behind the document.
        fflush(stdout);
        return writeToDescriptor(STDOUT_FILENO, "cannot write to standard output", error);
    }
    if (target_ != QdOutputTarget::Device) return true;
    // A named pipe waits here for its reader, as a shell's redirection does.
    const int fd = open(shownPath_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = withSystemReason("cannot open " + shownPath_, errno);
        return false;
    }
    struct stat status;
    // Checks the opened object rather than the path, which may have come to name something else
    // during the conversion. A regular file found here is left unwritten.
    if (fstat(fd, &status) != 0 || !isStreamed(status.st_mode)) {
        close(fd);
        error = shownPath_ + " is no longer a device or a named pipe";
        return false;
    }
    bool written = writeToDescriptor(fd, "cannot write " + shownPath_, error);
    // A write error may surface only at close, so it counts as a failure too, but it does not
    // replace the reason of an earlier one.
    if (close(fd) != 0 && written) {
        error = withSystemReason("cannot write " + shownPath_, errno);
        written = false;
    }
    return written;
}

bool QdOutputDestination::writeToDescriptor(int fd, const std::string& failureMessage, std::string& error) {
    const int failure = copyFileToDescriptor(conversionPath_.c_str(), fd);
    if (failure == 0) return true;
    error = withSystemReason(failureMessage, failure);
    return false;
}
