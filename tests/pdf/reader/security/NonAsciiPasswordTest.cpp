// Passwords beyond ASCII for revisions 2 to 4, whose passwords are bytes:
// typed as UTF-8, they must also match a file whose writer put them in
// PDFDocEncoding, and still match one whose writer kept the UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../ReaderTestSupport.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDocEncoding.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageObject.h"

namespace non_ascii_password_test {

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted";
constexpr const char* kUser = "p\u00e4ssw\u00f6rd";
constexpr const char* kOwner = "\u00f6wner\u20ac";

// The password is given as both passwords, as the converter gives it.
std::unique_ptr<PdfCoreDocument> openFixture(const char* name, const char* password) {
    const PdfByteString given(password);
    auto document = std::make_unique<PdfCoreDocument>();
    document->initWithFileName(std::make_unique<PdfByteString>((kFixtures / name).c_str()), &given, &given, nullptr);
    return document;
}

std::string firstPageContent(const PdfCoreDocument& document) {
    PdfObjectValue content;
    const PdfObjectValue& contents = document.catalog()->pageAtIndex(1)->contents();
    document.crossRefTable()->fetchObject(contents.refNumber(), contents.refGeneration(), content, 0);
    return content.isStream() ? readAll(*content.streamValue()) : std::string();
}

}  // namespace

TEST(NonAsciiPasswordTest, UnicodePasswordsOpenFilesOfRevisionsTwoToFour) {
    for (const char* name : {"r2-pdfdoc.pdf", "r3-pdfdoc.pdf", "r4-aes-pdfdoc.pdf", "r3-utf8.pdf"}) {
        for (const char* password : {kUser, kOwner}) {
            SCOPED_TRACE(std::string(name) + " " + password);
            const std::unique_ptr<PdfCoreDocument> document = openFixture(name, password);
            ASSERT_TRUE(document->isOk());
            EXPECT_EQ(document->crossRefTable()->ownerPasswordOk(), password == kOwner);
            EXPECT_NE(firstPageContent(*document).find("(Secret text) Tj"), std::string::npos);
        }
    }
}

TEST(NonAsciiPasswordTest, OtherPasswordsStayRefused) {
    // "passwörd" differs by one letter; the others are the right password in
    // a form no writer uses, and a character PDFDocEncoding lacks.
    for (const char* password : {"passw\u00f6rd", "p\xe4ssw\xf6rd", "p\u00e4ssw\u00f6rd\u5bc6", "pssword"}) {
        SCOPED_TRACE(password);
        const std::unique_ptr<PdfCoreDocument> document = openFixture("r3-utf8.pdf", password);
        EXPECT_FALSE(document->isOk());
        EXPECT_EQ(document->errorCode(), PdfOpenEncrypted);
    }
    EXPECT_FALSE(openFixture("r4-aes-pdfdoc.pdf", "passw\u00f6rd")->isOk());
}

TEST(NonAsciiPasswordTest, Utf8BecomesPdfDocEncodingWhereItHasTheCharacters) {
    struct Case {
        const char* utf8;
        bool encodes;
        std::string expected;
    };
    const Case cases[] = {
        {"plain ASCII", true, "plain ASCII"},
        {"\u00e4\u00f6\u00fc\u00df\u00ff", true, "\xe4\xf6\xfc\xdf\xff"},
        {"\u20ac\u2022\u0141\u02d8\ufb02", true, "\xa0\x80\x95\x18\x94"},
        {"\u00a0", false, ""},        // no-break space: 0xA0 is the euro sign
        {"\u00ad", false, ""},        // soft hyphen: 0xAD is undefined
        {"\u5bc6", false, ""},        // beyond the encoding
        {"\xe4", false, ""},          // Latin-1, not UTF-8
        {"\xc3\xa4\xc3", false, ""},  // cut short
        {"\xc0\xa4", false, ""},      // overlong
        {"\xed\xa0\x80", false, ""},  // a surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string encoded;
        ASSERT_EQ(utf8ToPdfDocEncoding(c.utf8, encoded), c.encodes);
        if (c.encodes) {
            EXPECT_EQ(encoded, c.expected);
        }
    }
}

}  // namespace non_ascii_password_test
