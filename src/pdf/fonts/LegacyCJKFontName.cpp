/*
 * Recognises a CJK system face from the raw bytes of a font name and gives back its usual Latin
 * name with any style suffix. The bytes lose their subset tag, are taken as UTF-8 or converted
 * from one code page after another, and are then split into face and style and compared with the
 * table in a normalised form. The tables are constant and hold the only lasting state, so the face
 * pointers and code page references handed out stay valid for the whole run.
 */
#include "pdf/fonts/LegacyCJKFontName.h"

#include <iconv.h>

#include <cerrno>
#include <initializer_list>
#include <string_view>

#include "foundation/QdTextUtils.h"

namespace {

using Script = LegacyCJKScript;

// A new row needs no variants that differ only in case, blanks, hyphens, underscores or full-width
// Latin letters, since both sides are normalised before they are compared.
struct KnownFace {
    LegacyCJKFace face;
    // Local names in UTF-8; the usual name itself also matches.
    std::initializer_list<std::string_view> localNames;
};

const KnownFace kKnownFaces[] = {
    {{"SimSun", Script::ChineseSimplified}, {"宋体"}},
    {{"NSimSun", Script::ChineseSimplified}, {"新宋体"}},
    {{"SimHei", Script::ChineseSimplified}, {"黑体"}},
    {{"FangSong", Script::ChineseSimplified}, {"仿宋", "SimFang"}},
    {{"FangSong_GB2312", Script::ChineseSimplified}, {"仿宋_GB2312"}},
    {{"KaiTi", Script::ChineseSimplified}, {"楷体", "SimKai"}},
    {{"KaiTi_GB2312", Script::ChineseSimplified}, {"楷体_GB2312"}},
    {{"Microsoft YaHei", Script::ChineseSimplified}, {"微软雅黑"}},
    {{"LiSu", Script::ChineseSimplified}, {"隶书"}},
    {{"YouYuan", Script::ChineseSimplified}, {"幼圆"}},
    {{"MingLiU", Script::ChineseTraditional}, {"細明體"}},
    {{"PMingLiU", Script::ChineseTraditional}, {"新細明體"}},
    {{"DFKai-SB", Script::ChineseTraditional}, {"標楷體"}},
    {{"Microsoft JhengHei", Script::ChineseTraditional}, {"微軟正黑體"}},
    {{"MS Mincho", Script::Japanese}, {"ＭＳ 明朝"}},
    {{"MS Gothic", Script::Japanese}, {"ＭＳ ゴシック"}},
    {{"MS PMincho", Script::Japanese}, {"ＭＳ Ｐ明朝"}},
    {{"MS PGothic", Script::Japanese}, {"ＭＳ Ｐゴシック"}},
    {{"Meiryo", Script::Japanese}, {"メイリオ"}},
    {{"Batang", Script::Korean}, {"바탕"}},
    {{"BatangChe", Script::Korean}, {"바탕체"}},
    {{"Gulim", Script::Korean}, {"굴림"}},
    {{"GulimChe", Script::Korean}, {"굴림체"}},
    {{"Dotum", Script::Korean}, {"돋움"}},
    {{"DotumChe", Script::Korean}, {"돋움체"}},
    {{"Gungsuh", Script::Korean}, {"궁서"}},
    {{"Malgun Gothic", Script::Korean}, {"맑은 고딕"}},
};

// In the order in which a name that is not UTF-8 is tried.
const LegacyCJKCodePage kCodePages[] = {
    {Script::ChineseSimplified, "GBK", "GBK-EUC-H", "Adobe-GB1"},
    {Script::ChineseTraditional, "CP950", "B5pc-H", "Adobe-CNS1"},
    {Script::Japanese, "CP932", "90ms-RKSJ-H", "Adobe-Japan1"},
    {Script::Korean, "CP949", "KSCms-UHC-H", "Adobe-Korea1"},
};

// Font names are short; a longer one is no face name.
constexpr size_t kMaxNameBytes = 256;
constexpr size_t kSubsetTagLength = 6;

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isLetter(char c) {
    return isUpper(c) || (c >= 'a' && c <= 'z');
}

// The tag must be exactly six capitals and a plus: "ABCDEF+SimSun" gives "SimSun", while
// "Abcdef+SimSun" stays whole. A bare "ABCDEF+" leaves an empty name, which matches no face.
std::string_view withoutSubsetTag(std::string_view name) {
    if (name.size() <= kSubsetTagLength || name[kSubsetTagLength] != '+') return name;
    for (size_t i = 0; i < kSubsetTagLength; ++i) {
        if (!isUpper(name[i])) return name;
    }
    return name.substr(kSubsetTagLength + 1);
}

// The form in which names are compared: ASCII letters in lower case,
// full-width Latin letters as ASCII ones, blanks (the ideographic one too),
// hyphens and underscores gone.
std::string comparable(std::string_view name) {
    // Works byte by byte on UTF-8. The bytes of a multi-byte character are all 0x80 or above, so
    // they are never mistaken for a blank, a hyphen or a capital and are copied unchanged.
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const std::string_view rest = name.substr(i);
        if (byte == ' ' || byte == '-' || byte == '_') continue;
        if (rest.starts_with("\xE3\x80\x80")) {
            // Two more bytes here and one from the loop pass over the three-byte ideographic
            // space.
            i += 2;
            continue;
        }
        // U+FF21 to U+FF3A and U+FF41 to U+FF5A.
        if (rest.size() >= 3 && byte == 0xEF) {
            const auto second = static_cast<unsigned char>(rest[1]);
            const auto third = static_cast<unsigned char>(rest[2]);
            if (second == 0xBC && third >= 0xA1 && third <= 0xBA) {
                // The full-width capital M is EF BC AD, and AD − A1 is 12, which gives 'm'. "ＭＳ
                // 明朝" thus becomes "ms明朝", the same as with ordinary letters.
                out += static_cast<char>('a' + (third - 0xA1));
                i += 2;
                continue;
            }
            if (second == 0xBD && third >= 0x81 && third <= 0x9A) {
                out += static_cast<char>('a' + (third - 0x81));
                i += 2;
                continue;
            }
        }
        out += isUpper(static_cast<char>(byte)) ? static_cast<char>(byte + ('a' - 'A')) : static_cast<char>(byte);
    }
    return out;
}

