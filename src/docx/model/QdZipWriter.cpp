/*
 * Builds a ZIP archive on disk, passing file data through fixed-size blocks so that memory does
 * not grow with the size of a file. For an ordinary file a provisional local header is written,
 * then the data, and then the header again in place with the checksum and sizes found on the way;
 * a ready-made deflate segment has these beforehand and needs one pass. Finished entries gather in
 * entries_, from which close() writes the central directory. offset_ follows the position in the
 * archive, and the first failure kept in error_ turns later writes into no-ops. qd_zip_folder_w
 * runs the whole sequence on a temporary file and renames it at the end.
 */
#include "docx/model/QdZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>

#include "foundation/QdFileUtils.h"
#include "foundation/QdRandom.h"
#include "foundation/QdTextUtils.h"

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// 0x0B: the host system field of the archives this writer has always made.
constexpr uint16_t kVersionMadeBy = 0x0B17;
// The low byte is 0x2D = 45, the same version as kVersionNeededZip64; the high byte is that of
// kVersionMadeBy.
constexpr uint16_t kVersionMadeByZip64 = 0x0B2D;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kVersionNeededZip64 = 45;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// The maximum-compression option bits of method 8.
constexpr uint16_t kFlagMaximumCompression = 2;
// Tells readers that the entry name is UTF-8; set only for names with bytes outside ASCII.
constexpr uint16_t kFlagUTF8Name = 0x0800;

constexpr uint16_t kTimestampExtraID = 0x5455;
constexpr uint16_t kZip64ExtraID = 0x0001;
// 2 bytes of ID, 2 of length, 1 of flags and three 4-byte times: 17.
constexpr uint16_t kLocalTimestampExtraLength = 17;
// The central copy holds the modification time alone: 4 + 1 + 4 = 9.
constexpr uint16_t kCentralTimestampExtraLength = 9;
// Header and both sizes.
constexpr uint16_t kLocalZip64ExtraLength = 20;

// In a 32-bit header field this value means "look in the ZIP64 record", so a real value that
// equals it needs ZIP64 too. kMax16 plays the same part for the entry count.
constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;
constexpr int kDeflateLevel = QdDeflateEncoder::kLevel;
// A final, empty block with fixed codes: ends a stream of segments, which
// stop on a byte boundary.
constexpr unsigned char kFinalEmptyBlock[] = {0x03, 0x00};
constexpr size_t kBlockSize = 1 << 16;
constexpr size_t kOutputBufferSize = 1 << 20;
constexpr int kMaxFolderDepth = 256;
// Keeps a temporary archive name, with its dot and random tail, within the
// 255 bytes a file name may have.
constexpr size_t kMaxTemporaryBaseBytes = 200;

// Archive extensions whose data is already compressed.
constexpr const char* kStoredExtensions[] = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};

// Only the part from the last dot counts, in any letter case: "a.tar.GZ" is stored because of
// ".GZ", while a name without a dot is deflated.
bool endsWithStoredExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = name.substr(dot);
    return std::any_of(std::begin(kStoredExtensions), std::end(kStoredExtensions),
                       [&](const char* stored) { return strcasecmp(extension.c_str(), stored) == 0; });
}

bool isASCII(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Seconds since 1970 as the 32-bit field of the "UT" extra holds them.
uint32_t unixSeconds32(time_t seconds) {
    // Times before 1970 become 0 and times after January 2038 stay at INT32_MAX instead of
    // wrapping round.
    return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 0, INT32_MAX));
}

