/*
 * Checks font lookup by name and text width measurement against the fonts installed on the
 * machine. Lookups go through small fixture helpers that turn C strings into QdString objects and
 * results back into values that gtest can print. Expected widths derive from one measured constant
 * for "Hello", scaled by the size, so they hold only while Arial resolves to a face with those
 * metrics. The CJK test skips itself when its font is absent, and the last test repeats lookups
 * and measurements from eight threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/fonts/SystemFont.h"

namespace system_font_test {

namespace {

// "Hello" in Arial, as Liberation Sans measures it: 4667 units of 2048 to the em.
constexpr double kHelloInArialEms = 4667.0 / 2048.0;

class SystemFontTest : public ::testing::Test {
protected:
    static const QdString* text(const char* utf8) { return QdString::stringWithUTF8String(utf8); }

    // The lookup's result is adopted, so the reference it returns is released here. A null result
    // becomes "(null)", which makes a failed comparison readable instead of dereferencing null.
    static std::string fullName(const char* name, bool exactOnly) {
        const auto found = QdRef<QdString>::adopt(SystemFont_FindFullNameForFontName(text(name), exactOnly));
        return found ? found->UTF8String() : "(null)";
    }

    static float width(const char* font, float size, const char* string, bool bold = false) {
        return SystemFont_GetFontWidthForString(text(font), size, bold, false, text(string));
    }

    // Open for the whole of a test, so the strings made by text() have a pool to go to on the main
    // thread.
    QdAutoReleasePoolScope pool_;
};

TEST_F(SystemFontTest, OfficeFamiliesCountAsInstalledThroughTheirStandIns) {
    for (const char* family : {"Arial", "Times New Roman", "Courier New", "Calibri", "Cambria"}) {
        EXPECT_TRUE(SystemFont_IsFontNameExist(text(family), true)) << family;
    }
    // With exactOnly false, a PostScript name with a style suffix resolves to its plain family
    // name.
    EXPECT_EQ(fullName("Arial-BoldMT", false), "Arial");
    EXPECT_EQ(fullName("TimesNewRomanPSMT", false), "Times New Roman");
    EXPECT_EQ(fullName("Calibri-Bold", false), "Calibri");
    EXPECT_FALSE(SystemFont_IsFontNameExist(text("Qzxv Unfound Face"), false));
    EXPECT_FALSE(SystemFont_IsFontNameExist(text("Helvetica"), true));
}

TEST_F(SystemFontTest, CJKSystemFacesCountAsInstalledThroughAFontOfTheirScript) {
    if (!SystemFont_IsFontNameExist(text("Noto Serif CJK SC"), true)) {
        GTEST_SKIP() << "no CJK font is installed (Debian package fonts-noto-cjk)";
    }
    for (const char* family : {"SimSun", "MingLiU", "MS Mincho", "Batang"}) {
        EXPECT_TRUE(SystemFont_IsFontNameExist(text(family), true)) << family;
    }
    EXPECT_EQ(fullName("SimSun,Bold", false), "SimSun");
    EXPECT_EQ(fullName("FangSong_GB2312", false), "FangSong_GB2312");
    // Two full-width characters at 10 points would advance about 20, so 15 leaves room for the
    // face while still ruling out a zero or a single glyph.
    EXPECT_GT(width("SimSun", 10, "\u4E2D\u6587"), 15) << "measured with the font that stands in";
}

TEST_F(SystemFontTest, WidthIsTheTextsAdvanceInPointsAtTheSize) {
    EXPECT_FLOAT_EQ(width("Arial", 12, "Hello"), static_cast<float>(kHelloInArialEms * 12));
    // Doubling the text doubles the width exactly, so nothing is added or taken away where the two
    // halves meet.
    EXPECT_FLOAT_EQ(width("Arial", 12, "HelloHello"), 2 * width("Arial", 12, "Hello"));
    EXPECT_GT(width("Arial", 12, "Hello", true), width("Arial", 12, "Hello"));
    EXPECT_GT(width("Calibri", 12, " "), 0);
    // The size counts in hundredths of a point.
    EXPECT_FLOAT_EQ(width("Arial", 12.349f, "Hello"), static_cast<float>(kHelloInArialEms * 12.34));
}

TEST_F(SystemFontTest, NothingMeasurableGivesZero) {
    const auto empty = QdRef<QdString>::adopt(new QdString());
    EXPECT_EQ(width("Arial", 0.5f, "Hello"), 0);
    EXPECT_EQ(width("Arial", 12, ""), 0);
    EXPECT_EQ(width("", 12, "Hello"), 0);
    EXPECT_EQ(SystemFont_GetFontWidthForString(nullptr, 12, false, false, text("Hello")), 0);
    EXPECT_EQ(SystemFont_GetFontWidthForString(text("Arial"), 12, false, false, nullptr), 0);
    EXPECT_EQ(SystemFont_GetFontWidthForString(text("Arial"), 12, false, false, empty.get()), 0);
    EXPECT_EQ(width("Arial", std::numeric_limits<float>::quiet_NaN(), "Hello"), 0);
}

TEST_F(SystemFontTest, HostileSizeIsClampedToTheLargestCount) {
    // The size is held as a 32-bit count of hundredths, so the largest is 2147483647 / 100 =
    // 21474836.47 points, and "Hello" then measures about 48.9 million points.
    const double largestSize = std::numeric_limits<int32_t>::max() / 100.0;
    for (float size : {1e30f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()}) {
        const float measured = width("Arial", size, "Hello");
        EXPECT_TRUE(std::isfinite(measured)) << size;
        EXPECT_FLOAT_EQ(measured, static_cast<float>(kHelloInArialEms * largestSize)) << size;
    }
}

TEST_F(SystemFontTest, ThreadsLookUpAndMeasureAtTheSameTime) {
    std::vector<std::thread> threads;
    // One slot per thread, sized before any thread starts, so the workers write to separate
    // elements and need no lock. They are read after the joins.
    std::vector<int> wrongAnswers(8, 0);
    for (size_t t = 0; t < wrongAnswers.size(); ++t) {
        threads.emplace_back([&wrongAnswers, t] {
            // The fixture's pool belongs to the main thread, so each worker opens its own for the
            // strings it makes.
            QdAutoReleasePoolScope pool;
            for (int i = 0; i < 120; ++i) {
                // More distinct names than the answer cache holds.
                const std::string name = "Arial-Bold" + std::to_string((i * 5 + t) % 70);
                // One thread steps through 14 of the 70 names, because i * 5 repeats modulo 70
                // after 14 rounds; the offset t spreads the threads over all 70.
                if (fullName(name.c_str(), false) != "Arial") ++wrongAnswers[t];
                if (!SystemFont_IsFontNameExist(text("Calibri"), true)) ++wrongAnswers[t];
                // Compares exactly, not within a tolerance, so a result that differs in its last
                // bit between threads counts as wrong.
                if (width("Arial", 12, "Hello") != static_cast<float>(kHelloInArialEms * 12)) ++wrongAnswers[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int wrong : wrongAnswers) EXPECT_EQ(wrong, 0);
}

}  // namespace

}  // namespace system_font_test
