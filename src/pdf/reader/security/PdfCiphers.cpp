/*
 * Provides the MD5 and SHA-256 digests, RC4, AES decryption in CBC mode and AES-128 CBC
 * encryption. A digest runs its block function over the whole 64-byte blocks and leaves the tail
 * to finishMessage. For AES decryption the caller expands the key into a state, puts the
 * initialisation vector into previousBlock and passes the blocks in order, since each one leaves
 * its ciphertext there for the next. RC4 likewise needs rc4Setup first and then one call per byte,
 * in stream order.
 */
#include "pdf/reader/security/PdfCiphers.h"

#include <algorithm>
#include <cstring>

namespace {

// ---- MD5 (RFC 1321) ----

constexpr std::uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Four shifts per group of 16 steps, used in rotation: step 21 is in the second group at position
// 1, so it takes entry 5, a shift of 9.
constexpr int kMd5Shifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// The count must be 1 to 31: with 0 the other half would shift by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotateLeft(std::uint32_t value, int count) {
    return (value << count) | (value >> (32 - count));
}

// The same limit of 1 to 31 holds here; makeEncryptTables steps around a rotation by 0 for this
// reason.
constexpr std::uint32_t rotateRight(std::uint32_t value, int count) {
    return (value >> count) | (value << (32 - count));
}

// Folds one 64-byte block into the running hash. MD5 reads its words with the lowest byte first,
// the opposite of sha256Block.
void md5Block(std::uint32_t hash[4], const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = block + 4 * i;
        words[i] =
            std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t mixed;
        int word;
        if (i < 16) {
            // Bit by bit, b chooses between c and d; in the next group d chooses between b and c.
            mixed = (b & c) | (~b & d);
            word = i;
        } else if (i < 32) {
            mixed = (d & b) | (~d & c);
            // The factors 5, 3 and 7 are odd, so each group of 16 steps still uses every word
            // exactly once, in another order: steps 16, 17 and 18 take words 1, 6 and 11.
            word = (5 * i + 1) % 16;
        } else if (i < 48) {
            mixed = b ^ c ^ d;
            word = (3 * i + 5) % 16;
        } else {
            mixed = c ^ (b | ~d);
            word = (7 * i) % 16;
        }
        // Must be formed before the registers move on, as it needs the old a. The additions wrap
        // modulo 2^32, as the algorithm demands.
        const std::uint32_t sum = a + mixed + kMd5Sines[i] + words[word];
        a = d;
        d = c;
        c = b;
        b += rotateLeft(sum, kMd5Shifts[(i / 16) * 4 + i % 4]);
    }
    // The result is added to the hash that came in, which links this block to all the blocks
    // before it.
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
}

// The final one or two blocks of a message: its tail, 0x80, zeros and the
// length in bits (64 bits, so that no length is cut short), in the given byte order.
template <typename BlockFunction>
void finishMessage(const std::uint8_t* tail, int tailLength, std::uint64_t totalLength, bool bigEndianLength,
                   BlockFunction&& processBlock) {
    // tailLength must be 0 to 63. Zeroing the array up front supplies the padding between 0x80 and
    // the length.
    std::uint8_t last[128] = {};
    // An empty message may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (tailLength > 0) std::memcpy(last, tail, std::size_t(tailLength));
    last[tailLength] = 0x80;
    // The 0x80 byte and the length need 9 bytes after the tail: 55 bytes still fit one block (55 +
    // 1 + 8 = 64), while 56 need a second.
    const int size = tailLength < 56 ? 64 : 128;
    const std::uint64_t bits = totalLength * 8;
    for (int i = 0; i < 8; ++i) {
        // For the first length byte the shift is 56 in big-endian order (SHA-256) and 0 in
        // little-endian order (MD5).
        const int shift = bigEndianLength ? 8 * (7 - i) : 8 * i;
        last[size - 8 + i] = std::uint8_t(bits >> shift);
    }
    processBlock(last);
    if (size == 128) processBlock(last + 64);
}

