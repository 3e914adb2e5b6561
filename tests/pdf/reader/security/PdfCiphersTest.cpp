#include "PdfCiphers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string md5Hex(const std::string& message) {
    std::vector<std::uint8_t> digest(16);
    md5Digest(reinterpret_cast<const std::uint8_t*>(message.data()), int(message.size()), digest.data());
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : digest)
        hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

std::string sha256Hex(const std::string& message) {
    std::vector<std::uint8_t> digest(32);
    sha256Digest(reinterpret_cast<const std::uint8_t*>(message.data()), int(message.size()), digest.data());
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : digest)
        hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

struct DigestCase {
    std::string message;
    std::string expected;
};

// The test suite of RFC 1321 appendix A.5, then messages whose padding
// falls on each side of a block boundary.
TEST(PdfCiphersTest, Md5MatchesPublishedAndBoundaryVectors) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'b'), "b9d955696c7654cd20086bec31670b11"},
        {std::string(64, 'c'), "bcd5708ed79b18f0f0aaa27fd0056d86"},
        {std::string(120, 'd'), "552df3a717e2d319a91e3d6cc099d5d6"},
    };
    for (const DigestCase& c : cases)
        EXPECT_EQ(md5Hex(c.message), c.expected) << "length " << c.message.size();
}

// FIPS 180-4 examples ("abc", the 448-bit message, one million a's), then
// block-boundary messages.
TEST(PdfCiphersTest, Sha256MatchesPublishedAndBoundaryVectors) {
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
    for (const DigestCase& c : cases)
        EXPECT_EQ(sha256Hex(c.message), c.expected) << "length " << c.message.size();
}

// The file-key computation hashes a buffer into itself.
TEST(PdfCiphersTest, DigestsMayWriteOverTheirInput) {
    std::vector<std::uint8_t> buffer = bytesOf(std::string(40, 'x'));
    md5Digest(buffer.data(), 3, buffer.data());
    std::vector<std::uint8_t> expected = fromHex("f561aaf6ef0bf14d4208bb46a4ccb3ad");
    expected.resize(40, 'x');
    EXPECT_EQ(buffer, expected);

    std::vector<std::uint8_t> shaBuffer = bytesOf("abc");
    shaBuffer.resize(32);
    sha256Digest(shaBuffer.data(), 3, shaBuffer.data());
    EXPECT_EQ(shaBuffer, fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(PdfCiphersTest, NegativeLengthLeavesDigestUntouched) {
    std::vector<std::uint8_t> digest(32, 0xAB);
    const std::uint8_t message[1] = {0};
    md5Digest(message, -1, digest.data());
    sha256Digest(message, -5, digest.data());
    EXPECT_EQ(digest, std::vector<std::uint8_t>(32, 0xAB));
}

std::vector<std::uint8_t> rc4Apply(const std::vector<std::uint8_t>& key,
                                   const std::vector<std::uint8_t>& data) {
    Rc4State state;
    rc4Setup(key.data(), int(key.size()), state);
    std::uint8_t x = 0, y = 0;
    std::vector<std::uint8_t> out;
    for (std::uint8_t b : data)
        out.push_back(rc4NextByte(state, x, y, b));
    return out;
}

TEST(PdfCiphersTest, Rc4MatchesKnownVectorsAndIsItsOwnInverse) {
    struct Rc4Case {
        std::string key, plain, cipherHex;
    };
    const Rc4Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const Rc4Case& c : cases) {
        EXPECT_EQ(rc4Apply(bytesOf(c.key), bytesOf(c.plain)), fromHex(c.cipherHex)) << c.key;
        EXPECT_EQ(rc4Apply(bytesOf(c.key), fromHex(c.cipherHex)), bytesOf(c.plain)) << c.key;
    }
}

TEST(PdfCiphersTest, Rc4WithoutKeyBytesLeavesIdentityPermutation) {
    Rc4State state;
    state.fill(0);
    rc4Setup(nullptr, 0, state);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(state[i], i);
}

// FIPS 197 appendix C.1 (AES-128) and C.3 (AES-256), run backwards with a zero
// chaining block, as the security handler decrypts OE and UE.
TEST(PdfCiphersTest, AesDecryptsFips197Examples) {
    const std::vector<std::uint8_t> plain = fromHex("00112233445566778899aabbccddeeff");

    Aes128DecryptState aes128;
    expandKeyAes128(aes128, fromHex("000102030405060708090a0b0c0d0e0f").data());
    decryptBlockAes128(aes128, fromHex("69c4e0d86a7b0430d8cdb78070b4c55a").data(), false);
    EXPECT_EQ(std::vector<std::uint8_t>(aes128.output.begin(), aes128.output.end()), plain);
    EXPECT_EQ(aes128.outputPos, 0);

    Aes256DecryptState aes256;
    const std::vector<std::uint8_t> key256 =
        fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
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
    std::copy(iv.begin(), iv.end(), state.previousBlock.begin());
    decryptBlockAes128(state, cipher.data(), false);
    EXPECT_EQ(std::string(state.output.begin(), state.output.end()), "0123456789abcdef");
    decryptBlockAes128(state, cipher.data() + 16, true);
    EXPECT_EQ(state.outputPos, 16) << "a full block of padding leaves nothing";
}

TEST(PdfCiphersTest, AesLastBlockPaddingByteDecidesWhatIsKept) {
    struct PaddingCase {
        std::string cipherHex;
        std::string kept;
    };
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
        const std::string kept(state.output.begin() + state.outputPos, state.output.end());
        EXPECT_EQ(kept, c.kept) << c.cipherHex;
    }
}

} // namespace
