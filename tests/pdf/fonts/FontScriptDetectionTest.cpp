/*
 * Checks how a font's script is found from the Unicode values its codes map to, and how the
 * Chinese, Japanese and Korean character tests answer. The first tests build small ToUnicode maps
 * as text, parse them and pass them straight to the detection functions, and one test checks the
 * range table itself. The fixture tests go through whole fonts made from PDF objects, where the
 * collection name, the kind of map and its size also take part in the answer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "pdf/fonts/FontScriptDetection.h"
#include "pdf/fonts/GfxCIDFont.h"

namespace font_script_detection_test {

namespace {

using MapRef = PdfSharedRef<PdfCodeToUnicodeMap>;

// A ToUnicode map giving codes 1, 2, ... the hex destinations in order.
MapRef mapOf(const std::vector<std::string>& destinations, uint32_t firstCode = 1) {
    // The count has to stand in front of beginbfchar, so it is taken from the list before the rows
    // are written. For {"0041", "4E00"} the text holds "2 beginbfchar", "<0001> <0041>", "<0002>
    // <4E00>" and "endbfchar", one to a line.
    std::string text = std::to_string(destinations.size()) + " beginbfchar\n";
    uint32_t code = firstCode;
    for (const std::string& destination : destinations) {
        char source[16];
        snprintf(source, sizeof source, "<%04X>", code++);
        text += std::string(source) + " <" + destination + ">\n";
    }
    text += "endbfchar\n";
    return MapRef(PdfCodeToUnicodeMap::initWithToUnicodeText(PdfByteString(text.c_str()), 16));
}

std::vector<std::string> repeated(const char* destination, int count) {
    return std::vector<std::string>(static_cast<size_t>(count), destination);
}

// Joins two lists so that a case can state a mix of characters in one expression. The left list is
// taken by value because it is extended and returned.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FontScriptDetection, CountsEveryRowThatHoldsACodePoint) {
    struct Case {
        std::vector<std::string> destinations;
        int code;
    };
    // Three kana against three Hangul syllables give Hangul, so the result of a tie is part of
    // what is checked. Surrogate pairs are joined first: D840 DC00 is U+20000, a Chinese
    // ideograph, and D82C DC00 is U+1B000, a kana. A high surrogate alone, or followed by 0041,
    // counts for no script. A leading FEFF is passed over, so FEFF00E9 is judged by U+00E9.
    const std::vector<Case> cases = {
        {{"0041", "0062", "0031"}, kFontLanguageNone},
        {repeated("AC00", 50) + repeated("4E00", 10), kFontLanguageHangul},
        {repeated("3042", 3) + repeated("AC01", 3), kFontLanguageHangul},
        {repeated("3000", 4), kFontLanguageKana},
        {repeated("3000", 2) + repeated("4E01", 3), kFontLanguageChinese},
        {{"D840DC00"}, kFontLanguageChinese},
        {{"D840"}, kFontLanguageNone},
        {{"D8400041"}, kFontLanguageNone},
        {{"FEFF00E9"}, 3},
        {{"FEFF"}, kFontLanguageNone},
        {{"00E4", "00F6"}, 2},
        {{"011F"}, 11},
        {{"03B1"}, kFontLanguageGreek},
        {{"0416"}, kFontLanguageCyrillic},
        {{"0628"}, kFontLanguageArabic},
        {{"0E01"}, kFontLanguageThai},
        {{"0915"}, kFontLanguageDevanagari},
        {{"1780"}, kFontLanguageKhmer},
        {{"1000"}, kFontLanguageMyanmar},
        {{"3105"}, kFontLanguageBopomofo},
        {{"D82CDC00"}, kFontLanguageKana},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(fontLanguageForMap(mapOf(cases[i].destinations).get()), cases[i].code) << "case " << i;
    }
}

TEST(FontScriptDetection, MissingOrIdentityMapHasNoScript) {
    // No map and an identity map share this result, which is kept apart from kFontLanguageNone,
    // the answer for a real map whose characters point to no script.
    EXPECT_EQ(fontLanguageForMap(nullptr), kFontLanguageNoUnicodeMap);
    const MapRef identity(PdfCodeToUnicodeMap::initIdentity());
    EXPECT_EQ(fontLanguageForMap(identity.get()), kFontLanguageNoUnicodeMap);
}

TEST(FontScriptDetection, TableRowsAreWellFormed) {
    for (const ScriptRow& row : kScriptRangeTable) {
        int ranges = 0;
        // A range whose last value is 0 ends the list early, but a full row has no such end mark.
        // The bound must therefore be tested before the range is read.
        while (ranges < ScriptRow::kMaxRanges && row.ranges[ranges].last != 0) {
            // Equal ends are allowed; they describe a range of a single code point.
            EXPECT_LE(row.ranges[ranges].first, row.ranges[ranges].last) << "row " << row.code;
            ++ranges;
        }
        EXPECT_GT(ranges, 0) << "row " << row.code;
    }
}

TEST(FontScriptDetection, CharacterTestsUseTheFirstUnitAndTheExcludeRanges) {
    // One matching code is enough, so 0041 in front of 4E00 does no harm. The last argument turns
    // on the exclude ranges: 4E00 then stops counting for Simplified Chinese, while 3400 still
    // counts for both Chinese tests.
    const MapRef unified = mapOf({"0041", "4E00"});
    const MapRef extensionA = mapOf({"3400"});
    EXPECT_TRUE(mapHasCJKChars(unified.get(), CJKCharTest::ChineseSimplified, false));
    EXPECT_FALSE(mapHasCJKChars(unified.get(), CJKCharTest::ChineseSimplified, true)) << "4E00 is also excluded";
    EXPECT_TRUE(mapHasCJKChars(extensionA.get(), CJKCharTest::ChineseSimplified, true));
    EXPECT_TRUE(mapHasCJKChars(extensionA.get(), CJKCharTest::ChineseTraditional, true));
    EXPECT_FALSE(mapHasCJKChars(extensionA.get(), CJKCharTest::Japanese, false));
    const MapRef kana = mapOf({"30A2"});
    EXPECT_TRUE(mapHasCJKChars(kana.get(), CJKCharTest::Japanese, true));
    EXPECT_FALSE(mapHasCJKChars(kana.get(), CJKCharTest::ChineseSimplified, false));
    // The D7B0 entry alone makes this map Korean. The other destination starts with 0041, and the
    // syllable behind it is not looked at.
    const MapRef hangul = mapOf({"0041AC00", "D7B0"});
    EXPECT_TRUE(mapHasCJKChars(hangul.get(), CJKCharTest::Korean, false)) << "D7B0 as a first unit";
    EXPECT_FALSE(mapHasCJKChars(mapOf({"0041AC00"}).get(), CJKCharTest::Korean, false)) << "AC00 is not first";
    EXPECT_FALSE(mapHasCJKChars(nullptr, CJKCharTest::Korean, false));
}

TEST(FontScriptDetection, CollectionsAnswerForTheirScript) {
    EXPECT_TRUE(isCJKCollection(PdfByteString("Adobe-GB1"), CJKCharTest::ChineseSimplified));
    EXPECT_TRUE(isCJKCollection(PdfByteString("Big5-HKSCS"), CJKCharTest::ChineseTraditional));
    EXPECT_TRUE(isCJKCollection(PdfByteString("Adobe-Korea1"), CJKCharTest::Korean));
    EXPECT_TRUE(isCJKCollection(PdfByteString("Shift-JIS"), CJKCharTest::Japanese));
    EXPECT_FALSE(isCJKCollection(PdfByteString("Adobe-GB1"), CJKCharTest::Japanese));
    // The collection name must be complete: without the final 1 it is not recognised.
    EXPECT_FALSE(isCJKCollection(PdfByteString("Adobe-GB"), CJKCharTest::ChineseSimplified));
}

class FontScriptOfFonts : public ::testing::Test {
protected:
    void SetUp() override { useFontStore(); }

    // A Type 0 font of the collection whose ToUnicode stream maps the codes.
    static std::unique_ptr<GfxFont> cidFont(FontFixture& fixture, const char* ordering, const std::string& toUnicode) {
        // Object numbers are fixed: 1 is the font, 2 its descendant, 3 the ToUnicode stream. Each
        // font therefore needs its own FontFixture. With no ToUnicode text, both the stream and
        // the key that refers to it are left out.
        if (!toUnicode.empty()) fixture.addStream(3, "", toUnicode);
        fixture.addObject(1, std::string("<</Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H"
                                         " /DescendantFonts [2 0 R]") +
                                 (toUnicode.empty() ? "" : " /ToUnicode 3 0 R") + ">>");
        fixture.addObject(2, std::string("<</Type /Font /Subtype /CIDFontType0 /CIDSystemInfo"
                                         " <</Registry (Adobe) /Ordering (") +
                                 ordering + ") /Supplement 0>>>>");
        return fixture.font(1);
    }

    FontFixture fixture;
};

TEST_F(FontScriptOfFonts, SimpleFontScriptComesFromItsMapAndIsCached) {
    // The range maps code 00 to AC00 and counts up to ACFF for code FF, so all 256 codes land on
    // Hangul syllables.
    fixture.addStream(2, "", "1 beginbfrange <00> <FF> <AC00> endbfrange");
    fixture.addObject(1, "<</Type /Font /Subtype /TrueType /BaseFont /K /ToUnicode 2 0 R>>");
    const auto font = fixture.font(1);
    EXPECT_EQ(font->getFontLanguage(), kFontLanguageHangul);
    // Asked again so that the stored answer is compared with the computed one.
    EXPECT_EQ(font->getFontLanguage(), kFontLanguageHangul);
    EXPECT_TRUE(font->isHaveChar_Korean());
    EXPECT_FALSE(font->isHaveChar_FullWidth());
    EXPECT_FALSE(font->isHaveChar_Japanese(false));
    FontFixture latin;
    // There is no ToUnicode entry here, so the script has to come from the characters of the named
    // encoding.
    latin.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>");
    EXPECT_EQ(latin.font(1)->getFontLanguage(), 12) << "U+00C0 to U+00FF: the rows of codes 12 and 13 tie";
}

TEST_F(FontScriptOfFonts, CIDFontsAnswerByCollectionThenByALargeIdentityMap) {
    FontFixture collection;
    EXPECT_TRUE(cidFont(collection, "GB1", "")->isHaveChar_ChineseSimplified(true)) << "without looking at a map";
    FontFixture small;
    // Code 00C8 is 200, which keeps the map within 256 codes. The larger map below also has a
    // single entry, but at 0300, which is 768: the size follows the code's value, not the number
    // of entries.
    const auto fewCodes = cidFont(small, "Identity", "1 beginbfchar <00C8> <4E00> endbfchar");
    EXPECT_FALSE(fewCodes->isHaveChar_ChineseSimplified(false)) << "a map of 256 codes or fewer";
    const std::string many = "1 beginbfchar <0300> <4E00> endbfchar";
    FontFixture large;
    const auto font = cidFont(large, "Identity", many);
    EXPECT_TRUE(font->isHaveChar_ChineseSimplified(false));
    // 4E00 is shared between Chinese and Japanese, so it counts as Japanese only while the exclude
    // ranges are off.
    EXPECT_TRUE(font->isHaveChar_Japanese(false));
    EXPECT_FALSE(font->isHaveChar_Japanese(true));
    EXPECT_EQ(font->getFontLanguage(), kFontLanguageChinese);
    FontFixture japanese;
    EXPECT_FALSE(cidFont(japanese, "Japan1", many)->isHaveChar_Korean()) << "neither the collection nor Identity";
}

}  // namespace

}  // namespace font_script_detection_test
