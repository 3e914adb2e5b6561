/*
 * Zips folders and single files with the writer under test, then reads the archives back in
 * several independent ways. A small reader in this file walks from the end record to the central
 * directory and on to the local headers, and fills a listing that the tests compare with what went
 * in. Where they are installed, unzip and Python's zipfile confirm the result. The tests cover
 * methods, names, times and attributes, large and already compressed entries, ZIP64 records, and
 * what is left on disk after a failure. Generated contents come from fixed seeds, so the sizes are
 * the same on every run.
 */
#include "docx/model/QdZipWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "TestFiles.h"
#include "foundation/QdTextUtils.h"

namespace qd_zip_writer_test {

namespace fs = std::filesystem;

namespace {

// One entry as the central directory describes it, checked against its
// local header.
struct ListedEntry {
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    // Sizes and offset are 64 bits wide because the ZIP64 extra field may replace the 32-bit
    // values read first.
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    // The upper 16 bits carry the Unix mode, the low byte the DOS attributes.
    uint32_t externalAttributes = 0;
    uint64_t localHeaderOffset = 0;
    bool localHeaderMatches = false;
};

// Stays not ok until the whole directory has been walked; after an error, entries holds those read
// before it. Entries are keyed by name, so two with the same name would count as one.
struct Listing {
    bool ok = false;
    std::string error;
    bool zip64End = false;
    std::map<std::string, ListedEntry> entries;
};

// The archive's bytes, read in one go, with little-endian numbers at any
// offset; what lies past the end reads as zero.
class ArchiveFile {
public:
    // A file that cannot be opened leaves the object empty, which listArchive then reports as too
    // short.
    explicit ArchiveFile(const fs::path& path) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat status;
        if (fd < 0) return;
        if (fstat(fd, &status) == 0) {
            bytes_.resize(static_cast<size_t>(status.st_size));
            size_t done = 0;
            ssize_t count;
            // pread may return fewer bytes than asked for, so it is repeated from the place
            // reached, until the file is complete or a call returns nothing.
            while (done < bytes_.size() && (count = pread(fd, &bytes_[done], bytes_.size() - done, done)) > 0) {
                done += static_cast<size_t>(count);
            }
            bytes_.resize(done);
        }
        close(fd);
    }
    uint64_t size() const { return bytes_.size(); }
    std::string bytes(uint64_t offset, uint64_t length) const {
        // substr throws when the offset lies past the end, hence the check; a length that runs
        // past the end is simply cut.
        return offset < bytes_.size() ? bytes_.substr(offset, length) : std::string();
    }
    uint64_t number(uint64_t offset, int size) const {
        uint64_t value = 0;
        // Goes from the highest byte down, because the lowest is stored first: the bytes 50 4B 03
        // 04 give 0x04034B50.
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) | (offset + i < bytes_.size() ? static_cast<unsigned char>(bytes_[offset + i]) : 0);
        }
        return value;
    }

private:
    std::string bytes_;
};

// Reads the sizes and offset of the ZIP64 extra field into the entry.
void applyZip64Extra(const ArchiveFile& file, uint64_t extra, uint64_t extraLength, ListedEntry* entry) {
    // Each record starts with a two-byte id and a two-byte length, and records with other ids are
    // stepped over by that length.
    for (uint64_t at = extra; at + 4 <= extra + extraLength;) {
        const uint64_t id = file.number(at, 2);
        const uint64_t size = file.number(at + 2, 2);
        uint64_t field = at + 4;
        if (id == 1) {
            // A value is present only if its 32-bit field is all ones, and those present follow
            // one another in this order. With only the compressed size and the offset marked, the
            // size stands at field and the offset at field + 8.
            if (entry->uncompressedSize == 0xFFFFFFFF) entry->uncompressedSize = file.number(field, 8), field += 8;
            if (entry->compressedSize == 0xFFFFFFFF) entry->compressedSize = file.number(field, 8), field += 8;
            if (entry->localHeaderOffset == 0xFFFFFFFF) entry->localHeaderOffset = file.number(field, 8);
        }
        at += 4 + size;
    }
}