// The DOS date and time of the modification time, in UTC; times outside the
// years the fields can hold are pinned to their ends.
void dosDateTime(time_t seconds, uint16_t* date, uint16_t* time) {
    struct tm parts = {};
    // tm_year counts from 1900, so 80 is 1980.
    if (!gmtime_r(&seconds, &parts) || parts.tm_year < 80) {
        // 1980-01-01 00:00, the first moment the fields can hold.
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    // The year has seven bits, 1980 + 127 = 2107 at most. Seconds are kept in steps of two, so the
    // 29 below stands for 58.
    if (parts.tm_year > 80 + 127) {
        *date = (127 << 9) | (12 << 5) | 31;
        *time = (23 << 11) | (59 << 5) | 29;
        return;
    }
    *date = static_cast<uint16_t>(((parts.tm_year - 80) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    *time = static_cast<uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
}

// The largest raw deflate stream zlib makes from `size` bytes at these
// settings: stored blocks in the worst case, a few bytes per block more.
uint64_t deflateBoundFor(uint64_t size) {
    // For 1 MiB this gives 1048576 + 256 + 64 + 0 + 64 = 1048960. addFile relies on it being no
    // smaller than the real result, as it picks the header form from it.
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 64;
}

// A bare name gives "." and "/a" gives "/", so a caller can always append "/" and a name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "out/a.docx" becomes "out/.a.docx.", eight random characters and ".part". Staying in the same
// folder keeps both names on one file system, which rename() needs to replace the archive in one
// step.
std::string temporaryArchivePath(const std::string& archivePath) {
    char tail[9];
    randomAlphanumericString(tail, 8);
    return folderOf(archivePath) + "/." + utf8Prefix(nameOf(archivePath), kMaxTemporaryBaseBytes) + "." + tail +
           ".part";
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// What both headers of one entry are written from. openSource fills the name, times and
// attributes, the add functions the sizes, checksum and offset; it is then kept until close()
// writes the directory.
struct QdZipWriter::Entry {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = kMethodDeflated;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t externalAttributes = 0;
    uint64_t localHeaderOffset = 0;
    uint32_t modificationTime = 0;
    uint32_t accessTime = 0;
    uint32_t creationTime = 0;
    // The local header carries ZIP64 sizes: chosen before the data is
    // written, as the header's size is fixed then.
    bool localZip64 = false;

    // The comparison includes equality because 0xFFFFFFFF itself is the ZIP64 marker and cannot
    // stand for a real size.
    bool centralSizesNeedZip64() const { return compressedSize >= kMax32 || uncompressedSize >= kMax32; }
    bool centralOffsetNeedsZip64() const { return localHeaderOffset >= kMax32; }
    // localZip64 can be set although the final sizes are small, as it was chosen from a worst
    // case; the directory then still states the ZIP64 version, though it needs no ZIP64 extra.
    bool needsZip64() const { return localZip64 || centralSizesNeedZip64() || centralOffsetNeedsZip64(); }
};

// Owns the open source for the length of one add call, so that each early return closes it.
struct QdZipWriter::SourceFile {
    FILE* file = nullptr;
    struct stat status = {};

    ~SourceFile() {
        if (file) fclose(file);
    }
};

// One raw deflate stream at a time; the state is kept and reset between
// entries, as making it anew costs more than small files do.
class QdZipWriter::Deflater {
public:
    Deflater() {
        // Negative window bits ask zlib for a raw stream without its own header and checksum,
        // which is the form ZIP entries hold. A failed set-up is remembered in ready_ and shows
        // when reset() returns false.
        ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready_) deflateEnd(&stream_);
    }
    // zlib's internal state points back to its z_stream, so a copied object would not work.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool reset() { return ready_ && deflateReset(&stream_) == Z_OK; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_ = {};
    bool ready_ = false;
};

std::unique_ptr<QdZipWriter> QdZipWriter::create(const std::string& archivePath) {
    const int fd = open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds; otherwise it is still ours to close.
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<QdZipWriter>(new QdZipWriter(file, archivePath));
}

QdZipWriter::QdZipWriter(FILE* file, std::string path)
    : file_(file),
      path_(std::move(path)),
      deflater_(std::make_unique<Deflater>()),
      readBuffer_(kBlockSize),
      deflateBuffer_(kBlockSize) {
    // Must come before the first write to the stream. The large buffer gathers the many two- and
    // four-byte header writes.
    setvbuf(file_, nullptr, _IOFBF, kOutputBufferSize);
    struct stat status;
    // Remembers which file the output is, for isOwnOutput.
    if (fstat(fileno(file_), &status) == 0) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
    }
}

QdZipWriter::~QdZipWriter() {
    // close() sets file_ to null, so a closed archive is not closed a second time.
    if (file_) fclose(file_);
}

bool QdZipWriter::isOwnOutput(const struct stat& status) const {
    // Device and inode together identify a file whatever path led to it, so differing spellings of
    // the archive's path do not matter.
    return status.st_dev == device_ && status.st_ino == inode_;
}

void QdZipWriter::fail(int32_t code) {
    if (error_ == QdZipOK) error_ = code;
}

// offset_ moves only after a complete write. The stream is buffered, so a full disk may show up
// only in a later write, a seek or close().
void QdZipWriter::writeBytes(const void* bytes, size_t length) {
    if (error_ != QdZipOK || length == 0) return;
    if (fwrite(bytes, 1, length, file_) != length) {
        fail(QdZipErrorWrite);
        return;
    }
    offset_ += length;
}

// Writes the low byte first, as ZIP requires, whatever the byte order of the machine: 0x1234 goes
// out as 34 12.
void QdZipWriter::write16(uint16_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    writeBytes(bytes, sizeof bytes);
}

void QdZipWriter::write32(uint32_t value) {
    write16(static_cast<uint16_t>(value));
    write16(static_cast<uint16_t>(value >> 16));
}

void QdZipWriter::write64(uint64_t value) {
    write32(static_cast<uint32_t>(value));
    write32(static_cast<uint32_t>(value >> 32));
}

// Keeps offset_ in step with the stream; a direct fseeko elsewhere would make later header offsets
// wrong.
void QdZipWriter::seekTo(uint64_t offset) {
    if (error_ != QdZipOK) return;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        fail(QdZipErrorSeek);
        return;
    }
    offset_ = offset;
}

// addFile calls this twice at the same offset, so both calls must produce the same number of
// bytes. The name and localZip64 must therefore not change in between, or the second header would
// overwrite data or leave a gap.
void QdZipWriter::writeLocalHeader(const Entry& entry) {
    write32(kLocalHeaderSignature);
    write16(entry.localZip64 ? kVersionNeededZip64 : kVersionNeeded);
    write16(entry.flags);
    write16(entry.method);
    write16(entry.dosTime);
    write16(entry.dosDate);
    write32(entry.crc);
    // With ZIP64 both fields hold the marker and the real sizes follow in the extra field below.
    write32(entry.localZip64 ? kMax32 : static_cast<uint32_t>(entry.compressedSize));
    write32(entry.localZip64 ? kMax32 : static_cast<uint32_t>(entry.uncompressedSize));
    write16(static_cast<uint16_t>(entry.name.size()));
    // 17 bytes, or 17 + 20 = 37 with the ZIP64 sizes.
    write16(kLocalTimestampExtraLength + (entry.localZip64 ? kLocalZip64ExtraLength : 0));
    writeBytes(entry.name.data(), entry.name.size());
    write16(kTimestampExtraID);
    // An extra field's own length leaves out its 4 bytes of ID and length, so 13 is written here.
    write16(kLocalTimestampExtraLength - 4);
    // The three low bits say that modification, access and creation times follow, in that order.
    writeBytes("\x07", 1);
    write32(entry.modificationTime);
    write32(entry.accessTime);
    write32(entry.creationTime);
    if (entry.localZip64) {
        write16(kZip64ExtraID);
        write16(kLocalZip64ExtraLength - 4);
        // The uncompressed size comes first here, the reverse of the order in the header fields
        // above.
        write64(entry.uncompressedSize);
        write64(entry.compressedSize);
    }
}

// Unlike the local header, this one is written when the final values are known, so its ZIP64 extra
// holds just what does not fit. A small entry that starts beyond 4 GiB needs only its offset:
// zip64Length is 8 and the extras take 9 + 8 + 4 = 21 bytes.
void QdZipWriter::writeCentralHeader(const Entry& entry) {
    const bool zip64Sizes = entry.centralSizesNeedZip64();
    const bool zip64Offset = entry.centralOffsetNeedsZip64();
    const uint16_t zip64Length = (zip64Sizes ? 16 : 0) + (zip64Offset ? 8 : 0);
    write32(kCentralHeaderSignature);
    write16(entry.needsZip64() ? kVersionMadeByZip64 : kVersionMadeBy);
    write16(entry.needsZip64() ? kVersionNeededZip64 : kVersionNeeded);
    write16(entry.flags);
    write16(entry.method);
    write16(entry.dosTime);
    write16(entry.dosDate);
    write32(entry.crc);
    write32(zip64Sizes ? kMax32 : static_cast<uint32_t>(entry.compressedSize));
    write32(zip64Sizes ? kMax32 : static_cast<uint32_t>(entry.uncompressedSize));
    write16(static_cast<uint16_t>(entry.name.size()));
    write16(kCentralTimestampExtraLength + (zip64Length ? zip64Length + 4 : 0));
    // No comment, disk number 0 and no internal attributes.
    write16(0);
    write16(0);
    write16(0);
    write32(entry.externalAttributes);
    write32(zip64Offset ? kMax32 : static_cast<uint32_t>(entry.localHeaderOffset));
    writeBytes(entry.name.data(), entry.name.size());
    write16(kTimestampExtraID);
    write16(kCentralTimestampExtraLength - 4);
    // The flags repeat those of the local header, although only the modification time is stored
    // here.
    writeBytes("\x07", 1);
    write32(entry.modificationTime);
    if (zip64Length) {
        write16(kZip64ExtraID);
        write16(zip64Length);
        // Readers take these values by position, so the order must stay sizes first, then offset,
        // each present only if its header field holds the marker.
        if (zip64Sizes) {
            write64(entry.uncompressedSize);
            write64(entry.compressedSize);
        }
        if (zip64Offset) write64(entry.localHeaderOffset);
    }
}

void QdZipWriter::writeEndOfDirectory(uint64_t directoryOffset, uint64_t directorySize) {
    const uint64_t count = entries_.size();
    // Equality counts as overflow here too: 65535 entries already need the ZIP64 records, since
    // that number is the marker.
    const bool zip64 = count >= kMax16 || directoryOffset >= kMax32 || directorySize >= kMax32;
    if (zip64) {
        const uint64_t zip64EndOffset = offset_;
        write32(kZip64EndSignature);
        // The bytes of this record after the length field itself: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        write64(44);
        write16(kVersionMadeByZip64);
        write16(kVersionNeededZip64);
        write32(0);
        write32(0);
        write64(count);
        // The count appears twice, for this disk and for the whole archive, which are the same in
        // a single-file archive.
        write64(count);
        write64(directorySize);
        write64(directoryOffset);
        // The locator lets a reader that has found the classic end record step back to the ZIP64
        // one, whose offset was taken before it was written.
        write32(kZip64LocatorSignature);
        write32(0);
        write64(zip64EndOffset);
        write32(1);
    }
    write32(kEndSignature);
    write16(0);
    write16(0);
    // Values too large are held to the marker: 70000 entries give 65535 here and the true count in
    // the ZIP64 record.
    write16(static_cast<uint16_t>(std::min<uint64_t>(count, kMax16)));
    write16(static_cast<uint16_t>(std::min<uint64_t>(count, kMax16)));
    write32(static_cast<uint32_t>(std::min<uint64_t>(directorySize, kMax32)));
    write32(static_cast<uint32_t>(std::min<uint64_t>(directoryOffset, kMax32)));
    write16(0);
}

int32_t QdZipWriter::copyStored(Entry& entry, SourceFile& source) {
    size_t count;
    while ((count = fread(readBuffer_.data(), 1, readBuffer_.size(), source.file)) > 0) {
        // The running checksum starts at the entry's 0, which is also crc32's starting value.
        entry.crc = static_cast<uint32_t>(crc32(entry.crc, readBuffer_.data(), static_cast<uInt>(count)));
        entry.uncompressedSize += count;
        writeBytes(readBuffer_.data(), count);
        if (error_ != QdZipOK) return error_;
    }
    entry.compressedSize = entry.uncompressedSize;
    // fread returns 0 both at the end and on a read error; ferror tells them apart.
    return ferror(source.file) ? QdZipErrorNotFound : QdZipOK;
}

int32_t QdZipWriter::copyDeflated(Entry& entry, SourceFile& source) {
    // Clears what the previous entry left in the shared compressor; this also fails if zlib could
    // not be set up.
    if (!deflater_->reset()) return QdZipErrorWrite;
    z_stream& stream = deflater_->stream();
    std::vector<unsigned char>& output = deflateBuffer_;
    int flush = Z_NO_FLUSH;
    do {
        const size_t count = fread(readBuffer_.data(), 1, readBuffer_.size(), source.file);
        if (ferror(source.file)) return QdZipErrorNotFound;
        // With errors ruled out, a short read means the end of the file. A file of exactly 131072
        // bytes takes two full reads and a third of 0 bytes that finishes the stream; an empty
        // file finishes in its first round.
        if (count < readBuffer_.size()) flush = Z_FINISH;
        entry.crc = static_cast<uint32_t>(crc32(entry.crc, readBuffer_.data(), static_cast<uInt>(count)));
        entry.uncompressedSize += count;
        stream.next_in = readBuffer_.data();
        stream.avail_in = static_cast<uInt>(count);
        int status;
        // Runs again as long as deflate fills the whole output buffer, since more output may then
        // be waiting inside zlib.
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            status = deflate(&stream, flush);
            // Z_BUF_ERROR is let through: it only means that a call had nothing left to do, which
            // happens when the previous one filled the buffer exactly.
            if (status == Z_STREAM_ERROR) return QdZipErrorWrite;
            const size_t produced = output.size() - stream.avail_out;
            writeBytes(output.data(), produced);
            entry.compressedSize += produced;
            if (error_ != QdZipOK) return error_;
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && status != Z_STREAM_END) return QdZipErrorWrite;
    } while (flush != Z_FINISH);
    return QdZipOK;
}

