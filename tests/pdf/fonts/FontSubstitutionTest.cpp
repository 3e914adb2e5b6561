/*
 * Checks which installed or well-known font stands in for one that a document names, for Latin
 * styles and for the CJK scripts. Most tests build a FontSubstitution over a fixed list of
 * installed names, so the answers do not depend on the machine; the last test calls the
 * process-wide functions and does depend on it. The Latin search goes from installed names to a
 * replacement list and then to style rules, and it reads and completes the caller's style flags on
 * the way. The CJK search picks from candidates for each script and keeps the dictionary it builds
 * first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdDictionary.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/fonts/FontSubstitution.h"
#include "pdf/fonts/InstalledFontDirectory.h"
#include "pdf/fonts/SystemFont.h"

namespace font_substitution_test {

namespace {

// Used both for the flags passed into a search and for those expected back. It stays an aggregate,
// so a case can name just the flags it sets and leave the others false.
struct StyleFlags {
    bool bold = false;
    bool italic = false;
    bool fixedPitch = false;
    bool serif = false;
    bool allCaps = false;

    bool operator==(const StyleFlags&) const = default;
};

struct Substitution {
    std::string name;  // "(null)" for none
    StyleFlags flags;
    // True when the name came from the style rules, not from an installed font or the replacement
    // list.
    bool styleRuleUsed = false;
};

class FontSubstitutionTest : public ::testing::Test {
protected:
    FontSubstitution& substitutionOver(std::vector<std::u16string> installed) {
        // The old substitution was built over the old directory, so it has to go before that
        // directory is replaced. The reference returned is good until the next call of this
        // function.
        substitution_.reset();
        directory_ = std::make_unique<InstalledFontDirectory>(std::make_unique<FixedFontSource>(std::move(installed)));
        substitution_ = std::make_unique<FontSubstitution>(*directory_);
        return *substitution_;
    }

    // Null is passed on as null, which lets a case leave a name out altogether.
    static const QdString* text(const char* utf8) { return utf8 ? QdString::stringWithUTF8String(utf8) : nullptr; }

    static Substitution substitute(FontSubstitution& substitution, const char* fontName, const char* styleSourceName,
                                   StyleFlags flags = {}) {
        // The flags are in-out values: the search starts from the caller's settings and may set or
        // clear them, and the completed set is returned with the name.
        Substitution result{"", flags, false};
        // The search hands over ownership of its result, hence the adopt. The same name goes in as
        // font name and as family name, so tests that need them to differ call the search
        // directly.
        const auto name = QdRef<QdString>::adopt(substitution.findReplaceNameByFont(
            text(fontName), text(fontName), &result.flags.bold, &result.flags.italic, &result.flags.fixedPitch,
            &result.flags.serif, &result.flags.allCaps, text(styleSourceName), nullptr, &result.styleRuleUsed));
        result.name = name ? name->UTF8String() : "(null)";
        return result;
    }

    static std::string cjkFont(FontSubstitution& substitution, CjkScript script, const char* latinName,
                               bool onlyInstalled = true) {
        // This result is not adopted, unlike the one from findReplaceNameByFont, so the caller
        // must not release it.
        return substitution.findCjkFont(script, text(latinName), onlyInstalled)->UTF8String();
    }

    // Members are destroyed in reverse order: the pool goes first, then the substitution, and last
    // the directory it was built over.
    std::unique_ptr<InstalledFontDirectory> directory_;
    std::unique_ptr<FontSubstitution> substitution_;
    QdAutoReleasePoolScope pool_;
};

// Several expected answers, such as Consolas and Bookman Old Style, are missing here on purpose:
// the replacement list and some style rules may name a font that is not installed.
const std::vector<std::u16string> kOfficeFonts = {u"Arial", u"Times New Roman", u"Courier New", u"Calibri"};

TEST_F(FontSubstitutionTest, InstalledFontKeepsItsNameAndFlags) {
    FontSubstitution& substitution = substitutionOver(kOfficeFonts);
    // The style source says bold and italic, yet the flags must come back unset: a font found
    // under its own name is taken as it is.
    const Substitution result = substitute(substitution, "Calibri", "Calibri-BoldItalic");
    EXPECT_EQ(result.name, "Calibri");
    EXPECT_EQ(result.flags, StyleFlags{});
    EXPECT_FALSE(result.styleRuleUsed);
}

TEST_F(FontSubstitutionTest, InstalledFamilyCompletesOnlyTheStyleFlags) {
    FontSubstitution& substitution = substitutionOver(kOfficeFonts);
    bool bold = false, italic = false, fixedPitch = false, serif = false, allCaps = false, styleRuleUsed = false;
    // The first name is not installed but the second is, so the family is used. Only then are
    // bold, italic and all caps read from the style source, and this still does not count as a
    // style rule.
    const auto name = QdRef<QdString>::adopt(
        substitution.findReplaceNameByFont(text("Unfound Face"), text("Arial"), &bold, &italic, &fixedPitch, &serif,
                                           &allCaps, text("TimesCaps-BoldItalic"), nullptr, &styleRuleUsed));
    ASSERT_TRUE(name);
    EXPECT_STREQ(name->UTF8String(), "Arial");
    EXPECT_EQ((StyleFlags{bold, italic, fixedPitch, serif, allCaps}), (StyleFlags{true, true, false, false, true}))
        << "serif is left alone although the name says Times";
    EXPECT_FALSE(styleRuleUsed);
}

TEST_F(FontSubstitutionTest, ReplacementListAnswersBeforeTheStyleRules) {
    FontSubstitution& substitution = substitutionOver(kOfficeFonts);
    // A hit in the replacement list leaves the flags alone, even for a name of the CMBX kind that
    // the bold classifier accepts.
    const Substitution byName = substitute(substitution, "CMBX12", "CMBX12");
    EXPECT_EQ(byName.name, "Bookman Old Style");
    EXPECT_EQ(byName.flags, StyleFlags{});
    EXPECT_FALSE(byName.styleRuleUsed);
    // The font name is unknown, so this hit comes from the style source name.
    EXPECT_EQ(substitute(substitution, "Unknown Face", "FZKTK--GBK1-0").name, "KaiTi");
    // One variable serves for all five flags because only the returned name matters here. The
    // style source is null, which leaves the alternate name, the second to last argument, to find
    // the entry.
    bool flag = false;
    const auto byAlternate = QdRef<QdString>::adopt(substitution.findReplaceNameByFont(
        text("Unknown Face"), nullptr, &flag, &flag, &flag, &flag, &flag, nullptr, text("Futura-Book"), nullptr));
    ASSERT_TRUE(byAlternate);
    EXPECT_STREQ(byAlternate->UTF8String(), "Arial Narrow");
}

TEST_F(FontSubstitutionTest, SymbolAndMathFontsKeepTheirOwnNames) {
    FontSubstitution& substitution = substitutionOver(kOfficeFonts);
    // A null result tells the caller that no replacement was chosen. Falling through to the style
    // rules would give a text font such as Arial, whose glyphs do not fit symbol codes.
    for (const char* name : {"Wingdings-Regular", "WINGDINGS", "SymbolMT", "ZapfDingbats", "Cambria Math",
                             "STIXGeneral-Regular", "MT Extra"}) {
        const Substitution result = substitute(substitution, "Unknown Face", name);
        EXPECT_EQ(result.name, "(null)") << name;
        EXPECT_FALSE(result.styleRuleUsed) << name;
    }
    // The words are matched with their blanks: written as one word, the
    // name is an ordinary Cambria face, a serif one.
    EXPECT_EQ(substitute(substitution, "Unknown Face", "CambriaMath").name, "Times New Roman");
}

TEST_F(FontSubstitutionTest, StyleRulesPickALatinSystemFont) {
    FontSubstitution& substitution = substitutionOver(kOfficeFonts);
    struct RuleCase {
        const char* styleSourceName;
        StyleFlags flags;
        const char* expected;
        StyleFlags completed;
    };
    // Fixed pitch is decided before serif: with both flags the answer is Courier New, with fixed
    // pitch alone Consolas. A known sans name overrules the caller, so Verdana-Bold passed in as
    // serif comes back as Arial with serif cleared and bold set. Roman alone does not make a face
    // serif: Univers-Roman goes to Arial, TimesLTStd-Roman to Times New Roman. Impact and
    // MyriadPro-CondIt end at Arial because their closer matches are not installed.
    const RuleCase cases[] = {
        {"Unknown-Face", {.fixedPitch = true, .serif = true}, "Courier New", {.fixedPitch = true, .serif = true}},
        {"Unknown-Face", {.fixedPitch = true}, "Consolas", {.fixedPitch = true}},
        {"LetterGothic-Mono", {}, "Consolas", {.fixedPitch = true}},
        {"Unknown-Face", {.serif = true}, "Times New Roman", {.serif = true}},
        {"Minion-Italic", {}, "Times New Roman", {.italic = true, .serif = true}},
        {"Verdana-Bold", {.serif = true}, "Arial", {.bold = true}},
        {"Microsoft Sans Serif", {}, "Arial", {}},
        {"HelveticaNeueLTStd-Roman", {}, "Arial", {}},
        {"NewsGothicStd-Roman", {}, "Arial", {}},
        {"Univers-Roman", {.serif = true}, "Arial", {}},
        {"TimesLTStd-Roman", {}, "Times New Roman", {.serif = true}},
        {"Microsoft Sans Serif", {.serif = true}, "Arial", {}},
        {"Impact", {}, "Arial", {}},
        {"MyriadPro-CondIt", {}, "Arial", {}},
        {"Unknown-Face", {}, "Arial", {}},
        {nullptr, {.bold = true}, "Arial", {.bold = true}},
    };
    for (const RuleCase& rule : cases) {
        const char* label = rule.styleSourceName ? rule.styleSourceName : "(null)";
        // The font name is one that is neither installed nor listed, so the search has to reach
        // the style rules.
        const Substitution result = substitute(substitution, "Unknown Face", rule.styleSourceName, rule.flags);
        EXPECT_EQ(result.name, rule.expected) << label;
        EXPECT_EQ(result.flags, rule.completed) << label;
        EXPECT_TRUE(result.styleRuleUsed) << label;
    }
}

TEST_F(FontSubstitutionTest, HeavyAndNarrowFacesNeedTheirFontInstalledUnderExactlyThatName) {
    // With the two extra faces installed, the names that fell back to Arial in the previous test
    // now get the heavy and the narrow face. A plain Arial does not count as either.
    FontSubstitution& substitution = substitutionOver({u"Arial", u"Arial Black", u"Arial Narrow"});
    EXPECT_EQ(substitute(substitution, "Unknown Face", "Impact").name, "Arial Black");
    EXPECT_EQ(substitute(substitution, "Unknown Face", "MyriadPro-CondIt").name, "Arial Narrow");
    bool flag = false;
    const auto withoutRuleFlag = QdRef<QdString>::adopt(substitution.findReplaceNameByFont(
        text("Unknown Face"), nullptr, &flag, &flag, &flag, &flag, &flag, text("Impact"), nullptr, nullptr));
    ASSERT_TRUE(withoutRuleFlag);
    EXPECT_STREQ(withoutRuleFlag->UTF8String(), "Arial Black") << "styleRuleUsed may be left out";
}

TEST_F(FontSubstitutionTest, CjkFallbackMapsLatinGroupsToTheFirstInstalledCandidate) {
    // 宋体 is the Chinese name of SimSun. The expected answers use the Latin name although only the
    // Chinese one is in this list.
    FontSubstitution& substitution = substitutionOver({u"Arial", u"Microsoft YaHei", u"宋体", u"Batang"});
    EXPECT_EQ(cjkFont(substitution, CjkScript::SimplifiedChinese, "Arial"), "Microsoft YaHei");
    EXPECT_EQ(cjkFont(substitution, CjkScript::SimplifiedChinese, "Arial Black"), "Microsoft YaHei");
    EXPECT_EQ(cjkFont(substitution, CjkScript::SimplifiedChinese, "Courier New"), "SimSun");
    // Groups without an installed candidate and other names take the first pair's font.
    EXPECT_EQ(cjkFont(substitution, CjkScript::SimplifiedChinese, "Times New Roman"), "SimSun");
    EXPECT_EQ(cjkFont(substitution, CjkScript::SimplifiedChinese, "Helvetica"), "SimSun");
    // "BatangChe" counts as installed: it contains the installed "Batang".
    EXPECT_EQ(cjkFont(substitution, CjkScript::Korean, "Courier"), "BatangChe");
    EXPECT_EQ(cjkFont(substitution, CjkScript::Korean, "Times"), "Batang");
    EXPECT_EQ(cjkFont(substitution, CjkScript::Japanese, "Arial"), "Microsoft JhengHei") << "none installed";
    // A null Latin name belongs to no group, so it gets the default answer.
    EXPECT_EQ(cjkFont(substitution, CjkScript::TraditionalChinese, nullptr), "Microsoft JhengHei");
}

TEST_F(FontSubstitutionTest, CjkDictionaryKeepsTheAnswerOfItsFirstBuild) {
    FontSubstitution& substitution = substitutionOver({u"Arial"});
    // This call must come first. It builds the Japanese dictionary with onlyInstalled off, so
    // fonts that are not installed get in, and the next call still finds one of them although it
    // asks for installed fonts only. In the opposite order the dictionary would be built empty.
    EXPECT_EQ(cjkFont(substitution, CjkScript::Japanese, "Times New Roman", false), "MS Mincho");
    EXPECT_EQ(cjkFont(substitution, CjkScript::Japanese, "Consolas", true), "Noto Sans Mono CJK");
    // Collecting directly does not reuse an earlier result: the same candidates give 11 entries
    // without the filter and none with it, since Arial is not among them. The caller owns each
    // dictionary.
    const auto all = QdRef<QdDictionary>::adopt(
        substitution.collectInstalledFonts(FontSubstitution::candidates(CjkScript::SimplifiedChinese), false));
    EXPECT_EQ(all->count(), 11);
    const auto installed = QdRef<QdDictionary>::adopt(
        substitution.collectInstalledFonts(FontSubstitution::candidates(CjkScript::SimplifiedChinese), true));
    EXPECT_EQ(installed->count(), 0);
}

TEST_F(FontSubstitutionTest, ProcessFunctionsUseTheInstalledFontsOfThisMachine) {
    bool bold = false, italic = false, fixedPitch = false, serif = false, allCaps = false, styleRuleUsed = false;
    // Expects Arial to be present on the machine. The variables are shared with the Helvetica call
    // below, so flags completed here are carried into that search.
    const auto arial = QdRef<QdString>::adopt(
        FontBookReplace_FindReplaceNameByFont(text("Arial BoldMT"), text("Arial BoldMT"), &bold, &italic, &fixedPitch,
                                              &serif, &allCaps, text("Arial-BoldMT"), nullptr, &styleRuleUsed));
    ASSERT_TRUE(arial);
    EXPECT_STREQ(arial->UTF8String(), "Arial");
    // Holds only where Helvetica itself is not installed, because an installed font would keep its
    // own name and no style rule would run.
    const auto helvetica = QdRef<QdString>::adopt(
        FontBookReplace_FindReplaceNameByFont(text("Helvetica"), text("Helvetica"), &bold, &italic, &fixedPitch, &serif,
                                              &allCaps, text("Helvetica"), nullptr, &styleRuleUsed));
    ASSERT_TRUE(helvetica);
    EXPECT_STREQ(helvetica->UTF8String(), "Arial");
    EXPECT_TRUE(styleRuleUsed);
    // Either an installed CJK font or the documented default, "Microsoft JhengHei".
    for (auto* fallback : {SystemFont_FindChineseSimplifiedFont, SystemFont_FindChineseTraditionalFont,
                           SystemFont_FindKoreanFont, SystemFont_FindJapaneseFont}) {
        const QdString* font = fallback(text("Arial"), true);
        // Stops the test on null, since the next check calls through the pointer.
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->isEqualToCString("Microsoft JhengHei") || SystemFont_IsFontNameExist(font, false))
            << font->UTF8String();
    }
}

}  // namespace

}  // namespace font_substitution_test
