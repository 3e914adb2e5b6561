/*
 * Tests loading markup files, saving them and converting text between UTF-16 and named encodings.
 * Most file cases write raw bytes into a temporary folder, load them through QdMarkupDocument and
 * compare values, flags and the results text, which is itself markup that resultValue picks apart.
 * The flags of a load are handed on to writeTextFile, because they carry the byte order mark that
 * the document's text leaves out. The save tests share a fixture that puts a known file in place
 * first, so a failed or killed save is judged by the bytes left at its path. Locale, file size
 * limit and signal handling are process-wide, so cases that change them put them back.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "CommaDecimalLocale.h"
#include "MarkupTestSupport.h"
#include "TestFiles.h"
#include "foundation/markup/QdMarkupDocument.h"
#include "foundation/markup/QdMarkupNode.h"
#include "foundation/markup/QdMarkupResults.h"
#include "foundation/markup/QdTextEncoding.h"

namespace markup_file_test {

namespace fs = std::filesystem;

namespace {

// Splits each UTF-16 unit into two bytes in the order asked for: U+00E9 becomes E9 00 in
// little-endian and 00 E9 in big-endian order. No mark is added, so callers put FF FE or FE FF in
// front themselves.
std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The document takes paths as UTF-16, and u16 reads its input as UTF-8, so the path's narrow
// string has to be UTF-8.
std::u16string pathOf(const fs::path& path) {
    return u16(path.string());
}

// One settings text with letters beyond ASCII that windows-1252 also holds.
std::string settingsText(const char* encoding) {
    // A null encoding gives a declaration without the encoding attribute, which is how the first
    // case gets a file that names no encoding.
    const std::string declaration =
        encoding ? std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" : "<?xml version=\"1.0\"?>";
    // The escapes are the UTF-8 bytes of é, € and ü. The line ends are CRLF on purpose: the saved
    // copy is compared byte for byte, so a save that changed line ends would show up.
    return declaration +
           "\r\n<Settings>\r\n<name>Caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC</name>\r\n<n>12</n>\r\n<e/>\r\n"
           "</Settings>\r\n";
}

struct EncodedFile {
    const char* what;
    std::string bytes;
    // The mark flag expected after loading, and again after saving with the same flags; 0 stands
    // for a file without a mark.
    uint32_t flags;
    const char* readAs;
    // A fragment to be found somewhere in the results, not the whole of them.
    const char* results;
};

std::vector<EncodedFile> encodedSettingsFiles() {
    // One text serves both byte orders, and its declaration says plain "UTF-16" in both, so only
    // the mark tells the two files apart. The windows-1252 case spells its bytes out by hand,
    // since settingsText answers UTF-8; there é, € and ü are the single bytes E9, 80 and FC.
    const std::u16string utf16 = u16(settingsText("UTF-16"));
    return {
        {"UTF-8 without a mark or declaration", settingsText(nullptr), 0, "UTF-8", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + settingsText("UTF-8"), kMarkupUtf8Mark, "UTF-8", "<bom/>"},
        {"UTF-16LE with its mark", "\xFF\xFE" + utf16Bytes(utf16, false), kMarkupUtf16LEMark, "UTF-16LE", "<bom/>"},
        {"UTF-16BE with its mark", "\xFE\xFF" + utf16Bytes(utf16, true), kMarkupUtf16BEMark, "UTF-16BE",
         "<endian_swap/>"},
        {"declared windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Settings>\r\n<name>Caf\xE9 \x80 \xFC</name>\r\n"
         "<n>12</n>\r\n<e/>\r\n</Settings>\r\n",
         0, "windows-1252", ""},
    };
}

// Every encoding gives the same values, and an unedited document saves back
// to the same bytes, its mark included.
void expectSameValuesInEveryEncoding() {
    TemporaryFolder folder;
    for (const EncodedFile& file : encodedSettingsFiles()) {
        SCOPED_TRACE(file.what);
        writeFile(folder / "Settings.xml", file.bytes);
        QdMarkupDocument document;
        // ASSERT macros return from the function they stand in, which must therefore be void. A
        // failure here ends only this helper: its callers go on, so the C locale test still
        // restores the previous locale.
        ASSERT_TRUE(document.load(pathOf(folder / "Settings.xml"))) << u8(document.results());
        EXPECT_EQ(document.flags(), file.flags);
        EXPECT_EQ(u8(resultValue(document.results(), u"read", u"encoding")), file.readAs);
        EXPECT_NE(u8(document.results()).find(file.results), std::string::npos) << u8(document.results());

        // The position moves step by step: first to Settings, then inside it, then to its children
        // in the order they stand in the text. Reordering these calls would change where each
        // search starts.
        ASSERT_TRUE(document.findElement());
        ASSERT_TRUE(document.intoElement());
        ASSERT_TRUE(document.findElement(u"name"));
        EXPECT_EQ(u8(document.getElementData(document.currentPosition())), "Caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC");
        int flag = 0;
        // The call serves to move the position to n, whose text is then read as 12; the value put
        // into flag is not looked at.
        ASSERT_TRUE(document.getBoolElement(u"n", flag));
        EXPECT_EQ(integerFromText(document.getElementData(document.currentPosition())), 12);
        ASSERT_TRUE(document.findElement(u"e"));
        EXPECT_EQ(document.getElementData(document.currentPosition()), u"");

        std::u16string results;
        // Kept in a variable of its own because it is handed to the save and checked again
        // afterwards: saving must leave the mark flag as loading set it.
        uint32_t flags = document.flags();
        ASSERT_TRUE(QdMarkupDocument::writeTextFile(document.text(), results, pathOf(folder / "Copy.xml"), flags))
            << u8(results);
        EXPECT_EQ(flags, file.flags);
        EXPECT_EQ(readFile(folder / "Copy.xml"), file.bytes);
    }
}

TEST(MarkupFile, SameValuesInEveryEncodingUnderTheCLocale) {
    // Copied into a string at once, since a later setlocale call may overwrite the storage that
    // the returned pointer refers to.
    const std::string previous = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C");
    expectSameValuesInEveryEncoding();
    setlocale(LC_ALL, previous.c_str());
}

TEST(MarkupFile, SameValuesInEveryEncodingUnderAGermanLocale) {
    // Runs the same checks where the decimal separator is a comma, so that text and number reading
    // can't quietly lean on the C locale. The test is skipped when no such locale is installed.
    CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no German or French locale can be had here";
    expectSameValuesInEveryEncoding();
}

TEST(MarkupFile, UndeclaredBytesThatAreNotUtf8ReadAsWindows1252) {
    TemporaryFolder folder;
    // The leading space is what sets this file apart from b.xml below: the text doesn't begin with
    // markup, so its bytes are examined, and a lone E9 is not valid UTF-8. The length of 12 is 1
    // for the space, 3 for the start tag, 4 for the content and 4 for the end tag.
    writeFile(folder / "a.xml", " <a>caf\xE9</a>");
    QdMarkupDocument document;
    ASSERT_TRUE(document.load(pathOf(folder / "a.xml")));
    EXPECT_EQ(u8(document.results()),
              "<read encoding=\"\" length=\"12\"/><utf8_detection/><converted_to encoding=\"UTF-16\" length=\"12\"/>");
    EXPECT_EQ(u8(document.getElementData(1)), "caf\xC3\xA9");

    // Markup without a declaration is UTF-8: the byte cannot be read.
    writeFile(folder / "b.xml", "<a>caf\xE9</a>");
    ASSERT_TRUE(document.load(pathOf(folder / "b.xml")));
    EXPECT_EQ(u8(resultValue(document.results(), u"read", u"encoding")), "UTF-8");
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, which takes the place of
    // the byte E9.
    EXPECT_EQ(u8(document.getElementData(1)), "caf\xEF\xBF\xBD");
}

// A declaration read from the bytes as they are cannot be true of UTF-16 or
// UTF-32 bytes: the text is read, and written back, as UTF-8.
TEST(MarkupFile, DeclaredWideEncodingWithoutAMarkIsUtf8) {
    TemporaryFolder folder;
    for (const char* encoding : {"UTF-16", "utf-32"}) {
        const std::string bytes =
            std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><a>caf\xC3\xA9</a>";
        writeFile(folder / "a.xml", bytes);
        QdMarkupDocument document;
        ASSERT_TRUE(document.load(pathOf(folder / "a.xml"))) << encoding;
        EXPECT_EQ(u8(document.getElementData(1)), "caf\xC3\xA9");
        std::u16string results;
        uint32_t flags = document.flags();
        ASSERT_TRUE(QdMarkupDocument::writeTextFile(document.text(), results, pathOf(folder / "b.xml"), flags));
        EXPECT_EQ(readFile(folder / "b.xml"), bytes);
    }
}

TEST(MarkupFile, NulCharactersAreDroppedAndCounted) {
    TemporaryFolder folder;
    // The explicit length of 10 is needed: built from the literal alone, the string would stop at
    // the NUL, after four characters.
    writeFile(folder / "a.xml", std::string("<a>x\0y</a>", 10));
    writeFile(folder / "b.xml", "\xFF\xFE" + utf16Bytes(std::u16string(u"<a>x\0y</a>", 10), false));
    for (const char* name : {"a.xml", "b.xml"}) {
        QdMarkupDocument document;
        ASSERT_TRUE(document.load(pathOf(folder / name)));
        EXPECT_EQ(u8(resultValue(document.results(), u"nulls_removed", u"count")), "1") << name;
        EXPECT_EQ(u8(document.getElementData(1)), "xy");
    }
}

TEST(MarkupFile, Utf16FileOfOddLengthReadsWholeCharacters) {
    TemporaryFolder folder;
    for (const bool bigEndian : {false, true}) {
        // The stray "A" makes 19 bytes: 2 for the mark, 16 for eight UTF-16 units and 1 left over.
        // The last byte is dropped, and the length reported is 8 because it counts units, not
        // bytes.
        writeFile(folder / "a.xml",
                  (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + utf16Bytes(u"<a>\u00E9</a>", bigEndian) + "A");
        QdMarkupDocument document;
        ASSERT_TRUE(document.load(pathOf(folder / "a.xml")));
        EXPECT_EQ(document.text(), u"<a>\u00E9</a>");
        EXPECT_EQ(u8(resultValue(document.results(), u"read", u"length")), "8");
    }
}

TEST(MarkupFile, EmptyFileGivesAnEmptyText) {
    TemporaryFolder folder;
    writeFile(folder / "a.xml", "");
    QdMarkupDocument document;
    // False here means that the text has no root element, not that reading failed: the results
    // show a read of length 0 and no file_error.
    EXPECT_FALSE(document.load(pathOf(folder / "a.xml")));
    EXPECT_EQ(document.text(), u"");
    EXPECT_EQ(document.flags(), 0u);
    EXPECT_EQ(u8(document.results()),
              "<read encoding=\"UTF-8\" length=\"0\"/><converted_to encoding=\"UTF-16\" length=\"0\"/>");
}

TEST(MarkupFile, OnlyRegularFilesOfAtMost64MiBAreRead) {
    TemporaryFolder folder;
    fs::create_directory(folder / "folder.xml");
    // A pipe without a writer would make an ordinary blocking open for reading wait forever, so
    // load has to turn it down without waiting.
    ASSERT_EQ(mkfifo((folder / "pipe.xml").c_str(), 0600), 0);
    writeFile(folder / "large.xml", "<a/>");
    // One byte over the limit: 64 << 20 is 67108864, and the file is 67108865 bytes long. Growing
    // it with resize_file avoids writing that much data.
    fs::resize_file(folder / "large.xml", (64 << 20) + 1);
    const std::pair<const char*, const char*> cases[] = {
        {"folder.xml", "Is a directory"},
        {"pipe.xml", "Invalid argument"},
        {"large.xml", "File too large"},
        {"missing.xml", "No such file or directory"},
    };
    for (const auto& [name, message] : cases) {
        QdMarkupDocument document;
        EXPECT_FALSE(document.load(pathOf(folder / name)));
        EXPECT_EQ(u8(resultValue(document.results(), u"file_error", u"msg")), message) << name;
        EXPECT_EQ(document.text(), u"");
    }
    QdMarkupDocument document;
    document.load(pathOf(folder / "missing.xml"));
    EXPECT_EQ(u8(document.results()), "<file_error msg=\"No such file or directory\" n=\"2\"/>");
}

// Gives each save test its own folder with a known file in it. Members are initialized in the
// order they are declared, so folder_ must stay ahead of path_, which is built from it.
class MarkupSaveTest : public testing::Test {
protected:
    TemporaryFolder folder_;
    const fs::path path_ = folder_ / "Settings.xml";
    const std::string old_ = "<?xml version=\"1.0\"?>\r\n<Settings>\r\n<a>1</a>\r\n</Settings>\r\n";

    void SetUp() override { writeFile(path_, old_); }

    // Saves a new text; answers the failure's message, empty on success.
    std::string save(const std::string& text, const fs::path& path, uint32_t flags = 0) {
        std::u16string results;
        if (QdMarkupDocument::writeTextFile(u16(text), results, pathOf(path), flags)) return "";
        return u8(resultValue(results, u"file_error", u"msg"));
    }
};

TEST_F(MarkupSaveTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(save("<b/>", path_), "");
    EXPECT_EQ(readFile(path_), "<b/>");
    EXPECT_FALSE(fs::exists(folder_ / "Settings.xml.tmp"));
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A temporary file that a killed save left behind is written over.
    writeFile(folder_ / "Settings.xml.tmp", "left behind");
    EXPECT_EQ(save("<c/>", path_, kMarkupUtf8Mark), "");
    EXPECT_EQ(readFile(path_), "\xEF\xBB\xBF<c/>");
    EXPECT_FALSE(fs::exists(folder_ / "Settings.xml.tmp"));
}

TEST_F(MarkupSaveTest, AppendingAddsToTheOldBytesWithoutAMark) {
    // The mark flag is passed both times but acts only on the file that doesn't exist yet. In the
    // middle of old bytes the mark would be a stray character.
    EXPECT_EQ(save("<!-- more -->", path_, kMarkupAppending | kMarkupUtf8Mark), "");
    EXPECT_EQ(readFile(path_), old_ + "<!-- more -->");
    EXPECT_EQ(save("<x/>", folder_ / "new.xml", kMarkupAppending | kMarkupUtf8Mark), "");
    EXPECT_EQ(readFile(folder_ / "new.xml"), "\xEF\xBB\xBF<x/>");
}

TEST_F(MarkupSaveTest, FailedSaveKeepsTheOldBytesAndSaysWhy) {
    // A directory under the temporary file's name keeps the save from opening that file, so it
    // fails before the target is touched.
    fs::create_directory(folder_ / "Settings.xml.tmp");
    EXPECT_EQ(save("<b/>", path_), "Is a directory");
    EXPECT_EQ(readFile(path_), old_);
    fs::remove(folder_ / "Settings.xml.tmp");

    EXPECT_EQ(save("<b/>", folder_ / "missing" / "Settings.xml"), "No such file or directory");

    fs::create_directory(folder_ / "folder.xml");
    // Here the target itself is a directory. The save must fail without leaving its temporary file
    // behind.
    EXPECT_EQ(save("<b/>", folder_ / "folder.xml"), "Is a directory");
    EXPECT_TRUE(fs::is_directory(folder_ / "folder.xml"));
    EXPECT_FALSE(fs::exists(folder_ / "folder.xml.tmp"));
}

// A disk that fills up during the write: the limit on file sizes makes the
// write fail the same way.
TEST_F(MarkupSaveTest, FullDiskKeepsTheOldBytes) {
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Once it is ignored,
    // the write fails with EFBIG instead, and that is the message checked below.
    const auto handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, because an unprivileged process can't raise its hard limit
    // again. The text saved is 10 + 100 + 11 = 121 bytes, well over 16.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = save("<Settings>" + std::string(100, ' ') + "</Settings>", path_);
    // Restored ahead of the checks, as the limit covers every file this process writes, and ahead
    // of the signal handler, so that the signal can't strike with its default action.
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, handler);
    EXPECT_EQ(message, "File too large");
    EXPECT_EQ(readFile(path_), old_);
    EXPECT_FALSE(fs::exists(folder_ / "Settings.xml.tmp"));
}

// A process killed at any moment of a save leaves the old file or the new
// one, never a part of either.
TEST_F(MarkupSaveTest, KilledSaveLeavesAWholeFile) {
    // The texts differ in letter and length, 1000021 against 700021 characters, so a cut-off or
    // mixed file equals neither. Their size makes a save last long enough for the kill to land
    // inside one.
    const std::u16string texts[] = {
        u"<Settings>" + std::u16string(1000000, u'a') + u"</Settings>",
        u"<Settings>" + std::u16string(700000, u'b') + u"</Settings>",
    };
    writeFile(path_, u8(texts[0]));
    // The fixed seed gives the same series of delays on each run, though where a kill lands still
    // depends on scheduling.
    std::mt19937 random(28);
    for (int round = 0; round < 40; ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves without end, telling the parent once the first is done.
            for (int i = 0;; ++i) {
                std::u16string results;
                uint32_t flags = 0;
                QdMarkupDocument::writeTextFile(texts[i % 2], results, pathOf(path_), flags);
                // The child never leaves its loop, so it runs none of the test code below. It uses
                // _exit to skip the exit handlers and stream flushing inherited from the parent.
                if (i == 0 && write(started[1], "s", 1) != 1) _exit(1);
            }
        }
        // With the parent's copy of the write end closed, the read below returns 0 if the child
        // dies early, instead of waiting forever.
        close(started[1]);
        char ready;
        ASSERT_EQ(read(started[0], &ready, 1), 1);
        close(started[0]);
        // Up to 19999 microseconds, counted from the end of the first save, so the kill comes
        // during the later, endless saves.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        kill(child, SIGKILL);
        // Waits until the child is gone, so nothing is still writing when the file is loaded; it
        // also keeps ended children from piling up over the rounds.
        waitpid(child, nullptr, 0);
        QdMarkupDocument document;
        ASSERT_TRUE(document.load(pathOf(path_))) << "round " << round << ": " << u8(document.results());
        EXPECT_TRUE(document.text() == texts[0] || document.text() == texts[1]) << "round " << round;
    }
}

TEST(MarkupEncoding, CodePagesOfNames) {
    const std::pair<const char*, int> cases[] = {
        {"windows-1252", 1252},
        {"WINDOWS-1252", 1252},
        {"Shift_JIS", 932},
        {"utf-8", 65001},
        {"UTF-32", 12000},
        {"utf-16be", 1201},
        {"US-ASCII", 20127},
        {"latin1", 28591},
        {"ISO-8859-15", 28605},
        {"koi8-r", 20866},
        {"gb18030", 54936},
        {"EUC-KR", 51949},
        // The ANSI code page: no name, a name not in the table, a page iconv
        // lacks.
        {"", 1252},
        {"no-such-encoding", 1252},
        {"x-mac-thai", 1252},
    };
    // Names are matched without regard to case, as the two spellings of windows-1252 show.
    for (const auto& [name, codePage] : cases) EXPECT_EQ(encodingCodePage(u16(name)), codePage) << name;
}

TEST(MarkupEncoding, ConvertsThroughCodePages) {
    const std::u16string text = u"a\u00E9\u20AC\U0001F600";
    bool lost = false;
    EXPECT_EQ(convertFromUtf16(u"windows-1252", u"a\u00E9\u20AC", &lost), "a\xE9\x80");
    EXPECT_FALSE(lost);
    // Each character that can't be held becomes one "?", not each UTF-16 unit: U+1F600 takes two
    // units, so five units come out as four bytes.
    EXPECT_EQ(convertFromUtf16(u"us-ascii", text, &lost), "a???");
    EXPECT_TRUE(lost);
    // The code pages whose converter does not tell lose quietly.
    lost = false;
    EXPECT_EQ(convertFromUtf16(u"iso-2022-jp", u"\u00E9", &lost), "?");
    EXPECT_FALSE(lost);

    for (const char16_t* encoding : {u"UTF-8", u"UTF-16BE", u"UTF-32", u"gb18030", u"utf-7"}) {
        EXPECT_EQ(convertToUtf16(encoding, convertFromUtf16(encoding, text, &lost)), text) << u8(encoding);
    }
    EXPECT_EQ(convertToUtf16(u"shift_jis", "\x93\xfa\x96\x7b"), u"\u65E5\u672C");
    // 81 is the first half of a two-byte character; with nothing after it, it reads as a single
    // U+FFFD.
    EXPECT_EQ(convertToUtf16(u"shift_jis", "a\x81"), u"a\uFFFD");
    // An unpaired surrogate becomes "?" in UTF-32.
    EXPECT_EQ(convertFromUtf16(u"UTF-32", std::u16string(1, char16_t(0xD800)), nullptr), std::string("?\0\0\0", 4));
}

TEST_F(MarkupSaveTest, LostCharactersAreReported) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"us-ascii\"?><a>caf\xC3\xA9</a>";
    std::u16string results;
    uint32_t flags = 0;
    // The declaration inside the text chooses the encoding written. A lost character doesn't fail
    // the save: é turns into "?" and is reported as conversion_loss. Both lengths are 52, 41 for
    // the declaration and 11 for the element, as one unit gives one byte.
    ASSERT_TRUE(QdMarkupDocument::writeTextFile(u16(text), results, pathOf(path_), flags));
    EXPECT_EQ(u8(results),
              "<converted_from encoding=\"UTF-16\" length=\"52\"/><conversion_loss/>"
              "<write encoding=\"us-ascii\" length=\"52\"/>");
    EXPECT_EQ(readFile(path_), "<?xml version=\"1.0\" encoding=\"us-ascii\"?><a>caf?</a>");
}

TEST(MarkupEncoding, DeclaredEncodings) {
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>", "windows-1252"},
        {"<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><a/>", "ISO-8859-1"},
        {"<?xml version=\"1.0\"?><a/>", ""},
        {"<!-- c --> <?xml encoding=\"utf-8\"?>", "utf-8"},
        {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"></head></html>",
         "koi8-r"},
        {"<HTML><HEAD><META name=x><META HTTP-EQUIV='content-type' CONTENT='text/html;charset=\"big5\"'>", "big5"},
        {"<html><head><title>t</title><meta http-equiv=\"Content-Type\" content=\"charset=koi8-r\">", ""},
        {"<a/><?xml encoding=\"utf-8\"?>", ""},
    };
    // A comment may stand before the declaration, but an element may not: after "<a/>" the
    // declaration is no longer taken. In HTML, a meta element of another kind is passed over until
    // the one for the content type is reached.
    for (const auto& [text, encoding] : cases) EXPECT_EQ(u8(getDeclaredEncoding(u16(text))), encoding) << text;
}

}  // namespace

}  // namespace markup_file_test
