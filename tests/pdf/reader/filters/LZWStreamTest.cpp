// LZWDecode with both EarlyChange values, table resets and damaged codes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "FilterTestSupport.h"

namespace lzw_stream_test {

namespace {

// An LZW encoder for fixtures. It tracks the decoder's next free code (one
// behind its own table, as the decoder adds each entry a code later) to
// know the width the decoder reads with, and clears the table when full.
class LZWEncoder {
public:
    explicit LZWEncoder(int earlyChange) : earlyChange_(earlyChange) {}

    // Extends the current sequence while the table knows it, then writes its code and adds the
    // sequence with the next byte. Output gathers in a member that is not cleared, so use one
    // encoder per input.
    Bytes encode(const Bytes& data) {
        emit(256);
        clear();
        std::string current;
        for (uint8_t byte : data) {
            std::string extended = current + static_cast<char>(byte);
            if (current.empty() || codes_.count(extended)) {
                current = extended;
                continue;
            }
            emitCode(codeOf(current));
            // All 12-bit codes are taken. The clear code must go out before clear(), which drops
            // the width to 9 while the decoder still reads 12 bits.
            if (nextCode_ == 4096) {
                emit(256);
                clear();
            } else {
                codes_[extended] = nextCode_++;
            }
            current = std::string(1, static_cast<char>(byte));
        }
        // Goes through emitCode because this code can still widen the end code that follows.
        if (!current.empty()) emitCode(codeOf(current));
        emit(257);
        if (bitCount_ > 0) out_.push_back(static_cast<uint8_t>(bits_ << (8 - bitCount_)));
        return out_;
    }

private:
    int codeOf(const std::string& sequence) const {
        // The cast keeps bytes above 127 from turning into negative codes where char is signed.
        return sequence.size() == 1 ? static_cast<uint8_t>(sequence[0]) : codes_.at(sequence);
    }

    void clear() {
        codes_.clear();
        nextCode_ = 258;
        decoderNextCode_ = 258;
        width_ = 9;
        firstCode_ = true;
    }

    void emitCode(int code) {
        emit(code);
        // The first code after a reset has no predecessor, so the decoder adds no entry for it.
        if (firstCode_) {
            firstCode_ = false;
            return;
        }
        // With EarlyChange 1 the width becomes 10 once the decoder's next code is 511, with 0 once
        // it is 512.
        const int reach = ++decoderNextCode_ + earlyChange_;
        if (reach == 512) width_ = 10;
        if (reach == 1024) width_ = 11;
        if (reach == 2048) width_ = 12;
    }

    void emit(int code) {
        // At most 7 bits are pending, so 19 with a 12-bit code; bits already written fall off the
        // top of the word.
        bits_ = (bits_ << width_) | static_cast<uint32_t>(code);
        bitCount_ += width_;
        while (bitCount_ >= 8) {
            bitCount_ -= 8;
            out_.push_back(static_cast<uint8_t>(bits_ >> bitCount_));
        }
    }

