/*
 * Checks how a security handler is made from an Encrypt dictionary, unlocked with passwords, and
 * asked for the file key that decrypts the document. One half of the tests uses real encrypted
 * files through a small resolver that finds objects by searching the text; the other half uses
 * dictionaries written in the test, to reach malformed and rare entries. The order is the same for
 * both: make the handler, unlock it, then read key and permissions. Reports are collected by a
 * PdfErrorCapture, which has to exist before the call whose reports are counted.
 */
#include "pdf/reader/security/SecurityHandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../PdfErrorCapture.h"
#include "../ReaderTestSupport.h"
#include "TestFiles.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/security/DecryptStream.h"
#include "pdf/reader/security/StandardSecurityHandler.h"

namespace security_handler_test {

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QD_TEST_DATA_DIR) / "pdf/encrypted";

// A small classic-xref file whose objects are found by their "n 0 obj"
// headers, as the fixtures keep every object outside object streams.
class FixtureFile : public PdfReferenceResolver {
public:
    // The file stream is made from bytes_, not from the parameter, which has been moved from by
    // then. The last "trailer" in the file is used, and adding 7 skips the word itself so that
    // parsing begins at the dictionary. Without a trailer, trailer_ keeps its default value.
    explicit FixtureFile(std::string bytes) : bytes_(std::move(bytes)), file_(memoryStream(bytes_)) {
        const std::size_t trailer = bytes_.rfind("trailer");
        if (trailer != std::string::npos)
            parserOver(std::string_view(bytes_).substr(trailer + 7), this)->readObject(trailer_);
    }
    static std::string bytesOf(const char* name) { return readFile(kFixtures / name); }
    // The object is built directly in the caller's variable. That matters because the constructor
    // hands its own address to the parser as the resolver for references.
    static FixtureFile named(const char* name) { return FixtureFile(bytesOf(name)); }

    PdfObjectValue trailerEntry(const char* key) const { return entry(trailer_, key); }
    // Gives a default value when there is no dictionary, so that lookups can be nested, as
    // storedText does from Root through Pages to Kids.
    static PdfObjectValue entry(const PdfObjectValue& dictionary, const char* key) {
        PdfObjectValue value;
        if (dictionary.dictionaryValue()) dictionary.dictionaryValue()->valueForKey(key, value);
        return value;
    }
    static int referencedNumber(const PdfObjectValue& dictionary, const char* key) {
        PdfObjectValue value;
        // The raw value is needed because valueForKey would follow the reference and lose the
        // object number, which takes part in the RC4 and AES-128 object keys.
        dictionary.dictionaryValue()->rawValueForKey(key, value);
        return value.refNumber();
    }

    // The first String of the trailer's ID array, as the document hands it over.
    const PdfByteString* fileIdentifier() {
        const PdfObjectValue ids = trailerEntry("ID");
        // Stored in a member because the returned pointer points into it; the local array is gone
        // when the method returns. The pointer is good until the next call or the end of this
        // object.
        if (ids.arrayValue()) ids.arrayValue()->itemAt(0, firstId_);
        return firstId_.stringValue();
    }
    std::unique_ptr<SecurityHandler> makeHandler() {
        return makeSecurityHandler(trailerEntry("Encrypt"), fileIdentifier());
    }

    // The Info Title and the first page's content, still as stored, with the
    // numbers of the objects that hold them.
    struct StoredText {
        std::string title;
        int infoNumber;
        std::string content;
        int contentNumber;
    };
    StoredText storedText() {
        const PdfObjectValue info = trailerEntry("Info");
        const PdfObjectValue title = entry(info, "Title");
        PdfObjectValue kids, page;
        // Kids is an array, so the first page is taken by index and its Contents looked up from
        // there. The fixtures must have at least one page.
        kids = entry(entry(trailerEntry("Root"), "Pages"), "Kids");
        kids.arrayValue()->itemAt(0, page);
        const PdfObjectValue content = entry(page, "Contents");
        // Copied with its length, because an encrypted title may contain zero bytes.
        return {std::string(title.stringValue()->data(), title.stringValue()->length()),
                referencedNumber(trailer_, "Info"), readAll(*content.streamValue()),
                referencedNumber(page, "Contents")};
    }

