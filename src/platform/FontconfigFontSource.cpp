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

bool isServedByStandIn(const MetricCompatibleFamily& family) {
    const FcPatternPtr match = matchFont(std::string(family.windowsFamily), FC_WEIGHT_REGULAR);
    const std::string matched = patternString(match.get(), FC_FAMILY);
    return !matched.empty() && std::find(std::begin(family.standIns), std::end(family.standIns), matched) !=
                                   std::end(family.standIns);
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

std::vector<std::u16string> FontconfigFontSource::faceNames() const {
    std::vector<std::u16string> names;
    for (const std::string& family : metricCompatibleFamilies()) names.push_back(utf16FromUtf8(family.c_str()));
    for (const std::string& family : installedFamilies()) names.push_back(utf16FromUtf8(family.c_str()));
    return names;
}
