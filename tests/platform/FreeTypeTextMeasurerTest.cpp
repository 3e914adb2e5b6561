#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/FreeTypeTextMeasurer.h"

namespace free_type_text_measurer_test {

namespace {

// Advances of "Hello" in Arial and its stand-in Liberation Sans, in units of
// 2048 to the em: H 1479, e 1139, l 455, o 1139; bold l 569, o 1251.
constexpr double kHelloRegularUnits = 1479 + 1139 + 455 + 455 + 1139;
constexpr double kHelloBoldUnits = 1479 + 1139 + 569 + 569 + 1251;

double width(const std::string& family, std::u16string_view text, double size = 12, bool bold = false) {
    return FreeTypeTextMeasurer::shared().textWidth(family, bold, text, size);
}

TEST(FreeTypeTextMeasurerTest, ArialIsMeasuredWithLiberationSansAdvances) {
    EXPECT_DOUBLE_EQ(width("Arial", u"Hello"), kHelloRegularUnits * 12 / 2048);
    EXPECT_DOUBLE_EQ(width("Arial", u"Hello", 12, true), kHelloBoldUnits * 12 / 2048);
    EXPECT_DOUBLE_EQ(width("Liberation Sans", u"Hello"), width("Arial", u"Hello"));
    EXPECT_DOUBLE_EQ(width("Arial", u"Hello", 24), 2 * width("Arial", u"Hello"));
    EXPECT_DOUBLE_EQ(width("Arial", u"HelloHello"), 2 * width("Arial", u"Hello"));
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

TEST(FreeTypeTextMeasurerTest, NothingToMeasureGivesZero) {
    EXPECT_EQ(width("Arial", u""), 0);
    EXPECT_EQ(width("Arial", u"Hello", 0), 0);
    EXPECT_EQ(width("Arial", u"Hello", -3), 0);
}

TEST(FreeTypeTextMeasurerTest, ThreadsMeasureAtTheSameTime) {
    const double expected = width("Calibri", u"Hello");
    ASSERT_GT(expected, 0);
    std::vector<std::thread> threads;
    std::vector<double> widths(8);
    for (size_t i = 0; i < widths.size(); ++i) {
        threads.emplace_back([&widths, i] {
            for (int round = 0; round < 50; ++round) {
                // Many families, so that the shared table of matches grows while others read it.
                width("Family " + std::to_string(round * 8 + i), u"x");
                widths[i] = width("Calibri", u"Hello");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (double measured : widths) EXPECT_DOUBLE_EQ(measured, expected);
}

}  // namespace

}  // namespace free_type_text_measurer_test
