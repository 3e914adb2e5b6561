/*
 * Checks that fonts named in an old Chinese, Japanese or Korean code page are recognised and that
 * their strings are read in that page. encoded turns UTF-8 literals into code page bytes, and
 * pdfName escapes those so that they can stand in a PDF object. The first tests pass such bytes
 * straight to recogniseLegacyCJKFontName, while the fixture's tests build whole fonts from small
 * documents and decode strings through them. The fixture needs the exported CMaps beside the test
 * program, and its tests are skipped where these are absent.
 */
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "pdf/fonts/Gfx8BitFont.h"
#include "pdf/fonts/LegacyCJKFontName.h"

namespace legacy_cjk_font_test {

namespace {

// The bytes of the text in the code page, as a producer writes them.
std::string encoded(const char* utf8, const char* codePage) {
    const std::string text(utf8);
    const iconv_t descriptor = iconv_open(codePage, "UTF-8");
    // Twice the UTF-8 length is ample, as these code pages use at most two bytes for a character.
    // "宋体" is 6 bytes in UTF-8, so the buffer has 16; GBK fills 4 and the 12 left over are cut off
    // below.
    std::string output(text.size() * 2 + 4, '\0');
    // iconv takes a pointer to non-const input but does not write through it.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = output.data();
    size_t outLeft = output.size();
    iconv(descriptor, &in, &inLeft, &out, &outLeft);
    iconv_close(descriptor);
    output.resize(output.size() - outLeft);
    return output;
}

// A PDF name with every byte outside printable ASCII written as #XX.
std::string pdfName(const std::string& bytes) {
    std::string name = "/";
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xCB would be negative and print as FFFFFFCB, which
        // does not fit in hex.
        const auto byte = static_cast<unsigned char>(c);
        // Delimiters need escaping too, since the second byte of a CP932 or Big5 character may be
        // an ASCII bracket, which would end the name. The range is tested first, which also keeps
        // a zero byte from strchr, where it would match the terminator.
        if (byte > 0x20 && byte < 0x7F && !strchr("#/()<>[]{}%", c)) {
            name += c;
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "#%02X", byte);
            name += hex;
        }
    }
    return name;
}

// A subset prefix such as "ABCDEF+" is dropped, while a style suffix or "_GB2312" is kept behind
// the usual name. Names already in UTF-8 or in Latin letters are recognised as well, and
// "MS-Mincho" gets its space back.
TEST(LegacyCJKFontNameTest, NamesInTheirCodePagesOrInUTF8GiveTheUsualName) {
    struct Case {
        std::string name;
        const char* usual;
        LegacyCJKScript script;
    };
    const std::vector<Case> cases = {
        {encoded("宋体", "GBK"), "SimSun", LegacyCJKScript::ChineseSimplified},
        {encoded("仿宋_GB2312", "GBK") + ",Bold", "FangSong_GB2312,Bold", LegacyCJKScript::ChineseSimplified},
        {"ABCDEF+" + encoded("黑体", "GBK"), "SimHei", LegacyCJKScript::ChineseSimplified},
        {encoded("細明體", "BIG5"), "MingLiU", LegacyCJKScript::ChineseTraditional},
        {encoded("ＭＳ 明朝", "CP932"), "MS Mincho", LegacyCJKScript::Japanese},
        {encoded("ＭＳ Ｐゴシック", "CP932") + "-Bold", "MS PGothic-Bold", LegacyCJKScript::Japanese},
        {encoded("바탕", "CP949"), "Batang", LegacyCJKScript::Korean},
        {"楷体_GB2312", "KaiTi_GB2312", LegacyCJKScript::ChineseSimplified},
        {"SimSun,Italic", "SimSun,Italic", LegacyCJKScript::ChineseSimplified},
        {"MS-Mincho", "MS Mincho", LegacyCJKScript::Japanese},
        {"Gulim", "Gulim", LegacyCJKScript::Korean},
    };
    for (const Case& c : cases) {
        const std::optional<LegacyCJKFontName> found = recogniseLegacyCJKFontName(c.name);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(found.has_value()) << c.usual;
        EXPECT_EQ(found->name, c.usual);
        EXPECT_EQ(found->face->script, c.script) << c.usual;
    }
}

// "SimSunny" shows that beginning with a known name is not enough, and 方正小标宋简体 that valid GBK is
// not enough either. The empty name and one of 300 letters are the limits of length.
TEST(LegacyCJKFontNameTest, OtherNamesAreNoFace) {
    for (const std::string& name :
         {std::string("Arial"), std::string("Times-Bold"), encoded("Zürich", "CP1252"),
          encoded("方正小标宋简体", "GBK"), std::string("SimSunny"), std::string(), std::string(300, 'A')}) {
        EXPECT_FALSE(recogniseLegacyCJKFontName(name).has_value()) << name;
    }
}

