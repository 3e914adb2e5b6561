#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The digests and ciphers of the standard security handler: MD5 (RFC 1321),
// SHA-256, SHA-384 and SHA-512 (FIPS 180-4), RC4, AES-128/AES-256 decryption
// (FIPS 197) in CBC mode and the AES-128 encryption that the password hash of
// revision 6 needs. Digest outputs may overlap their input.

// 16-byte MD5 digest of length bytes; a negative length leaves digest untouched.
void md5Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest);

// 32-byte SHA-256 digest of length bytes; a negative length leaves digest untouched.
void sha256Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest);

// 48-byte SHA-384 and 64-byte SHA-512 digests; a negative length leaves digest untouched.
void sha384Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest);
void sha512Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest);

using Rc4State = std::array<std::uint8_t, 256>;

// RC4 key schedule. A key of no bytes leaves the identity permutation, as there
// is nothing to mix in.
void rc4Setup(const std::uint8_t* key, int keyLength, Rc4State& state);

// Advances the key stream by one byte and returns byte encrypted (or decrypted) with it.
std::uint8_t rc4NextByte(Rc4State& state, std::uint8_t& x, std::uint8_t& y, std::uint8_t byte);

// One AES decryption in CBC mode: round keys prepared for the equivalent
// inverse cipher, the chaining block and the block of plain text being handed out.
template <int Rounds>
struct AesDecryptState {
    static constexpr int rounds = Rounds;
    std::array<std::uint32_t, 4 * (Rounds + 1)> roundKeys{};
    // The initialisation vector, then the last ciphertext block decrypted.
    std::array<std::uint8_t, 16> previousBlock{};
    // Plain text of the last block; its bytes from outputPos to the end are still to be delivered.
    std::array<std::uint8_t, 16> output{};
    int outputPos = 16;
};

using Aes128DecryptState = AesDecryptState<10>;
using Aes256DecryptState = AesDecryptState<14>;

// Key expansions from a 16- or 32-byte key; chaining block and output are left as they are.
void expandKeyAes128(Aes128DecryptState& state, const std::uint8_t* key);
void expandKeyAes256(Aes256DecryptState& state, const std::uint8_t* key);

// Decrypts the 16 bytes at input into state.output (outputPos 0) and chains
// them. With last set, the final byte k of the plain text (16 when outside
// 1..16) is the number of padding bytes removed, so output holds 16 - k bytes
// from outputPos = k.
void decryptBlockAes128(Aes128DecryptState& state, const std::uint8_t* input, bool last);
void decryptBlockAes256(Aes256DecryptState& state, const std::uint8_t* input, bool last);

// Encrypts the whole 16-byte blocks of data in place with AES-128 in CBC mode
// under a 16-byte key and initialisation vector, without padding; bytes after
// the last whole block are left as they are.
void encryptCbcAes128(const std::uint8_t* key, const std::uint8_t* iv, std::uint8_t* data, std::size_t length);
