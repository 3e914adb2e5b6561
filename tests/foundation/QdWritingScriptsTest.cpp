/*
 * Checks how characters are classed by whether their script separates words with blanks, first
 * singly and then for whole texts. Decoding the first code point is tested between the two,
 * including what broken UTF-8 yields.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "foundation/QdWritingScripts.h"

namespace qd_writing_scripts_test {

namespace {

TEST(WritingScriptsTest, ScriptsWithoutBlanksAreTheEastAndSouthEastAsianOnes) {
    // Ideographic punctuation and fullwidth Latin letters count as written without blanks, and so
    // does a character beyond the 16-bit range, but an emoji does not.
    struct {
        char32_t character;
        bool withoutBlanks;
    } cases[] = {
        {U'中', true}, {U'あ', true}, {U'カ', true}, {U'한', true},   {U'ก', true},     {U'ក', true},
        {U'。', true}, {U'Ａ', true}, {U'a', false}, {U'ä', false},   {U'Ж', false},    {U'λ', false},
        {U'א', false}, {U'ع', false}, {U' ', false}, {0x20B9F, true}, {0x1F600, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWrittenWithoutBlanks(c.character), c.withoutBlanks) << static_cast<uint32_t>(c.character);
    }
}

TEST(WritingScriptsTest, FirstCodePointDecodesOneCharacterAndRefusesBrokenOnes) {
    // A broken sequence has length 1 even when two of its bytes belong together, so a loop can
    // step on and still make progress. Length 0 is returned for empty text.
    struct {
        std::string_view text;
        char32_t expected;
        size_t length;
    } cases[] = {
        {"", 0, 0},
        {"abc", U'a', 1},
        {"äb", U'ä', 2},
        {"中文", U'中', 3},
        {"\xF0\xA0\xAE\x9F", 0x20B9F, 4},
        {"\xE4\xB8", 0xFFFD, 1},
        {"\x80x", 0xFFFD, 1},
        {"\xE4x\xAD", 0xFFFD, 1},
    };
    for (const auto& c : cases) {
        // The start value of 99 shows up if the function leaves the length unset.
        size_t length = 99;
        EXPECT_EQ(firstCodePoint(c.text, &length), c.expected) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(WritingScriptsTest, MostlyWithoutBlanksCountsCharactersNotBytes) {
    // One such character in three is enough, one in four is not. Cyrillic and Greek letters take
    // two bytes each, so a test by byte count could misjudge them.
    struct {
        std::string_view text;
        bool mostly;
    } cases[] = {
        {"中文", true},    {"ab中", true},      {"abc中", false},
        {"Привет", false}, {"Καλημέρα", false}, {"Größenänderung", false},
        {"", false},       {"\xE4\xB8", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isMostlyWrittenWithoutBlanks(c.text), c.mostly) << c.text;
}

}  // namespace

}  // namespace qd_writing_scripts_test