    int earlyChange_;
    std::map<std::string, int> codes_;
    int nextCode_ = 258;
    int decoderNextCode_ = 258;
    int width_ = 9;
    bool firstCode_ = true;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
    Bytes out_;
};

// Text-like data long enough to fill the table several times.
Bytes sampleData(size_t size) {
    std::mt19937 random(7);
    const std::string words[] = {"stream ", "endobj ", "0 0 1 rg ", "BT /F1 12 Tf ", "ET\n", "q 1 0 0 1 "};
    Bytes data;
    while (data.size() < size) {
        const std::string& word = words[random() % std::size(words)];
        data.insert(data.end(), word.begin(), word.end());
        // The random byte brings in values outside the text and keeps new sequences coming.
        data.push_back(static_cast<uint8_t>(random()));
    }
    return data;
}

TEST(LZWStream, DecodesTheTextbookExample) {
    // The codes are 256, 45, 258, 258, 65, 259, 66, 257. The first 258 arrives before its entry is
    // complete.
    EXPECT_EQ(decodeWith("LZWDecode", {0x80, 0x0b, 0x60, 0x50, 0x22, 0x0c, 0x0c, 0x85, 0x01}), bytesOf("-----A---B"));
}

TEST(LZWStream, DecodesBothEarlyChangeValuesThroughTableResets) {
    const Bytes data = sampleData(60000);
    for (int earlyChange : {0, 1}) {
        const Bytes encoded = LZWEncoder(earlyChange).encode(data);
        const ReportLog log;
        EXPECT_EQ(decodeWith("LZW", encoded, integerParameters({{"EarlyChange", earlyChange}})), data) << earlyChange;
        EXPECT_TRUE(log.messages().empty());
    }
    // Without parameters the stream must behave as with EarlyChange 1.
    EXPECT_EQ(decodeWith("LZW", LZWEncoder(1).encode(data)), data);
}

// With EarlyChange 0 the width grows one code later, so data past the
// first change decodes wrongly under the other value.
TEST(LZWStream, MisreadsDataUnderTheOtherEarlyChange) {
    const Bytes data = sampleData(3000);
    const ReportLog log;
    EXPECT_NE(decodeWith("LZW", LZWEncoder(0).encode(data), integerParameters({{"EarlyChange", 1}})), data);
    EXPECT_NE(decodeWith("LZW", LZWEncoder(1).encode(data), integerParameters({{"EarlyChange", 0}})), data);
}

TEST(LZWStream, DecodesACodeEqualToTheNextFreeCode) {
    // A run of one byte gives the codes 97, 258, 259 and so on, each naming the entry the decoder
    // is just about to add: the previous sequence plus its own first byte.
    EXPECT_EQ(decodeWith("LZW", LZWEncoder(1).encode(Bytes(100, 'a'))), Bytes(100, 'a'));
}

TEST(LZWStream, RejectsAnEarlyChangeOtherThanZeroOrOne) {
    const ReportLog log;
    const Bytes encoded = LZWEncoder(1).encode(bytesOf("abc"));
    EXPECT_TRUE(decodeWith("LZW", encoded, integerParameters({{"EarlyChange", 2}})).empty());
    EXPECT_TRUE(log.contains("Bad EarlyChange parameter in LZW stream"));
    EXPECT_TRUE(decodeWith("LZW", encoded, integerParameters({{"EarlyChange", -1000}})).empty());
}

// Codes of 9 bits, most significant bit first.
Bytes nineBitCodes(std::initializer_list<int> codes) {
    // The width stays at 9, so this suits only lists too short to make the decoder widen its
    // codes.
    Bytes out;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits = bits << 9 | static_cast<uint32_t>(code);
        // Adds the nine new bits, then writes whole bytes; the first code leaves one bit over.
        for (count += 9; count >= 8; count -= 8) out.push_back(static_cast<uint8_t>(bits >> (count - 8)));
    }
    if (count > 0) out.push_back(static_cast<uint8_t>(bits << (8 - count)));
    return out;
}

TEST(LZWStream, EndsAtAnUnexpectedCode) {
    const ReportLog log;
    // After 'a' and 'b' the next free code is 259, so 300 cannot be known. Output before it is
    // kept and 'c' is not decoded. The missing clear code at the start is accepted.
    EXPECT_EQ(decodeWith("LZW", nineBitCodes({'a', 'b', 300, 'c', 257})), bytesOf("ab"));
    EXPECT_TRUE(log.contains("Bad LZW stream - unexpected code"));
}

// Right after a clear-table code there is no previous sequence to extend.
TEST(LZWStream, EndsAtANewCodeRightAfterAReset) {
    const ReportLog log;
    // 258 is the next free code here, so only the missing predecessor makes it invalid.
    EXPECT_TRUE(decodeWith("LZW", nineBitCodes({256, 258, 257})).empty());
    EXPECT_TRUE(log.contains("Bad LZW stream - unexpected code"));
}

TEST(LZWStream, EndsCleanlyOnArbitraryBytes) {
    std::mt19937 random(11);
    const ReportLog log;
    for (int round = 0; round < 200; ++round) {
        Bytes noise(1 + random() % 3000);
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
        const PdfObjectValue parameters = integerParameters({{"EarlyChange", round % 2}});
        const Bytes decoded = decodeWith("LZW", noise, parameters);
        // A loose bound: codes take at least 9 bits, so there are fewer codes than input bytes,
        // and a table of 4096 entries limits the length of a sequence.
        EXPECT_LE(decoded.size(), noise.size() * 4096);
    }
}

}  // namespace

}  // namespace lzw_stream_test