// Compares the entry with the header in front of its data. The sizes must already stand in that
// header, so an entry that left them to a descriptor after the data would not match.
bool localHeaderMatches(const ArchiveFile& file, const std::string& name, const ListedEntry& entry) {
    const uint64_t at = entry.localHeaderOffset;
    if (file.number(at, 4) != 0x04034B50) return false;
    const uint64_t nameLength = file.number(at + 26, 2);
    const uint64_t extraLength = file.number(at + 28, 2);
    // Carries only the two sizes through the ZIP64 step. Its offset stays zero, so no offset is
    // looked for in the extra field.
    ListedEntry local;
    local.compressedSize = file.number(at + 18, 4);
    local.uncompressedSize = file.number(at + 22, 4);
    applyZip64Extra(file, at + 30 + nameLength, extraLength, &local);
    return file.number(at + 6, 2) == entry.flags && file.number(at + 8, 2) == entry.method &&
           file.number(at + 14, 4) == entry.crc && local.compressedSize == entry.compressedSize &&
           local.uncompressedSize == entry.uncompressedSize && file.bytes(at + 30, nameLength) == name;
}

// Expects the end record in the last 22 bytes, so an archive with a closing comment is reported as
// having none.
Listing listArchive(const fs::path& archive) {
    Listing listing;
    const ArchiveFile file(archive);
    if (file.size() < 22) {
        listing.error = "too short";
        return listing;
    }
    const uint64_t end = file.size() - 22;
    if (file.number(end, 4) != 0x06054B50) {
        listing.error = "no end record";
        return listing;
    }
    uint64_t count = file.number(end + 10, 2);
    uint64_t directoryOffset = file.number(end + 16, 4);
    // The ZIP64 locator takes the 20 bytes before the end record and holds the position of the
    // ZIP64 end record 8 bytes in, that is at end - 12. Count and directory offset are then taken
    // from that record, as the short fields may be too small for them.
    if (end >= 20 && file.number(end - 20, 4) == 0x07064B50) {
        const uint64_t zip64End = file.number(end - 12, 8);
        listing.zip64End = file.number(zip64End, 4) == 0x06064B50;
        count = file.number(zip64End + 32, 8);
        directoryOffset = file.number(zip64End + 48, 8);
    }
    uint64_t at = directoryOffset;
    for (uint64_t i = 0; i < count; ++i) {
        // Also stops a wrong count: reads past the end give zero, which is not the signature.
        if (file.number(at, 4) != 0x02014B50) {
            listing.error = "bad central header " + std::to_string(i);
            return listing;
        }
        ListedEntry entry;
        entry.versionNeeded = file.number(at + 6, 2);
        entry.flags = file.number(at + 8, 2);
        entry.method = file.number(at + 10, 2);
        entry.dosTime = file.number(at + 12, 2);
        entry.dosDate = file.number(at + 14, 2);
        entry.crc = file.number(at + 16, 4);
        entry.compressedSize = file.number(at + 20, 4);
        entry.uncompressedSize = file.number(at + 24, 4);
        const uint64_t nameLength = file.number(at + 28, 2);
        const uint64_t extraLength = file.number(at + 30, 2);
        const uint64_t commentLength = file.number(at + 32, 2);
        entry.externalAttributes = file.number(at + 38, 4);
        entry.localHeaderOffset = file.number(at + 42, 4);
        const std::string name = file.bytes(at + 46, nameLength);
        // Has to come before the local header is checked, since the real offset may stand only in
        // the extra field.
        applyZip64Extra(file, at + 46 + nameLength, extraLength, &entry);
        entry.localHeaderMatches = localHeaderMatches(file, name, entry);
        listing.entries[name] = entry;
        // The fixed part of a central header is 46 bytes; name, extra field and comment follow it.
        at += 46 + nameLength + extraLength + commentLength;
    }
    listing.ok = true;
    return listing;
}

