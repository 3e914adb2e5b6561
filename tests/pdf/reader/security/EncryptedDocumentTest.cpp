// Opening encrypted documents as the converter and the command line do:
// through the document, with the passwords they were given or none.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../PdfErrorCapture.h"
#include "../ReaderTestSupport.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocumentCatalog.h"
#include "pdf/reader/PdfPageObject.h"

namespace encrypted_document_test {

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

// Null passwords are passed as null, as the converter passes an empty one.
std::unique_ptr<PdfCoreDocument> openFixture(const char* name, const char* password) {
    // Holds an empty text when there is no password, but its address is passed on just when one
    // was given. That keeps "no password" apart from "an empty password".
    const PdfByteString given(password ? password : "");
    auto document = std::make_unique<PdfCoreDocument>();
    // One string serves as both passwords, so the document has to find out by itself which of the
    // two it is.
    document->initWithFileName(std::make_unique<PdfByteString>((kFixtures / name).c_str()), password ? &given : nullptr,
                               password ? &given : nullptr, nullptr);
    return document;
}

// The Info Title and the first page's decoded content, as the document reads them.
std::string readableText(const PdfCoreDocument& document) {
    // Nothing is checked for null on the way, so callers must first make sure that the document
    // opened.
    PdfObjectValue info, title, content;
    document.crossRefTable()->trailerDictionary().dictionaryValue()->valueForKey("Info", info);
    info.dictionaryValue()->valueForKey("Title", title);
    const PdfObjectValue& contents = document.catalog()->pageAtIndex(1)->contents();
    // Contents is fetched by its object and generation numbers, so the fixture's page has to hold
    // it as a reference.
    document.crossRefTable()->fetchObject(contents.refNumber(), contents.refGeneration(), content, 0);
    return std::string(title.stringValue()->data(), std::size_t(title.stringValue()->length())) + "|" +
           readAll(*content.streamValue());
}

TEST(EncryptedDocumentTest, AesFilesOpenWithTheirPasswordsOrNoneWhenTheUserHasNone) {
    // The unencrypted twin supplies the expected text. Its document is a temporary, which is fine
    // because the result is a string of its own.
    const std::string plain = readableText(*openFixture("plain.pdf", nullptr));
    const struct {
        const char* name;
        const char* password;
        bool owner;
    } cases[] = {
        {"r6-empty.pdf", nullptr, false}, {"r6-empty.pdf", "owner", true},  {"r6-user.pdf", "user", false},
        {"r6-user.pdf", "owner", true},   {"r5-empty.pdf", nullptr, false}, {"r5-user.pdf", "user", false},
    };
    for (const auto& c : cases) {
        // Set up before the document is opened, so that reports made during opening are caught
        // too.
        PdfErrorCapture errors;
        const std::unique_ptr<PdfCoreDocument> document = openFixture(c.name, c.password);
        ASSERT_TRUE(document->isOk()) << c.name << " " << (c.password ? c.password : "(none)");
        EXPECT_TRUE(document->isEncrypted());
        // With the password passed in both places, "user" must still not count as the owner's.
        EXPECT_EQ(document->crossRefTable()->ownerPasswordOk(), c.owner) << c.name;
        EXPECT_EQ(readableText(*document), plain) << c.name;
        EXPECT_TRUE(errors.errors().empty()) << c.name;
    }
}

TEST(EncryptedDocumentTest, MissingOrWrongPasswordLeavesTheFileLocked) {
    // Covers no password, a wrong one, and the right one with a different capital letter.
    for (const char* password : {static_cast<const char*>(nullptr), "wrong", "User"}) {
        PdfErrorCapture errors;
        const std::unique_ptr<PdfCoreDocument> document = openFixture("r6-user.pdf", password);
        EXPECT_FALSE(document->isOk());
        EXPECT_EQ(document->errorCode(), PdfOpenEncrypted);
        // One report per attempt to open, even though the same password was offered twice.
        EXPECT_EQ(errors.count("Incorrect password"), 1);
    }
}

TEST(EncryptedDocumentTest, PermissionsFollowTheFileUnlessTheOwnerOpenedIt) {
    const std::unique_ptr<PdfCoreDocument> user = openFixture("r6-restricted.pdf", "user");
    ASSERT_TRUE(user->isOk());
    EXPECT_FALSE(user->crossRefTable()->isPrintAllowed(false));
    EXPECT_FALSE(user->crossRefTable()->isCopyAllowed(false));

    const std::unique_ptr<PdfCoreDocument> owner = openFixture("r6-restricted.pdf", "owner");
    ASSERT_TRUE(owner->isOk());
    EXPECT_TRUE(owner->crossRefTable()->isPrintAllowed(false));
    // With true the owner gets the file's own restriction, while false above lets owner rights
    // override it. The two arguments must not be mixed up.
    EXPECT_FALSE(owner->crossRefTable()->isCopyAllowed(true));
}

}  // namespace

}  // namespace encrypted_document_test
