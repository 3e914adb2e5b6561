/*
 * Pins the behaviour of a byte string class that carries its own length: building, growing,
 * editing, comparing, searching and expanding placeholders. Results are copied into std::string by
 * two helpers, so that embedded NUL bytes take part in the comparison. Much of the checking is at
 * the edges, where positions out of range, null pointers and malformed patterns must give an
 * empty, unchanged or shortened string and not fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pdf/reader/PdfByteString.h"

namespace pdf_byte_string_test {

namespace {

// The length is passed on explicitly; building from data() alone would stop at the first NUL.
std::string text(const PdfByteString& string) {
    return std::string(string.data(), static_cast<size_t>(string.length()));
}

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    return text(PdfByteString::format(pattern, args...));
}

TEST(PdfByteStringTest, HoldsAnyBytesFollowedByNul) {
    PdfByteString string("ab", 2);
    // Two bytes, then one NUL, two letters and one high byte make 6. The NUL in the middle counts
    // as content, and a further one follows the last byte.
    string.appendChar('\0').appendCString("cd").appendBytes("\xff", 1);
    EXPECT_EQ(string.length(), 6);
    EXPECT_EQ(text(string), std::string("ab\0cd\xff", 6));
    EXPECT_EQ(string.data()[6], '\0');

    PdfByteString empty;
    EXPECT_EQ(empty.length(), 0);
    EXPECT_STREQ(empty.data(), "");
    // A null pointer and a negative length both give an empty string.
    EXPECT_EQ(PdfByteString(nullptr).length(), 0);
    EXPECT_EQ(PdfByteString("x", -3).length(), 0);
}

TEST(PdfByteStringTest, GrowsAndShrinksAcrossBlockSizes) {
    PdfByteString string;
    for (int i = 0; i < 3'000'000; ++i) string.appendChar(static_cast<char>('a' + i % 26));
    EXPECT_EQ(string.length(), 3'000'000);
    EXPECT_EQ(string.byteAt(2'999'999), 'a' + 2'999'999 % 26);
    // Keeps the first 10 and the last 10 bytes. The tail starts at 2,999,990, and 2,999,990 % 26
    // is 6, so it begins with g and runs to p.
    string.deleteRange(10, 2'999'980);
    EXPECT_EQ(text(string), "abcdefghijghijklmnop");
    string.clear();
    EXPECT_EQ(string.length(), 0);
    EXPECT_STREQ(string.data(), "");
}

TEST(PdfByteStringTest, SubstringsAreCutToTheSource) {
    const PdfByteString source("abcdef");
    struct Case {
        int start, count;
        const char* expected;
    };
    // The count is cut to what is left, so 10 bytes from position 4 give "ef". A start at or past
    // the end, a negative start or a negative count gives nothing.
    for (const Case& c :
         {Case{1, 3, "bcd"}, Case{4, 10, "ef"}, Case{6, 2, ""}, Case{7, 1, ""}, Case{-1, 2, ""}, Case{2, -1, ""}}) {
        EXPECT_EQ(text(PdfByteString(source, c.start, c.count)), c.expected) << c.start << "," << c.count;
    }
}

TEST(PdfByteStringTest, InsertsAndDeletesInsideTheString) {
    PdfByteString string("ace");
    // The steps give "abce", "abcde" and ">abcde"; each position refers to the string as the
    // previous call left it.
    string.insertChar(1, 'b').insertCString(3, "d").insertString(0, PdfByteString(">"));
    EXPECT_EQ(text(string), ">abcde");
    // The string is inserted into itself, so its old content must survive the shifting of the
    // tail: ">ab", then the whole ">abcde", then "cde".
    string.insertString(3, string);
    EXPECT_EQ(text(string), ">ab>abcdecde");
    // The first call removes "ab>" and leaves ">abcdecde". The next two change nothing because of
    // a negative start and a zero count. The last runs past the end and is cut there, removing
    // "de".
    string.deleteRange(1, 3).deleteRange(-1, 2).deleteRange(2, 0).deleteRange(7, 100);
    EXPECT_EQ(text(string), ">abcdec");
    string.insertChar(99, 'x');
    EXPECT_EQ(text(string), ">abcdec");
}

// The bytes 0xC4 and 0xE4 are a letter pair in Latin-1, so a conversion that followed such a
// locale would change them.
TEST(PdfByteStringTest, ChangesOnlyAsciiLetterCase) {
    PdfByteString string("aB\xc4\xe4-z");
    EXPECT_EQ(text(string.upperCase()), "AB\xc4\xe4-Z");
    EXPECT_EQ(text(string.lowerCase()), "ab\xc4\xe4-z");
}

TEST(PdfByteStringTest, ComparesAsSignedBytes) {
    EXPECT_LT(PdfByteString("abc").compareTo(PdfByteString("abd")), 0);
    EXPECT_EQ(PdfByteString("ab").compareTo(PdfByteString("abc")), -1);
    EXPECT_EQ(PdfByteString("abc").compareTo(PdfByteString("ab")), 1);
    EXPECT_EQ(PdfByteString("abc").compareToCString("abc"), 0);
    EXPECT_EQ(PdfByteString("abc").compareToCString(nullptr), 1);
    // 0x80 is negative as a signed byte.
    EXPECT_LT(PdfByteString("\x80").compareToCString("a"), 0);

    // The limit applies to the other text, not to this string: "abcdef" against the first two
    // bytes of "abcd" is longer and gives 1. Against all 8 bytes of "abcdefgh" it ends first and
    // gives -1. A null text or a limit of 0 counts as equal, unlike the null text given to
    // compareToCString above.
    const PdfByteString string("abcdef");
    EXPECT_EQ(string.compareToCStringN("abc", 3), 0);
    EXPECT_EQ(string.compareToCStringN("abx", 3), 'c' - 'x');
    EXPECT_EQ(string.compareToCStringN("abcdefgh", 8), -1);
    EXPECT_EQ(string.compareToCStringN("abcd", 2), 1);
    EXPECT_EQ(string.compareToCStringN(nullptr, 2), 0);
    EXPECT_EQ(string.compareToCStringN("zz", 0), 0);
}

// The result points into the string's own buffer, at the first match. An empty or null text is
// never a match, nor is one longer than the string.
TEST(PdfByteStringTest, FindsTextInsideTheBuffer) {
    const PdfByteString string("one two two");
    EXPECT_EQ(string.findCString("two"), string.data() + 4);
    EXPECT_EQ(string.findCString("three"), nullptr);
    EXPECT_EQ(string.findCString(""), nullptr);
    EXPECT_EQ(string.findCString(nullptr), nullptr);
    EXPECT_EQ(string.findCString("one two two!"), nullptr);
}

// The width includes the sign, and zero fill goes between sign and digits, so -5 in width 4 is
// "-005". A minus before the width aligns to the left. The smallest int and long long are included
// because their magnitude does not fit the signed type.
TEST(PdfByteStringTest, FormatsIntegersInEveryBase) {
    EXPECT_EQ(format("{0:d}", 255), "255");
    EXPECT_EQ(format("{0:x}", 255), "ff");
    EXPECT_EQ(format("{0:o}", 8), "10");
    EXPECT_EQ(format("{0:b}", 5), "101");
    EXPECT_EQ(format("{0:04x}", 10), "000a");
    EXPECT_EQ(format("{0:04d}", -5), "-005");
    EXPECT_EQ(format("{0:5d}|", 42), "   42|");
    EXPECT_EQ(format("{0:-5d}|", 42), "42   |");
    EXPECT_EQ(format("{0:d}", std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(format("{0:ud}", -1), "4294967295");
    EXPECT_EQ(format("{0:ld}", -7), "-7");
    EXPECT_EQ(format("{0:lld}", 1LL << 40), "1099511627776");
    EXPECT_EQ(format("{0:llx}", std::numeric_limits<long long>::min()), "-8000000000000000");
    EXPECT_EQ(format("{0:ullx}", ~0ULL), "ffffffffffffffff");
    EXPECT_EQ(format("{0:ulb}", 6u), "110");
}

// 0.125 is exact in binary and its tie rounds up, while 1.005 is stored slightly below that value
// and rounds down. The f form keeps the point even without decimals, as in "4.", and the g form
// drops trailing zeros. An infinite value with 300 decimals must still yield bounded text.
TEST(PdfByteStringTest, FormatsDoublesByRoundingThenTrimming) {
    EXPECT_EQ(format("{0:.2f}", 0.125), "0.13");
    EXPECT_EQ(format("{0:.2f}", 1.005), "1.00");
    EXPECT_EQ(format("{0:.2g}", 2.5), "2.5");
    EXPECT_EQ(format("{0:.2g}", 3.0), "3");
    EXPECT_EQ(format("{0:.0f}", 3.7), "4.");
    EXPECT_EQ(format("{0:.2f}", -0.001), "-0.00");
    EXPECT_EQ(format("{0:8.3f}", 3.14159), "   3.142");
    EXPECT_FALSE(format("{0:.2f}", std::nan("")).empty());
    EXPECT_LE(format("{0:.300f}", HUGE_VAL).size(), 65u);
}

// Texts are padded on the right by default and numbers on the left, so the minus sign has the
// opposite effect here. The t form takes a pointer to a byte string and keeps its NUL, and w turns
// its argument into that many spaces.
TEST(PdfByteStringTest, FormatsCharactersTextsAndSpaces) {
    const PdfByteString bytes("x\0y", 3);
    EXPECT_EQ(format("[{0:c}]", 'q'), "[q]");
    EXPECT_EQ(format("[{0:6s}]", "ab"), "[ab    ]");
    EXPECT_EQ(format("[{0:-6s}]", "ab"), "[    ab]");
    EXPECT_EQ(format("[{0:t}]", &bytes), std::string("[x\0y]", 5));
    EXPECT_EQ(format("[{0:s}]", static_cast<const char*>(nullptr)), "[]");
    EXPECT_EQ(format("[{0:w}]", 3), "[   ]");
    EXPECT_EQ(format("{{{0:d}}}", 1), "{1}");
    EXPECT_EQ(format("a}b"), "a}b");
}

TEST(PdfByteStringTest, ReusesFetchedArgumentsByIndex) {
    // An argument read once is kept, so index 0 can be printed again in another base.
    EXPECT_EQ(format("{0:d} {1:s} {0:x} {1:s}", 31, "k"), "31 k 1f k");
    // Reading a fetched double as a text answers nothing rather than bits.
    EXPECT_EQ(format("{0:.1f}{0:s}", 1.5), "1.5");
}

// What was expanded before the bad placeholder stays, and the rest of the pattern is dropped.
// Indexes must first appear in order without gaps: starting at 1, or going from 0 to 2, ends the
// expansion.
TEST(PdfByteStringTest, MalformedPlaceholderEndsTheExpansion) {
    EXPECT_EQ(format("a{1:d}b", 1, 2), "a");
    EXPECT_EQ(format("a{x}b"), "a");
    EXPECT_EQ(format("a{0d}b", 1), "a");
    EXPECT_EQ(format("a{0:q}b", 1), "a");
    EXPECT_EQ(format("a{0:d", 1), "a");
    EXPECT_EQ(format("{0:d}-{2:d}", 1, 2, 3), "1-");
    EXPECT_EQ(text(PdfByteString("keep").appendFormat(nullptr)), "keep");
}

// The width of 200 is met exactly, for a negative number and for one of 64 binary digits, and the
// sign still stands directly before the zeros.
TEST(PdfByteStringTest, ZeroFillStaysInsideTheConversionBuffer) {
    const std::string wide = format("{0:0200d}", -7);
    EXPECT_EQ(wide.size(), 200u);
    EXPECT_EQ(wide.back(), '7');
    EXPECT_NE(wide.find("-000"), std::string::npos);
    EXPECT_EQ(format("{0:0200ullb}", ~0ULL).size(), 200u);
}

}  // namespace

}  // namespace pdf_byte_string_test
