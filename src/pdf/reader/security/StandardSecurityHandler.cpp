#include "pdf/reader/security/StandardSecurityHandler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfDocEncoding.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/security/Aes256PasswordHash.h"
#include "pdf/reader/security/PdfCiphers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The string with which passwords are padded to 32 bytes, as the file format defines it.
constexpr std::uint8_t kPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                               0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                               0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Revision 6 (the file format's second edition) is the newest there is.
constexpr int kLatestRevision = 6;
constexpr int kHashLength = 32;        // O and U of revisions 2 to 4, OE, UE
constexpr int kSaltedHashLength = 48;  // O and U of revisions 5 and 6: hash, validation salt, key salt
constexpr int kValidationSaltOffset = 32;
constexpr int kKeySaltOffset = 40;
constexpr int kPermsLength = 16;
constexpr int kMd5Length = 16;
constexpr int kRc4ExtraMd5Passes = 50;
constexpr int kRc4Rounds = 20;
constexpr int kMinRc4KeyLength = 5;
constexpr int kMaxRc4KeyLength = 16;
constexpr int kAes128KeyLength = 16;
constexpr int kAes256KeyLength = 32;
// A crypt filter's Length counts bytes for most writers and bits for others;
// no key has 33 or more bytes, so such a value counts bits.
constexpr int kSmallestLengthInBits = 33;

std::string bytesOf(const PdfByteString& text, int limit = INT_MAX) {
    return std::string(text.data(), std::min(text.length(), limit));
}

std::string stringEntry(const PdfObjectValue& value) {
    const PdfByteString* text = value.stringValue();
    return text ? bytesOf(*text) : std::string();
}

const std::uint8_t* bytePointer(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

void append(Bytes& buffer, const std::uint8_t* bytes, std::size_t count) {
    buffer.insert(buffer.end(), bytes, bytes + count);
}

void append(Bytes& buffer, const std::string& text) {
    append(buffer, bytePointer(text), text.size());
}

// MD5 of the whole buffer; false for a buffer beyond what the digest takes.
bool md5Of(const Bytes& buffer, std::uint8_t* digest) {
    if (buffer.size() > std::size_t(INT_MAX)) return false;
    md5Digest(buffer.data(), int(buffer.size()), digest);
    return true;
}

// P is signed 32 bits; some writers give its unsigned form, which the lexer
// keeps as a Real since it does not fit a signed Integer.
bool readPermissions(const PdfObjectValue& value, int& permissions) {
    if (value.isInteger()) {
        permissions = value.integerValue();
        return true;
    }
    const double real = value.realValue();
    if (!value.isReal() || real != std::floor(real) || real < INT32_MIN || real > UINT32_MAX) return false;
    permissions = int(std::int32_t(std::uint32_t(std::int64_t(real))));
    return true;
}

// The bytes a password of revisions 2 to 4 may have been written as: as
// given (UTF-8 here), and in PDFDocEncoding, which the file format asks of
// those revisions' writers. A character that encoding lacks rules the
// second form out.
std::vector<std::string> passwordForms(const PdfByteString& password) {
    std::vector<std::string> forms{bytesOf(password)};
    std::string encoded;
    if (utf8ToPdfDocEncoding(forms.front(), encoded) && encoded != forms.front()) forms.push_back(encoded);
    return forms;
}

// The first 32 bytes of the password, or the password followed by the start of the padding.
Bytes paddedPassword(const std::string& password) {
    const std::size_t used = std::min<std::size_t>(password.size(), sizeof kPasswordPadding);
    Bytes padded(bytePointer(password), bytePointer(password) + used);
    append(padded, kPasswordPadding, sizeof kPasswordPadding - used);
    return padded;
}

void rc4Crypt(const std::uint8_t* key, int keyLength, std::uint8_t* data, int length) {
    Rc4State state;
    rc4Setup(key, keyLength, state);
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    for (int i = 0; i < length; ++i) data[i] = rc4NextByte(state, x, y, data[i]);
}

// Undoes the RC4 encryption of O or U: one pass for revision 2; for revision
// 3 twenty passes under the key exclusive-ored with 19 down to 0.
void rc4Decrypt(int revision, const std::uint8_t* key, int keyLength, std::uint8_t* data, int length) {
    if (revision == 2) {
        rc4Crypt(key, keyLength, data, length);
        return;
    }
    std::uint8_t roundKey[kMaxRc4KeyLength];
    for (int round = kRc4Rounds - 1; round >= 0; --round) {
        for (int i = 0; i < keyLength; ++i) roundKey[i] = key[i] ^ std::uint8_t(round);
        rc4Crypt(roundKey, keyLength, data, length);
    }
}

// The MD5 hash that revision 3 strengthens with 50 more passes over its first keyLength bytes.
void strengthenHash(int revision, std::uint8_t* hash, int keyLength) {
    if (revision < 3) return;
    for (int pass = 0; pass < kRc4ExtraMd5Passes; ++pass) md5Digest(hash, keyLength, hash);
}

// Decrypts whole blocks with AES-256 under a zero initialisation vector:
// UE and OE are one two-block chain, Perms a block of its own.
void decryptAes256(const std::uint8_t* key, const std::uint8_t* input, int length, std::uint8_t* output) {
    Aes256DecryptState state;
    expandKeyAes256(state, key);
    for (int block = 0; block + 16 <= length; block += 16) {
        decryptBlockAes256(state, input + block, false);
        std::copy(state.output.begin(), state.output.end(), output + block);
    }
}

}  // namespace

StandardSecurityHandler::StandardSecurityHandler(const PdfObjectValue& encryptDictionary,
                                                 const PdfByteString* fileIdentifier) {
    const PdfDictionaryObject* dictionary = encryptDictionary.dictionaryValue();
    if (!dictionary) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Weird encryption info");
        return;
    }
    if (!readEntries(*dictionary)) return;
    PdfObjectValue length;
    dictionary->valueForKey("Length", length);
    bool hasKeyLength = revision_ != 2 && length.isInteger();
    fileKeyLength_ = hasKeyLength ? length.integerValue() / 8 : kMinRc4KeyLength;
    if ((version_ == 4 || version_ == 5) && revision_ >= 4 && revision_ <= kLatestRevision)
        readCryptFilter(*dictionary, hasKeyLength);
    finishSetUp(fileIdentifier, hasKeyLength);
}

