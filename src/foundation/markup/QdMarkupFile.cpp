/*
 * Moves one file between its bytes on disk and UTF-16 text, adding result records as it goes. The
 * calls come in the order open, readText or writeText, close, and flags_ picks the direction at
 * open. open settles encoding_ and position_, from the mark or the head when reading and from the
 * mark flags when writing, and the later calls convert by them. A write collects in the temporary
 * file; failed_ carries a write error on to close, which then skips the rename, and the destructor
 * removes what is left.
 */
#include "foundation/markup/QdMarkupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/QdFileUtils.h"
#include "foundation/QdTextUtils.h"
#include "foundation/markup/QdMarkupNode.h"
#include "foundation/markup/QdMarkupResults.h"
#include "foundation/markup/QdTextEncoding.h"

namespace {

// How many bytes at the start of a file are searched for a mark or a declaration; a declaration
// further in is not found.
constexpr size_t kHeadSize = 1024;
constexpr size_t kMaxMessageLength = 100;

// Serves both directions: readByteOrderMark looks a mark up by its bytes, openForWriting by its
// flag.
struct ByteOrderMark {
    std::string_view bytes;
    const char16_t* encoding;
    uint32_t flag;
};

// In the order in which they are compared.
constexpr ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", u"UTF-8", kMarkupUtf8Mark},
    {"\xFF\xFE", u"UTF-16LE", kMarkupUtf16LEMark},
    {"\xFE\xFF", u"UTF-16BE", kMarkupUtf16BEMark},
};

// Whether the bytes pass as UTF-8: every byte from 0x80 begins a sequence
// of 1 to 3 more bytes from 0x80, their count given by its bits.
bool passesAsUtf8(std::string_view bytes) {
    // At the top of each round i stands on a new byte, and the inner loop moves it over the rest
    // of a sequence. For E2 82 AC, E2 has bit 0x20 set and 0x10 clear, so 2 bytes must follow;
    // both are from 0x80, and the check goes on after AC.
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) continue;
        // F8 to FF have all five top bits set and begin no UTF-8 sequence.
        if ((lead & 0xF8) == 0xF8) return false;
        const size_t following = !(lead & 0x20) ? 1 : !(lead & 0x10) ? 2 : 3;
        for (size_t k = 0; k < following; ++k) {
            // A sequence cut off by the end of the bytes fails too.
            if (++i >= bytes.size() || static_cast<unsigned char>(bytes[i]) < 0x80) return false;
        }
    }
    return true;
}

// Reads up to `size` bytes from `offset`; fewer when the file ends first.
bool readAt(int fd, int64_t offset, size_t size, std::string& bytes) {
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        // pread may deliver less than asked, so each round asks for the rest, at the offset after
        // what has arrived.
        const ssize_t n = pread(fd, bytes.data() + done, size - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // errno stays as pread set it, because the callers report it.
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    // Drops the unused tail, so that the size tells the caller how much was really read.
    bytes.resize(done);
    return true;
}

// The folder holding the path is synced so that the rename lasts; a folder
// that cannot be synced changes nothing about the file's contents.
void syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a.xml" gives ".", "/a.xml" gives "/" and "/d/a.xml" gives "/d".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

}  // namespace

QdMarkupFile::~QdMarkupFile() {
    // close sets fd_ to -1 and, after a successful rename, empties temporaryPath_. Whatever is
    // still set here belongs to an operation that did not finish.
    if (fd_ >= 0) ::close(fd_);
    if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
}

void QdMarkupFile::reportFileError(int errorNumber) {
    std::string message = systemErrorText(errorNumber);
    // Keeps the first line, at most 100 bytes. Without a line break find_first_of gives npos, and
    // min picks the limit.
    message = message.substr(0, std::min(message.find_first_of("\r\n"), kMaxMessageLength));
    QdMarkupResult("file_error")
        .text("msg", utf16FromUtf8(message.c_str()))
        .number("n", errorNumber)
        .appendTo(results_);
}

// A declaration that could be read from the bytes as they are is written in
// bytes of ASCII: one naming UTF-16 or UTF-32 would turn every two or four
// of them into one character. Such a file is read and written as UTF-8.
void QdMarkupFile::setEncoding(std::u16string_view encoding) {
    encoding_ = isWideUnicodeEncoding(encoding) ? u"UTF-8" : encoding;
}

bool QdMarkupFile::open(std::u16string_view path) {
    path_ = fileSystemPath(std::u16string(path).c_str());
    return writing() ? openForWriting() : openForReading();
}