// The exported CMaps beside the test program, where the converter finds
// them beside its own.
std::filesystem::path exportedCMapFile() {
    char self[4096];
    // readlink does not terminate what it writes, so the path is built from the returned length.
    // On failure the empty path does not exist, and SetUp skips the test.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    return std::filesystem::path(std::string(self, static_cast<size_t>(length))).parent_path() /
           "Resources.bundle/QdPDFParser.bundle/PDFCMap/cmapfile";
}

class LegacyCJKFontTest : public ::testing::Test {
protected:
    // The store has to be in place before a font is built. GTEST_SKIP returns from here, so
    // without the CMaps neither the store is set nor the test body run.
    void SetUp() override {
        const std::filesystem::path cmapfile = exportedCMapFile();
        if (!std::filesystem::exists(cmapfile)) GTEST_SKIP() << "the exported CMaps are not built: " << cmapfile;
        useFontStore({"include " + cmapfile.string()});
    }

    // A TrueType font (object 1) with the name and further entries, and its
    // descriptor (object 2) naming it the same way.
    std::unique_ptr<Gfx8BitFont> font(const std::string& baseFont, const std::string& entries = "",
                                      const std::string& subtype = "TrueType") {
        // Local to the call, so its objects are gone by the time the caller uses the font.
        FontFixture fixture;
        fixture.addObject(1, "<</Type /Font /Subtype /" + subtype + " /BaseFont " + pdfName(baseFont) +
                                 " /FontDescriptor 2 0 R " + entries + ">>");
        fixture.addObject(
            2, "<</Type /FontDescriptor /FontName " + pdfName(baseFont) + " /Flags 32 /Ascent 860 /Descent -140>>");
        std::unique_ptr<GfxFont> built = fixture.font(1);
        // The cast below holds only for a font that is not a CID font; a null result covers both a
        // failed build and the wrong kind.
        if (!built || built->isCIDFont()) return nullptr;
        return std::unique_ptr<Gfx8BitFont>(static_cast<Gfx8BitFont*>(built.release()));
    }

    static std::string name(const GfxFont& font) { return font.name() ? font.name()->data() : ""; }
};

// Gives each of the 224 codes from 32 to 255 a width of 500, half an em. The lambda is called on
// the spot, so the string is built once.
const std::string kWidths = "/FirstChar 32 /LastChar 255 /Widths [" + [] {
    std::string widths;
    for (int i = 32; i <= 255; ++i) widths += "500 ";
    return widths;
}() + "]";

// The fonts state WinAnsiEncoding, and the name still wins over it.
TEST_F(LegacyCJKFontTest, StringsAreReadInTheCodePageOfTheFaceTheNameNames) {
    struct Case {
        std::string baseFont;
        const char* codePage;
        const char* usual;
    };
    const std::vector<Case> cases = {
        {encoded("宋体", "GBK"), "GBK", "SimSun"},      {"SimSun", "GBK", "SimSun"},
        {encoded("細明體", "BIG5"), "BIG5", "MingLiU"}, {encoded("ＭＳ 明朝", "CP932"), "CP932", "MS Mincho"},
        {encoded("바탕", "CP949"), "CP949", "Batang"},
    };
    for (const Case& c : cases) {
        const auto built = font(c.baseFont, "/Encoding /WinAnsiEncoding " + kWidths);
        ASSERT_NE(built, nullptr) << c.usual;
        EXPECT_EQ(name(*built), c.usual);
        ASSERT_NE(built->embeddedFontName(), nullptr);
        EXPECT_STREQ(built->embeddedFontName()->data(), c.usual) << "the descriptor's name is the face's too";
        ASSERT_NE(built->legacyCJKFace(), nullptr) << c.usual;
        // Six bytes give four characters: each ideograph takes two bytes of 500, hence an advance
        // of 1.0, while the space and the A take one byte and 0.5.
        const DecodedText decoded = decode(*built, encoded("一二 A", c.codePage));
        EXPECT_EQ(decoded.text, U"一二 A") << c.usual;
        EXPECT_EQ(decoded.advances, (std::vector<double>{1.0, 1.0, 0.5, 0.5})) << "each byte's width counts";
    }
}

