// FontSubstitution: the installed font under which a PDF font's text is
// written out, and the fonts of four CJK scripts that stand in for the Latin
// fonts it picks.
//
// In order of preference the answer is the font itself when installed, a
// font installed under its family name, the font book's replacement list,
// or a Latin system font chosen by style rules; symbol and math fonts keep
// their own names. On the way the font's style flags are completed from its
// name. The CJK dictionaries are built once per object, on first use, and
// only read afterwards, so one object serves every thread.
#pragma once

#include <array>
#include <mutex>
#include <string_view>

#include "foundation/QdRef.h"

class InstalledFontDirectory;
class QdDictionary;
class QdString;

enum class CjkScript { SimplifiedChinese, TraditionalChinese, Korean, Japanese };

// Per Latin group (monospaced serif, monospaced sans, sans serif, serif) up
// to eight candidate font names in order of preference; an empty name ends
// a group.
using CjkCandidateList = std::array<std::array<std::string_view, 8>, 4>;

class FontSubstitution {
public:
    explicit FontSubstitution(InstalledFontDirectory& installedFonts);
    ~FontSubstitution();
    FontSubstitution(const FontSubstitution&) = delete;
    FontSubstitution& operator=(const FontSubstitution&) = delete;

    // Over the process's installed fonts.
    static FontSubstitution& shared();

    // The installed font to write instead of the PDF font: a new string owned
    // by the caller, or null for symbol and math fonts (their own name stays
    // in use). The five flags are read and may be set (serif may also be
    // cleared for a sans name); styleRuleUsed, when given, becomes true only
    // when the style rules chose the answer. Names may be null.
    QdString* findReplaceNameByFont(const QdString* fontName, const QdString* familyName, bool* bold, bool* italic,
                                    bool* fixedPitch, bool* serif, bool* allCaps, const QdString* styleSourceName,
                                    const QdString* alternateName, bool* styleRuleUsed);

    // The CJK font of the script that stands in for a Latin font the style
    // rules chose ("Arial" gives "Microsoft YaHei" in Simplified Chinese
    // when that is installed); the script's first chosen font for other
    // names, "Microsoft JhengHei" when none of its candidates is installed.
    // Never null; borrowed from this object, which keeps it alive.
    const QdString* findCjkFont(CjkScript script, const QdString* latinName, bool onlyInstalled);

    // Each Latin name of a group mapped to the group's first installed
    // candidate (onlyInstalled) or to its first candidate; groups without
    // one add nothing. A new dictionary owned by the caller.
    QdDictionary* collectInstalledFonts(const CjkCandidateList& candidates, bool onlyInstalled);

    static const CjkCandidateList& candidates(CjkScript script);

private:
    QdString* replacementFromRules(const QdString* styleSourceName, bool fixedPitch, bool serif, bool* styleRuleUsed);
    QdString* preferredOrArial(const char* preferred);
    std::string_view firstCandidate(const std::array<std::string_view, 8>& group, bool onlyInstalled);

    InstalledFontDirectory& installedFonts_;
    std::array<std::once_flag, 4> cjkFontsOnce_;
    std::array<QdDictionary*, 4> cjkFonts_{};
    QdRef<QdString> defaultCjkFont_;
};

QdString* FontBookReplace_FindReplaceNameByFont(const QdString* fontName, const QdString* familyName, bool* bold,
                                                bool* italic, bool* fixedPitch, bool* serif, bool* allCaps,
                                                const QdString* styleSourceName, const QdString* alternateName,
                                                bool* styleRuleUsed);

// The serif flag completed from a font's name, as the style rules complete
// it: a name of a serif family ("CMR10", TeX's fonts, which describe
// themselves as symbolic and not serif) sets it, a name of a sans family
// ("Helvetica-Narrow") clears it.
bool completedSerifFlag(const QdString* styleSourceName, bool serif);

// FontSubstitution::findCjkFont of the process's object for one script each.
const QdString* SystemFont_FindChineseSimplifiedFont(const QdString* latinName, bool onlyInstalled);
const QdString* SystemFont_FindChineseTraditionalFont(const QdString* latinName, bool onlyInstalled);
const QdString* SystemFont_FindKoreanFont(const QdString* latinName, bool onlyInstalled);
const QdString* SystemFont_FindJapaneseFont(const QdString* latinName, bool onlyInstalled);

QdDictionary* SystemFont_CollectInstalledFonts(const CjkCandidateList& candidates, bool onlyInstalled);