bool StandardSecurityHandler::readEntries(const PdfDictionaryObject& dictionary) {
    PdfObjectValue version, revision, owner, user, ownerKey, userKey, permissions, perms;
    dictionary.valueForKey("V", version);
    dictionary.valueForKey("R", revision);
    dictionary.valueForKey("O", owner);
    dictionary.valueForKey("U", user);
    dictionary.valueForKey("OE", ownerKey);
    dictionary.valueForKey("UE", userKey);
    dictionary.valueForKey("P", permissions);
    dictionary.valueForKey("Perms", perms);
    if (!version.isInteger() || !revision.isInteger() || !readPermissions(permissions, permissions_) ||
        !owner.isString() || !user.isString()) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Weird encryption info");
        return false;
    }
    version_ = version.integerValue();
    revision_ = revision.integerValue();
    ownerHashes_ = stringEntry(owner);
    userHashes_ = stringEntry(user);
    ownerEncryptedKey_ = stringEntry(ownerKey);
    userEncryptedKey_ = stringEntry(userKey);
    encryptedPerms_ = stringEntry(perms);
    return checkStringLengths(revision_);
}

// Every later step reads these strings at fixed offsets, so none may be
// shorter than its revision needs. An absent OE or UE is kept empty and so
// does not fit revisions 5 and 6.
bool StandardSecurityHandler::checkStringLengths(int revision) const {
    const bool fit = revision <= 4
                         ? ownerHashes_.size() == kHashLength && userHashes_.size() == kHashLength
                         : revision <= kLatestRevision && ownerHashes_.size() >= kSaltedHashLength &&
                               userHashes_.size() >= kSaltedHashLength && ownerEncryptedKey_.size() == kHashLength &&
                               userEncryptedKey_.size() == kHashLength;
    if (!fit) reportPdfError(PdfErrorCategory::SyntaxError, -1, "Invalid encryption key length");
    return fit;
}

// Only a crypt filter used for both streams and strings is supported.
void StandardSecurityHandler::readCryptFilter(const PdfDictionaryObject& dictionary, bool& hasKeyLength) {
    PdfObjectValue filters, streamFilter, stringFilter, encryptMetadata;
    dictionary.valueForKey("CF", filters);
    dictionary.valueForKey("StmF", streamFilter);
    dictionary.valueForKey("StrF", stringFilter);
    const PdfDictionaryObject* filterTable = filters.dictionaryValue();
    const char* filterName = streamFilter.nameValue();
    if (filterTable && filterName && stringFilter.isName(filterName)) {
        if (std::strcmp(filterName, "Identity") == 0) {
            version_ = revision_ = -1;
        } else {
            PdfObjectValue filter;
            filterTable->valueForKey(filterName, filter);
            if (const PdfDictionaryObject* filterDictionary = filter.dictionaryValue())
                readCryptFilterMethod(*filterDictionary, hasKeyLength);
        }
    }
    dictionary.valueForKey("EncryptMetadata", encryptMetadata);
    if (encryptMetadata.isBoolean()) encryptMetadata_ = encryptMetadata.booleanValue();
}

