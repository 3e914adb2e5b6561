/*
 * Judges a font's traits from its name alone and cuts a name down to its family part. The trait
 * tests share one routine and differ only in their keyword table: the UTF-8 name is lower-cased
 * and searched for each keyword as a substring. The traits are judged independently, so one name
 * can have several: "CMBX10" is both bold and serif. TrimFontNameStyle works apart from them, on
 * UTF-16 text and with case kept, by removing style words in table order. The tables are constant
 * and no call leaves state behind, so calls may come in any order.
 */
#include "pdf/fonts/FontNameClassifier.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "foundation/QdDiagnostics.h"
#include "foundation/QdString.h"
#include "foundation/QdTextUtils.h"

namespace {

// Matched as substrings: a keyword that a shorter one covers ("cmbx10" by
// "cmbx") changes no answer but names the fonts it was added for.
constexpr std::string_view kBoldKeywords[] = {
    "bold", "-bd",  "-md",           "-medi",         "medi",           "cmbx",   "-med",     ".b",   "medium", "w7",
    "w8",   "w9",   "w10",           "w12",           "heavy",          "black",  "_rz",      "_rzi", "_rb",    "_rbo",
    "_mb",  "_mbo", "linbiolinumtb", "linliolinumtb", "linlibertinetb", "cmbx10", "cmssbx10", "blk",  "-blk",   "sfbx"};

// Keywords must be written in lower case, since they are compared with a lower-cased name.
// Shortened endings such as "-boldit" and "-bdit" need entries of their own because "ital" does
// not occur in them. "_rbo" and "_mbo" stand in the bold table too, so a name with either counts
// as both bold and italic.
constexpr std::string_view kItalicKeywords[] = {
    "italic",   ".i",        "blackadderitc", "ital",    "cmti",     "oblique",       "-lightit",       "-mediumit",
    "-blackit", "-blackobl", "-heavyit",      "-boldit", "-boldobl", "-ltobl",        "-bdit",          "-blkit",
    "_ri",      "_rbo",      "_mo",           "_mbo",    "reguital", "linbiolinumti", "linlibertineti", "-hvit",
    "斜",       "sfti"};

// One hit is enough, so the order of the entries has no effect and "mono" already answers for
// "monospaced".
constexpr std::string_view kMonospaceKeywords[] = {"mono",     "monl",      "monospaced", "courier",   "consolas",
                                                   "monaco",   "source",    "code",       "hack",      "typewriter",
                                                   "terminal", "anonymous", "lagiraffa",  "nicolatte", "varino",
                                                   "unifont",  "sazanami",  "looper",     "typeface"};

// "cond" also covers "condensed" and shortened forms such as "SemiCond". Entries like "onyx" and
// "playbill" are names of whole families, which carry no width word that the other entries could
// find.
constexpr std::string_view kNarrowKeywords[] = {"narrow",   "nrw",  "condensed",        "compressed",
                                                "cond",     "miso", "niagara",          "palace",
                                                "playbill", "onyx", "haettenschweiler", "窄"};

// The book faces of common serif families follow the names of TeX's
// fonts, those of the Type 1 European Computer Modern ("SFRM1000",
// "SFTI1200") among them: a font embedded without the serif flag and
// installed nowhere came out in a sans family.
constexpr std::string_view kSerifKeywords[] = {
    "roman",    "serif",   "times",       "cmtt",     "ectt",        "lmtt",    "cmmi",        "cmti",
    "literata", "cmbx",    "cmcsc",       "cmr",      "ecr",         "lmr",     "cmsy",        "nimbusrom",
    "advt",     "advp",    "urwpalladio", "bembo",    "linbiolinum", "minion",  "song",        "linlibertine",
    "charis",   "georgia", "garamond",    "palatino", "cambria",     "caladea", "baskerville", "bodoni",
    "caslon",   "gentium", "didot",       "tinos",    "utopia",      "charter", "sfrm",        "sfti",
    "sfbx",     "sfsl",    "sfcc",        "cmex",     "msbm"};

// "cmcsc" and "sfcc" are needed beside "cap" because names such as "CMCSC10" do not contain those
// three letters.
constexpr std::string_view kAllCapsKeywords[] = {"cap", "capitals", "cmcsc", "sfcc"};

// Narrower than the bold table in its weights: plain "bold", "black" and "w7" are missing here, so
// "Arial-Bold" is bold but not heavy display, while "heavy" and "w8" count for both. "extra-bold"
// is listed beside "extrabold" because separators in the name are kept during matching.
constexpr std::string_view kHeavyDisplayKeywords[] = {
    "extrabold",        "extra-bold", "w8",         "w9",      "w10",     "w12",      "wide",
    "impact",           "istanbul",   "bermuda",    "stencil", "ravie",   "playbill", "broadway",
    "haettenschweiler", "jokerman",   "germany",    "forte",   "magneto", "caiyu",    "pingfang",
    "elephant",         "heavy",      "propaganda", "粗"};

// Removed in this order: longer forms before their prefixes, and " New"
// before " Roman" so that "Times New Roman" leaves "Times".
constexpr std::u16string_view kStyleWords[] = {u" SemiCondensed",
                                               u" Semicondensed",
                                               u" Semicond",
                                               u" SemiCond",
                                               u" Semibold",
                                               u" SemiBold",
                                               u" Semilight",
                                               u" SemiLight",
                                               u" Semiligh",
                                               u" Semilig",
                                               u" Semibol",
                                               u" Semil",
                                               u" Semib",
                                               u" SemBd",
                                               u" Semi",
                                               u" Extralight",
                                               u" ExtraLight",
                                               u" Extrabold",
                                               u" ExtraBold",
                                               u" Extra",
                                               u" ExtBd",
                                               u" ExtLt",
                                               u" ExtB",
                                               u" Ext",
                                               u" Ultrabold",
                                               u" UltraBold",
                                               u" Ultrathin",
                                               u" UltraThin",
                                               u" Ultr",
                                               u" Demibold",
                                               u" DemiBold",
                                               u" Demi",
                                               u" New",
                                               u" Old",
                                               u" Roman",
                                               u" Regular",
                                               u" Bold",
                                               u" Italic",
                                               u" Oblique",
                                               u" Light",
                                               u" Heavy",
                                               u" Compressed",
                                               u" Rounded",
                                               u" Narrow",
                                               u" Condensed",
                                               u" Medium",
                                               u" Heading",
                                               u" Black",
                                               u" Text",
                                               u" Small",
                                               u" Book",
                                               u" Schoolbook",
                                               u" Display",
                                               u" Subheading",
                                               u" Variable",
                                               u" Historic",
                                               u" Script",
                                               u" Linotype",
                                               u" Icons",
                                               u" Emoji",
                                               u" Gothic",
                                               u" Unicode",
                                               u" Free",
                                               u" Sans",
                                               u" Math",
                                               u" Hand",
                                               u" Nova",
                                               u" Pro",
                                               u" Stout",
                                               u" Style",
                                               u" Fax",
                                               u" Code",
                                               u" Mono",
                                               u" Typewriter",
                                               u" Typesetting",
                                               u" Capitals",
                                               u" Extended",
                                               u" Cond",
                                               u" Blac",
                                               u" Medi",
                                               u" SB",
                                               u" Blk",
                                               u" UI",
                                               u" XBd",
                                               u" Lt",
                                               u" ITC",
                                               u" MT",
                                               u" FB",
                                               u" MS",
                                               u" Obl",
                                               u"常规体",
                                               u"粗体",
                                               u"斜体",
                                               u"粗斜体",
                                               u"斜粗体",
                                               u"体验版"};

// A null or empty name has no trait, so the public tests can be called without a check. Only A to
// Z are lowered; keywords such as "窄" are compared as their UTF-8 bytes, which lowering leaves
// untouched. A keyword also matches inside a longer word, so a short new entry can change the
// answer for unrelated fonts.
bool containsAnyKeyword(const QdString* fontName, std::span<const std::string_view> keywords) {
    if (!fontName || !fontName->hasText()) return false;
    // The search works on a copy, built from the byte length and not the character count, which
    // differ as soon as a name holds non-ASCII characters.
    std::string lowered(fontName->buffer(), static_cast<size_t>(fontName->byteLength()));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; });
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view keyword) { return lowered.find(keyword) != std::string::npos; });
}

