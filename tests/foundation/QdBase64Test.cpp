/*
 * Checks the block-wise Base64 encoder and the data URIs built from image files on top of the same
 * encoding. Encoding runs as one or more block calls sharing a state, followed by one finish call,
 * with each call writing where the last one stopped. A small decoder written here, independent of
 * the code under test, turns long results back into bytes. The data URI tests write real files to
 * a temporary folder and look at the prefix, the size limit and the refusals.
 */
#include "foundation/QdBase64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "TestFiles.h"

namespace qd_base64_test {

namespace fs = std::filesystem;

namespace {

// The buffer gets exactly the predicted length, and the check on the written count ties that
// prediction to what the block and finish calls really produce.
std::string encode(const std::string& bytes) {
    std::string text(base64EncodedLength(bytes.size()), '?');
    QdBase64EncoderState state;
    const auto* input = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t written = base64EncodeBlock(input, bytes.size(), text.data(), &state);
    written += base64EncodeFinish(text.data() + written, &state);
    EXPECT_EQ(written, text.size());
    return text;
}

// Gathers 6 bits a character and gives out a byte once 8 are there. For "Zg==", Z is 25 and g is
// 32, so the bits are 1632; shifted right by 4 that is 102, the letter f, and the 4 spare bits are
// dropped at the padding. Text before the padding must come from the alphabet.
std::string decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        bits = (bits << 6) | static_cast<uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

std::string allByteValues(size_t size) {
    std::string bytes(size, '\0');
    // 167 is odd, so 256 consecutive indexes give 256 different values. The i / 256 term moves
    // each further block on by one: index 0 gives 0, index 256 gives 1. A repeated or swapped
    // block therefore shows up.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 167 + i / 256) & 0xFF);
    return bytes;
}

TEST(QdBase64, EncodesTheStandardVectors) {
    // The lengths cover input that fills its last group of three bytes and input that leaves one
    // or two over. The last pair reaches the two symbols at the end of the alphabet: FB FF splits
    // into 62, 63 and 60, which are +, / and 8.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [bytes, text] : vectors) EXPECT_EQ(encode(bytes), text) << bytes;
}

TEST(QdBase64, SplitInputEncodesLikeOneCall) {
    std::string bytes = allByteValues(40);
    std::string whole = encode(bytes);
    EXPECT_EQ(decode(whole), bytes);
    const auto* input = reinterpret_cast<const uint8_t*>(bytes.data());
    // Cuts the input in three at first and second. Pieces may be empty, and as 7 leaves remainder
    // 1 when divided by 3, the middle lengths 0, 7, 14 end at different places within a group.
    for (size_t first = 0; first <= bytes.size(); ++first) {
        for (size_t second = first; second <= bytes.size(); second += 7) {
            std::string text(base64EncodedLength(bytes.size()), '?');
            QdBase64EncoderState state;
            size_t written = base64EncodeBlock(input, first, text.data(), &state);
            written += base64EncodeBlock(input + first, second - first, text.data() + written, &state);
            written += base64EncodeBlock(input + second, bytes.size() - second, text.data() + written, &state);
            written += base64EncodeFinish(text.data() + written, &state);
            ASSERT_EQ(text.substr(0, written), whole) << first << "/" << second;
        }
    }
}

class DataURITest : public ::testing::Test {
protected:
    std::string makeFile(const std::string& relativePath, const std::string& bytes) {
        fs::path path = folder_ / relativePath;
        writeFile(path, bytes);
        return path.string();
    }

    // The data URI as a string, and its reported length checked; "(null)"
    // when refused.
    std::string dataURI(const std::string& path, bool force) {
        // Starts at -1 so that a length left unset cannot match the string's.
        int32_t length = -1;
        // The caller owns the returned text and gives it back with free, not delete.
        std::unique_ptr<char, decltype(&free)> text(dataURIForImageFile(path.c_str(), force, &length), &free);
        if (!text) return "(null)";
        EXPECT_EQ(static_cast<size_t>(length), strlen(text.get()));
        return text.get();
    }

    TemporaryFolder folder_;
};

TEST_F(DataURITest, MimeTypeComesFromTheExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.PNG", "data:image/png;base64,"},
        {"a.jpg", "data:image/jpeg;base64,"},
        {"a.JPEG", "data:image/jpeg;base64,"},
        {"a.gif", "data:image/gif;base64,"},
        {"a.svg", "data:image/svg+xml;base64,"},
        {"a.webp", "data:image/webp;base64,"},
        {"a.bmp", "data:image/bmp;base64,"},
        {"a.ico", "data:image/x-icon;base64,"},
        {"a.tiff", "data:application/octet-stream;base64,"},
        {"noextension", "data:application/octet-stream;base64,"},
        {"folder.png/image", "data:application/octet-stream;base64,"},
        {"a.pngpngpng", "data:application/octet-stream;base64,"},
        {"a.", "data:application/octet-stream;base64,"},
    };
    for (const auto& [name, prefix] : cases) {
        // "abc" encodes to YWJj. An empty file is not refused: its URI is the bare prefix.
        EXPECT_EQ(dataURI(makeFile(name, "abc"), false), prefix + "YWJj") << name;
        EXPECT_EQ(dataURI(makeFile("empty/" + name, ""), false), prefix) << name;
    }
}

TEST_F(DataURITest, SizeLimitAppliesUnlessForced) {
    std::string atLimit = allByteValues(kDataURIFileSizeLimit);
    std::string overLimit = allByteValues(kDataURIFileSizeLimit + 1);
    // The limit is inclusive: a file of exactly that size is accepted, one byte more is not.
    std::string atPath = makeFile("at.png", atLimit);
    std::string overPath = makeFile("over.png", overLimit);
    const std::string prefix = "data:image/png;base64,";

    std::string accepted = dataURI(atPath, false);
    ASSERT_EQ(accepted.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(decode(accepted.substr(prefix.size())), atLimit);

    testing::internal::CaptureStderr();
    EXPECT_EQ(dataURI(overPath, false), "(null)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";

    std::string forced = dataURI(overPath, true);
    ASSERT_EQ(forced.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(decode(forced.substr(prefix.size())), overLimit);
}

TEST_F(DataURITest, UnreadableFilesGiveNull) {
    // Force is on here, so the size limit cannot be the reason for the refusal.
    EXPECT_EQ(dataURI((folder_ / "missing.png").string(), true), "(null)");
    EXPECT_EQ(dataURI(folder_.path().string(), true), "(null)");
    EXPECT_EQ(dataURIForImageFile(nullptr, true, nullptr), nullptr);
    // The length pointer is optional; the URI is still built without it.
    std::unique_ptr<char, decltype(&free)> noLength(
        dataURIForImageFile(makeFile("x.gif", "xy").c_str(), false, nullptr), &free);
    EXPECT_STREQ(noLength.get(), "data:image/gif;base64,eHk=");
}

}  // namespace

}  // namespace qd_base64_test
