// Which script a font's text is in, judged from the Unicode values its map
// produces, and the narrower questions whether a font can produce Chinese,
// Korean or Japanese characters. Font substitution uses both to pick an
// installed CJK font when the font's own name says nothing useful.
#pragma once

#include <cstdint>

class PdfByteString;
class PdfCodeToUnicodeMap;

// Codes 2 to 13 are Latin-alphabet languages told apart by their accented
// letters.
enum FontLanguageCode : int {
    kFontLanguageNotComputed = 0,
    kFontLanguageNone = 1,
    kFontLanguageLatinFirst = 2,
    kFontLanguageLatinLast = 13,
    kFontLanguageChinese = 14,
    kFontLanguageBopomofo = 15,
    kFontLanguageHangul = 16,
    kFontLanguageKana = 17,
    kFontLanguageGreek = 18,
    kFontLanguageCyrillic = 19,
    kFontLanguageArabic = 20,
    kFontLanguageThai = 21,
    kFontLanguageDevanagari = 22,
    kFontLanguageKhmer = 23,
    kFontLanguageMyanmar = 24,
    kFontLanguageNoUnicodeMap = 25,
};

struct ScriptRange {
    uint32_t first;
    uint32_t last;
};

// One row of the script range table: a script code and its ranges, ended
// by a zero pair.
struct ScriptRow {
    static constexpr int kMaxRanges = 30;

    int code;
    ScriptRange ranges[kMaxRanges];
};

inline constexpr int kScriptRowCount = 23;
// In table order, which breaks ties.
extern const ScriptRow kScriptRangeTable[kScriptRowCount];

// The row whose count of mapped code points above U+007F is strictly the
// largest, the first on a tie; kFontLanguageNone when nothing counted,
// kFontLanguageNoUnicodeMap for a missing, identity or empty map.
int fontLanguageForMap(const PdfCodeToUnicodeMap* map);

enum class CJKCharTest { ChineseSimplified, ChineseTraditional, Korean, Japanese };

// Whether the first unit of some mapping lies in the test's ranges, and,
// with `exclude`, outside its exclude ranges.
bool mapHasCJKChars(const PdfCodeToUnicodeMap* map, CJKCharTest test, bool exclude);
// Whether the CID font collection is one of the test's own.
bool isCJKCollection(const PdfByteString& collection, CJKCharTest test);
