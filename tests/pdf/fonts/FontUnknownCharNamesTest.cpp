// With the configuration's mapUnknownCharNames on and mapNumericCharNames
// off, codes without Unicode stand for themselves.
#include <gtest/gtest.h>

#include "FontTestSupport.h"

namespace font_unknown_char_names_test {

namespace {

class FontUnknownCharNamesTest : public ::testing::Test {
protected:
    // Runs before each test, but only the first call in the process writes the configuration.
    // Later calls ignore their arguments, so a suite needing other settings can't share this
    // program.
    void SetUp() override { useFontStore({"mapUnknownCharNames yes", "mapNumericCharNames no"}); }

    FontFixture fixture;
};

TEST_F(FontUnknownCharNamesTest, SimpleFontCodesWithoutUnicodeMapToThemselves) {
    fixture.addObject(1,
                      "<</Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding <</Differences"
                      " [65 /Bogus /g67 /uni0628 /C]>>>>");
    const auto font = fixture.font(1);
    // Read as a number, g67 would turn B into C. The final C comes from code 68, whose name /C is
    // known.
    EXPECT_EQ(decode(*font, "ABCD").text, U"ABCC") << "numeric names are not read";
}

TEST_F(FontUnknownCharNamesTest, CIDFontWithoutUnicodeGivesTheCID) {
    fixture.addObject(1,
                      "<</Type /Font /Subtype /Type0 /BaseFont /K /Encoding /Identity-H /DescendantFonts"
                      " [<</Subtype /CIDFontType0 /CIDSystemInfo <</Registry (Adobe) /Ordering (Korea1)>>>>]>>");
    const auto font = fixture.font(1);
    ASSERT_NE(font, nullptr);
    // The two bytes form one code, 0x1234, which Identity-H passes on unchanged as the CID.
    EXPECT_EQ(decode(*font, std::string("\x12\x34", 2)).text, U"\u1234");
}

}  // namespace

}  // namespace font_unknown_char_names_test
