/*
 * Checks the free functions for UTF-8 and UTF-16 conversion, cutting, file names, searching,
 * indenting and escaping, largely through tables of input and expected output. The converters come
 * in two kinds: Utf8ToWide refuses ill-formed text with null, while utf16FromUtf8 and
 * utf8FromUtf16 replace the bad parts and carry on. Results returned as raw pointers to new text
 * are released with free, which the tests leave to unique_ptr.
 */
#include "foundation/QdTextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace qd_text_utils_test {

namespace {

using WideBlock = std::unique_ptr<char16_t, decltype(&free)>;

// A heap copy of exactly the text's bytes and its terminator, so that the
// address sanitizer sees any read past the end.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// Converts from an exact-size copy, so a decoder that trusts a lead byte and runs over the
// terminator is caught. A null result is held as an empty WideBlock.
WideBlock toWide(const std::string& text) {
    auto copy = exactCopy(text);
    return WideBlock(Utf8ToWide(copy.get()), &free);
}

std::string safeName(const char* path, size_t size) {
    // The spare bytes and the "#" filling expose a missing terminator: the returned text would
    // then run on into "#" characters and fail the comparison.
    std::string buffer(size + 4, '#');
    safeFileNameFromPath(path, buffer.data(), size);
    return buffer.c_str();
}

}  // namespace

TEST(CheckUTF8, FlagsAsciiAndCompleteSequences) {
    struct Case {
        const char* text;
        uint16_t expected;
    };
    // The low byte says that the sequences are complete, the high byte that the text is also plain
    // ASCII. Complete accented text thus gives 0x0001 and a cut sequence 0x0000. Five-byte and
    // six-byte forms pass here, though Utf8ToWide rejects the five-byte form.
    const Case cases[] = {
        {"", 0x0101},
        {nullptr, 0x0101},
        {"plain text", 0x0101},
        {"caf\xC3\xA9", 0x0001},
        {"\xC3", 0x0000},
        {"\x80", 0x0000},
        {"\xC3"
         "A",
         0x0000},
        {"\xE2\x82", 0x0000},
        {"\xF0\x9F\x98\x80", 0x0001},
        {"\xF8\x80\x80\x80\x80", 0x0001},
        {"\xFC\x80\x80\x80\x80\x80", 0x0001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkUTF8(c.text), c.expected) << (c.text ? c.text : "(null)");
    }
}

