// The password hashes of the AES-256 revisions of the standard security
// handler, from which both the password check and the key that unwraps the
// file key are made.
#pragma once

#include <cstdint>
#include <string_view>

// Passwords of these revisions count with their first 127 bytes (UTF-8 as typed).
constexpr int kMaxAes256PasswordLength = 127;
constexpr int kAes256PasswordHashLength = 32;
constexpr int kAes256SaltLength = 8;

// The 32-byte hash of the password (cut to its first 127 bytes), an 8-byte
// salt and userHashes (the first 48 bytes of U when the owner password is
// hashed, empty for the user password). Revision 5 takes SHA-256 of them;
// revision 6 goes on with the hardened rounds of AES-128 and SHA-2.
void aes256PasswordHash(int revision, std::string_view password, const std::uint8_t* salt, std::string_view userHashes,
                        std::uint8_t* hash);
