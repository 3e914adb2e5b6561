#include "platform/FontconfigFontSource.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "foundation/QdTextUtils.h"
#include "platform/FontconfigSupport.h"

namespace {

// Windows and Office families that documents name and that an installed
// font stands in for with the same advance widths, so that lines break in
// the output as they do here. Which font stands in is fontconfig's
// configuration's to say (its metric aliases): a generic fallback of other
// widths is no Arial.
constexpr std::string_view kMetricCompatibleFamilies[] = {
    "Arial", "Arial Narrow", "Times New Roman", "Courier New", "Calibri", "Cambria", "Symbol",
};

struct CJKFamily {
    std::string_view windowsFamily;
    // The fontconfig language the family is asked for in.
    const char* language;
    // Characters a font must have to stand in for the family.
    std::u32string_view sample;
};

constexpr std::u32string_view kSimplifiedChinese = U"\u4E2D\u56FD\u5B57";
constexpr std::u32string_view kTraditionalChinese = U"\u4E2D\u570B\u9AD4";
constexpr std::u32string_view kJapanese = U"\u3042\u30A2\u6F22";
constexpr std::u32string_view kKorean = U"\uD55C\uAE00\uBC14";

// The system faces of Chinese, Japanese and Korean Windows that documents
// name; Word on another machine finds them, or a font of their script.
constexpr CJKFamily kCJKFamilies[] = {
    {"SimSun", "zh-cn", kSimplifiedChinese},
    {"NSimSun", "zh-cn", kSimplifiedChinese},
    {"SimHei", "zh-cn", kSimplifiedChinese},
    {"FangSong", "zh-cn", kSimplifiedChinese},
    {"FangSong_GB2312", "zh-cn", kSimplifiedChinese},
    {"KaiTi", "zh-cn", kSimplifiedChinese},
    {"KaiTi_GB2312", "zh-cn", kSimplifiedChinese},
    {"Microsoft YaHei", "zh-cn", kSimplifiedChinese},
    {"LiSu", "zh-cn", kSimplifiedChinese},
    {"YouYuan", "zh-cn", kSimplifiedChinese},
    {"MingLiU", "zh-tw", kTraditionalChinese},
    {"PMingLiU", "zh-tw", kTraditionalChinese},
    {"DFKai-SB", "zh-tw", kTraditionalChinese},
    {"Microsoft JhengHei", "zh-tw", kTraditionalChinese},
    {"MS Mincho", "ja", kJapanese},
    {"MS Gothic", "ja", kJapanese},
    {"MS PMincho", "ja", kJapanese},
    {"MS PGothic", "ja", kJapanese},
    {"Meiryo", "ja", kJapanese},
    {"Batang", "ko", kKorean},
    {"BatangChe", "ko", kKorean},
    {"Gulim", "ko", kKorean},
    {"GulimChe", "ko", kKorean},
    {"Dotum", "ko", kKorean},
    {"DotumChe", "ko", kKorean},
    {"Gungsuh", "ko", kKorean},
    {"Malgun Gothic", "ko", kKorean},
};

// The installed family fontconfig answers for the CJK family in its
// language, when that font has the characters of its script; else empty.
std::string scriptFamily(const CJKFamily& family) {
    const FcPatternPtr match =
        matchFont(std::string(family.windowsFamily), FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, family.language);
    FcCharSet* characters = nullptr;
    if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch) return {};
    const bool hasScript = std::all_of(family.sample.begin(), family.sample.end(),
                                       [characters](char32_t c) { return FcCharSetHasChar(characters, c); });
    return hasScript ? patternString(match.get(), FC_FAMILY) : std::string();
}

// Family names compared as fontconfig compares them: blanks and ASCII case
// do not count.
std::string familyKey(std::string_view family) {
    std::string key;
    for (const char c : family) {
        if (c != ' ') key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return key;
}

bool sameFamilyName(std::string_view a, std::string_view b) {
    return familyKey(a) == familyKey(b);
}

// The names the configuration lets stand for the family: the family itself
// and its aliases. Both are bound strongly to the request; the generic
// family and the fonts preferred for it, which fontconfig falls back on,
// only weakly.
std::vector<std::string> familyAndAliases(const std::string& family) {
    std::vector<std::string> names;
    const FcPatternPtr request = fontRequest(family, FC_WEIGHT_REGULAR);
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    for (int index = 0;
         request && FcPatternGetWithBinding(request.get(), FC_FAMILY, index, &value, &binding) == FcResultMatch;
         ++index) {
        if (binding != FcValueBindingWeak && value.type == FcTypeString)
            names.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
    return names;
}

// The installed family fontconfig answers for the name or one of its
// aliases; empty when it only answers with a generic fallback.
std::string aliasedFamily(const std::string& family) {
    const std::vector<std::string> accepted = familyAndAliases(family);
    const FcPatternPtr match = matchFont(family, FC_WEIGHT_REGULAR);
    FcBool scalable = FcFalse;
    if (!match || FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return {};
    for (int index = 0;; ++index) {
        const std::string matched = patternString(match.get(), FC_FAMILY, index);
        if (matched.empty()) return {};
        const bool answers = std::any_of(accepted.begin(), accepted.end(),
                                         [&](const std::string& name) { return sameFamilyName(matched, name); });
        if (answers) return patternString(match.get(), FC_FAMILY);
    }
}

std::set<std::string> installedFamilies() {
    std::set<std::string> families;
    FcConfig* config = processFontconfig();
    if (!config) return families;
    // Only fonts that text can be measured in: the measurer asks for
    // scalable ones.
    const FcPatternPtr all(FcPatternCreate());
    const FcObjectSetPtr wanted(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!all || !wanted) return families;
    FcPatternAddBool(all.get(), FC_SCALABLE, FcTrue);
    const FcFontSetPtr fonts(FcFontList(config, all.get(), wanted.get()));
    if (!fonts) return families;
    for (int i = 0; i < fonts->nfont; ++i) {
        for (int index = 0;; ++index) {
            std::string family = patternString(fonts->fonts[i], FC_FAMILY, index);
            if (family.empty()) break;
            families.insert(std::move(family));
        }
    }
    return families;
}

}  // namespace

std::string FontconfigFontSource::servingFamily(const std::string& family) {
    if (family.empty()) return {};
    for (const CJKFamily& cjk : kCJKFamilies) {
        if (sameFamilyName(cjk.windowsFamily, family)) return scriptFamily(cjk);
    }
    return aliasedFamily(family);
}

std::vector<std::string> FontconfigFontSource::metricCompatibleFamilies() {
    std::vector<std::string> families;
    for (std::string_view family : kMetricCompatibleFamilies) {
        if (!servingFamily(std::string(family)).empty()) families.emplace_back(family);
    }
    return families;
}

std::vector<std::string> FontconfigFontSource::cjkFamilies() {
    std::vector<std::string> families;
    for (const CJKFamily& family : kCJKFamilies) {
        if (!scriptFamily(family).empty()) families.emplace_back(family.windowsFamily);
    }
    return families;
}

std::vector<std::u16string> FontconfigFontSource::faceNames() const {
    std::vector<std::u16string> names;
    for (const std::string& family : metricCompatibleFamilies()) names.push_back(utf16FromUtf8(family.c_str()));
    for (const std::string& family : installedFamilies()) names.push_back(utf16FromUtf8(family.c_str()));
    for (const std::string& family : cjkFamilies()) names.push_back(utf16FromUtf8(family.c_str()));
    return names;
}
