#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/FontconfigSupport.h"
#include "platform/FreeTypeTextMeasurer.h"

namespace free_type_text_measurer_test {

namespace {

// Advances of "Hello" in Arial and its stand-in Liberation Sans, in units of
// 2048 to the em: H 1479, e 1139, l 455, o 1139; bold l 569, o 1251.
constexpr double kHelloRegularUnits = 1479 + 1139 + 455 + 455 + 1139;
constexpr double kHelloBoldUnits = 1479 + 1139 + 569 + 569 + 1251;

double width(const std::string& family, std::u16string_view text, double size = 12, bool bold = false,
             bool italic = false) {
    return FreeTypeTextMeasurer::shared().textWidth(family, bold, italic, text, size);
}

// The widths of the text's characters each measured alone, added up.
double widthOfCharacters(const std::string& family, std::u16string_view text) {
    double sum = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF;
        sum += width(family, text.substr(at, pair ? 2 : 1));
        if (pair) ++at;
    }
    return sum;
}

// The family of an installed font with Arabic letters; empty when there is
// none.
std::string arabicFamily() {
    const FcPatternPtr match = matchFont("DejaVu Sans", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "ar");
    FcCharSet* characters = nullptr;
    if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, 0x0628)) {
        return "";
    }
    return patternString(match.get(), FC_FAMILY);
}

constexpr std::u16string_view kHabibi = u"\u062D\u0628\u064A\u0628\u064A";
constexpr std::u16string_view kHabibiWithFatha = u"\u062D\u064E\u0628\u064A\u0628\u064A";

TEST(FreeTypeTextMeasurerTest, ArialIsMeasuredWithLiberationSansAdvances) {
    EXPECT_DOUBLE_EQ(width("Arial", u"Hello"), kHelloRegularUnits * 12 / 2048);
    EXPECT_DOUBLE_EQ(width("Arial", u"Hello", 12, true), kHelloBoldUnits * 12 / 2048);
    EXPECT_DOUBLE_EQ(width("Liberation Sans", u"Hello"), width("Arial", u"Hello"));
    EXPECT_DOUBLE_EQ(width("Arial", u"Hello", 24), 2 * width("Arial", u"Hello"));
    EXPECT_DOUBLE_EQ(width("Arial", u"HelloHello"), 2 * width("Arial", u"Hello"));
}

// An italic face's letters are of their own widths: Liberation Serif's "a"
// is 909 units to the em upright and 1024 in italic, "r" 682 and 797.
TEST(FreeTypeTextMeasurerTest, ItalicTextIsMeasuredInTheItalicFace) {
    EXPECT_DOUBLE_EQ(width("Liberation Serif", u"ar"), (909.0 + 682) * 12 / 2048);
    EXPECT_DOUBLE_EQ(width("Liberation Serif", u"ar", 12, false, true), (1024.0 + 797) * 12 / 2048);
    EXPECT_GT(width("Liberation Serif", u"ar", 12, true, true), 0);
}

TEST(FreeTypeTextMeasurerTest, MissingCharactersAreMeasuredInAFallbackFont) {
    // Liberation Sans has no snowman; DejaVu Sans, next in fontconfig's order, has.
    const double snowman = width("Arial", u"\u2603");
    EXPECT_DOUBLE_EQ(snowman, width("DejaVu Sans", u"\u2603"));
    EXPECT_GT(snowman, 0);
    // A character outside the basic plane, as a surrogate pair, is one character.
    EXPECT_GT(width("Arial", u"\U0001D400"), 0);
    EXPECT_DOUBLE_EQ(width("Arial", u"\U0001D400"), width("Arial", u"\U0001D400\U0001D400") / 2);
}

// The first font in fontconfig's order for the family that has the
// character and is an OpenType or TrueType font; empty when there is none.
std::string firstSfntFamilyWith(const std::string& family, char32_t character) {
    const FcPatternPtr request = fontRequest(family, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN);
    FcResult result = FcResultNoMatch;
    const FcFontSetPtr fonts(FcFontSort(processFontconfig(), request.get(), FcTrue, nullptr, &result));
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* characters = nullptr;
        const std::string format = patternString(fonts->fonts[i], FC_FONTFORMAT);
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch &&
            FcCharSetHasChar(characters, character) && (format == "TrueType" || format == "CFF")) {
            return patternString(fonts->fonts[i], FC_FAMILY);
        }
    }
    return "";
}

