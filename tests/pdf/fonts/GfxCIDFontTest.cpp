/*
 * Checks how a Type 0 font with a CID descendant turns code bytes into CIDs, text, advances and
 * vertical metrics, and when such a font is refused. Apart from the corpus test, the tests write
 * small PDF objects in memory, with the Type 0 dictionary as object 1 and, where there is one, the
 * descendant as object 2, and compare the font built from them. Text comes from a ToUnicode
 * stream, the collection's table in the font store, the embedded program or a known glyph order.
 * The store has to be filled before a font is built, since tables and CMaps are looked up there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reader/PdfErrorCapture.h"
#include "CffTestFont.h"
#include "CorpusFolder.h"
#include "FontTestSupport.h"
#include "TrueTypeTestFont.h"
#include "pdf/fonts/GfxCIDFont.h"
#include "pdf/reader/PdfCoreDocument.h"
#include "pdf/reader/PdfCrossRefTable.h"

namespace gfx_cid_font_test {

namespace {

using ::testing::DoubleEq;
using ::testing::Pointwise;

// gtest makes a new instance for each test, so a changed descendantSubtype does not reach the next
// one. It has to be set before font() is called, which writes it into object 2.
class GfxCIDFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The line index in a cidToUnicode file is the CID: in japan1.cid, CID 1 is U+0020, CID 2
        // is U+3042 and CID 3 is U+4E00. The GB1 CMap leads from codes to CIDs, so code 4E2D gives
        // CID 1, whose line in gb1.cid is 4E2D again. Korea1 has no entry, which the unknown
        // collection test relies on.
        useFontStore({"cidToUnicode Adobe-Japan1 /japan1.cid", "unicodeToUnicode Remap /remap.u2u",
                      "cidToUnicode Adobe-GB1 /gb1.cid", "cMapDir Adobe-GB1 /gb1"},
                     {{"japan1.cid", "0000\n0020\n3042\n4E00\n"},
                      {"remap.u2u", "3042 30A2\n"},
                      {"gb1.cid", "0000\n4E2D\n6587\n"},
                      {"gb1/UniGB-UCS2-H", "/CMapName /UniGB-UCS2-H def 2 begincidchar <4E2D> 1 <6587> 2 endcidchar"}});
    }

    // A Type 0 font (object 1) over a descendant (object 2) with the given
    // entries and collection.
    std::unique_ptr<GfxCIDFont> font(const std::string& typeZeroEntries, const std::string& descendantEntries,
                                     const char* ordering = "Identity", FontFixture* in = nullptr) {
        // The object numbers are fixed, so a test that keeps two fonts side by side can pass a
        // second fixture and leave the first document alone.
        FontFixture& target = in ? *in : fixture;
        target.addObject(1, "<</Type /Font /Subtype /Type0 /DescendantFonts [2 0 R] " + typeZeroEntries + ">>");
        target.addObject(2, "<</Type /Font /Subtype /" + descendantSubtype +
                                " /CIDSystemInfo <</Registry (Adobe) /Ordering (" + std::string(ordering) +
                                ") /Supplement 0>> " + descendantEntries + ">>");
        // The factory may return a simple font for a Type 0 dictionary, so the kind is checked
        // before the downcast. Ownership moves to the returned pointer only after that check; a
        // font of another kind is freed here and the caller gets null.
        std::unique_ptr<GfxFont> built = target.font(1);
        if (!built || !built->isCIDFont()) return nullptr;
        return std::unique_ptr<GfxCIDFont>(static_cast<GfxCIDFont*>(built.release()));
    }

    std::string descendantSubtype = "CIDFontType2";
    FontFixture fixture;
    // Also counts errors from fonts built in a test's own local fixtures, so loops over cases
    // clear it before each build.
    PdfErrorCapture errors;
};

// Writes each code high byte first, as Identity-H reads it: 0x4E00 becomes 4E 00. Appending a list
// of chars keeps zero bytes, which a C string would end at.
std::string twoBytes(std::initializer_list<int> codes) {
    std::string bytes;
    for (int code : codes) bytes += {static_cast<char>(code >> 8), static_cast<char>(code)};
    return bytes;
}

TEST_F(GfxCIDFontTest, IdentityFontWithoutToUnicodeMapsEachCIDToItself) {
    descendantSubtype = "CIDFontType0";
    const auto built = font("/BaseFont /Plain /Encoding /Identity-H", "");
    ASSERT_NE(built, nullptr);
    EXPECT_STREQ(built->collection().data(), "Adobe-Identity");
    EXPECT_FALSE(built->mapUsesCharCodes());
    // The lone 0x12 at the end is half a code. It must still yield one character, with CID 0 and
    // the default width, instead of being dropped or read past the end.
    const DecodedText decoded = decode(*built, twoBytes({0x41, 0x4E00}) + "\x12");
    EXPECT_EQ(decoded.codes, (std::vector<uint32_t>{0x41, 0x4E00, 0}));
    // The zero is added as a character because a literal would lose it at its terminator.
    EXPECT_EQ(decoded.text, std::u32string(U"A\u4E00") + U'\0') << "a trailing single byte gives CID 0";
    EXPECT_EQ(decoded.advances, (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_TRUE(built->hasKnownEncoding());
    EXPECT_TRUE(built->isHaveChar_FullWidth());
    EXPECT_EQ(built->getFontLanguage(), 25) << "the identity map has no table";
}

TEST_F(GfxCIDFontTest, ToUnicodeStreamMapsCharCodes) {
    // Code 0x42 maps to a surrogate pair, and the decoded text keeps D840 and DC00 as two units
    // instead of joining them. Code 0x43 is inside the codespace but has no bfchar, so it adds no
    // text.
    fixture.addStream(3, "",
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                      "2 beginbfchar <0041> <0058> <0042> <D840DC00> endbfchar");
    const auto built = font("/BaseFont /Mapped /Encoding /Identity-H /ToUnicode 3 0 R", "");
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->mapUsesCharCodes());
    EXPECT_EQ(decode(*built, twoBytes({0x41, 0x42, 0x43})).text, U"X\xD840\xDC00");
}

TEST_F(GfxCIDFontTest, CollectionMapComesFromTheConfiguredFile) {
    const auto built = font("/BaseFont /Gothic /Encoding /Identity-H", "", "Japan1");
    ASSERT_NE(built, nullptr);
    // CID 9 lies past the four lines of japan1.cid and adds nothing.
    EXPECT_EQ(decode(*built, twoBytes({1, 2, 3, 9})).text, U" \u3042\u4E00");
    EXPECT_TRUE(built->isHaveChar_Japanese(false)) << "by its collection";
    EXPECT_FALSE(built->isHaveChar_Korean());
}

// Both fonts use the Adobe-Japan1 table, but only the name RemapGothic matches the Remap entry.
// CID 2 goes to U+3042 and from there to U+30A2. If the remap wrote into the shared table, the
// plain font, built later, would show U+30A2 too.
TEST_F(GfxCIDFontTest, UnicodeToUnicodeRemapsAPrivateCopyOfTheSharedMap) {
    FontFixture other;
    const auto remapped = font("/BaseFont /RemapGothic /Encoding /Identity-H", "", "Japan1");
    const auto plain = font("/BaseFont /Gothic /Encoding /Identity-H", "", "Japan1", &other);
    ASSERT_NE(remapped, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(decode(*remapped, twoBytes({2, 3})).text, U"\u30A2\u4E00") << "codes the file lacks keep theirs";
    EXPECT_EQ(decode(*plain, twoBytes({2})).text, U"\u3042");
    // Asks the store again by collection name, so the check covers the table that later fonts
    // would get and not just the one held by the plain font.
    const GfxUnicodeMapRef shared(
        static_cast<PdfCodeToUnicodeMap*>(globalParams()->cidToUnicodeMapForCollection(PdfByteString("Adobe-Japan1"))));
    uint32_t unit = 0;
    ASSERT_EQ(shared->unicodeForCode(2, &unit, 1), 1);
    EXPECT_EQ(unit, 0x3042u) << "the store's map is untouched";
}

// A collection without a table costs the font its text, not its existence: one error is reported
// and the decoded text is empty.
TEST_F(GfxCIDFontTest, UnknownCollectionLoadsWithoutText) {
    const auto built = font("/BaseFont /K /Encoding /Identity-H", "", "Korea1");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(errors.count("Unknown character collection 'Adobe-Korea1'"), 1);
    EXPECT_EQ(decode(*built, twoBytes({5})).text, U"");
    EXPECT_TRUE(built->isHaveChar_Korean());
    EXPECT_TRUE(built->hasKnownEncoding()) << "its CMap has a collection";
}

// In the list for CID 1, /x is skipped without using up a CID, so 600 belongs to CID 2. The triple
// 10 20 700 covers both ends, which is why 20 has 0.7 and 21 the default 1.0. Parsing recovers
// after /bad and after the triple ending in (s), so 40 50 900 still counts. Those three and the
// cut-off 60 61 make the four errors.
TEST_F(GfxCIDFontTest, WidthArraysGiveRangesAndSkipBrokenEntries) {
    const auto built =
        font("/BaseFont /W /Encoding /Identity-H", "/W [1 [500 /x 600] 10 20 700 /bad 30 30 (s) 40 50 900 60 61]");
    ASSERT_NE(built, nullptr);
    const std::vector<double> advances = decode(*built, twoBytes({1, 2, 3, 5, 10, 20, 21, 30, 45, 60})).advances;
    EXPECT_THAT(advances, Pointwise(DoubleEq(), {0.5, 0.6, 1.0, 1.0, 0.7, 0.7, 1.0, 1.0, 0.9, 1.0}));
    EXPECT_EQ(errors.count("Bad widths array in Type 0 font"), 4);
    const std::vector<GfxCIDWidthRange>& ranges = built->widthRanges();
    EXPECT_TRUE(
        std::is_sorted(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
}

// A range is stored as one entry however many CIDs it spans, so the first triple costs no more
// than the second: 1 + 1 + 20000 list entries make 20002. The list starts at the largest 32-bit
// signed integer, where counting the CID up for each width would overflow.
TEST_F(GfxCIDFontTest, HostileWidthRangesStayBounded) {
    std::string longList;
    for (int i = 0; i < 20000; ++i) longList += "300 ";
    const auto built = font("/BaseFont /Hostile /Encoding /Identity-H",
                            "/W [0 2147483647 400 -5 -1 800 2147483647 [" + longList + "]] /DW 800.5");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->widthRanges().size(), 20002u);
    EXPECT_DOUBLE_EQ(built->defaultWidth(), 1.0) << "a real DW is ignored";
    EXPECT_THAT(decode(*built, twoBytes({0x1234})).advances, Pointwise(DoubleEq(), {0.4}));
}

TEST_F(GfxCIDFontTest, DefaultWidthComesFromAnIntegerDW) {
    const auto built = font("/BaseFont /D /Encoding /Identity-H", "/DW 800");
    ASSERT_NE(built, nullptr);
    EXPECT_THAT(decode(*built, twoBytes({7})).advances, Pointwise(DoubleEq(), {0.8}));
}

TEST_F(GfxCIDFontTest, VerticalFontsUseW2AndDW2) {
    // Without W2 and DW2 the advance is -1.0 and the origin height 0.88. The horizontal origin is
    // half the glyph's width: DW 600 gives 0.6 / 2 = 0.3.
    const auto plain = font("/BaseFont /V /Encoding /Identity-V", "/DW 600");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getWritingMode(), 1);
    GfxFontChar c;
    plain->getNextChar("\0\7", 2, c, 8);
    EXPECT_DOUBLE_EQ(c.dx, 0);
    EXPECT_DOUBLE_EQ(c.dy, -1.0);
    EXPECT_DOUBLE_EQ(c.ox, 0.3);
    EXPECT_DOUBLE_EQ(c.oy, 0.88);

    // W2 holds triples of advance, origin x and origin y. CID 5 takes the first triple; /x 1 2 is
    // rejected, so CID 6 falls back to the DW2 advance of -1.1. CID 11 lies inside 10 to 12. The
    // leftover 1 2 3 is too short for a range and is reported at 1 and again at 2, which with /x
    // makes three errors.
    FontFixture local;
    const auto metrics =
        font("/BaseFont /V /Encoding /Identity-V",
             "/DW2 [900 -1100] /W2 [5 [-1000 250 800 /x 1 2] 10 12 -500 100 200 1 2 3]", "Identity", &local);
    ASSERT_NE(metrics, nullptr);
    metrics->getNextChar("\0\5", 2, c, 8);
    EXPECT_DOUBLE_EQ(c.dy, -1.0);
    EXPECT_DOUBLE_EQ(c.ox, 0.25);
    EXPECT_DOUBLE_EQ(c.oy, 0.8);
    metrics->getNextChar("\0\6", 2, c, 8);
    EXPECT_DOUBLE_EQ(c.dy, -1.1) << "the triple with a name does not advance the CID";
    metrics->getNextChar("\0\x0b", 2, c, 8);
    EXPECT_DOUBLE_EQ(c.dy, -0.5);
    EXPECT_DOUBLE_EQ(c.oy, 0.2);
    EXPECT_EQ(errors.count("Bad widths (W2) array in Type 0 font"), 3);
}

TEST_F(GfxCIDFontTest, CIDToGIDMapIsReadAsBoundedBigEndianPairs) {
    // The length is given because the data holds zero bytes. 00 01 and 00 02 make the glyph ids of
    // CIDs 0 and 1.
    fixture.addStream(3, "", std::string("\0\1\0\2\7", 5));
    const auto built = font("/BaseFont /G /Encoding /Identity-H", "/CIDToGIDMap 3 0 R");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->cidToGID(), (std::vector<uint32_t>{1, 2})) << "the odd last byte is dropped";
    FontFixture large;
    // 300000 bytes would make 150000 entries; reading stops at 65536, one for each two-byte CID.
    large.addStream(3, "", std::string(300000, '\1'));
    const auto bounded = font("/BaseFont /G /Encoding /Identity-H", "/CIDToGIDMap 3 0 R", "Identity", &large);
    ASSERT_NE(bounded, nullptr);
    EXPECT_EQ(bounded->cidToGID().size(), 0x10000u);
}

// Each case breaks one required part: the system info's type, its Registry (a name where a string
// is needed), the Encoding entry, or the CMap it names. The last is fatal because Adobe-Identity
// is a known collection; an unknown one falls back to identity codes, as a later test shows.
TEST_F(GfxCIDFontTest, FontsWithoutTheirRequiredPartsAreDropped) {
    struct Case {
        const char* typeZero;
        const char* descendant;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"/Encoding /Identity-H", "/CIDSystemInfo 5", "Missing CIDSystemInfo dictionary"},
        {"/Encoding /Identity-H", "/CIDSystemInfo <</Registry /Adobe /Ordering (Identity)>>", "Invalid CIDSystemInfo"},
        {"", "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity)>>", "Missing Encoding entry in Type 0 font"},
        {"/Encoding /NoSuchCMap", "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity)>>", "NoSuchCMap"},
    };
    for (const Case& c : cases) {
        FontFixture local;
        local.addObject(
            1, std::string("<</Type /Font /Subtype /Type0 /BaseFont /F /DescendantFonts [2 0 R] ") + c.typeZero + ">>");
        local.addObject(2, std::string("<</Type /Font /Subtype /CIDFontType0 ") + c.descendant + ">>");
        errors.clear();
        EXPECT_EQ(local.font(1), nullptr) << c.message;
        EXPECT_GE(errors.count(c.message), 1) << c.message;
    }
}

// The constructor is called directly because the factory turns a Type 0 font with an empty
// DescendantFonts into a simple font and would not get here. Failure shows in isOk(), not in an
// exception, so a caller has to check it before using the font.
TEST_F(GfxCIDFontTest, ConstructorNeedsADescendantDictionary) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"<</DescendantFonts []>>", "Missing or empty DescendantFonts entry in Type 0 font"},
        {"<</DescendantFonts 3>>", "Missing or empty DescendantFonts entry in Type 0 font"},
        {"<</DescendantFonts [3]>>", "Bad descendant font in Type 0 font"},
    };
    for (const auto& [dictionary, message] : cases) {
        FontFixture local;
        local.addObject(1, dictionary);
        PdfObjectValue value;
        local.document().fetch(1, value);
        errors.clear();
        const GfxCIDFont built(&local.document(), PdfByteString("F"), {1, 0}, nullptr, GfxFontType::CIDType0, {},
                               *value.dictionaryValue());
        EXPECT_FALSE(built.isOk()) << dictionary;
        EXPECT_EQ(errors.count(message), 1) << dictionary;
    }
}

// A ToUnicode entry that holds a CID CMap, which maps no code to text.
const char* const kCIDCMapAsToUnicode = "1 begincidrange <0000> <FFFF> 0 endcidrange";

// Nothing can be looked up for Foo-Bar, yet the font loads: codes are read as two-byte CIDs and
// the -V ending still selects vertical writing. Code 1 gets its H from the ToUnicode stream.
TEST_F(GfxCIDFontTest, UnknownCollectionWithAnUnfoundCMapReadsIdentityCodes) {
    for (const auto& [encoding, mode] : {std::pair("/Foo-Bar-H", 0), std::pair("/Foo-Bar-V", 1)}) {
        FontFixture local;
        local.addObject(1, std::string("<</Type /Font /Subtype /Type0 /BaseFont /F /DescendantFonts [2 0 R] "
                                       "/ToUnicode 3 0 R /Encoding ") +
                               encoding + ">>");
        local.addObject(2, "<</Type /Font /Subtype /CIDFontType2 /CIDSystemInfo <</Registry (Foo) /Ordering (Bar)>>>>");
        local.addStream(3, "", "1 beginbfchar <0001> <0048> endbfchar");
        const auto built = local.font(1);
        ASSERT_NE(built, nullptr) << encoding;
        EXPECT_EQ(built->getWritingMode(), mode) << encoding;
        EXPECT_EQ(decode(*built, twoBytes({1})).text, U"H") << encoding;
    }
}

// The GB1 table stands in for the unknown collection: code 4E2D becomes CID 1 through the CMap,
// and CID 1 becomes U+4E2D through gb1.cid.
TEST_F(GfxCIDFontTest, UnknownCollectionWithAPredefinedCMapTakesThatCMapsCollection) {
    const auto built = font("/BaseFont /F /Encoding /UniGB-UCS2-H", "", "X-Identity");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(decode(*built, twoBytes({0x4E2D, 0x6587})).text, U"\u4E2D\u6587");
    const auto known = font("/BaseFont /F /Encoding /UniGB-UCS2-H", "", "Japan1");
    EXPECT_EQ(known, nullptr) << "a known collection does not borrow another's CMap";
}

// The program's cmap is used backwards, from glyph to character. The ToUnicode entry is present
// but gives no text, so its presence alone must not stop this fallback.
TEST_F(GfxCIDFontTest, UnknownCollectionTakesTextFromItsEmbeddedProgram) {
    const std::string program = truetype::withCmap({{u'H', 3}, {u'i', 4}, {u'\u4E2D', 5}});
    struct Case {
        const char* name;
        std::string descendantEntries;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"glyphs as CIDs", "", {3, 4, 5}},
        {"through the CIDToGIDMap", "/CIDToGIDMap 5 0 R", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        FontFixture local;
        local.addObject(1,
                        "<</Type /Font /Subtype /Type0 /BaseFont /F /DescendantFonts [2 0 R] /ToUnicode 3 0 R "
                        "/Encoding /Identity-H>>");
        local.addObject(2,
                        "<</Type /Font /Subtype /CIDFontType2 /CIDSystemInfo <</Registry (Adobe) /Ordering "
                        "(X-Identity)>> /FontDescriptor 6 0 R " +
                            c.descendantEntries + ">>");
        local.addStream(3, "", kCIDCMapAsToUnicode);
        local.addStream(4, "", program);
        // Entries for CIDs 0 to 3 are glyphs 0, 3, 4 and 5, so codes 1, 2, 3 reach the same glyphs
        // as 3, 4, 5 do without the map.
        local.addStream(5, "", std::string("\0\0\0\3\0\4\0\5", 8));
        local.addObject(6, "<</Type /FontDescriptor /FontName /F /Flags 4 /FontFile2 4 0 R>>");
        const auto built = local.font(1);
        ASSERT_NE(built, nullptr) << c.name;
        EXPECT_EQ(built->fontType(), GfxFontType::CIDType2) << c.name;
        std::string bytes;
        for (const int code : c.codes) bytes += twoBytes({code});
        EXPECT_EQ(decode(*built, bytes).text, U"Hi\u4E2D") << c.name;
    }
}

// The CIDs of an Identity TrueType font are glyph ids: without ToUnicode
// (here a CMap name in its place) its program's cmap gives their text, also
// when the Encoding CMap maps codes to CIDs in bfchar sections.
TEST_F(GfxCIDFontTest, IdentityTrueTypeFontWithoutToUnicodeTakesTextFromItsProgram) {
    // Glyph ids differ from character codes here, so a wrong route shows: CID 0x26 taken as a
    // character would be '&' instead of 'C'.
    const std::string withCmap = truetype::withCmap({{u'C', 0x26}, {u'h', 0x4B}, {u'\u010C', 0x10C}});
    const std::string withoutCmap = truetype::withTable("glyf", std::string(4, '\0'));
    const std::string bfCMap =
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "3 beginbfchar <0043> <0026> <0068> <004B> <010C> <010C> endbfchar";
    struct Case {
        const char* name;
        const char* subtype;
        std::string program;  // none: not embedded
        std::string encoding;
        std::string descendantEntries;
        std::vector<int> codes;
        std::u32string text;
    };
    // With the bfchar CMap, code 0x43 becomes CID 0x26, then glyph 0x26, then 'C'. With the
    // CIDToGIDMap, CID 1 is glyph 0x26 and CID 0 is glyph 0, which has no character and adds
    // nothing. A program without a cmap, and a CIDFontType0 font, fall back to the CID as the
    // character, so 0x43 is 'C' directly. The missing Arial gets its text from its known glyph
    // order.
    const std::vector<Case> cases = {
        {"Identity-H", "CIDFontType2", withCmap, "/Identity-H", "", {0x26, 0x4B, 0x10C}, U"Ch\u010C"},
        {"bfchar CMap", "CIDFontType2", withCmap, "7 0 R", "", {0x43, 0x68, 0x10C}, U"Ch\u010C"},
        {"CIDToGIDMap", "CIDFontType2", withCmap, "/Identity-H", "/CIDToGIDMap 5 0 R", {1, 2, 0}, U"Ch"},
        {"no Unicode cmap", "CIDFontType2", withoutCmap, "/Identity-H", "", {0x43, 0x68}, U"Ch"},
        {"not embedded, Arial's own glyph order", "CIDFontType2", "", "/Identity-H", "", {0x26, 0x4B}, U"Ch"},
        {"CFF glyphs are no glyph ids", "CIDFontType0", "", "/Identity-H", "", {0x43, 0x68}, U"Ch"},
    };
    for (const Case& c : cases) {
        FontFixture local;
        local.addObject(1,
                        "<</Type /Font /Subtype /Type0 /BaseFont /Arial /DescendantFonts [2 0 R] /ToUnicode "
                        "/Identity-H /Encoding " +
                            c.encoding + ">>");
        local.addObject(2, std::string("<</Type /Font /Subtype /") + c.subtype +
                               " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> "
                               "/FontDescriptor 6 0 R " +
                               c.descendantEntries + ">>");
        local.addStream(4, "", c.program);
        local.addStream(5, "", std::string("\0\0\0\x26\0\x4B", 6));
        local.addObject(6, std::string("<</Type /FontDescriptor /FontName /Arial /Flags 32") +
                               (c.program.empty() ? "" : " /FontFile2 4 0 R") + ">>");
        local.addStream(7, "/Type /CMap /CMapName /CM10", bfCMap);
        const auto built = local.font(1);
        ASSERT_NE(built, nullptr) << c.name;
        std::string bytes;
        for (const int code : c.codes) bytes += twoBytes({code});
        EXPECT_EQ(decode(*built, bytes).text, c.text) << c.name;
    }
}

// A producer that leaves out a Windows face its machine has, and writes no
// ToUnicode, shows the face's glyph ids: the common Latin faces keep the
// standard Macintosh order for their first glyphs.
TEST_F(GfxCIDFontTest, NotEmbeddedLatinFacesOfWindowsNameTheirGlyphsInTheMacOrder) {
    struct Case {
        const char* name;
        std::string descendantEntries;
        std::vector<int> codes;
        std::u32string text;
    };
    // In this order glyph 3 is the space and the ASCII characters follow, so a glyph id plus 0x1D
    // is the character: 0x24 is 'A' and 0x51 is 'n'. The order has 258 glyphs, so 0x102 is the
    // first id past its end and adds nothing. A subset prefix and a style suffix do not hide the
    // face. For a face not known to keep the order the text stays empty: 0x24 must come out
    // neither as 'A' nor as '$'.
    const std::vector<Case> cases = {
        {"TimesNewRoman", "", {0x51, 0x48, 0x03, 0x70}, U"ne \u00E9"},
        {"ABCDEF+Arial,Bold", "", {0x24, 0x25, 0x102}, U"AB"},
        {"CourierNewPSMT", "/CIDToGIDMap 3 0 R", {1, 2}, U"Ch"},
        {"MysteryFace", "", {0x24, 0x25}, U""},
        {"Wingdings", "", {0x24, 0x25}, U""},
        {"ArialUnicodeMS", "", {0x24, 0x25}, U""},
    };
    for (const Case& c : cases) {
        FontFixture local;
        local.addObject(1, std::string("<</Type /Font /Subtype /Type0 /BaseFont /") + c.name +
                               " /DescendantFonts [2 0 R] /Encoding /Identity-H>>");
        local.addObject(2,
                        "<</Type /Font /Subtype /CIDFontType2 /CIDSystemInfo <</Registry (Adobe) /Ordering "
                        "(Identity) /Supplement 0>> /FontDescriptor 4 0 R " +
                            c.descendantEntries + ">>");
        local.addStream(3, "", std::string("\0\0\0\x26\0\x4B", 6));
        local.addObject(4, std::string("<</Type /FontDescriptor /FontName /") + c.name + " /Flags 32>>");
        const auto built = local.font(1);
        ASSERT_NE(built, nullptr) << c.name;
        std::string bytes;
        for (const int code : c.codes) bytes += twoBytes({code});
        EXPECT_EQ(decode(*built, bytes).text, c.text) << c.name;
    }
}

// The CFF program has no cmap to turn round, so the text comes from glyph names: CIDs 1 and 2 pick
// the glyphs named A and B.
TEST_F(GfxCIDFontTest, UnknownCollectionTakesTextFromTheGlyphNamesOfItsCFFProgram) {
    FontFixture local;
    local.addObject(1, "<</Type /Font /Subtype /Type0 /BaseFont /F /DescendantFonts [2 0 R] /Encoding /Identity-H>>");
    local.addObject(2,
                    "<</Type /Font /Subtype /CIDFontType0 /CIDSystemInfo <</Registry (Foo) /Ordering (Bar)>> "
                    "/FontDescriptor 3 0 R>>");
    local.addObject(3, "<</Type /FontDescriptor /FontName /F /Flags 4 /FontFile3 4 0 R>>");
    local.addStream(4, "/Subtype /CIDFontType0C", cff::eightBitFont());
    const auto built = local.font(1);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(decode(*built, twoBytes({1, 2})).text, U"AB");
}

// Runs the same path on a real document, and is skipped before any file is opened if the corpus is
// absent. The id passed to the factory repeats the number of the object fetched.
TEST_F(GfxCIDFontTest, CorpusCIDFontsLoad) {
    QD_SKIP_WITHOUT_CORPUS("pdfjs/cid_cff.pdf");
    const std::filesystem::path path = corpusPath("pdfjs/cid_cff.pdf");
    PdfCoreDocument document;
    document.initWithFileName(std::make_unique<PdfByteString>(path.c_str()), nullptr, nullptr, nullptr);
    ASSERT_TRUE(document.isOk());
    PdfObjectValue font;
    document.crossRefTable()->fetchObject(7, 0, font, 0);
    ASSERT_TRUE(font.isDictionary());
    const auto built =
        createFontFromDictionary(document.crossRefTable(), PdfByteString("C0_0"), {7, 0}, *font.dictionaryValue());
    ASSERT_TRUE(built && built->isOk());
    EXPECT_EQ(built->fontType(), GfxFontType::CIDType0C);
    EXPECT_STREQ(built->name()->data(), "ERGTBC+NeoSansIntel");
    EXPECT_TRUE(built->isCIDFont());
    EXPECT_NE(built->toUnicodeMap(), nullptr);
}

}  // namespace

}  // namespace gfx_cid_font_test