    // No stream ends are known here, so the answer is no and the output argument stays untouched.
    bool getStreamEnd(int64_t, int64_t&) const override { return false; }

protected:
    void loadObject(int number, int generation, PdfObjectValue& out, int recursion) override {
        // The line break in front keeps object 7 from being found inside "17 0 obj". The header
        // has a fixed generation of 0, which is why any other generation is turned away below,
        // leaving the output as it was.
        const std::size_t at = bytes_.find("\n" + std::to_string(number) + " 0 obj");
        if (at == std::string::npos || generation != 0) return;
        // Starts one byte after the match to skip the line break.
        PdfObjectParser parser(
            this, std::make_unique<PdfTokenReader>(file_->makeSubStream(at + 1, false, 0, makeNull())), true);
        PdfObjectValue header[3];
        // Reads past the number, the generation and the word obj, so that the next read gives the
        // object itself.
        for (PdfObjectValue& token : header) parser.readObject(token);
        parser.readObject(out, false, nullptr, number, generation, recursion);
    }

private:
    // Has to stay declared before file_, since members are initialised in this order and the
    // stream is made from these bytes.
    std::string bytes_;
    std::unique_ptr<MemStream> file_;
    PdfObjectValue trailer_;
    PdfObjectValue firstId_;
};

std::string hex(const std::uint8_t* bytes, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        // Two digits and the closing zero. The format pads small values, so 7 becomes "07" and the
        // text has exactly two digits per byte.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

std::string decrypt(const std::string& stored, const PdfFileKey& key, int objectNumber) {
    // Generation 0 fits the objects that FixtureFile can load.
    DecryptStream stream(memoryStream(stored), key, objectNumber, 0);
    return readAll(stream);
}

const PdfByteString kOwner("owner");
const PdfByteString kUser("user");
// An empty password that was given, as opposed to a null pointer for one that was not.
const PdfByteString kEmpty("");
const PdfByteString kWrong("wrong");

// One fixture and what its handler must report after unlocking. The number of hexadecimal digits
// in fileKey also fixes the key length: 10 digits are 5 bytes, 32 are 16 and 64 are 32.
struct EncryptedFile {
    const char* name;
    bool emptyUserPassword;
    const char* fileKey;  // as qpdf --show-encryption-key prints it
    int cipherKind;
    // Compared with encryptionVersion(), which need not repeat the number in the file name: the r4
    // files are listed with 2 and the r6 files with 5.
    int version;
    int permissions;
};

// GoogleTest finds this function by the type's namespace and prints the file name in failures
// instead of the raw bytes of the struct.
void PrintTo(const EncryptedFile& file, std::ostream* out) {
    *out << file.name;
}

class EncryptedFileTest : public ::testing::TestWithParam<EncryptedFile> {
protected:
    // Declared before handler_, which is made from it. GoogleTest builds a new fixture object for
    // each test, so no unlocked state passes from one test to another.
    FixtureFile file_ = FixtureFile::named(GetParam().name);
    std::unique_ptr<SecurityHandler> handler_ = file_.makeHandler();
    PdfErrorCapture errors_;

    // Meaningful just after a successful unlock; callers assert that first.
    void expectFileKey() const {
        EXPECT_EQ(hex(handler_->fileKeyBytes(), handler_->fileKeyLength()), GetParam().fileKey);
        EXPECT_EQ(handler_->cipherKind(), GetParam().cipherKind);
        EXPECT_EQ(handler_->encryptionVersion(), GetParam().version);
        EXPECT_EQ(handler_->permissionBits(), GetParam().permissions);
    }
};

TEST_P(EncryptedFileTest, UserPasswordGivesTheFileKey) {
    const PdfByteString& user = GetParam().emptyUserPassword ? kEmpty : kUser;
    // A null owner password means that just the user password is tried.
    ASSERT_TRUE(handler_->unlock(nullptr, &user));
    expectFileKey();
    EXPECT_FALSE(handler_->ownerPasswordMatched());
    // A password typed once is passed as both; the user's still is no owner's.
    ASSERT_TRUE(handler_->unlock(&user, &user));
    EXPECT_FALSE(handler_->ownerPasswordMatched());
    EXPECT_TRUE(errors_.errors().empty());
}

TEST_P(EncryptedFileTest, OwnerPasswordGivesTheSameKeyAndOwnerRights) {
    ASSERT_TRUE(handler_->unlock(&kOwner, nullptr));
    expectFileKey();
    EXPECT_TRUE(handler_->ownerPasswordMatched());
    // The second unlock runs on a handler that is already open and must reach the same result
    // again.
    ASSERT_TRUE(handler_->unlock(&kOwner, &kOwner));
    EXPECT_TRUE(handler_->ownerPasswordMatched());
}

TEST_P(EncryptedFileTest, NoPasswordOpensOnlyFilesWithAnEmptyUserPassword) {
    // With no password at all, the empty user password is tried on the file's behalf, so the
    // result depends on the fixture alone.
    EXPECT_EQ(handler_->unlock(nullptr, nullptr), GetParam().emptyUserPassword);
    if (GetParam().emptyUserPassword)
        expectFileKey();
    else
        EXPECT_EQ(errors_.count("Incorrect password"), 1);
}

// A given user password is tried as it is, even where the empty one would open the file.
TEST_P(EncryptedFileTest, WrongPasswordIsRefused) {
    EXPECT_FALSE(handler_->unlock(&kWrong, &kWrong));
    // One report for the whole attempt, not one for each of the two passwords that failed.
    ASSERT_EQ(errors_.errors().size(), 1u);
    EXPECT_EQ(errors_.errors()[0].category, PdfErrorCategory::CommandLine);
    EXPECT_EQ(errors_.errors()[0].message, "Incorrect password");
}

TEST_P(EncryptedFileTest, KeyDecryptsStringsAndStreamsToThePlainDocument) {
    ASSERT_TRUE(handler_->unlock(&kOwner, &kOwner));
    const PdfFileKey key = handler_->fileKey();
    const FixtureFile::StoredText stored = file_.storedText();
    const FixtureFile::StoredText plain = FixtureFile::named("plain.pdf").storedText();
    // Guards against a fixture that is not really encrypted: the decrypted texts below would then
    // prove nothing.
    ASSERT_NE(stored.title, plain.title);
    ASSERT_NE(stored.content, plain.content);
    ASSERT_FALSE(plain.content.empty());
    // The object number comes from the encrypted file, not from the plain one, whose numbering may
    // differ.
    EXPECT_EQ(decrypt(stored.title, key, stored.infoNumber), plain.title);
    EXPECT_EQ(decrypt(stored.content, key, stored.contentNumber), plain.content);
}

INSTANTIATE_TEST_SUITE_P(
    QpdfFiles, EncryptedFileTest,
    ::testing::Values(
        EncryptedFile{"r2-user.pdf", false, "ff62778f2f", PdfFileKey::Rc4, 1, -8},
        EncryptedFile{"r2-empty.pdf", true, "af5213667f", PdfFileKey::Rc4, 1, -4},
        EncryptedFile{"r3-user.pdf", false, "0792196d20d882c2404d31e150cd3914", PdfFileKey::Rc4, 2, -2056},
        EncryptedFile{"r3-empty.pdf", true, "db080d69c8fc477f1d5aab43ebb1151b", PdfFileKey::Rc4, 2, -4},
        EncryptedFile{"r4-rc4-user.pdf", false, "5e0cfec38153688c73ddfe2eea4e2e86", PdfFileKey::Rc4, 2, -4},
        EncryptedFile{"r4-aes-user.pdf", false, "37659f1244fb46ad5cc11b5493588708", PdfFileKey::Aes128, 2, -20},
        EncryptedFile{"r4-aes-empty.pdf", true, "b2f11cdabf28073bc2b8ebefbadedb64", PdfFileKey::Aes128, 2, -4},
        EncryptedFile{"r4-aes-cleartext.pdf", false, "eac2a0fc69adc576a159f166deea19d5", PdfFileKey::Aes128, 2, -4},
        EncryptedFile{"r5-user.pdf", false, "5a7e76ca848edc3cf5f2545316074152abdc06f4b6dd64478de95f242ef381cd",
                      PdfFileKey::Aes256, 5, -2052},
        EncryptedFile{"r5-empty.pdf", true, "1b44c595efe6259f377430387db6f9943de0c879c09b5e009fc19f2991b2f891",
                      PdfFileKey::Aes256, 5, -4},
        EncryptedFile{"r6-user.pdf", false, "36336d1491230bee33773db8722e0c42637c4bb3c4bc007aea1dbd6518354395",
                      PdfFileKey::Aes256, 5, -4},
        EncryptedFile{"r6-empty.pdf", true, "1ccca0d0ad8d6a2805d0f6685e831bdced318f869d03f40eb9881682eb3c6ab3",
                      PdfFileKey::Aes256, 5, -4},
        EncryptedFile{"r6-restricted.pdf", false, "e2323ff1607fa4728c0bd272a587e8b280d01e1709d9fb8df65c3b5579c7c0f8",
                      PdfFileKey::Aes256, 5, -2072},
        EncryptedFile{"r6-cleartext.pdf", false, "6f185c0666c9c562a73af985fcc75f6e694a946b797ba7b2754ff08d127567d3",
                      PdfFileKey::Aes256, 5, -4}),
    [](const ::testing::TestParamInfo<EncryptedFile>& info) {
        // GoogleTest accepts just letters, digits and underscores in these names, so
        // "r4-aes-user.pdf" becomes "r4_aes_user".
        std::string name = info.param.name;
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// A fixture with one piece of its Encrypt dictionary or trailer changed.
FixtureFile editedFixture(const char* name, const std::string& from, const std::string& to) {
    std::string bytes = FixtureFile::bytesOf(name);
    const std::size_t at = bytes.find(from);
    // A failed search is reported and the file is returned unchanged; a fatal assertion cannot be
    // used in a function that returns a value.
    EXPECT_NE(at, std::string::npos) << from;
    // The new text may have another length and so move the objects behind it. That does no harm
    // here, because FixtureFile searches for object headers and uses no stored offsets.
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return FixtureFile(bytes);
}

// Passwords of the AES-256 revisions are UTF-8 bytes as typed, of which the
// first 127 count: the file was locked with the first 127 bytes of this
// 165-byte one.
TEST(SecurityHandlerTest, Revision6PasswordsAreUtf8CutTo127Bytes) {
    std::string typed;
    // Each round adds 11 bytes, as the two accented letters take two bytes each: 15 * 11 = 165.
    // Byte 127 is the "w" of the twelfth round, since 11 * 11 + 6 = 127.
    for (int i = 0; i < 15; ++i) typed += "p\xC3\xA4ssw\xC3\xB6rt-";
    const struct {
        std::string password;
        bool opens;
    } cases[] = {
        {typed, true},
        {typed.substr(0, 127), true},
        {typed.substr(0, 127) + "something else", true},
        {typed.substr(0, 126), false},
        {"p\xE4ssw\xF6rt-", false},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        const PdfByteString password(c.password.data(), int(c.password.size()));
        // The file is a temporary and is gone after this statement, so the handler must not need
        // it any more when it is unlocked.
        const std::unique_ptr<SecurityHandler> handler = FixtureFile::named("r6-long-utf8.pdf").makeHandler();
        EXPECT_EQ(handler->unlock(nullptr, &password), c.opens) << c.password.size();
        if (c.opens) {
            EXPECT_EQ(hex(handler->fileKeyBytes(), handler->fileKeyLength()),
                      "f9de84bba97755bdc681c616af94989d63fedf320c7c1a09521c15f2e3b87c16");
        }
    }
}

// Perms repeats P and EncryptMetadata under the file key. The password check
// has already proven the key, so a dictionary that no longer agrees with it
// is reported but still opens with the key and the P it states.
TEST(SecurityHandlerTest, PermsThatDoNotMatchAreReportedButTheFileOpens) {
    // Perms is changed in one digit, removed, and cut to 15 of its 16 bytes; in the other cases it
    // stays whole while the P or EncryptMetadata it should repeat is changed.
    const struct {
        const char* name;
        std::string from;
        std::string to;
    } cases[] = {
        {"r6-user.pdf", "/Perms <8380", "/Perms <8381"},
        {"r6-user.pdf", "/Perms <8380ea01751f4eb79ce6dc092227f630>", ""},
        {"r6-user.pdf", "/Perms <8380ea01751f4eb79ce6dc092227f630>", "/Perms <8380ea01751f4eb79ce6dc092227f6>"},
        {"r6-restricted.pdf", "/P -2072", "/P -4"},
        {"r6-cleartext.pdf", "/EncryptMetadata false", "/EncryptMetadata true"},
        {"r5-user.pdf", "/P -2052", "/P -4"},
    };
    const std::string plainTitle = FixtureFile::named("plain.pdf").storedText().title;
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        FixtureFile file = editedFixture(c.name, c.from, c.to);
        const std::unique_ptr<SecurityHandler> handler = file.makeHandler();
        ASSERT_TRUE(handler->unlock(&kOwner, &kOwner)) << c.name << " " << c.to;
        EXPECT_TRUE(handler->ownerPasswordMatched());
        if (c.from.starts_with("/P ")) {
            // The edited P wins over the value locked inside Perms, so -4 is reported and not
            // -2072 or -2052.
            EXPECT_EQ(handler->permissionBits(), -4);
        }
        // The mismatch is a warning, and it must come once even though two passwords were passed.
        ASSERT_EQ(errors.errors().size(), 1u) << c.name << " " << c.to;
        EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxWarning);
        EXPECT_EQ(errors.errors()[0].message,
                  "The Perms entry does not match the encryption dictionary (continuing anyway)");
        const FixtureFile::StoredText stored = file.storedText();
        // Shows that the key is still the right one, not merely that unlock returned true.
        EXPECT_EQ(decrypt(stored.title, handler->fileKey(), stored.infoNumber), plainTitle);
    }
}

TEST(SecurityHandlerTest, MetadataLeftInClearIsPartOfTheKey) {
    FixtureFile file = editedFixture("r4-aes-cleartext.pdf", "/EncryptMetadata false", "/EncryptMetadata true");
    PdfErrorCapture errors;
    // In revision 4 the flag is mixed into the key, so the changed flag gives another key and the
    // correct password no longer passes the check. The AES-256 revisions above just warn.
    EXPECT_FALSE(file.makeHandler()->unlock(nullptr, &kUser));
}

// Some writers give P in its unsigned form, beyond a signed Integer.
TEST(SecurityHandlerTest, UnsignedPermissionsAreTakenAsTheirBitPattern) {
    // 4294967296 - 2056 = 4294965240, so both spellings are the same 32 bits.
    FixtureFile file = editedFixture("r3-user.pdf", "/P -2056", "/P 4294965240");
    const std::unique_ptr<SecurityHandler> handler = file.makeHandler();
    ASSERT_TRUE(handler->unlock(nullptr, &kUser));
    EXPECT_EQ(handler->permissionBits(), -2056);
    // P is part of the RC4 key computation, so the unchanged key proves that the value was reduced
    // to 32 bits before it was hashed.
    EXPECT_EQ(hex(handler->fileKeyBytes(), handler->fileKeyLength()), "0792196d20d882c2404d31e150cd3914");
}

TEST(SecurityHandlerTest, FileIdentifierTakesPartInTheRc4KeyOnly) {
    PdfErrorCapture errors;
    const std::string otherId(100000, 'x');
    for (const char* name : {"r3-user.pdf", "r5-user.pdf", "r6-user.pdf"}) {
        // Puts a new literal string in front of the old identifier, which becomes the second
        // element of the array. Its 100000 bytes also show that the length of an identifier is not
        // limited by a fixed buffer.
        FixtureFile file = editedFixture(name, "/ID [<", "/ID [(" + otherId + ")<");
        // The comparison with a std::string compares the text; two plain pointers would compare
        // addresses. Just the RC4 file must stay locked.
        EXPECT_EQ(file.makeHandler()->unlock(nullptr, &kUser), name != std::string("r3-user.pdf")) << name;
    }
}

TEST(SecurityHandlerTest, OverlongPasswordsAreCutToWhatTheRevisionUses) {
    PdfErrorCapture errors;
    // Far longer than any revision uses and wrong for all of these files, so the expected result
    // is an orderly refusal for each way of hashing a password.
    const std::string longText(100000, 'u');
    const PdfByteString longPassword(longText.data(), int(longText.size()));
    for (const char* name : {"r2-user.pdf", "r3-user.pdf", "r4-aes-user.pdf", "r5-user.pdf", "r6-user.pdf"})
        EXPECT_FALSE(FixtureFile::named(name).makeHandler()->unlock(&longPassword, &longPassword)) << name;
}

// Passwords from a provider that answers a list of user passwords, then nothing.
class AskingHandler : public StandardSecurityHandler {
public:
    AskingHandler(FixtureFile& file, std::vector<const char*> answers)
        : StandardSecurityHandler(file.trailerEntry("Encrypt"), file.fileIdentifier()), answers_(std::move(answers)) {}
    // unlock calls this after the passwords it was given have failed. Returning null says that
    // there are no more answers and ends the asking.
    std::unique_ptr<SecurityCredentials> askCredentials() override {
        if (asked_ == int(answers_.size())) return nullptr;
        const PdfByteString user(answers_[asked_++]);
        // No owner password is supplied, so the answers are tried as user passwords alone.
        return makeCredentials(nullptr, &user);
    }
    int asked() const { return asked_; }

private:
    std::vector<const char*> answers_;
    // Serves as the index of the next answer and as the count of questions that the test checks.
    int asked_ = 0;
};

TEST(SecurityHandlerTest, ProviderIsAskedAfterTheGivenPasswordsAtMostThreeTimes) {
    PdfErrorCapture errors;
    FixtureFile file = FixtureFile::named("r3-user.pdf");
    AskingHandler helped(file, {"no", "user"});
    EXPECT_TRUE(helped.unlock(&kWrong, &kWrong));
    EXPECT_EQ(helped.asked(), 2);
    // The wrong passwords tried before the right answer leave no report, because the attempt as a
    // whole succeeded.
    EXPECT_TRUE(errors.errors().empty());

    // The right answer stands fourth, behind the limit of three, so it must not be reached. The
    // file stays locked with a single report.
    AskingHandler stubborn(file, {"a", "b", "c", "user"});
    EXPECT_FALSE(stubborn.unlock(nullptr, nullptr));
    EXPECT_EQ(stubborn.asked(), SecurityHandler::kMaxAskedCredentials);
    EXPECT_EQ(errors.count("Incorrect password"), 1);
}

std::string zeros(int count) {
    // A hexadecimal string needs two digits per byte: a count of 2 gives <0000>.
    return "<" + std::string(2 * std::size_t(count), '0') + ">";
}

// Entries of a revision 3 dictionary with well-formed strings, before the extra ones.
std::string rc4Entries() {
    // Leaves out Length, so that a test can add its own. The space at the end keeps appended
    // entries apart from the -4.
    return "/V 2 /R 3 /O " + zeros(32) + " /U " + zeros(32) + " /P -4 ";
}

// Lengths of 48 and 32 are the ones a handler accepts; tests pass 47 or 31 to be one byte short,
// and 7 for a revision that is too new.
std::string aes256Entries(int hashLength, int keyLength, int revision = 5) {
    return "/V 5 /R " + std::to_string(revision) + " /O " + zeros(hashLength) + " /U " + zeros(hashLength) + " /OE " +
           zeros(keyLength) + " /UE " + zeros(keyLength) + " /P -4 ";
}

// Names the same filter for streams and strings, since a handler supports one method for the whole
// document. The extra text goes inside the filter's own dictionary, where a Length has a meaning
// of its own.
std::string cryptFilter(const std::string& method, const std::string& extra = "") {
    return "/CF << /StdCF << /CFM /" + method + " " + extra + " >> >> /StmF /StdCF /StrF /StdCF ";
}

std::unique_ptr<SecurityHandler> handlerFor(const std::string& entries) {
    PdfObjectValue dictionary;
    // Adds the Filter entry and the closing brackets, so the entries of a case must not bring
    // their own.
    parserOver("<< /Filter /Standard " + entries + ">>")->readObject(dictionary);
    // There is no file identifier, so null is passed. These tests look at how the dictionary is
    // read and do not need a password that fits.
    return makeSecurityHandler(dictionary, nullptr);
}

TEST(SecurityHandlerTest, OnlyTheStandardFilterGivesAHandler) {
    // A Filter given as a string does not count as the name Standard, and an array in place of the
    // dictionary gets the same report as a missing entry.
    const struct {
        std::string dictionary;
        const char* report;
    } cases[] = {
        {"<< /Filter /Adobe.PubSec /V 4 >>", "Couldn't find the 'Adobe.PubSec' security handler"},
        {"<< /V 2 /R 3 >>", "Missing or invalid 'Filter' entry in encryption dictionary"},
        {"<< /Filter (Standard) >>", "Missing or invalid 'Filter' entry in encryption dictionary"},
        {"[ /Standard ]", "Missing or invalid 'Filter' entry in encryption dictionary"},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        PdfObjectValue value;
        parserOver(c.dictionary)->readObject(value);
        EXPECT_FALSE(makeSecurityHandler(value, nullptr)) << c.dictionary;
        ASSERT_EQ(errors.errors().size(), 1u) << c.dictionary;
        EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxError);
        EXPECT_EQ(errors.errors()[0].message, c.report);
    }
    PdfErrorCapture errors;
    // The counterpart to the refusals: a well-formed dictionary gives a handler without any
    // report.
    EXPECT_TRUE(handlerFor(rc4Entries()));
    EXPECT_TRUE(errors.errors().empty());
}

