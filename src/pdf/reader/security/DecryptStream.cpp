#include "pdf/reader/security/DecryptStream.h"

#include <algorithm>
#include <utility>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfFileKey.h"

namespace {

constexpr int kBlockSize = 16;

// Bounds of the file key bytes that go into an RC4 or AES-128 object key: a
// file key from a damaged Encrypt dictionary may claim any length.
constexpr int kMinMixedKeyLength = 5;
constexpr int kMaxMixedKeyLength = 16;

constexpr std::uint8_t kAesSalt[4] = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"

void expandAesKey(Aes128DecryptState& state, const std::uint8_t* key) {
    expandKeyAes128(state, key);
}

void expandAesKey(Aes256DecryptState& state, const std::uint8_t* key) {
    expandKeyAes256(state, key);
}

void decryptAesBlock(Aes128DecryptState& state, const std::uint8_t* block, bool last) {
    decryptBlockAes128(state, block, last);
}

void decryptAesBlock(Aes256DecryptState& state, const std::uint8_t* block, bool last) {
    decryptBlockAes256(state, block, last);
}

// The key schedule, then the first block of the source as the chaining block.
// A source too short for it is left at its end, so nothing is delivered.
template <typename AesState>
void startAes(Stream& source, AesState& state, const std::uint8_t* key) {
    expandAesKey(state, key);
    state.previousBlock.fill(0);
    source.readBlock(state.previousBlock.data(), kBlockSize);
    state.outputPos = kBlockSize;
}

// Decrypts source blocks until plain text is waiting. A partial block at the
// end of the source is dropped; the block right before the source's end is
// the last one and loses its padding.
template <typename AesState>
bool fillAesOutput(Stream& source, AesState& state) {
    while (state.outputPos >= kBlockSize) {
        std::uint8_t block[kBlockSize];
        if (source.readBlock(block, kBlockSize) < kBlockSize) return false;
        decryptAesBlock(state, block, source.peekChar() < 0);
    }
    return true;
}

template <typename AesState>
int nextAesByte(Stream& source, AesState& state, bool consume) {
    if (!fillAesOutput(source, state)) return -1;
    const int byte = state.output[state.outputPos];
    if (consume) ++state.outputPos;
    return byte;
}

}  // namespace

DecryptStream::DecryptStream(std::unique_ptr<Stream> source, const PdfFileKey& fileKey, int objectNumber,
                             int generation)
    : FilterStream(std::move(source)),
      cipherKind_(fileKey.cipherKind == PdfFileKey::Aes128 || fileKey.cipherKind == PdfFileKey::Aes256
                      ? fileKey.cipherKind
                      : PdfFileKey::Rc4) {
    makeObjectKey(fileKey, objectNumber, generation);
}

void DecryptStream::makeObjectKey(const PdfFileKey& fileKey, int objectNumber, int generation) {
    if (cipherKind_ == PdfFileKey::Aes256) {
        // Zeros stand in past a key shorter than AES-256 needs.
        const int available = std::clamp(fileKey.length, 0, PdfFileKey::kMaxLength);
        std::copy_n(fileKey.bytes, available, objectKey_.begin());
        objectKeyLength_ = available;
        return;
    }
    const int fileKeyLength = std::clamp(fileKey.length, kMinMixedKeyLength, kMaxMixedKeyLength);
    std::uint8_t material[kMaxMixedKeyLength + 9];
    std::copy_n(fileKey.bytes, fileKeyLength, material);
    int length = fileKeyLength;
    const auto number = std::uint32_t(objectNumber);
    const auto gen = std::uint32_t(generation);
    for (const std::uint32_t byte : {number, number >> 8, number >> 16, gen, gen >> 8})
        material[length++] = std::uint8_t(byte);
    if (cipherKind_ == PdfFileKey::Aes128)
        for (const std::uint8_t byte : kAesSalt) material[length++] = byte;
    md5Digest(material, length, objectKey_.data());
    objectKeyLength_ = std::min(fileKeyLength + 5, kMaxMixedKeyLength);
}

void DecryptStream::restart() {
    source()->restart();
    switch (cipherKind_) {
        case PdfFileKey::Aes128:
            startAes(*source(), aes128_, objectKey_.data());
            break;
        case PdfFileKey::Aes256:
            startAes(*source(), aes256_, objectKey_.data());
            break;
        default:
            rc4Setup(objectKey_.data(), objectKeyLength_, rc4State_);
            rc4X_ = 0;
            rc4Y_ = 0;
            rc4LookAhead_ = -1;
            break;
    }
}

int DecryptStream::readChar() {
    return nextByte(true);
}

int DecryptStream::peekChar() {
    return nextByte(false);
}

int DecryptStream::nextByte(bool consume) {
    switch (cipherKind_) {
        case PdfFileKey::Aes128:
            return nextAesByte(*source(), aes128_, consume);
        case PdfFileKey::Aes256:
            return nextAesByte(*source(), aes256_, consume);
        default:
            return nextRc4Byte(consume);
    }
}

int DecryptStream::nextRc4Byte(bool consume) {
    if (rc4LookAhead_ < 0) {
        const int byte = source()->readChar();
        if (byte < 0) return -1;
        rc4LookAhead_ = rc4NextByte(rc4State_, rc4X_, rc4Y_, std::uint8_t(byte));
    }
    const int byte = rc4LookAhead_;
    if (consume) rc4LookAhead_ = -1;
    return byte;
}

std::unique_ptr<PdfByteString> DecryptStream::postScriptFilter(int, const char*) {
    return std::make_unique<PdfByteString>();
}

bool DecryptStream::isBinaryContent(bool last) {
    return source()->isBinaryContent(last);
}
