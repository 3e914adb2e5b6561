// The password-based security handler of the file format: revisions 2 and 3
// (RC4), revision 4 with a V2 or AESV2 crypt filter, and revisions 5 and 6
// with AESV3 (AES-256; revision 5 hashes passwords with SHA-256, revision 6
// with the hardened hash of AES-128 and SHA-2 rounds).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pdf/reader/security/SecurityHandler.h"

class PdfDictionaryObject;

class StandardSecurityHandler : public SecurityHandler {
public:
    // Reads the Encrypt dictionary; an unsupported or malformed one is
    // reported and leaves a handler that fails every password.
    StandardSecurityHandler(const PdfObjectValue& encryptDictionary, const PdfByteString* fileIdentifier);

    bool hasNoEncryption() const override { return version_ == -1 && revision_ == -1; }
    bool tryCredentials(const SecurityCredentials* credentials) override;

    int permissionBits() const override { return permissions_; }
    bool ownerPasswordMatched() const override { return ownerPasswordMatched_; }
    const std::uint8_t* fileKeyBytes() const override { return fileKey_.data(); }
    int fileKeyLength() const override { return fileKeyLength_; }
    int encryptionVersion() const override { return version_; }
    int cipherKind() const override { return cipherKind_; }

private:
    bool readEntries(const PdfDictionaryObject& dictionary);
    bool checkStringLengths(int revision) const;
    void readCryptFilter(const PdfDictionaryObject& dictionary, bool& hasKeyLength);
    void readCryptFilterMethod(const PdfDictionaryObject& filter, bool& hasKeyLength);
    void finishSetUp(const PdfByteString* fileIdentifier, bool hasKeyLength);

    bool unlockAes256(const PdfByteString* ownerPassword, const PdfByteString* userPassword);
    bool tryAes256Password(const std::string& password, const std::string& hashes, const std::string& userHashes,
                           const std::string& encryptedKey);
    void checkPerms() const;
    bool unlockRc4Family(const PdfByteString* ownerPassword, const PdfByteString* userPassword);
    bool tryOwnerPassword(const std::string& password);
    bool tryUserPassword(const std::string& password);
    bool userHashesMatch(const std::string& decrypted) const;

    bool ok_ = false;
    int version_ = 0;
    int revision_ = 0;
    int cipherKind_ = PdfFileKey::Rc4;
    int fileKeyLength_ = 0;
    int permissions_ = 0;
    bool encryptMetadata_ = true;
    bool ownerPasswordMatched_ = false;
    std::array<std::uint8_t, PdfFileKey::kMaxLength> fileKey_{};
    std::string ownerHashes_;        // O
    std::string userHashes_;         // U
    std::string ownerEncryptedKey_;  // OE
    std::string userEncryptedKey_;   // UE
    std::string encryptedPerms_;     // Perms
    std::string fileIdentifier_;
};
