/*
 * Tests the handle that opens a PDF file and hands out its pages, and two helpers that convert
 * colours and byte strings. The document tests either write a small file into a temporary folder
 * or open an encrypted sample, then check the handle's state, error code and page count. Pages are
 * numbered from 1, obtained with getPage() and given back with releasePage(). Clones must open the
 * same path with the same password yet have pages of their own, which is what lets each of them
 * serve its own thread.
 */
#include "pdf/scanner/QdPdfDocument.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <thread>
#include <vector>

#include "PdfFileBuilder.h"
#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "pdf/graphics/GfxColor.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfPageObject.h"

namespace qd_pdf_document_test {

namespace {

const std::filesystem::path kEncryptedFolder = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

QdString* text(const std::string& value) {
    return QdString::stringWithUTF8String(value.c_str());
}

// A null password stays null instead of becoming an empty string, so the cases can tell "none
// given" from "given but empty".
std::unique_ptr<QdPdfDocument> openEncrypted(const char* name, const char* owner, const char* user) {
    return std::make_unique<QdPdfDocument>(text((kEncryptedFolder / name).string()), text("cmapfile"),
                                           owner ? text(owner) : nullptr, user ? text(user) : nullptr);
}

class PdfDocumentTest : public testing::Test {
protected:
    // A document of `pageCount` pages, page n being n × 10 points wide.
    QdString* writeDocument(int pageCount) {
        // Object 1 is the catalog, object 2 the page tree, and page n is object n + 2. Three pages
        // thus take objects 3 to 5, and /Size is 6, one more than the highest number.
        PdfFileBuilder builder;
        builder.addObject(1, "<</Type /Catalog /Pages 2 0 R>>");
        std::string kids;
        for (int page = 1; page <= pageCount; ++page) kids += std::to_string(page + 2) + " 0 R ";
        builder.addObject(2, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + ">>");
        for (int page = 1; page <= pageCount; ++page) {
            builder.addObject(page + 2,
                              "<</Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page * 10) + " 100]>>");
        }
        builder.addXRefTable("/Size " + std::to_string(pageCount + 3) + " /Root 1 0 R");
        // The file name is fixed, so a second call in the same test replaces the first document.
        writeFile(folder / "pages.pdf", builder.bytes());
        return text((folder / "pages.pdf").string());
    }

    // Declared before the folder and so destroyed after it; both outlive the documents that a test
    // body holds as locals.
    QdAutoReleasePoolScope pool;
    TemporaryFolder folder;
};

TEST_F(PdfDocumentTest, HandsOutPagesUntilReleased) {
    QdPdfDocument document(writeDocument(3), nullptr, nullptr, nullptr);
    ASSERT_TRUE(document.isOk());
    EXPECT_EQ(document.errorCode(), 0);
    EXPECT_EQ(document.getPageCount(), 3);

    PdfPageObject* page = document.getPage(2);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isOk());
    EXPECT_EQ(page->number(), 2);
    EXPECT_DOUBLE_EQ(page->mediaBox().x2, 20);
    EXPECT_EQ(document.getPage(2), page);
    document.releasePage(2);
    // Not compared with `page`: after the release that pointer may no longer be valid, and a new
    // page could happen to get the same address.
    PdfPageObject* again = document.getPage(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->number(), 2);

