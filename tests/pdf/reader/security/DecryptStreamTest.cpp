/*
 * Checks how an encrypted stream is turned back into plain bytes for AES-128, AES-256 and RC4.
 * Each test builds a file key, puts stored bytes in a memory stream, wraps that in a DecryptStream
 * and compares what is read. The AES cases use fixed cipher text. The RC4 cases encrypt their text
 * here with the project's own MD5 and RC4 functions, so they prove how the object key is formed
 * and how the reading position moves, not the two algorithms.
 */
#include "pdf/reader/security/DecryptStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfFileKey.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/security/PdfCiphers.h"

namespace decrypt_stream_test {

namespace {

// Reads two digits per byte, so "a0a1" gives a0, a1. The bound i + 1 < size drops an odd last
// digit instead of reading past the end.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The first vector is taken by value and extended, so a shared constant such as kIv stays
// unchanged for the next test.
std::vector<std::uint8_t> concat(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The length is stored as given and may disagree with the number of bytes. Tests rely on this to
// claim lengths such as -3 or 40.
PdfFileKey fileKey(int cipherKind, const std::vector<std::uint8_t>& bytes, int length) {
    PdfFileKey key;
    key.cipherKind = cipherKind;
    // Bounded by the size of the key's fixed array, so a longer vector cannot write past it.
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), PdfFileKey::kMaxLength), key.bytes);
    key.length = length;
    return key;
}

// The file key bytes 00, 01, 02, ...
std::vector<std::uint8_t> countingBytes(int count) {
    std::vector<std::uint8_t> bytes(count);
    for (int i = 0; i < count; ++i) bytes[i] = std::uint8_t(i);
    return bytes;
}

DecryptStream decryptOver(std::vector<std::uint8_t> bytes, const PdfFileKey& key, int objectNumber, int generation) {
    return DecryptStream(std::make_unique<MemStream>(std::move(bytes), PdfObjectValue()), key, objectNumber,
                         generation);
}

// Restarts before reading, so the result does not depend on what a test read earlier. Any negative
// value from readChar ends the loop; a zero byte is data and is kept.
std::string readAll(Stream& stream) {
    stream.restart();
    std::string text;
    for (int c = stream.readChar(); c >= 0; c = stream.readChar()) text += char(c);
    return text;
}

// AES fixtures were made with the openssl command line. The AES-128 object
// key of file key 00..0f, object 7, generation 0 is 8be05f4432358a80b1989cd329ba6e21;
// every stream starts with the initialisation vector a0..af.
const std::vector<std::uint8_t> kIv = fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
const PdfFileKey kAes128Key = fileKey(PdfFileKey::Aes128, countingBytes(16), 16);

// The 43 characters take three blocks of 16 bytes, so 48 - 43 = 5 bytes of padding must disappear
// from the end.
TEST(DecryptStreamTest, Aes128DecryptsChainedBlocksAndRemovesPadding) {
    DecryptStream stream =
        decryptOver(concat(kIv, fromHex("cc7eede37302e8e3005425eb50e14621054b7ba362cbf98e30406325c3f1a3f0"
                                        "e3bc3cfc743e90e16a885ca4edac42cf")),
                    kAes128Key, 7, 0);
    EXPECT_EQ(readAll(stream), "The quick brown fox jumps over the lazy dog");
    // Reading on after the end must keep giving -1.
    EXPECT_EQ(stream.readChar(), -1);

    stream.restart();
    EXPECT_EQ(stream.peekChar(), 'T');
    EXPECT_EQ(stream.peekChar(), 'T');
    EXPECT_EQ(stream.readChar(), 'T');
    EXPECT_EQ(stream.readChar(), 'h');
    // Two characters of the first block have been used here. The restart has to forget the rest of
    // that block as well as the chaining state, or the text would begin in the wrong place.
    EXPECT_EQ(readAll(stream), "The quick brown fox jumps over the lazy dog") << "restart reads the IV again";
}

TEST(DecryptStreamTest, Aes128BlockOfOnlyPaddingGivesNothing) {
    DecryptStream stream = decryptOver(concat(kIv, fromHex("8652d23da35ef241ae21d2a0a19494dc")), kAes128Key, 7, 0);
    stream.restart();
    // The peek comes first on purpose: it has to load the block, find nothing left after the
    // padding and report the end without a read before it.
    EXPECT_EQ(stream.peekChar(), -1);
    EXPECT_EQ(stream.readChar(), -1);
}