// The segment's bytes, then the stream's end. The header already gave the
// compressed size: a file that changed size since is refused rather than
// written under wrong sizes.
int32_t QdZipWriter::copySegment(Entry& entry, SourceFile& source) {
    uint64_t copied = 0;
    size_t count;
    while ((count = fread(readBuffer_.data(), 1, readBuffer_.size(), source.file)) > 0) {
        copied += count;
        writeBytes(readBuffer_.data(), count);
        if (error_ != QdZipOK) return error_;
    }
    if (ferror(source.file)) return QdZipErrorNotFound;
    // A segment of 1000 bytes must match a header that says 1002. Only the length is compared: the
    // checksum and inflated size are used as the caller gave them.
    if (copied + sizeof kFinalEmptyBlock != entry.compressedSize) return QdZipErrorWrite;
    writeBytes(kFinalEmptyBlock, sizeof kFinalEmptyBlock);
    return error_;
}

int32_t QdZipWriter::writeEntryData(Entry& entry, SourceFile& source) {
    const int32_t result = entry.method == kMethodStored ? copyStored(entry, source) : copyDeflated(entry, source);
    if (result != QdZipOK) return result;
    // A file that grew while it was read may no longer fit the header chosen
    // for its size: refused rather than written with wrong sizes.
    if (!entry.localZip64 && (entry.compressedSize >= kMax32 || entry.uncompressedSize >= kMax32)) {
        return QdZipErrorWrite;
    }
    return QdZipOK;
}

