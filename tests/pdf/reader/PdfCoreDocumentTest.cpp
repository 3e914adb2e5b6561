/*
 * Opens whole files through PdfCoreDocument and checks the outcome: the error code, the messages
 * reported, and the table and catalog that a successful opening leaves behind. Files are assembled
 * in memory, written to a temporary folder and opened from there. Sound files come from one
 * helper, and the other tests vary its bytes, header, position or encryption. Damaged files are
 * expected to go through one attempt to rebuild the cross-reference table before opening succeeds
 * or fails.
 */
#include "pdf/reader/PdfCoreDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "DocumentTestSupport.h"
#include "PdfErrorCapture.h"
#include "PdfFileBuilder.h"
#include "pdf/reader/BaseStream.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageObject.h"

namespace pdf_core_document_test {

namespace {

// Size is 4 because the table also counts entry 0 next to the three objects. Only the header
// varies between callers.
PdfFileBuilder onePageFile(const std::string& header = "%PDF-1.4\n") {
    PdfFileBuilder file(header);
    file.addObject(1, kOnePageCatalog);
    file.addObject(2, kOnePageTree);
    file.addObject(3, kOnePage);
    file.addXRefTable("/Size 4 /Root 1 0 R");
    return file;
}

}  // namespace

TEST(PdfCoreDocumentTest, ASoundFileOpens) {
    TemporaryFolder folder;
    PdfErrorCapture errors;
    const auto document = openDocument(folder, onePageFile().bytes());
    ASSERT_TRUE(document->isOk());
    EXPECT_EQ(document->errorCode(), PdfOpenOk);
    EXPECT_DOUBLE_EQ(document->headerVersion(), 1.4);
    EXPECT_FALSE(document->isEncrypted());
    ASSERT_NE(document->crossRefTable(), nullptr);
    ASSERT_NE(document->catalog(), nullptr);
    EXPECT_EQ(document->catalog()->pageCount(), 1);
    EXPECT_TRUE(errors.errors().empty());
}

TEST(PdfCoreDocumentTest, OffsetsCountFromTheHeaderAfterGarbage) {
    TemporaryFolder folder;
    const std::string garbage(100, 'x');
    // 100 bytes and a newline precede the header, so the file starts at 101. The offsets in the
    // table were computed without them and are right only when counted from there.
    const auto document = openDocument(folder, garbage + "\n" + onePageFile().bytes());
    ASSERT_TRUE(document->isOk());
    EXPECT_EQ(document->catalog()->pageCount(), 1);
    EXPECT_EQ(document->baseStream()->getStart(), 101);
}

TEST(PdfCoreDocumentTest, TheHeaderVersionIsCheckedWithinItsKilobyte) {
    // A null warning means that no error at all may be reported, not just that one is not
    // expected.
    struct Case {
        std::string prefix;
        const char* header;
        double version;
        const char* warning;
    };
    // An odd or absent version draws at most a warning, and the file opens regardless. In the last
    // case 1018 spaces and the five bytes of "%PDF-" leave one byte of the 1024, so only the "1"
    // of "1.4" is read and the version is 1.
    const Case cases[] = {
        {"", "%PDF-1.7\n", 1.7, nullptr},
        {"", "%PDF-2.0\n", 2.0, "PDF version 2.0 -- this reader supports version 1.7 (continuing anyway)"},
        {"", "%PDF-x\n", 0, "PDF version x -- this reader supports version 1.7"},
        {"", "%!PS-Adobe\n", 0, "May not be a PDF file (continuing anyway)"},
        // The version text runs into the end of the kilobyte searched.
        {std::string(1018, ' '), "%PDF-1.4\n", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        TemporaryFolder folder;
        PdfErrorCapture errors;
        const auto document = openDocument(folder, c.prefix + onePageFile(c.header).bytes());
        EXPECT_TRUE(document->isOk());
        EXPECT_DOUBLE_EQ(document->headerVersion(), c.version);
        if (c.warning) {
            EXPECT_EQ(errors.count(c.warning), 1);
        } else {
            EXPECT_TRUE(errors.errors().empty());
        }
    }
}

TEST(PdfCoreDocumentTest, ADamagedFileIsRetriedWithARebuiltTable) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string wrongStartXRef = onePageFile().bytes();
    // Searching from the end finds the real keyword; 10 is its length with the newline, so the
    // first digit of the offset is overwritten.
    wrongStartXRef.replace(wrongStartXRef.rfind("startxref\n") + 10, 1, "9");
    PdfFileBuilder shifted;
    shifted.addRaw("% objects moved by an editor\n");
    shifted.addObject(1, kOnePageCatalog);
    shifted.addObject(2, kOnePageTree);
    shifted.addObject(3, kOnePage);
    std::string wrongOffsets = shifted.bytes();
    // This builder holds the same objects without the extra line, so each offset in its table is
    // 29 bytes too low for the shifted file.
    PdfFileBuilder table;
    table.addObject(1, kOnePageCatalog);
    table.addObject(2, kOnePageTree);
    table.addObject(3, kOnePage);
    table.addXRefTable("/Size 4 /Root 1 0 R");
    // The first match is the head of the table, since startxref comes after it.
    const std::string tail = table.bytes().substr(table.bytes().find("xref\n"));
    // The start offset is written anew as the current size, which is where the table lands,
    // because the right side is evaluated before the append. The table itself is therefore found,
    // and only its entries are wrong.
    wrongOffsets += tail.substr(0, tail.find("startxref\n") + 10) + std::to_string(wrongOffsets.size()) + "\n%%EOF\n";

    for (const Case& c :
         {Case{"startxref into an object", wrongStartXRef}, Case{"entries that miss their objects", wrongOffsets}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        PdfErrorCapture errors;
        const auto document = openDocument(folder, c.bytes);
        ASSERT_TRUE(document->isOk());
        EXPECT_EQ(document->errorCode(), PdfOpenOk);
        EXPECT_EQ(errors.count("PDF file is damaged - attempting to reconstruct xref table..."), 1);
        EXPECT_EQ(document->catalog()->pageCount(), 1);
        // Fetching the page shows that the rebuilt table really leads to the objects, beyond a
        // plausible count.
        EXPECT_NE(document->catalog()->pageAtIndex(1), nullptr);
    }
}

TEST(PdfCoreDocumentTest, FailuresLeaveTheirErrorCode) {
    TemporaryFolder folder;
    {
        // Each block has its own capture, so messages of one failure are not counted for the next.
        PdfErrorCapture errors;
        auto document = std::make_unique<PdfCoreDocument>();
        EXPECT_FALSE(document->initWithFileName(std::make_unique<PdfByteString>((folder / "missing.pdf").c_str()),
                                                nullptr, nullptr, nullptr));
        EXPECT_EQ(document->errorCode(), PdfOpenFileError);
        EXPECT_EQ(document->crossRefTable(), nullptr);
        EXPECT_EQ(document->catalog(), nullptr);
        EXPECT_EQ(errors.count("Couldn't open file '"), 1);
    }
    {
        PdfFileBuilder file;
        // The root exists but is an array, so reading the catalog fails, the table is rebuilt and
        // the catalog fails again. The message therefore comes twice, and the table is gone
        // afterwards.
        file.addObject(1, "[1 2 3]");
        file.addXRefTable("/Size 2 /Root 1 0 R");
        PdfErrorCapture errors;
        const auto document = openDocument(folder, file.bytes());
        EXPECT_FALSE(document->isOk());
        EXPECT_EQ(document->errorCode(), PdfOpenBadCatalog);
        EXPECT_EQ(document->crossRefTable(), nullptr);
        EXPECT_EQ(errors.count("Catalog object is wrong type (Array)"), 2) << "once more after the rebuild";
    }
    {
        // With a header but no objects or table, the rebuild has nothing to find, and the code is
        // the one for damage, not for a bad catalog.
        const auto document = openDocument(folder, "%PDF-1.4\nnothing else\n");
        EXPECT_FALSE(document->isOk());
        EXPECT_EQ(document->errorCode(), PdfOpenDamaged);
    }
}

TEST(PdfCoreDocumentTest, ThePathIsOpenedAsGivenOnly) {
    TemporaryFolder folder;
    // The name is split in two literals because a hex escape takes in all hex digits that follow,
    // and the f of "fung" is one.
    const auto utf8 = openDocument(folder, onePageFile().bytes(), nullptr, nullptr,
                                   "Pr\xc3\xbc"
                                   "fung.pdf");
    EXPECT_TRUE(utf8->isOk());
    // The file exists in lower case only, so the upper-case path must fail and not be retried in
    // another case. This needs a file system that tells the two apart.
    writeFile(folder / "lower.pdf", onePageFile().bytes());
    PdfCoreDocument upper;
    EXPECT_FALSE(upper.initWithFileName(std::make_unique<PdfByteString>((folder / "LOWER.PDF").c_str()), nullptr,
                                        nullptr, nullptr));
    EXPECT_EQ(upper.errorCode(), PdfOpenFileError);
}

// Offsets past 4 GiB: the file is sparse, so it costs no disk space.
TEST(PdfCoreDocumentTest, OffsetsBeyondThirtyTwoBitsAreRead) {
    // 5 * 2^30 is 5,368,709,120, above the 4,294,967,296 that 32 bits can count, so a truncated
    // offset would land elsewhere.
    constexpr int64_t kFar = int64_t{5} << 30;
    // The header is left empty because it is written separately at the start of the file; the
    // second argument makes the builder count its offsets from kFar.
    PdfFileBuilder far("", kFar);
    far.addObject(1, kOnePageCatalog);
    far.addObject(2, kOnePageTree);
    far.addObject(3, kOnePage);
    far.addXRefTable("/Size 4 /Root 1 0 R");
    TemporaryFolder folder;
    const std::filesystem::path path = folder / "large.pdf";
    {
        // The inner block closes the stream, so the data is flushed before the document opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << "%PDF-1.4\n";
        out.seekp(kFar);
        out << far.bytes();
        ASSERT_TRUE(out.good());
    }
    PdfErrorCapture errors;
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(path.c_str()), nullptr, nullptr, nullptr);
    ASSERT_TRUE(document.isOk());
    EXPECT_TRUE(errors.errors().empty());
    EXPECT_EQ(document.catalog()->pageCount(), 1);
    EXPECT_EQ(document.catalog()->pageAtIndex(1)->mediaBox().x2, 200);
}

// The encrypted fixtures are made by the reference tool for encryption.
TEST(PdfCoreDocumentTest, AnEncryptedFileOpensWithItsPasswordOnly) {
    // The return value of the shell command tells whether the tool can be run; without it the test
    // is skipped, not failed.
    if (std::system("qpdf --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf is not installed";
    TemporaryFolder folder;
    writeFile(folder / "plain.pdf", onePageFile().bytes());
    // The two words after --encrypt are the user and the owner password. Without AES, a 128-bit
    // key means RC4, which qpdf refuses to write unless weak cryptography is allowed. Printing is
    // the one permission taken away.
    const std::string command = "qpdf --allow-weak-crypto --encrypt secret owner-pw 128 --use-aes=n --print=none -- " +
                                (folder / "plain.pdf").string() + " " + (folder / "locked.pdf").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string locked = readFile(folder / "locked.pdf");

    PdfErrorCapture errors;
    const auto withoutPassword = openDocument(folder, locked);
    EXPECT_FALSE(withoutPassword->isOk());
    EXPECT_EQ(withoutPassword->errorCode(), PdfOpenEncrypted);
    EXPECT_EQ(errors.count("Incorrect password"), 1);

    const auto withUserPassword = openDocument(folder, locked, "secret", "secret");
    ASSERT_TRUE(withUserPassword->isOk());
    EXPECT_TRUE(withUserPassword->isEncrypted());
    EXPECT_EQ(withUserPassword->catalog()->pageCount(), 1);
    EXPECT_EQ(withUserPassword->catalog()->pageAtIndex(1)->mediaBox().x2, 200);
    // The user password opens the file under its restrictions: printing is denied and copying is
    // still allowed.
    EXPECT_FALSE(withUserPassword->crossRefTable()->isPrintAllowed(true));
    EXPECT_TRUE(withUserPassword->crossRefTable()->isCopyAllowed(true));

    const auto withOwnerPassword = openDocument(folder, locked, "owner-pw", "owner-pw");
    ASSERT_TRUE(withOwnerPassword->isOk());
    // Opening with the owner password lifts the restriction on printing that the same file has for
    // the user.
    EXPECT_TRUE(withOwnerPassword->crossRefTable()->isPrintAllowed(false));
}

}  // namespace pdf_core_document_test