TEST(DecryptStreamTest, AesTrailingPartialBlockIsDroppedAndBlockBeforeKeepsItsPadding) {
    const std::vector<std::uint8_t> trailing = {1, 2, 3, 4, 5};
    const std::vector<std::uint8_t> cipher = concat(kIv, fromHex("e65ea6751ed4be2ac4987db865a04878"));
    DecryptStream stream = decryptOver(concat(cipher, trailing), kAes128Key, 7, 0);
    // The five loose bytes mean that the whole block is not the end of the source, so its four
    // bytes of value 4 come out as data: 12 characters plus 4 make the full 16.
    EXPECT_EQ(readAll(stream), std::string("0123456789ab\x04\x04\x04\x04"));
}

TEST(DecryptStreamTest, AesSourceShorterThanInitialisationVectorIsEmpty) {
    // 15 is the longest source that still cannot fill the 16-byte vector; 0 and 1 cover no source
    // and almost none.
    for (int length : {0, 1, 15}) {
        std::vector<std::uint8_t> shortSource(kIv.begin(), kIv.begin() + length);
        DecryptStream stream = decryptOver(std::move(shortSource), kAes128Key, 7, 0);
        EXPECT_EQ(readAll(stream), "") << length;
    }
}

TEST(DecryptStreamTest, Aes256UsesTheFileKeyItself) {
    const std::vector<std::uint8_t> cipher =
        concat(kIv, fromHex("116681f41898d960b768645fcd3bf384703694b558be745bc35b6009d6303522"
                            "f8f4e7a406a65a8ff7ca4d9fe4ab0fb0"));
    // The object number and generation play no part; a length past the key
    // buffer is cut to it.
    for (int length : {32, 40}) {
        // Both rounds store the same 32 key bytes and differ just in the length they claim, so
        // both must decrypt the same cipher text.
        const PdfFileKey key = fileKey(PdfFileKey::Aes256, countingBytes(32), length);
        DecryptStream stream = decryptOver(cipher, key, 123, 4);
        EXPECT_EQ(readAll(stream), "Encrypted with the file key itself.") << length;
    }
}

// A file key shorter than 32 bytes is completed with zeros, whatever the key
// buffer holds beyond its length.
TEST(DecryptStreamTest, Aes256ShortFileKeyIsCompletedWithZeros) {
    // The filler EE makes a wrong read visible. The key must be 00 01 02 03 04 followed by 27
    // zeros; using the buffer as it stands would give EE from the sixth byte on and unreadable
    // text.
    std::vector<std::uint8_t> bytes(32, 0xEE);
    std::copy_n(countingBytes(5).begin(), 5, bytes.begin());
    const std::vector<std::uint8_t> cipher = concat(kIv, fromHex("4f2ccc87e42b9a36c2050821c724a1de"));
    DecryptStream stream = decryptOver(cipher, fileKey(PdfFileKey::Aes256, bytes, 5), 1, 0);
    EXPECT_EQ(readAll(stream), "short key");
}

// RC4 is the same operation in both directions, so this makes the stored bytes that the stream
// must decrypt. The state and both indices change with each byte, so a text has to go through in
// one run from the start.
std::vector<std::uint8_t> rc4Apply(const std::vector<std::uint8_t>& key, const std::string& text) {
    Rc4State state;
    rc4Setup(key.data(), int(key.size()), state);
    std::uint8_t x = 0, y = 0;
    std::vector<std::uint8_t> out;
    for (char c : text) out.push_back(rc4NextByte(state, x, y, std::uint8_t(c)));
    return out;
}

// The expected RC4 object key: the MD5 of the material, cut to keyLength.
std::vector<std::uint8_t> rc4ObjectKey(const std::vector<std::uint8_t>& material, int keyLength) {
    // MD5 gives 16 bytes, so keyLength must not exceed 16: a larger value would append zeros
    // instead of cutting.
    std::vector<std::uint8_t> digest(16);
    md5Digest(material.data(), int(material.size()), digest.data());
    digest.resize(keyLength);
    return digest;
}