// ---- SHA-256 (FIPS 180-4) ----

constexpr std::uint32_t kSha256Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Folds one 64-byte block into the running hash: the 16 big-endian words are stretched to a
// schedule of 64, one for each step.
void sha256Block(std::uint32_t hash[8], const std::uint8_t* block) {
    std::uint32_t schedule[64];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* p = block + 4 * i;
        schedule[i] =
            std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t w15 = schedule[i - 15], w2 = schedule[i - 2];
        const std::uint32_t sigma0 = rotateRight(w15, 7) ^ rotateRight(w15, 18) ^ (w15 >> 3);
        const std::uint32_t sigma1 = rotateRight(w2, 17) ^ rotateRight(w2, 19) ^ (w2 >> 10);
        // Reaches back at most 16 words, so the schedule has to be filled in ascending order.
        schedule[i] = schedule[i - 16] + sigma0 + schedule[i - 7] + sigma1;
    }
    // A working copy, v[0] to v[7] being the standard's a to h; the incoming hash is still needed
    // for the final addition.
    std::uint32_t v[8];
    std::copy(hash, hash + 8, v);
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t sum1 = rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
        const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + sum1 + choice + kSha256Constants[i] + schedule[i];
        const std::uint32_t sum0 = rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Moves each register up one place and drops the old v[7], which t1 already contains. The
        // ranges overlap towards the end, hence copy_backward. sum0 and majority are taken
        // beforehand because they need the old v[0] to v[2].
        std::copy_backward(v, v + 7, v + 8);
        // After the move v[4] holds the old v[3], so this is the standard's d + t1.
        v[4] += t1;
        v[0] = t1 + sum0 + majority;
    }
    for (int i = 0; i < 8; ++i) hash[i] += v[i];
}

// ---- AES (FIPS 197) ----

constexpr std::uint8_t kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76, 0xca, 0x82, 0xc9,
    0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0, 0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f,
    0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15, 0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07,
    0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75, 0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3,
    0x29, 0xe3, 0x2f, 0x84, 0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58,
    0xcf, 0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8, 0x51, 0xa3,
    0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2, 0xcd, 0x0c, 0x13, 0xec, 0x5f,
    0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73, 0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88,
    0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb, 0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac,
    0x62, 0x91, 0x95, 0xe4, 0x79, 0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a,
    0xae, 0x08, 0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a, 0x70,
    0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e, 0xe1, 0xf8, 0x98, 0x11,
    0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf, 0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42,
    0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// Undoes kSBox: kSBox[0] is 0x63 and kInverseSBox[0x63] is 0.
