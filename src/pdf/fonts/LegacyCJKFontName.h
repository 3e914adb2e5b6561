// The common Chinese, Japanese and Korean system faces (SimSun, MingLiU, MS
// Mincho, Batang...) as PDF files name them: in Latin letters, or in their
// local names written in a legacy code page (GBK bytes for 宋体, Shift-JIS
// for ＭＳ 明朝). Producers that write such a name on a non-embedded simple
// TrueType font mean its shown strings in the same code page; the font
// reads them through the code page's predefined CMap (Gfx8BitFont).
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class LegacyCJKScript { ChineseSimplified, ChineseTraditional, Japanese, Korean };

// What a script's legacy code page is to the reader.
struct LegacyCJKCodePage {
    LegacyCJKScript script;
    // The iconv name of the code page.
    const char* iconvName;
    // The predefined CMap that reads it, and the collection of its CIDs.
    const char* cmapName;
    const char* collection;
};

struct LegacyCJKFace {
    // The name Word and the font book list the face under.
    const char* usualName;
    LegacyCJKScript script;
};

struct LegacyCJKFontName {
    const LegacyCJKFace* face = nullptr;
    // The face's usual name followed by the style suffix the name carried
    // (",Bold", "-Italic"), in UTF-8.
    std::string name;
};

const LegacyCJKCodePage& legacyCJKCodePage(LegacyCJKScript script);

// The face a PDF font name names, read as UTF-8 when it is valid UTF-8 and
// otherwise in the first legacy code page (GBK, Big5, Shift-JIS, UHC) in
// which it spells a face of that code page's script. A subset prefix
// ("ABCDEF+") is passed over. Nothing for any other name.
std::optional<LegacyCJKFontName> recogniseLegacyCJKFontName(std::string_view name);

// The bytes in the code page as UTF-8; nothing when they are not valid in
// it.
std::optional<std::string> decodeLegacyCodePage(std::string_view bytes, const char* iconvName);
