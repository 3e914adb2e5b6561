/*
 * Checks when colours, borders, shadings and run properties count as the same format, and how wide
 * a border is for its style. Most tests start from two equal records, change one side and watch
 * whether the comparison still holds.
 */
#include <gtest/gtest.h>

#include "docx/model/QdDocxBorders.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxTableProperties.h"

namespace qd_docx_comparisons_test {

namespace {

TEST(QdDocxComparisons, ColoursAreNearlyEqualBelowFiveInEveryComponent) {
    // Each component is 4 away, some up and some down, and alpha counts like the rest. A
    // difference equal to the limit already fails, as 15 against 10 shows.
    EXPECT_TRUE(colorsNearlyEqual({10, 20, 30, 255}, {14, 16, 34, 251}));
    EXPECT_FALSE(colorsNearlyEqual({10, 20, 30, 255}, {15, 20, 30, 255}));
    EXPECT_FALSE(colorsNearlyEqual({0, 0, 0, 255}, {0, 0, 0, 0}));
    EXPECT_TRUE(colorsWithinTolerance({0, 0, 0, 0}, {9, 9, 9, 9}, 10));
    EXPECT_FALSE(colorsWithinTolerance({0, 0, 0, 0}, {10, 0, 0, 0}, 10));
}

TEST(QdDocxComparisons, BordersCompareStyleWidthShadowSpaceExactlyAndColoursNearly) {
    QdDocxBorder a{2, 1.0f, {0, 0, 0, 255}, 0, 0};
    QdDocxBorder b = a;
    b.color = {3, 3, 3, 255};
    EXPECT_TRUE(compareBorders(a, b));
    b.width = 1.01f;
    EXPECT_FALSE(compareBorders(a, b));
    // Back to an exact copy, so that the shadow is the one difference left.
    b = a;
    b.shadow = 1;
    EXPECT_FALSE(compareBorders(a, b));
}

TEST(QdDocxComparisons, ShadingsIgnoreTheirOpacity) {
    QdDocxShading a;
    QdDocxShading b;
    b.opacity = 0;
    b.fill = {4, 0, 0, 255};
    EXPECT_TRUE(shadingsEqual(a, b));
    b.pattern = 1;
    EXPECT_FALSE(shadingsEqual(a, b));
}

TEST(QdDocxComparisons, BorderWidthCountsTheLinesOfTheStyle) {
    struct {
        int32_t style;
        float width;
        float expected;
    } cases[] = {{15, 0.6f, 1.0f}, {2, 0.6f, 0.5f}, {1, 3.0f, 0}, {23, 1.0f, 3.0f}, {22, 1.1f, 2.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(borderWidthForCount(QdDocxBorder{c.style, c.width, {}, 0, 0}), c.expected) << c.style;
    }
}

// The installed font a run is written in is left out: it differs from
// machine to machine. Whether the PDF's font is one of symbols or sets every
// character in one width counts.
TEST(QdDocxComparisons, RunPropertiesCompareOnlyTheVisibleFormat) {
    QdDocxRunProperties a = makeDefaultRunProperties();
    QdDocxRunProperties b = a;
    b.size = 13.0f;
    setRecordText(b.language, "de-DE");
    setRecordText(b.fontNames[0], "Arial");
    setRecordText(b.fontNames[1], "Other");
    b.characterSpacing = 3;
    b.scale = 80;
    EXPECT_TRUE(runPropertiesEqual(a, b));
    // The ignored changes stay in place, so the size alone turns the result.
    b.size = 13.5f;
    EXPECT_FALSE(runPropertiesEqual(a, b));
    // The plus sign turns each lambda into a plain function pointer. Without it the lambdas would
    // have different types and could not share one list.
    for (auto change :
         {+[](QdDocxRunProperties& p) { p.bold = 1; }, +[](QdDocxRunProperties& p) { p.underline = 4; },
          +[](QdDocxRunProperties& p) { p.color.red = 1; }, +[](QdDocxRunProperties& p) { p.symbolFont = 1; },
          +[](QdDocxRunProperties& p) { p.fixedPitch = 1; }}) {
        QdDocxRunProperties changed = a;
        change(changed);
        EXPECT_FALSE(runPropertiesEqual(a, changed));
    }
}

}  // namespace

}  // namespace qd_docx_comparisons_test
