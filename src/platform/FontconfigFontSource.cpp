#include "FontconfigFontSource.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "FontconfigSupport.h"
#include "QdTextUtils.h"

namespace {

struct MetricCompatibleFamily {
    std::string_view windowsFamily;
    std::string_view standIns[2];
};

// Families whose stand-ins keep every advance width, so that lines break in
// the output as they do here. A match is accepted only when fontconfig
// answers one of these stand-ins: a look-alike of other widths is no Arial.
constexpr MetricCompatibleFamily kMetricCompatibleFamilies[] = {
    {"Arial", {"Liberation Sans", "Arimo"}},
    {"Arial Narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
    {"Times New Roman", {"Liberation Serif", "Tinos"}},
    {"Courier New", {"Liberation Mono", "Cousine"}},
    {"Calibri", {"Carlito", ""}},
    {"Cambria", {"Caladea", ""}},
    {"Symbol", {"Standard Symbols PS", ""}},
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

bool isServedByScriptFont(const CJKFamily& family) {
    const FcPatternPtr match = matchFont(std::string(family.windowsFamily), FC_WEIGHT_REGULAR, family.language);
    FcCharSet* characters = nullptr;
    if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch) return false;
    return std::all_of(family.sample.begin(), family.sample.end(),
                       [characters](char32_t c) { return FcCharSetHasChar(characters, c); });
}

bool isServedByStandIn(const MetricCompatibleFamily& family) {
    const FcPatternPtr match = matchFont(std::string(family.windowsFamily), FC_WEIGHT_REGULAR);
    const std::string matched = patternString(match.get(), FC_FAMILY);
    return !matched.empty() &&
           std::find(std::begin(family.standIns), std::end(family.standIns), matched) != std::end(family.standIns);
}

std::set<std::string> installedFamilies() {
    std::set<std::string> families;
    FcConfig* config = processFontconfig();
    if (!config) return families;
    const FcPatternPtr all(FcPatternCreate());
    const FcObjectSetPtr wanted(FcObjectSetBuild(FC_FAMILY, nullptr));
    if (!all || !wanted) return families;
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

std::vector<std::string> FontconfigFontSource::metricCompatibleFamilies() {
    std::vector<std::string> families;
    for (const MetricCompatibleFamily& family : kMetricCompatibleFamilies) {
        if (isServedByStandIn(family)) families.emplace_back(family.windowsFamily);
    }
    return families;
}

std::vector<std::string> FontconfigFontSource::cjkFamilies() {
    std::vector<std::string> families;
    for (const CJKFamily& family : kCJKFamilies) {
        if (isServedByScriptFont(family)) families.emplace_back(family.windowsFamily);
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
