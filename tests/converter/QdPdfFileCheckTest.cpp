/*
 * Checks what opening a PDF reports and how its first page is drawn as a small picture. The first
 * half runs a table of files and passwords through the check and compares status and page count;
 * its files come from the encrypted test documents or from a temporary folder filled once for the
 * suite. The second half draws pages built in memory, then tries cases where no picture may come
 * back.
 */
#include "converter/QdPdfFileCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "converter/QdPdfFirstPagePreview.h"

namespace qd_pdf_file_check_test {

namespace {

const std::filesystem::path kEncryptedFolder = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

// One page of `width` x `height` points, filled black.
std::string blackPage(int width, int height) {
    // The same text serves as the upper corner of the MediaBox and as the width and height of the
    // filled rectangle, so the black covers the page exactly.
    const std::string size = std::to_string(width) + " " + std::to_string(height);
    PdfFileBuilder builder;
    builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.addObject(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.addObject(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "] /Contents 4 0 R>>");
    builder.addStream(4, "", "0 g 0 0 " + size + " re f");
    // Size counts object 0, the head of the free list, so four objects give 5.
    builder.addXRefTable("/Size 5 /Root 1 0 R");
    return builder.bytes();
}

struct CheckCase {
    const char* name;
    // "encrypted/" and a file of the encrypted test documents, or a file the
    // suite writes.
    std::string path;
    // No value means that no password was given, which differs from an empty one; for a file with
    // a user password both must end in NeedsPassword.
    std::optional<std::string> password;
    QdPdfFileStatus status;
    // Stays 0 unless the file opens.
    int32_t pageCount;
};

class QdPdfFileCheckTest : public testing::TestWithParam<CheckCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = new TemporaryFolder;
        writeFile(*folder_ / "three.pdf", pagesOfText(3, ""));
        writeFile(*folder_ / "notes.pdf", "plain text, not a PDF\n");
        // The trailer's Root points at a page tree node, so the file has sound syntax but no
        // catalog. That separates BadCatalog from Damaged, which the plain text file gives.
        PdfFileBuilder noCatalog;
        noCatalog.addObject(1, "<</Type /Pages /Count 0>>");
        noCatalog.addXRefTable("/Size 2 /Root 1 0 R");
        writeFile(*folder_ / "no-catalog.pdf", noCatalog.bytes());
    }
    static void TearDownTestSuite() { delete folder_; }

    // "encrypted/r6-user.pdf" loses its first 10 characters and becomes r6-user.pdf in the
    // encrypted folder; a name without the prefix is looked up in the temporary folder.
    static std::string pathOf(const std::string& name) {
        const std::string prefix = "encrypted/";
        if (name.starts_with(prefix)) return (kEncryptedFolder / name.substr(prefix.size())).string();
        return (*folder_ / name).string();
    }