TEST(Utf8ToWide, ConvertsEverySequenceLength) {
    WideBlock wide = toWide("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::u16string(wide.get()), u"A\u00E9\u20AC\U0001F600");
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00. The text is thus five units long with the terminator at index 5.
    EXPECT_EQ(wide.get()[3], char16_t(0xD83D));
    EXPECT_EQ(wide.get()[4], char16_t(0xDE00));
    EXPECT_EQ(wide.get()[5], u'\0');

    // Empty text gives a block holding just the terminator, so here null does mean failure or null
    // input.
    WideBlock empty = toWide("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.get()[0], u'\0');
    EXPECT_EQ(Utf8ToWide(nullptr), nullptr);
}

TEST(Utf8ToWide, AnswersNullForIllFormedText) {
    // One bad sequence rejects the whole text; the valid "ab" in front of it is not returned on
    // its own.
    const char* cases[] = {
        "\x80",                  // continuation byte without a lead
        "\xF8\x88\x80\x80\x80",  // five-byte form
        "\xFF",
        "ab\xC3",  // cut short by the end of the text
        "ab\xE2\x82",
        "ab\xF0\x9F\x98",
        "\xC3"
        "A",         // lead followed by ASCII
        "\xC0\xAF",  // overlong "/"
        "\xE0\x80\xAF",
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
    };
    for (const char* text : cases) {
        EXPECT_FALSE(toWide(text)) << text;
    }
}

TEST(Utf16FromUtf8, ReplacesEachMaximalInvalidPart) {
    struct Case {
        std::string text;
        std::u16string expected;
    };
    // A cut but so far valid start such as E2 82 is replaced as one unit. C0 can start nothing, ED
    // may not be followed by A0, nor F4 by 90, so there each byte gets its own U+FFFD: two, three
    // and four of them.
    const Case cases[] = {
        {"a\xC3\xA9\xF0\x9F\x98\x80", u"a\u00E9\U0001F600"},
        {"a\xC3", u"a\uFFFD"},
        {"\xE2\x82"
         "A",
         u"\uFFFDA"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\x80x", u"\uFFFDx"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        auto copy = exactCopy(c.text);
        EXPECT_EQ(utf16FromUtf8(copy.get(), c.text.size()), c.expected) << c.text;
    }
}

TEST(Utf16FromUtf8, StaysWithinTheGivenLength) {
    const char euro[] = "\xE2\x82\xAC";
    // The third byte exists but lies outside the given length, so it must not complete the
    // character.
    EXPECT_EQ(utf16FromUtf8(euro, 2), u"\uFFFD");
    EXPECT_EQ(utf16FromUtf8(euro), u"\u20AC");
    EXPECT_EQ(utf16FromUtf8(nullptr, 5), u"");
    EXPECT_EQ(utf16FromUtf8(nullptr), u"");
}

TEST(Utf8FromUtf16, JoinsPairsAndReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string text;
        std::string expected;
    };
    // Order matters for surrogates: a low one before a high one is no pair, so both are replaced.
    const Case cases[] = {
        {u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8FromUtf16(c.text.data(), c.text.size()), c.expected);
        EXPECT_EQ(utf8FromUtf16(c.text.c_str()), c.expected);
    }
    EXPECT_EQ(utf8FromUtf16(nullptr), "");
    EXPECT_EQ(wideLength(nullptr), 0u);
    EXPECT_EQ(wideLength(u"abc"), 3u);
}

// A cut never ends inside a character: "é" is two bytes, "€" three.
TEST(Utf8Prefix, CutsBeforeACharacterThatDoesNotFit) {
    struct Case {
        std::string text;
        size_t limit;
        std::string prefix;
    };
    // The limit counts bytes. Of two three-byte characters, a limit of 5 keeps the first and drops
    // the two bytes left over.
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\xC3\xA9", 2, "a"},
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
        {"\xE2\x82\xAC", 2, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Prefix(c.text, c.limit), c.prefix) << c.limit;
        EXPECT_EQ(utf8PrefixLength(c.text.data(), c.text.size(), c.limit), c.prefix.size()) << c.limit;
    }
}

TEST(SafeFileNameFromPath, KeepsTheLastComponentsSafeBytes) {
    struct Case {
        const char* path;
        size_t size;
        const char* expected;
    };
    // Both slashes separate components, and unsafe bytes turn into "_". If nothing but underscores
    // remains, "invalid_name" is used. The size includes the terminator: 5 leaves four bytes, so
    // after "ab" a three-byte character does not fit and the name ends there, without taking the
    // "z" behind it.
    const Case cases[] = {
        {"C:\\dir\\a b?.png", 64, "a_b_.png"},
        {"C:\\dir\\", 64, "invalid_name"},
        {"/dir/???", 64, "invalid_name"},
        {"/dir/___", 64, "invalid_name"},
        {"/x/\xE6\x97\xA5\xE6\x9C\xAC.png", 64, "\xE6\x97\xA5\xE6\x9C\xAC.png"},
        {"dir/file:name*\"<>|.txt", 64, "file_name_____.txt"},
        {"mixed\\dir/last-part_1.txt", 64, "last-part_1.txt"},
        {"abcdefg", 5, "abcd"},
        {"ab\xE6\x97\xA5z", 5, "ab"},
        {"", 6, "inval"},
        {nullptr, 8, ""},
        {"\xC3"
         "a",
         64, "_a"},           // a lead byte that starts no sequence
        {"a\xC3", 64, "a_"},  // a sequence cut short by the end
        {"\xC3\"", 64, "invalid_name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safeName(c.path, c.size), c.expected) << (c.path ? c.path : "(null)");
    }
}

TEST(SafeFileNameFromPath, WritesNothingWithoutRoom) {
    char buffer[4] = "xyz";
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched. The
    // null buffer must not be written to either, whatever size is claimed.
    safeFileNameFromPath("name", buffer, 0);
    EXPECT_STREQ(buffer, "xyz");
    safeFileNameFromPath("name", nullptr, 16);
}

TEST(FindStringIgnoringCase, FindsTheFirstPlace) {
    const char* haystack = "Hello World, hello world";
    EXPECT_EQ(findStringIgnoringCase(haystack, "WORLD"), haystack + 6);
    EXPECT_EQ(findStringIgnoringCase(haystack, "LD, H"), haystack + 9);
    // An empty search text matches at the start, whereas a null on either side finds nothing.
    EXPECT_EQ(findStringIgnoringCase(haystack, ""), haystack);
    EXPECT_EQ(findStringIgnoringCase(haystack, "worlds"), nullptr);
    EXPECT_EQ(findStringIgnoringCase("", "a"), nullptr);
    EXPECT_EQ(findStringIgnoringCase(nullptr, "a"), nullptr);
    EXPECT_EQ(findStringIgnoringCase(haystack, nullptr), nullptr);
}

TEST(IndentString, FourSpacesPerLevel) {
    struct Case {
        int32_t level;
        const char* expected;
    };
    // Negative levels count as zero and give an allocated empty text, not null.
    const Case cases[] = {{-3, ""}, {0, ""}, {1, "    "}, {2, "        "}};
    for (const Case& c : cases) {
        std::unique_ptr<char, decltype(&free)> text(indentString(c.level), &free);
        EXPECT_STREQ(text.get(), c.expected) << c.level;
    }
}

TEST(IndentStringDeathTest, AbsurdLevelEndsTheProcess) {
    // The threadsafe style runs the test binary anew for the child instead of continuing from a
    // bare fork. At four spaces a level, INT32_MAX needs 8589934588 bytes, more than int32_t can
    // hold.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(indentString(INT32_MAX), testing::ExitedWithCode(1), "Bogus memory allocation size");
}

TEST(EscapedLineFieldTest, KeepsTheTextToOneFieldOfOneLine) {
    // The backslash is doubled so that the result stays unambiguous: a real tab becomes \t, while
    // a typed backslash and "t" become \\t.
    const std::pair<std::u16string, std::string> cases[] = {
        {u"plain", "plain"}, {u"a\tb\r\nc", "a\\tb\\r\\nc"}, {u"back\\slash", "back\\\\slash"}, {u"Grüße", "Grüße"},
        {u"", ""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(escapedLineField(text), field) << field;
}

}  // namespace qd_text_utils_test
