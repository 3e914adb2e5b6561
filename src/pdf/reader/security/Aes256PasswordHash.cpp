#include "pdf/reader/security/Aes256PasswordHash.h"

#include <algorithm>
#include <vector>

#include "pdf/reader/security/PdfCiphers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kHardenedRevision = 6;
constexpr int kMinRounds = 64;
constexpr int kRepetitions = 64;
constexpr int kAesBlockLength = 16;
constexpr int kLongestDigest = 64;

void append(Bytes& buffer, std::string_view text) {
    buffer.insert(buffer.end(), text.begin(), text.end());
}

void append(Bytes& buffer, const std::uint8_t* bytes, int count) {
    buffer.insert(buffer.end(), bytes, bytes + count);
}

// Which digest ends a round: the first 16 bytes of its encryption as one
// big number modulo 3, which is the sum of those bytes modulo 3 as 256 leaves
// 1. Gives the digest's length.
int digestOfRound(const Bytes& encrypted, std::uint8_t* digest) {
    int sum = 0;
    for (int i = 0; i < kAesBlockLength; ++i) sum += encrypted[std::size_t(i)];
    const int size = int(encrypted.size());
    switch (sum % 3) {
        case 0:
            sha256Digest(encrypted.data(), size, digest);
            return 32;
        case 1:
            sha384Digest(encrypted.data(), size, digest);
            return 48;
        default:
            sha512Digest(encrypted.data(), size, digest);
            return 64;
    }
}

// Each round encrypts 64 copies of password, key and user hashes under the
// key's first half with its second half as initialisation vector, and hashes
// the result into the next key. After 64 rounds the last encrypted byte
// decides whether to stop; it is at most 255, so round 288 is the last.
void hardenHash(std::string_view password, std::string_view userHashes, std::uint8_t* key) {
    int keyLength = kAes256PasswordHashLength;
    Bytes round;
    Bytes encrypted;
    for (int number = 1;; ++number) {
        round.clear();
        append(round, password);
        append(round, key, keyLength);
        append(round, userHashes);
        encrypted.clear();
        for (int copy = 0; copy < kRepetitions; ++copy) encrypted.insert(encrypted.end(), round.begin(), round.end());
        encryptCbcAes128(key, key + kAesBlockLength, encrypted.data(), encrypted.size());
        keyLength = digestOfRound(encrypted, key);
        if (number >= kMinRounds && encrypted.back() <= number - 32) break;
    }
}

}  // namespace

void aes256PasswordHash(int revision, std::string_view password, const std::uint8_t* salt, std::string_view userHashes,
                        std::uint8_t* hash) {
    password = password.substr(0, kMaxAes256PasswordLength);
    Bytes input;
    append(input, password);
    append(input, salt, kAes256SaltLength);
    append(input, userHashes);
    std::uint8_t key[kLongestDigest];
    sha256Digest(input.data(), int(input.size()), key);
    if (revision >= kHardenedRevision) hardenHash(password, userHashes, key);
    std::copy_n(key, kAes256PasswordHashLength, hash);
}