constexpr std::uint8_t kInverseSBox[256] = {
    0x52, 0x09, 0x6a, 0xd5, 0x30, 0x36, 0xa5, 0x38, 0xbf, 0x40, 0xa3, 0x9e, 0x81, 0xf3, 0xd7, 0xfb, 0x7c, 0xe3, 0x39,
    0x82, 0x9b, 0x2f, 0xff, 0x87, 0x34, 0x8e, 0x43, 0x44, 0xc4, 0xde, 0xe9, 0xcb, 0x54, 0x7b, 0x94, 0x32, 0xa6, 0xc2,
    0x23, 0x3d, 0xee, 0x4c, 0x95, 0x0b, 0x42, 0xfa, 0xc3, 0x4e, 0x08, 0x2e, 0xa1, 0x66, 0x28, 0xd9, 0x24, 0xb2, 0x76,
    0x5b, 0xa2, 0x49, 0x6d, 0x8b, 0xd1, 0x25, 0x72, 0xf8, 0xf6, 0x64, 0x86, 0x68, 0x98, 0x16, 0xd4, 0xa4, 0x5c, 0xcc,
    0x5d, 0x65, 0xb6, 0x92, 0x6c, 0x70, 0x48, 0x50, 0xfd, 0xed, 0xb9, 0xda, 0x5e, 0x15, 0x46, 0x57, 0xa7, 0x8d, 0x9d,
    0x84, 0x90, 0xd8, 0xab, 0x00, 0x8c, 0xbc, 0xd3, 0x0a, 0xf7, 0xe4, 0x58, 0x05, 0xb8, 0xb3, 0x45, 0x06, 0xd0, 0x2c,
    0x1e, 0x8f, 0xca, 0x3f, 0x0f, 0x02, 0xc1, 0xaf, 0xbd, 0x03, 0x01, 0x13, 0x8a, 0x6b, 0x3a, 0x91, 0x11, 0x41, 0x4f,
    0x67, 0xdc, 0xea, 0x97, 0xf2, 0xcf, 0xce, 0xf0, 0xb4, 0xe6, 0x73, 0x96, 0xac, 0x74, 0x22, 0xe7, 0xad, 0x35, 0x85,
    0xe2, 0xf9, 0x37, 0xe8, 0x1c, 0x75, 0xdf, 0x6e, 0x47, 0xf1, 0x1a, 0x71, 0x1d, 0x29, 0xc5, 0x89, 0x6f, 0xb7, 0x62,
    0x0e, 0xaa, 0x18, 0xbe, 0x1b, 0xfc, 0x56, 0x3e, 0x4b, 0xc6, 0xd2, 0x79, 0x20, 0x9a, 0xdb, 0xc0, 0xfe, 0x78, 0xcd,
    0x5a, 0xf4, 0x1f, 0xdd, 0xa8, 0x33, 0x88, 0x07, 0xc7, 0x31, 0xb1, 0x12, 0x10, 0x59, 0x27, 0x80, 0xec, 0x5f, 0x60,
    0x51, 0x7f, 0xa9, 0x19, 0xb5, 0x4a, 0x0d, 0x2d, 0xe5, 0x7a, 0x9f, 0x93, 0xc9, 0x9c, 0xef, 0xa0, 0xe0, 0x3b, 0x4d,
    0xae, 0x2a, 0xf5, 0xb0, 0xc8, 0xeb, 0xbb, 0x3c, 0x83, 0x53, 0x99, 0x61, 0x17, 0x2b, 0x04, 0x7e, 0xba, 0x77, 0xd6,
    0x26, 0xe1, 0x69, 0x14, 0x63, 0x55, 0x21, 0x0c, 0x7d};

// Each constant is xtime of the one before, so 0x80 is followed by 0x1b. The 44 key words of
// AES-128 use all ten, the last at word 40 (40 / 4 - 1 = 9).
constexpr std::uint8_t kRoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

// Doubles a value in GF(2^8). A bit pushed out at the top is folded back as 0x1b: 0x57 becomes
// 0xae, but 0x80 becomes 0x1b.
constexpr std::uint8_t xtime(std::uint8_t value) {
    return std::uint8_t((value << 1) ^ ((value & 0x80) ? 0x1b : 0));
}

// Product with a constant in GF(2^8), as InvMixColumns needs for 9, 11, 13 and 14.
constexpr std::uint8_t multiply(std::uint8_t value, std::uint8_t factor) {
    // Adds, by exclusive-or, the doublings of value that the set bits of factor select: for 2
    // times 9 (binary 1001) these are 2 and 16, which gives 0x12.
    std::uint8_t product = 0;
    for (; factor; factor >>= 1, value = xtime(value))
        if (factor & 1) product ^= value;
    return product;
}

// Wraps the array because a function cannot return a plain one.
struct MultiplyTable {
    std::uint8_t values[256];
};

constexpr MultiplyTable makeMultiplyTable(std::uint8_t factor) {
    MultiplyTable table{};
    for (int i = 0; i < 256; ++i) table.values[i] = multiply(std::uint8_t(i), factor);
    return table;
}

