// QdZipWriter: turns a finished package folder into one ZIP archive (the
// .docx package, a zipped HTML folder). Entries are deflated through zlib or
// stored, each with an Info-ZIP "UT" timestamp; archives that outgrow the
// classic format (4 GiB, 65535 entries) are written with ZIP64 records.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/QdDeflateEncoder.h"

// Results of the zip functions: 0 on success.
enum : int32_t {
    QdZipOK = 0,
    // A file or folder was not found or could not be opened.
    QdZipErrorNotFound = 0x200,
    // A write or the compressor failed.
    QdZipErrorWrite = 0x400,
    QdZipErrorArguments = 0x10000,
    // The archive failed earlier; nothing more is added.
    QdZipErrorFailed = 0x40000,
    QdZipErrorClosed = 0x50000,
    QdZipErrorSeek = 0x2000000,
    // The folder could not be zipped (the whole operation's failure).
    QdZipErrorFolder = 0x5000000,
};

class QdZipWriter {
public:
    // A new archive at the path (created or truncated); null when the file
    // cannot be created.
    static std::unique_ptr<QdZipWriter> create(const std::string& archivePath);
    // Leaves an archive that was never closed incomplete: its owner removes
    // the file.
    ~QdZipWriter();
    QdZipWriter(const QdZipWriter&) = delete;
    QdZipWriter& operator=(const QdZipWriter&) = delete;

    // Adds the regular file at `filePath` under the entry name (UTF-8, "/" as
    // separator; backslashes are turned into "/").
    int32_t addFile(const char* entryName, const char* filePath);
    // Adds the file at `filePath`, a deflate segment whose inflated bytes are
    // `content` (see QdDeflateEncoder), as a deflated entry: its bytes are
    // copied and the stream's end is added.
    int32_t addDeflatedFile(const char* entryName, const char* filePath, const QdDeflatedContent& content);
    // The file that a folder walk finds under this entry name is a deflate
    // segment of `content`, added as addDeflatedFile adds it.
    void setDeflatedEntry(const std::string& entryName, const QdDeflatedContent& content);
    // Writes the central directory, flushes the archive to disk and closes it.
    int32_t close();

    // Every regular file below the folder, recursively, named by the prefix,
    // "/" and its path relative to the folder. Folders get no entry of their
    // own; symbolic links, special files and the mark of a run folder
    // (kRunFolderMarkName, at the top) are skipped.
    static int32_t _addFolderToZip(QdZipWriter* archive, const char* folderPath, const char* prefix);
    static int32_t _addFileToZip(QdZipWriter* archive, const char* filePath, const char* entryName);

private:
    struct Entry;
    struct SourceFile;
    class Deflater;

    QdZipWriter(FILE* file, std::string path);

    int32_t addFolder(const std::string& folderPath, const std::string& prefix, int depth);
    int32_t addFolderItem(const std::string& filePath, const std::string& entryName);
    // Opens the source and fills the entry's name, flags, times and
    // attributes from it.
    int32_t openSource(const char* entryName, const char* filePath, Entry& entry, SourceFile& source);
    // Whether the file is this archive's own output, which a walk must skip
    // when the archive lies inside the folder being zipped.
    bool isOwnOutput(const struct stat& status) const;

    int32_t writeEntryData(Entry& entry, SourceFile& source);
    int32_t copyStored(Entry& entry, SourceFile& source);
    int32_t copyDeflated(Entry& entry, SourceFile& source);
    int32_t copySegment(Entry& entry, SourceFile& source);
    void writeLocalHeader(const Entry& entry);
    void writeCentralHeader(const Entry& entry);
    void writeEndOfDirectory(uint64_t directoryOffset, uint64_t directorySize);

    void writeBytes(const void* bytes, size_t length);
    void write16(uint16_t value);
    void write32(uint32_t value);
    void write64(uint64_t value);
    void seekTo(uint64_t offset);
    // Keeps the first failure; later writes are skipped.
    void fail(int32_t code);

    FILE* file_;
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    uint64_t offset_ = 0;
    int32_t error_ = QdZipOK;
    bool closed_ = false;
    std::vector<Entry> entries_;
    std::map<std::string, QdDeflatedContent> deflatedEntries_;
    std::unique_ptr<Deflater> deflater_;
    std::vector<unsigned char> readBuffer_;
    std::vector<unsigned char> deflateBuffer_;
};

// Zips every regular file below the folder into the archive; 0 on success.
// The archive is written under a temporary name beside it and renamed over
// the archive path only once complete, so a failure leaves neither a partial
// file nor a damaged earlier archive behind; errno then says why (EIO for a
// write that failed without the system's reason). Nothing is printed: the
// caller reports. Files named in `deflatedEntries` (by entry name) are deflate
// segments of the content given, copied as QdZipWriter::addDeflatedFile does.
int32_t qd_zip_folder_w(const char16_t* folderPath, const char16_t* archivePath,
                        const std::map<std::string, QdDeflatedContent>& deflatedEntries = {});