// Nothing is written to the archive here, so a failure is returned without fail() and the writer
// can still take other files.
int32_t QdZipWriter::openSource(const char* entryName, const char* filePath, Entry& entry, SourceFile& source) {
    if (error_ != QdZipOK) return QdZipErrorFailed;
    if (closed_) return QdZipErrorClosed;
    if (!entryName || !entryName[0] || !filePath) return QdZipErrorArguments;
    entry.name = entryName;
    std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    // The headers store the name length in 16 bits.
    if (entry.name.size() > kMax16) return QdZipErrorArguments;
    // Decided by the entry name, not by the path on disk; addDeflatedFile overrides the choice.
    entry.method = endsWithStoredExtension(entry.name) ? kMethodStored : kMethodDeflated;
    entry.flags = entry.method == kMethodDeflated ? kFlagMaximumCompression : 0;
    if (!isASCII(entry.name)) entry.flags |= kFlagUTF8Name;

    const int fd = open(filePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return QdZipErrorNotFound;
    source.file = fdopen(fd, "rb");
    if (!source.file) {
        ::close(fd);
        return QdZipErrorNotFound;
    }
    // Asks the open descriptor rather than the path, so size and times belong to the file that
    // will be read even if the path is replaced meanwhile.
    if (fstat(fd, &source.status) != 0) return QdZipErrorNotFound;

    const bool writable = source.status.st_mode & S_IWUSR;
    // The upper 16 bits are a Unix mode, the lowest bit the DOS read-only mark. A file its owner
    // may write gives 0x81800000 (mode 0100600), another 0x81000001 (mode 0100400); other
    // permission bits are not carried over.
    entry.externalAttributes = ((0100000u | 0400u | (writable ? 0200u : 0u)) << 16) | (writable ? 0u : 0x01u);
    entry.modificationTime = unixSeconds32(source.status.st_mtime);
    entry.accessTime = unixSeconds32(source.status.st_atime);
    struct statx extended;
    // Not every file system records a creation time; the modification time then takes its place.
    const bool hasBirthTime =
        statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME);
    entry.creationTime = hasBirthTime ? unixSeconds32(extended.stx_btime.tv_sec) : entry.modificationTime;
    dosDateTime(source.status.st_mtime, &entry.dosDate, &entry.dosTime);
    return QdZipOK;
}

