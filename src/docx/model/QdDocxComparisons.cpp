/*
 * Decides whether formats count as the same and measures how wide a border draws. Border and
 * shading tests allow small colour differences, while run formats compare colours with ==.
 */
#include "docx/model/QdDocxComparisons.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "docx/model/QdDocxBorders.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxTableProperties.h"

bool colorsWithinTolerance(const QdRGBA& a, const QdRGBA& b, int32_t tolerance) {
    // Widened to 64 bits so the subtraction cannot overflow. The limit itself is excluded: with 5,
    // 10 matches 14 but not 15.
    auto within = [tolerance](int32_t u, int32_t v) { return std::llabs(static_cast<int64_t>(u) - v) < tolerance; };
    return within(a.red, b.red) && within(a.green, b.green) && within(a.blue, b.blue) && within(a.alpha, b.alpha);
}

bool colorsNearlyEqual(const QdRGBA& a, const QdRGBA& b) {
    return colorsWithinTolerance(a, b, 5);
}

bool compareBorders(const QdDocxBorder& a, const QdDocxBorder& b) {
    return a.style == b.style && a.width == b.width && colorsNearlyEqual(a.color, b.color) && a.shadow == b.shadow &&
           a.space == b.space;
}

bool shadingsEqual(const QdDocxShading& a, const QdDocxShading& b) {
    return a.pattern == b.pattern && colorsNearlyEqual(a.fill, b.fill) &&
           colorsNearlyEqual(a.patternColor, b.patternColor);
}

float borderWidthForCount(const QdDocxBorder& border) {
    int32_t lines = 0;
    // Tested from the highest style down, so each branch needs only a lower bound. Style 23 at 0.6
    // points gives 0.5 times 3, or 1.5.
    if (border.style >= 23) {
        lines = 3;
    } else if (border.style >= 15) {
        lines = 2;
    } else if (border.style >= 2) {
        lines = 1;
    }
    return static_cast<float>(std::round(border.width * 4.0f) * 0.25f * lines);
}

bool runPropertiesEqual(const QdDocxRunProperties& a, const QdDocxRunProperties& b) {
    // A size difference of exactly 1 still matches, so sizes can drift further along a chain of
    // equal runs.
    return a.symbolFont == b.symbolFont && a.fixedPitch == b.fixedPitch && std::fabs(a.size - b.size) <= 1.0f &&
           a.color == b.color && a.isHighlighted == b.isHighlighted && a.highlightColor == b.highlightColor &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.strike == b.strike &&
           a.verticalAlign == b.verticalAlign && a.paint == b.paint;
}