    // Static because SetUpTestSuite runs once, before any fixture object exists, and each case
    // gets a fixture of its own.
    static TemporaryFolder* folder_;
};

TemporaryFolder* QdPdfFileCheckTest::folder_ = nullptr;

// Whether a password is needed and right, and what a file that is no PDF
// gives: the front ends act on the difference.
TEST_P(QdPdfFileCheckTest, TellsWhyAFileDoesNotOpen) {
    const CheckCase& expected = GetParam();
    const QdPdfFileCheck check = checkPdfFile(pathOf(expected.path), expected.password);
    EXPECT_EQ(check.status, expected.status);
    EXPECT_EQ(check.pageCount, expected.pageCount);
}

// The names become parts of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, QdPdfFileCheckTest,
    testing::Values(CheckCase{"Plain", "three.pdf", std::nullopt, QdPdfFileStatus::Opened, 3},
                    CheckCase{"NoPassword", "encrypted/r6-user.pdf", std::nullopt, QdPdfFileStatus::NeedsPassword, 0},
                    CheckCase{"WrongPassword", "encrypted/r6-user.pdf", "wrong", QdPdfFileStatus::NeedsPassword, 0},
                    CheckCase{"EmptyPassword", "encrypted/r4-aes-user.pdf", "", QdPdfFileStatus::NeedsPassword, 0},
                    CheckCase{"UserPassword", "encrypted/r6-user.pdf", "user", QdPdfFileStatus::Opened, 1},
                    CheckCase{"OwnerPassword", "encrypted/r4-aes-user.pdf", "owner", QdPdfFileStatus::Opened, 1},
                    CheckCase{"NoUserPassword", "encrypted/r6-empty.pdf", std::nullopt, QdPdfFileStatus::Opened, 1},
                    CheckCase{"Missing", "missing.pdf", std::nullopt, QdPdfFileStatus::FileError, 0},
                    CheckCase{"NotAPdf", "notes.pdf", std::nullopt, QdPdfFileStatus::Damaged, 0},
                    CheckCase{"NoCatalog", "no-catalog.pdf", std::nullopt, QdPdfFileStatus::BadCatalog, 0}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The first page at the zoom that fits the frame: a 200-inch page is drawn
// small (never at 100 %, which would take 830 MB), a small one is never
// enlarged.
TEST(QdPdfFirstPagePreviewTest, FitsTheFrameNeverAboveFullSize) {
    struct Case {
        int pageWidth, pageHeight, pictureWidth, pictureHeight;
    };
    const TemporaryFolder folder;
    // The smaller of the two ratios decides. For 14400 x 1440 that is 220 / 14400, which gives 220
    // x 22; for 1440 x 14400 it is 300 / 14400, which gives 30 x 300. For 144 x 72 the ratio would
    // be about 1.5, so the cap at 1 holds.
    for (const Case& expected : {Case{14400, 1440, 220, 22}, Case{1440, 14400, 30, 300}, Case{144, 72, 144, 72}}) {
        SCOPED_TRACE(std::to_string(expected.pageWidth) + "x" + std::to_string(expected.pageHeight));
        writeFile(folder / "page.pdf", blackPage(expected.pageWidth, expected.pageHeight));
        const std::optional<QdPagePixels> page = renderFirstPageToFit((folder / "page.pdf").string(), {}, 220, 300);
        ASSERT_TRUE(page);
        EXPECT_NEAR(page->width, expected.pictureWidth, 1);
        EXPECT_NEAR(page->height, expected.pictureHeight, 1);
        // Four bytes a pixel and no padding between rows. The test stops here on a mismatch, since
        // the index below relies on this size.
        ASSERT_EQ(page->rgba.size(), size_t(page->width) * page->height * 4);
        // Middle row times width, plus middle column, times 4: for 220 x 22 that is (11 * 220 +
        // 110) * 4 = 10120, the red byte of the pixel, with alpha three bytes on.
        const size_t centre = (size_t(page->height / 2) * page->width + page->width / 2) * 4;
        EXPECT_EQ(page->rgba[centre], 0);
        EXPECT_EQ(page->rgba[centre + 3], 255);
    }
}

TEST(QdPdfFirstPagePreviewTest, NothingWithoutAPageOrAFrame) {
    const std::string locked = (kEncryptedFolder / "r6-user.pdf").string();
    // The right password must work first; otherwise the refusals below could come from a file that
    // never opens.
    EXPECT_TRUE(renderFirstPageToFit(locked, "user", 220, 300));
    EXPECT_FALSE(renderFirstPageToFit(locked, std::nullopt, 220, 300));
    EXPECT_FALSE(renderFirstPageToFit(locked, "wrong", 220, 300));
    EXPECT_FALSE(renderFirstPageToFit(locked, "user", 0, 300));
    EXPECT_FALSE(renderFirstPageToFit((kEncryptedFolder / "missing.pdf").string(), std::nullopt, 220, 300));
}

}  // namespace

}  // namespace qd_pdf_file_check_test