// Every later step reads these entries at fixed offsets, so a short string
// must stop the handler before any password is tried.
TEST(SecurityHandlerTest, MalformedEntriesFailEveryPassword) {
    // Reported when an entry is missing or has the wrong type or range: 3.0 is no Integer, and
    // 5000000000 does not fit into 32 bits even without a sign.
    const std::string weird = "Weird encryption info";
    // Reported when the entries are present but their string lengths do not suit the revision. Too
    // long counts as well, as with the 48-byte U in a revision 3 dictionary.
    const std::string length = "Invalid encryption key length";
    const struct {
        std::string entries;
        std::string report;
    } cases[] = {
        {"/R 3 /O " + zeros(32) + " /U " + zeros(32) + " /P -4", weird},
        {"/V 2 /R 3.0 /O " + zeros(32) + " /U " + zeros(32) + " /P -4", weird},
        {"/V 2 /R 3 /O /Owner /U " + zeros(32) + " /P -4", weird},
        {"/V 2 /R 3 /O " + zeros(32) + " /P -4", weird},
        {"/V 2 /R 3 /O " + zeros(32) + " /U " + zeros(32), weird},
        {"/V 2 /R 3 /O " + zeros(32) + " /U " + zeros(32) + " /P 1.5", weird},
        {"/V 2 /R 3 /O " + zeros(32) + " /U " + zeros(32) + " /P 5000000000", weird},
        {"/V 2 /R 3 /O " + zeros(31) + " /U " + zeros(32) + " /P -4", length},
        {"/V 2 /R 2 /O " + zeros(32) + " /U " + zeros(0) + " /P -4", length},
        {"/V 2 /R 3 /O " + zeros(32) + " /U " + zeros(48) + " /P -4", length},
        {aes256Entries(47, 32) + cryptFilter("AESV3"), length},
        {aes256Entries(48, 31) + cryptFilter("AESV3"), length},
        {"/V 5 /R 5 /O " + zeros(48) + " /U " + zeros(48) + " /OE " + zeros(32) + " /P -4" + cryptFilter("AESV3"),
         length},
        {"/V 5 /R 6 /O " + zeros(48) + " /U " + zeros(48) + " /OE " + zeros(32) + " /P -4" + cryptFilter("AESV3"),
         length},
        // Revision 6 is the newest the file format defines.
        {aes256Entries(48, 32, 7) + cryptFilter("AESV3"), length},
        // A revision 4 dictionary naming AESV3 has strings too short for it.
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4" + cryptFilter("AESV3"), length},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        const std::unique_ptr<SecurityHandler> handler = handlerFor(c.entries);
        // A broken dictionary still gives a handler, so that the caller sees a locked document.
        ASSERT_TRUE(handler) << c.entries;
        // Must be false, or the damaged file would be read as if it were not encrypted at all.
        EXPECT_FALSE(handler->hasNoEncryption());
        ASSERT_EQ(errors.errors().size(), 1u) << c.entries;
        EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxError);
        EXPECT_EQ(errors.errors()[0].message, c.report) << c.entries;
        // The empty password is given on purpose, as it is the one most likely to open a file by
        // accident.
        EXPECT_FALSE(handler->unlock(&kEmpty, &kEmpty)) << c.entries;
    }
}

