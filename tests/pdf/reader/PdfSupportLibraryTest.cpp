/*
 * Pins down the reader's helpers for memory, pointer lists, string-keyed hashes and files, mainly
 * at their edges: zero and negative sizes, indexes out of range, duplicate keys, finished
 * iterations and malformed UTF-8. The tests are independent of each other, but some touch
 * process-wide state such as HOME or depend on the current folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PdfErrorCapture.h"
#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfFileUtils.h"
#include "pdf/reader/PdfMemory.h"
#include "pdf/reader/PdfPtrList.h"
#include "pdf/reader/PdfStringHash.h"

namespace pdf_support_library_test {

namespace {

// Passes the length explicitly, so zero bytes inside the string take part in the comparison.
std::string text(const PdfByteString& string) {
    return std::string(string.data(), static_cast<size_t>(string.length()));
}

TEST(PdfCheckedAllocationTest, ImpossibleRequestsThrowInsteadOfReturningNull) {
    EXPECT_THROW(checkedAlloc(-1), GMemException);
    // 2^20 items of 2^12 bytes make 2^32, which would wrap to 0 in 32 bits; the overflow has to
    // throw instead of giving a block that is too small.
    EXPECT_THROW(checkedAllocArray(1 << 20, 1 << 12), GMemException);
    EXPECT_THROW(checkedAllocArray(-2, 4), GMemException);
    // An element size of 0 is an error, while a count of 0 with a valid size is an ordinary empty
    // request and gives null, as checked below.
    EXPECT_THROW(checkedAllocArray(2, 0), GMemException);
    EXPECT_THROW(checkedReallocArray(nullptr, INT32_MAX, 2), GMemException);
    EXPECT_EQ(checkedAlloc(0), nullptr);
    EXPECT_EQ(checkedAllocArray(0, 4), nullptr);

    // One handler for the reader's failures and the containers' own.
    bool caught = false;
    // Catching by the standard type works only while GMemException derives from std::bad_alloc.
    try {
        checkedRealloc(nullptr, -5);
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    EXPECT_TRUE(caught);

    std::unique_ptr<char, PdfFreeDeleter> block(static_cast<char*>(checkedReallocArray(nullptr, 3, 4)));
    ASSERT_NE(block, nullptr);
    // The block is released first because the reallocation takes it over; a pointer still held by
    // the deleter would be freed a second time.
    EXPECT_EQ(checkedReallocArray(block.release(), 0, 4), nullptr);

    std::unique_ptr<char, PdfFreeDeleter> copy(duplicateCString("text"));
    EXPECT_STREQ(copy.get(), "text");
}

TEST(PdfPtrListTest, AppendsRemovesAndJoinsLists) {
    // The values live on the stack, so the list may only borrow the pointers it is given.
    int values[20];
    PdfPtrList list;
    for (int& value : values) list.append(&value);
    EXPECT_EQ(list.count(), 20);
    EXPECT_EQ(list.removeAt(3), &values[3]);
    // Removal closes the gap: what was at index 4 is now at index 3.
    EXPECT_EQ(list.item(3), &values[4]);
    // With 19 entries left, 19 is the first index past the end; it and -1 give null and remove
    // nothing.
    EXPECT_EQ(list.removeAt(19), nullptr);
    EXPECT_EQ(list.removeAt(-1), nullptr);
    // Takes away values 0 to 15 except 3, which is already gone. That is 15 entries, so 4 of the
    // 19 remain, starting with values[16].
    for (int i = 0; i < 15; ++i) list.removeAt(0);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.item(0), &values[16]);

    PdfPtrList other;
    other.append(&values[0]);
    // The joined pointers follow the existing four, so the new one lands at index 4 and index 5 is
    // past the end.
    list.appendList(other);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.item(4), &values[0]);
    EXPECT_EQ(list.item(5), nullptr);
}

TEST(PdfStringHashTest, StoresPointersAndIntegersAcrossExpansion) {
    // With true the hash owns its keys, which is why they are made with new here and not deleted
    // by the test.
    PdfStringHash hash(true);
    for (int i = 0; i < 100; ++i) hash.add(new PdfByteString(PdfByteString::format("key{0:d}", i)), i);
    EXPECT_EQ(hash.count(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(hash.lookupInt(PdfByteString::format("key{0:d}", i)), i);
    EXPECT_EQ(hash.removeInt(PdfByteString("key7")), 7);
    // A missing key reads as 0, the same result as the stored value of "key0", so lookupInt()
    // alone cannot tell the two apart.
    EXPECT_EQ(hash.lookupInt(PdfByteString("key7")), 0);
    EXPECT_EQ(hash.count(), 99);

    int a = 0, b = 0;
    // With false the keys stay with the caller, so they can be stack objects.
    PdfStringHash pointers(false);
    PdfByteString first("k"), second("k");
    pointers.add(&first, &a);
    // An equal key does not overwrite the earlier entry but hides it: lookup and remove find &b
    // first, and after the removal &a shows up again.
    pointers.add(&second, &b);
    EXPECT_EQ(pointers.lookup(PdfByteString("k")), &b);
    EXPECT_EQ(pointers.remove(PdfByteString("k")), &b);
    EXPECT_EQ(pointers.lookup(PdfByteString("k")), &a);
    EXPECT_EQ(pointers.lookup(PdfByteString("missing")), nullptr);
}

TEST(PdfStringHashTest, IterationVisitsEveryEntryAndEndsSafely) {
    PdfStringHash hash(true);
    for (int i = 0; i < 30; ++i) hash.add(new PdfByteString(PdfByteString::format("{0:d}", i)), i);
    std::set<int> seen;
    PdfStringHash::Iterator iterator = hash.startIteration();
    const PdfByteString* key = nullptr;
    int value = -1;
    // nextEntry() fills key and value and returns false once the entries run out. A missed entry
    // would leave the set smaller than 30.
    while (hash.nextEntry(iterator, key, value)) {
        EXPECT_EQ(text(*key), std::to_string(value));
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 30u);
    // Asking again after the end, and ending an iteration that already
    // ended, is harmless.
    EXPECT_FALSE(hash.nextEntry(iterator, key, value));
    hash.endIteration(iterator);
    hash.endIteration(iterator);

    // An iteration may be abandoned before its end; after endIteration() it yields no more
    // entries, although 29 were not visited.
    PdfStringHash::Iterator early = hash.startIteration();
    ASSERT_TRUE(hash.nextEntry(early, key, value));
    hash.endIteration(early);
    EXPECT_FALSE(hash.nextEntry(early, key, value));
}

TEST(PdfFileUtilsTest, CutsFolderFromPath) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // A slash takes precedence over a backslash, so "a/b\c" is cut at the slash and gives "a";
    // backslashes count when there is no slash. A drive prefix keeps its colon, and a file
    // directly under the root gives an empty folder, not "/".
    for (const Case& c : {Case{"/a/b/c.pdf", "/a/b"}, Case{"a/b\\c", "a"}, Case{"a\\b\\c", "a\\b"},
                          Case{"C:file", "C:"}, Case{"file.pdf", ""}, Case{"/file", ""}}) {
        EXPECT_EQ(text(folderOfPath(c.path)), c.folder) << c.path;
    }
    PdfByteString path("/a");
    EXPECT_EQ(text(appendToPath(path, "b")), "/a/b");
}

TEST(PdfFileUtilsTest, HomeFolderFallsBackToCurrentFolder) {
    const char* saved = getenv("HOME");
    // Copied because changing the environment may invalidate the pointer from getenv(); afterwards
    // saved only tells whether HOME was set at all.
    const std::string home = saved ? saved : "";
    setenv("HOME", "/home/reader", 1);
    EXPECT_EQ(text(homeFolder()), "/home/reader");
    unsetenv("HOME");
    EXPECT_EQ(text(homeFolder()), ".");
    // If HOME was not set before, it simply stays unset.
    if (saved) setenv("HOME", home.c_str(), 1);
}

TEST(PdfFileUtilsTest, MakesRelativePathsAbsolute) {
    // A "." part disappears and a ".." part takes the one before it along, so y goes and /x/z
    // remains. The string is changed in place.
    PdfByteString absolute("/x/./y/../z");
    makePathAbsolute(absolute);
    EXPECT_EQ(text(absolute), "/x/z");

    PdfByteString relative("sub/../file.pdf");
    makePathAbsolute(relative);
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    // When the tests run in the root folder, joining with another slash would give "//file.pdf".
    const std::string expected = std::string(folder) == "/" ? "/file.pdf" : std::string(folder) + "/file.pdf";
    EXPECT_EQ(text(relative), expected);
}

TEST(PdfFileUtilsTest, ReadsLinesWithTheirEnds) {
    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    fputs("ab\r\ncd\ref\nlong line\nend", file);
    rewind(file);
    // Six bytes hold five characters and the terminator, so "long line\n" comes back as "long "
    // and "line\n". A lone CR ends a line just as LF and CR LF do, and the last line needs no end.
    char buffer[6];
    std::vector<std::string> lines;
    while (readFileLine(buffer, sizeof buffer, file)) lines.push_back(buffer);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab\r\n", "cd\r", "ef\n", "long ", "line\n", "end"}));
    EXPECT_EQ(readFileLine(buffer, sizeof buffer, file), nullptr);

    // A LF that does not fit after its CR starts the next line.
    rewind(file);
    // Room for three characters: "ab\r" fills the buffer and the LF is returned on its own.
    char tight[4];
    EXPECT_STREQ(readFileLine(tight, sizeof tight, file), "ab\r");
    EXPECT_STREQ(readFileLine(tight, sizeof tight, file), "\n");
    // A size of 1 leaves room for the terminator alone, so no line can be returned.
    EXPECT_EQ(readFileLine(tight, 1, file), nullptr);
    fclose(file);
}

TEST(PdfFileUtilsTest, ConvertsUtf8ToUtf16) {
    // Sequences of one, two and three bytes each become a single UTF-16 unit.
    EXPECT_EQ(utf8ToWideString("a\xc3\xa9\xe2\x82\xac"), std::u16string(u"a\u00e9\u20ac"));
    EXPECT_EQ(utf8ToWideString("\xf0\x9f\x98\x80"), std::u16string(u"\U0001F600"));
    // A code point beyond U+FFFF takes a surrogate pair, hence two units for one character.
    EXPECT_EQ(utf8ToWideString("\xf0\x9f\x98\x80")->size(), 2u);
    // A stray continuation byte, a five-byte lead and a sequence cut short all give no result. In
    // the last case the valid "ok" in front is not returned either.
    EXPECT_FALSE(utf8ToWideString("\x80"));
    EXPECT_FALSE(utf8ToWideString("\xf8\x80\x80\x80\x80"));
    EXPECT_FALSE(utf8ToWideString("ok\xe2\x82"));
}

TEST(PdfFileUtilsTest, ReportsFilesThatCannotBeOpened) {
    PdfErrorCapture errors;
    EXPECT_EQ(openFileWithFallback("/nonexistent/reader.cfg", "rb"), nullptr);
    ASSERT_EQ(errors.errors().size(), 1u);
    EXPECT_EQ(errors.errors()[0].message, "Can't open file: /nonexistent/reader.cfg");
    EXPECT_EQ(errors.errors()[0].category, PdfErrorCategory::SyntaxError);
    // The error belongs to no place inside a document, so its position is -1.
    EXPECT_EQ(errors.errors()[0].position, -1);
    EXPECT_EQ(openFileUtf8("bad\xff", "rb"), nullptr);
}

}  // namespace

}  // namespace pdf_support_library_test
