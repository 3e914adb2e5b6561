/*
 * Turns glyph numbers into Unicode values by way of glyph names: a CID leads to a glyph, the
 * glyph's place in a fixed list gives a name, and the global parameters give the character for
 * that name. A separate test on the font's name tells whether the list suits the font. The map
 * builder does not make that test itself, so its caller has to. The split list of names is the
 * state kept between calls.
 */
#include "pdf/fonts/MacGlyphOrder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <string>

#include "pdf/reader/GlobalParams.h"

namespace {

// Lower-case letters and digits of the name only: "Times New Roman",
// "TimesNewRomanPS-BoldMT" and "ABCDEF+TimesNewRoman,Italic" meet.
std::string foldedName(std::string_view name) {
    // A subset tag loses only its "+": "ABCDEF+Arial,Bold" folds to "abcdefarialbold". The result
    // therefore has to be searched for a family, not compared whole.
    std::string folded;
    for (const char c : name) {
        // The casts are needed because isalnum and tolower are undefined for negative values other
        // than EOF, and a plain char above 127 may be negative.
        if (std::isalnum(static_cast<unsigned char>(c)))
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The 258 names in their order, parted by blanks.
constexpr const char* kMacGlyphNames =
    ".notdef .null nonmarkingreturn space exclam quotedbl numbersign dollar percent ampersand "
    "quotesingle parenleft parenright asterisk plus comma hyphen period slash zero one two three four "
    "five six seven eight nine colon semicolon less equal greater question at A B C D E F G H I J K L M "
    "N O P Q R S T U V W X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e "
    "f g h i j k l m n o p q r s t u v w x y z braceleft bar braceright asciitilde Adieresis Aring "
    "Ccedilla Eacute Ntilde Odieresis Udieresis aacute agrave acircumflex adieresis atilde aring "
    "ccedilla eacute egrave ecircumflex edieresis iacute igrave icircumflex idieresis ntilde oacute "
    "ograve ocircumflex odieresis otilde uacute ugrave ucircumflex udieresis dagger degree cent sterling "
    "section bullet paragraph germandbls registered copyright trademark acute dieresis notequal AE "
    "Oslash infinity plusminus lessequal greaterequal yen mu partialdiff summation product pi integral "
    "ordfeminine ordmasculine Omega ae oslash questiondown exclamdown logicalnot radical florin "
    "approxequal Delta guillemotleft guillemotright ellipsis nonbreakingspace Agrave Atilde Otilde OE oe "
    "endash emdash quotedblleft quotedblright quoteleft quoteright divide lozenge ydieresis Ydieresis "
    "fraction currency guilsinglleft guilsinglright fi fl daggerdbl periodcentered quotesinglbase "
    "quotedblbase perthousand Acircumflex Ecircumflex Aacute Edieresis Egrave Iacute Icircumflex "
    "Idieresis Igrave Oacute Ocircumflex apple Ograve Uacute Ucircumflex Ugrave dotlessi circumflex "
    "tilde macron breve dotaccent ring cedilla hungarumlaut ogonek caron Lslash lslash Scaron scaron "
    "Zcaron zcaron brokenbar Eth eth Yacute yacute Thorn thorn minus multiply onesuperior twosuperior "
    "threesuperior onehalf onequarter threequarters franc Gbreve gbreve Idotaccent Scedilla scedilla "
    "Cacute cacute Ccaron ccaron dcroat";

}  // namespace

const std::vector<std::string>& macStandardGlyphNames() {
    // Split once, on the first call; the reference stays good until the program ends. A name's
    // index is its glyph number, so each piece of the literal but the last must end in a blank:
    // without it two names would join and every later glyph would shift by one.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> split;
        std::istringstream words(kMacGlyphNames);
        for (std::string name; words >> name;) split.push_back(name);
        return split;
    }();
    return names;
}

bool keepsMacGlyphOrder(std::string_view fontName) {
    // Entries must be in folded form, without blanks or capitals, or they can never match.
    static const char* const kFamilies[] = {"arial",  "timesnewroman", "couriernew", "verdana",
                                            "tahoma", "georgia",       "trebuchet",  "centurygothic"};
    const std::string folded = foldedName(fontName);
    // Arial Unicode MS orders its glyphs by script, as other large faces do.
    if (folded.find("unicode") != std::string::npos) return false;
    // The "unicode" test has to come first, since "arialunicodems" also contains "arial".
    return std::any_of(std::begin(kFamilies), std::end(kFamilies),
                       [&](const char* family) { return folded.find(family) != std::string::npos; });
}

PdfCodeToUnicodeMap* unicodeMapFromMacGlyphOrder(const std::vector<uint32_t>& cidToGID) {
    const GlobalParams* params = globalParams();
    if (!params) return nullptr;
    const std::array<uint32_t, 256> none{};
    GfxUnicodeMapRef map(PdfCodeToUnicodeMap::initWithCodeTable(none));
    bool named = false;
    // With an entry of 36 at index 5 of `cidToGID`, CID 5 gets the character named "A". Several
    // CIDs may share one glyph.
    const auto name = [&](uint32_t cid, uint32_t glyph) {
        if (glyph >= kMacGlyphCount) return;
        uint32_t unicode = params->unicodeForGlyphName(macStandardGlyphNames()[glyph]);
        // A name without a character leaves its CID unmapped and does not count towards `named`.
        if (unicode == 0) return;
        map->setUnicodeForCode(cid, &unicode, 1);
        named = true;
    };
    if (cidToGID.empty()) {
        for (uint32_t glyph = 0; glyph < kMacGlyphCount; ++glyph) name(glyph, glyph);
    } else {
        for (uint32_t cid = 0; cid < cidToGID.size(); ++cid) name(cid, cidToGID[cid]);
    }
    return named ? map.release() : nullptr;
}
