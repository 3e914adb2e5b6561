/*
 * Tests the two font name lookups: one finds the full name of a known face, the other a
 * replacement for a font by its name. Most tests are tables of LookupCase entries that
 * expectAnswers() runs through a lookup given as a function pointer, with answer() turning each
 * owned result into plain text. Further tests check the property lists that the program carries
 * for these lookups, and run both lookups from several threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/plist/Plist.h"
#include "pdf/fonts/FontBook.h"
#include "pdf/fonts/FontBookText.h"

namespace font_book_test {

namespace {

struct LookupCase {
    const char* name;
    const char* expected;  // null: no answer
};

class FontBookTest : public ::testing::Test {
protected:
    static const QdString* text(const char* utf8) { return QdString::stringWithUTF8String(utf8); }

    // The answer as text, "(null)" for none; the caller's reference is released.
    static std::string answer(QdString* owned) {
        // The lookups hand over a reference of their own, so it is adopted, not retained once
        // more. The returned std::string is built before `result` lets go of the object.
        const auto result = QdRef<QdString>::adopt(owned);
        return result ? result->UTF8String() : "(null)";
    }

    // Both sides are compared as text, with "(null)" standing for a null answer, so a wrong answer
    // and a missing one both print readably on failure.
    static void expectAnswers(QdString* (*lookup)(const QdString*), std::initializer_list<LookupCase> cases) {
        for (const LookupCase& lookupCase : cases) {
            EXPECT_EQ(answer(lookup(text(lookupCase.name))), lookupCase.expected ? lookupCase.expected : "(null)")
                << lookupCase.name;
        }
    }

    // Lives as long as the fixture, and so covers the strings that text() makes in the test body.
    QdAutoReleasePoolScope pool_;
};

// A face is found by its PostScript name, "ArialMT", by its full name, "Arial", or by its name
// with the style, "Arial Regular". The answer is the full name in each case, so "Arial Regular"
// gives "Arial".
TEST_F(FontBookTest, StandardNameIsTheFullNameOfTheFaceWithThatName) {
    expectAnswers(FontBook_FindStandardNameByFontName,
                  {
                      {"ArialMT", "Arial"},
                      {"Arial", "Arial"},
                      {"Arial Regular", "Arial"},
                      {"Arial-BoldMT", "Arial Bold"},
                      {"Arial-BoldItalicMT", "Arial Bold Italic"},
                      {"TimesNewRomanPSMT", "Times New Roman"},
                      {"TimesNewRomanPS-BoldMT", "Times New Roman Bold"},
                      {"CourierNewPSMT", "Courier New"},
                      {"Helvetica", "Helvetica"},
                      {"Helvetica-BoldOblique", "Helvetica Bold Oblique"},
                      {"Times-Roman", "Times Roman"},
                      {"Courier", "Courier"},
                      {"Calibri", "Calibri"},
                      {"Calibri-Bold", "Calibri Bold"},
                      {"Cambria", "Cambria"},
                      {"Cambria-Italic", "Cambria Italic"},
                      {"AcademyEngravedLetPlain", "Academy Engraved LET Plain:1.0"},
                      {"Abadi MT Condensed Extra Bold Regular", "Abadi MT Condensed Extra Bold"},
                      {"AdobeArabic-Bold", "Adobe Arabic Bold"},
                      {"MicrosoftSansSerif", "Microsoft Sans Serif"},
                      {"LiberationSans-Bold", "Liberation Sans Bold"},
                  });
}

// A subset tag is exactly six capital letters and "+", with a name after it. Five letters, small
// letters or an empty rest give no answer, and the name itself must match in case: "Arial" is
// found, "arial" is not.
TEST_F(FontBookTest, SubsetTagsArePassedOverButNamesMatchExactly) {
    expectAnswers(FontBook_FindStandardNameByFontName, {
                                                           {"ABCDEF+ArialMT", "Arial"},
                                                           {"QWERTY+Arial-BoldMT", "Arial Bold"},
                                                           {"ABCDEF+Calibri", "Calibri"},
                                                           {"abcdef+ArialMT", nullptr},
                                                           {"ABCDE+ArialMT", nullptr},
                                                           {"ABCDEF+", nullptr},
                                                           {"arial", nullptr},
                                                           {"ARIALMT", nullptr},
                                                           {"Arial BoldMT", nullptr},
                                                           {"Qzxv Unfound Face", nullptr},
                                                       });
}

TEST_F(FontBookTest, NullShortAndNullNamedFontsHaveNoAnswer) {
    const auto empty = QdRef<QdString>::adopt(new QdString());
    // Both lookups must refuse the same inputs. Since null is expected each time, there is no
    // reference to release.
    for (auto* lookup : {FontBook_FindStandardNameByFontName, FontBookReplace_FindReplaceNameByFontName}) {
        EXPECT_EQ(lookup(nullptr), nullptr);
        EXPECT_EQ(lookup(empty.get()), nullptr);
        EXPECT_EQ(lookup(text("A")), nullptr);
        // This name is as short as "A" when counted in characters but not in bytes, so the length
        // limit must count characters.
        EXPECT_EQ(lookup(text("宋")), nullptr) << "one character of three bytes";
        // "null" in any letter case, anywhere in the name, rules the name out. That goes before a
        // match: CMR10 and Futura alone do have replacements, as the next test shows.
        for (const char* name : {"Null", "NULL", "CMR10-null", "FuturaNuLL"}) EXPECT_EQ(lookup(text(name)), nullptr);
    }
}

// Unlike the lookup of standard names, this one accepts names that agree only in part:
// "Futura-Book" is answered as "Futura" is. Letter case can still matter, as "FZKTK--GBK1-0" gives
// "KaiTi" and its lower-case form gives nothing. "SimHei" shows that a name may be answered with
// itself.
TEST_F(FontBookTest, ReplacementMatchesNamesBothWaysAfterLowerCasing) {
    expectAnswers(FontBookReplace_FindReplaceNameByFontName, {
                                                                 {"Futura", "Arial Narrow"},
                                                                 {"Futura-Book", "Arial Narrow"},
                                                                 {"FUTURA-HEAVY", "Arial Narrow"},
                                                                 {"CMBX12", "Bookman Old Style"},
                                                                 {"CMR10", "Century"},
                                                                 {"ABCDEF+CMTI10", "Century"},
                                                                 {"Frutiger-Bold", "Microsoft YaHei"},
                                                                 {"Song", "FangSong"},
                                                                 {"GB2312", "FangSong"},
                                                                 {"GBK", "FangSong"},
                                                                 {"STKaiti", "KaiTi"},
                                                                 {"FZKTK--GBK1-0", "KaiTi"},
                                                                 {"fzktk--gbk1-0", nullptr},
                                                                 {"SimHei", "SimHei"},
                                                                 {"STZhongsong", "SimSun"},
                                                                 {"Helvetica", nullptr},
                                                                 {"ArialMT", nullptr},
                                                             });
}

TEST_F(FontBookTest, CarriedListsHaveTheirStructure) {
    // The list is keyed by the replacement, and each value is the array of font names that it
    // replaces.
    Plist::Dictionary replacements;
    Plist::readDictionaryFromBuffer(kFontBookReplacePlistText, static_cast<int64_t>(kFontBookReplacePlistTextLength),
                                    replacements);
    ASSERT_EQ(replacements.size(), 8u);
    size_t names = 0;
    // Sums over all eight arrays, so a name lost from or added to one of them changes the total
    // even when the number of keys stays the same.
    for (const auto& [replacement, sources] : replacements) names += Plist::objectCast<Plist::Array>(sources).size();
    EXPECT_EQ(names, 175u);
    EXPECT_EQ(Plist::objectCast<Plist::Array>(replacements.at("FangSong")).size(), 45u);

    Plist::Dictionary book;
    // This list has two levels: a family name leads to its faces, and a PostScript name leads to
    // the record of one face.
    Plist::readDictionaryFromBuffer(kFontBookPlistText, static_cast<int64_t>(kFontBookPlistTextLength), book);
    EXPECT_GT(book.size(), 300u);
    for (const auto& [family, faces] : book) {
        for (const auto& [postScriptName, face] : Plist::objectCast<Plist::Dictionary>(faces)) {
            const auto& record = Plist::objectCast<Plist::Dictionary>(face);
            // The key repeats a field of the record, so an edit must change both. The full name
            // must not be empty either, since it is what the standard name lookup answers with.
            EXPECT_EQ(Plist::objectCast<Plist::String>(record.at("PostScript name")), postScriptName);
            EXPECT_FALSE(Plist::objectCast<Plist::String>(record.at("Full name")).empty()) << postScriptName;
            EXPECT_FALSE(Plist::objectCast<Plist::String>(record.at("Word name")).empty()) << postScriptName;
        }
    }
}

TEST_F(FontBookTest, ThreadsLookUpAtTheSameTime) {
    std::vector<std::thread> threads;
    // Sized before the first thread starts and not changed afterwards. Each thread writes only its
    // own element, so the vector needs no lock.
    std::vector<std::string> answers(8);
    for (size_t i = 0; i < answers.size(); ++i) {
        // `i` is captured by value because the loop goes on changing it while the thread runs.
        // `answers` is captured by reference and must outlive the threads, which the joins below
        // ensure.
        threads.emplace_back([&answers, i] {
            // Each thread opens a pool for the strings it makes rather than relying on the
            // fixture's pool_, which belongs to the thread running the test.
            QdAutoReleasePoolScope pool;
            answers[i] = answer(FontBook_FindStandardNameByFontName(text("Arial-BoldMT"))) + "|" +
                         answer(FontBookReplace_FindReplaceNameByFontName(text("CMBX12")));
        });
    }
    // All threads are joined before the answers are read, so the checks run on the test's own
    // thread and see finished strings.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& threadAnswer : answers) EXPECT_EQ(threadAnswer, "Arial Bold|Bookman Old Style");
}

}  // namespace

}  // namespace font_book_test
