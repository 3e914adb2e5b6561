/*
 * Checks the digest and cipher functions by themselves against known answers. The digests run
 * through one helper that takes the function as a pointer, while RC4 and AES work on a state that
 * the caller keeps between calls. For AES decryption the key is expanded first, then the chaining
 * block is set, then blocks are decrypted in order, each leaving its result in the state's output
 * from outputPos on. The tests also fix edge rules that callers rely on, such as digests written
 * over their own input.
 */
#include "pdf/reader/security/PdfCiphers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pdf_ciphers_test {

namespace {

// Takes two digits at a time; an odd digit at the end is left out.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

using DigestFunction = void (*)(const std::uint8_t*, int, std::uint8_t*);

// Writes lower case, high half first: 0x4f becomes "4f". The expected texts compared with it must
// be lower case too.
std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

// The digest function gets a bare pointer and cannot check the space behind it, so digestLength
// has to fit the function: 16 for MD5, then 32, 48 and 64 for the SHA functions used here.
std::string digestHex(DigestFunction digestFunction, int digestLength, const std::string& message) {
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(digestLength));
    digestFunction(reinterpret_cast<const std::uint8_t*>(message.data()), int(message.size()), digest.data());
    return toHex(digest);
}

std::string md5Hex(const std::string& message) {
    return digestHex(md5Digest, 16, message);
}
std::string sha256Hex(const std::string& message) {
    return digestHex(sha256Digest, 32, message);
}

struct DigestCase {
    std::string message;
    std::string expected;
};

// The test suite of RFC 1321 appendix A.5, then messages whose padding
// falls on each side of a block boundary.
TEST(PdfCiphersTest, Md5MatchesPublishedAndBoundaryVectors) {
    // Padding adds one marker byte and an 8-byte length to 64-byte blocks. 55 + 1 + 8 = 64 just
    // fits one block, 56 spills into a second, 64 needs a block of padding alone, and 120 = 64 +
    // 56 spills into a third.
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'b'), "b9d955696c7654cd20086bec31670b11"},
        {std::string(64, 'c'), "bcd5708ed79b18f0f0aaa27fd0056d86"},
        {std::string(120, 'd'), "552df3a717e2d319a91e3d6cc099d5d6"},
    };
    // The message length in the failure text names the case, as a million letters would not be
    // readable.
    for (const DigestCase& c : cases) EXPECT_EQ(md5Hex(c.message), c.expected) << "length " << c.message.size();
}

// FIPS 180-4 examples ("abc", the 448-bit message, one million a's), then
// block-boundary messages.
TEST(PdfCiphersTest, Sha256MatchesPublishedAndBoundaryVectors) {
    // The million letters fill 1000000 / 64 = 15625 blocks exactly, so the padding gets its own
    // block. Their 8000000 bits also need more than two bytes of the length field.
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'b'), "a5fc6e203a4c2b657d0d153885932414b2ffc6a93f0f8bf8b3183315e5a7212c"},
        {std::string(64, 'c'), "52b6419d27bd7f547cee3b92f8c17a908b8a49601ecbec161e5030de1dfe9e0a"},
        {std::string(120, 'd'), "9b82f56078d0f5c153700dd4483f99373f6f044f8ffb2dbcd6b84eabf1c971da"},
    };
    for (const DigestCase& c : cases) EXPECT_EQ(sha256Hex(c.message), c.expected) << "length " << c.message.size();
}