// Worked out at compile time, so that invMixColumn needs only lookups instead of a multiply loop
// for each byte.
constexpr MultiplyTable kTimes9 = makeMultiplyTable(9);
constexpr MultiplyTable kTimes11 = makeMultiplyTable(11);
constexpr MultiplyTable kTimes13 = makeMultiplyTable(13);
constexpr MultiplyTable kTimes14 = makeMultiplyTable(14);

// InvMixColumns of one column held in bytes column[0..3] (rows 0 to 3).
void invMixColumn(std::uint8_t* column) {
    // All four bytes are saved first, since each result depends on all of them and the column is
    // overwritten in place.
    const std::uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
    column[0] = kTimes14.values[a0] ^ kTimes11.values[a1] ^ kTimes13.values[a2] ^ kTimes9.values[a3];
    column[1] = kTimes9.values[a0] ^ kTimes14.values[a1] ^ kTimes11.values[a2] ^ kTimes13.values[a3];
    column[2] = kTimes13.values[a0] ^ kTimes9.values[a1] ^ kTimes14.values[a2] ^ kTimes11.values[a3];
    column[3] = kTimes11.values[a0] ^ kTimes13.values[a1] ^ kTimes9.values[a2] ^ kTimes14.values[a3];
}

// invMixColumn for a round key word, which keeps row 0 in its top byte.
std::uint32_t invMixWord(std::uint32_t word) {
    std::uint8_t column[4] = {std::uint8_t(word >> 24), std::uint8_t(word >> 16), std::uint8_t(word >> 8),
                              std::uint8_t(word)};
    invMixColumn(column);
    return std::uint32_t(column[0]) << 24 | std::uint32_t(column[1]) << 16 | std::uint32_t(column[2]) << 8 | column[3];
}

// Puts each byte of a key word through the S-box, leaving its position alone.
std::uint32_t subWord(std::uint32_t word) {
    return std::uint32_t(kSBox[word >> 24]) << 24 | std::uint32_t(kSBox[(word >> 16) & 0xff]) << 16 |
           std::uint32_t(kSBox[(word >> 8) & 0xff]) << 8 | kSBox[word & 0xff];
}

// Key expansion of FIPS 197 section 5.2.
template <std::size_t WordCount>
void expandKey(std::array<std::uint32_t, WordCount>& words, const std::uint8_t* key, int keyWords) {
    // The first words are the key itself, read big-endian: 4 words for a 16-byte key, 8 for a
    // 32-byte one.
    for (int i = 0; i < keyWords; ++i)
        words[i] = std::uint32_t(key[4 * i]) << 24 | std::uint32_t(key[4 * i + 1]) << 16 |
                   std::uint32_t(key[4 * i + 2]) << 8 | key[4 * i + 3];
    for (int i = keyWords; i < int(WordCount); ++i) {
        std::uint32_t temp = words[i - 1];
        // The first word of each key-sized group is rotated, substituted and mixed with a round
        // constant. An 8-word key has a further substitution halfway through the group, at words
        // 12, 20 and so on; a 4-word key never takes that branch.
        if (i % keyWords == 0)
            temp = subWord(rotateLeft(temp, 8)) ^ std::uint32_t(kRoundConstants[i / keyWords - 1]) << 24;
        else if (keyWords > 6 && i % keyWords == 4)
            temp = subWord(temp);
        // Builds on the word before and the word one key length back, so the words must be made in
        // order.
        words[i] = words[i - keyWords] ^ temp;
    }
}

// The key expansion with InvMixColumns on the inner round keys, so that the
// equivalent inverse cipher can use them directly.
template <std::size_t WordCount>
void expandInverseKey(std::array<std::uint32_t, WordCount>& words, const std::uint8_t* key, int keyWords) {
    expandKey(words, key, keyWords);
    // The first and last four words stay as they are, because invCipher adds them outside its
    // InvMixColumns steps; of 44 words, 4 to 39 change. Keys made here therefore do not suit
    // cipher, which needs those of expandKey alone.
    for (int i = 4; i < int(WordCount) - 4; ++i) words[i] = invMixWord(words[i]);
}