// The dingbats font's OpenType file maps its glyphs at the Latin codes, its
// Type 1 files at the dingbats' own: a word processor, which shows no Type 1
// font, sets a dingbat in the next font that has it, and so is it measured.
TEST(FreeTypeTextMeasurerTest, NoTypeOneFontStandsInForAMissingCharacter) {
    // A machine whose only dingbats font is a Type 1 one measures in it as
    // the font the family names, whatever its format.
    const FcPatternPtr own = matchFont("ZapfDingbats", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN);
    const std::string ownFormat = patternString(own.get(), FC_FONTFORMAT);
    if (ownFormat != "TrueType" && ownFormat != "CFF")
        GTEST_SKIP() << "the dingbats font here is no OpenType font (Debian package fonts-urw-base35)";
    const std::string shownIn = firstSfntFamilyWith("ZapfDingbats", 0x2734);
    if (shownIn.empty()) GTEST_SKIP() << "no OpenType or TrueType font has U+2734 (Debian package fonts-dejavu-core)";
    EXPECT_DOUBLE_EQ(width("ZapfDingbats", u"\u2734\u2748"), width(shownIn, u"\u2734\u2748")) << shownIn;
}

// Shaped as drawn: letters take their joined forms, which are narrower than
// the standalone ones, and marks above them take no advance.
TEST(FreeTypeTextMeasurerTest, ArabicIsMeasuredJoined) {
    const std::string family = arabicFamily();
    if (family.empty()) GTEST_SKIP() << "no installed font has Arabic letters (Debian package fonts-dejavu-core)";
    const double joined = width(family, kHabibi);
    EXPECT_GT(joined, 0);
    EXPECT_LT(joined, 0.8 * widthOfCharacters(family, kHabibi)) << family;
    EXPECT_DOUBLE_EQ(width(family, kHabibiWithFatha), joined) << "the fatha sits on its letter";
    // Liberation Sans has no Arabic: the fallback font shapes the word.
    EXPECT_LT(width("Arial", kHabibi), 0.8 * widthOfCharacters("Arial", kHabibi));
    // Spaces and Latin around the words are measured as before.
    const std::u16string words = u"Hello " + std::u16string(kHabibi) + u" " + std::u16string(kHabibi) + u" 12";
    EXPECT_NEAR(width("Arial", words),
                width("Arial", u"Hello ") + 2 * width("Arial", kHabibi) + width("Arial", u" ") + width("Arial", u" 12"),
                1e-9);
}

// Text without a script that shapes adds up its characters' advances as the
// system measures it: no kerning (Liberation Sans kerns "AV", "Yo" and
// "To"), no ligatures, and a combining mark after a Latin letter keeps its
// own advance.
TEST(FreeTypeTextMeasurerTest, OtherScriptsAddUpTheirCharacters) {
    const struct {
        const char* family;
        std::u16string_view text;
    } cases[] = {
        {"Arial", u"AVAWAY Tokyo"},
        {"Times New Roman", u"office fluffy"},
        {"Arial", u"e\u0301te\u0301 \u0394\u03A5\u03A4 \u041F\u0440\u0438"},
        {"Arial", u"\u4E2D\u6587 \uAC00\uB098 \U0001D400"},
    };
    for (const auto& test : cases) {
        EXPECT_NEAR(width(test.family, test.text), widthOfCharacters(test.family, test.text), 1e-9) << test.family;
    }
}

TEST(FreeTypeTextMeasurerTest, NothingToMeasureGivesZero) {
    EXPECT_EQ(width("Arial", u""), 0);
    EXPECT_EQ(width("Arial", u"Hello", 0), 0);
    EXPECT_EQ(width("Arial", u"Hello", -3), 0);
}

TEST(FreeTypeTextMeasurerTest, ThreadsMeasureAtTheSameTime) {
    const double expected = width("Calibri", u"Hello");
    const double expectedShaped = width("Calibri", kHabibi);
    ASSERT_GT(expected, 0);
    std::vector<std::thread> threads;
    std::vector<double> widths(8);
    std::vector<double> shapedWidths(8);
    for (size_t i = 0; i < widths.size(); ++i) {
        threads.emplace_back([&widths, &shapedWidths, i] {
            for (int round = 0; round < 50; ++round) {
                // Many families, so that the shared table of matches grows while others read it.
                width("Family " + std::to_string(round * 8 + i), u"x");
                widths[i] = width("Calibri", u"Hello");
                shapedWidths[i] = width("Calibri", kHabibi);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (double measured : widths) EXPECT_DOUBLE_EQ(measured, expected);
    for (double measured : shapedWidths) EXPECT_DOUBLE_EQ(measured, expectedShaped);
}

}  // namespace

}  // namespace free_type_text_measurer_test
