/*
 * Checks what the factory and the font base class settle for any font: its type, name, descriptor
 * values, identity and embedded file. The type is first read from the dictionary and then compared
 * with the bytes of the embedded file, which win when they are recognized. Tests build fonts from
 * in-memory objects and look at both the result and the reported errors, because damaged input is
 * mostly meant to give a usable font plus a message. The last tests cover the limits on reading
 * streams and on self-referencing objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reader/PdfErrorCapture.h"
#include "CffTestFont.h"
#include "FontTestSupport.h"
#include "pdf/fonts/FontFileIdentifier.h"
#include "pdf/fonts/Gfx8BitFont.h"
#include "pdf/fonts/PdfFontDictionary.h"

namespace gfx_font_test {

namespace {

class GfxFontTest : public ::testing::Test {
protected:
    void SetUp() override { useFontStore(); }

    FontFixture fixture;
    PdfErrorCapture errors;
};

// A font's type as the factory decides it, with the embedded file (object
// 3) written as given.
struct TypeCase {
    const char* fontDict;
    // Empty when the font has no embedded file; the test then expects the file reference to stay
    // at -1.
    const char* descriptor;
    std::string fileEntries;
    std::string fileData;
    GfxFontType type;
    // True if the bytes contradict the dictionary, which must be reported once.
    bool mismatch;
};

TEST_F(GfxFontTest, TypeComesFromSubtypeDescriptorAndFileBytes) {
    const std::string pfa = "%!PS-AdobeFont-1.0: T 1\n/FontName /T def\n";
    // CFF bytes under /FontFile2 make a TrueType font Type1C, and a PostScript header makes a
    // Type3 font Type1, both with a mismatch. The OpenType case is built by hand: a 12-byte header
    // and one 16-byte table record put the CFF table at offset 28, the 0x1c written in the record.
    // Without an embedded file the Subtype alone decides.
    const std::vector<TypeCase> cases = {
        {"/Subtype /Type1", "/FontFile3 3 0 R", "/Subtype /Type1C", cff::eightBitFont(), GfxFontType::Type1C, false},
        {"/Subtype /MMType1", "/FontFile 3 0 R", "", pfa, GfxFontType::Type1, false},
        {"/Subtype /TrueType", "/FontFile2 3 0 R", "", cff::eightBitFont(), GfxFontType::Type1C, true},
        {"/Subtype /TrueType", "/FontFile2 3 0 R", "", std::string("\0\1\0\0", 4), GfxFontType::TrueType, false},
        {"/Subtype /Type1", "/FontFile3 3 0 R", "/Subtype /OpenType",
         "OTTO" + cff::u16(1) + std::string(6, '\0') + "CFF " + std::string(4, '\0') + std::string("\0\0\0\x1c", 4) +
             std::string(4, '\0') + cff::eightBitFont(),
         GfxFontType::Type1COT, false},
        {"/Subtype /Type3", "/FontFile3 3 0 R", "/Subtype /OpenType", "%!PS-AdobeFont-1", GfxFontType::Type1, true},
        {"/Subtype /Type1", "", "", "", GfxFontType::Type1, false},
        {"/Subtype /Type3", "", "", "", GfxFontType::Type3, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        FontFixture local;
        local.addObject(
            1, std::string("<</Type /Font ") + cases[i].fontDict + " /BaseFont /Sample /FontDescriptor 2 0 R>>");
        local.addObject(2, std::string("<</Type /FontDescriptor /Flags 32 ") + cases[i].descriptor + ">>");
        local.addStream(3, cases[i].fileEntries, cases[i].fileData);
        // The capture keeps counting across cases, so it is emptied before the call under test.
        errors.clear();
        PdfObjectValue dict;
        local.document().fetch(1, dict);
        GfxFontRef file;
        EXPECT_EQ(detectFontType(&local.document(), *dict.dictionaryValue(), file), cases[i].type) << "case " << i;
        EXPECT_EQ(errors.count("Mismatch between font type and embedded font file"), cases[i].mismatch ? 1 : 0)
            << "case " << i;
        EXPECT_EQ(file.number, cases[i].descriptor[0] ? 3 : -1) << "case " << i;
    }
}

// The dictionary promises a CID font, but a Type 1 program is addressed by single bytes. The file
// wins, so code that sees /Type0 must still ask isCIDFont() before treating the font as one.
TEST_F(GfxFontTest, AType0FontWhoseFileIsType1BecomesASingleByteFont) {
    fixture.addObject(1, "<</Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [2 0 R]>>");
    fixture.addObject(2,
                      "<</Type /Font /Subtype /CIDFontType0 /FontDescriptor 3 0 R"
                      " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>>>");
    fixture.addObject(3, "<</Type /FontDescriptor /FontFile 4 0 R>>");
    fixture.addStream(4, "", "%!PS-AdobeFont-1.0: X 1\n");
    const auto font = fixture.font(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontType(), GfxFontType::Type1);
    EXPECT_FALSE(font->isCIDFont());
    EXPECT_EQ(errors.count("Mismatch between font type and embedded font file"), 1);
}

// An unknown Subtype and a Type 0 font without descendants still produce a font, of type Unknown.
// Bytes that match no font format do not override the dictionary: the third font stays TrueType
// and only a warning is reported.
TEST_F(GfxFontTest, ReportsUnknownAndBrokenTypes) {
    fixture.addObject(1, "<</Type /Font /Subtype /Type9 /BaseFont /A>>");
    fixture.addObject(2, "<</Type /Font /Subtype /Type0 /BaseFont /B /DescendantFonts []>>");
    fixture.addObject(3, "<</Type /Font /Subtype /TrueType /FontDescriptor <</FontFile2 4 0 R>>>>");
    fixture.addStream(4, "", "not a font at all");
    EXPECT_EQ(fixture.font(1)->fontType(), GfxFontType::Unknown);
    EXPECT_EQ(errors.count("Unknown font type: 'Type9'"), 1);
    EXPECT_EQ(fixture.font(2)->fontType(), GfxFontType::Unknown) << "without a CID descendant: a simple font";
    EXPECT_EQ(errors.count("Empty DescendantFonts array in font"), 1);
    EXPECT_EQ(fixture.font(3)->fontType(), GfxFontType::TrueType);
    EXPECT_EQ(errors.count("Embedded font file may be invalid"), 1);
}

// Only the first star counts, so A*B*C becomes B*C. A reference is followed, but the result must
// be a name: a string gives null, and so does 1 0 R, which leads back to the font dictionary
// itself.
TEST_F(GfxFontTest, NameLosesEverythingUpToTheFirstStar) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"/ABCDEF*Garamond", "Garamond"}, {"/A*B*C", "B*C"},     {"/Plain", "Plain"},
        {"(NotAName)", nullptr},          {"9 0 R", "Indirect"}, {"1 0 R", nullptr},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        FontFixture local;
        local.addObject(9, "/Indirect");
        local.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont " + cases[i].first + ">>");
        const auto font = local.font(1);
        ASSERT_NE(font, nullptr) << "case " << i;
        if (!cases[i].second) {
            EXPECT_EQ(font->name(), nullptr) << "case " << i;
        } else {
            ASSERT_NE(font->name(), nullptr) << "case " << i;
            EXPECT_STREQ(font->name()->data(), cases[i].second);
        }
    }
}

// Ascent, Descent and FontBBox are divided by 1000, while MissingWidth stays at 250. Wrong signs
// are turned round, so -800 becomes 0.8 and 200 becomes -0.2, and a non-number in the box becomes
// 0. Values far out of range are replaced, not clamped: 5000 gives 0.95 and -3500 gives -0.35.
TEST_F(GfxFontTest, DescriptorGivesFlagsNamesAndBoundedMetrics) {
    fixture.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /Custom /FontDescriptor 2 0 R>>");
    fixture.addObject(2,
                      "<</Type /FontDescriptor /Flags 262178 /FontName /Custom-Bold /CharSet (/a/b)"
                      " /MissingWidth 250 /Ascent -800 /Descent 200 /FontBBox [-100 -200 /x 900]>>");
    fixture.addObject(3,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Other /FontDescriptor"
                      " <</Ascent 5000 /Descent -3500 /Flags 1.5>>>>");
    fixture.addObject(4, "<</Type /Font /Subtype /Type1 /BaseFont /Bare>>");
    const auto font = fixture.font(1);
    EXPECT_EQ(font->flags(), 262178);
    EXPECT_STREQ(font->embeddedFontName()->data(), "Custom-Bold");
    EXPECT_STREQ(font->charSet()->data(), "/a/b");
    EXPECT_DOUBLE_EQ(font->missingWidth(), 250);
    EXPECT_DOUBLE_EQ(font->ascent(), 0.8);
    EXPECT_DOUBLE_EQ(font->descent(), -0.2);
    EXPECT_EQ(font->fontBBox(), (std::array<double, 4>{-0.1, -0.2, 0, 0.9}));
    const auto outOfRange = fixture.font(3);
    EXPECT_DOUBLE_EQ(outOfRange->ascent(), 0.95);
    EXPECT_DOUBLE_EQ(outOfRange->descent(), -0.35);
    EXPECT_EQ(outOfRange->flags(), kFontSerif) << "a real Flags is not taken";
    EXPECT_EQ(fixture.font(4)->flags(), kFontSerif);
}

// The fixed-pitch font has widths of 0.6 for codes 65 and 66, but these are not consulted: without
// a space the result is 1. Helvetica needs no Widths array for its 0.278. The last font's space
// would be 1.5, so it is passed over.
TEST_F(GfxFontTest, FallbackWidthIsTheSpaceOrFollowsThePitch) {
    fixture.addObject(1,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Fixed /FirstChar 65 /LastChar 66"
                      " /Widths [600 600] /FontDescriptor <</Flags 1>>>>");
    fixture.addObject(2, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
    fixture.addObject(3,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Wide /FirstChar 32 /LastChar 33 /Widths [1500 500]>>");
    const auto fixed = fixture.font(1);
    EXPECT_DOUBLE_EQ(fixed->getFallbackCharWidth(), 1) << "fixed pitch, no space";
    EXPECT_DOUBLE_EQ(fixture.font(2)->getFallbackCharWidth(), 0.278) << "the space of Helvetica";
    EXPECT_DOUBLE_EQ(fixture.font(3)->getFallbackCharWidth(), 0.5) << "a space wider than 1 is not taken";
}

// A font written directly in the dictionary has no object number, so it gets its index as number
// and a large generation that sets it apart from real references: 999999 if the dictionary itself
// is direct, 100006 if it is object 6. An indirect font keeps its own reference. Unusable entries
// keep their slot as null, so the indexes of later fonts do not shift.
TEST_F(GfxFontTest, DictionaryGivesIdentitiesAndDropsUnusableEntries) {
    fixture.addObject(5, "<</Type /Font /Subtype /Type1 /BaseFont /Indirect>>");
    fixture.addObject(6,
                      "<</F1 <</Type /Font /Subtype /Type1 /BaseFont /A>> /F2 <</Type /Font /Subtype /Type1>>"
                      " /F3 5 0 R /Bad 42 /Broken <</Subtype /Type0 /DescendantFonts [<</Subtype /CIDFontType0>>]>>>>");
    PdfObjectValue fonts;
    fixture.document().fetch(6, fonts);
    const PdfFontDictionary direct(&fixture.document(), nullptr, *fonts.dictionaryValue());
    ASSERT_EQ(direct.count(), 5);
    EXPECT_EQ(direct.fontAt(0)->fontId().number, 0);
    EXPECT_EQ(direct.fontAt(0)->fontId().generation, 999999);
    EXPECT_EQ(direct.fontAt(1)->fontId().number, 1);
    EXPECT_EQ(direct.fontAt(1)->fontId().generation, 999999);
    EXPECT_EQ(direct.fontAt(2)->fontId().number, 5);
    EXPECT_EQ(direct.fontAt(2)->fontId().generation, 0);
    EXPECT_EQ(direct.fontAt(3), nullptr);
    // Counted before the second dictionary is built from the same entries.
    EXPECT_EQ(errors.count("font resource is not a dictionary"), 1);
    EXPECT_EQ(direct.lookup("Broken"), nullptr) << "its constructor failed";
    EXPECT_EQ(direct.lookup("F3"), direct.fontAt(2));
    EXPECT_EQ(direct.lookup("F"), nullptr);
    PdfObjectValue reference;
    reference.initRef(6, 0);
    const PdfFontDictionary referenced(&fixture.document(), &reference, *fonts.dictionaryValue());
    EXPECT_EQ(referenced.fontAt(1)->fontId().generation, 100006);
}

TEST_F(GfxFontTest, SelfReferencesEndWithoutLooping) {
    // A Type 0 font that is its own descendant, descriptor, encoding and
    // ToUnicode: its descendant is no CID font, so it becomes a simple one.
    fixture.addObject(1,
                      "<</Type /Font /Subtype /Type0 /BaseFont 1 0 R /Encoding 1 0 R /DescendantFonts [1 0 R]"
                      " /ToUnicode 1 0 R /FontDescriptor 1 0 R>>");
    fixture.addObject(2,
                      "<</Type /Font /Subtype /Type1 /BaseFont 2 0 R /Encoding 2 0 R /FontDescriptor 2 0 R"
                      " /Widths 2 0 R /FontMatrix 2 0 R>>");
    // This one does stay a CID font: its descendant is a proper CIDFontType2 whose other entries
    // point back to itself. Each is resolved once and found to be a dictionary where an array,
    // stream or number is needed, so the widths and the glyph map each report one error.
    fixture.addObject(3, "<</Type /Font /Subtype /Type0 /BaseFont /S /Encoding /Identity-H /DescendantFonts 4 0 R>>");
    fixture.addObject(4, "[5 0 R]");
    fixture.addObject(5,
                      "<</Type /Font /Subtype /CIDFontType2 /DescendantFonts 4 0 R /FontDescriptor 5 0 R"
                      " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity)>> /W [1 5 0 R] /W2 5 0 R"
                      " /CIDToGIDMap 5 0 R /DW 5 0 R>>");
    const auto typeZero = fixture.font(1);
    ASSERT_NE(typeZero, nullptr);
    EXPECT_FALSE(typeZero->isCIDFont());
    EXPECT_EQ(typeZero->name(), nullptr);
    const auto simple = fixture.font(2);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->name(), nullptr);
    const auto cid = fixture.font(3);
    ASSERT_NE(cid, nullptr);
    EXPECT_TRUE(cid->isCIDFont());
    EXPECT_EQ(errors.count("Bad widths array in Type 0 font"), 1);
    EXPECT_EQ(errors.count("Invalid CIDToGIDMap entry in CID font"), 1);
}

// The reference is reset to -1, so later code sees a font that is not embedded instead of trying
// to load object 2.
TEST_F(GfxFontTest, EmbeddedFileThatIsNotAStreamIsDropped) {
    fixture.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /X /FontDescriptor <</FontFile 2 0 R>>>>");
    fixture.addObject(2, "<</NotAStream true>>");
    const auto font = fixture.font(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->embeddedFileRef().number, -1);
    EXPECT_EQ(errors.count("Embedded font file is not a stream"), 1);
}

// Exposes the bounded stream reader.
struct StreamBytes : GfxFont {
    using GfxFont::readStreamBytes;
};

TEST_F(GfxFontTest, StreamsAreReadUpToABound) {
    const auto stream = memoryStream(std::string(10000, 'x'));
    // Starts as true so that the first call has to clear it, and the second then has to set it
    // again. The second call returns all 10000 bytes, so each read starts at the beginning of the
    // stream, and a bound equal to the length counts as complete.
    bool complete = true;
    EXPECT_EQ(StreamBytes::readStreamBytes(*stream, 4096, complete).size(), 4096u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(StreamBytes::readStreamBytes(*stream, 10000, complete).size(), 10000u);
    EXPECT_TRUE(complete);
}

TEST_F(GfxFontTest, AnEmbeddedFileBeyondTheBoundIsCutAndReported) {
    // Run-length data that inflates to more than the bound.
    std::string runs;
    // In run-length data the byte 0x81 repeats the next byte 257 - 129 = 128 times, so each pair
    // adds 128 spaces. The loop also runs when made equals the bound, which puts the total above
    // it.
    for (int64_t made = 0; made <= kMaxFontFileSize; made += 128) runs += std::string("\x81 ", 2);
    // 0x80 ends the data.
    runs += '\x80';
    fixture.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /Big /FontDescriptor <</FontFile 2 0 R>>>>");
    const std::string text = "%!FontType1\n/FontName /Big def\n";
    // A literal run starts with its length minus one: the text has 31 characters, so the byte is
    // 30. This works for texts of up to 128 characters.
    fixture.addStream(2, "/Filter /RunLengthDecode", static_cast<char>(text.size() - 1) + text + runs);
    const auto font = fixture.font(1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(errors.count("Embedded font file is too large"), 1);
    // The descriptor has no FontName, so the name is read from the program. It sits at the start
    // and survives the cut.
    EXPECT_STREQ(font->embeddedFontName()->data(), "Big");
}

}  // namespace

}  // namespace gfx_font_test