int32_t QdZipWriter::addFile(const char* entryName, const char* filePath) {
    Entry entry;
    SourceFile source;
    const int32_t opened = openSource(entryName, filePath, entry, source);
    if (opened != QdZipOK) return opened;

    const uint64_t size = static_cast<uint64_t>(source.status.st_size);
    // Taken from the worst case, for stored files as well, so files slightly under 4 GiB get ZIP64
    // too: 4294000000 bytes give a bound above 4295000000, over the limit of 4294967295.
    entry.localZip64 = deflateBoundFor(size) >= kMax32;
    entry.localHeaderOffset = offset_;
    // These sizes are provisional, and the checksum is still 0: this first header mainly reserves
    // the space that the second one fills.
    entry.uncompressedSize = size;
    entry.compressedSize = entry.method == kMethodStored ? size : 0;
    writeLocalHeader(entry);
    if (error_ != QdZipOK) return error_;
    // The copy functions add up the sizes block by block and so must start from 0.
    entry.uncompressedSize = 0;
    entry.compressedSize = 0;

    const int32_t result = writeEntryData(entry, source);
    if (result != QdZipOK) {
        // Part of the entry is already in the archive, so the writer is marked as failed and
        // refuses further files.
        fail(result);
        return result;
    }
    const uint64_t end = offset_;
    // Rewrites the header over the provisional one, then returns to the end of the data, where the
    // next entry or the directory must begin.
    seekTo(entry.localHeaderOffset);
    writeLocalHeader(entry);
    seekTo(end);
    if (error_ != QdZipOK) return error_;
    // Listed only once complete, as close() writes a directory record for each listed entry.
    entries_.push_back(std::move(entry));
    return QdZipOK;
}

