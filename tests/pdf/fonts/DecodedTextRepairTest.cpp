/*
 * Tests the repair of text decoded from PDF fonts, step by step and as a whole.
 * FixUnusualUnicodeMap folds or replaces code values in place, QdPdfUTF162UTF8 writes values as
 * UTF-8 into a bounded buffer, FixUnusualUTF8Text cleans bytes in place, and
 * QdPdfDecodedTextToUTF8 takes values to finished text in one call. Tables pin single cases, while
 * a random run and a sweep over code values check that the output is well-formed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/QdTextUtils.h"
#include "pdf/fonts/DecodedTextRepair.h"

namespace decoded_text_repair_test {

namespace {

// Utf8ToWide refuses every ill-formed sequence.
bool isWellFormedUTF8(const std::string& text) {
    // Empty text is settled here, so the answer does not depend on what Utf8ToWide returns for it.
    if (text.empty()) return true;
    char16_t* wide = Utf8ToWide(text.c_str());
    std::free(wide);
    return wide != nullptr;
}

// The length is the returned count, not the distance to a NUL, so a NUL written into the text
// would show in the comparison. The buffer is four bytes larger than the capacity the function is
// told.
std::string encoded(std::vector<uint32_t> values, int32_t capacity = 16) {
    std::vector<char> buffer(static_cast<size_t>(capacity) + 4, 0);
    const int32_t count = QdPdfUTF162UTF8(values.data(), static_cast<int32_t>(values.size()), buffer.data(), capacity);
    return std::string(buffer.data(), static_cast<size_t>(count));
}

// The repair can leave the text shorter and ended by a NUL, while text.size() stays as it was.
// Going through c_str() cuts the result at that NUL.
std::string cleaned(std::string text) {
    FixUnusualUTF8Text(text.data());
    return text.c_str();
}

TEST(FixUnusualUnicodeMapTest, FoldsKnownSequencesAndReplacesInvalidSingles) {
    // `expected` is the whole array, not just its first expectedCount values, so it also pins what
    // stays behind the new end: {2D, AD, 2010} becomes the single value 2010, with AD and 2010
    // still after it.
    const struct {
        std::vector<uint32_t> values;
        std::vector<uint32_t> expected;
        int32_t expectedCount;
    } cases[] = {
        {{0x2D, 0xAD, 0x2010}, {0x2010, 0xAD, 0x2010}, 1},
        {{0x09, 0x0D, 0x20, 0xA0}, {0x20, 0x0D, 0x20, 0xA0}, 1},
        {{0x2D, 0xAD}, {0x2D, 0xAD}, 2},
        {{0x2D, 0xAD, 0x2011}, {0x2D, 0xAD, 0x2011}, 3},
        {{0xDC00}, {0xFFFD}, 1},
        {{0xD800}, {0xFFFD}, 1},
        {{0x0000}, {0xFFFD}, 1},
        {{0xFFFF}, {0xFFFD}, 1},
        {{0x41}, {0x41}, 1},
        {{0xD800, 0xDC00}, {0xD800, 0xDC00}, 2},
    };
    for (const auto& testCase : cases) {
        std::vector<uint32_t> values = testCase.values;
        int32_t count = static_cast<int32_t>(values.size());
        FixUnusualUnicodeMap(values.data(), &count);
        EXPECT_EQ(count, testCase.expectedCount) << testCase.values[0];
        EXPECT_EQ(values, testCase.expected) << testCase.values[0];
    }
}

TEST(QdPdfUTF162UTF8Test, EncodesAndDropsWhatIsNotText) {
    // Unwanted values have two effects. FFF0 is left out and its neighbours stay, giving "AB",
    // while an unpaired high surrogate or 110000 empties the whole text, even after a good "A".
    // The radical 2F08 is dropped beside the ideograph 4EBA but kept alone, and FEFF is dropped at
    // the start but kept after "A".
    const struct {
        std::vector<uint32_t> values;
        std::string expected;
    } cases[] = {
        {{0x41}, "A"},
        {{0x4E2D}, "\xE4\xB8\xAD"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0x1F600}, "\xF0\x9F\x98\x80"},
        {{0xD83D}, ""},
        {{0xD83D, 0x41}, ""},
        {{0x41, 0xD83D}, ""},
        {{0xFFFD}, ""},
        {{0x41, 0xFFF0, 0x42}, "AB"},
        {{0x2F08, 0x4EBA}, "\xE4\xBA\xBA"},
        {{0x2F08}, "\xE2\xBC\x88"},
        {{0xF900, 0xFE30, 0x2E80, 0x41}, "A"},
        {{0xFEFF, 0x41}, "A"},
        {{0x41, 0xFEFF}, "A\xEF\xBB\xBF"},
        {{0x110000}, ""},
        {{0x41, 0x110000}, ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(encoded(testCase.values), testCase.expected) << testCase.values[0];
    }
}

// Low surrogates are treated unlike high ones: a lone DC00 is skipped and its neighbours stay,
// whereas a lone D83D in the table above empties the text.
TEST(QdPdfUTF162UTF8Test, LoneLowSurrogatesAndNulProduceNothing) {
    EXPECT_EQ(encoded({0x41, 0xDC00, 0x42}), "AB");
    EXPECT_EQ(encoded({0xDC00}), "");
    // A NUL would end the text and lose the "B".
    EXPECT_EQ(encoded({0x41, 0x00, 0x42}), "AB");
}

// Cut to 16 bits, 0x22F00 would be 0x2F00 and would be taken for a radical, to be dropped beside
// U+4EBA as 2F08 is above.
TEST(QdPdfUTF162UTF8Test, OnlyBmpValuesCountAsCJKCompanions) {
    // U+22F00 is a CJK Extension B ideograph, not a Kangxi radical.
    EXPECT_EQ(encoded({0x22F00, 0x4EBA}), "\xF0\xA2\xBC\x80\xE4\xBA\xBA");
}

TEST(QdPdfUTF162UTF8Test, TextBeyondTheCapacityGivesNothing) {
    // Six characters of three bytes need 18 bytes. A capacity of 16 gives nothing rather than the
    // five characters that would fit, and exactly 18 is enough, so the capacity need not include
    // room for a terminator.
    const std::vector<uint32_t> six(6, 0x4E2D);
    EXPECT_EQ(encoded(six, 16), "");
    EXPECT_EQ(encoded(six, 18).size(), 18u);
    EXPECT_EQ(encoded({0x41, 0x42}, 1), "");
}

// Each call spoils one argument and keeps the others valid, so each check is tested by itself.
TEST(QdPdfUTF162UTF8Test, BadArgumentsGiveZero) {
    const uint32_t values[] = {0x41};
    char buffer[8] = {};
    EXPECT_EQ(QdPdfUTF162UTF8(nullptr, 1, buffer, 8), 0);
    EXPECT_EQ(QdPdfUTF162UTF8(values, -1, buffer, 8), 0);
    EXPECT_EQ(QdPdfUTF162UTF8(values, 0, buffer, 8), 0);
    EXPECT_EQ(QdPdfUTF162UTF8(values, 1, nullptr, 8), 0);
    EXPECT_EQ(QdPdfUTF162UTF8(values, 1, buffer, 0), 0);
}

TEST(FixUnusualUTF8TextTest, BlanksControlsAndKeepsWellFormedSequences) {
    // Some literals are split because a hex escape takes in all hex digits that follow it: "\xE4A"
    // would be one escape, not the byte E4 and an "A". Tab, CR and LF become spaces, whereas the
    // control byte 01 is removed.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"A\tB\x01"
         "C",
         "A BC"},
        {"\r\n", "  "},
        {"\xE4"
         "A",
         "A"},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\x7F", "\x7F"},
        // Stray and cut-short bytes go; the text stays well-formed.
        {"\x80"
         "A\xBF",
         "A"},
        {"A\xFF\xF8", "A"},
        {"A\xE4\xB8", "A"},
        {"\xC0\x80"
         "B",
         "B"},
        {"\xE0\x80\x80", ""},
        {"\xED\xA0\x80", ""},
        {"\xF4\x90\x80\x80", ""},
        {"\xF5\x80\x80\x80", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(cleaned(testCase.text), testCase.expected) << testCase.text;
    }
}

TEST(FixUnusualUTF8TextTest, AnyBytesComeOutWellFormed) {
    // The fixed seed repeats the same texts on each run with the same library, so the round number
    // in a failure message is enough to find the text again.
    std::mt19937 random(7);
    // Starts at 1 because a 0 byte would end the text early.
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<size_t>(length(random)), ' ');
        for (char& c : text) c = static_cast<char>(byte(random));
        const std::string result = cleaned(text);
        ASSERT_TRUE(isWellFormedUTF8(result)) << round;
        // The repair writes into the buffer it reads from, so the text must not grow.
        ASSERT_LE(result.size(), text.size());
    }
}

TEST(QdPdfDecodedTextToUTF8Test, EveryValueGivesWellFormedTextOrNothing) {
    // Takes each value up to 0xFFFF, where the special cases lie, and above that about 16,600
    // samples, 0x3F apart, to keep the test short.
    for (uint32_t value = 0; value <= 0x110000; value += value < 0x10000 ? 1 : 0x3F) {
        // Each value stands alone, after a letter and before DC00. With the last, D800 to DBFF
        // form a valid pair, while other values are followed by a lone low surrogate.
        for (const std::vector<uint32_t>& values : {std::vector<uint32_t>{value}, {0x41, value}, {value, 0xDC00}}) {
            const auto text = QdPdfDecodedTextToUTF8(values.data(), static_cast<int32_t>(values.size()));
            if (text) {
                ASSERT_TRUE(isWellFormedUTF8(*text)) << value;
            }
        }
    }
}

TEST(QdPdfDecodedTextToUTF8Test, KeepsCharactersOfAnyLength) {
    // Eight characters of four bytes make 32 bytes, twice the capacity that encoded() uses by
    // default.
    const std::vector<uint32_t> eight(8, 0x1F600);
    const auto longText = QdPdfDecodedTextToUTF8(eight.data(), 8);
    ASSERT_TRUE(longText);
    EXPECT_EQ(longText->size(), 32u);

    const std::vector<uint32_t> six(6, 0x4E2D);
    std::string sixTimes;
    for (int i = 0; i < 6; ++i) sixTimes += "\xE4\xB8\xAD";
    EXPECT_EQ(QdPdfDecodedTextToUTF8(six.data(), 6), sixTimes);
}

TEST(QdPdfDecodedTextToUTF8Test, DropsWhatTheScannerDrops) {
    const uint32_t replacement[] = {0xFFFD};
    const uint32_t loneHigh[] = {0xD800};
    const uint32_t hyphens[] = {0x2D, 0xAD, 0x2010};
    const uint32_t control[] = {0x01};
    // Having no text and having empty text are different answers: these three calls give a false
    // result, while the control character at the end gives a result that holds "".
    EXPECT_FALSE(QdPdfDecodedTextToUTF8(replacement, 1));
    EXPECT_FALSE(QdPdfDecodedTextToUTF8(loneHigh, 1));
    EXPECT_FALSE(QdPdfDecodedTextToUTF8(hyphens, 0));
    EXPECT_EQ(QdPdfDecodedTextToUTF8(hyphens, 3), "\xE2\x80\x90");
    // A control character stays a character, with empty text.
    EXPECT_EQ(QdPdfDecodedTextToUTF8(control, 1), "");
}

}  // namespace

}  // namespace decoded_text_repair_test