void removeEveryOccurrence(std::u16string& text, std::u16string_view word) {
    // The search resumes at the place of the cut, so a repeat that moves up to it is found as
    // well: "Arial Bold Bold" becomes "Arial Bold" and then "Arial". The word must not be empty,
    // because find would then report the same position forever.
    for (size_t at = text.find(word); at != std::u16string::npos; at = text.find(word, at)) text.erase(at, word.size());
}

// White space as a wide-character class test sees it: the ASCII spaces and
// controls and the Unicode space separators.
bool isWideSpace(char16_t unit) {
    // Written out as a fixed set, so the result does not depend on the locale. All these
    // characters fit in one UTF-16 unit, so testing single units cannot split a surrogate pair.
    // 0x3000 is the ideographic space found in East Asian names; the zero-width space 0x200B lies
    // just past the range and is not counted.
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F || unit == 0x205F ||
           unit == 0x3000;
}

}  // namespace

// "CMBX12" is lowered to "cmbx12" and found through "cmbx", although the name has no word for its
// weight.
bool FontName_IsBold(const QdString* fontName) {
    return containsAnyKeyword(fontName, kBoldKeywords);
}
// "Helvetica-Oblique" matches through "oblique". "Arial-BoldItalicMT" is italic here and bold in
// FontName_IsBold, as neither test looks at the other's answer.
bool FontName_IsItalic(const QdString* fontName) {
    return containsAnyKeyword(fontName, kItalicKeywords);
}
// "CourierNewPSMT" matches through "courier"; the rest of the name plays no part.
bool FontName_IsMonospace(const QdString* fontName) {
    return containsAnyKeyword(fontName, kMonospaceKeywords);
}
bool FontName_IsNarrow(const QdString* fontName) {
    return containsAnyKeyword(fontName, kNarrowKeywords);
}
// "TimesNewRomanPSMT" hits both "times" and "roman", and the first hit already settles the answer.
bool FontName_IsSerif(const QdString* fontName) {
    return containsAnyKeyword(fontName, kSerifKeywords);
}
bool FontName_IsAllCaps(const QdString* fontName) {
    return containsAnyKeyword(fontName, kAllCapsKeywords);
}
// "NotoSans-Black" is false here though FontName_IsBold gives true, while "NotoSans-ExtraBold" is
// true for both.
bool FontName_IsHeavyDisplay(const QdString* fontName) {
    return containsAnyKeyword(fontName, kHeavyDisplayKeywords);
}