void StandardSecurityHandler::readCryptFilterMethod(const PdfDictionaryObject& filter, bool& hasKeyLength) {
    PdfObjectValue method, length;
    filter.valueForKey("CFM", method);
    if (method.isName("V2") || method.isName("AESV2")) {
        version_ = 2;
        revision_ = 3;
        cipherKind_ = method.isName("V2") ? PdfFileKey::Rc4 : PdfFileKey::Aes128;
    } else if (method.isName("AESV3")) {
        // Revisions 5 and 6 differ only in their password hash.
        version_ = 5;
        revision_ = std::max(revision_, 5);
        cipherKind_ = PdfFileKey::Aes256;
    } else {
        return;
    }
    filter.valueForKey("Length", length);
    if (length.isInteger()) {
        const int value = length.integerValue();
        fileKeyLength_ = value >= kSmallestLengthInBits ? value / 8 : value;
        hasKeyLength = true;
    }
}

void StandardSecurityHandler::finishSetUp(const PdfByteString* fileIdentifier, bool hasKeyLength) {
    if ((version_ == 1 || version_ == 2) && (revision_ == 2 || revision_ == 3)) {
        fileIdentifier_ = fileIdentifier ? bytesOf(*fileIdentifier) : std::string();
        // An AES-128 file that states no length has the cipher's own.
        if (!hasKeyLength && cipherKind_ == PdfFileKey::Aes128) fileKeyLength_ = kAes128KeyLength;
        // A length that no RC4 or MD5 key can have would leave no key or read past the hash.
        fileKeyLength_ = std::clamp(fileKeyLength_, kMinRc4KeyLength, kMaxRc4KeyLength);
        ok_ = true;
    } else if (version_ == 5 && (revision_ == 5 || revision_ == kLatestRevision)) {
        // A revision 4 dictionary naming AESV3 still has revision 4 strings.
        if (!checkStringLengths(revision_)) return;
        // The key decrypted from OE or UE is a whole AES-256 key whatever Length says.
        cipherKind_ = PdfFileKey::Aes256;
        fileKeyLength_ = kAes256KeyLength;
        ok_ = true;
    } else if (!hasNoEncryption()) {
        reportPdfError(PdfErrorCategory::Unimplemented, -1,
                       "Unsupported version/revision ({0:d}/{1:d}) of Standard security handler", version_, revision_);
    }
}

bool StandardSecurityHandler::tryCredentials(const SecurityCredentials* credentials) {
    ownerPasswordMatched_ = false;
    if (!ok_) return false;
    const PdfByteString* ownerPassword = credentials ? credentials->ownerPassword.get() : nullptr;
    const PdfByteString* userPassword = credentials ? credentials->userPassword.get() : nullptr;
    return revision_ >= 5 ? unlockAes256(ownerPassword, userPassword) : unlockRc4Family(ownerPassword, userPassword);
}

// A missing user password is tried as the empty one, as with the other
// revisions, so that files restricted only by permissions open without a prompt.
bool StandardSecurityHandler::unlockAes256(const PdfByteString* ownerPassword, const PdfByteString* userPassword) {
    const std::string userHashes = userHashes_.substr(0, kSaltedHashLength);
    ownerPasswordMatched_ =
        ownerPassword && tryAes256Password(bytesOf(*ownerPassword), ownerHashes_, userHashes, ownerEncryptedKey_);
    const bool unlocked =
        ownerPasswordMatched_ || tryAes256Password(userPassword ? bytesOf(*userPassword) : std::string(), userHashes_,
                                                   std::string(), userEncryptedKey_);
    if (unlocked) checkPerms();
    return unlocked;
}

