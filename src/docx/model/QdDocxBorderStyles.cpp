/*
 * Chooses a border style number for the path runs drawn along one border segment.
 * lineGroupForBorder thins a set of runs down to distinct lines, and borderStyleForLines picks the
 * judgement by how many lines a group holds. Each line is first judged alone by borderStyleForPath
 * against the background colour, and judgePath stores that result in the run; the visible lines
 * are then compared by thickness, gap and drawing order. Three lines of which only two show are
 * judged again as a pair. Some results also write the gap between the lines through the caller's
 * pointer.
 */
#include "docx/model/QdDocxBorderStyles.h"

#include <algorithm>
#include <cmath>

#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathMergingSupport.h"
#include "docx/model/QdDocxRunPath.h"

using pathmerging::encloses;
using pathmerging::grownRect;

namespace {

// Indexes into borderStyleName.
enum BorderStyle : int32_t {
    // The order of the values matters: kNil is the lowest, so `style > kNil` means visible, and
    // styles of several lines start at kDouble, which borderStyleForThreeLines tests with `pair >=
    // kDouble`.
    kNil = 1,
    kSingle = 2,
    kDashed = 4,
    kDotDash = 6,
    kDotDotDash = 7,
    kDotted = 8,
    kDouble = 15,
    kDoubleWave = 16,
    kThickThinLargeGap = 17,
    kThickThinMediumGap = 18,
    kThickThinSmallGap = 19,
    kTriple = 23,
    kThinThickThinLargeGap = 24,
    kThinThickThinMediumGap = 25,
    kThinThickThinSmallGap = 26,
};

// A bar is thinner than this across and longer along.
constexpr float kBarThickness = 4;

// Null when the item is of another class; callers test for it before they read the run.
QdDocxRunPath* pathRunAt(const QdArray* group, int32_t index) {
    return dynamic_cast<QdDocxRunPath*>(group->objectAtIndex(index));
}

// Exactly one side must be thin: 100 by 1 is a bar, while 3 by 3 and 10 by 10 are not.
bool isBar(float width, float height) {
    return (width < kBarThickness) != (height < kBarThickness);
}

// The caller may pass null when it has no use for the gap. Styles that do not set it leave the
// caller's value as it was, so that value should be initialised beforehand.
void setGap(float* gap, float value) {
    if (gap) *gap = value;
}

// The box of a subpath as the run's frame would be: a stroked line thinner
// than 0.01 is as wide as its stroke.
QdRect subpathBox(const QdPath* subpath, const QdDocxPathInfo* info) {
    QdRect box = subpath->boundingBox();
    if (!info->stroked) return box;
    // A vertical line at x 50 with a stroke of 2 has a box of width 0, which becomes 49 to 51.
    // Without this the box would not show the thickness that is drawn.
    if (box.width < 0.01f)
        box = {box.x - info->lineWidth / 2, box.y, std::max(0.0f, box.width + info->lineWidth), box.height};
    if (box.height < 0.01f)
        box = {box.x, box.y - info->lineWidth / 2, box.width, std::max(0.0f, box.height + info->lineWidth)};
    return box;
}

// Some thin subpath runs along the border for more than 12 points. A bar
// is compared along its length: a horizontal bar as a horizontal segment,
// a vertical one as a vertical segment.
bool someSubpathRunsAlong(const QdDocxRunPath* run, const QdBorderSegment& segment) {
    const QdArray* subpaths = run->subpaths();
    // A path with a single subpath has nothing to add, as borderStyleForPath has already judged
    // the path as a whole.
    if (!subpaths || subpaths->count() < 2) return false;
    for (QdObject* object : *subpaths) {
        const auto* subpath = dynamic_cast<const QdPath*>(object);
        if (!subpath) continue;
        QdRect box = subpathBox(subpath, run->pathInfo());
        if (!isBar(box.width, box.height)) continue;
        float overlap = 0;
        // isBar has made sure that just one side is thin, so a thin width means a vertical bar and
        // anything else a horizontal one. The bar is reduced to its middle line before it is
        // compared with the border.
        if (box.width < kBarThickness) {
            float x = box.x + box.width / 2;
            overlap = parallelSegmentOverlap(x, box.y, x, box.y + box.height, segment.x1, segment.y1, segment.x2,
                                             segment.y2, 15.1f);
        } else {
            float y = box.y + box.height / 2;
            overlap = parallelSegmentOverlap(box.x, y, box.x + box.width, y, segment.x1, segment.y1, segment.x2,
                                             segment.y2, 15.1f);
        }
        if (overlap > 12) return true;
    }
    return false;
}

// The caller passes counts of 2 or more, so the last case stands for five entries and up.
int32_t styleForDashCount(int32_t count) {
    if (count == 2) return kDashed;
    if (count == 3) return kDotted;
    if (count == 4) return kDotDash;
    return kDotDotDash;
}

// Besides answering the style it records it in the run, so judging a run again overwrites the
// earlier value. The run must not be null.
int32_t judgePath(QdDocxRunPath* run, const QdBorderSegment& segment, const QdRGBA& background) {
    int32_t style = borderStyleForPath(run, segment, background);
    run->borderStyle = style;
    return style;
}

// Centre-to-centre distance less the half thicknesses; 0 for lines that
// are neither horizontal nor vertical.
float gapBetween(const QdDocxRunPath* a, const QdDocxRunPath* b) {
    // The kind of `a` decides the direction for both, so callers compare lines of the same kind
    // only. Frames at y 10 with height 2 and y 15 with height 1 have centres 4.5 apart, less 1.5,
    // which leaves a gap of 3. Overlapping lines give a negative value.
    QdRect fa = a->pathFrame;
    QdRect fb = b->pathFrame;
    if (a->kind == QdDocxRunPath::HorizontalLine) {
        float distance = std::fabs((fa.y + fa.height / 2) - (fb.y + fb.height / 2));
        return distance - (fa.height + fb.height) / 2;
    }
    if (a->kind == QdDocxRunPath::VerticalLine) {
        float distance = std::fabs((fa.x + fa.width / 2) - (fb.x + fb.width / 2));
        return distance - (fa.width + fb.width) / 2;
    }
    return 0;
}

float lineWidthOf(const QdDocxRunPath* run) {
    return run->pathInfo() ? run->pathInfo()->lineWidth : 0;
}

bool hasDashes(const QdDocxRunPath* run) {
    return run->pathInfo() && run->pathInfo()->dashPattern();
}

// The later of two lines covers the other: only it shows.
bool laterLineCovers(const QdDocxRunPath* top, const QdDocxRunPath* other) {
    // Relies on the caller to pass the line drawn later as `top`; the drawing order is not checked
    // here.
    QdRect reach = top->kind == QdDocxRunPath::HorizontalLine ? grownRect(top->pathFrame, 1, 0.1f)
                                                              : grownRect(top->pathFrame, 0.1f, 1);
    return encloses(reach, other->pathFrame);
}

// Two lines of thicknesses m and M with a gap between them.
int32_t thickThinStyle(float gap, float thinner, float thicker, float* gapOut) {
    // Nearly equal thicknesses are a plain double line whatever the gap. For thicknesses 1 and 3,
    // a gap of 3 is large (over 2.8), 2 is medium (over 1.3) and 1 is small. Only the large style
    // writes the gap.
    if (std::fabs(thicker - thinner) / 2 < 0.2f) return kDouble;
    if (gap > thicker - 0.2f) {
        setGap(gapOut, gap);
        return kThickThinLargeGap;
    }
    if (gap > thicker / 2 - 0.2f) return kThickThinMediumGap;
    return kThickThinSmallGap;
}

int32_t provisionalTwoLineStyle(float thinner, float thicker, float gapHint, float* gap) {
    // This test comes before the one on the hint, so two lines of similar thickness give kDouble
    // even with a hint of 0. Unlike thickThinStyle, every thick-thin result here writes the gap.
    if (std::fabs(thicker - thinner) / 2 < 0.2f) return kDouble;
    if (gapHint < 0.2f) return kSingle;
    setGap(gap, gapHint);
    if (gapHint > thicker - 0.2f) return kThickThinLargeGap;
    if (gapHint > thicker / 2 - 0.2f) return kThickThinMediumGap;
    return kThickThinSmallGap;
}

int32_t twoOfThree(QdDocxRunPath* a, QdDocxRunPath* b, float* gap, const QdBorderSegment& segment,
                   const QdRGBA& background) {
    QdRef<QdArray> pair = QdRef<QdArray>::adopt(new QdArray());
    pair->addObject(a);
    pair->addObject(b);
    return borderStyleForTwoLines(pair.get(), gap, 0, segment, background);
}

int32_t threeVisibleLines(QdDocxRunPath* const runs[3], float* gap) {
    // All three pairs are measured, so the order of the lines in the group does not matter.
    float gaps[3] = {gapBetween(runs[0], runs[1]), gapBetween(runs[1], runs[2]), gapBetween(runs[0], runs[2])};
    float smallest = *std::min_element(gaps, gaps + 3);
    float largest = *std::max_element(gaps, gaps + 3);
    if (largest < 0.2f) return kSingle;
    // Two of the lines touch and read as one, which leaves two to be seen.
    if (smallest < 0.2f) return kDouble;
    float widths[3] = {lineWidthOf(runs[0]), lineWidthOf(runs[1]), lineWidthOf(runs[2])};
    float thinnest = *std::min_element(widths, widths + 3);
    float thickest = *std::max_element(widths, widths + 3);
    if (std::fabs(thickest - thinnest) / 2 < 0.2f) return kTriple;
    // Thicknesses 1, 3 and 1 with centres at 0, 5 and 10 have gaps of 3, 3 and 9. The smallest, 3,
    // is over 2.8, so the style is the large one and 3 is written as the gap.
    if (smallest > thickest - 0.2f) {
        setGap(gap, smallest);
        return kThinThickThinLargeGap;
    }
    if (smallest > thickest / 2 - 0.2f) return kThinThickThinMediumGap;
    return kThinThickThinSmallGap;
}

}  // namespace

