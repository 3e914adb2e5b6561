// Where verdocta-convert writes the output of each input, and how a finished
// output gets there without harming what the user has.
#pragma once

#include <string>

// How -o is read for a run of `inputCount` inputs.
enum class QdOutputTarget {
    // No -o: each output beside its input.
    BesideInput,
    // -o names the output file of the one input.
    File,
    // -o names the folder of the outputs.
    Folder,
    // "-o -": the output of the one input goes to standard output.
    StandardOutput,
    // -o names an existing device or named pipe, written in place.
    Device,
};

struct QdOutputChoice {
    QdOutputTarget target = QdOutputTarget::BesideInput;
    // Why -o cannot be used; empty when it can.
    std::string error;
};

// -o names a folder when it is one, ends with "/", or there are several
// inputs. "-" and a device or named pipe take the output of one input; any
// other thing that is not a regular file (a socket) is refused.
QdOutputChoice chooseOutputTarget(const std::string& output, size_t inputCount);

// Makes the folder of the outputs when it is missing; answers 0, or the
// system's reason (an errno) when there is no folder at the path and none
// can be made.
int ensureOutputFolder(const std::string& output);

// True when both paths name one existing file, also through "./", ".." or
// links: the output must never replace its own input.
bool isSameFile(const std::string& first, const std::string& second);

// The output of one input, from the moment its place is taken until the
// finished file is there.
class QdOutputDestination {
public:
    QdOutputDestination() = default;
    // Frees the name taken for the output unless the finished output took
    // its place, and removes the private folder of a streamed output.
    ~QdOutputDestination();
    QdOutputDestination(const QdOutputDestination&) = delete;
    QdOutputDestination& operator=(const QdOutputDestination&) = delete;

    // Takes the output's place. Beside the input or in the folder, the name
    // is the input's with the extension in place of ".pdf", or the first
    // free one of "name (2).docx", "name (3).docx", ..., reserved at once so
    // that two runs never take the same one. The -o file is replaced only
    // once the new output is complete. Standard output and devices get a
    // private folder to convert into first. False with the reason in `error`.
    bool prepare(const std::string& input, const std::string& output, QdOutputTarget target,
                 const std::string& extension, std::string& error);

    // The regular file the conversion writes: the output itself, or a file
    // in the private folder.
    const std::string& conversionPath() const { return conversionPath_; }
    // The output as the user is told of it; empty for standard output.
    const std::string& shownPath() const { return shownPath_; }

    // Sends a finished streamed output to standard output or its device,
    // opened as it is (never replaced, created or truncated); nothing to do
    // for a file. False with the reason in `error`.
    bool deliver(std::string& error);

private:
    bool reserveFreeName(const std::string& folder, const std::string& stem, const std::string& extension,
                         std::string& error);
    bool makePrivateFolder(std::string& error);
    bool writeToDescriptor(int fd, const std::string& failureMessage, std::string& error);

    QdOutputTarget target_ = QdOutputTarget::BesideInput;
    std::string conversionPath_;
    std::string shownPath_;
    std::string reservedPath_;
    std::string privateFolder_;
};
