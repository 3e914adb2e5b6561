// SHA-512 and SHA-384 (FIPS 180-4): the 64-bit members of the SHA-2 family,
// which the password hash of revision 6 picks among round by round.
#include <algorithm>
#include <cstring>

#include "pdf/reader/security/PdfCiphers.h"

namespace {

// The first 64 bits of the fractional parts of the cube roots of the first 80 primes.
constexpr std::uint64_t kSha512Constants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL, 0x3956c25bf348b538ULL,
    0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL, 0xd807aa98a3030242ULL, 0x12835b0145706fbeULL,
    0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL, 0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL,
    0xc19bf174cf692694ULL, 0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL, 0x983e5152ee66dfabULL,
    0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL, 0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL,
    0x06ca6351e003826fULL, 0x142929670a0e6e70ULL, 0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL,
    0x53380d139d95b3dfULL, 0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL, 0xd192e819d6ef5218ULL,
    0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL, 0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL,
    0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL, 0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL,
    0x682e6ff3d6b2b8a3ULL, 0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL, 0xca273eceea26619cULL,
    0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL, 0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL,
    0x113f9804bef90daeULL, 0x1b710b35131c471bULL, 0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL,
    0x431d67c49c100d4cULL, 0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

// Square roots of the first 8 primes for SHA-512, of the 9th to 16th for SHA-384.
constexpr std::uint64_t kSha512Initial[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// SHA-384 shares the block function and padding of SHA-512; it differs only in this starting state
// and in the shorter output.
constexpr std::uint64_t kSha384Initial[8] = {
    0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL, 0x152fecd8f70e5939ULL,
    0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL, 0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL,
};

// Sixteen big-endian words of 8 bytes each.
constexpr int kBlockLength = 128;
// The message length closes the last block as a 128-bit number.
constexpr int kLengthFieldLength = 16;

// The count must lie in 1 to 63: a count of 0 would shift left by the full 64 bits, which is
// undefined. The callers below use 1 to 61.
constexpr std::uint64_t rotateRight(std::uint64_t value, int count) {
    return (value >> count) | (value << (64 - count));
}

// Folds one block into the running hash and reads exactly 128 bytes from it. Each call starts from
// the hash the previous one left, so blocks must be passed in message order.
void sha512Block(std::uint64_t hash[8], const std::uint8_t* block) {
    std::uint64_t schedule[80];
    for (int i = 0; i < 16; ++i) {
        std::uint64_t word = 0;
        // Assembling the word byte by byte gives the same result on little-endian and big-endian
        // machines: leading bytes 0x12, 0x34 become 0x12 and then 0x1234.
        for (int b = 0; b < 8; ++b) word = word << 8 | block[8 * i + b];
        schedule[i] = word;
    }
    // Each further word depends on four earlier ones, so the table must fill upwards; word 16
    // comes from words 0, 1, 9 and 14.
    for (int i = 16; i < 80; ++i) {
        const std::uint64_t w15 = schedule[i - 15], w2 = schedule[i - 2];
        const std::uint64_t sigma0 = rotateRight(w15, 1) ^ rotateRight(w15, 8) ^ (w15 >> 7);
        const std::uint64_t sigma1 = rotateRight(w2, 19) ^ rotateRight(w2, 61) ^ (w2 >> 6);
        schedule[i] = schedule[i - 16] + sigma0 + schedule[i - 7] + sigma1;
    }
    std::uint64_t v[8];
    // The rounds work on a copy because the old hash is still needed for the final addition.
    std::copy(hash, hash + 8, v);
    for (int i = 0; i < 80; ++i) {
        const std::uint64_t sum1 = rotateRight(v[4], 14) ^ rotateRight(v[4], 18) ^ rotateRight(v[4], 41);
        const std::uint64_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        // t1, sum0 and majority must be taken before the shift below, which overwrites v[7] and
        // moves the other words.
        const std::uint64_t t1 = v[7] + sum1 + choice + kSha512Constants[i] + schedule[i];
        const std::uint64_t sum0 = rotateRight(v[0], 28) ^ rotateRight(v[0], 34) ^ rotateRight(v[0], 39);
        const std::uint64_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Source and destination overlap, so the copy runs from the end; going forwards could
        // spread v[0] over the whole array. Afterwards v[4] holds the former v[3], to which t1 is
        // added.
        std::copy_backward(v, v + 7, v + 8);
        v[4] += t1;
        v[0] = t1 + sum0 + majority;
    }
    for (int i = 0; i < 8; ++i) hash[i] += v[i];
}

// Hashes the message from the given initial value and writes the first
// digestLength bytes of the result, most significant first.
void sha512Family(const std::uint64_t initial[8], const std::uint8_t* bytes, int length, std::uint8_t* digest,
                  int digestLength) {
    if (length < 0) return;
    std::uint64_t hash[8];
    std::copy(initial, initial + 8, hash);
    const int fullBlocks = length / kBlockLength;
    for (int i = 0; i < fullBlocks; ++i) sha512Block(hash, bytes + kBlockLength * i);

    // Room for two blocks, since the tail, the marker and the length may not fit in one. The zeros
    // already serve as the padding.
    std::uint8_t last[2 * kBlockLength] = {};
    const int tailLength = length % kBlockLength;
    // An empty tail skips the copy, so a null pointer with length 0 never reaches memcpy.
    if (tailLength > 0) std::memcpy(last, bytes + kBlockLength * fullBlocks, std::size_t(tailLength));
    // The tail is at most 127 bytes long, so the marker byte always fits in the first block.
    last[tailLength] = 0x80;
    // The marker and the length field take 17 bytes: a tail of 111 fills one block exactly (111 +
    // 17 = 128), while a tail of 112 needs a second.
    const int size = tailLength < kBlockLength - kLengthFieldLength ? kBlockLength : 2 * kBlockLength;
    // Any int length in bits fits 64 bits, so the upper half of the field stays zero.
    const std::uint64_t bits = std::uint64_t(length) * 8;
    // The lowest byte goes last: a 3-byte message has 24 bits, so last[127] becomes 0x18.
    for (int i = 0; i < 8; ++i) last[size - 1 - i] = std::uint8_t(bits >> (8 * i));
    sha512Block(hash, last);
    if (size == 2 * kBlockLength) sha512Block(hash, last + kBlockLength);

    // Output starts only after the whole message has been read, which is what lets digest overlap
    // bytes. Byte 9, for example, is hash[1] shifted right by 48, the second byte of the second
    // word.
    for (int i = 0; i < digestLength; ++i) digest[i] = std::uint8_t(hash[i / 8] >> (56 - 8 * (i % 8)));
}

}  // namespace

// The 48 bytes are the first six of the eight hash words.
void sha384Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest) {
    sha512Family(kSha384Initial, bytes, length, digest, 48);
}

void sha512Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest) {
    sha512Family(kSha512Initial, bytes, length, digest, 64);
}
