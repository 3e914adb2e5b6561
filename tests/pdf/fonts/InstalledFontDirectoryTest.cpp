/*
 * Checks how an InstalledFontDirectory lists the faces of a font source and answers name lookups,
 * exact or loose. A test hands a fixed list of names to directoryOf, which wraps it in a counting
 * source and gives that to a new directory; lookups then go through found or hasFont, the list
 * through listed. The enumeration counter lives in the fixture, so a test can tell whether the
 * source was asked at all and whether it was asked again. What the directory remembers is read off
 * cachedAnswerCount.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/InstalledFontDirectory.h"

namespace installed_font_directory_test {

namespace {

// A fixed list that counts how often it is enumerated.
class CountingFontSource final : public InstalledFontSource {
public:
    CountingFontSource(std::vector<std::u16string> names, std::atomic<int>& enumerations)
        : names_(std::move(names)), enumerations_(enumerations) {}

    // The counter is held by reference, so this const method can still raise it.
    std::vector<std::u16string> faceNames() const override {
        ++enumerations_;
        return names_;
    }

private:
    std::vector<std::u16string> names_;
    // Belongs to the fixture and must outlive the source, which the directory owns once it is
    // handed over.
    std::atomic<int>& enumerations_;
};

struct StageCase {
    const char* name;
    bool exactOnly;
    const char* expected;  // null: nothing found
};

class InstalledFontDirectoryTest : public ::testing::Test {
protected:
    // A second call would replace the directory and leave earlier references dangling, and the
    // counter would run on without being reset.
    InstalledFontDirectory& directoryOf(std::vector<std::u16string> names) {
        directory_ = std::make_unique<InstalledFontDirectory>(
            std::make_unique<CountingFontSource>(std::move(names), enumerations_));
        return *directory_;
    }

    static const QdString* text(const char* utf8) { return QdString::stringWithUTF8String(utf8); }

    // findFullName hands its caller a reference to release, so adopt takes it over without
    // retaining it again. A missing face becomes the text "(null)", which can be compared and
    // printed like any name.
    static std::string found(InstalledFontDirectory& directory, const char* name, bool exactOnly) {
        const auto result = QdRef<QdString>::adopt(directory.findFullName(text(name), exactOnly));
        return result ? result->UTF8String() : "(null)";
    }

    static std::vector<std::string> listed(InstalledFontDirectory& directory) {
        std::vector<std::string> names;
        for (const auto& face : directory.faces()) names.push_back(utf8FromUtf16(face.name.data(), face.name.size()));
        return names;
    }

    // Declared before directory_ and so destroyed after it, while the source inside still refers
    // to this counter.
    std::atomic<int> enumerations_{0};
    std::unique_ptr<InstalledFontDirectory> directory_;
    QdAutoReleasePoolScope pool_;
};

// Of the eight names four are dropped: both with an at sign, wherever it stands, plain "Courier"
// and the second "Arial". The two Chinese names are each followed by a Latin one, which makes six.
TEST_F(InstalledFontDirectoryTest, ListLeavesOutVerticalFacesCourierAndRepeatsAndAddsLatinNames) {
    InstalledFontDirectory& directory =
        directoryOf({u"Arial", u"@SimSun", u"宋体", u"Courier", u"Arial", u"Courier New", u"微软雅黑", u"Sim@Sun"});
    EXPECT_EQ(listed(directory),
              (std::vector<std::string>{"Arial", "宋体", "SimSun", "Courier New", "微软雅黑", "Microsoft YaHei"}));
    // Lists a second time to see whether the source is asked again.
    listed(directory);
    EXPECT_EQ(enumerations_, 1) << "the list is filled once";
}

// "Arial Narrow" stands before "Arial" in the list, so a search that took the first face
// resembling the name would fail here.
TEST_F(InstalledFontDirectoryTest, StagesGoFromExactToLooseMatches) {
    InstalledFontDirectory& directory = directoryOf(
        {u"Arial Narrow", u"Arial", u"Times New Roman", u"Calibri Light", u"Segoe UI Semibold", u"Noto Serif CJK JP"});
    // No name is repeated with the same exactness, so no row is answered from what an earlier row
    // left in the cache. With exactOnly even an underscore for a space is a mismatch, as
    // "Arial_Narrow" shows.
    const StageCase cases[] = {
        {"Arial", true, "Arial"},
        {"Arial-BoldMT", true, nullptr},
        {"Arial_Narrow", true, nullptr},
        {"Arial Narrow", true, "Arial Narrow"},
        // Trims to "ArialMT", which contains "Arial" but not "Arial Narrow".
        {"Arial-BoldMT", false, "Arial"},
        {"Arial Bold", false, "Arial"},
        {"TimesNewRoman", false, "Times New Roman"},
        {"Times-Roman", false, "Times New Roman"},
        {"TimesNewRomanPSMT", false, "Times New Roman"},
        // No "Calibri": the first name that contains the family answers.
        {"Calibri-Bold", false, "Calibri Light"},
        {"SegoeUI-Semibold", false, "Segoe UI Semibold"},
        // Last, without regard to case: a PostScript name that writes its
        // family's letters otherwise, and one of capitals only.
        {"NotoSerifCJKjp-Regular-VKana", false, "Noto Serif CJK JP"},
        {"NotoSerifCJKjp-Regular", true, nullptr},
        {"ARIALMT", false, "Arial"},
        // Too short to match so loosely.
        {"ARI", false, nullptr},
        {"Helvetica", false, nullptr},
        {"Qzxv Unfound Face", false, nullptr},
        // Nothing is left after trimming, so no family is named.
        {"-Bold", false, nullptr},
        {",Italic", false, nullptr},
        {" Bold Italic", false, nullptr},
        {",,", false, nullptr},
        {"_-+@", false, nullptr},
    };
    for (const StageCase& stageCase : cases) {
        EXPECT_EQ(found(directory, stageCase.name, stageCase.exactOnly),
                  stageCase.expected ? stageCase.expected : "(null)")
            << stageCase.name << (stageCase.exactOnly ? " (exact)" : "");
    }
}

// The name 粗体 is itself the Chinese word for bold, so trimming style words would leave nothing; it
// is found because a face is called just that. "-Bold" has no such face and must not fall back to
// an arbitrary one.
TEST_F(InstalledFontDirectoryTest, NameOfOnlyStyleWordsFindsOnlyAFaceOfExactlyThatName) {
    InstalledFontDirectory& directory = directoryOf({u"Arial", u"粗体", u"Times"});
    EXPECT_EQ(found(directory, "粗体", false), "粗体");
    EXPECT_EQ(found(directory, "-Bold", false), "(null)");
}

// The Latin names answer exact lookups, so they count as entries of their own, and the answer is
// the name asked for: "SimSun" does not come back as "宋体".
TEST_F(InstalledFontDirectoryTest, ChineseFacesAreFoundUnderTheirLatinNames) {
    InstalledFontDirectory& directory = directoryOf({u"宋体", u"黑体"});
    EXPECT_EQ(found(directory, "SimSun", true), "SimSun");
    EXPECT_EQ(found(directory, "黑体", true), "黑体");
    EXPECT_EQ(found(directory, "SimHei", true), "SimHei");
}

// The refusal comes before the list is filled and before anything is remembered, so both counts
// stay at zero. "宋" is three bytes in UTF-8 yet counts as too short, so the length is not measured
// in bytes.
TEST_F(InstalledFontDirectoryTest, ShortNamesAreRefusedWithoutEnumerating) {
    InstalledFontDirectory& directory = directoryOf({u"Arial"});
    const auto empty = QdRef<QdString>::adopt(new QdString());
    EXPECT_EQ(directory.findFullName(nullptr, false), nullptr);
    EXPECT_EQ(directory.findFullName(empty.get(), false), nullptr);
    EXPECT_EQ(directory.findFullName(text("A"), false), nullptr);
    EXPECT_FALSE(directory.hasFont(text("宋"), false));
    EXPECT_EQ(enumerations_, 0);
    EXPECT_EQ(directory.cachedAnswerCount(), 0);
}

// Each lookup is made twice where a repeat must not add an entry; the count then grows by one for
// a new name and by one for the same name with the other exactness.
TEST_F(InstalledFontDirectoryTest, AnswersAreRememberedPerNameAndExactness) {
    InstalledFontDirectory& directory = directoryOf({u"Arial"});
    EXPECT_EQ(found(directory, "Arial-BoldMT", false), "Arial");
    EXPECT_EQ(found(directory, "Arial-BoldMT", false), "Arial");
    EXPECT_EQ(directory.cachedAnswerCount(), 1);
    EXPECT_EQ(found(directory, "Helvetica", false), "(null)");
    EXPECT_EQ(found(directory, "Helvetica", false), "(null)");
    EXPECT_EQ(directory.cachedAnswerCount(), 2) << "a missing font is remembered too";
    EXPECT_EQ(found(directory, "Arial-BoldMT", true), "(null)");
    EXPECT_EQ(directory.cachedAnswerCount(), 3) << "the other exactness is searched again";
    const std::string longName(200, 'A');
    EXPECT_EQ(found(directory, longName.c_str(), false), "(null)");
    EXPECT_EQ(directory.cachedAnswerCount(), 3) << "a name longer than an entry holds is not remembered";
}

// "Font 0" to "Font 49" fill the fifty entries, and the next new name empties the cache before it
// is stored, which leaves one.
TEST_F(InstalledFontDirectoryTest, FullCacheStartsAgainFromItsFirstEntry) {
    InstalledFontDirectory& directory = directoryOf({u"Arial"});
    for (int i = 0; i < InstalledFontDirectory::kCacheCapacity; ++i) {
        directory.hasFont(text(("Font " + std::to_string(i)).c_str()), false);
    }
    EXPECT_EQ(directory.cachedAnswerCount(), 50);
    directory.hasFont(text("Font 50"), false);
    EXPECT_EQ(directory.cachedAnswerCount(), 1);
    // This name was among the first fifty; had it survived the restart, the count would stay at 1.
    directory.hasFont(text("Font 1"), false);
    EXPECT_EQ(directory.cachedAnswerCount(), 2) << "older answers are forgotten";
    // Stored after the restart, so this is a hit and adds nothing.
    directory.hasFont(text("Font 50"), false);
    EXPECT_EQ(directory.cachedAnswerCount(), 2);
}

// Eight threads make 400 lookups each on one directory whose list is not yet filled, so the first
// enumeration is contested as well as the cache.
TEST_F(InstalledFontDirectoryTest, ThreadsShareTheListAndTheCache) {
    InstalledFontDirectory& directory = directoryOf({u"Arial", u"Times New Roman", u"Calibri"});
    std::vector<std::thread> threads;
    // The threads only count their mismatches; the one check is made after they are joined.
    std::atomic<int> wrongAnswers{0};
    for (int t = 0; t < 8; ++t) {
        // The number t is captured by value because the loop changes it while earlier threads
        // still run.
        threads.emplace_back([&directory, &wrongAnswers, t] {
            // The fixture's pool was opened on the main thread, so each thread opens one for the
            // strings that text makes.
            QdAutoReleasePoolScope pool;
            for (int i = 0; i < 200; ++i) {
                // More distinct names than the cache holds, so that it restarts while others read it.
                const std::string name = "Arial-Bold" + std::to_string((i * 7 + t) % 80);
                if (found(directory, name.c_str(), false) != "Arial") ++wrongAnswers;
                if (found(directory, "TimesNewRomanPSMT", false) != "Times New Roman") ++wrongAnswers;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrongAnswers, 0);
    EXPECT_EQ(enumerations_, 1);
}

}  // namespace

}  // namespace installed_font_directory_test