const LegacyCJKFace* faceNamed(std::string_view name) {
    const std::string wanted = comparable(name);
    // A name of nothing but blanks, hyphens and underscores normalises to nothing and names no
    // face.
    if (wanted.empty()) return nullptr;
    for (const KnownFace& known : kKnownFaces) {
        if (comparable(known.face.usualName) == wanted) return &known.face;
        for (const std::string_view local : known.localNames) {
            if (comparable(local) == wanted) return &known.face;
        }
    }
    return nullptr;
}

// The face and its style suffix: the part before a first ',' names the
// face, else the part before a last '-' followed by letters only.
std::optional<LegacyCJKFontName> splitAndFind(std::string_view text) {
    // Without a comma the whole text is tried first. "DFKai-SB" depends on this: split at its
    // hyphen it would leave "DFKai", which is not in the table.
    const size_t comma = text.find(',');
    if (const LegacyCJKFace* face = faceNamed(text.substr(0, comma))) {
        // The suffix keeps its comma, and the local name is replaced: "宋体,Bold" becomes
        // "SimSun,Bold".
        return LegacyCJKFontName{
            face, face->usualName + std::string(comma == std::string_view::npos ? "" : text.substr(comma))};
    }
    // After a comma the hyphen is not tried, so "SimSun-Bold,Italic" finds nothing.
    if (comma != std::string_view::npos) return std::nullopt;
    // The last hyphen is taken so that one inside the face name survives: "DFKai-SB-Bold" splits
    // into "DFKai-SB" and "-Bold".
    const size_t dash = text.rfind('-');
    if (dash == std::string_view::npos || dash + 1 == text.size()) return std::nullopt;
    for (const char c : text.substr(dash + 1)) {
        // A digit or any other sign means the tail is no style word: "SimSun-18030" is not read as
        // SimSun.
        if (!isLetter(c)) return std::nullopt;
    }
    if (const LegacyCJKFace* face = faceNamed(text.substr(0, dash))) {
        return LegacyCJKFontName{face, face->usualName + std::string(text.substr(dash))};
    }
    return std::nullopt;
}

}  // namespace

const LegacyCJKCodePage& legacyCJKCodePage(LegacyCJKScript script) {
    for (const LegacyCJKCodePage& codePage : kCodePages) {
        if (codePage.script == script) return codePage;
    }
    // Each script has a row, so this is reached only by a value outside the enumeration.
    return kCodePages[0];
}

// A code page that iconv does not offer gives the same empty result as invalid bytes. The
// descriptor is opened and closed within the call, so no conversion state is shared between calls.
std::optional<std::string> decodeLegacyCodePage(std::string_view bytes, const char* iconvName) {
    const iconv_t descriptor = iconv_open("UTF-8", iconvName);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // No byte of these code pages becomes more than 3 bytes of UTF-8.
    std::string output(bytes.size() * 3 + 4, '\0');
    // iconv's interface wants a non-const pointer, but it only advances the pointer and does not
    // write to the input.
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* out = output.data();
    size_t outLeft = output.size();
    // A character cut off at the end also makes iconv fail, so a partly converted name is never
    // returned.
    const bool complete = iconv(descriptor, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(descriptor);
    if (!complete) return std::nullopt;
    // outLeft is the unused tail. The four GBK bytes of "宋体" get a buffer of 16, fill 6 and leave
    // 10, so the string is cut to 6.
    output.resize(output.size() - outLeft);
    return output;
}

std::optional<LegacyCJKFontName> recogniseLegacyCJKFontName(std::string_view name) {
    // A zero byte is refused because checkUTF8 gets only a C string and would not see what follows
    // it.
    if (name.empty() || name.size() > kMaxNameBytes || name.find('\0') != std::string_view::npos) return std::nullopt;
    name = withoutSubsetTag(name);
    const std::string text(name);
    // A name accepted as UTF-8 is decided here; the code pages are not tried even when it names no
    // known face.
    if (checkUTF8(text.c_str()) & 0x00FF) return splitAndFind(text);
    for (const LegacyCJKCodePage& codePage : kCodePages) {
        const std::optional<std::string> decoded = decodeLegacyCodePage(name, codePage.iconvName);
        if (!decoded) continue;
        std::optional<LegacyCJKFontName> found = splitAndFind(*decoded);
        // The same bytes can be valid in several code pages, and a Latin face name reads alike in
        // all of them. "MS Gothic" with a Shift-JIS suffix may be found under GBK already; the
        // script check rejects that, so the suffix is decoded as Japanese instead.
        if (found && found->face->script == codePage.script) return found;
    }
    return std::nullopt;
}