bool QdMarkupFile::openForReading() {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, which the
    // checks below then refuse.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        reportFileError(errno);
        return false;
    }
    // Only a regular file is read: a directory may report a huge size, and a
    // device or a pipe has none.
    struct stat status;
    int refusal = 0;
    // Asks the open descriptor, not the path, so that the answer is about the very file that will
    // be read.
    if (fstat(fd_, &status) != 0) {
        refusal = errno;
    } else if (S_ISDIR(status.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        refusal = EINVAL;
    } else if (status.st_size > kMaxMarkupFileSize) {
        refusal = EFBIG;
    }
    if (refusal) {
        reportFileError(refusal);
        // fd_ stays open here; close or the destructor closes it.
        return false;
    }
    fileSize_ = status.st_size;
    std::string head;
    if (!readAt(fd_, 0, std::min(static_cast<size_t>(fileSize_), kHeadSize), head)) {
        reportFileError(errno);
        return false;
    }
    readByteOrderMark(head);
    return true;
}

void QdMarkupFile::readByteOrderMark(std::string_view head) {
    // The file's own bytes decide. Mark flags handed to the constructor are dropped, or readText
    // would take an unmarked file for UTF-16.
    flags_ &= ~kMarkupMarkFlags;
    for (const ByteOrderMark& mark : kMarks) {
        if (!head.starts_with(mark.bytes)) continue;
        flags_ |= mark.flag;
        encoding_ = mark.encoding;
        // readText starts behind the mark: at byte 3 for UTF-8, at byte 2 for UTF-16.
        position_ = static_cast<int64_t>(mark.bytes.size());
        QdMarkupResult("bom").appendTo(results_);
        return;
    }
    // No mark: the head's own declaration, else UTF-8 for markup, else the
    // ANSI code page (empty).
    const std::u16string text = utf16FromUtf8(head.data(), head.size());
    setEncoding(getDeclaredEncoding(text));
    // For other text the encoding stays empty, which makes read8Bit test the bytes for UTF-8.
    if (encoding_.empty() && text.starts_with(u'<')) encoding_ = u"UTF-8";
}

bool QdMarkupFile::readText(std::u16string& text) {
    std::string bytes;
    // A count below zero would turn into a huge size_t. Once everything is read the rest is 0
    // bytes, so a second call gives an empty text.
    if (!readAt(fd_, position_, static_cast<size_t>(std::max<int64_t>(fileSize_ - position_, 0)), bytes)) {
        reportFileError(errno);
        return false;
    }
    position_ += static_cast<int64_t>(bytes.size());
    if (flags_ & (kMarkupUtf16LEMark | kMarkupUtf16BEMark)) {
        readUtf16(std::move(bytes), text);
    } else {
        read8Bit(std::move(bytes), text);
    }
    return true;
}

// UTF-16 is taken as it is, whole characters only: an odd last byte is left
// out.
void QdMarkupFile::readUtf16(std::string bytes, std::u16string& text) {
    const bool bigEndian = flags_ & kMarkupUtf16BEMark;
    const size_t characters = bytes.size() / 2;
    QdMarkupResult("read")
        .text("encoding", encoding_)
        .number("length", static_cast<int64_t>(characters))
        .appendTo(results_);
    text.clear();
    text.reserve(characters);
    for (size_t i = 0; i < characters; ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 20 AC give U+20AC in big-endian order and U+AC20 in little-endian order.
        const char16_t c = static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
        if (c != 0) text += c;
    }
    if (text.size() < characters) {
        QdMarkupResult("nulls_removed")
            .number("count", static_cast<int64_t>(characters - text.size()))
            .appendTo(results_);
    }
    if (bigEndian) QdMarkupResult("endian_swap").appendTo(results_);
}

void QdMarkupFile::read8Bit(std::string bytes, std::u16string& text) {
    const size_t length = bytes.size();
    // Nulls go before the UTF-8 test and the conversion; length keeps the count of bytes read for
    // the "read" record.
    std::erase(bytes, '\0');
    const size_t nulls = length - bytes.size();
    bool detectionFailed = false;
    // Empty means that the head settled nothing. Plain ASCII passes the test and so counts as
    // UTF-8; when the test fails, encoding_ stays empty and the ANSI code page is used.
    if (encoding_.empty()) {
        detectionFailed = !passesAsUtf8(bytes);
        if (!detectionFailed) encoding_ = u"UTF-8";
    }
    QdMarkupResult("read")
        .text("encoding", encoding_)
        .number("length", static_cast<int64_t>(length))
        .appendTo(results_);
    if (nulls > 0) QdMarkupResult("nulls_removed").number("count", static_cast<int64_t>(nulls)).appendTo(results_);
    if (detectionFailed) QdMarkupResult("utf8_detection").appendTo(results_);
    text = convertToUtf16(encoding_, bytes);
    QdMarkupResult("converted_to")
        .text("encoding", u"UTF-16")
        .number("length", static_cast<int64_t>(text.size()))
        .appendTo(results_);
}