TEST(DecryptStreamTest, Rc4ObjectKeyLengthFollowsFileKeyLength) {
    struct KeyCase {
        int fileKeyLength;
        int bytesUsed;  // of the file key, after clamping
        // The file key bytes used plus 5, at most 16: 5 gives 10, 7 gives 12, and 16 would give 21
        // but is held at 16.
        int objectKeyLength;
    };
    const KeyCase cases[] = {
        {5, 5, 10},
        {7, 7, 12},
        {16, 16, 16},
        // Nonsensical lengths from a damaged Encrypt dictionary are clamped to 5..16.
        {0, 5, 10},
        {-3, 5, 10},
        {40, 16, 16},
    };
    const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
    const std::vector<std::uint8_t> keyBytes = countingBytes(32);
    for (const KeyCase& c : cases) {
        std::vector<std::uint8_t> material(keyBytes.begin(), keyBytes.begin() + c.bytesUsed);
        // Object number 12 goes in as three bytes (12, 0, 0) and generation 0 as two. These five
        // bytes are the reason for the "plus 5" in the object key length.
        material = concat(material, {12, 0, 0, 0, 0});
        DecryptStream stream = decryptOver(rc4Apply(rc4ObjectKey(material, c.objectKeyLength), text),
                                           fileKey(PdfFileKey::Rc4, keyBytes, c.fileKeyLength), 12, 0);
        EXPECT_EQ(readAll(stream), text) << "file key length " << c.fileKeyLength;
    }
}

TEST(DecryptStreamTest, ObjectNumberAndGenerationGoInLeastSignificantByteFirst) {
    const std::vector<std::uint8_t> keyBytes = fromHex("0102030405");
    // 65539 is 0x010003 and becomes 03 00 01; 258 is 0x0102 and becomes 02 01. Neither number
    // reads the same backwards, so a swapped byte order would change the key.
    const std::vector<std::uint8_t> material = concat(keyBytes, {0x03, 0x00, 0x01, 0x02, 0x01});
    const std::string text = "object 65539 258";
    DecryptStream stream =
        decryptOver(rc4Apply(rc4ObjectKey(material, 10), text), fileKey(PdfFileKey::Rc4, keyBytes, 5), 65539, 258);
    EXPECT_EQ(readAll(stream), text);
}

TEST(DecryptStreamTest, Rc4PeekDoesNotAdvanceTheKeyStreamAndRestartStartsOver) {
    const std::vector<std::uint8_t> keyBytes = fromHex("0102030405");
    const std::string text = "abc";
    DecryptStream stream = decryptOver(rc4Apply(rc4ObjectKey(concat(keyBytes, {9, 0, 0, 1, 0}), 10), text),
                                       fileKey(PdfFileKey::Rc4, keyBytes, 5), 9, 1);
    stream.restart();
    // RC4 has no blocks to look back into: a byte decrypted for a peek has to be kept for the next
    // read. If a peek moved the key stream on, the following 'b' and 'c' would come out wrong.
    EXPECT_EQ(stream.peekChar(), 'a');
    EXPECT_EQ(stream.readChar(), 'a');
    EXPECT_EQ(stream.peekChar(), 'b');
    EXPECT_EQ(stream.peekChar(), 'b');
    EXPECT_EQ(stream.readChar(), 'b');
    EXPECT_EQ(stream.readChar(), 'c');
    EXPECT_EQ(stream.peekChar(), -1);
    // The key stream is used up at this point, so the restart must set up the RC4 state from the
    // key again and not merely rewind the source.
    EXPECT_EQ(readAll(stream), text);
}

TEST(DecryptStreamTest, IsItsOwnRawStreamAndAddsNothingToTheChainDescription) {
    // Three bytes are fewer than an AES initialisation vector, which does not matter because this
    // test reads no content.
    DecryptStream stream = decryptOver({1, 2, 3}, kAes128Key, 7, 0);
    EXPECT_EQ(stream.streamKind(), StreamKind::Other);
    EXPECT_EQ(stream.rawStream(), &stream);
    EXPECT_NE(stream.innerStream(), nullptr);
    // The answer follows the argument in both directions, so the decrypting layer gives no opinion
    // of its own.
    EXPECT_TRUE(stream.isBinaryContent(true));
    EXPECT_FALSE(stream.isBinaryContent(false));
    const std::unique_ptr<PdfByteString> filter = stream.postScriptFilter(3, "  ");
    // The result must be an empty string and not null; the check stops the test before the pointer
    // is used.
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->length(), 0);
}

}  // namespace

}  // namespace decrypt_stream_test