// The state is held column by column: byte r + 4c is row r of column c.
void addRoundKey(std::uint8_t* state, const std::uint32_t* roundKey) {
    // Row 0 sits in the top byte of a key word, so row r is reached by a shift of 24 - 8r.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) state[4 * c + r] ^= std::uint8_t(roundKey[c] >> (24 - 8 * r));
}

// InvShiftRows (row r moves r columns to the right) together with InvSubBytes.
void invShiftAndSubstitute(std::uint8_t* state) {
    // Needs a second buffer, as a byte's new place may hold one not yet read. Row 1 of column 3,
    // byte 13, goes to column 0, byte 1.
    std::uint8_t shifted[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) shifted[4 * ((c + r) % 4) + r] = kInverseSBox[state[4 * c + r]];
    std::memcpy(state, shifted, 16);
}

// The equivalent inverse cipher of FIPS 197 section 5.3.5.
void invCipher(const std::uint32_t* roundKeys, int rounds, std::uint8_t* state) {
    // The round keys are used from last to first: with 10 rounds, words 40 to 43 come here, rounds
    // 9 to 1 follow, and words 0 to 3 end the block.
    addRoundKey(state, roundKeys + 4 * rounds);
    for (int round = rounds - 1; round > 0; --round) {
        invShiftAndSubstitute(state);
        // Mixing before the round key is added is right only with inner keys that expandInverseKey
        // has already mixed.
        for (int c = 0; c < 4; ++c) invMixColumn(state + 4 * c);
        addRoundKey(state, roundKeys + 4 * round);
    }
    // The closing round leaves out InvMixColumns, just as the last round of encryption leaves out
    // MixColumns.
    invShiftAndSubstitute(state);
    addRoundKey(state, roundKeys);
}

// The cipher works on whole columns: each table entry is one S-box output
// already multiplied by the MixColumns column (2, 1, 1, 3) and rotated to the
// row it comes from, so a round is 16 lookups and exclusive-ors.
struct EncryptTables {
    // One table per row, 4 KB in all.
    std::uint32_t rows[4][256];
};

constexpr EncryptTables makeEncryptTables() {
    EncryptTables tables{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = kSBox[i];
        // From the top byte down this is 2s, s, s and 3s. For i = 0, s is 0x63 and the column
        // 0xc66363a5; the table of row 1 holds it turned by one byte, 0xa5c66363.
        const std::uint32_t column =
            std::uint32_t(xtime(s)) << 24 | std::uint32_t(s) << 16 | std::uint32_t(s) << 8 | std::uint8_t(xtime(s) ^ s);
        // Row 0 is taken as it is, since rotateRight by 0 would shift by 32 and could not be
        // evaluated at compile time.
        for (int row = 0; row < 4; ++row) tables.rows[row][i] = row == 0 ? column : rotateRight(column, 8 * row);
    }
    return tables;
}

constexpr EncryptTables kEncryptTables = makeEncryptTables();

// Column c of the next state takes row r from column c + r (ShiftRows).
std::uint32_t roundColumn(const std::uint32_t* state, int c) {
    // The column index wraps: column 3 takes its rows from columns 3, 0, 1 and 2.
    const auto& t = kEncryptTables.rows;
    return t[0][state[c] >> 24] ^ t[1][(state[(c + 1) % 4] >> 16) & 0xff] ^ t[2][(state[(c + 2) % 4] >> 8) & 0xff] ^
           t[3][state[(c + 3) % 4] & 0xff];
}