bool QdMarkupFile::openForWriting() {
    temporaryPath_ = path_ + ".tmp";
    std::string kept;
    struct stat old;
    const bool replacing = stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Appending copies the old contents into the temporary file first, so that the rename still
    // swaps whole files. Without a regular file at the path nothing is copied, and appending acts
    // like a plain write.
    if ((flags_ & kMarkupAppending) && replacing) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        const bool copied =
            fd >= 0 && old.st_size <= kMaxMarkupFileSize && readAt(fd, 0, static_cast<size_t>(old.st_size), kept);
        // Saved before close, which may change errno.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (!copied) {
            // Nothing has been created yet. A path left set would make the destructor delete a
            // file that this object did not make.
            temporaryPath_.clear();
            reportFileError(old.st_size > kMaxMarkupFileSize ? EFBIG : error);
            return false;
        }
    }
    // A link in place of the temporary file is refused, not followed.
    fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        // Emptied so that the destructor leaves alone whatever stands at that path.
        temporaryPath_.clear();
        reportFileError(error);
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    if (replacing) fchmod(fd_, old.st_mode & 07777);
    // kept is empty unless appending, and writing nothing succeeds.
    if (!writeBytes(kept)) return false;
    fileSize_ = static_cast<int64_t>(kept.size());
    position_ = fileSize_;
    for (const ByteOrderMark& mark : kMarks) {
        if (!(flags_ & mark.flag)) continue;
        encoding_ = mark.encoding;
        // A mark belongs at the very start. With old contents kept, the flag still picks the
        // encoding, but no second mark lands in the middle of the file.
        if (fileSize_ == 0) {
            if (!writeBytes(mark.bytes)) return false;
            position_ = static_cast<int64_t>(mark.bytes.size());
        }
        break;
    }
    return true;
}

bool QdMarkupFile::writeBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes; the loop drops what was taken and offers the
        // rest.
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Remembered until close, so that even a caller who ignores this result cannot get a
            // partial file renamed over the old one.
            failed_ = true;
            reportFileError(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool QdMarkupFile::writeText(std::u16string_view text) {
    std::string bytes;
    if (flags_ & (kMarkupUtf16LEMark | kMarkupUtf16BEMark)) {
        const bool bigEndian = flags_ & kMarkupUtf16BEMark;
        bytes = convertFromUtf16(bigEndian ? u"UTF-16BE" : u"UTF-16LE", text, nullptr);
        if (bigEndian) QdMarkupResult("endian_swap").appendTo(results_);
    } else {
        bool lost = false;
        bytes = convertFromUtf16(encoding_, text, &lost);
        QdMarkupResult("converted_from")
            .text("encoding", u"UTF-16")
            .number("length", static_cast<int64_t>(text.size()))
            .appendTo(results_);
        if (lost) QdMarkupResult("conversion_loss").appendTo(results_);
    }
    if (!writeBytes(bytes)) return false;
    // position_ counts bytes of the file, while the record's length counts UTF-16 units of the
    // text.
    position_ += static_cast<int64_t>(bytes.size());
    QdMarkupResult("write")
        .text("encoding", encoding_)
        .number("length", static_cast<int64_t>(text.size()))
        .appendTo(results_);
    return true;
}

bool QdMarkupFile::close() {
    if (fd_ < 0) return false;
    const int fd = fd_;
    // Cleared before any return, so that neither the destructor nor a second close touches the
    // descriptor again.
    fd_ = -1;
    if (!writing()) {
        if (::close(fd) == 0) return true;
        reportFileError(errno);
        return false;
    }
    // The contents must reach the disk before the rename puts them under path_. After a failure
    // the later steps are skipped, except that the descriptor is still closed, and close reports
    // no second error.
    if (!failed_ && fsync(fd) != 0) {
        failed_ = true;
        reportFileError(errno);
    }
    if (::close(fd) != 0 && !failed_) {
        failed_ = true;
        reportFileError(errno);
    }
    if (!failed_ && rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        failed_ = true;
        reportFileError(errno);
    }
    // temporaryPath_ stays set, so the destructor deletes the temporary file.
    if (failed_) return false;
    temporaryPath_.clear();
    syncFolderOf(path_);
    return true;
}