// Neither Encoding nor Widths is given. 0xC4 begins a two-byte character in GBK, but no byte
// follows it here, so it is read alone as U+00C4.
TEST_F(LegacyCJKFontTest, SingleBytesStaySingleAndFullWidthWithoutWidths) {
    const auto built = font(encoded("仿宋_GB2312", "GBK") + ",Bold");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(name(*built), "FangSong_GB2312,Bold");
    const DecodedText decoded = decode(*built, encoded("总则", "GBK") + "1\xC4");
    EXPECT_EQ(decoded.text, U"总则1\u00C4") << "a lead byte at the end is a letter of its own";
    ASSERT_EQ(decoded.advances.size(), 4u);
    EXPECT_EQ(decoded.advances[0], 1.0) << "an ideograph is an em wide without Widths";
    EXPECT_EQ(built->getFontLanguage(), 14);
    EXPECT_TRUE(built->isHaveChar_ChineseSimplified(false));
}

// Any one of these is enough to keep the code page out: an embedded font file, a ToUnicode map,
// Differences, an encoding other than WinAnsi, or a subtype other than TrueType. The objects are
// written out here because font() would add a descriptor to every case.
TEST_F(LegacyCJKFontTest, FontsThatSayHowToReadTheirCodesKeepTheirEncoding) {
    const std::string gbkName = encoded("宋体", "GBK");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/FontDescriptor 4 0 R", "TrueType"},
        {"/ToUnicode 3 0 R", "TrueType"},
        {"/Encoding <</BaseEncoding /WinAnsiEncoding /Differences [65 /B]>>", "TrueType"},
        {"/Encoding /MacRomanEncoding", "TrueType"},
        {"", "Type1"},
    };
    for (const auto& [entries, subtype] : cases) {
        FontFixture fixture;
        fixture.addObject(
            1, "<</Type /Font /Subtype /" + subtype + " /BaseFont " + pdfName(gbkName) + " " + entries + ">>");
        // Serves two cases, as the ToUnicode map and as the data of the font file that object 4
        // refers to.
        fixture.addStream(3, "", "/CIDInit /ProcSet findresource begin 1 beginbfchar <41> <0042> endbfchar");
        fixture.addObject(4, "<</Type /FontDescriptor /Flags 32 /FontFile2 3 0 R>>");
        const std::unique_ptr<GfxFont> built = fixture.font(1);
        ASSERT_NE(built, nullptr) << entries;
        EXPECT_EQ(static_cast<const Gfx8BitFont&>(*built).legacyCJKFace(), nullptr) << entries;
        // Codes are compared rather than text, because the ToUnicode map turns 0x41 into B.
        EXPECT_EQ(decode(*built, "AB").codes, (std::vector<uint32_t>{0x41, 0x42})) << entries;
    }
}

// The font and its descriptor are both renamed, and the suffix is kept even when a CMap name is
// part of it. The strings are read through the font's own GBK-EUC-H encoding.
TEST_F(LegacyCJKFontTest, CIDFontsNamedInALegacyCodePageAreNamedAfterTheirFace) {
    for (const std::string& suffix : {std::string(",Bold"), std::string(",Bold-GBK-EUC-H")}) {
        FontFixture fixture;
        fixture.addObject(1, "<</Type /Font /Subtype /Type0 /BaseFont " + pdfName(encoded("黑体", "GBK") + suffix) +
                                 " /Encoding /GBK-EUC-H /DescendantFonts [2 0 R]>>");
        fixture.addObject(2,
                          "<</Type /Font /Subtype /CIDFontType0 /CIDSystemInfo <</Registry (Adobe) /Ordering "
                          "(GB1) /Supplement 2>> /FontDescriptor 3 0 R>>");
        fixture.addObject(3, "<</Type /FontDescriptor /FontName " + pdfName(encoded("黑体", "GBK") + suffix) + ">>");
        const std::unique_ptr<GfxFont> built = fixture.font(1);
        ASSERT_NE(built, nullptr) << suffix;
        EXPECT_EQ(name(*built), "SimHei" + suffix);
        ASSERT_NE(built->embeddedFontName(), nullptr);
        EXPECT_EQ(std::string(built->embeddedFontName()->data()), "SimHei" + suffix);
        EXPECT_EQ(decode(*built, encoded("中文", "GBK")).text, U"中文") << suffix;
    }
}

// In GBK the byte 0xFC and the r after it would make one character, so a font wrongly taken for a
// Chinese one would lose both letters.
TEST_F(LegacyCJKFontTest, LatinFontsDecodeAsBefore) {
    const auto built = font("Arial", "/Encoding /WinAnsiEncoding");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->legacyCJKFace(), nullptr);
    EXPECT_EQ(decode(*built, "Caf\xE9 Z\xFCrich").text, U"Café Zürich");
}

}  // namespace

}  // namespace legacy_cjk_font_test
