/*
 * Checks how design sizes become pixels under the global scale factors, and how SkinResources
 * makes fonts and hands the same ones out again. The font tests compare addresses as well as
 * properties, since a repeated request must return the same object. Most of them build their own
 * SkinResources, so no font made by an earlier test is found in it.
 */
#include "SkinTestEnvironment.h"
#include "app/skin/SkinResources.h"
#include "app/skin/SkinScale.h"

#include <QFontDatabase>

namespace skin_scale_and_font_test {

namespace {

// The only registration of the application for the whole test program.
[[maybe_unused]] const ::testing::Environment* const skinEnvironment =
    ::testing::AddGlobalTestEnvironment(new SkinTestEnvironment);

// Sets both scale factors for one test and puts them back after it.
class ScaleGuard {
public:
    ScaleGuard(double x, double y) {
        uiScaleX = x;
        uiScaleY = y;
    }
    // Resets to 1.0 rather than to the values found, so guards must not be nested.
    ~ScaleGuard() {
        uiScaleX = 1.0;
        uiScaleY = 1.0;
    }
};

TEST(SkinScaleTest, SumIsFormedInDoublesAndTruncatedOnce) {
    struct Case {
        int base;
        double design;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {0, 12.0, 1.0, 12},    {0, 12.0, 0.9, 10},  // 10.8
        {5, 170.0, 1.25, 217},                      // 217.5
        {10, -3.0, 1.25, 6},                        // 6.25; truncating -3.75 alone would give 7
        {0, 170.0, 1.1, 187},                       // 187.00000000000003
        {3, 37.0, 1.3, 51},                         // 51.1
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaledPosition(c.base, c.design, c.scale), c.expected)
            << c.base << " + " << c.design << " * " << c.scale;
}

TEST(SkinScaleTest, HorizontalAndVerticalSizesFollowTheirOwnFactor) {
    EXPECT_EQ(scaledX(24.0), 24);
    // Unequal factors expose a mix-up of the axes: 24 becomes 30 across but 18 down. 3 * 0.75 is
    // 2.25, cut to 2.
    ScaleGuard scale(1.25, 0.75);
    EXPECT_EQ(scaledX(24.0), 30);
    EXPECT_EQ(scaledY(24.0), 18);
    EXPECT_EQ(scaledY(3.0), 2);
}

TEST(SkinFontTest, DefaultFontTakesTheScaleOfItsFirstUse) {
    ScaleGuard scale(1.5, 1.0);
    SkinResources resources;
    const QFont& font = resources.defaultFont();
    EXPECT_EQ(font.pixelSize(), 18);
    EXPECT_EQ(font.family(), QStringLiteral("Microsoft YaHei"));
    // A font made now would be 24 pixels high; the one already made stays at 18. The guard's
    // destructor also undoes this assignment.
    uiScaleX = 2.0;
    EXPECT_EQ(&resources.defaultFont(), &font);
    EXPECT_EQ(resources.defaultFont().pixelSize(), 18);
}

TEST(SkinFontTest, DefaultFontThatCannotBeMadeFallsBackToTheSystemFont) {
    ScaleGuard scale(0.05, 1.0);  // (int)(12 * 0.05) is 0 pixels
    SkinResources resources;
    EXPECT_EQ(resources.defaultFont(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

TEST(SkinFontTest, KnownHeightAnswersTheSameFont) {
    SkinResources resources;
    const QFont& first = resources.createFont(20);
    EXPECT_EQ(first.pixelSize(), 20);
    EXPECT_EQ(first.family(), QStringLiteral("Microsoft YaHei"));
    EXPECT_EQ(&resources.createFont(20), &first);

    // Weight is part of what identifies a font: the same height in bold is a second object, and it
    // too is found again.
    const QFont& bold = resources.createFont(20, true);
    EXPECT_NE(&bold, &first);
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(&resources.createFont(20, true), &bold);

    // Heights of zero or below give the default font object itself, not a copy.
    EXPECT_EQ(&resources.createFont(0), &resources.defaultFont());
    EXPECT_EQ(&resources.createFont(-4), &resources.defaultFont());
}

TEST(SkinFontTest, ProcessHasOneSkinResources) {
    EXPECT_EQ(&skinResources(), &skinResources());
}

}  // namespace

}  // namespace skin_scale_and_font_test