TEST(SecurityHandlerTest, CryptFiltersOtherThanOneForEverythingAreUnsupported) {
    // In turn: strings and streams treated differently, filters named but not defined, a method of
    // None, and version 3, which is refused whatever its entries say.
    const struct {
        std::string entries;
        std::string report;
    } cases[] = {
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) +
             " /P -4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF /StrF /Identity",
         "Unsupported version/revision (4/4) of Standard security handler"},
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4 /StmF /StdCF /StrF /StdCF",
         "Unsupported version/revision (4/4) of Standard security handler"},
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4" + cryptFilter("None"),
         "Unsupported version/revision (4/4) of Standard security handler"},
        {"/V 3 /R 3 /O " + zeros(32) + " /U " + zeros(32) + " /P -4",
         "Unsupported version/revision (3/3) of Standard security handler"},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        const std::unique_ptr<SecurityHandler> handler = handlerFor(c.entries);
        ASSERT_EQ(errors.errors().size(), 1u) << c.entries;
        // A different category from malformed entries: the dictionary may be valid, but its scheme
        // is not handled.
        EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::Unimplemented);
        EXPECT_EQ(errors.errors()[0].message, c.report);
        EXPECT_FALSE(handler->hasNoEncryption());
        // The string lengths in these cases are correct, so the refusal comes from the unsupported
        // scheme alone.
        EXPECT_FALSE(handler->unlock(&kEmpty, &kEmpty));
    }
}