int32_t borderStyleForPath(QdDocxRunPath* run, const QdBorderSegment& segment, const QdRGBA& background) {
    const QdDocxPathInfo* info = run ? run->pathInfo() : nullptr;
    if (!info) return kNil;
    if (info->stroked) {
        // Dashes are tested before the colour, so a dashed stroke gets its dash style without a
        // look at the background. A pattern with fewer than two entries counts as a solid line.
        const QdArray* dashes = info->dashPattern();
        if (dashes && dashes->count() >= 2) return styleForDashCount(dashes->count());
        if (!colorsNearlyEqual(info->strokeRGBA(), background)) return kSingle;
    } else if (info->filled && isBar(info->width, info->height) && !colorsNearlyEqual(info->fillRGBA(), background)) {
        return kSingle;
    }
    // Reached by paths that did not pass as a whole, such as a filled shape too thick to be a bar;
    // one long thin part along the border is still enough for kSingle.
    return someSubpathRunsAlong(run, segment) ? kSingle : kNil;
}

QdRef<QdArray> lineGroupForBorder(const QdArray* runs) {
    // Null or empty input gives a null reference, not an empty array, so the caller must test the
    // result.
    if (!runs || runs->count() == 0) return {};
    QdRef<QdArray> result = QdRef<QdArray>::adopt(new QdArray());
    for (QdObject* object : *runs) {
        const auto* run = dynamic_cast<const QdDocxRunPath*>(object);
        const QdDocxPathInfo* info = run ? run->pathInfo() : nullptr;
        if (!info) continue;
        bool low = info->height < 6;
        bool narrow = !low && info->width < 6;
        // A low path repeats a kept one when their y values are within 1, a narrow one when their
        // x values are. Low paths at 100 and 100.8 become one line, while one at 102 stays. The
        // earlier run wins, and a path that is neither low nor narrow is always kept.
        bool repeated = std::any_of(result->begin(), result->end(), [&](QdObject* kept) {
            // The cast and the unchecked info hold because only path runs with path info are added
            // to `result`.
            const QdDocxPathInfo* keptInfo = static_cast<const QdDocxRunPath*>(kept)->pathInfo();
            if (low) return std::fabs(keptInfo->y - info->y) <= 1;
            if (narrow) return std::fabs(keptInfo->x - info->x) <= 1;
            return false;
        });
        if (!repeated) result->addObject(object);
    }
    return result;
}

