/*
 * Turns integer codes into markup words by bounds-checked table lookup, and picks a dash style by
 * measuring a dash pattern against its line width. The named lookups go through nameAt, each with
 * its own fallback, except booleanName, which tests a byte. DashTypeName asks drawsDots first; if
 * that fails, segmentClassIndex sorts the segments into classes and dashStyleIndex turns these
 * into an index from 1 to 10. Both dash tables are read with that index, so their entries must
 * stay in the same order.
 */
#include "docx/model/QdDocxValueNames.h"

#include <algorithm>

#include "foundation/QdArray.h"
#include "foundation/QdNumber.h"

namespace {

// N is deduced from the array, so the bound follows the table when an entry is added.
template <size_t N>
const char* nameAt(const char* const (&names)[N], int32_t code, const char* fallback) {
    if (code < 0 || static_cast<size_t>(code) >= N) return fallback;
    return names[code];
}

// In these tables the position of a name is the code the model stores: the default verticalAnchor
// of 2 gives "page". An entry put in the middle would shift the meaning of every later code.
const char* const kFrameAnchorNames[] = {"none", "margin", "page", "text"};
const char* const kHeightRuleNames[] = {"auto", "atLeast", "exact"};
const char* const kTableLayoutNames[] = {"fixed", "autofit"};
const char* const kMergeStateNames[] = {"nil", "continue", "restart", "end"};
const char* const kAlignmentNames[] = {"left", "right", "center"};
const char* const kVerticalAlignmentNames[] = {"top", "center", "bottom"};
const char* const kWidthTypeNames[] = {"nil", "auto", "dxa", "pct"};
const char* const kJustificationNames[] = {"left", "right", "center", "both", "distribute"};
const char* const kBorderStyleNames[] = {"none",
                                         "nil",
                                         "single",
                                         "dashDotStroked",
                                         "dashed",
                                         "dashSmallGap",
                                         "dotDash",
                                         "dotDotDash",
                                         "dotted",
                                         "inset",
                                         "outset",
                                         "thick",
                                         "threeDEmboss",
                                         "threeDEngrave",
                                         "wave",
                                         "double",
                                         "doubleWave",
                                         "thickThinLargeGap",
                                         "thickThinMediumGap",
                                         "thickThinSmallGap",
                                         "thinThickLargeGap",
                                         "thinThickMediumGap",
                                         "thinThickSmallGap",
                                         "triple",
                                         "thinThickThinLargeGap",
                                         "thinThickThinMediumGap",
                                         "thinThickThinSmallGap"};
const char* const kShadingPatternNames[] = {"nil",        "clear",         "pct10",      "pct12",
                                            "pct15",      "diagCross",     "diagStripe", "horzCross",
                                            "horzStripe", "thinDiagCross", "solid"};

// Dash style names by index 1 ... 10. VML names its dash styles in small
// letters; a reader that takes the names as they are written draws a line
// whose style it does not know solid.
const char* const kVMLDashNames[] = {"shortdash", "shortdot", "shortdashdot", "shortdashdotdot", "dot",
                                     "dash",      "longdash", "dashdot",      "longdashdot",     "longdashdotdot"};
const char* const kDrawingMLDashNames[] = {"sysDash", "sysDot", "sysDashDot", "sysDashDotDot", "dot",
                                           "dash",    "lgDash", "dashDot",    "lgDashDot",     "lgDashDotDot"};

// The style index 1 ... 10 of a pattern's classes, by long class (0 for
// none) and number of short segments (0, 1, 2 or more).
int32_t dashStyleIndex(int32_t shortClass, int32_t longClass, int32_t shortCount) {
    // Rows are the long class, columns the short count capped at 2; long class 2 with one short
    // segment gives 8, "dashdot". Row 0 is never read, as the test below lets only positive
    // classes through.
    static constexpr int32_t kByLongClass[4][3] = {{0, 0, 0}, {1, 3, 4}, {6, 8, 10}, {7, 9, 10}};
    if (longClass > 0) return kByLongClass[longClass][std::min(shortCount, 2)];
    // No long segment: if all are shorter than the line width the answer is 2, "shortdot"; one of
    // at least a line width makes it 5, "dot".
    return shortClass == 1 ? 2 : 5;
}

// An item that is null or not a QdNumber counts as length 0, which passes as a dot in drawsDots
// but fails as a gap.
float segmentLength(const QdObject* item) {
    auto* number = dynamic_cast<const QdNumber*>(item);
    return number ? static_cast<float>(number->value()) : 0.0f;
}

// Dashes no longer than the line is wide, between gaps, draw dots (a dash of
// length 0 with round caps is the usual way to draw them): whatever their
// gaps, the line is dotted.
bool drawsDots(const QdArray& dashPattern, float lineWidth) {
    const int32_t count = dashPattern.count();
    // Dashes sit at even indices and gaps at odd ones. With an odd count the last dash has no gap
    // of its own, so such patterns are left to the segment classes.
    if (count < 2 || count % 2 != 0) return false;
    for (int32_t i = 0; i < count; i += 2) {
        if (segmentLength(dashPattern.objectAtIndex(i)) > lineWidth) return false;
        // Written as a negation so that a NaN gap is refused along with zero and negative ones. At
        // width 2, {2, 5} draws dots, while {2, 0} does not.
        if (!(segmentLength(dashPattern.objectAtIndex(i + 1)) > 0)) return false;
    }
    return true;
}

constexpr int32_t kDotStyleIndex = 5;

// The style index of the pattern's segment classes: each segment, dash or
// gap, is short, or long in one of three steps, against the line width.
int32_t segmentClassIndex(const QdArray& dashPattern, float lineWidth) {
    int32_t shortClass = 0, longClass = 0, shortCount = 0;
    for (QdObject* item : dashPattern) {
        const float length = segmentLength(item);
        // The steps are multiples of the line width, and the longest class met wins. At width 1,
        // {4, 2} gives class 2 for the 4 and class 1 for the 2; the result is long class 2 without
        // short segments, index 6, "dash".
        if (length < lineWidth) {
            shortClass = std::max(shortClass, 1);
            ++shortCount;
        } else if (length < 2 * lineWidth) {
            // Plain assignment is enough, as 2 is the highest short class; the max above keeps a
            // later, shorter segment from lowering it.
            shortClass = 2;
            ++shortCount;
        } else if (length < 3 * lineWidth) {
            longClass = std::max(longClass, 1);
        } else if (length < 6 * lineWidth) {
            longClass = std::max(longClass, 2);
        } else {
            // With a line width of 0, no length of 0 or more is below a bound, so a pattern such
            // as {3, 2} ends here and becomes "longdash".
            longClass = 3;
        }
    }
    return dashStyleIndex(shortClass, longClass, shortCount);
}

}  // namespace