int32_t QdZipWriter::addDeflatedFile(const char* entryName, const char* filePath, const QdDeflatedContent& content) {
    Entry entry;
    SourceFile source;
    const int32_t opened = openSource(entryName, filePath, entry, source);
    if (opened != QdZipOK) return opened;
    // The data is a deflate stream whatever the extension says, so the method and flags chosen by
    // openSource are replaced; only the UTF-8 name flag is kept.
    entry.method = kMethodDeflated;
    entry.flags = (entry.flags & kFlagUTF8Name) | kFlagMaximumCompression;
    entry.crc = content.crc;
    entry.uncompressedSize = content.size;
    entry.compressedSize = static_cast<uint64_t>(source.status.st_size) + sizeof kFinalEmptyBlock;
    // The sizes are exact here, so no worst-case bound is needed and the header is not written
    // again.
    entry.localZip64 = entry.centralSizesNeedZip64();
    entry.localHeaderOffset = offset_;
    writeLocalHeader(entry);
    if (error_ != QdZipOK) return error_;
    const int32_t result = copySegment(entry, source);
    if (result != QdZipOK) {
        fail(result);
        return result;
    }
    entries_.push_back(std::move(entry));
    return QdZipOK;
}

// The key must be spelled as the folder walk builds it, with the prefix and "/" separators, and be
// set before the walk. Setting a name again replaces its content.
void QdZipWriter::setDeflatedEntry(const std::string& entryName, const QdDeflatedContent& content) {
    deflatedEntries_[entryName] = content;
}