TEST(SecurityHandlerTest, IdentityCryptFilterMeansNothingIsEncrypted) {
    PdfErrorCapture errors;
    const std::unique_ptr<SecurityHandler> handler =
        handlerFor("/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) +
                   " /P -4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /Identity /StrF /Identity");
    EXPECT_TRUE(handler->hasNoEncryption());
    EXPECT_TRUE(errors.errors().empty());
}

// RC4 keys have 5 to 16 bytes and AES keys their cipher's length, whatever
// the dictionary claims; a crypt filter's Length may count bytes or bits.
TEST(SecurityHandlerTest, KeyLengthStaysWithinWhatTheCipherTakes) {
    // Length counts bits in the main dictionary: 128 gives 16 bytes, 4096 would give 512 and is
    // held at 16, and 8 would give 1 and is raised to 5. Version 1 stays at 5 bytes despite its
    // Length of 128. In a crypt filter 40 is read as bits and gives 5, while 7 is taken as bytes.
    const struct {
        std::string entries;
        int cipherKind;
        int keyLength;
    } cases[] = {
        {rc4Entries(), PdfFileKey::Rc4, 5},
        {rc4Entries() + "/Length 128", PdfFileKey::Rc4, 16},
        {rc4Entries() + "/Length 4096", PdfFileKey::Rc4, 16},
        {rc4Entries() + "/Length 0", PdfFileKey::Rc4, 5},
        {rc4Entries() + "/Length 8", PdfFileKey::Rc4, 5},
        {rc4Entries() + "/Length -40", PdfFileKey::Rc4, 5},
        {"/V 1 /R 2 /O " + zeros(32) + " /U " + zeros(32) + " /P -4 /Length 128", PdfFileKey::Rc4, 5},
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4" + cryptFilter("V2", "/Length 40"), PdfFileKey::Rc4,
         5},
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4" + cryptFilter("V2", "/Length 7"), PdfFileKey::Rc4,
         7},
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4 /Length 40" + cryptFilter("AESV2", "/Length 128"),
         PdfFileKey::Aes128, 16},
        {"/V 4 /R 4 /O " + zeros(32) + " /U " + zeros(32) + " /P -4" + cryptFilter("AESV2"), PdfFileKey::Aes128, 16},
        {aes256Entries(48, 32) + cryptFilter("AESV3"), PdfFileKey::Aes256, 32},
        {aes256Entries(48, 32) + "/Length 128" + cryptFilter("AESV3", "/Length 16"), PdfFileKey::Aes256, 32},
        {aes256Entries(48, 32), PdfFileKey::Aes256, 32},
        {aes256Entries(48, 32, 6) + cryptFilter("AESV3", "/Length 256"), PdfFileKey::Aes256, 32},
    };
    for (const auto& c : cases) {
        PdfErrorCapture errors;
        const std::unique_ptr<SecurityHandler> handler = handlerFor(c.entries);
        // An odd Length is corrected silently; it is not reported as an error.
        EXPECT_TRUE(errors.errors().empty()) << c.entries;
        EXPECT_EQ(handler->cipherKind(), c.cipherKind) << c.entries;
        // No password has been tried yet, so the length has to be settled when the handler is
        // made.
        EXPECT_EQ(handler->fileKeyLength(), c.keyLength) << c.entries;
        // The key handed to decrypting streams must carry the same length as the handler reports.
        EXPECT_EQ(handler->fileKey().length, c.keyLength) << c.entries;
    }
}

}  // namespace

}  // namespace security_handler_test
