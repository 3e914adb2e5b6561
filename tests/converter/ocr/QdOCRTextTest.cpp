/*
 * Checks three helpers that work on recognized text: whether it holds CJK characters, whether its
 * words are set apart by blanks, and which font stands in when recognition named none. The first
 * two take UTF-8 C strings, so the cases are given as code points and encoded by utf8Of. The font
 * cases build a block with wordIn and also look at its fontName afterwards, because some answers
 * are stored there and others are not.
 */
#include "converter/ocr/QdOCRText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "converter/ocr/QdOCRRecognizedBlock.h"
#include "foundation/QdRef.h"

namespace qd_ocr_text_test {

namespace {

// Encodes by the size classes of UTF-8, six bits to each following byte: 0x4E00 gives E4 B8 80.
// The value is not checked, so a surrogate or anything above 0x10FFFF would give invalid UTF-8.
std::string utf8Of(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The language is copied without a length check, so it must fit recognitionLanguage together with
// its terminator.
QdRef<QdOCRRecognizedBlock> wordIn(const char* language, bool monospace, bool serif) {
    auto block = QdRef<QdOCRRecognizedBlock>::adopt(
        new QdOCRRecognizedBlock(90, kOCRBlockText, "x", 3, {0, 0, 10, 10}, 100, 100));
    strcpy(block->recognitionLanguage, language);
    block->isMonospace = monospace;
    block->isSerif = serif;
    return block;
}

}  // namespace

TEST(QdOCRText, ContainsCJKAtTheBoundsOfEachRange) {
    // Bounds are paired with their neighbours outside: 0x4DBF is in, 0x4DC0 and 0x4DFF are out,
    // 0x4E00 is in again, so one range from 0x3400 to 0x9FFF would fail.
    const struct {
        uint32_t codePoint;
        bool cjk;
    } cases[] = {
        {0x33FF, false},  {0x3400, true},  {0x4DBF, true},  {0x4DC0, false},  {0x4DFF, false}, {0x4E00, true},
        {0x9FFF, true},   {0xA000, false}, {0x303F, false}, {0x3040, true},   {0x309F, true},  {0x30A0, true},
        {0x30FF, true},   {0x3100, false}, {0xABFF, false}, {0xAC00, true},   {0xD7AF, true},  {0xD7B0, false},
        {0x1FFFF, false}, {0x20000, true}, {0x2FFFF, true}, {0x30000, false}, {0x41, false},   {0x430, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containsCJK(("ab " + utf8Of(c.codePoint) + " cd").c_str()), c.cjk) << std::hex << c.codePoint;
    }
    EXPECT_FALSE(containsCJK(nullptr));
    EXPECT_FALSE(containsCJK(""));
}

TEST(QdOCRText, StrayBytesAreSkippedAndACutSequenceEndsTheText) {
    const std::string han = utf8Of(0x4E00);
    // Continuation bytes and bytes that start no sequence are passed over.
    EXPECT_TRUE(containsCJK(("\x80\xBF\xF8\xFF" + han).c_str()));
    // A cut sequence is not read as a character.
    EXPECT_FALSE(containsCJK(("abc" + han.substr(0, 2)).c_str()));
    EXPECT_FALSE(containsCJK(utf8Of(0x20000).substr(0, 3).c_str()));
    // The lone lead byte D0 leaves no character, so the answer is that of an empty text.
    EXPECT_FALSE(needsWordSpaces(utf8Of(0x0430).substr(0, 1).c_str()));
    EXPECT_TRUE(needsWordSpaces(("abc" + han.substr(0, 1)).c_str()));
}

TEST(QdOCRText, NeedsWordSpacesByScript) {
    const std::string han = utf8Of(0x6F22) + utf8Of(0x5B57);
    const std::string kana = utf8Of(0x304B) + utf8Of(0x306A);
    // Letters beside Han ask for blanks only if the text already has a blank or tab, while kana
    // with a blank still does not. Hangul asks for them even next to Han, although containsCJK
    // counts its syllables as CJK.
    const struct {
        std::string text;
        bool spaces;
    } cases[] = {
        {"", false},
        {"word", true},
        {"123", false},
        {"12.5%, (3)", false},
        {han, false},
        {kana, false},
        {han + "abc", false},
        {han + " abc", true},
        {han + "\tabc", true},
        {kana + " " + kana, false},
        {utf8Of(0x043C) + utf8Of(0x0438) + utf8Of(0x0440), true},
        {han + utf8Of(0x043C), false},
        {utf8Of(0xD55C) + utf8Of(0xAE00), true},
        {utf8Of(0x1100), true},
        {utf8Of(0x3131), true},
        {utf8Of(0xAC00) + han, true},
    };
    for (const auto& c : cases) EXPECT_EQ(needsWordSpaces(c.text.c_str()), c.spaces) << c.text;
    EXPECT_FALSE(needsWordSpaces(nullptr));
}

TEST(QdOCRText, DefaultFontNameByLanguageAndClass) {
    // A font the engine named is kept.
    auto named = wordIn("chi_sim", false, true);
    // Without this name the same block would answer SimSun, as the next case shows.
    strcpy(named->fontName, "Garamond");
    EXPECT_STREQ(defaultFontName(named.get()), "Garamond");

    // A language of the table answers without touching the block.
    auto chinese = wordIn("chi_sim", false, true);
    EXPECT_STREQ(defaultFontName(chinese.get()), "SimSun");
    EXPECT_STREQ(chinese->fontName, "");
    // Both class flags are set here, and the monospaced font is the answer.
    auto german = wordIn("deu", true, true);
    EXPECT_STREQ(defaultFontName(german.get()), "Courier New");
    EXPECT_STREQ(german->fontName, "");
    EXPECT_STREQ(defaultFontName(wordIn("deu", false, false).get()), "Helvetica");
    EXPECT_STREQ(defaultFontName(wordIn("eng+jpn", false, false).get()), "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(defaultFontName(wordIn("chi_tra", false, false).get()), "MicrosoftYaHei");

    // Any other language takes the English font of its class and keeps it.
    auto spanish = wordIn("spa", false, true);
    EXPECT_STREQ(defaultFontName(spanish.get()), "Times");
    // Once stored, the name counts as a named font, so a later call would return it as it stands.
    EXPECT_STREQ(spanish->fontName, "Times");
    EXPECT_STREQ(defaultFontName(wordIn("", false, false).get()), "Arial");
    EXPECT_STREQ(defaultFontName(wordIn("eng", true, false).get()), "Courier New");
}

}  // namespace qd_ocr_text_test
