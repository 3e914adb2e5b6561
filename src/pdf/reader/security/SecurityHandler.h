// The security handler that an encrypted document names in its Encrypt
// dictionary: it tests the passwords it is given and computes the file key
// with which the cross-reference table decrypts every string and stream.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/reader/PdfFileKey.h"

class PdfByteString;
class PdfObjectValue;

// Passwords to be tried; either may be absent.
struct SecurityCredentials {
    std::unique_ptr<PdfByteString> ownerPassword;
    std::unique_ptr<PdfByteString> userPassword;
};

class SecurityHandler {
public:
    // How many times the password provider is asked after the given passwords failed.
    static constexpr int kMaxAskedCredentials = 3;

    SecurityHandler() = default;
    SecurityHandler(const SecurityHandler&) = delete;
    SecurityHandler& operator=(const SecurityHandler&) = delete;
    virtual ~SecurityHandler();

    // True when the Encrypt dictionary says that nothing is encrypted; the
    // document then opens as an unencrypted one without calling unlock.
    virtual bool hasNoEncryption() const { return false; }

    // Tries the passwords (either may be null), then asks the password
    // provider; reports "Incorrect password" when nothing opened the document.
    bool unlock(const PdfByteString* ownerPassword, const PdfByteString* userPassword);

    // Copies of the passwords; null stays null.
    static std::unique_ptr<SecurityCredentials> makeCredentials(const PdfByteString* ownerPassword,
                                                                const PdfByteString* userPassword);
    // Passwords obtained interactively, or null. Documents here are opened
    // without a provider, so the base has none.
    virtual std::unique_ptr<SecurityCredentials> askCredentials() { return nullptr; }
    // True when the credentials (null: none given) open the document; the
    // file key is valid afterwards.
    virtual bool tryCredentials(const SecurityCredentials* credentials) = 0;

    // The P value, as signed 32 bits.
    virtual int permissionBits() const = 0;
    virtual bool ownerPasswordMatched() const = 0;
    // Borrowed, fileKeyLength() bytes (at most PdfFileKey::kMaxLength).
    virtual const std::uint8_t* fileKeyBytes() const = 0;
    virtual int fileKeyLength() const = 0;
    // The effective V of the Encrypt dictionary after its crypt filter was read.
    virtual int encryptionVersion() const = 0;
    // A PdfFileKey::CipherKind.
    virtual int cipherKind() const = 0;

    // The file key, its length and cipher together, as the decryption of objects takes them.
    PdfFileKey fileKey() const;
};

// The handler named by the "Filter" of the Encrypt dictionary, or null (with a
// report) for a missing or unknown one. `fileIdentifier` is the first String
// of the trailer's ID array, null when there is none.
std::unique_ptr<SecurityHandler> makeSecurityHandler(const PdfObjectValue& encryptDictionary,
                                                     const PdfByteString* fileIdentifier);