// The name is taken by value, so the edits below work on this function's own copy.
std::u16string TrimFontNameStyle(std::u16string fontName) {
    // Separators must become blanks before the removal, because the Latin style words start with a
    // blank: "Arial-Bold" turns into "Arial Bold", where " Bold" can be found. "ArialBold" has no
    // separator and stays whole.
    std::replace_if(
        fontName.begin(), fontName.end(),
        [](char16_t unit) { return unit == u'_' || unit == u'-' || unit == u',' || unit == u'+' || unit == u'@'; },
        u' ');
    // Each word is removed throughout the name before the next one is tried, so an earlier cut
    // shapes what later words see: "Bookman Old Style" loses " Old", then " Style", and leaves
    // "Bookman". The leading blank protects a style word at the very start of a name, here the
    // "Book" of "Bookman". Case counts, so "arial bold" is not shortened.
    for (std::u16string_view word : kStyleWords) removeEveryOccurrence(fontName, word);
    const auto first = std::find_if_not(fontName.begin(), fontName.end(), isWideSpace);
    // base() of the reverse iterator points one past the last character that is not a space, which
    // is the end the range needs.
    const auto last = std::find_if_not(fontName.rbegin(), fontName.rend(), isWideSpace).base();
    // When nothing but spaces is left, first is end() and last is begin(), and the comparison
    // keeps that reversed range from being copied. A name made up only of style words ends the
    // same way: "-Bold" gives an empty string, so callers must be ready for one.
    std::u16string trimmed = first < last ? std::u16string(first, last) : std::u16string();
    // The converted string is a temporary that lives until the end of this statement, long enough
    // for the pointer from c_str() to be used by the call.
    debugLog("TrimFontNameStyle:%s", utf8FromUtf16(trimmed.data(), trimmed.size()).c_str());
    return trimmed;
}