int32_t borderStyleForTwoLines(const QdArray* group, float* gap, float gapHint, const QdBorderSegment& segment,
                               const QdRGBA& background) {
    if (!group || group->count() != 2) return kNil;
    QdDocxRunPath* first = pathRunAt(group, 0);
    QdDocxRunPath* second = pathRunAt(group, 1);
    if (!first || !second) return kNil;
    float thinner = std::min(lineWidthOf(first), lineWidthOf(second));
    float thicker = std::max(lineWidthOf(first), lineWidthOf(second));
    int32_t provisional = provisionalTwoLineStyle(thinner, thicker, gapHint, gap);

    int32_t kind = first->kind;
    if (kind != second->kind || kind == QdDocxRunPath::Shape || kind == QdDocxRunPath::SmallSquare ||
        kind == QdDocxRunPath::Rectangle) {
        // Thicknesses 1 and 2 give a limit of 1.6: a hint of 1.5 makes them one line with gap 0,
        // while a hint of 2 keeps the provisional style.
        if ((thinner + thicker) / 2 + 0.1f > gapHint) {
            setGap(gap, 0);
            return kSingle;
        }
        return provisional;
    }

    int32_t firstStyle = judgePath(first, segment, background);
    int32_t secondStyle = judgePath(second, segment, background);
    // A line that does not show drops out and the other one decides alone; kNil is left when
    // neither shows.
    if (firstStyle <= kNil) return secondStyle > kNil ? secondStyle : kNil;
    if (secondStyle <= kNil) return firstStyle;

    bool straight = kind == QdDocxRunPath::HorizontalLine || kind == QdDocxRunPath::VerticalLine;
    if (straight) {
        // Lines with the same zIndex count the first of the group as the one on top.
        bool firstOnTop = first->zIndex >= second->zIndex;
        QdDocxRunPath* top = firstOnTop ? first : second;
        QdDocxRunPath* other = firstOnTop ? second : first;
        if (laterLineCovers(top, other)) return firstOnTop ? firstStyle : secondStyle;
    }
    // Comes after the cover test, so the dashes of a line hidden under another have no say.
    if (hasDashes(first) || hasDashes(second)) return kDoubleWave;
    // gapBetween measures straight lines only and would answer 0 for other kinds, turning each
    // such pair into kSingle.
    if (!straight) return provisional;

    float between = gapBetween(first, second);
    // Also catches overlapping lines, whose gap is negative.
    if (between < 0.2f) return kSingle;
    return thickThinStyle(between, thinner, thicker, gap);
}

