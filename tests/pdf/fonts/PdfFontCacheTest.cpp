/*
 * Asks a font cache for fonts by reference and resource name and checks, through buildCount and
 * pointer identity, when a font is reused, rebuilt or dropped. The fixture supplies numbered font
 * objects, and ask plays the part of a page requesting one. The last test puts two font
 * dictionaries over one cache, as two pages of a document would.
 */
#include "pdf/fonts/PdfFontCache.h"

#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "pdf/fonts/PdfFontDictionary.h"

namespace pdf_font_cache_test {

namespace {

class PdfFontCacheTest : public testing::Test {
protected:
    PdfFontCacheTest() {
        useFontStore();
        fixture.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>");
        fixture.addObject(2, "<</Type /Font /Subtype /Type1 /BaseFont /Courier>>");
        fixture.addObject(3, "<</Type /Font /Subtype /Type1 /BaseFont /Times-Roman>>");
        // The descendant has too little in it to make a font, so asking for this object gives
        // null.
        fixture.addObject(4, "<</Subtype /Type0 /DescendantFonts [<</Subtype /CIDFontType0>>]>>");
    }

    // Fetches the object afresh on each call, so getting the same pointer back shows the cache at
    // work.
    std::shared_ptr<GfxFont> ask(PdfFontCache& cache, int number, const char* tag = "F1") {
        PdfObjectValue value;
        fixture.document().fetch(number, value);
        return cache.font(&fixture.document(), PdfByteString(tag), {number, 0}, *value.dictionaryValue());
    }

    FontFixture fixture;
};

TEST_F(PdfFontCacheTest, BuildsAFontOnceForEachReferenceAndName) {
    PdfFontCache cache;
    const std::shared_ptr<GfxFont> first = ask(cache, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ask(cache, 1), first);
    EXPECT_EQ(cache.buildCount(), 1);

    // The resource name is the font's own: another name is another font.
    const std::shared_ptr<GfxFont> renamed = ask(cache, 1, "F2");
    ASSERT_NE(renamed, nullptr);
    EXPECT_NE(renamed, first);
    EXPECT_STREQ(renamed->tag().data(), "F2");
    EXPECT_NE(ask(cache, 2), first);
    EXPECT_EQ(cache.buildCount(), 3);

    // A dictionary without a usable font is not read again.
    EXPECT_EQ(ask(cache, 4), nullptr);
    EXPECT_EQ(ask(cache, 4), nullptr);
    // The failed build counts once; the second request finds the remembered null.
    EXPECT_EQ(cache.buildCount(), 4);
}

TEST_F(PdfFontCacheTest, LetsTheLeastRecentlyAskedForGoWhenFull) {
    PdfFontCache cache(2);
    const std::shared_ptr<GfxFont> helvetica = ask(cache, 1);
    ask(cache, 2);
    // Makes Courier the oldest entry, so the next new font pushes it out instead of Helvetica.
    ask(cache, 1);
    ask(cache, 3);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.buildCount(), 3);
    EXPECT_EQ(ask(cache, 1), helvetica) << "asked for last but one";
    EXPECT_EQ(cache.buildCount(), 3);
    ask(cache, 2);
    EXPECT_EQ(cache.buildCount(), 4) << "Courier was let go and is built again";

    // A font that left the cache lives on with whoever holds it.
    const std::shared_ptr<GfxFont> times = ask(cache, 3);
    ask(cache, 1);
    ask(cache, 2);
    // Holding the old font keeps its address from being reused, so a different pointer proves a
    // rebuild.
    EXPECT_NE(ask(cache, 3), times);
    EXPECT_STREQ(times->name()->data(), "Times-Roman");
}

// F2 is written inline and has no reference to serve as a key, so each dictionary builds its own
// and the cache does not count it.
TEST_F(PdfFontCacheTest, DictionaryTakesIndirectFontsFromTheCacheAndBuildsDirectOnes) {
    fixture.addObject(6, "<</F1 1 0 R /F2 <</Type /Font /Subtype /Type1 /BaseFont /Symbol>> /F3 4 0 R>>");
    PdfObjectValue fonts;
    fixture.document().fetch(6, fonts);
    PdfFontCache cache;
    const PdfFontDictionary onePage(&fixture.document(), nullptr, *fonts.dictionaryValue(), &cache);
    const PdfFontDictionary nextPage(&fixture.document(), nullptr, *fonts.dictionaryValue(), &cache);
    EXPECT_EQ(nextPage.lookup("F1"), onePage.lookup("F1"));
    ASSERT_NE(nextPage.lookup("F2"), nullptr);
    EXPECT_NE(nextPage.lookup("F2"), onePage.lookup("F2"));
    // The unusable font keeps its position in the dictionary as a null entry.
    EXPECT_EQ(nextPage.fontAt(2), nullptr);
    EXPECT_EQ(cache.size(), 2u) << "F1 and the unusable F3";
}

}  // namespace

}  // namespace pdf_font_cache_test