// The last round has no MixColumns: SubBytes and ShiftRows only.
std::uint32_t lastRoundColumn(const std::uint32_t* state, int c) {
    return std::uint32_t(kSBox[state[c] >> 24]) << 24 | std::uint32_t(kSBox[(state[(c + 1) % 4] >> 16) & 0xff]) << 16 |
           std::uint32_t(kSBox[(state[(c + 2) % 4] >> 8) & 0xff]) << 8 | kSBox[state[(c + 3) % 4] & 0xff];
}

// The cipher of FIPS 197 section 5.1 on four column words, row 0 in the top byte.
void cipher(const std::uint32_t* roundKeys, int rounds, std::uint32_t* state) {
    // The first round key goes in before any round, so there is one more round key than there are
    // rounds.
    for (int c = 0; c < 4; ++c) state[c] ^= roundKeys[c];
    // Every new column reads all four old ones, so the round is finished here before it replaces
    // the state.
    std::uint32_t next[4];
    for (int round = 1; round < rounds; ++round) {
        for (int c = 0; c < 4; ++c) next[c] = roundColumn(state, c) ^ roundKeys[4 * round + c];
        std::copy(next, next + 4, state);
    }
    for (int c = 0; c < 4; ++c) next[c] = lastRoundColumn(state, c) ^ roundKeys[4 * rounds + c];
    std::copy(next, next + 4, state);
}

// Big-endian, to match the column words of cipher; storeWord is its inverse.
std::uint32_t loadWord(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

void storeWord(std::uint32_t word, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(word >> (24 - 8 * i));
}

// Decrypts one CBC block into state.output and sets outputPos to the first byte to deliver. The
// number of rounds is deduced from the state's type. Blocks must come in order, and last must be
// set only for the final one, whose padding is removed.
template <int Rounds>
void decryptBlock(AesDecryptState<Rounds>& state, const std::uint8_t* input, bool last) {
    // The input is kept because it becomes the next chaining block, while plain is decrypted in
    // place.
    std::uint8_t ciphertext[16];
    std::memcpy(ciphertext, input, 16);
    std::uint8_t plain[16];
    std::memcpy(plain, ciphertext, 16);
    invCipher(state.roundKeys.data(), Rounds, plain);
    // Has to come before previousBlock is replaced: CBC combines the decrypted block with the
    // ciphertext of the block before it, or with the initialisation vector for the first.
    for (int i = 0; i < 16; ++i) state.output[i] = std::uint8_t(plain[i] ^ state.previousBlock[i]);
    std::memcpy(state.previousBlock.data(), ciphertext, 16);
    state.outputPos = 0;
    if (!last) return;
    // The last plain byte tells how many bytes of padding there are, itself included.
    int padding = state.output[15];
    // A count outside 1 to 16 is treated as a whole block of padding, so the block delivers
    // nothing and the size of the move below cannot go negative.
    if (padding < 1 || padding > 16) padding = 16;
    // Readers take output from outputPos up to byte 16, so the text is pushed to the end: with 4
    // bytes of padding, bytes 0 to 11 move to 4 to 15 and reading starts at 4. The two ranges may
    // overlap, hence memmove.
    std::memmove(state.output.data() + padding, state.output.data(), std::size_t(16 - padding));
    state.outputPos = padding;
}

}  // namespace