bool haveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Info-ZIP's own test of every entry's data and CRC.
bool unzipTestPasses(const fs::path& archive) {
    return std::system(("unzip -tqq '" + archive.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

// A second, independent reader: Python's zipfile, which also reads ZIP64.
int pythonEntryCount(const fs::path& archive) {
    // testzip returns the name of the first damaged entry, or None. A damaged entry makes the
    // script exit with 3, which turns into -1 below.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "sys.exit(3) if z.testzip() else print(len(z.infolist()))\" '" +
        archive.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[64] = {};
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    // -1 stands for a failed run and can never equal an expected number of entries.
    return pclose(pipe) == 0 && read ? std::atoi(line) : -1;
}

// The function under test takes UTF-16 paths; the converted strings are temporaries that live
// until the call returns.
int32_t zipFolder(const fs::path& folder, const fs::path& archive) {
    return qd_zip_folder_w(utf16FromUtf8(folder.c_str()).c_str(), utf16FromUtf8(archive.c_str()).c_str());
}

// Looks only at the folder itself and not below it, so it has to be given the folder that the
// archive was to be written to.
std::vector<std::string> leftoverTemporaries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().extension() == ".part") names.push_back(item.path().filename().string());
    }
    return names;
}

// Text that deflates to about half its size: random hexadecimal digits,
// the same megabyte over and over, far beyond the compressor's 32 KiB window.
std::string compressibleText(size_t size) {
    std::mt19937 engine(7);
    std::string block(1u << 20, '0');
    // Each digit carries four bits of chance in an eight-bit character, which is why the text
    // shrinks to about half and not further.
    for (char& digit : block) digit = "0123456789abcdef"[engine() % 16];
    std::string text;
    text.reserve(size + block.size());
    while (text.size() < size) text += block;
    // Whole blocks are appended, so the text overshoots and is cut here: for 5000 bytes, one block
    // of 1,048,576 is cut down to 5000.
    text.resize(size);
    return text;
}

