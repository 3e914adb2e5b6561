// Decrypts the bytes of one object of an encrypted document: it sits directly
// on the raw stream of a stream object, or on a memory stream over a string,
// below any decoding filter.
#pragma once

#include <array>
#include <cstdint>

#include "pdf/reader/FilterStream.h"
#include "pdf/reader/security/PdfCiphers.h"

struct PdfFileKey;

class DecryptStream : public FilterStream {
public:
    // The object key comes from the file key and the object's number and
    // generation. RC4 and AES-128 take 5 to 16 bytes of the file key (a
    // length outside that range is clamped); AES-256 takes the file key as
    // its 32-byte key, with zeros past a shorter key.
    DecryptStream(std::unique_ptr<Stream> source, const PdfFileKey& fileKey, int objectNumber, int generation);

    StreamKind streamKind() const override { return StreamKind::Other; }
    // Restarts the source and the cipher; AES reads its initialisation vector again.
    void restart() override;
    int readChar() override;
    int peekChar() override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;
    bool isBinaryContent(bool last) override;
    // The decrypted, still encoded bytes are this stream's own.
    Stream* rawStream() override { return this; }

private:
    void makeObjectKey(const PdfFileKey& fileKey, int objectNumber, int generation);
    int nextByte(bool consume);
    int nextRc4Byte(bool consume);

    int cipherKind_;
    std::array<std::uint8_t, 32> objectKey_{};
    int objectKeyLength_ = 0;

    Rc4State rc4State_{};
    std::uint8_t rc4X_ = 0;
    std::uint8_t rc4Y_ = 0;
    int rc4LookAhead_ = -1;

    Aes128DecryptState aes128_;
    Aes256DecryptState aes256_;
};
