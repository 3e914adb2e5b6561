/*
 * Checks how a PDF font gets its readable name, its style flags and the name of its substitute. A
 * test writes a font dictionary into a fixture, loads it, lets QdPdfNameFont change the loaded
 * font in place, and reads the results back from that same font. The rules for cleaning a raw name
 * are checked apart, by calling QdPdfCleanFontName directly. Whatever should influence the naming
 * must be in place before that call.
 */
#include "pdf/scanner/QdPdfFontNaming.h"

#include <gtest/gtest.h>

#include <string>

#include "fonts/FontTestSupport.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdTextUtils.h"
#include "pdf/fonts/GfxFont.h"

namespace qd_pdf_font_naming_test {

namespace {

// A missing string becomes "(none)", so a comparison fails with a readable message instead of
// dereferencing null.
std::string textOf(const PdfByteString* bytes) {
    return bytes ? bytes->data() : "(none)";
}

class PdfFontNamingTest : public testing::Test {
protected:
    PdfFontNamingTest() { useFontStore(); }

    // A Type 1 font of the given entries, named once.
    std::unique_ptr<GfxFont> namedFont(const std::string& entries) {
        // The entries go in as raw PDF syntax, so an empty string gives a font with neither
        // BaseFont nor descriptor.
        fixture.addObject(1, "<</Type /Font /Subtype /Type1 " + entries + ">>");
        std::unique_ptr<GfxFont> font = fixture.font(1);
        if (font) QdPdfNameFont(*font);
        return font;
    }

    // Members are destroyed in reverse order, so the pool outlives the fixture declared after it.
    QdAutoReleasePoolScope pool;
    FontFixture fixture;
};

TEST_F(PdfFontNamingTest, CleansSubsetPrefixesNumberSuffixesAndSeparators) {
    struct Case {
        const char* pdfName;
        const char* cleaned;
        const char* withoutSubset;
    };
    // In "AB+CD+EF-9" the cut falls after the first plus, whatever the prefix length, which leaves
    // "CD+EF-9"; cleaning then drops "-9". The third column keeps hyphens, digits and asterisks,
    // since it shows the name with just the prefix removed.
    const Case cases[] = {
        {"ABCDEF+Arial-BoldMT", "Arial BoldMT", "Arial-BoldMT"},
        {"Garamond-1234", "Garamond", "Garamond-1234"},
        {"Garamond-", "Garamond", "Garamond-"},
        {"Arial-Black", "Arial Black", "Arial-Black"},
        {"Times*Bold", "TimesBold", "Times*Bold"},
        {"AB+CD+EF-9", "CD+EF", "CD+EF-9"},
        {"Plain", "Plain", "Plain"},
    };
    for (const Case& c : cases) {
        std::string withoutSubset;
        EXPECT_EQ(QdPdfCleanFontName(c.pdfName, &withoutSubset), c.cleaned) << c.pdfName;
        EXPECT_EQ(withoutSubset, c.withoutSubset) << c.pdfName;
    }
}

TEST_F(PdfFontNamingTest, FontWithoutAnyNameIsNamedNull) {
    std::unique_ptr<GfxFont> font = namedFont("");
    ASSERT_TRUE(font);
    EXPECT_EQ(textOf(font->name()), "Null");
}

TEST_F(PdfFontNamingTest, StandardCourierBecomesCourierNew) {
    std::unique_ptr<GfxFont> font = namedFont("/BaseFont /Courier");
    ASSERT_TRUE(font);
    EXPECT_EQ(textOf(font->name()), "Courier New");
    ASSERT_NE(font->substituteName(), nullptr);
    EXPECT_GT(font->substituteName()->length(), 0);
}

TEST_F(PdfFontNamingTest, EmbeddedNameWinsOverBaseFont) {
    // The descriptor's name differs from BaseFont in every part, so the result shows which of the
    // two was used.
    fixture.addObject(2, "<</Type /FontDescriptor /FontName /QWERTY+Zebrawood-Bold /Flags 32>>");
    std::unique_ptr<GfxFont> font = namedFont("/BaseFont /Something /FontDescriptor 2 0 R");
    ASSERT_TRUE(font);
    EXPECT_EQ(textOf(font->name()), "Zebrawood Bold");
    // An unknown font gets an installed stand-in by the style rules, and
    // the bold flag from its name.
    ASSERT_NE(font->substituteName(), nullptr);
    EXPECT_GT(font->substituteName()->length(), 0);
    EXPECT_TRUE(font->flags() & kFontBold);
}

TEST_F(PdfFontNamingTest, BytesThatFormNoUtf8CharacterBecomeReplacementCharacters) {
    struct Case {
        const char* baseFont;
        const char* named;
        int styleFlag;  // expected from the style word the name keeps, or 0
    };
    // A raw E9 byte and its #E9 escape must give the same name. E2 82 begins a three-byte
    // character that is cut short and counts as one replacement, while C0 can begin no character,
    // so C0 AF gives two.
    const Case cases[] = {
        {"/Caf\xE9-Bold", "Caf\uFFFD Bold", kFontBold},
        {"/Caf#E9-Bold", "Caf\uFFFD Bold", kFontBold},
        {"/#FF#FE", "\uFFFD\uFFFD", 0},
        {"/QWERTY+Ab#E2#82-Italic", "Ab\uFFFD Italic", kFontItalic},
        {"/Zebrawood#C0#AF", "Zebrawood\uFFFD\uFFFD", 0},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, because each one defines object 1 anew.
        FontFixture document;
        document.addObject(1, std::string("<</Type /Font /Subtype /Type1 /BaseFont ") + c.baseFont + ">>");
        std::unique_ptr<GfxFont> font = document.font(1);
        ASSERT_TRUE(font) << c.baseFont;
        QdPdfNameFont(*font);
        EXPECT_EQ(textOf(font->name()), c.named) << c.baseFont;
        if (c.styleFlag) {
            EXPECT_TRUE(font->flags() & c.styleFlag) << c.baseFont;
        }
        ASSERT_NE(font->substituteName(), nullptr) << c.baseFont;
        EXPECT_TRUE(checkUTF8(font->substituteName()->data()) & 1) << c.baseFont;
    }
}

TEST_F(PdfFontNamingTest, FontWithASubstituteNameIsLeftAlone) {
    fixture.addObject(1, "<</Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Garamond-1234>>");
    std::unique_ptr<GfxFont> font = fixture.font(1);
    ASSERT_TRUE(font);
    // Set before naming: the substitute already present is what makes QdPdfNameFont leave even the
    // prefix and number in the name.
    font->setSubstituteName(std::make_unique<PdfByteString>("Chosen"));
    QdPdfNameFont(*font);
    EXPECT_EQ(textOf(font->substituteName()), "Chosen");
    EXPECT_EQ(textOf(font->name()), "ABCDEF+Garamond-1234");
}

}  // namespace

}  // namespace qd_pdf_font_naming_test
