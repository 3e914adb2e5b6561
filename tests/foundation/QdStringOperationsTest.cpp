/*
 * Checks the searching, cutting, case mapping, path and file operations of QdString against tables
 * of inputs and results. Some operations count bytes and others count UTF-8 characters, so many
 * inputs hold sequences of two or three bytes, written as escapes. New strings come back
 * autoreleased and live until the fixture's pool closes after the test body;
 * replaceOccurrencesOfString() changes its own string instead. Null, empty and out-of-range
 * arguments are covered too, as operations answer them in different ways.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdCharacterSet.h"
#include "foundation/QdString.h"

namespace qd_string_operations_test {

// The length is passed along so that a zero byte would not end the text early. A null result
// becomes a marker, which lets a comparison fail with a message instead of crashing.
std::string textOf(const QdString* string) {
    return string ? std::string(string->UTF8String(), static_cast<size_t>(string->byteLength())) : "<null>";
}

// Every test runs inside a pool, so the autoreleased results of the
// operations are plain to use.
class QdStringOperations : public testing::Test {
protected:
    static QdString* make(const char* text) { return QdString::stringWithUTF8String(text); }

    QdAutoReleasePoolScope pool_;
};

TEST_F(QdStringOperations, CompareAnswersTheFirstDifference) {
    struct Case {
        const char* text;
        const char* other;
        int32_t result;
    };
    // If one text is the start of the other, the answer is 1 or -1. Otherwise it is the difference
    // of the first unequal bytes: 'd' - 'b' = 2. Bytes count as signed, so 0xC3 is -61, and less
    // 98 for 'b' that gives -159.
    const Case cases[] = {
        {"abc", "abc", 0}, {"abc", "ab", 1},  {"ab", "abc", -1},
        {"", "", 0},       {"abd", "abb", 2}, {"a\xC3", "ab", -98 - 61},
    };
    for (const Case& c : cases) EXPECT_EQ(make(c.text)->compare(c.other), c.result) << c.text << " " << c.other;
    // A string made from null is a valid object that compares equal to the empty text.
    QdString* none = QdString::stringWithUTF8String(nullptr);
    EXPECT_EQ(none->compare(""), 0);
    EXPECT_TRUE(make("abc")->isEqualToCString("abc"));
    EXPECT_TRUE(make("abc")->isEqualToString(make("abc")));
    EXPECT_FALSE(make("abc")->isEqualToString(make("abcd")));
    EXPECT_FALSE(make("abc")->isEqualToString(nullptr));
    EXPECT_TRUE(none->isEqualToString(make("")));
}

TEST_F(QdStringOperations, RangeOfStringSearchesFromAnOffset) {
    struct Case {
        const char* text;
        const char* needle;
        int32_t offset;
        QdRange range;
    };
    // The location counts from the start of the text, not from the offset: "bc" searched from 2 is
    // found at 3. An empty needle is found at the offset itself, up to the end of the text at 3
    // but not at 4.
    const Case cases[] = {
        {"abcbc", "bc", 2, {3, 2}}, {"abcbc", "bc", 0, {1, 2}},  {"abcbc", "bc", 4, QdNotFound}, {"abc", "", 3, {3, 0}},
        {"abc", "", 4, QdNotFound}, {"abc", "x", 0, QdNotFound}, {"", "a", 0, QdNotFound},
    };
    for (const Case& c : cases) EXPECT_EQ(make(c.text)->rangeOfString(c.needle, c.offset), c.range) << c.text;
    // A null needle is not found, whereas an empty one is.
    EXPECT_EQ(make("abc")->rangeOfString(nullptr, 0), QdNotFound);
    EXPECT_TRUE(make("\xE4\xB8\xAD\xE6\x96\x87")->containsString("\xE4\xB8\xAD"));
    EXPECT_TRUE(make("abc")->containsString(""));
    EXPECT_FALSE(make("abc")->containsString(nullptr));
}

TEST_F(QdStringOperations, RangeOfCharacterFromSetCountsCharacters) {
    QdCharacterSet* whitespace = QdCharacterSet::whitespaceCharacterSet();
    struct Case {
        const char* text;
        uint32_t options;
        QdRange range;
    };
    // Locations count characters: in the first case the space is at byte 5, after a sequence of
    // three bytes and one of two, and the answer is 2. The skip option passes over the first
    // character, so the leading space of " a b" is ignored and the one at 2 is found.
    const Case cases[] = {
        {"\xE4\xB8\xAD\xC3\xA9 x", 0, {2, 1}},
        {"abc", 0, QdNotFound},
        {" a b", 0, {0, 1}},
        {" a b", QdSkipFirstCharacterSearch, {2, 1}},
        {"\xE4\xB8\xAD\xE6\x96\x87 ", QdSkipFirstCharacterSearch, {2, 1}},
        {"", 0, QdNotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make(c.text)->rangeOfCharacterFromSet(whitespace, c.options), c.range) << c.text;

    QdCharacterSet* letters = qdAutorelease(new QdCharacterSet);
    letters->setMembers("Q\xC3\xA9");
    // The set holds a capital Q, so a small q matches only when case is ignored.
    EXPECT_EQ(make("abq")->rangeOfCharacterFromSet(letters, 0), QdNotFound);
    EXPECT_EQ(make("abq")->rangeOfCharacterFromSet(letters, QdCaseInsensitiveSearch), (QdRange{2, 1}));
    EXPECT_EQ(make("a\xC3\xA9")->rangeOfCharacterFromSet(letters, 0), (QdRange{1, 1}));
    // Inverted, the set matches what it does not hold: Q and the accented letter are passed over
    // and z is found at 2.
    letters->inverted = true;
    EXPECT_EQ(make("Q\xC3\xA9z")->rangeOfCharacterFromSet(letters, 0), (QdRange{2, 1}));

    QdCharacterSet* empty = qdAutorelease(new QdCharacterSet);
    EXPECT_EQ(make("abc")->rangeOfCharacterFromSet(empty, 0), QdNotFound);
    // An empty set matches nothing, so inverted it matches the very first character. A null set
    // finds nothing at all.
    empty->inverted = true;
    EXPECT_EQ(make("abc")->rangeOfCharacterFromSet(empty, 0), (QdRange{0, 1}));
    EXPECT_EQ(make("abc")->rangeOfCharacterFromSet(nullptr, 0), QdNotFound);
    EXPECT_EQ(
        make("a-z b")->rangeOfCharacterFromSet(QdCharacterSet::punctuationCharacterSet(), QdSkipFirstCharacterSearch),
        (QdRange{1, 1}));
    // The punctuation set also holds the space, which is found at 2.
    EXPECT_EQ(make("ab c")->rangeOfCharacterFromSet(QdCharacterSet::punctuationCharacterSet(), 0), (QdRange{2, 1}));
}

TEST_F(QdStringOperations, IndexOfCharacterFindsBytes) {
    QdString* text = make("abcabc");
    EXPECT_EQ(text->indexOfCharacter('b'), 1);
    EXPECT_EQ(text->lastIndexOfCharacter('b'), 4);
    // The terminator counts as part of the text here, so a zero byte is found at the length, 6.
    // The empty string below answers -1 instead.
    EXPECT_EQ(text->indexOfCharacter('\0'), 6);
    EXPECT_EQ(text->indexOfCharacter('x'), -1);
    EXPECT_EQ(text->lastIndexOfCharacter('x'), -1);
    EXPECT_EQ(make("")->indexOfCharacter('\0'), -1);
}

TEST_F(QdStringOperations, CuttingByBytes) {
    QdString* text = make("hello");
    struct Case {
        QdString* result;
        const char* expected;
    };
    // A length of -1 takes the rest, and lengths past the end are cut. The two functions treat a
    // negative start differently: subString() gives an empty text, while substringWithRange()
    // starts at 0 and keeps the full length, so (-3, 2) gives "he".
    const Case cases[] = {
        {text->subString(2, 10), "llo"},
        {text->subString(1, 2), "el"},
        {text->subString(1, -1), "ello"},
        {text->subString(1, 0), ""},
        {text->subString(-1, 2), ""},
        {text->subString(5, 1), ""},
        {text->prefixOfLength(2), "he"},
        {text->prefixOfLength(50), "hello"},
        {text->suffixOfLength(3), "llo"},
        {text->suffixOfLength(50), "hello"},
        {text->suffixOfLength(0), ""},
        {text->substringWithRange(-3, 2), "he"},
        {text->substringWithRange(3, -1), "lo"},
        {text->substringWithRange(0, -1), "hello"},
        {text->substringWithRange(9, 1), ""},
        {make("ab")->substringWithRange(0, 1), "a"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.result, nullptr);
        EXPECT_EQ(textOf(c.result), c.expected);
        // This holds for empty results too, so a result that has to outlive the pool must be
        // retained.
        EXPECT_TRUE(c.result->isAutoreleased());
    }
}

TEST_F(QdStringOperations, CuttingByCharacters) {
    // The three characters take one, two and three bytes. Indexes 0, 1 and 2 therefore stand for
    // bytes 0, 1 and 3, and a cut must not fall inside a sequence.
    QdString* text = make("a\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(textOf(text->substringWithCharacterRange(1, -1)), "\xC3\xA9\xE4\xB8\xAD");
    EXPECT_EQ(textOf(text->substringWithCharacterRange(1, 1)), "\xC3\xA9");
    EXPECT_EQ(textOf(text->substringWithCharacterRange(2, 9)), "\xE4\xB8\xAD");
    EXPECT_EQ(textOf(text->substringWithCharacterRange(3, 1)), "");
    EXPECT_EQ(textOf(text->substringFromCharacterIndex(-4)), textOf(text));
    EXPECT_EQ(textOf(text->substringToCharacterIndex(2)), "a\xC3\xA9");
    EXPECT_EQ(textOf(text->substringToCharacterIndex(0)), "");
}

TEST_F(QdStringOperations, LeadingWordStopsAtSeparators) {
    // A separator at the start is a word by itself, so the result has at least one character. Each
    // Chinese character also stands alone and ends a Latin word before it, while an accented
    // letter belongs to its word although it takes two bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"Hello, world", "Hello"},
        {", world", ","},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD"},
        {"na\xC3\xAFve\xE4\xB8\xAD", "na\xC3\xAFve"},
        {"\xC2\xAB"
         "quoted",
         "\xC2\xAB"},
        {"word\xC2\xBB", "word"},
        {"tab\there", "tab"},
        {"x", "x"},
    };
    for (auto [text, word] : cases) EXPECT_EQ(textOf(make(text)->leadingWord()), word) << text;
    // With no text there is no word, and the answer is null, not an empty string.
    EXPECT_EQ(make("")->leadingWord(), nullptr);
    EXPECT_EQ(QdString::stringWithUTF8String(nullptr)->leadingWord(), nullptr);

    // A word this long shows that the result is not cut at a buffer of some smaller size.
    std::string longWord(5000, 'w');
    EXPECT_EQ(textOf(make((longWord + " tail").c_str())->leadingWord()), longWord);
}

TEST_F(QdStringOperations, CaseMappingChangesOnlyAsciiLetters) {
    // The literals are split because e is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(textOf(make("stra\xC3\x9F"
                          "e")
                         ->uppercaseString()),
              "STRA\xC3\x9F"
              "E");
    EXPECT_EQ(textOf(make("ABC\xC3\x89")->lowercaseString()), "abc\xC3\x89");
    // A letter inside a sequence started by a lead byte stays as it is.
    EXPECT_EQ(textOf(make("\xC3"
                          "ab")
                         ->uppercaseString()),
              "\xC3"
              "aB");
    // The lead byte 0xE4 announces three bytes, so both letters after it are passed over. 0xC3
    // above announces two, so only the a was.
    EXPECT_EQ(textOf(make("\xE4"
                          "ab")
                         ->uppercaseString()),
              "\xE4"
              "ab");
}

TEST_F(QdStringOperations, PathComponents) {
    struct Case {
        const char* path;
        const char* last;
        const char* folder;
        const char* withoutExtension;
    };
    // Backslashes are taken as separators and come out as slashes. A name without a folder is its
    // own last component and its own folder, and a trailing slash leaves the last component empty.
    const Case cases[] = {
        {"a\\b\\c.txt", "c.txt", "a/b", "a/b/c"},
        {"name", "name", "name", "name"},
        {"dir/", "", "dir", "dir/"},
        {"/root", "root", "", "/root"},
        {"docs.old/file", "file", "docs.old", "docs"},
    };
    for (const Case& c : cases) {
        QdString* path = make(c.path);
        EXPECT_EQ(textOf(path->lastPathComponent()), c.last) << c.path;
        EXPECT_EQ(textOf(path->stringByDeletingLastPathComponent()), c.folder) << c.path;
        EXPECT_EQ(textOf(path->stringByDeletingPathExtension()), c.withoutExtension) << c.path;
    }
    // One separator goes between the parts, and none is added if the path ends in one or is empty.
    // A null component still leaves the slash. The extension calls below treat the dot in the same
    // way.
    EXPECT_EQ(textOf(make("a\\b")->stringByAppendingPathComponent(make("c"))), "a/b/c");
    EXPECT_EQ(textOf(make("a/")->stringByAppendingPathComponent(make("c"))), "a/c");
    EXPECT_EQ(textOf(make("")->stringByAppendingPathComponent(make("c"))), "c");
    EXPECT_EQ(textOf(make("a")->stringByAppendingPathComponent(nullptr)), "a/");
    EXPECT_EQ(textOf(make("f")->stringByAppendingPathExtension(make("txt"))), "f.txt");
    EXPECT_EQ(textOf(make("f.")->stringByAppendingPathExtension(make("txt"))), "f.txt");
    EXPECT_EQ(textOf(make("")->stringByAppendingPathExtension(make("txt"))), "txt");
}

TEST_F(QdStringOperations, UniqueFilePathNumbersTakenNames) {
    TemporaryFolder folder;
    auto touch = [&folder](const std::string& name) {
        std::string path = (folder / name).string();
        writeFile(path, "x");
        return path;
    };
    // No file has this name, so the path comes back unchanged.
    std::string free = (folder / "free.docx").string();
    EXPECT_EQ(textOf(make(free.c_str())->uniqueFilePath()), free);

    std::string taken = touch("x.docx");
    // Numbers start at 2 and go before the extension. With x.docx and this name taken, the next
    // free one is 3.
    touch("x (2).docx");
    EXPECT_EQ(textOf(make(taken.c_str())->uniqueFilePath()), (folder / "x (3).docx").string());

    std::string bare = touch("plain");
    // Without an extension the number is added straight to the name, with no space or brackets.
    EXPECT_EQ(textOf(make(bare.c_str())->uniqueFilePath()), bare + "2");

    // A dot in a folder name is no extension: the number goes to the file name.
    std::string dotted = touch("v1.2/report");
    EXPECT_EQ(textOf(make(dotted.c_str())->uniqueFilePath()), dotted + "2");
}

TEST_F(QdStringOperations, ComponentsSeparatedByString) {
    auto pieces = [](QdArray* array) {
        std::vector<std::string> texts;
        for (QdObject* item : *array) texts.push_back(textOf(static_cast<QdString*>(item)));
        return texts;
    };
    // Separators at the ends or side by side give empty pieces, so four commas make five pieces.
    // An empty text likewise gives one empty piece.
    EXPECT_EQ(pieces(make(",a,,b,")->componentsSeparatedByString(make(","))),
              (std::vector<std::string>{"", "a", "", "b", ""}));
    EXPECT_EQ(pieces(make("a--b-c")->componentsSeparatedByString(make("--"))), (std::vector<std::string>{"a", "b-c"}));
    EXPECT_EQ(pieces(make("")->componentsSeparatedByString(make(","))), (std::vector<std::string>{""}));
    QdString* whole = make("a,b");
    QdArray* itself = whole->componentsSeparatedByString(nullptr);
    ASSERT_EQ(itself->count(), 1);
    // Without a separator the array holds the string itself, not a copy, so a change made in place
    // would show in both.
    EXPECT_EQ(itself->objectAtIndex(0), whole);
    EXPECT_TRUE(itself->isAutoreleased());
}

TEST_F(QdStringOperations, ReplaceOccurrencesWorksInPlace) {
    struct Case {
        const char* text;
        const char* target;
        const char* replacement;
        const char* result;
    };
    // Text that was put in is not searched again: "aaaa" has two matches and gives "aa", where a
    // second pass would leave "a". A null replacement deletes the matches, and a null or empty
    // target changes nothing.
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa"}, {"a.b.c", ".", "::", "a::b::c"}, {"abc", "b", nullptr, "ac"},
        {"abc", "", "x", "abc"},   {"abc", nullptr, "x", "abc"},    {"abc", "b", "b", "abc"},
        {"abcab", "ab", "", "c"},  {"xyz", "q", "r", "xyz"},
    };
    for (const Case& c : cases) {
        QdString* text = make(c.text);
        text->replaceOccurrencesOfString(c.target, c.replacement);
        EXPECT_EQ(textOf(text), c.result) << c.text;
    }
}

TEST_F(QdStringOperations, TextTests) {
    EXPECT_TRUE(make("0123")->isNumeric());
    EXPECT_FALSE(make("12a")->isNumeric());
    EXPECT_FALSE(QdString::stringWithUTF8String(nullptr)->isNumeric());
    QdString* emptied = make("1");
    // Removing the only character leaves a string that is empty but not made from null. It counts
    // as numeric, while the one made from null above does not.
    emptied->replaceOccurrencesOfString("1", nullptr);
    EXPECT_TRUE(emptied->isNumeric());
    EXPECT_FALSE(emptied->isWhitespaceOnly());
    EXPECT_TRUE(make(" \t")->isWhitespaceOnly());
    EXPECT_FALSE(make(" x")->isWhitespaceOnly());
    EXPECT_TRUE(make("\xE4\xB8\xAD\xE6\x96\x87")->isMostlyMultibyte());
    // Three of the six bytes, and one of the four characters, are multibyte: no majority by either
    // count.
    EXPECT_FALSE(make("abc\xE4\xB8\xAD")->isMostlyMultibyte());
    EXPECT_FALSE(make("abc")->isMostlyMultibyte());
}

TEST_F(QdStringOperations, ProgramFolderAndFileSystem) {
    // On Linux this link names the running program, which gives the expected folder without using
    // the code under test.
    std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(textOf(pathInProgramFolder(nullptr)), program);
    // The slash that starts the argument is not doubled in the result.
    EXPECT_EQ(textOf(pathInProgramFolder(make("/Resources.bundle/x"))), program + "/Resources.bundle/x");

    TemporaryFolder folder;
    bool isDirectory = false;
    EXPECT_TRUE(fileExistsAtPath(make(folder.path().c_str()), &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_FALSE(fileExistsAtPath(nullptr));
    EXPECT_FALSE(fileExistsAtPath(make("")));
    std::string nested = (folder / "a/b").string();
    // The temporary folder is new, so both levels, a and a/b, have to be created.
    EXPECT_TRUE(ensureDirectoryAtPath(make(nested.c_str())));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_FALSE(ensureDirectoryAtPath(nullptr));
}

}  // namespace qd_string_operations_test