// Writes 16 bytes to digest; a negative length leaves it untouched.
void md5Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest) {
    if (length < 0) return;
    std::uint32_t hash[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    // A message of 130 bytes gives two full blocks here and a tail of 2 bytes for finishMessage.
    const int fullBlocks = length / 64;
    for (int i = 0; i < fullBlocks; ++i) md5Block(hash, bytes + 64 * i);
    finishMessage(bytes + 64 * fullBlocks, length % 64, std::uint64_t(length), false,
                  [&hash](const std::uint8_t* block) { md5Block(hash, block); });
    // Each hash word goes out lowest byte first, matching how md5Block reads its input.
    for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(hash[i / 4] >> (8 * (i % 4)));
}

// Writes 32 bytes to digest, or none for a negative length. It proceeds as md5Digest does, but
// with the length and the hash words in big-endian order.
void sha256Digest(const std::uint8_t* bytes, int length, std::uint8_t* digest) {
    if (length < 0) return;
    std::uint32_t hash[8];
    std::copy(kSha256Initial, kSha256Initial + 8, hash);
    const int fullBlocks = length / 64;
    for (int i = 0; i < fullBlocks; ++i) sha256Block(hash, bytes + 64 * i);
    finishMessage(bytes + 64 * fullBlocks, length % 64, std::uint64_t(length), true,
                  [&hash](const std::uint8_t* block) { sha256Block(hash, block); });
    for (int i = 0; i < 32; ++i) digest[i] = std::uint8_t(hash[i / 4] >> (24 - 8 * (i % 4)));
}

void rc4Setup(const std::uint8_t* key, int keyLength, Rc4State& state) {
    for (int i = 0; i < 256; ++i) state[i] = std::uint8_t(i);
    // Without a key the table keeps its plain order; returning here also avoids a remainder by
    // zero below.
    if (keyLength <= 0) return;
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // j wraps modulo 256 through its type, and a key shorter than 256 bytes is repeated.
        j = std::uint8_t(j + state[i] + key[i % keyLength]);
        std::swap(state[i], state[j]);
    }
}

// Encrypts or decrypts one byte, as both are the same exclusive-or with the key stream. Each call
// moves state, x and y on, so a byte must not be passed twice; DecryptStream keeps a peeked byte
// for that reason.
std::uint8_t rc4NextByte(Rc4State& state, std::uint8_t& x, std::uint8_t& y, std::uint8_t byte) {
    x = std::uint8_t(x + 1);
    y = std::uint8_t(y + state[x]);
    std::swap(state[x], state[y]);
    // The index is summed after the swap and cut to 8 bits, so that it stays inside the table.
    return std::uint8_t(byte ^ state[std::uint8_t(state[x] + state[y])]);
}

// Reads 16 key bytes and sets only the round keys; previousBlock and outputPos are left for the
// caller to prepare.
void expandKeyAes128(Aes128DecryptState& state, const std::uint8_t* key) {
    expandInverseKey(state.roundKeys, key, 4);
}

// As for AES-128, but 32 key bytes are read.
void expandKeyAes256(Aes256DecryptState& state, const std::uint8_t* key) {
    expandInverseKey(state.roundKeys, key, 8);
}

void decryptBlockAes128(Aes128DecryptState& state, const std::uint8_t* input, bool last) {
    decryptBlock(state, input, last);
}

void decryptBlockAes256(Aes256DecryptState& state, const std::uint8_t* input, bool last) {
    decryptBlock(state, input, last);
}

// Encrypts data in place with a 16-byte key and a 16-byte initialisation vector. Padding is not
// added: bytes after the last whole block stay as they were. aes256PasswordHash passes 64 copies
// of its input, so its length is always a multiple of 16.
void encryptCbcAes128(const std::uint8_t* key, const std::uint8_t* iv, std::uint8_t* data, std::size_t length) {
    // Four words for each of the 10 rounds and four for the key added before them.
    std::array<std::uint32_t, 44> roundKeys;
    expandKey(roundKeys, key, 4);
    std::uint32_t state[4];
    // state starts as the initialisation vector and afterwards holds the ciphertext just made, so
    // the exclusive-or in the loop does the chaining without a separate buffer.
    for (int c = 0; c < 4; ++c) state[c] = loadWord(iv + 4 * c);
    for (std::size_t at = 0; at + 16 <= length; at += 16) {
        std::uint8_t* block = data + at;
        for (int c = 0; c < 4; ++c) state[c] ^= loadWord(block + 4 * c);
        cipher(roundKeys.data(), 10, state);
        for (int c = 0; c < 4; ++c) storeWord(state[c], block + 4 * c);
    }
}
