/*
 * Answers font queries from one configuration that is loaded on first use. A request is built and
 * substituted first, then matched, and callers read the properties of the resulting pattern as
 * strings. Failure comes back as a null pointer or an empty string. Callers own the patterns they
 * get, but the configuration stays owned here.
 */
#include "platform/FontconfigSupport.h"

namespace {

// An explicit configuration rather than fontconfig's global one: nothing of
// it outlives the process's end, and no lookup rescans the font folders.
class ProcessFontconfig {
public:
    ProcessFontconfig() : config_(FcInitLoadConfigAndFonts()) {
        // Zero means no check of the folders at all, not a check on each lookup.
        if (config_) FcConfigSetRescanInterval(config_, 0);
    }
    ProcessFontconfig(const ProcessFontconfig&) = delete;
    ProcessFontconfig& operator=(const ProcessFontconfig&) = delete;
    ~ProcessFontconfig() {
        if (config_) FcConfigDestroy(config_);
    }

    FcConfig* config() const { return config_; }

private:
    FcConfig* config_;
};

}  // namespace

FcConfig* processFontconfig() {
    // A failed load is kept as well: later calls return the same null without trying again.
    static const ProcessFontconfig fontconfig;
    return fontconfig.config();
}

FcPatternPtr fontRequest(const std::string& family, int weight, int slant, const char* language) {
    FcConfig* config = processFontconfig();
    if (!config) return nullptr;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
    FcPatternAddInteger(pattern.get(), FC_SLANT, slant);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    if (language) FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // The configuration's rules edit the pattern first; the defaults then fill in only what is
    // still unset.
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return nullptr;
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

FcPatternPtr matchFont(const std::string& family, int weight, int slant, const char* language) {
    const FcPatternPtr request = fontRequest(family, weight, slant, language);
    if (!request) return nullptr;
    FcResult result = FcResultNoMatch;
    return FcPatternPtr(FcFontMatch(processFontconfig(), request.get(), &result));
}

std::string patternString(const FcPattern* pattern, const char* object, int index) {
    FcChar8* value = nullptr;
    // The string belongs to the pattern, so the result is a copy.
    if (!pattern || FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}
