/*
 * Checks the constant font tables in two ways: samples of single entries pin down known values,
 * and walks over whole tables prove rules that samples would miss, such as strict order by name.
 * The tables differ in how they mark a gap, and the tests fix that: a null pointer for a code
 * without a glyph name, 0 for a name or code without Unicode, and an empty optional for a glyph
 * without a width. Tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "pdf/fonts/tables/BaseEncodings.h"
#include "pdf/fonts/tables/BuiltinGlyphNames.h"
#include "pdf/fonts/tables/CffStandardData.h"
#include "pdf/fonts/tables/EncodingUnicodeTables.h"
#include "pdf/fonts/tables/StandardFonts.h"

namespace font_tables_test {

namespace {

// Encodings are arrays of 256 name pointers with null where a code has no glyph. The substitute
// text lets a case expect a gap by name, and it keeps a null pointer away from string_view, whose
// constructor would read through it. The code is used as an index unchecked, so cases must stay
// within 0 to 255.
std::string_view nameAt(const char* const* encoding, int code) {
    return encoding[code] ? encoding[code] : "(none)";
}

// Delta, Omega and mu give the increment, ohm and micro signs, not the Greek letters. Single
// printable characters count as names of themselves. The lookup knows listed names only: "uni0041"
// gives 0 here, the same as an unknown or empty name.
TEST(BuiltinGlyphNamesTest, KnowsTheAdobeNamesAndSingleCharacters) {
    const struct {
        const char* name;
        uint32_t unicode;
    } cases[] = {
        {"Aacute", 0x00C1},
        {"space", 0x0020},
        {"Euro", 0x20AC},
        {"Delta", 0x2206},
        {"Omega", 0x2126},
        {"mu", 0x00B5},
        {"periodcentered", 0x00B7},
        {"middot", 0x00B7},
        {"H18533", 0x25CF},
        {"afii10017", 0x0410},
        {"Asmall", 0xF761},
        {"ffi", 0xFB03},
        {"commaaccent", 0xF6C3},
        {"!", 0x0021},
        {"~", 0x007E},
        {"\\", 0x005C},
        {"A", 0x0041},
        {"dalethatafpatah", 0x05D3},
        {"uni0041", 0},
        {"", 0},
        {"zzz", 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(builtinUnicodeForGlyphName(testCase.name), testCase.unicode) << testCase.name;
    }
}

// The lookup returns one number, so a name that stands for several characters, such as "SS", has
// nothing to return and gives 0 like an unknown name.
TEST(BuiltinGlyphNamesTest, KnowsTheNamesOfTeXFonts) {
    const struct {
        const char* name;
        uint32_t unicode;
    } cases[] = {
        {"prime", 0x2032},
        {"triangle", 0x25B3},
        {"circlecopyrt", 0x20DD},
        {"negationslash", 0x0338},
        {"angbracketleft", 0x27E8},
        {"Rfractur", 0x211C},
        {"owner", 0x220B},
        {"square", 0x25A1},
        {"squaresolid", 0x25A0},
        {"bardbl", 0x2225},
        {"rho1", 0x03F1},
        {"cwm", 0x200C},
        // A sequence takes an alternative of one character where the list has one.
        {"notfollowsoreql", 0x22E1},
        // Where the lists disagree the Adobe Glyph List wins.
        {"phi", 0x03C6},
        {"phi1", 0x03D5},
        {"heart", 0x2665},
        // Sequences without such an alternative, and marks outside Unicode.
        {"SS", 0},
        {"ct", 0},
        {"emptyslot", 0},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(builtinUnicodeForGlyphName(testCase.name), testCase.unicode) << testCase.name;
    }
}

TEST(BuiltinGlyphNamesTest, ListIsSortedWithEveryNameOnce) {
    const auto names = builtinGlyphNames();
    // Also guards the loop below, which would pass without checking anything on an empty list.
    ASSERT_GT(names.size(), 4200u);
    for (size_t i = 1; i < names.size(); ++i) {
        // Strictly less, so a repeated name fails as well as a misplaced one. The views make this
        // a comparison of text; comparing the raw pointers would order addresses.
        ASSERT_LT(std::string_view(names[i - 1].name), std::string_view(names[i].name)) << i;
    }
}

// The same code can differ by encoding: 0x27 is quotesingle in WinAnsi but quoteright in Standard.
// Names with a digit at the end, such as "bullet3", are expected exactly as the table spells them.
TEST(BaseEncodingsTest, CodesCarryTheirGlyphNames) {
    const struct {
        const char* const* encoding;
        int code;
        std::string_view expected;
    } cases[] = {
        {kWinAnsiEncoding, 0x80, "Euro"},        {kWinAnsiEncoding, 0x7F, "bullet"},
        {kWinAnsiEncoding, 0x9D, "bullet"},      {kWinAnsiEncoding, 0xA0, "space"},
        {kWinAnsiEncoding, 0xAD, "hyphen"},      {kWinAnsiEncoding, 0x27, "quotesingle"},
        {kWinAnsiEncoding, 0xB9, "onesuperior"}, {kStandardEncoding, 0x27, "quoteright"},
        {kStandardEncoding, 0xE1, "AE"},         {kStandardEncoding, 0x80, "(none)"},
        {kMacRomanEncoding, 0xCA, "space"},      {kMacRomanEncoding, 0xDB, "currency"},
        {kMacRomanEncoding, 0xF0, "apple"},      {kMacRomanEncoding, 0x7F, "(none)"},
        {kMacRomanEncoding, 0x80, "Adieresis"},  {kPDFDocEncoding, 0x41, "A"},
        {kPDFDocEncoding, 0x18, "breve"},        {kPDFDocEncoding, 0x80, "bullet3"},
        {kPDFDocEncoding, 0x99, "Zcaron2"},      {kPDFDocEncoding, 0xBB, "guillemotright4"},
        {kPDFDocEncoding, 0xA0, "Euro"},         {kPDFDocEncoding, 0x9F, "(none)"},
        {kPDFDocEncoding, 0xAD, "(none)"},       {kSymbolEncoding, 0x61, "alpha"},
        {kSymbolEncoding, 0xF0, "apple"},        {kSymbolEncoding, 0x80, "(none)"},
        {kZapfDingbatsEncoding, 0x21, "a1"},     {kZapfDingbatsEncoding, 0x80, "a89"},
        {kMacExpertEncoding, 0x56, "ff"},        {kMacExpertEncoding, 0x87, "Aacutesmall"},
        {kExpertEncoding, 0x56, "ff"},           {kExpertEncoding, 0xFF, "Ydieresissmall"},
    };
    for (const auto& testCase : cases) {
        // The code is printed in decimal on failure, so 0x80 shows up as 128.
        EXPECT_EQ(nameAt(testCase.encoding, testCase.code), testCase.expected) << testCase.code;
    }
    for (const char* const* encoding : {kStandardEncoding, kMacRomanEncoding, kWinAnsiEncoding, kMacExpertEncoding,
                                        kPDFDocEncoding, kSymbolEncoding, kZapfDingbatsEncoding, kExpertEncoding}) {
        // The bound is 0x18 because PDFDocEncoding has its first tested name there, breve. Below
        // it, none of the eight encodings may name a glyph.
        for (int code = 0; code < 0x18; ++code) EXPECT_EQ(encoding[code], nullptr) << code;
    }
}

// These tables go from code to Unicode without a glyph name, and 0 marks a code without a
// character. The two routes can disagree: Symbol 0x44 is U+0394 here, while its name Delta gives
// U+2206. PDFDoc maps the control code 0x05 to itself, while 0x7F and 0xAD stay empty.
TEST(EncodingUnicodeTablesTest, CodesCarryTheirCharacters) {
    const struct {
        const uint16_t* table;
        int code;
        uint16_t expected;
    } cases[] = {
        {kWinAnsiUnicode, 0x80, 0x20AC},      {kWinAnsiUnicode, 0xE9, 0x00E9}, {kWinAnsiUnicode, 0x00, 0},
        {kMacRomanUnicode, 0x8E, 0x00E9},     {kMacRomanUnicode, 0xAD, 0},     {kMacRomanUnicode, 0xC1, 0x00A1},
        {kMacExpertUnicode, 0xAF, 0xF6FD},    {kMacExpertUnicode, 0xE6, 0},    {kSymbolUnicode, 0x44, 0x0394},
        {kSymbolUnicode, 0x61, 0x03B1},       {kSymbolUnicode, 0xA0, 0x20AC},  {kZapfDingbatsUnicode, 0x20, 0x0020},
        {kZapfDingbatsUnicode, 0x21, 0x2701}, {kPDFDocUnicode, 0x05, 0x0005},  {kPDFDocUnicode, 0x18, 0x02D8},
        {kPDFDocUnicode, 0x80, 0x2022},       {kPDFDocUnicode, 0x7F, 0},       {kPDFDocUnicode, 0xAD, 0},
        {kPDFDocUnicode, 0xFF, 0x00FF},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.table[testCase.code], testCase.expected) << testCase.code;
    }
}

// Widths are in thousandths of the font size, so 667 means 0.667.
TEST(StandardFontsTest, WidthsAndMetricsOfTheFourteenFonts) {
    const struct {
        const char* font;
        const char* glyph;
        uint16_t width;
    } cases[] = {
        {"Helvetica", "A", 667},
        {"Helvetica", "space", 278},
        {"Helvetica-Bold", "A", 722},
        {"Times-Roman", "space", 250},
        {"Times-Roman", "A", 722},
        {"Courier", "A", 600},
        {"Courier-BoldOblique", "Lslash", 600},
        {"Symbol", "alpha", 631},
        {"ZapfDingbats", "a1", 974},
    };
    for (const auto& testCase : cases) {
        const PdfStandardFont* font = findStandardFont(testCase.font);
        // Asserted, not just expected, because the next line dereferences the pointer.
        ASSERT_NE(font, nullptr) << testCase.font;
        // The width comes back as an optional, and an empty one never equals a number, so a
        // missing glyph fails the case without being read.
        EXPECT_EQ(standardGlyphWidth(*font, testCase.glyph), testCase.width) << testCase.font << " " << testCase.glyph;
    }
    const PdfStandardFont* helvetica = findStandardFont("Helvetica");
    // A name can be known to the Unicode list, as afii10017 is, and still have no width in this
    // font. The result is then empty, which keeps it apart from a real width of 0.
    EXPECT_EQ(standardGlyphWidth(*helvetica, "afii10017"), std::nullopt);
    EXPECT_EQ(standardGlyphWidth(*helvetica, ".notdef"), std::nullopt);
    EXPECT_EQ(helvetica->ascent, 718);
    EXPECT_EQ(helvetica->descent, -207);
    // The box runs left, bottom, right, top, so index 2 is the right edge.
    EXPECT_EQ(helvetica->boundingBox[2], 1000);
    // Compares addresses: the font must point at the shared table itself, not at an equal copy.
    EXPECT_EQ(helvetica->defaultEncoding, kStandardEncoding);
    EXPECT_EQ(findStandardFont("Symbol")->defaultEncoding, kSymbolEncoding);
    // Arial is only an alias, and this lookup takes nothing but the fourteen standard names.
    EXPECT_EQ(findStandardFont("Arial"), nullptr);
    for (const PdfStandardFont& font : kStandardFonts) {
        EXPECT_GT(font.widths.size(), 180u) << font.name;
        for (size_t i = 1; i < font.widths.size(); ++i) {
            // Strict order also rules out two widths for one glyph name.
            ASSERT_LT(std::string_view(font.widths[i - 1].name), std::string_view(font.widths[i].name)) << font.name;
        }
    }
    for (const PdfStandardGlyphWidth& glyph : findStandardFont("Courier")->widths) EXPECT_EQ(glyph.width, 600);
}

// Aliases match whole names and respect case: "Arial-Black" does not count as Arial, and "arial"
// is unknown.
TEST(StandardFontsTest, AliasesFindTheirStandardFonts) {
    EXPECT_STREQ(findStandardFontAlias("Arial,Bold")->standardName, "Helvetica-Bold");
    EXPECT_STREQ(findStandardFontAlias("TimesNewRoman")->standardName, "Times-Roman");
    EXPECT_STREQ(findStandardFontAlias("CourierNewPS-BoldItalicMT")->standardName, "Courier-BoldOblique");
    EXPECT_EQ(findStandardFontAlias("Arial-Black"), nullptr);
    EXPECT_EQ(findStandardFontAlias("arial"), nullptr);
    for (const PdfStandardFontAlias& alias : kStandardFontAliases) {
        // An alias only gives a name, which has to be looked up again, so each target must exist
        // among the standard fonts.
        EXPECT_NE(findStandardFont(alias.standardName), nullptr) << alias.alias;
    }
    EXPECT_STREQ(kSubstituteStandardFonts[0], "Courier");
    // The index is a sum: 8 for the start of the Times faces plus 2 and 1 for the two styles,
    // which gives 11.
    EXPECT_STREQ(kSubstituteStandardFonts[8 + 2 + 1], "Times-BoldItalic");
}

// A charset maps a glyph index to a string number, and the strings turn that number into a name,
// so most checks go through both tables.
TEST(CffStandardDataTest, StringsAndCharsets) {
    EXPECT_STREQ(kCffStandardStrings[0], ".notdef");
    EXPECT_STREQ(kCffStandardStrings[1], "space");
    EXPECT_STREQ(kCffStandardStrings[229], "exclamsmall");
    EXPECT_STREQ(kCffStandardStrings[390], "Semibold");
    // This charset is the identity for glyphs 0 to 228. String 229, exclamsmall, is the first one
    // beyond it.
    for (int glyph = 0; glyph < 229; ++glyph) EXPECT_EQ(kCffISOAdobeCharset[glyph], glyph);
    EXPECT_EQ(kCffExpertCharset[0], 0);
    EXPECT_EQ(kCffExpertCharset[1], 1);
    EXPECT_STREQ(kCffStandardStrings[kCffExpertCharset[2]], "exclamsmall");
    // Index 165 here and 86 below are the last entries of their charsets, so an entry dropped or
    // doubled anywhere before them would shift the name and fail.
    EXPECT_STREQ(kCffStandardStrings[kCffExpertCharset[165]], "Ydieresissmall");
    EXPECT_STREQ(kCffStandardStrings[kCffExpertSubsetCharset[86]], "commainferior");
}

}  // namespace

}  // namespace font_tables_test