// FIPS 180-4 examples ("abc", the 896-bit message, one million a's), then
// messages whose padding falls on each side of the 128-byte block boundary.
TEST(PdfCiphersTest, Sha384AndSha512MatchPublishedAndBoundaryVectors) {
    // These two digests use 128-byte blocks with a 16-byte length. 111 + 1 + 16 = 128 just fits,
    // 112 spills into a second block, 128 leaves the padding a block of its own, and 239 = 128 +
    // 111 fills exactly two.
    const struct {
        std::string message;
        std::string sha384;
        std::string sha512;
    } cases[] = {
        {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
         "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
        {std::string(1000000, 'a'),
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
         "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
        {std::string(111, 'a'),
         "3c37955051cb5c3026f94d551d5b5e2ac38d572ae4e07172085fed81f8466b8f90dc23a8ffcdea0b8d8e58e8fdacc80a",
         "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760"
         "b4beff48404df811b953828274461673c68d04e297b0eb7b2b4d60fc6b566a2"},
        {std::string(112, 'b'),
         "b003f8ded297822e4acefca9d46dc977eaa4ff2ce1a629baafc4eef2e7b7eaf5224fd2b83e97398bdbc36345677f45f8",
         "fd29e3caf85c0e469f0f157a3d8dad942e776c4cf8fcd1e10fc5592af6024ade"
         "7e2c163a127cee9f6053311cae50c40d682260c8f1d4d2b63608a55a66e44f1d"},
        {std::string(128, 'c'),
         "a22f3f5bc8764a8d57307185e800b0255afa83366eeacaf789e25f8886b27bc4d8e180d79533476ba4415662c2df3a0a",
         "1cadae2171fd051aa72f31d7d11d232d867e9823e0da1fab3f40288c46c009ab"
         "a8a378454514fa6756d00c1037ffbc32b3716df881569c545a2e190ce426c79b"},
        {std::string(239, 'd'),
         "48f24d241bf394d9268abb0455c76ca90f96834a44d1cea2fb4067c8f813766c34abf21deeda4e06c621da8151a53f0b",
         "10fffbf750153b9bcdba29555c136b3061e63518f6dfc18441b58602977959f8"
         "ca08fb686073c4410141191b5be2401f33b17db3a2d107c44dd83fa13903902a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestHex(sha384Digest, 48, c.message), c.sha384) << "length " << c.message.size();
        EXPECT_EQ(digestHex(sha512Digest, 64, c.message), c.sha512) << "length " << c.message.size();
    }
}

// The file-key computation hashes a buffer into itself.
TEST(PdfCiphersTest, DigestsMayWriteOverTheirInput) {
    std::vector<std::uint8_t> buffer = bytesOf(std::string(40, 'x'));
    // Three of the 40 bytes are hashed and 16 are written, so the message is overwritten by its
    // own digest.
    md5Digest(buffer.data(), 3, buffer.data());
    std::vector<std::uint8_t> expected = fromHex("f561aaf6ef0bf14d4208bb46a4ccb3ad");
    // The 24 bytes after the digest must still be 'x', which shows that nothing is written past
    // the 16.
    expected.resize(40, 'x');
    EXPECT_EQ(buffer, expected);

    std::vector<std::uint8_t> shaBuffer = bytesOf("abc");
    // The digest is longer than the three-byte message, so the buffer has to grow to 32 bytes
    // before it can take the result.
    shaBuffer.resize(32);
    sha256Digest(shaBuffer.data(), 3, shaBuffer.data());
    EXPECT_EQ(shaBuffer, fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    const std::pair<DigestFunction, int> digests[] = {{sha384Digest, 48}, {sha512Digest, 64}};
    for (const auto& [digestFunction, length] : digests) {
        // 200 bytes need more than one 128-byte block, so output written before the whole input
        // has been read would spoil the second block.
        std::vector<std::uint8_t> longBuffer = bytesOf(std::string(200, 'd'));
        // Worked out from a separate copy of the message, where input and output do not overlap.
        const std::string expected = digestHex(digestFunction, length, std::string(200, 'd'));
        digestFunction(longBuffer.data(), 200, longBuffer.data());
        longBuffer.resize(std::size_t(length));
        EXPECT_EQ(toHex(longBuffer), expected) << length;
    }
}

TEST(PdfCiphersTest, NegativeLengthLeavesDigestUntouched) {
    // 64 bytes hold the longest of the four digests, and the filler AB shows any byte that was
    // touched. A negative length must return before anything is written.
    std::vector<std::uint8_t> digest(64, 0xAB);
    const std::uint8_t message[1] = {0};
    md5Digest(message, -1, digest.data());
    sha256Digest(message, -5, digest.data());
    sha384Digest(message, -5, digest.data());
    sha512Digest(message, -5, digest.data());
    EXPECT_EQ(digest, std::vector<std::uint8_t>(64, 0xAB));
}

// x and y are passed by reference and move on with the state for each byte, so they start at zero
// once per message and not once per byte.
std::vector<std::uint8_t> rc4Apply(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data) {
    Rc4State state;
    rc4Setup(key.data(), int(key.size()), state);
    std::uint8_t x = 0, y = 0;
    std::vector<std::uint8_t> out;
    for (std::uint8_t b : data) out.push_back(rc4NextByte(state, x, y, b));
    return out;
}

TEST(PdfCiphersTest, Rc4MatchesKnownVectorsAndIsItsOwnInverse) {
    struct Rc4Case {
        std::string key, plain, cipherHex;
    };
    const Rc4Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Rc4Case& c : cases) {
        // RC4 combines data and key stream by exclusive or, so the same call with the same fresh
        // key encrypts here and decrypts in the next check.
        EXPECT_EQ(rc4Apply(bytesOf(c.key), bytesOf(c.plain)), fromHex(c.cipherHex)) << c.key;
        EXPECT_EQ(rc4Apply(bytesOf(c.key), fromHex(c.cipherHex)), bytesOf(c.plain)) << c.key;
    }
}

TEST(PdfCiphersTest, Rc4WithoutKeyBytesLeavesIdentityPermutation) {
    Rc4State state;
    // Cleared first, so that the values 0 to 255 found below must come from the setup itself.
    state.fill(0);
    // With a length of zero the null key must not be read, nor its length used as a divisor when
    // key bytes are repeated.
    rc4Setup(nullptr, 0, state);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(state[i], i);
}

// FIPS 197 appendix C.1 (AES-128) and C.3 (AES-256), run backwards with a zero
// chaining block, as the security handler decrypts OE and UE.
TEST(PdfCiphersTest, AesDecryptsFips197Examples) {
    const std::vector<std::uint8_t> plain = fromHex("00112233445566778899aabbccddeeff");

    Aes128DecryptState aes128;
    // The test does not set previousBlock, so the known answer comes out just if that block is all
    // zeros after the key expansion.
    expandKeyAes128(aes128, fromHex("000102030405060708090a0b0c0d0e0f").data());
    // False says that this is not the last block: all 16 bytes are kept and outputPos stays at 0,
    // even if the final byte looks like padding.
    decryptBlockAes128(aes128, fromHex("69c4e0d86a7b0430d8cdb78070b4c55a").data(), false);
    EXPECT_EQ(std::vector<std::uint8_t>(aes128.output.begin(), aes128.output.end()), plain);
    EXPECT_EQ(aes128.outputPos, 0);

    Aes256DecryptState aes256;
    const std::vector<std::uint8_t> key256 =
        fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // The 256-bit cipher has its own state type and functions, so the same rules are checked again
    // for it.
    expandKeyAes256(aes256, key256.data());
    decryptBlockAes256(aes256, fromHex("8ea2b7ca516745bfeafc49904b496089").data(), false);
    EXPECT_EQ(std::vector<std::uint8_t>(aes256.output.begin(), aes256.output.end()), plain);
    EXPECT_EQ(aes256.outputPos, 0);
}

// Blocks made with the openssl command line: AES-128-CBC, key 00..0f, IV f0..ff.
TEST(PdfCiphersTest, AesCbcChainsBlocksAndRemovesPaddingOfTheLastOne) {
    const std::vector<std::uint8_t> key = fromHex("000102030405060708090a0b0c0d0e0f");
    const std::vector<std::uint8_t> iv = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const std::vector<std::uint8_t> cipher =
        fromHex("71e21619aa870db1922c69f851b5160f3654613527120b27b5663d491d8022c4");

    Aes128DecryptState state;
    expandKeyAes128(state, key.data());
    // Set after the key expansion, because the example test above counts on a zero chaining block
    // at that point; in the other order the vector might be lost.
    std::copy(iv.begin(), iv.end(), state.previousBlock.begin());
    decryptBlockAes128(state, cipher.data(), false);
    EXPECT_EQ(std::string(state.output.begin(), state.output.end()), "0123456789abcdef");
    // This block is combined with the cipher text of the first, which the previous call must have
    // stored in previousBlock. Decrypting the two out of order would give wrong bytes.
    decryptBlockAes128(state, cipher.data() + 16, true);
    // outputPos counts the bytes to skip, so 16 means that the block is used up.
    EXPECT_EQ(state.outputPos, 16) << "a full block of padding leaves nothing";
}

TEST(PdfCiphersTest, AesLastBlockPaddingByteDecidesWhatIsKept) {
    struct PaddingCase {
        std::string cipherHex;
        std::string kept;
    };
    // The last decrypted byte is the padding length and must lie between 1 and 16. With 3, the
    // first 13 bytes are text. With 0 or 17 the whole block is dropped, and no padding length is
    // guessed.
    const PaddingCase cases[] = {
        {"ca0c26e3a9fb16a571d1b48df92911bb", "0123456789abc"},  // padding 3
        {"52efd91eacb51ace7993f7e645fb1b81", ""},               // padding 0: out of range
        {"75659ba3df48bc6768995536f7232aef", ""},               // padding 17: out of range
    };
    const std::vector<std::uint8_t> key = fromHex("000102030405060708090a0b0c0d0e0f");
    const std::vector<std::uint8_t> iv = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    for (const PaddingCase& c : cases) {
        Aes128DecryptState state;
        expandKeyAes128(state, key.data());
        std::copy(iv.begin(), iv.end(), state.previousBlock.begin());
        decryptBlockAes128(state, fromHex(c.cipherHex).data(), true);
        // Kept text ends at the end of the buffer, not at its start: with padding 3, outputPos is
        // 3 and the 13 characters lie at positions 3 to 15. A reader can therefore run from
        // outputPos to the end without knowing the padding.
        const std::string kept(state.output.begin() + state.outputPos, state.output.end());
        EXPECT_EQ(kept, c.kept) << c.cipherHex;
    }
}

// FIPS 197 appendix C.1 forwards, then the CBC blocks of the test above
// encrypted again: the plain text with its full block of padding.
TEST(PdfCiphersTest, Aes128EncryptsInCbcModeWithoutPadding) {
    const std::vector<std::uint8_t> key = fromHex("000102030405060708090a0b0c0d0e0f");
    std::vector<std::uint8_t> block = fromHex("00112233445566778899aabbccddeeff");
    // A zero vector changes nothing in the first block, so CBC gives the plain cipher's published
    // answer. The data is encrypted in place.
    encryptCbcAes128(key.data(), std::vector<std::uint8_t>(16, 0).data(), block.data(), block.size());
    EXPECT_EQ(toHex(block), "69c4e0d86a7b0430d8cdb78070b4c55a");

    std::vector<std::uint8_t> data = bytesOf("0123456789abcdef");
    // Adds sixteen bytes of value 16, the full padding block, because the function adds no padding
    // of its own.
    data.resize(32, 0x10);
    // Makes 33 bytes: two whole blocks and one over. '!' is 0x21, the "21" that ends the expected
    // text.
    data.push_back('!');
    encryptCbcAes128(key.data(), fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff").data(), data.data(), data.size());
    EXPECT_EQ(toHex(data),
              "71e21619aa870db1922c69f851b5160f3654613527120b27b5663d491d8022c4"
              "21")
        << "a byte past the last whole block is left alone";
}

}  // namespace

}  // namespace pdf_ciphers_test