std::string randomBytes(size_t size) {
    std::mt19937 engine(11);
    // Four spare bytes keep the last copy inside the string when the size is no multiple of four:
    // for size 6, the copy at 4 fills bytes 4 to 7.
    std::string bytes(size + 4, '\0');
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t value = engine();
        memcpy(&bytes[i], &value, 4);
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace

TEST(QdZipWriterTest, ArchivesAFolderWithMethodsByExtensionAndUTF8Names) {
    TemporaryFolder work;
    const fs::path folder = work / "package";
    const std::map<std::string, std::string> files = {
        {"[Content_Types].xml", "<Types/>"}, {"word/document.xml", compressibleText(5000)},
        {"photo.JPG", randomBytes(300)},     {"backup.ZIP", randomBytes(200)},
        {"a.tar.gz", randomBytes(100)},      {"Makefile", "all:\n"},
        {"Übersicht/größe.txt", "ß"},        {"empty.xml", ""},
    };
    for (const auto& [name, bytes] : files) writeFile(folder / name, bytes);
    // An empty folder, which must not show up in the archive; the count of entries below depends
    // on it.
    fs::create_directories(folder / "word/media");

    ASSERT_EQ(zipFolder(folder, work / "out.zip"), 0);

    const Listing listing = listArchive(work / "out.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    ASSERT_EQ(listing.entries.size(), files.size()) << "folders get no entry of their own";
    // The last extension decides, whatever its case: backup.ZIP and a.tar.gz are stored (0), while
    // a name without an extension is deflated (8).
    const std::map<std::string, uint16_t> methods = {
        {"photo.JPG", 8}, {"backup.ZIP", 0}, {"a.tar.gz", 0}, {"Makefile", 8}, {"word/document.xml", 8}};
    for (const auto& [name, method] : methods) EXPECT_EQ(listing.entries.at(name).method, method) << name;
    for (const auto& [name, entry] : listing.entries) {
        EXPECT_TRUE(entry.localHeaderMatches) << name;
        EXPECT_EQ(entry.uncompressedSize, files.at(name).size()) << name;
        EXPECT_EQ(entry.versionNeeded, 20) << name;
        // Bit 11 marks a name as UTF-8 and is expected only on the one name with letters outside
        // ASCII.
        EXPECT_EQ(entry.flags & 0x0800, name == "Übersicht/größe.txt" ? 0x0800 : 0) << name;
        // Bits 1 and 2 tell the compression level of a deflated entry, where 2 means maximum; a
        // stored entry leaves them clear.
        EXPECT_EQ(entry.flags & 0x0006, entry.method == 8 ? 2 : 0) << name;
    }
    // 5000 hexadecimal digits hold 2500 bytes of information, so 3500 leaves room for overhead and
    // still proves that the data was compressed.
    EXPECT_LT(listing.entries.at("word/document.xml").compressedSize, 3500u);
    // Skipping ends the test here, so the checks that need no outside program stand before it.
    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    EXPECT_TRUE(unzipTestPasses(work / "out.zip"));
    TemporaryFolder extracted;
    ASSERT_EQ(std::system(("unzip -qq '" + (work / "out.zip").string() + "' -d '" + extracted.path().string() +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
    for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(extracted / name), bytes) << name;
}

TEST(QdZipWriterTest, RecordsTimesAndAttributesOfEachFile) {
    TemporaryFolder work;
    const fs::path folder = work / "package";
    writeFile(folder / "plain.txt", "text");
    writeFile(folder / "locked.txt", "text");
    // 2021-03-04 10:15:37 UTC.
    const struct timespec times[2] = {{1614852937, 0}, {1614852937, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder / "plain.txt").c_str(), times, 0), 0);
    ASSERT_EQ(chmod((folder / "locked.txt").c_str(), 0444), 0);

    ASSERT_EQ(zipFolder(folder, work / "out.zip"), 0);

    const Listing listing = listArchive(work / "out.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    const ListedEntry& plain = listing.entries.at("plain.txt");
    // DOS time packs the hour from bit 11, the minute from bit 5 and the seconds halved: 37
    // seconds become 18, and the sum is 20978.
    EXPECT_EQ(plain.dosTime, 10 * 2048 + 15 * 32 + 18);
    // The year counts from 1980 and starts at bit 9, the month at bit 5: 41 * 512 + 3 * 32 + 4 =
    // 21092.
    EXPECT_EQ(plain.dosDate, (2021 - 1980) * 512 + 3 * 32 + 4);
    EXPECT_EQ(plain.externalAttributes >> 16, 0100600u);
    EXPECT_EQ(plain.externalAttributes & 0x37, 0u);
    const ListedEntry& locked = listing.entries.at("locked.txt");
    // Only the owner's permissions are kept: the mode 0444 set above is recorded as 0400, together
    // with the regular-file bit 0100000.
    EXPECT_EQ(locked.externalAttributes >> 16, 0100400u);
    // The mask covers the read-only, hidden, system, folder and archive bits. A file its owner
    // cannot write gets the read-only bit alone.
    EXPECT_EQ(locked.externalAttributes & 0x37, 0x01u);
}

TEST(QdZipWriterTest, LargeEntriesStreamThroughIntact) {
    TemporaryFolder work;
    const fs::path folder = work / "package";
    const std::string text = compressibleText(40 << 20);
    const std::string noise = randomBytes(16 << 20);
    writeFile(folder / "big.xml", text);
    writeFile(folder / "noise.bin", noise);
    writeFile(folder / "noise.zip", noise);

    ASSERT_EQ(zipFolder(folder, work / "out.zip"), 0);

    const Listing listing = listArchive(work / "out.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    for (const auto& [name, entry] : listing.entries) EXPECT_TRUE(entry.localHeaderMatches) << name;
    EXPECT_EQ(listing.entries.at("big.xml").uncompressedSize, text.size());
    // The size is multiplied before it is divided, so the limit of 60 percent is not lost to
    // integer division.
    EXPECT_LT(listing.entries.at("big.xml").compressedSize, text.size() * 6 / 10);
    // Stored because of its extension, so the size is exactly that of the input; the same bytes
    // under .bin go through the compressor.
    EXPECT_EQ(listing.entries.at("noise.zip").compressedSize, noise.size());
    // Incompressible data deflated grows by a few bytes per block only.
    EXPECT_LT(listing.entries.at("noise.bin").compressedSize, noise.size() + noise.size() / 1000);
    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    EXPECT_TRUE(unzipTestPasses(work / "out.zip"));
}

// A part compressed on another thread: the archive copies its segment, ends
// the stream and records the CRC-32 and size it was given.
TEST(QdZipWriterTest, PreDeflatedEntriesReadBackAsTheirContent) {
    TemporaryFolder work;
    const fs::path folder = work / "package";
    const std::string text = compressibleText(300000);
    fs::create_directories(folder / "word");
    // The compressed segment is written where the plain part would stand, so the folder holds
    // bytes that are no longer XML.
    FILE* segment = fopen((folder / "word/document.xml").c_str(), "wb");
    ASSERT_NE(segment, nullptr);
    // Declared outside the block because it outlives the encoder, which has to be gone before its
    // file is closed.
    QdDeflatedContent content;
    {
        QdDeflateEncoder encoder(segment);
        ASSERT_TRUE(encoder.write(text.data(), text.size()));
        ASSERT_TRUE(encoder.finish());
        content = encoder.content();
    }
    fclose(segment);
    // Measured after fclose, when buffered bytes have reached the file.
    const uint64_t segmentSize = fs::file_size(folder / "word/document.xml");
    writeFile(folder / "word/empty.xml", "");
    writeFile(folder / "word/styles.xml", "<w:styles/>");

    // The map is keyed by entry name. styles.xml is not in it and takes the ordinary way, and the
    // default record for empty.xml describes a part without content.
    const std::map<std::string, QdDeflatedContent> deflated = {{"word/document.xml", content},
                                                               {"word/empty.xml", QdDeflatedContent()}};
    ASSERT_EQ(qd_zip_folder_w(utf16FromUtf8(folder.c_str()).c_str(), utf16FromUtf8((work / "out.zip").c_str()).c_str(),
                              deflated),
              0);

    const Listing listing = listArchive(work / "out.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    ASSERT_EQ(listing.entries.size(), 3u);
    const ListedEntry& document = listing.entries.at("word/document.xml");
    EXPECT_TRUE(document.localHeaderMatches);
    EXPECT_EQ(document.method, 8);
    EXPECT_EQ(document.flags, 2);
    EXPECT_EQ(document.uncompressedSize, text.size());
    // The two extra bytes end the stream. An empty closing block of deflate needs ten bits, three
    // for its header and seven for its end code.
    EXPECT_EQ(document.compressedSize, segmentSize + 2);
    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    EXPECT_TRUE(unzipTestPasses(work / "out.zip"));
    EXPECT_EQ(pythonEntryCount(work / "out.zip"), 3);
    TemporaryFolder extracted;
    ASSERT_EQ(std::system(("unzip -qq '" + (work / "out.zip").string() + "' -d '" + extracted.path().string() +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_EQ(readFile(extracted / "word/document.xml"), text);
    EXPECT_EQ(readFile(extracted / "word/empty.xml"), "");
    EXPECT_EQ(readFile(extracted / "word/styles.xml"), "<w:styles/>");
}

TEST(QdZipWriterTest, MoreThan65535EntriesUseZip64Records) {
    TemporaryFolder work;
    writeFile(work / "small.txt", "small");
    // Above 65535, the largest count that the 16-bit field of the plain end record can hold.
    constexpr int kEntries = 66000;
    auto archive = QdZipWriter::create((work / "out.zip").string());
    ASSERT_TRUE(archive);
    // Adds the same small file under a new name each time, so no 66,000 files are needed on disk.
    // The last one, 65999, becomes block65/65999.txt.
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "block" + std::to_string(i / 1000) + "/" + std::to_string(i) + ".txt";
        ASSERT_EQ(archive->addFile(name.c_str(), (work / "small.txt").c_str()), QdZipOK) << name;
    }
    ASSERT_EQ(archive->close(), QdZipOK);

    const Listing listing = listArchive(work / "out.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    EXPECT_TRUE(listing.zip64End);
    EXPECT_EQ(listing.entries.size(), static_cast<size_t>(kEntries));
    EXPECT_EQ(pythonEntryCount(work / "out.zip"), kEntries);
    if (!haveProgram("unzip")) GTEST_SKIP() << "unzip is not installed";
    EXPECT_TRUE(unzipTestPasses(work / "out.zip"));
}

TEST(QdZipWriterTest, ReplacesAnEarlierArchiveOnlyWhenTheNewOneIsComplete) {
    TemporaryFolder work;
    const fs::path folder = work / "package";
    writeFile(folder / "a.xml", "<a/>");
    writeFile(work / "out.zip", "earlier archive");

    ASSERT_EQ(zipFolder(folder, work / "out.zip"), 0);
    // The earlier file was no archive at all, so one listed entry shows that it was replaced.
    EXPECT_EQ(listArchive(work / "out.zip").entries.size(), 1u);
    EXPECT_TRUE(leftoverTemporaries(work.path()).empty());

    // The archive's place is taken by a folder: the rename at the end fails,
    // and what was there stays as it was, without a partial file beside it.
    fs::create_directories(work / "taken.zip/inside");
    EXPECT_EQ(zipFolder(folder, work / "taken.zip"), QdZipErrorFolder);
    EXPECT_TRUE(fs::is_directory(work / "taken.zip/inside"));
    EXPECT_TRUE(leftoverTemporaries(work.path()).empty());
}

TEST(QdZipWriterTest, RefusesWhatItCannotZip) {
    TemporaryFolder work;
    writeFile(work / "file.txt", "x");
    // In turn: a source that does not exist, a source that is a file, and an archive whose own
    // folder is missing.
    const struct {
        fs::path folder;
        fs::path archive;
    } cases[] = {
        {work / "missing", work / "a.zip"},
        {work / "file.txt", work / "b.zip"},
        {work.path(), work / "no/such/folder/c.zip"},
    };
    for (const auto& failing : cases) {
        EXPECT_EQ(zipFolder(failing.folder, failing.archive), QdZipErrorFolder) << failing.folder;
        EXPECT_FALSE(fs::exists(failing.archive)) << failing.archive;
    }
    // A null folder is answered with the same error code rather than followed.
    EXPECT_EQ(qd_zip_folder_w(nullptr, u"x.zip"), QdZipErrorFolder);
    EXPECT_TRUE(leftoverTemporaries(work.path()).empty());
}

TEST(QdZipWriterTest, AnArchiveInsideTheFolderDoesNotTakeItselfIn) {
    TemporaryFolder work;
    writeFile(work / "a.xml", "<a/>");

    // The archive is made inside the folder being walked, so neither it nor a partial file of it
    // may be taken as input.
    ASSERT_EQ(zipFolder(work.path(), work / "self.zip"), 0);

    const Listing listing = listArchive(work / "self.zip");
    ASSERT_TRUE(listing.ok) << listing.error;
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(listing.entries.begin()->first, "a.xml");
}

TEST(QdZipWriterTest, AClosedOrFailedArchiveTakesNoMoreEntries) {
    TemporaryFolder work;
    writeFile(work / "a.xml", "<a/>");
    auto archive = QdZipWriter::create((work / "out.zip").string());
    ASSERT_TRUE(archive);
    // An empty name and a missing source file are refused without ending the archive: the next
    // file is still accepted.
    EXPECT_EQ(archive->addFile("", (work / "a.xml").c_str()), QdZipErrorArguments);
    EXPECT_EQ(archive->addFile("missing.xml", (work / "missing.xml").c_str()), QdZipErrorNotFound);
    EXPECT_EQ(archive->addFile("a.xml", (work / "a.xml").c_str()), QdZipOK);
    EXPECT_EQ(archive->close(), QdZipOK);
    EXPECT_EQ(archive->addFile("b.xml", (work / "a.xml").c_str()), QdZipErrorClosed);
    // A second close reports the closed state instead of success, and the archive keeps its single
    // entry.
    EXPECT_EQ(archive->close(), QdZipErrorClosed);
    EXPECT_EQ(listArchive(work / "out.zip").entries.size(), 1u);
}

}  // namespace qd_zip_writer_test
