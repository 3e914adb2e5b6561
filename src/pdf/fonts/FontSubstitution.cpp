/*
 * Answers two questions in turn: which installed font replaces a PDF font, and which CJK font
 * stands in for that answer. The first is a chain of lookups that ends at the first hit; its last
 * link, the style rules, reads the fixed-pitch and serif flags, so these are completed from the
 * font's name just before. The second looks the Latin name up in a dictionary per script, built on
 * first use by trying candidate lists against the installed fonts. Rows of the candidate lists and
 * of the Latin groups correspond by position, so neither may be reordered alone. The free
 * functions at the end forward to one shared object.
 */
#include "pdf/fonts/FontSubstitution.h"

#include <algorithm>
#include <span>
#include <string>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdDictionary.h"
#include "foundation/QdString.h"
#include "pdf/fonts/FontBook.h"
#include "pdf/fonts/FontNameClassifier.h"
#include "pdf/fonts/InstalledFontDirectory.h"

namespace {

// The Latin fonts the style rules choose, in the groups of the CJK
// candidate lists: monospaced serif, monospaced sans, sans serif, serif.
constexpr std::array<std::array<std::string_view, 5>, 4> kLatinGroups = {{
    {"Courier", "Courier New"},
    {"Consolas"},
    {"Arial", "Arial Unicode", "Arial Unicode MS", "Arial Narrow", "Arial Black"},
    {"Times", "Times Roman", "Times New Roman"},
}};

// Row by row the partners of kLatinGroups: "Courier New" stands in the first Latin group, so it
// gets "SimSun", or "FZSongK-GBK" when only that is installed.
constexpr CjkCandidateList kSimplifiedChineseFonts = {{
    {"SimSun", "FZSongK-GBK", "Source Han Mono"},
    {"SimHei", "Sarasa Mono SC", "Noto Sans Mono CJK"},
    {"Microsoft YaHei", "DengXian", "PingFang SC", "Source Han Sans SC"},
    {"FangSong", "FangSong_GB2312", "STSong", "STFangsong", "FZShuSong-Z01", "KaiTi", "KaiTi_GB2312"},
}};

// Where installation is not asked for, the first name of a row is taken unchecked, so "Times New
// Roman" gives "DFKai-SB" here.
constexpr CjkCandidateList kTraditionalChineseFonts = {{
    {"MingLiU Fixed-Width", "Source Han Mono"},
    {"Sarasa Mono TC", "Noto Sans Mono CJK"},
    {"Microsoft JhengHei", "PingFang TC", "Source Han Sans TC"},
    {"DFKai-SB", "MingLiU", "PMingLiU", "Kaiu", "Source Han Serif TC", "MingLiU_HKSCS"},
}};

// Slots after the last name of a row are empty views, which firstCandidate takes as the end of the
// row.
constexpr CjkCandidateList kKoreanFonts = {{
    {"BatangChe", "GungsuhChe"},
    {"Nanum Gothic Coding", "D2Coding"},
    {"Malgun Gothic", "Noto Sans CJK", "Apple SD Gothic Neo"},
    {"Batang", "Nanum Myeongjo", "Gungsuh"},
}};

// A name may serve several scripts, as "Noto Sans Mono CJK" does, because each script has a
// dictionary of its own.
constexpr CjkCandidateList kJapaneseFonts = {{
    {"IPA Mincho", "MS Mincho Monospace"},
    {"Noto Sans Mono CJK", "Source Han Code JP"},
    {"Yu Gothic", "Hiragino Sans", "Noto Sans CJK"},
    {"MS Mincho", "Hiragino Mincho", "Noto Serif CJK"},
}};

// Fonts whose characters are pictures or formulas: any replacement would
// print other characters.
constexpr std::string_view kSymbolFontWords[] = {"symbol",   "wingdings", "webdings", "monotype sorts",
                                                 "mt extra", "dingbats",  "marlett"};
// Matched inside the lower-cased name, so entries must be lower case: "stix" also covers
// "STIXGeneral-Regular".
constexpr std::string_view kMathFontWords[] = {"cambria math", "latin modern math", "stix",    "xitx math",
                                               "mt extra",     "asana math",        "chemtype"};
// A serif flag is not believed for a name of a sans family. Past the first
// five, these are sans families whose book face is named "Roman".
constexpr std::string_view kSansFontWords[] = {"helvetica", "tahoma",  "verdana", "hei",    "sans",   "arial",
                                               "frutiger",  "univers", "avenir",  "futura", "optima", "gothic",
                                               "grotesk",   "myriad",  "segoe",   "calibri"};

// Changes the bytes A to Z alone, so the bytes of multi-byte UTF-8 characters pass through
// unharmed. The name must not be null; the callers test that first.
std::string asciiLowercase(const QdString* name) {
    std::string lowered(name->UTF8String(), static_cast<size_t>(name->byteLength()));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; });
    return lowered;
}