int32_t borderStyleForThreeLines(const QdArray* group, float* gap, const QdBorderSegment& segment,
                                 const QdRGBA& background) {
    if (!group || group->count() != 3) return kNil;
    QdDocxRunPath* runs[3] = {pathRunAt(group, 0), pathRunAt(group, 1), pathRunAt(group, 2)};
    if (!runs[0] || !runs[1] || !runs[2]) return kNil;
    int32_t kind = runs[0]->kind;
    // Mixed kinds, shapes and rectangles are not judged one by one, so the runs' stored styles
    // stay unchanged here.
    if (runs[1]->kind != kind || runs[2]->kind != kind || kind == QdDocxRunPath::Shape ||
        kind == QdDocxRunPath::Rectangle) {
        return kTriple;
    }
    int32_t styles[3];
    for (int32_t i = 0; i < 3; ++i) styles[i] = judgePath(runs[i], segment, background);
    bool visible[3] = {styles[0] > kNil, styles[1] > kNil, styles[2] > kNil};

    if (visible[0] && visible[1] && !visible[2]) {
        int32_t pair = twoOfThree(runs[0], runs[1], gap, segment, background);
        // A pair that reads as one line falls back to the first line's own style, which keeps its
        // dashes.
        return pair >= kDouble ? pair : styles[0];
    }
    if (visible[0] && visible[1] && visible[2]) return threeVisibleLines(runs, gap);
    if (visible[0] && !visible[1] && visible[2]) {
        int32_t pair = twoOfThree(runs[0], runs[2], gap, segment, background);
        if (pair >= kDouble) return pair;
    }
    if (visible[1] && visible[2]) {
        int32_t pair = twoOfThree(runs[1], runs[2], gap, segment, background);
        if (pair >= kDouble) return pair;
    }
    // Left with a single visible line, or a pair that did not form a double style: the first
    // visible line in group order gives the answer.
    for (int32_t style : styles) {
        if (style > kNil) return style;
    }
    return kNil;
}

int32_t borderStyleForLines(const QdArray* group, float* gap, const QdBorderSegment& segment,
                            const QdRGBA& background) {
    if (!group || group->count() == 0) return kNil;
    switch (group->count()) {
        case 1: {
            QdDocxRunPath* run = pathRunAt(group, 0);
            return run ? judgePath(run, segment, background) : kNil;
        }
        case 2:
            // A hint of 0 means no distance is known beforehand; for straight lines it is then
            // measured from their frames.
            return borderStyleForTwoLines(group, gap, 0, segment, background);
        case 3:
            return borderStyleForThreeLines(group, gap, segment, background);
        // Four or more lines are not looked at one by one: neither the gap nor the runs' stored
        // styles are written.
        default:
            return kTriple;
    }
}
