/*
 * Runs a table of characters through characterShaping and compares the class returned for each.
 * Letters and signs of joining or clustering scripts are expected as Shaped, general combining
 * marks and joiners as Attached, and the remaining characters as Added.
 */
#include <gtest/gtest.h>

#include "platform/ShapedScripts.h"

namespace shaped_scripts_test {

namespace {

// The text in what is printed only when a row fails, to tell which character it was.
struct Case {
    char32_t character;
    CharacterShaping shaping;
    const char* what;
};

TEST(ShapedScriptsTest, JoiningAndClusteringScriptsShapeOthersAddAdvances) {
    // Belonging to a shaped script outweighs being a mark: Arabic fatha and Hebrew qamats are
    // Shaped, while the combining acute is Attached. Several rows sit at or near the ends of
    // blocks, so a range that is off by one shows up. U+FEFF is the last code point of the block
    // that holds the Arabic lam form, yet it must be Added. The rows above U+FFFF need the full
    // width of char32_t.
    const Case cases[] = {
        {U'\u0628', CharacterShaping::Shaped, "Arabic beh"},
        {U'\u064E', CharacterShaping::Shaped, "Arabic fatha"},
        {U'\u0600', CharacterShaping::Shaped, "first of the Arabic block"},
        {U'\u0712', CharacterShaping::Shaped, "Syriac beth"},
        {U'\u0784', CharacterShaping::Shaped, "Thaana baa"},
        {U'\u07CA', CharacterShaping::Shaped, "N'Ko a"},
        {U'\u08FF', CharacterShaping::Shaped, "last of Arabic Extended-A"},
        {U'\u05B8', CharacterShaping::Shaped, "Hebrew qamats"},
        {U'\u0915', CharacterShaping::Shaped, "Devanagari ka"},
        {U'\u0D15', CharacterShaping::Shaped, "Malayalam ka"},
        {U'\u0E34', CharacterShaping::Shaped, "Thai sara i"},
        {U'\u0EB4', CharacterShaping::Shaped, "Lao vowel sign i"},
        {U'\u1000', CharacterShaping::Shaped, "Myanmar ka"},
        {U'\u1780', CharacterShaping::Shaped, "Khmer ka"},
        {U'\u1820', CharacterShaping::Shaped, "Mongolian a"},
        {U'\uFEDF', CharacterShaping::Shaped, "Arabic lam initial form"},
        {U'\U00011013', CharacterShaping::Shaped, "Brahmi ka"},
        {U'\U0001E900', CharacterShaping::Shaped, "Adlam alif"},
        {U'\u0301', CharacterShaping::Attached, "combining acute"},
        {U'\u200C', CharacterShaping::Attached, "zero width non-joiner"},
        {U'\u200D', CharacterShaping::Attached, "zero width joiner"},
        {U'\uFE0F', CharacterShaping::Attached, "variation selector"},
        {U'A', CharacterShaping::Added, "Latin"},
        {U' ', CharacterShaping::Added, "space"},
        {U'\u00E9', CharacterShaping::Added, "precomposed Latin"},
        {U'\u03A9', CharacterShaping::Added, "Greek"},
        {U'\u0416', CharacterShaping::Added, "Cyrillic"},
        {U'\u058A', CharacterShaping::Added, "Armenian hyphen, just before Hebrew"},
        {U'\u1100', CharacterShaping::Added, "Hangul jamo, just after Myanmar"},
        {U'\u4E2D', CharacterShaping::Added, "CJK ideograph"},
        {U'\uAC00', CharacterShaping::Added, "Hangul syllable"},
        {U'\uFEFF', CharacterShaping::Added, "byte order mark"},
        {U'\U0001F600', CharacterShaping::Added, "emoji"},
    };
    // EXPECT_EQ carries on after a failure, so one run reports all wrong rows.
    for (const Case& test : cases) EXPECT_EQ(characterShaping(test.character), test.shaping) << test.what;
}

}  // namespace

}  // namespace shaped_scripts_test
