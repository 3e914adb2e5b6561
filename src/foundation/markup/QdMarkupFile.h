// The file layer of the markup document: one file read or written in one
// operation, with its byte-order mark and its encoding, reporting what it did
// as result records (QdMarkupResults.h).
//
// Reading takes only regular files of at most 64 MiB. Writing never changes
// the file in place: the text goes to "PATH.tmp" in the same folder, which
// is synced and then renamed over PATH, so that a crash or a full disk leaves
// either the old file or the new one, never a part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Document flags: the byte-order mark of the file, kept by the document so
// that a save writes it again.
constexpr uint32_t kMarkupUtf16LEMark = 0x01;
constexpr uint32_t kMarkupUtf8Mark = 0x04;
constexpr uint32_t kMarkupUtf16BEMark = 0x80;
constexpr uint32_t kMarkupMarkFlags = kMarkupUtf16LEMark | kMarkupUtf8Mark | kMarkupUtf16BEMark;
// Modes of the file layer, set only while it works.
constexpr uint32_t kMarkupReading = 0x10;
constexpr uint32_t kMarkupWriting = 0x20;
constexpr uint32_t kMarkupAppending = 0x40;
constexpr uint32_t kMarkupModeFlags = kMarkupReading | kMarkupWriting | kMarkupAppending;

constexpr int64_t kMaxMarkupFileSize = int64_t{64} << 20;

class QdMarkupFile {
public:
    // The document's flags plus the mode: kMarkupWriting (with
    // kMarkupAppending to add to the end), else reading.
    explicit QdMarkupFile(uint32_t flags) : flags_(flags) {}
    // An unfinished write leaves the old file and no temporary file.
    ~QdMarkupFile();
    QdMarkupFile(const QdMarkupFile&) = delete;
    QdMarkupFile& operator=(const QdMarkupFile&) = delete;

    // Reading: opens the file and reads its byte-order mark, or else finds the
    // encoding that its head declares. Writing: starts the temporary file and
    // writes the mark of the flags.
    bool open(std::u16string_view path);
    // The rest of the file, converted to UTF-16.
    bool readText(std::u16string& text);
    // The text in the file's encoding.
    bool writeText(std::u16string_view text);
    // Reading: closes the file. Writing: syncs the temporary file and renames
    // it over the file; false, with the old file left as it was, when any
    // step of the write failed.
    bool close();

    // A "file_error" record of the system's message for the error number.
    void reportFileError(int errorNumber);

    uint32_t flags() const { return flags_; }
    // Empty for the ANSI code page.
    const std::u16string& encoding() const { return encoding_; }
    // The encoding a text without a byte-order mark declares.
    void setEncoding(std::u16string_view encoding);
    const std::u16string& results() const { return results_; }

private:
    bool writing() const { return flags_ & kMarkupWriting; }
    bool openForReading();
    bool openForWriting();
    bool writeBytes(std::string_view bytes);
    void readByteOrderMark(std::string_view head);
    void readUtf16(std::string bytes, std::u16string& text);
    void read8Bit(std::string bytes, std::u16string& text);
    bool commit();

    int fd_ = -1;
    uint32_t flags_;
    std::u16string encoding_;
    int64_t fileSize_ = 0;
    int64_t position_ = 0;
    // The file, and while writing the temporary file that replaces it.
    std::string path_;
    std::string temporaryPath_;
    // A write failed: the temporary file is not renamed.
    bool failed_ = false;
    std::u16string results_;
};