// A plain substring search without word boundaries: "hei" is found in "simhei". The text must
// already be lower case, like the words.
bool containsAny(const std::string& text, std::span<const std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

// The length comes from the view, so the text needs no terminating zero. The caller owns the
// result.
QdString* newString(std::string_view text) {
    return (new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data());
}

// Flags are only raised here: one that is already set stays set, and the name is not searched for
// it.
void completeStyleFlags(const QdString* styleSourceName, bool* bold, bool* italic, bool* allCaps) {
    *allCaps = *allCaps || FontName_IsAllCaps(styleSourceName);
    *bold = *bold || FontName_IsBold(styleSourceName);
    *italic = *italic || FontName_IsItalic(styleSourceName);
}

// Serif is the one flag that can also go from true to false, when the name belongs to a sans
// family.
void completeAllFlags(const QdString* styleSourceName, bool* bold, bool* italic, bool* fixedPitch, bool* serif,
                      bool* allCaps) {
    completeStyleFlags(styleSourceName, bold, italic, allCaps);
    *serif = completedSerifFlag(styleSourceName, *serif);
    *fixedPitch = *fixedPitch || FontName_IsMonospace(styleSourceName);
}

// A null or empty name gives false, so such a font goes on to the style rules.
bool keepsOwnName(const QdString* styleSourceName) {
    if (!styleSourceName || !styleSourceName->hasText()) return false;
    const std::string lowered = asciiLowercase(styleSourceName);
    if (!containsAny(lowered, kSymbolFontWords) && !containsAny(lowered, kMathFontWords)) return false;
    // The message says that this is a special font, unsuited to replacement.
    debugLog("特殊字体, 不适合替换字体");
    return true;
}

// The first answer of the replacement list for the three names; an empty
// answer counts as none.
QdString* bookReplacement(const QdString* fontName, const QdString* styleSourceName, const QdString* alternateName) {
    // The next name is tried only after a null answer. An empty string ends the search as well and
    // is then turned into null, so an empty entry for fontName hides entries for the other two
    // names.
    QdString* replacement = FontBookReplace_FindReplaceNameByFontName(fontName);
    if (!replacement) replacement = FontBookReplace_FindReplaceNameByFontName(styleSourceName);
    if (!replacement) replacement = FontBookReplace_FindReplaceNameByFontName(alternateName);
    if (replacement && !replacement->hasText()) {
        // The list's answer is owned here, so an empty one is released instead of being passed on.
        qdRelease(replacement);
        return nullptr;
    }
    return replacement;
}

}  // namespace

// A name of a sans family outweighs both the flag and the serif words of a
// name: "HelveticaNeueLTStd-Roman" is not a serif face for its "Roman", nor
// "Microsoft Sans Serif" for its "Serif".
bool completedSerifFlag(const QdString* styleSourceName, bool serif) {
    // Needs the flag or a serif word to go on; otherwise the sans words cannot change the result.
    if (!serif && !FontName_IsSerif(styleSourceName)) return false;
    // Without a name nothing contradicts the flag, so true stays true. With the flag set, "SimHei"
    // gives false because of "hei".
    return !(styleSourceName && styleSourceName->hasText() &&
             containsAny(asciiLowercase(styleSourceName), kSansFontWords));
}