// `hashes` is O or U: the password's hash, its validation salt and its key
// salt; the owner's hashes also take in the first 48 bytes of U.
bool StandardSecurityHandler::tryAes256Password(const std::string& password, const std::string& hashes,
                                                const std::string& userHashes, const std::string& encryptedKey) {
    std::uint8_t hash[kAes256PasswordHashLength];
    aes256PasswordHash(revision_, password, bytePointer(hashes) + kValidationSaltOffset, userHashes, hash);
    if (std::memcmp(hash, hashes.data(), kHashLength) != 0) return false;
    aes256PasswordHash(revision_, password, bytePointer(hashes) + kKeySaltOffset, userHashes, hash);
    decryptAes256(hash, bytePointer(encryptedKey), kAes256KeyLength, fileKey_.data());
    return true;
}

// Perms holds P and the EncryptMetadata flag encrypted under the file key, so
// that a changed dictionary shows. The password check has already proven the
// key and the dictionary's P is what every reader acts on, so a mismatch is
// reported and the document still opens.
void StandardSecurityHandler::checkPerms() const {
    bool matches = encryptedPerms_.size() >= kPermsLength;
    if (matches) {
        std::uint8_t perms[kPermsLength];
        decryptAes256(fileKey_.data(), bytePointer(encryptedPerms_), kPermsLength, perms);
        for (int i = 0; i < 4; ++i)
            matches = matches && perms[i] == std::uint8_t(std::uint32_t(permissions_) >> (8 * i));
        matches = matches && perms[8] == (encryptMetadata_ ? 'T' : 'F') && std::memcmp(perms + 9, "adb", 3) == 0;
    }
    if (!matches)
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1,
                       "The Perms entry does not match the encryption dictionary (continuing anyway)");
}

bool StandardSecurityHandler::unlockRc4Family(const PdfByteString* ownerPassword, const PdfByteString* userPassword) {
    if (ownerPassword) {
        const std::vector<std::string> forms = passwordForms(*ownerPassword);
        ownerPasswordMatched_ =
            std::any_of(forms.begin(), forms.end(), [this](const std::string& form) { return tryOwnerPassword(form); });
        if (ownerPasswordMatched_) return true;
    }
    if (!userPassword) return tryUserPassword(std::string());
    const std::vector<std::string> forms = passwordForms(*userPassword);
    return std::any_of(forms.begin(), forms.end(), [this](const std::string& form) { return tryUserPassword(form); });
}

// O is the padded user password encrypted under a key made from the owner
// password: decrypting it gives the user password to test.
bool StandardSecurityHandler::tryOwnerPassword(const std::string& password) {
    const Bytes padded = paddedPassword(password);
    std::uint8_t hash[kMd5Length];
    md5Digest(padded.data(), int(padded.size()), hash);
    strengthenHash(revision_, hash, fileKeyLength_);
    std::string userPassword = ownerHashes_;
    rc4Decrypt(revision_, hash, fileKeyLength_, reinterpret_cast<std::uint8_t*>(userPassword.data()), kHashLength);
    return tryUserPassword(userPassword);
}

bool StandardSecurityHandler::tryUserPassword(const std::string& password) {
    Bytes buffer = paddedPassword(password);
    append(buffer, bytePointer(ownerHashes_), kHashLength);
    for (int shift = 0; shift < 32; shift += 8) buffer.push_back(std::uint8_t(std::uint32_t(permissions_) >> shift));
    append(buffer, fileIdentifier_);
    if (!encryptMetadata_) buffer.insert(buffer.end(), 4, 0xFF);
    std::uint8_t key[kMd5Length];
    if (!md5Of(buffer, key)) return false;
    strengthenHash(revision_, key, fileKeyLength_);

    std::string decrypted = userHashes_;
    rc4Decrypt(revision_, key, fileKeyLength_, reinterpret_cast<std::uint8_t*>(decrypted.data()), kHashLength);
    if (!userHashesMatch(decrypted)) return false;
    std::copy_n(key, fileKeyLength_, fileKey_.begin());
    return true;
}

// Revision 2 encrypts the padding itself, revision 3 the MD5 of the padding
// and the file identifier, of which the first 16 bytes count.
bool StandardSecurityHandler::userHashesMatch(const std::string& decrypted) const {
    if (revision_ == 2) return std::memcmp(decrypted.data(), kPasswordPadding, sizeof kPasswordPadding) == 0;
    Bytes buffer(kPasswordPadding, kPasswordPadding + sizeof kPasswordPadding);
    append(buffer, fileIdentifier_);
    std::uint8_t expected[kMd5Length];
    return md5Of(buffer, expected) && std::memcmp(decrypted.data(), expected, kMd5Length) == 0;
}
