/*
 * Checks the list of font names offered to the user of the font source, and which installed family
 * serves a requested one, against the fonts on the machine running the tests. The list has three
 * stretches: Windows families served by metric-compatible fonts, the installed families in byte
 * order, and the CJK families. The tests find the borders between them from the sizes of the two
 * static lists. Checks that need optional fonts are skipped when those are missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/QdTextUtils.h"
#include "platform/FontconfigFontSource.h"

namespace fontconfig_font_source_test {

namespace {

// Keeps order and count, so positions in the result match those in the font source's own list.
std::vector<std::string> utf8Names(const std::vector<std::u16string>& names) {
    std::vector<std::string> utf8;
    for (const std::u16string& name : names) utf8.push_back(utf8FromUtf16(name.data(), name.size()));
    return utf8;
}

// The match is exact, with case and blanks counting.
bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(FontconfigFontSourceTest, WindowsFamiliesServedByMetricCompatibleFontsComeFirst) {
    const std::vector<std::string> served = FontconfigFontSource::metricCompatibleFamilies();
    for (const char* family : {"Arial", "Times New Roman", "Courier New", "Calibri", "Cambria"}) {
        EXPECT_TRUE(lists(served, family)) << family;
    }
    const std::vector<std::string> names = utf8Names(FontconfigFontSource().faceNames());
    // The three-iterator std::equal below reads as many names as served has, so a shorter list has
    // to stop the test first.
    ASSERT_GE(names.size(), served.size());
    EXPECT_TRUE(std::equal(served.begin(), served.end(), names.begin()));
}

TEST(FontconfigFontSourceTest, ListsInstalledFamiliesInByteOrderAndNothingElse) {
    const FontconfigFontSource source;
    const std::vector<std::string> names = utf8Names(source.faceNames());
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Carlito", "Caladea", "DejaVu Sans"}) {
        EXPECT_TRUE(lists(names, family)) << family;
    }
    EXPECT_FALSE(lists(names, "Qzxv Unfound Face"));
    EXPECT_FALSE(lists(names, "Helvetica")) << "an alias is not an installed family";
    // The sorted stretch lies between the two static lists: with 5 served families, 7 CJK ones and
    // 40 names, indices 5 to 32 are checked.
    const auto installed = names.begin() + static_cast<long>(FontconfigFontSource::metricCompatibleFamilies().size());
    const auto cjk = names.end() - static_cast<long>(FontconfigFontSource::cjkFamilies().size());
    EXPECT_TRUE(std::is_sorted(installed, cjk));
    EXPECT_EQ(utf8Names(source.faceNames()), names) << "the order stays the same";
}

TEST(FontconfigFontSourceTest, CJKWindowsFamiliesComeLastWhenAFontOfTheirScriptStandsIn) {
    const std::vector<std::string> cjk = FontconfigFontSource::cjkFamilies();
    const std::vector<std::string> names = utf8Names(FontconfigFontSource().faceNames());
    ASSERT_GE(names.size(), cjk.size());
    EXPECT_TRUE(std::equal(cjk.begin(), cjk.end(), names.end() - static_cast<long>(cjk.size())));
    // The skip comes after the position check, which holds even for an empty CJK list.
    if (!lists(names, "Noto Serif CJK SC") || !lists(names, "Noto Sans CJK KR")) {
        GTEST_SKIP() << "no CJK font is installed (Debian package fonts-noto-cjk)";
    }
    for (const char* family : {"SimSun", "SimHei", "MingLiU", "MS Mincho", "MS Gothic", "Batang", "Gulim"}) {
        EXPECT_TRUE(lists(cjk, family)) << family;
    }
}

// The names a document's fonts are written under count as installed when
// fontconfig serves them: the family itself, its configured metric aliases,
// or for a CJK family a font of its script; a generic fallback does not.
TEST(FontconfigFontSourceTest, ServingFamilyFollowsFontconfigsAliasesButNotItsFallbacks) {
    EXPECT_EQ(FontconfigFontSource::servingFamily("Liberation Sans"), "Liberation Sans");
    EXPECT_EQ(FontconfigFontSource::servingFamily("liberation  sans"), "Liberation Sans") << "blanks and case";
    EXPECT_EQ(FontconfigFontSource::servingFamily("Calibri"), "Carlito");
    // Only asks for some answer, since which font serves Arial depends on the machine.
    EXPECT_FALSE(FontconfigFontSource::servingFamily("Arial").empty());
    EXPECT_EQ(FontconfigFontSource::servingFamily("Qzxv Unfound Face"), "") << "answered by a generic family";
    EXPECT_EQ(FontconfigFontSource::servingFamily(""), "");
    // Ties the lists to the lookup: a family offered in either one must also be served when asked
    // for by name.
    for (const std::string& family : FontconfigFontSource::metricCompatibleFamilies()) {
        EXPECT_FALSE(FontconfigFontSource::servingFamily(family).empty()) << family;
    }
    for (const std::string& family : FontconfigFontSource::cjkFamilies()) {
        EXPECT_FALSE(FontconfigFontSource::servingFamily(family).empty()) << family;
    }
    // Placed last so that the expectations above run even where this font is missing.
    if (!lists(utf8Names(FontconfigFontSource().faceNames()), "URW Bookman")) {
        GTEST_SKIP() << "URW Bookman is not installed (Debian package fonts-urw-base35)";
    }
    EXPECT_EQ(FontconfigFontSource::servingFamily("Bookman Old Style"), "URW Bookman");
}

}  // namespace

}  // namespace fontconfig_font_source_test
