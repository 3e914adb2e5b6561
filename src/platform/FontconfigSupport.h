// FontconfigSupport: owning handles for fontconfig's objects, the process's
// one configuration, and the font match shared by the font list and the text
// measurer. Used inside this library only.
#pragma once

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FcFontSetDeleter {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
struct FcObjectSetDeleter {
    void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};

using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, FcFontSetDeleter>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, FcObjectSetDeleter>;

// The configuration and font list of this process, loaded once on first use
// and freed at exit; fonts installed later are not seen. Null when
// fontconfig cannot start.
FcConfig* processFontconfig();

// A pattern asking for a scalable font of the family, weight and slant, and
// of the language when one is given, with the configuration's substitutions
// applied; null when it cannot be made.
FcPatternPtr fontRequest(const std::string& family, int weight, int slant = FC_SLANT_ROMAN,
                         const char* language = nullptr);

// The font fontconfig answers for the family, weight and slant (and
// language); null when none.
FcPatternPtr matchFont(const std::string& family, int weight, int slant = FC_SLANT_ROMAN,
                       const char* language = nullptr);

// The index-th value of a string property; empty when there is none.
std::string patternString(const FcPattern* pattern, const char* object, int index = 0);