// The default font is made up front, so that findCjkFont has a string to lend even when a script's
// dictionary is empty.
FontSubstitution::FontSubstitution(InstalledFontDirectory& installedFonts)
    : installedFonts_(installedFonts), defaultCjkFont_(QdRef<QdString>::adopt(newString("Microsoft JhengHei"))) {}

// Names lent out by findCjkFont must not be used after this, since the dictionaries that hold them
// go.
FontSubstitution::~FontSubstitution() {
    for (QdDictionary* fonts : cjkFonts_) qdRelease(fonts);
}

// A local static is initialised once even when several threads make the first call together.
FontSubstitution& FontSubstitution::shared() {
    static FontSubstitution substitution(InstalledFontDirectory::shared());
    return substitution;
}

// The flag pointers must not be null, while styleRuleUsed may be. It is written only by the style
// rules, so the caller has to set it to false beforehand. A hit on the full name leaves the flags
// untouched.
QdString* FontSubstitution::findReplaceNameByFont(const QdString* fontName, const QdString* familyName, bool* bold,
                                                  bool* italic, bool* fixedPitch, bool* serif, bool* allCaps,
                                                  const QdString* styleSourceName, const QdString* alternateName,
                                                  bool* styleRuleUsed) {
    if (QdString* installed = installedFonts_.findFullName(fontName, false)) return installed;
    // A family name does not tell the style, so bold, italic and all-caps are taken from the style
    // name; serif and fixed pitch stay as given.
    if (QdString* installed = installedFonts_.findFullName(familyName, false)) {
        completeStyleFlags(styleSourceName, bold, italic, allCaps);
        return installed;
    }
    if (QdString* replacement = bookReplacement(fontName, styleSourceName, alternateName)) return replacement;
    // Must precede the next two steps: the rules read the completed flags, and symbol fonts, which
    // get null, still leave with theirs completed.
    completeAllFlags(styleSourceName, bold, italic, fixedPitch, serif, allCaps);
    if (keepsOwnName(styleSourceName)) return nullptr;
    return replacementFromRules(styleSourceName, *fixedPitch, *serif, styleRuleUsed);
}

// The order decides when several traits hold: a narrow serif font becomes "Times New Roman", and a
// name both heavy and narrow asks for "Arial Black", without trying "Arial Narrow" if that is
// absent.
QdString* FontSubstitution::replacementFromRules(const QdString* styleSourceName, bool fixedPitch, bool serif,
                                                 bool* styleRuleUsed) {
    if (styleRuleUsed) *styleRuleUsed = true;
    if (fixedPitch && serif) return newString("Courier New");
    if (fixedPitch) return newString("Consolas");
    if (serif) return newString("Times New Roman");
    if (FontName_IsHeavyDisplay(styleSourceName)) return preferredOrArial("Arial Black");
    if (FontName_IsNarrow(styleSourceName)) return preferredOrArial("Arial Narrow");
    return newString("Arial");
}

// take() hands the string to the caller; otherwise the reference drops it on return.
QdString* FontSubstitution::preferredOrArial(const char* preferred) {
    auto name = QdRef<QdString>::adopt(newString(preferred));
    return installedFonts_.hasFont(name.get(), true) ? name.take() : newString("Arial");
}

// Japanese leaves the switch for the last return, so that the function returns a list on every
// path.
const CjkCandidateList& FontSubstitution::candidates(CjkScript script) {
    switch (script) {
        case CjkScript::SimplifiedChinese:
            return kSimplifiedChineseFonts;
        case CjkScript::TraditionalChinese:
            return kTraditionalChineseFonts;
        case CjkScript::Korean:
            return kKoreanFonts;
        case CjkScript::Japanese:
            break;
    }
    return kJapaneseFonts;
}

