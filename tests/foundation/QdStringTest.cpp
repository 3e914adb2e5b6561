/*
 * Exercises the string class from construction through growth, formatting, conversion, file
 * reading and copying. Objects built with new and an init method belong to the caller and go into
 * a QdRef through adopt, while results of the static stringWith functions are autoreleased and
 * therefore need a pool scope that outlives their use. Most checks compare through textOf, which
 * ties the stored byte length to the bytes in the buffer. Negative lengths, null input and
 * malformed text are tested beside the ordinary cases, because each has a defined result.
 */
#include "foundation/QdString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CommaDecimalLocale.h"
#include "TestFiles.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"

namespace qd_string_test {

namespace {

using StringRef = QdRef<QdString>;

// Takes over the reference a new object already holds instead of adding one. Retaining here as
// well would leave the object alive after the QdRef is gone.
StringRef adopt(QdString* string) {
    return StringRef::adopt(string);
}

// Copies by the stored length, not up to the first NUL, so a wrong byteLength or a stray NUL
// inside the text makes the comparison fail.
std::string textOf(const QdString* string) {
    return std::string(string->UTF8String(), static_cast<size_t>(string->byteLength()));
}

}  // namespace

TEST(QdString, ConstructionDecidesWhetherThereIsABuffer) {
    // A string without a buffer still answers "" from UTF8String, so readers need no null check
    // there, but buffer() and copyUTF16String() do return null.
    StringRef plain = adopt(new QdString);
    EXPECT_EQ(plain->buffer(), nullptr);
    EXPECT_EQ(plain->byteLength(), 0);
    EXPECT_EQ(plain->length(), 0);
    EXPECT_EQ(plain->copyUTF16String(), nullptr);
    EXPECT_STREQ(plain->UTF8String(), "");

    // Zero bytes from a real pointer still create a buffer, while a null pointer creates none even
    // with a length of 3. A negative length means up to the terminator, and a larger one is only a
    // limit: 10 on "abc" stops after 3 bytes.
    StringRef none = adopt((new QdString)->initWithBytes(0, "abc"));
    ASSERT_NE(none->buffer(), nullptr);
    EXPECT_EQ(none->byteLength(), 0);
    EXPECT_EQ(adopt((new QdString)->initWithBytes(3, nullptr))->buffer(), nullptr);
    EXPECT_EQ(textOf(adopt((new QdString)->initWithBytes(-1, "abc")).get()), "abc");
    EXPECT_EQ(textOf(adopt((new QdString)->initWithBytes(10, "abc")).get()), "abc");
    EXPECT_EQ(textOf(adopt((new QdString)->initWithBytes(2, "abc")).get()), "ab");

    // The two ways to copy differ on empty input: initWithString drops the buffer its source has,
    // whereas initCopy makes one although its source has none.
    StringRef empty = adopt((new QdString)->initWithBytes(0, ""));
    EXPECT_EQ(adopt((new QdString)->initWithString(empty.get()))->buffer(), nullptr);
    EXPECT_EQ(adopt((new QdString)->initWithString(nullptr))->buffer(), nullptr);
    EXPECT_NE(adopt((new QdString)->initCopy(plain.get()))->buffer(), nullptr);

    QdAutoReleasePoolScope pool;
    // Null text yields an empty object, not a null pointer. Its retain count of 1 is the reference
    // the pool will release, so it must not be adopted.
    QdString* fromNull = QdString::stringWithUTF8String(nullptr);
    ASSERT_NE(fromNull, nullptr);
    EXPECT_EQ(fromNull->byteLength(), 0);
    EXPECT_EQ(fromNull->retainCount(), 1);
    EXPECT_TRUE(fromNull->isAutoreleased());
}

TEST(QdString, BufferSizesGrowInSteps) {
    // The expected sizes are the smallest power of two above the length, with a minimum of 8.
    // Strictly above matters because the terminator needs a byte: 7 fits in 8, but 8 needs 16.
    const std::pair<int32_t, int32_t> cases[] = {{0, 8},
                                                 {7, 8},
                                                 {8, 16},
                                                 {9, 16},
                                                 {1000, 1024},
                                                 {1024, 2048},
                                                 {1048575, 1048576},
                                                 {1048576, 2097152},
                                                 {1048577, 2097152}};
    for (auto [length, size] : cases) EXPECT_EQ(QdString::bufferSizeForLength(length), size) << length;
    // At the largest permitted length the size must still leave room for the terminator. A
    // doubling that wrapped around to a negative int32_t would fail here.
    EXPECT_GT(QdString::bufferSizeForLength(QdString::kMaxByteLength), QdString::kMaxByteLength);
}

TEST(QdString, AppendingCopiesUpToTheTerminator) {
    StringRef string = adopt(new QdString);
    // The count is an upper limit and the terminator ends the copy earlier: 2 takes "ab", -1 takes
    // "xyz", and 50 takes just "q". Null text and a count of 0 add nothing, which leaves 6 bytes.
    string->appendBytes("abc", 2);
    string->appendBytes("xyz", -1);
    string->appendBytes("q", 50);
    string->appendBytes(nullptr, 5);
    string->appendBytes("ignored", 0);
    EXPECT_EQ(textOf(string.get()), "abxyzq");

    // Appending a string's own text must survive the buffer moving.
    for (int i = 0; i < 6; ++i) string->appendBytes(string->buffer(), -1);
    // Each of the six passes doubles the text, so 6 bytes become 6 * 64 = 384. The last copy
    // starts at 384 - 6 = 378; a source pointer left dangling by a reallocation would corrupt such
    // a copy.
    EXPECT_EQ(string->byteLength(), 6 * 64);
    EXPECT_EQ(textOf(string.get()).substr(378), "abxyzq");

    // Setting null empties the string but leaves it with a buffer, in contrast to
    // initWithString(nullptr).
    string->setString(nullptr);
    EXPECT_NE(string->buffer(), nullptr);
    EXPECT_EQ(string->byteLength(), 0);
    StringRef other = adopt((new QdString)->initWithBytes(-1, "other"));
    EXPECT_EQ(textOf(string->setString(other.get())), "other");
}

TEST(QdString, SetByteLengthGrowsTheBufferAndTerminates) {
    StringRef string = adopt((new QdString)->initWithBytes(-1, "abc"));
    // Lengthening moves the terminator to index 100 and keeps the old text. The old terminator at
    // index 3 also survives, so reading the buffer as a C string still gives "abc".
    string->setByteLength(100);
    EXPECT_EQ(string->byteLength(), 100);
    EXPECT_GE(QdString::bufferSizeForLength(100), 101);
    EXPECT_EQ(string->buffer()[100], '\0');
    EXPECT_EQ(std::string(string->buffer()), "abc");
    // Shrinking the buffer must pull the length down with it, or the length would point past the
    // end. Setting the length back to 2 then has to find "ab" still in place.
    string->resizeBuffer(2);
    EXPECT_LE(string->byteLength(), 2);
    string->setByteLength(2);
    EXPECT_EQ(textOf(string.get()), "ab");
}

TEST(QdString, FormattingUsesTheLocalBufferOrTheHeap) {
    QdAutoReleasePoolScope pool;
    // With its terminator, a width of 1023 takes 1024 bytes and a width of 1024 takes 1025, so the
    // widths lie on both sides of a 1024-byte limit.
    for (int width : {1, 1023, 1024, 5000}) {
        QdString* string = QdString::stringWithFormat("%*d", width, 7);
        EXPECT_EQ(string->byteLength(), width);
        // The number is right-aligned, so a 7 in the last column shows that long output was not
        // cut.
        EXPECT_EQ(string->UTF8String()[width - 1], '7');
    }
    StringRef base = adopt((new QdString)->initWithBytes(-1, "n="));
    EXPECT_EQ(textOf(QdString::stringByAppendingFormat(base.get(), "%d/%s", 3, "x")), "n=3/x");
    EXPECT_EQ(textOf(QdString::stringByAppendingFormat(nullptr, "%d", 3)), "3");
    // The %c with 0 puts a NUL in the middle of the three formatted bytes. The string ends there,
    // so its length is 1 and not the 3 that the formatter counts.
    EXPECT_EQ(textOf(QdString::stringWithFormat("a%cb", 0)), "a");
    EXPECT_EQ(adopt((new QdString)->initWithFormat("%s", ""))->byteLength(), 0);
}

TEST(QdString, FormattingIgnoresACommaDecimalLocale) {
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale can be had";
    // Proves first that the locale really affects the C library. Without this the later checks
    // would pass even if the formatting followed the locale.
    char local[16];
    snprintf(local, sizeof local, "%.2f", 1.5);
    EXPECT_STREQ(local, "1,50");
    QdAutoReleasePoolScope pool;
    EXPECT_EQ(textOf(QdString::stringWithFormat("%.2f", 1.5)), "1.50");
    // The width of 2000 repeats the check on long output. 2.25 is exact in binary, so rounding to
    // one decimal is a tie that goes to the even digit: 2.2, not 2.3.
    std::string padded = textOf(QdString::stringWithFormat("%2000.1f", 2.25));
    EXPECT_EQ(padded.substr(padded.size() - 4), " 2.2");
}

TEST(QdString, LengthCountsCharactersAndIsKeptUntilTheTextChanges) {
    // Malformed bytes count too: a lone continuation byte is one character, and a lead byte
    // followed by "A" is two. The four-byte emoji is one character, although it takes two UTF-16
    // units.
    const std::pair<const char*, int32_t> cases[] = {
        {"a\xC3\xA9\xE4\xB8\xAD", 3}, {"\x80", 1}, {"\xE4\x41", 2}, {"\xF0\x9F\x98\x80", 1}, {"", 0}};
    for (auto [text, count] : cases) {
        EXPECT_EQ(adopt((new QdString)->initWithBytes(-1, text))->length(), count) << text;
        EXPECT_EQ(CountUtf8Chars(text), count) << text;
    }
    EXPECT_EQ(CountUtf8Chars(nullptr), 0);

    StringRef string = adopt((new QdString)->initWithBytes(-1, "ab"));
    // Asking for the length before appending is essential: a count of 2 kept from this call must
    // be dropped when the three bytes of one more character arrive.
    EXPECT_EQ(string->length(), 2);
    string->appendBytes("\xE4\xB8\xAD", -1);
    EXPECT_EQ(string->length(), 3);
}

TEST(QdString, CopyUTF16StringConvertsWellFormedText) {
    StringRef string = adopt((new QdString)->initWithBytes(-1, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    char16_t* wide = string->copyUTF16String();
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"a\u00E9\u20AC\U0001F600");
    // The caller owns the converted block and releases it with free, not delete.
    free(wide);
    // This conversion is strict: one bad byte gives null for the whole text. Empty text gives null
    // as well, so null alone does not signal an error.
    EXPECT_EQ(adopt((new QdString)->initWithBytes(-1, "a\xFF"))->copyUTF16String(), nullptr);
    EXPECT_EQ(adopt((new QdString)->initWithBytes(0, ""))->copyUTF16String(), nullptr);
}

TEST(QdString, WideStringFromStringKeepsTenThousandUnits) {
    // 10239 units and a terminator make 10240. One unit more gives an empty result instead of a
    // shortened one, so callers cannot mistake a part for the whole.
    std::string fits(10239, 'x');
    EXPECT_EQ(wideStringFromString(adopt((new QdString)->initWithBytes(-1, fits.c_str())).get(), QdCodePageUTF8).size(),
              10239u);
    std::string tooLong(10240, 'x');
    EXPECT_TRUE(
        wideStringFromString(adopt((new QdString)->initWithBytes(-1, tooLong.c_str())).get(), QdCodePageUTF8).empty());
    EXPECT_TRUE(wideStringFromString(nullptr, QdCodePageUTF8).empty());
    EXPECT_TRUE(wideStringFromString(adopt(new QdString).get(), QdCodePageUTF8).empty());
}

TEST(QdString, WideConversionsFollowTheCodePage) {
    struct Case {
        const char* bytes;
        int32_t codePage;
        std::u16string wide;
    };
    // Unlike copyUTF16String, this conversion replaces what it cannot decode with U+FFFD, as for
    // 0xFF in UTF-8 and the unassigned 0x81 in code page 1252. An unknown code page gives an empty
    // result.
    const Case toWide[] = {
        {"\xC3\xA9", QdCodePageUTF8, u"\u00E9"},
        {"\xC3\xA9", QdCodePageDefault, u"\u00E9"},
        {"a\xFF"
         "b",
         QdCodePageUTF8, u"a\uFFFDb"},
        {"\xE9\x80", 1252, u"\u00E9\u20AC"},
        {"a\x81", 1252, u"a\uFFFD"},
        {"abc", 99999, u""},
    };
    for (const Case& c : toWide) {
        StringRef string = adopt((new QdString)->initWithBytes(-1, c.bytes));
        EXPECT_EQ(wideStringFromString(string.get(), c.codePage), c.wide) << c.bytes << " " << c.codePage;
    }

    QdAutoReleasePoolScope pool;
    EXPECT_EQ(textOf(QdString::stringWithWideString(u"\u00E9\U0001F600", QdCodePageUTF8)), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(textOf(QdString::stringWithWideString(u"\u00E9", QdCodePageDefault)), "\xC3\xA9");
    // Code page 1252 has no place for U+4E2D, so it becomes "?" and conversion goes on with the
    // full stop.
    EXPECT_EQ(textOf(QdString::stringWithWideString(u"\u00E9\u20AC\u4E2D.", 1252)), "\xE9\x80?.");
    char16_t unpaired[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(textOf(QdString::stringWithWideString(unpaired, QdCodePageUTF8)),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(QdString::stringWithWideString(nullptr, QdCodePageUTF8)->byteLength(), 0);
    StringRef inPlace = adopt((new QdString)->initStringWithWideString(u"x\u00E9", QdCodePageUTF8));
    EXPECT_EQ(textOf(inPlace.get()), "x\xC3\xA9");
    EXPECT_FALSE(inPlace->isAutoreleased());
}

TEST(QdString, CreateWithContentsOfFileReadsCrLfAsLf) {
    TemporaryFolder folder;
    // With 65535 letters before it, the CR is byte 65536 and its LF comes just after. A reader
    // working in 64 KiB blocks would see the pair split across two blocks.
    std::string longLine(65535, 'a');
    struct Case {
        std::string content;
        std::string text;
    };
    // A CR is dropped just before an LF; a lone one stays, even at the end. Text stops at an
    // embedded NUL, and the explicit length of 5 is needed to get that NUL into the file content.
    const Case cases[] = {
        {"", ""},
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"lone\rcr\r", "lone\rcr\r"},
        {longLine + "\r\nz", longLine + "\nz"},
        {std::string("ab\0cd", 5), "ab"},
    };
    int index = 0;
    for (const Case& c : cases) {
        QdAutoReleasePoolScope pool;
        std::string path = (folder / ("f" + std::to_string(index++))).string();
        writeFile(path, c.content);
        // The path is autoreleased into this round's pool, but the created string belongs to the
        // caller and so is adopted.
        StringRef string = adopt(QdString::createWithContentsOfFile(QdString::stringWithUTF8String(path.c_str())));
        ASSERT_TRUE(string);
        EXPECT_FALSE(string->isAutoreleased());
        EXPECT_EQ(textOf(string.get()), c.text);
    }
    QdAutoReleasePoolScope pool;
    // A null path, a missing file and a folder all give null, while an empty file gives an empty
    // string, so callers can tell the two apart.
    EXPECT_EQ(QdString::createWithContentsOfFile(nullptr), nullptr);
    std::string missing = (folder / "missing").string();
    EXPECT_EQ(QdString::createWithContentsOfFile(QdString::stringWithUTF8String(missing.c_str())), nullptr);
    EXPECT_EQ(QdString::createWithContentsOfFile(QdString::stringWithUTF8String(folder.path().c_str())), nullptr);
}

TEST(QdString, ReadTextFileLinesDeliversWholeLines) {
    TemporaryFolder folder;
    std::string longLine(10000, 'x');
    longLine += "end";
    std::string path = (folder / "lines.txt").string();
    // The byte order mark is removed at the start of the file but kept as text on the second line.
    // The empty line is delivered, and so is the last one without a line end.
    writeFile(path,
              "\xEF\xBB\xBF"
              "first\r\n\xEF\xBB\xBF"
              "second\n\n" +
                  longLine + "\r\nlast");
    std::vector<std::string> lines;
    // Having no captures lets the lambda convert to a plain function pointer, so the vector
    // travels through the context. Storing a std::string copies the line, which therefore need not
    // outlive the call.
    auto collect = [](void* context, const char* line) {
        static_cast<std::vector<std::string>*>(context)->push_back(line);
    };
    QdString::readTextFileLines(path.c_str(), &lines, collect);
    const std::vector<std::string> expected = {"first",
                                               "\xEF\xBB\xBF"
                                               "second",
                                               "", longLine, "last"};
    EXPECT_EQ(lines, expected);

    lines.clear();
    writeFile(folder / "mark.txt", "\xEF\xBB\xBF\n");
    QdString::readTextFileLines((folder / "mark.txt").c_str(), &lines, collect);
    EXPECT_EQ(lines, std::vector<std::string>{""});

    lines.clear();
    testing::internal::CaptureStderr();
    QdString::readTextFileLines((folder / "missing").c_str(), &lines, collect);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller reports";
    EXPECT_TRUE(lines.empty());
    QdString::readTextFileLines(path.c_str(), nullptr, nullptr);
}

TEST(QdString, CopyIsIndependentAndOwned) {
    StringRef string = adopt((new QdString)->initWithBytes(-1, "text"));
    string->tag = 5;
    StringRef copy = StringRef::adopt(static_cast<QdString*>(string->copy()));
    EXPECT_NE(copy.get(), string.get());
    EXPECT_EQ(copy->retainCount(), 1);
    EXPECT_EQ(copy->tag, 5);
    // Changing the original after the copy reveals a shared buffer. It also means the texts differ
    // by the time isEqual is asked.
    string->appendBytes("!", 1);
    EXPECT_EQ(textOf(copy.get()), "text");
    EXPECT_STREQ(copy->className(), "QdString");
    EXPECT_STREQ(copy->description(), copy->typeName());
    EXPECT_FALSE(copy->isEqual(string.get()));
}

}  // namespace qd_string_test