int32_t QdZipWriter::close() {
    if (closed_) return QdZipErrorClosed;
    // Set before any work, so that a second call returns at once instead of using the closed
    // stream. After an earlier failure the writes below do nothing, but the file is still closed
    // and the first error returned.
    closed_ = true;
    const uint64_t directoryOffset = offset_;
    for (const Entry& entry : entries_) writeCentralHeader(entry);
    writeEndOfDirectory(directoryOffset, offset_ - directoryOffset);
    // fflush passes the stream's buffer to the system and fsync then puts it on disk; in the
    // reverse order the last bytes would be missed.
    if (fflush(file_) != 0 || fsync(fileno(file_)) != 0) fail(QdZipErrorWrite);
    // The stream is gone even when fclose fails, so file_ is cleared in either case.
    if (fclose(file_) != 0) fail(QdZipErrorWrite);
    file_ = nullptr;
    return error_;
}

int32_t QdZipWriter::_addFileToZip(QdZipWriter* archive, const char* filePath, const char* entryName) {
    if (!archive || !filePath || !entryName) return QdZipErrorArguments;
    struct stat status;
    if (stat(filePath, &status) != 0) return QdZipErrorNotFound;
    // Checked before opening, since opening a named pipe for reading would wait for a writer.
    if (!S_ISREG(status.st_mode)) return QdZipErrorArguments;
    return archive->addFile(entryName, filePath);
}

int32_t QdZipWriter::_addFolderToZip(QdZipWriter* archive, const char* folderPath, const char* prefix) {
    if (!archive || !folderPath) return QdZipErrorArguments;
    return archive->addFolder(folderPath, prefix ? prefix : "", 0);
}

