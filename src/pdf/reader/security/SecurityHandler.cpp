/*
 * Chooses the security handler for an encrypted document and runs the password attempts, leaving
 * the password test and the key itself to the derived class. makeSecurityHandler creates the
 * handler, unlock feeds it credentials until tryCredentials accepts some, and fileKey then gathers
 * the resulting key for decryption. Call fileKey only after unlock has returned true, as the key
 * bytes are not valid before.
 */
#include "pdf/reader/security/SecurityHandler.h"

#include <algorithm>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/security/StandardSecurityHandler.h"

SecurityHandler::~SecurityHandler() = default;

bool SecurityHandler::unlock(const PdfByteString* ownerPassword, const PdfByteString* userPassword) {
    // The temporary credentials live until the end of the full expression, so the raw pointer
    // stays valid throughout the call.
    bool unlocked = ownerPassword || userPassword ? tryCredentials(makeCredentials(ownerPassword, userPassword).get())
                                                  : tryCredentials(nullptr);
    for (int asked = 0; !unlocked && asked < kMaxAskedCredentials; ++asked) {
        const std::unique_ptr<SecurityCredentials> credentials = askCredentials();
        // A null answer ends the asking early; with the base askCredentials that happens on the
        // first turn.
        if (!credentials) break;
        unlocked = tryCredentials(credentials.get());
    }
    if (!unlocked) reportPdfError(PdfErrorCategory::CommandLine, -1, "Incorrect password");
    return unlocked;
}

std::unique_ptr<SecurityCredentials> SecurityHandler::makeCredentials(const PdfByteString* ownerPassword,
                                                                      const PdfByteString* userPassword) {
    auto credentials = std::make_unique<SecurityCredentials>();
    if (ownerPassword) credentials->ownerPassword = std::make_unique<PdfByteString>(*ownerPassword);
    if (userPassword) credentials->userPassword = std::make_unique<PdfByteString>(*userPassword);
    return credentials;
}

PdfFileKey SecurityHandler::fileKey() const {
    PdfFileKey key;
    // The clamp limits the copy below to kMaxLength bytes and turns a negative length into an
    // empty key.
    key.length = std::clamp(fileKeyLength(), 0, PdfFileKey::kMaxLength);
    std::copy_n(fileKeyBytes(), key.length, key.bytes);
    key.cipherKind = cipherKind();
    return key;
}

std::unique_ptr<SecurityHandler> makeSecurityHandler(const PdfObjectValue& encryptDictionary,
                                                     const PdfByteString* fileIdentifier) {
    PdfObjectValue filter;
    if (const PdfDictionaryObject* dictionary = encryptDictionary.dictionaryValue())
        dictionary->valueForKey("Filter", filter);
    // A handler is returned even when its constructor rejected the dictionary; its tryCredentials
    // then refuses every password.
    if (filter.isName("Standard")) return std::make_unique<StandardSecurityHandler>(encryptDictionary, fileIdentifier);
    if (filter.isName())
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Couldn't find the '{0:s}' security handler",
                       filter.nameValue());
    else
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "Missing or invalid 'Filter' entry in encryption dictionary");
    return nullptr;
}
