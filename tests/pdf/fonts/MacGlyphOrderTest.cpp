/*
 * Checks the standard Macintosh glyph names at chosen positions from 0 to 257, and which font
 * names are taken to keep that order.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdf/fonts/MacGlyphOrder.h"

namespace mac_glyph_order_test {

namespace {

TEST(MacGlyphOrderTest, TheStandardOrderHasItsNamesInPlace) {
    const std::vector<std::string>& names = macStandardGlyphNames();
    // Stops the test before a shorter list is indexed out of bounds.
    ASSERT_EQ(names.size(), kMacGlyphCount);
    const struct {
        size_t glyph;
        const char* name;
    } cases[] = {{0, ".notdef"}, {3, "space"},   {36, "A"}, {68, "a"}, {112, "eacute"}, {172, "nonbreakingspace"},
                 {210, "apple"}, {257, "dcroat"}};
    for (const auto& c : cases) EXPECT_EQ(names[c.glyph], c.name) << c.glyph;
}

// Subset prefixes, spaces and style suffixes do not matter, but "ArialUnicodeMS" shows that
// beginning with a listed family is not enough.
TEST(MacGlyphOrderTest, CommonLatinFacesOfWindowsKeepTheOrder) {
    const struct {
        const char* name;
        bool keeps;
    } cases[] = {
        {"Arial", true},
        {"ABCDEF+Arial-BoldMT", true},
        {"TimesNewRoman,Italic", true},
        {"Times New Roman", true},
        {"CourierNewPSMT", true},
        {"CenturyGothic,Bold", true},
        {"ArialUnicodeMS", false},
        {"Calibri", false},
        {"Wingdings", false},
    };
    for (const auto& c : cases) EXPECT_EQ(keepsMacGlyphOrder(c.name), c.keeps) << c.name;
}

}  // namespace

}  // namespace mac_glyph_order_test