    // Covers zero, a negative number, the first number past the end and the largest int. Releasing
    // a page that was never handed out must do no harm.
    for (const int outside : {0, -1, 4, INT_MAX}) {
        EXPECT_EQ(document.getPage(outside), nullptr) << outside;
        document.releasePage(outside);
    }
}

TEST_F(PdfDocumentTest, WithoutAPathNothingOpens) {
    // Capturing has to start before the constructor runs, since that is where a message would be
    // printed.
    testing::internal::CaptureStderr();
    QdPdfDocument document(nullptr, text("cmapfile"), nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    EXPECT_FALSE(document.isOk());
    EXPECT_EQ(document.errorCode(), PdfOpenFileError);
    EXPECT_EQ(document.getPageCount(), 0);
    EXPECT_EQ(document.getPage(1), nullptr);
    document.releasePage(1);
    // clone() returns a handle even when its source did not open, and that handle is not open
    // either.
    EXPECT_FALSE(document.clone()->isOk());
}

TEST_F(PdfDocumentTest, AMissingOrDamagedFileDoesNotOpen) {
    writeFile(folder / "damaged.pdf", "%PDF-1.4\nnothing else");
    for (const char* name : {"missing.pdf", "damaged.pdf"}) {
        QdPdfDocument document(text((folder / name).string()), nullptr, nullptr, nullptr);
        EXPECT_FALSE(document.isOk()) << name;
        // Only a non-zero code is required, as the two files fail for different reasons.
        EXPECT_NE(document.errorCode(), 0) << name;
        EXPECT_EQ(document.getPageCount(), 0) << name;
        EXPECT_EQ(document.getPage(1), nullptr) << name;
    }
}

struct PasswordCase {
    const char* file;
    const char* owner;
    const char* user;
    bool opens;
};

// GoogleTest finds this by its name and namespace when it prints a parameter. The null check is
// needed because streaming a null char pointer is undefined.
void PrintTo(const PasswordCase& run, std::ostream* out) {
    *out << run.file << " with " << (run.user ? run.user : "no password");
}

class PdfDocumentPasswordTest : public PdfDocumentTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PdfDocumentPasswordTest, OpensWithTheRightPassword) {
    const PasswordCase& run = GetParam();
    const std::unique_ptr<QdPdfDocument> document = openEncrypted(run.file, run.owner, run.user);
    EXPECT_EQ(document->isOk(), run.opens);
    EXPECT_EQ(document->errorCode(), run.opens ? 0 : int{PdfOpenEncrypted});
    EXPECT_EQ(document->getPageCount(), run.opens ? 1 : 0);
}

// The file with an empty user password opens both without a password and with an empty one, while
// the file that needs "user" refuses null, empty and wrong ones alike.
INSTANTIATE_TEST_SUITE_P(Files, PdfDocumentPasswordTest,
                         testing::Values(PasswordCase{"plain.pdf", nullptr, nullptr, true},
                                         PasswordCase{"r2-empty.pdf", nullptr, nullptr, true},
                                         PasswordCase{"r2-empty.pdf", "", "", true},
                                         PasswordCase{"r4-aes-user.pdf", nullptr, nullptr, false},
                                         PasswordCase{"r4-aes-user.pdf", "", "", false},
                                         PasswordCase{"r4-aes-user.pdf", "wrong", "wrong", false},
                                         PasswordCase{"r4-aes-user.pdf", "user", "user", true},
                                         PasswordCase{"r5-user.pdf", "owner", "owner", true},
                                         PasswordCase{"r3-user.pdf", nullptr, "user", true}),
                         [](const testing::TestParamInfo<PasswordCase>& info) {
                             // The index keeps names unique, since some files occur more than
                             // once, and other characters become underscores as test names
                             // require: index 3 gives "3_r4_aes_user_pdf".
                             std::string name = std::to_string(info.index) + "_" + info.param.file;
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST_F(PdfDocumentTest, AClonePassesThePasswordOnAndHasPagesOfItsOwn) {
    const std::unique_ptr<QdPdfDocument> document = openEncrypted("r4-aes-user.pdf", "user", "user");
    ASSERT_TRUE(document->isOk());
    // No password is passed here, so the clone can open only with the one its source was given.
    const std::unique_ptr<QdPdfDocument> clone = document->clone();
    ASSERT_TRUE(clone->isOk());
    EXPECT_EQ(clone->getPageCount(), 1);
    EXPECT_STREQ(clone->path()->UTF8String(), document->path()->UTF8String());

    PdfPageObject* page = document->getPage(1);
    PdfPageObject* clonePage = clone->getPage(1);
    ASSERT_NE(clonePage, nullptr);
    EXPECT_NE(clonePage, page);
    EXPECT_NE(clonePage->document(), page->document());
    clone->releasePage(1);
    // Releasing page 1 of the clone must leave the original's page 1 in place.
    EXPECT_EQ(document->getPage(1), page);
}

TEST_F(PdfDocumentTest, ClonesServeOneThreadEach) {
    const QdPdfDocument document(writeDocument(12), nullptr, nullptr, nullptr);
    std::vector<std::unique_ptr<QdPdfDocument>> clones;
    // All clones are made on this thread before a worker starts, so the source document is not
    // used concurrently.
    for (int i = 0; i < 4; ++i) clones.push_back(document.clone());
    std::vector<int> pagesRead(clones.size(), 0);
    {
        // The inner block makes the jthread destructors join all workers before the counts are
        // read.
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < clones.size(); ++i) {
            // `i` is captured by value because the loop goes on changing it. Each worker touches
            // only its own clone and its own element of `pagesRead`, so no lock is needed.
            workers.emplace_back([&, i] {
                QdPdfDocument& clone = *clones[i];
                for (int number = 1; number <= clone.getPageCount(); ++number) {
                    PdfPageObject* page = clone.getPage(number);
                    if (page && page->isOk() && page->mediaBox().x2 == number * 10) ++pagesRead[i];
                    clone.releasePage(number);
                }
            });
        }
    }
    EXPECT_EQ(pagesRead, std::vector<int>(clones.size(), 12));
}

TEST(PdfDocumentHelpers, ColourFromFixedPointRGB) {
    QdAutoReleasePoolScope pool;
    // Components are 16.16 fixed point, with 65536 as 1.0. Green: (32768 * 255 + 32768) >> 16 is
    // 128, hence 128 / 255.
    const GfxRGB rgb{65536, 32768, 0};
    const QdColor* color = QdColorFromRGB(&rgb);
    ASSERT_NE(color, nullptr);
    EXPECT_FLOAT_EQ(color->red, 1.0f);
    EXPECT_FLOAT_EQ(color->green, 128 / 255.0f);
    EXPECT_FLOAT_EQ(color->blue, 0.0f);
    EXPECT_FLOAT_EQ(color->alpha, 1.0f);
    EXPECT_EQ(QdColorFromRGB(nullptr), nullptr);

    // Out-of-range components keep their low 8 bits without overflowing.
    const GfxRGB extreme{INT32_MAX, INT32_MIN, 65536 * 2};
    const QdColor* wrapped = QdColorFromRGB(&extreme);
    // The product needs 64 bits. It shifts down to 8355840, which is 0x7F8000, so the low byte and
    // the expected red are 0.
    EXPECT_FLOAT_EQ(wrapped->red, ((((int64_t{INT32_MAX} * 255) + 32768) >> 16) & 0xFF) / 255.0f);
    // 2.0 gives 510, whose low byte is 254.
    EXPECT_FLOAT_EQ(wrapped->blue, 254 / 255.0f);
}

TEST(PdfDocumentHelpers, StringFromByteString) {
    QdAutoReleasePoolScope pool;
    EXPECT_EQ(QdStringFromGString(nullptr), nullptr);
    const PdfByteString empty;
    EXPECT_EQ(QdStringFromGString(&empty), nullptr);
    // C3 opens a two-byte UTF-8 sequence but 28 cannot continue it. Such input gives an empty
    // string, not the null returned for missing or empty input.
    const PdfByteString broken("\xC3\x28");
    ASSERT_NE(QdStringFromGString(&broken), nullptr);
    EXPECT_EQ(QdStringFromGString(&broken)->byteLength(), 0);
    const PdfByteString accented("Caf\xC3\xA9");
    EXPECT_STREQ(QdStringFromGString(&accented)->UTF8String(), "Caf\xC3\xA9");
}

}  // namespace

}  // namespace qd_pdf_document_test
