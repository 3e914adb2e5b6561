/*
 * Builds simple fonts from small dictionaries in memory and checks what they report: widths,
 * metrics, flags, glyph names and decoded text. Much of it is about precedence, that is, which
 * source wins when the dictionary, an embedded program, the standard tables and a ToUnicode stream
 * disagree. Tests add the objects a font refers to first and then build the font as object 1.
 * Cases that need several fonts use a local FontFixture, so that objects of one case don't reach
 * the next. The configuration store is shared by the whole process and set by the first test that
 * runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reader/PdfErrorCapture.h"
#include "CffTestFont.h"
#include "FontTestSupport.h"
#include "pdf/fonts/Gfx8BitFont.h"
#include "pdf/fonts/tables/StandardFonts.h"

namespace gfx8_bit_font_test {

namespace {

class Gfx8BitFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each line of the file gives a character and then its replacement, so U+0042 becomes the
        // two characters U+0062 U+0063. The entry is tied to fonts with Remap in their name, which
        // keeps it from changing the text of the other tests.
        useFontStore({"unicodeToUnicode Remap /remap.u2u"}, {{"remap.u2u", "0041 0061\n0042 0062 0063\n"}});
    }

    // A simple font from the entries of its dictionary (object 1).
    std::unique_ptr<Gfx8BitFont> font(const std::string& entries) {
        // Objects that the entries refer to must be added before this call, because the font is
        // built right away.
        fixture.addObject(1, "<</Type /Font " + entries + ">>");
        std::unique_ptr<GfxFont> built = fixture.font(1);
        // Makes the cast below valid: a font that is not a CID font is taken to be a Gfx8BitFont.
        // Null here means either a failed build or a CID font.
        if (!built || built->isCIDFont()) return nullptr;
        // Ownership moves from the base pointer to the derived one; release() keeps the first from
        // deleting the font.
        return std::unique_ptr<Gfx8BitFont>(static_cast<Gfx8BitFont*>(built.release()));
    }

    FontFixture fixture;
    // Collects the messages reported while a test runs, including those from fonts built in a
    // local fixture.
    PdfErrorCapture errors;
};

// Whatever stands before the alias, "ABCDEF+" or "XY*", is dropped before the lookup, and #20 is
// how a PDF name writes a space. What remains must match exactly, so lower-case helvetica is not
// recognised.
TEST_F(Gfx8BitFontTest, RecognisesStandardFontsUnderTheirAliases) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"/ABCDEF+Arial,Bold", "Helvetica-Bold"},
        {"/Times#20New#20Roman", "Times-Roman"},
        {"/XY*CourierNewPS-ItalicMT", "Courier-Oblique"},
        {"/Symbol", "Symbol"},
        {"/Arial-Black", nullptr},
        {"/helvetica", nullptr},
    };
    for (const auto& [baseFont, standard] : cases) {
        FontFixture local;
        local.addObject(1, std::string("<</Type /Font /Subtype /Type1 /BaseFont ") + baseFont + ">>");
        const auto built = local.font(1);
        const PdfStandardFont* found = static_cast<const Gfx8BitFont&>(*built).standardFont();
        // EXPECT_STREQ takes null on both sides and treats two nulls as equal, which is how a case
        // expects no standard font.
        EXPECT_STREQ(found ? found->name : nullptr, standard) << baseFont;
    }
}

TEST_F(Gfx8BitFontTest, StandardFontWithoutEmbeddingTakesTheTables) {
    const auto helvetica = font("/Subtype /Type1 /BaseFont /Helvetica /FontDescriptor <</Ascent 900 /Flags 32>>");
    // Table widths are divided by 1000: 667 becomes 0.667.
    EXPECT_DOUBLE_EQ(helvetica->width('A'), 0.667);
    EXPECT_DOUBLE_EQ(helvetica->width(' '), 0.278);
    EXPECT_DOUBLE_EQ(helvetica->ascent(), 0.718) << "the standard metrics win over the descriptor";
    EXPECT_DOUBLE_EQ(helvetica->descent(), -0.207);
    EXPECT_DOUBLE_EQ(helvetica->fontBBox()[2], 1.0);
    EXPECT_STREQ(helvetica->baseEncodingSource(), "StandardEncoding");
    // Without an Encoding entry the font's own StandardEncoding applies, where 0x27 is quoteright
    // and not the straight quote.
    EXPECT_EQ(unicodeOf(*helvetica, "\x27"), U"\u2019");
    // A default encoding does not count as known; the dictionary has to name a valid one.
    EXPECT_FALSE(helvetica->hasKnownEncoding());
}

TEST_F(Gfx8BitFontTest, WidthsArrayLeavesOtherCodesAtTheStandardWidths) {
    std::string widths;
    // 95 entries, one for each code from FirstChar 32 to LastChar 126.
    for (int code = 32; code <= 126; ++code) widths += "500 ";
    const auto times = font(
        "/Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding /FirstChar 32"
        " /LastChar 126 /Widths [" +
        widths + "]");
    EXPECT_DOUBLE_EQ(times->width('A'), 0.5);
    // 0xC9 is 201, beyond LastChar, so its width is found by the glyph name that WinAnsi gives the
    // code.
    EXPECT_DOUBLE_EQ(times->width(0xC9), 0.611) << "Eacute of Times-Roman";
    // Only the entries of the array are compared; the differing standard widths of other codes
    // don't clear the flag.
    EXPECT_TRUE(times->flags() & kFontFixedWidth) << "all widths equal";
}

struct EncodingCase {
    const char* entries;
    std::string code;
    std::u32string text;
    bool knownEncoding;
};

// Without a usable Encoding, TrueType falls back on WinAnsi and Type 1 on StandardEncoding, and an
// unknown encoding name is treated as none. Symbol keeps its own encoding even when WinAnsi is
// named, and 0x44 gives U+2206 because the text follows the glyph name Delta, not the Symbol
// table's U+0394.
TEST_F(Gfx8BitFontTest, BaseEncodingsGiveUnicode) {
    const std::vector<EncodingCase> cases = {
        {"/Subtype /TrueType /BaseFont /Foo", "\x80", U"\u20AC", false},
        {"/Subtype /Type1 /BaseFont /Foo", "\x60", U"\u2018", false},
        {"/Subtype /Type1 /BaseFont /Foo /Encoding /MacRomanEncoding", "\x8E", U"\u00E9", true},
        {"/Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding", "\x93", U"\u201C", true},
        {"/Subtype /Type1 /BaseFont /Foo /Encoding /PDFDocEncoding", "\x80", U"\u2022", true},
        {"/Subtype /Type1 /BaseFont /Foo /Encoding <</BaseEncoding /PDFDocEncoding>>", "A", U"A", true},
        {"/Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding", "\x44", U"\u2206", false},
        {"/Subtype /Type1 /BaseFont /Symbol", "\xA0", U"\u20AC", false},
        {"/Subtype /Type1 /BaseFont /ZapfDingbats", "\x21", U"\u2701", false},
        {"/Subtype /Type1 /BaseFont /Foo /Encoding /NoSuchEncoding", "\x27", U"\u2019", false},
    };
    for (const EncodingCase& c : cases) {
        FontFixture local;
        local.addObject(1, std::string("<</Type /Font ") + c.entries + ">>");
        const auto built = local.font(1);
        EXPECT_EQ(unicodeOf(*built, c.code), c.text) << c.entries;
        EXPECT_EQ(built->hasKnownEncoding(), c.knownEncoding) << c.entries;
    }
}

TEST_F(Gfx8BitFontTest, SymbolFontsAreSymbolicWithTheirOwnEncoding) {
    const auto symbol = font("/Subtype /Type1 /BaseFont /Symbol,Bold /Encoding /WinAnsiEncoding");
    // The descriptor is absent, so the flag has to come from recognising the font as Symbol, here
    // with a style after the comma.
    EXPECT_TRUE(symbol->flags() & kFontSymbolic);
    EXPECT_EQ(symbol->baseEncoding(), GfxBaseEncoding::Symbol);
    EXPECT_STREQ(symbol->glyphName(0x61), "alpha");
}

// A number in Differences sets the current code and each name takes that code and moves it on by
// one. So 65 gets /uni20AC and 66 gets /Bogus, while 255 gets /X and leaves /Y and /Z beyond the
// last code.
TEST_F(Gfx8BitFontTest, DifferencesReplaceNamesAndAdvanceTheCode) {
    const auto built = font(
        "/Subtype /Type1 /BaseFont /Foo /Encoding <</BaseEncoding /WinAnsiEncoding"
        " /Differences [1 /uni20AC 65 /uni20AC /Bogus 200 /B 255 /X /Y 0.5 /Z]>>");
    EXPECT_TRUE(built->hasDifferences());
    // WinAnsi has no character for code 1, so the numeric name is used here, unlike at code 65
    // below.
    EXPECT_EQ(unicodeOf(*built, "\x01"), U"\u20AC");
    EXPECT_EQ(unicodeOf(*built, "A"), U"A") << "the WinAnsi table comes before numeric names";
    EXPECT_EQ(unicodeOf(*built, "B"), U"B") << "an unknown name keeps the WinAnsi value of its code";
    EXPECT_EQ(unicodeOf(*built, "C"), U"C");
    EXPECT_EQ(unicodeOf(*built, "\xC8"), U"B");
    EXPECT_EQ(unicodeOf(*built, "\xFF"), U"X");
    // Code 0 staying empty shows that codes past 255 don't wrap around to the start.
    EXPECT_STREQ(built->glyphName(0), nullptr) << "256 and 257 are passed over";
    // The one complaint is about 0.5, which is neither an integer nor a name.
    EXPECT_EQ(errors.count("Wrong type in font encoding resource differences"), 1);
}

TEST_F(Gfx8BitFontTest, NamesThatSpellNumbersMapToThem) {
    const auto hexFont = font("/Subtype /Type1 /BaseFont /Hex /Encoding <</Differences [65 /Cd /G41 /g3A]>>");
    // With hex letters among the names, all three are read as hexadecimal: Cd is U+00CD, G41 is
    // 0x41 or A, and g3A is 0x3A, the colon.
    EXPECT_EQ(decode(*hexFont, "ABC").text, U"\u00CDA:");
    FontFixture local;
    local.addObject(1,
                    "<</Type /Font /Subtype /Type1 /BaseFont /Dec /Encoding <</Differences"
                    " [65 /g65 /uni0628.medi /uni00410042 /a12 /cid123 /12 /.notdef]>>>>");
    const auto decimal = local.font(1);
    // Here the numbers are read as decimal, so g65 is 65, the letter A. As hexadecimal it would be
    // 0x65, a small e.
    EXPECT_EQ(unicodeOf(*decimal, "A"), U"A") << "rule 4: digits from the second byte";
    EXPECT_EQ(unicodeOf(*decimal, "B"), U"\u0628");
    EXPECT_EQ(unicodeOf(*decimal, "C"), U"") << "a number above 0xFFFF";
    EXPECT_EQ(unicodeOf(*decimal, "D"), U"\u000C");
    // Only one leading letter may be skipped, so cid123 is not a number.
    EXPECT_EQ(unicodeOf(*decimal, "E"), U"");
    EXPECT_EQ(unicodeOf(*decimal, "F"), U"\u000C");
    EXPECT_EQ(unicodeOf(*decimal, "G"), U"");
}

TEST_F(Gfx8BitFontTest, GlyphNamesOfTeXFontsGiveUnicode) {
    const auto built = font(
        "/Subtype /Type1 /BaseFont /CMSY10 /Encoding <</Differences"
        " [48 /prime 52 /triangle 13 /circlecopyrt 54 /negationslash 104 /angbracketleft]>>");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the 6 would become part of \x0D. The bytes are the codes 48, 52, 13, 54 and 104.
    EXPECT_EQ(decode(*built,
                     "04\x0D"
                     "6h")
                  .text,
              U"\u2032\u25B3\u20DD\u0338\u27E8");
}

TEST_F(Gfx8BitFontTest, SizedSignsOfTeXsExtensionFontGiveTheirSign) {
    const auto extension = font(
        "/Subtype /Type1 /BaseFont /CMEX10 /Encoding <</Differences"
        " [65 /parenleftBig /summationdisplay /integraltext /radicalbigg /angbracketrightBigg"
        " /tildewide /big /uniondisplay /intersectiontext /circleplusdisplay /vextendsingle /vextenddouble]>>");
    // The size ending is dropped to find the sign, so parenleftBig gives a plain parenthesis.
    // Twelve codes give ten characters, because F (tildewide) and G (big) add nothing.
    EXPECT_EQ(decode(*extension, "ABCDEFGHIJKL").text, U"(\u2211\u222B\u221A\u27E9\u22C3\u22C2\u2A01|\u2016")
        << "a wide accent and a bare size name stay unread; a sized union is the operator over a formula";
}

// Everything from the dot on is ignored and underscores separate the parts, so T_h.alt gives T and
// h. One unreadable part spoils the whole name: an empty one as in f_, a surrogate such as uD800,
// or nine parts, which is more than are accepted.
TEST_F(Gfx8BitFontTest, GlyphNamesMadeOfPartsGiveTheirCharacters) {
    const std::vector<std::pair<const char*, std::u32string>> cases = {
        {"/a.sc", U"a"},
        {"/one.oldstyle", U"1"},
        {"/f_f_i", U"ffi"},
        {"/f_h", U"fh"},
        {"/T_h.alt", U"Th"},
        {"/uni0430.sc", U"\u0430"},
        {"/u1F600_u2116", U"\U0001F600\u2116"},
        {"/uni0628.medi", U"\u0628"},
        // Names with a part that nothing gives fall back on the WinAnsi value
        // of their code, 0xDD.
        {"/f_bogus", U"\u00DD"},
        {"/f_", U"\u00DD"},
        {"/.sc", U"\u00DD"},
        {"/uD800.sc", U"\u00DD"},
        {"/a_a_a_a_a_a_a_a_a", U"\u00DD"},
        {"/uni00410042", U"\u00DD"},
    };
    for (const auto& [name, text] : cases) {
        FontFixture local;
        local.addObject(1, std::string("<</Type /Font /Subtype /Type1 /BaseFont /Minion /Encoding"
                                       " <</BaseEncoding /WinAnsiEncoding /Differences [221 ") +
                               name + "]>>>>");
        const auto built = local.font(1);
        ASSERT_TRUE(built) << name;
        // Code 0xDD is 221, where the Differences put the name. A rejected name shows as U+00DD,
        // which none of the readable names produce.
        EXPECT_EQ(unicodeOf(*built, "\xDD"), text) << name;
    }
    fixture.addStream(2, "", "1 beginbfchar <41> <0058> endbfchar");
    const auto overridden = font(
        "/Subtype /Type1 /BaseFont /Minion /ToUnicode 2 0 R"
        " /Encoding <</Differences [65 /f_f /f_i]>>");
    ASSERT_TRUE(overridden);
    // The stream covers only 0x41, so B keeps the two characters that f_i gives.
    EXPECT_EQ(decode(*overridden, "AB").text, U"Xfi") << "the ToUnicode stream still wins";
}

TEST_F(Gfx8BitFontTest, ToUnicodeStreamOverridesTheEncoding) {
    fixture.addStream(2, "", "2 beginbfchar <41> <0058> <43> <00660069> endbfchar");
    const auto built = font("/Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding /ToUnicode 2 0 R");
    // Code 0x42 is missing from the stream and keeps its WinAnsi value, while 0x43 yields two
    // characters from one code.
    EXPECT_EQ(decode(*built, "ABC").text, U"XBfi");
}

TEST_F(Gfx8BitFontTest, UnicodeToUnicodeFileRewritesAndDropsCodes) {
    // The subset tag is no obstacle to the configured name Remap, which needs to match only part
    // of the font's name.
    const auto built = font("/Subtype /TrueType /BaseFont /ABCDEF+RemapSans");
    EXPECT_EQ(unicodeOf(*built, "A"), U"a");
    EXPECT_EQ(unicodeOf(*built, "B"), U"bc");
    EXPECT_EQ(unicodeOf(*built, "C"), U"") << "not in the file";
}

TEST_F(Gfx8BitFontTest, WidthsArraySetsTheFixedPitchBitOnlyWhenAllAgree) {
    struct WidthCase {
        const char* widths;
        std::vector<double> expected;  // codes 65 to 68
        bool fixed;
    };
    // Codes that get no number from the array take MissingWidth, 300, and are left out of the
    // comparison for the fixed pitch bit. In the last case FirstChar 300 is out of range and
    // counts as 0, so the array starts at code 0.
    const std::vector<WidthCase> cases = {
        {"/FirstChar 65 /LastChar 70 /Widths [500 500 500]", {0.5, 0.5, 0.5, 0.3}, true},
        {"/FirstChar 65 /LastChar 68 /Widths [500 600 500 500]", {0.5, 0.6, 0.5, 0.5}, false},
        {"/FirstChar 65 /LastChar 67 /Widths [500 /x 500]", {0.5, 0.3, 0.5, 0.3}, true},
        {"/FirstChar 300 /LastChar 66 /Widths 9 0 R", {0.7, 0.7, 0.3, 0.3}, true},
    };
    for (const WidthCase& c : cases) {
        FontFixture local;
        std::string many;
        // 67 entries cover codes 0 to 66, so in the last case 65 and 66 are 0.7 while 67 and 68
        // fall back to 0.3.
        for (int i = 0; i < 67; ++i) many += "700 ";
        local.addObject(9, "[" + many + "]");
        local.addObject(1, std::string("<</Type /Font /Subtype /Type1 /BaseFont /Foo ") + c.widths +
                               " /FontDescriptor <</MissingWidth 300 /Flags 32>>>>");
        const auto built = local.font(1);
        const auto& simple = static_cast<const Gfx8BitFont&>(*built);
        for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(simple.width(65 + i), c.expected[i]) << c.widths << " " << i;
        EXPECT_EQ((built->flags() & kFontFixedWidth) != 0, c.fixed) << c.widths;
    }
}

TEST_F(Gfx8BitFontTest, FontWithoutWidthsBorrowsFromAStandardFontChosenByFlags) {
    // The flags are bits: 0x40002 is bold, 0x40000, plus serif, 0x2. 0x20 sets neither the serif
    // nor the fixed pitch bit, which leaves Helvetica.
    const std::vector<std::pair<int, double>> cases = {
        {0x40002, 0.722},  // serif, bold: Times-Bold
        {0x20, 0.667},     // sans serif: Helvetica
        {0x1, 0.6},        // fixed pitch: Courier
    };
    for (const auto& [flags, widthOfA] : cases) {
        FontFixture local;
        local.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor <</Flags " +
                               std::to_string(flags) + ">>>>");
        const auto built = local.font(1);
        EXPECT_DOUBLE_EQ(static_cast<const Gfx8BitFont&>(*built).width('A'), widthOfA) << flags;
    }
}

TEST_F(Gfx8BitFontTest, Type3FontsScaleWidthsByTheirMatrix) {
    // Object 3 is never added: building the font must not depend on the glyph procedures
    // themselves.
    fixture.addObject(2, "<</a 3 0 R>>");
    const auto type3 = font(
        "/Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 -10 100 90]"
        " /CharProcs 2 0 R /Resources <<>> /FirstChar 97 /LastChar 97 /Widths [50]"
        " /Encoding <</Differences [97 /a]>>");
    // 50 times the 0.01 of the matrix. The usual division by 1000 would give 0.05.
    EXPECT_DOUBLE_EQ(type3->width('a'), 0.5);
    // The box stays in the glyph units of the dictionary and is not scaled by the matrix as the
    // width is.
    EXPECT_EQ(type3->fontBBox(), (std::array<double, 4>{0, -10, 100, 90}));
    EXPECT_TRUE(type3->charProcs().isDictionary());
    EXPECT_TRUE(type3->resources().isDictionary());
    EXPECT_EQ(unicodeOf(*type3, "a"), U"a");
    FontFixture local;
    local.addObject(1, "<</Type /Font /Subtype /Type3 /CharProcs 5>>");
    // A CharProcs entry that is no dictionary is reported but does not stop the font from being
    // built.
    EXPECT_NE(local.font(1), nullptr);
    EXPECT_EQ(errors.count("Missing or invalid CharProcs dictionary in Type 3 font"), 1);
}

TEST_F(Gfx8BitFontTest, Type3GlyphNamesGiveText) {
    fixture.addObject(2, "<</square 3 0 R /triangle 3 0 R /rect 3 0 R /uni2116 3 0 R>>");
    const auto type3 = font(
        "/Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 750 750]"
        " /CharProcs 2 0 R /FirstChar 97 /LastChar 100 /Widths [1000 1000 1000 1000]"
        " /Encoding <</Type /Encoding /Differences [97 /square /triangle /rect /uni2116]>>");
    const DecodedText decoded = decode(*type3, "abcd");
    EXPECT_EQ(decoded.text, U"\u25A1\u25B3\u2116") << "'rect' names no character";
    // Four advances for three characters: a code without text still moves the pen, so text and
    // advances can't be paired by index.
    EXPECT_EQ(decoded.advances, (std::vector<double>{1, 1, 1, 1}));
}

// Fonts of IBM document formats name their glyphs by IBM character IDs, here
// at their EBCDIC codes.
TEST_F(Gfx8BitFontTest, IbmCharacterIdsGiveText) {
    fixture.addObject(2, "<<>>");
    const auto type3 = font(
        "/Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 0 0] /CharProcs 2 0 R"
        " /Encoding <</Differences [64 /SP010000 75 /SP110000 107 /SP080000 129 /LA010000"
        " 166 /LW010000 193 /LA020000 240 /ND100000 /ND010000 /ND090000 /ND110000"
        " 250 /LA030000 /SP110001 /LA01000]>>");
    // The bytes are EBCDIC codes, so their ASCII look misleads: K is 75, the full stop, @ is 64,
    // the space, and k is 107, the comma. LA01 is a small a and LA02 its capital.
    EXPECT_EQ(decode(*type3, "\xA6\xA6\xA6K\x81@\xC1k").text, U"www.a A,");
    // The digits count from 1, with zero at the end as ND10.
    EXPECT_EQ(decode(*type3, "\xF0\xF1\xF2").text, U"019");
    // IDs must match in full: SP110001 differs from the full stop in its last digit, and LA01000
    // is one digit short.
    EXPECT_EQ(decode(*type3, "\xF3\xFA\xFB\xFC").text, U"") << "no such IDs";
}

// A symbolic Type 1 font whose embedded program encodes a few math symbols,
// with the given Encoding entry (none when empty).
std::unique_ptr<GfxFont> mathSymbolFont(const std::string& encoding) {
    // The document ends with this function while the font lives on, so tests may ask only for what
    // was read during construction.
    FontFixture local;
    // The clear text alone is enough, so the program stops at eexec. Its entries vary in form on
    // purpose of coverage: two on one line, some indented, and 8#15, which is octal for code 13.
    local.addStream(3, "",
                    "%!PS-AdobeFont-1.0: CMSY10 003.002\n/FontName /ABCDEF+CMSY10 def\n"
                    "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                    "dup 0 /minus put\ndup 48 /prime put\n  dup 52 /triangle put dup 102 /braceleft put\n"
                    "dup 8#15 /circlecopyrt put\nreadonly def\ncurrentdict end\ncurrentfile eexec\n");
    local.addObject(2, "<</Type /FontDescriptor /FontName /ABCDEF+CMSY10 /Flags 4 /FontFile 3 0 R>>");
    local.addObject(1,
                    "<</Type /Font /Subtype /Type1 /BaseFont /ABCDEF+CMSY10 /FontDescriptor 2 0 R " + encoding + ">>");
    return local.font(1);
}

TEST_F(Gfx8BitFontTest, SymbolicType1TakesItsBuiltInEncoding) {
    const auto builtIn = mathSymbolFont("");
    ASSERT_TRUE(builtIn);
    EXPECT_STREQ(static_cast<const Gfx8BitFont&>(*builtIn).baseEncodingSource(), "FontFile");
    EXPECT_TRUE(builtIn->flags() & kFontSymbolic);
    // The split keeps \0 from joining the digits after it into a longer octal escape, and the
    // length 6 is needed because the string would otherwise end at its first byte. The last byte,
    // A, has no entry in the program.
    EXPECT_EQ(decode(*builtIn, std::string("\0"
                                           "04f\x0D"
                                           "A",
                                           6))
                  .text,
              U"\u2212\u2032\u25B3{\u20DD")
        << "codes the program does not name have no text";
    const auto differences = mathSymbolFont("/Encoding <</Differences [48 /minus]>>");
    ASSERT_TRUE(differences);
    // Code 48 changes from prime to minus, while 52 is not listed and keeps the program's
    // triangle.
    EXPECT_EQ(decode(*differences, "04").text, U"\u2212\u25B3") << "Differences apply over the program's encoding";
    const auto named = mathSymbolFont("/Encoding /WinAnsiEncoding");
    ASSERT_TRUE(named);
    EXPECT_EQ(decode(*named, "04").text, U"04") << "a named encoding wins over the program's";
}

TEST_F(Gfx8BitFontTest, EmbeddedType1ProgramGivesNameAndEncoding) {
    fixture.addStream(3, "",
                      "%!PS-AdobeFont-1.0: Emb 1\n/FontName /Emb-Name def\n/Encoding 256 array\n"
                      "dup 65 /B put\nreadonly def\n");
    fixture.addObject(2, "<</Type /FontDescriptor /FontName /Descriptor-Name /Flags 32 /FontFile 3 0 R>>");
    const auto fromFile = font("/Subtype /Type1 /BaseFont /Emb /FontDescriptor 2 0 R");
    // Three names compete here, and the one inside the program wins over both BaseFont and the
    // descriptor.
    EXPECT_STREQ(fromFile->embeddedFontName()->data(), "Emb-Name");
    EXPECT_STREQ(fromFile->baseEncodingSource(), "FontFile");
    EXPECT_EQ(unicodeOf(*fromFile, "A"), U"B");
    // StandardEncoding does not fill the gaps of a Type 1 program, unlike those of a CFF program.
    EXPECT_EQ(unicodeOf(*fromFile, "C"), U"") << "the file names no glyph for it";
    FontFixture named;
    named.addStream(3, "",
                    "%!PS-AdobeFont-1.0: Emb 1\n/FontName /Emb-Name def\n/Encoding 256 array\n"
                    "dup 65 /B put\nreadonly def\n");
    named.addObject(1,
                    "<</Type /Font /Subtype /Type1 /BaseFont /Emb /Encoding /WinAnsiEncoding"
                    " /FontDescriptor <</FontFile 3 0 R>>>>");
    const auto withEncoding = named.font(1);
    EXPECT_EQ(unicodeOf(*withEncoding, "A"), U"A") << "a named encoding wins over the file's";
    // The program is still read for its name even when its encoding is not used.
    EXPECT_STREQ(withEncoding->embeddedFontName()->data(), "Emb-Name");
}

TEST_F(Gfx8BitFontTest, EmbeddedCFFProgramFillsItsGapsFromTheStandardEncoding) {
    fixture.addStream(3, "/Subtype /Type1C", cff::eightBitFont());
    const auto built = font("/Subtype /Type1 /BaseFont /CFF /FontDescriptor <</FontFile3 3 0 R /Flags 32>>");
    // The type follows the Subtype of the stream, since the font dictionary says only Type1.
    EXPECT_EQ(built->fontType(), GfxFontType::Type1C);
    EXPECT_STREQ(built->embeddedFontName()->data(), "TestCFF");
    EXPECT_STREQ(built->glyphName(0x43), "Custom1");
    EXPECT_STREQ(built->glyphName(0x61), "Extra");
    EXPECT_EQ(decode(*built, "AB ").text, U"AB ") << "the space comes from the standard encoding";
}

// A TrueType program whose only table is a (3,0) cmap of format 4 mapping
// U+F041 to glyph 1, as symbolic fonts have.
std::string symbolicTrueType() {
    // The cmap header: version 0, one subtable for platform 3 and encoding 0, found at offset 12,
    // right after the 4 bytes of header and the 8 of this record.
    std::string cmap = cff::u16(0) + cff::u16(1) + cff::u16(3) + cff::u16(0) + std::string("\0\0\0\x0c", 4);
    // Format 4, 32 bytes long, with two segments; the format stores the segment count doubled,
    // hence 4.
    cmap += cff::u16(4) + cff::u16(32) + cff::u16(0) + cff::u16(4) + cff::u16(4) + cff::u16(1) + cff::u16(0);
    cmap += cff::u16(0xF041) + cff::u16(0xFFFF) + cff::u16(0) + cff::u16(0xF041) + cff::u16(0xFFFF);
    // Glyphs are code plus delta modulo 65536: 0xF041 + 0x0FC0 is 0x10001, which leaves 1. The
    // closing segment, 0xFFFF + 1, gives glyph 0.
    cmap += cff::u16(0x0FC0) + cff::u16(1) + cff::u16(0) + cff::u16(0);
    // The table starts at 0x1c, 28, after 12 bytes of file header and one 16-byte table record.
    // The length is written as three zero bytes and one size byte, which works only while the cmap
    // stays under 256 bytes; it has 12 + 32 = 44.
    return std::string("\0\1\0\0", 4) + cff::u16(1) + cff::u16(16) + cff::u16(0) + cff::u16(0) + "cmap" +
           std::string(4, '\0') + std::string("\0\0\0\x1c", 4) + std::string("\0\0\0", 3) +
           static_cast<char>(cmap.size()) + cmap;
}

TEST_F(Gfx8BitFontTest, SymbolicTrueTypeUsesWinAnsiNames) {
    fixture.addStream(3, "", symbolicTrueType());
    const auto built = font(
        "/Subtype /TrueType /BaseFont /Wingdings-Regular /FirstChar 65 /LastChar 65"
        " /Widths [900] /FontDescriptor <</Flags 4 /FontFile2 3 0 R>>");
    EXPECT_EQ(built->fontType(), GfxFontType::TrueType);
    // The embedded program must be accepted as what the dictionary announces, without a complaint
    // about differing types.
    EXPECT_EQ(errors.count("Mismatch"), 0);
    EXPECT_STREQ(built->glyphName('A'), "A");
    // The text comes from the WinAnsi name of the code, not from the private-use U+F041 in the
    // cmap.
    EXPECT_EQ(decode(*built, "A").text, U"A");
    EXPECT_DOUBLE_EQ(decode(*built, "A").advances[0], 0.9);
    EXPECT_FALSE(built->hasKnownEncoding());
}

TEST_F(Gfx8BitFontTest, DecodesOneByteAtATime) {
    const auto built = font("/Subtype /Type1 /BaseFont /Courier");
    const DecodedText decoded = decode(*built, "Hi!");
    EXPECT_EQ(decoded.codes, (std::vector<uint32_t>{'H', 'i', '!'}));
    EXPECT_EQ(decoded.advances, (std::vector<double>{0.6, 0.6, 0.6}));
    GfxFontChar c;
    // Zero bytes used marks the end of input; a loop that steps by the result, as decode does, has
    // to stop on it.
    EXPECT_EQ(built->getNextChar("", 0, c, 8), 0);
    // The byte is consumed even when no units may be stored, so a caller can step over codes
    // without asking for text.
    EXPECT_EQ(built->getNextChar("A", 1, c, 0), 1);
    EXPECT_EQ(c.unitCount, 0) << "no room for units";
}

}  // namespace

}  // namespace gfx8_bit_font_test