const char* booleanName(int32_t code) {
    // Only the low byte counts, so 1 gives "true" but 256 gives "false".
    return (code & 0xFF) != 0 ? "true" : "false";
}
const char* frameAnchorName(int32_t code) {
    return nameAt(kFrameAnchorNames, code, "none");
}
const char* heightRuleName(int32_t code) {
    return nameAt(kHeightRuleNames, code, "auto");
}
const char* tableLayoutName(int32_t code) {
    return nameAt(kTableLayoutNames, code, "fixed");
}
const char* mergeStateName(int32_t code) {
    return nameAt(kMergeStateNames, code, "continue");
}
const char* alignmentName(int32_t code) {
    return nameAt(kAlignmentNames, code, "left");
}
const char* verticalAlignmentName(int32_t code) {
    return nameAt(kVerticalAlignmentNames, code, "top");
}
const char* widthTypeName(int32_t code) {
    return nameAt(kWidthTypeNames, code, "auto");
}
const char* justificationName(int32_t code) {
    // Unlike the other lookups this one can answer null, so the result must be tested before it is
    // used as text; writeWordElement, for one, leaves out w:val for a null value.
    return nameAt(kJustificationNames, code, nullptr);
}
const char* borderStyleName(int32_t code) {
    return nameAt(kBorderStyleNames, code, "none");
}
const char* shadingPatternName(int32_t code) {
    return nameAt(kShadingPatternNames, code, "start");
}

const char* DashTypeName(const QdArray* dashPattern, float lineWidth, int32_t markupVersion) {
    if (!dashPattern || dashPattern->count() == 0) return nullptr;
    // The dot test has to come first: by segment classes alone, {0, 4} at width 1 would have one
    // short segment and long class 2, and so become "dashdot" instead of "dot". Either way the
    // index is at least 1, hence the minus 1 below.
    const int32_t index =
        drawsDots(*dashPattern, lineWidth) ? kDotStyleIndex : segmentClassIndex(*dashPattern, lineWidth);
    return markupVersion == wordVersion ? kVMLDashNames[index - 1] : kDrawingMLDashNames[index - 1];
}