const QdString* FontSubstitution::findCjkFont(CjkScript script, const QdString* latinName, bool onlyInstalled) {
    // The enumerator is the array index, so a fifth script needs larger arrays in the class as
    // well as a case in candidates.
    const auto index = static_cast<size_t>(script);
    // One flag per script: threads asking for the same script wait until its dictionary is
    // complete, and the read below then needs no lock.
    std::call_once(cjkFontsOnce_[index],
                   [&] { cjkFonts_[index] = collectInstalledFonts(candidates(script), onlyInstalled); });
    const QdDictionary* fonts = cjkFonts_[index];
    if (fonts->count() == 0) return defaultCjkFont_.get();
    // The keys are the names in kLatinGroups, and the casts rely on collectInstalledFonts storing
    // nothing but strings.
    if (QdObject* font = fonts->objectForKey(latinName)) return static_cast<const QdString*>(font);
    const QdObject* first = fonts->pairAtIndex(0)->value;
    return first ? static_cast<const QdString*>(first) : defaultCjkFont_.get();
}

// The result views the caller's list and is empty when no name of the group qualifies.
std::string_view FontSubstitution::firstCandidate(const std::array<std::string_view, 8>& group, bool onlyInstalled) {
    for (std::string_view candidate : group) {
        if (candidate.empty()) break;
        if (!onlyInstalled) return candidate;
        const auto name = QdRef<QdString>::adopt(newString(candidate));
        if (installedFonts_.hasFont(name.get(), false)) return candidate;
    }
    return {};
}

// With "SimHei" absent and "Sarasa Mono SC" installed, the second Simplified Chinese group adds
// "Consolas" with the value "Sarasa Mono SC".
QdDictionary* FontSubstitution::collectInstalledFonts(const CjkCandidateList& candidates, bool onlyInstalled) {
    auto* fonts = new QdDictionary;
    for (size_t group = 0; group < candidates.size(); ++group) {
        // Copied because the dictionary takes C strings, and a view does not promise a terminating
        // zero.
        const std::string chosen(firstCandidate(candidates[group], onlyInstalled));
        if (chosen.empty()) continue;
        for (std::string_view latinName : kLatinGroups[group]) {
            if (!latinName.empty()) fonts->setStringForKey(chosen.c_str(), std::string(latinName).c_str());
        }
    }
    return fonts;
}

QdString* FontBookReplace_FindReplaceNameByFont(const QdString* fontName, const QdString* familyName, bool* bold,
                                                bool* italic, bool* fixedPitch, bool* serif, bool* allCaps,
                                                const QdString* styleSourceName, const QdString* alternateName,
                                                bool* styleRuleUsed) {
    return FontSubstitution::shared().findReplaceNameByFont(fontName, familyName, bold, italic, fixedPitch, serif,
                                                            allCaps, styleSourceName, alternateName, styleRuleUsed);
}

const QdString* SystemFont_FindChineseSimplifiedFont(const QdString* latinName, bool onlyInstalled) {
    return FontSubstitution::shared().findCjkFont(CjkScript::SimplifiedChinese, latinName, onlyInstalled);
}

const QdString* SystemFont_FindChineseTraditionalFont(const QdString* latinName, bool onlyInstalled) {
    return FontSubstitution::shared().findCjkFont(CjkScript::TraditionalChinese, latinName, onlyInstalled);
}

const QdString* SystemFont_FindKoreanFont(const QdString* latinName, bool onlyInstalled) {
    return FontSubstitution::shared().findCjkFont(CjkScript::Korean, latinName, onlyInstalled);
}

const QdString* SystemFont_FindJapaneseFont(const QdString* latinName, bool onlyInstalled) {
    return FontSubstitution::shared().findCjkFont(CjkScript::Japanese, latinName, onlyInstalled);
}

// Builds a fresh dictionary on each call, apart from those findCjkFont keeps.
QdDictionary* SystemFont_CollectInstalledFonts(const CjkCandidateList& candidates, bool onlyInstalled) {
    return FontSubstitution::shared().collectInstalledFonts(candidates, onlyInstalled);
}