int32_t QdZipWriter::addFolder(const std::string& folderPath, const std::string& prefix, int depth) {
    // The top folder has depth 0, so up to 256 levels below it are walked; a deeper one counts as
    // not found and makes the whole walk fail.
    std::unique_ptr<DIR, DirCloser> folder(depth <= kMaxFolderDepth ? opendir(folderPath.c_str()) : nullptr);
    if (!folder) return QdZipErrorNotFound;
    // Sorted, so that the same folder always gives the same archive.
    std::vector<std::string> names;
    while (const dirent* item = readdir(folder.get())) {
        const std::string name = item->d_name;
        // A run folder's mark is the run's, no part of the package.
        if (name != "." && name != ".." && !(depth == 0 && name == kRunFolderMarkName)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const std::string base = folderPath.empty() || folderPath.back() == '/' ? folderPath : folderPath + "/";
    for (const std::string& name : names) {
        const std::string fullPath = base + name;
        struct stat status;
        // lstat does not follow symbolic links, so a link is neither a folder nor a regular file
        // below and is passed over; the walk cannot loop through one.
        if (lstat(fullPath.c_str(), &status) != 0) return QdZipErrorNotFound;
        std::string entryName = prefix.empty() ? name : prefix + "/" + name;
        // Needed before addFolderItem, which looks the name up in deflatedEntries_ before
        // openSource makes the same replacement.
        std::replace(entryName.begin(), entryName.end(), '\\', '/');
        if (S_ISDIR(status.st_mode)) {
            // The first failure ends the walk at every level, and callers see just
            // QdZipErrorFolder in place of the inner code.
            if (addFolder(fullPath, entryName, depth + 1) != QdZipOK) return QdZipErrorFolder;
        } else if (S_ISREG(status.st_mode) && !isOwnOutput(status)) {
            if (addFolderItem(fullPath, entryName) != QdZipOK) return QdZipErrorFolder;
        }
    }
    return QdZipOK;
}

int32_t QdZipWriter::addFolderItem(const std::string& filePath, const std::string& entryName) {
    // Registered names are copied as ready-made segments; the rest are read and compressed or
    // stored as usual.
    const auto deflated = deflatedEntries_.find(entryName);
    if (deflated == deflatedEntries_.end()) return _addFileToZip(this, filePath.c_str(), entryName.c_str());
    return addDeflatedFile(entryName.c_str(), filePath.c_str(), deflated->second);
}

int32_t qd_zip_folder_w(const char16_t* folderPath, const char16_t* archivePath,
                        const std::map<std::string, QdDeflatedContent>& deflatedEntries) {
    if (!folderPath || !archivePath || !folderPath[0] || !archivePath[0]) {
        errno = EINVAL;
        return QdZipErrorFolder;
    }
    const std::string folder = fileSystemPath(folderPath);
    const std::string archive = fileSystemPath(archivePath);
    struct stat status;
    // stat has set errno itself, so unlike the other checks here nothing is assigned.
    if (stat(folder.c_str(), &status) != 0) return QdZipErrorFolder;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return QdZipErrorFolder;
    }
    const std::string temporary = temporaryArchivePath(archive);
    std::unique_ptr<QdZipWriter> writer = QdZipWriter::create(temporary);
    if (!writer) return QdZipErrorFolder;
    // Must precede the walk, which consults these names as it meets each file.
    for (const auto& [name, content] : deflatedEntries) writer->setDeflatedEntry(name, content);
    // The caller learns why from errno, which clean-up must not change; a
    // failure the system gave no reason for is a failed write.
    errno = 0;
    // The order matters: close() must have put the complete archive on disk before rename()
    // replaces the earlier one, and any failure skips the steps after it.
    if (QdZipWriter::_addFolderToZip(writer.get(), folder.c_str(), nullptr) == QdZipOK && writer->close() == QdZipOK &&
        rename(temporary.c_str(), archive.c_str()) == 0) {
        return QdZipOK;
    }
    const int reason = errno != 0 ? errno : EIO;
    // Closes the stream if close() was never reached, then the incomplete file is removed.
    writer.reset();
    unlink(temporary.c_str());
    errno = reason;
    return QdZipErrorFolder;
}
