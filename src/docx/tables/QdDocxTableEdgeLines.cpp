/*
 * Finds the ruling lines along one cell edge and reduces them to one border-style index.
 * linesAlongEdge picks lines by their overlap with the edge, keepThickestParallelLines leaves one
 * line per position, and borderStyleForEdgeLines chooses the style by the number of lines it is
 * given. For one to three lines it first judges each alone through borderStyleForLine, which also
 * stores a style in every path run of the line. Lines that draw nothing then drop out before the
 * rest are combined into a double or triple border.
 */
#include "docx/tables/QdDocxTableEdgeLines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/model/QdDocxBorderStyles.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableItems.h"
#include "docx/tables/QdDocxTableLine.h"

namespace {

// A line lying within this of an edge, across it, runs along it.
constexpr float kEdgeDistance = 15.1f;
// Less overlap than this with an edge is a crossing, not a border.
constexpr double kLeastEdgeOverlap = 2.0;
// Lines whose positions differ by less than this draw the same border.
constexpr float kSamePosition = 0.25f;

// Style indexes of the border writer.
constexpr int32_t kNoBorder = 1;
// The combining functions compare with this index: a line whose own style lies below it counts as
// drawing nothing.
constexpr int32_t kSingle = 2;
constexpr int32_t kDouble = 15;
constexpr int32_t kTriple = 23;

// Goes by the end points, not by the `horizontal` flag, which has a value for slanted lines too. A
// slanted line is therefore neither across nor down.
bool runsAcross(const QdDocxTableLine* line) {
    return std::fabs(line->y1 - line->y2) <= kSamePosition;
}

bool runsDown(const QdDocxTableLine* line) {
    return std::fabs(line->x1 - line->x2) <= kSamePosition;
}

// Whether `kept` lies where `line` does: the same y for lines across, the
// same x for lines down.
bool atSamePosition(const QdDocxTableLine* kept, const QdDocxTableLine* line, bool across) {
    if (across) return runsAcross(kept) && std::fabs(kept->y1 - line->y1) <= kSamePosition;
    return runsDown(kept) && std::fabs(kept->x1 - line->x1) <= kSamePosition;
}

// A line without an owner path or path info counts as width 0.
float lineWidthOf(const QdDocxTableLine* line) {
    const QdDocxPathInfo* info = line->ownerPath ? line->ownerPath->pathInfo() : nullptr;
    return info ? info->lineWidth : 0;
}

// The middle of the line's covered rectangle across `reference`.
float centreAcross(const QdDocxTableLine* line, const QdDocxTableLine* reference) {
    const QdRect& r = line->thicknessRect;
    // The direction of `reference` picks the axis, so passing the same reference for two lines
    // makes their centres comparable. A rectangle at y 100 with height 2 has its centre at 101.
    return reference->horizontal ? r.y + r.height / 2 : r.x + r.width / 2;
}

// Double (or thick-thin) border of two drawing lines, judged on their paths.
int32_t twoLineStyle(const QdDocxTableLine* a, const QdDocxTableLine* b, float* measure, const QdBorderSegment& edge,
                     const QdRGBA& background) {
    // The finer judgement needs the path runs of both lines; a merged line has none, so the pair
    // is plainly double.
    if (!a->ownerPath || !b->ownerPath) return kDouble;
    QdRef<QdArray> pair = newArray();
    pair->addObject(a->ownerPath.get());
    pair->addObject(b->ownerPath.get());
    // Measured from centre to centre, both along the axis set by `a`: horizontal lines with
    // rectangles at y 100 and 103, each 1 high, have centres 100.5 and 103.5 and a gap of 3.
    const float gap = std::fabs(centreAcross(a, a) - centreAcross(b, a));
    return borderStyleForTwoLines(pair.get(), measure, gap, edge, background);
}

// Like twoLineStyle, falls back to the plain style as soon as one of the lines has no owner path.
int32_t threeLineStyle(const QdDocxTableLine* a, const QdDocxTableLine* b, const QdDocxTableLine* c, float* measure,
                       const QdBorderSegment& edge, const QdRGBA& background) {
    if (!a->ownerPath || !b->ownerPath || !c->ownerPath) return kTriple;
    QdRef<QdArray> group = newArray();
    group->addObject(a->ownerPath.get());
    group->addObject(b->ownerPath.get());
    group->addObject(c->ownerPath.get());
    return borderStyleForThreeLines(group.get(), measure, edge, background);
}

int32_t styleOfTwo(const QdArray* lines, float* measure, const QdBorderSegment& edge, const QdRGBA& background) {
    QdDocxTableLine* a = lineAt(lines, 0);
    QdDocxTableLine* b = lineAt(lines, 1);
    // Both lines are judged before either result is tested, because each call also sets the border
    // style of that line's path runs. Both calls share `measure`.
    const int32_t styleA = borderStyleForLine(a, measure, edge.x1, edge.y1, edge.x2, edge.y2, background);
    const int32_t styleB = borderStyleForLine(b, measure, edge.x1, edge.y1, edge.x2, edge.y2, background);
    if (styleA < kSingle) return styleB > kNoBorder ? styleB : kNoBorder;
    if (styleB < kSingle) return styleA;
    if (!a->ownerPath || !b->ownerPath) return kDouble;
    // Two lines of different direction cannot draw a double border together, so they count as a
    // single one.
    if (a->horizontal != b->horizontal) return kSingle;
    return twoLineStyle(a, b, measure, edge, background);
}

int32_t styleOfThree(const QdArray* lines, float* measure, const QdBorderSegment& edge, const QdRGBA& background) {
    QdDocxTableLine* a = lineAt(lines, 0);
    QdDocxTableLine* b = lineAt(lines, 1);
    QdDocxTableLine* c = lineAt(lines, 2);
    const int32_t styleA = borderStyleForLine(a, measure, edge.x1, edge.y1, edge.x2, edge.y2, background);
    const int32_t styleB = borderStyleForLine(b, measure, edge.x1, edge.y1, edge.x2, edge.y2, background);
    const int32_t styleC = borderStyleForLine(c, measure, edge.x1, edge.y1, edge.x2, edge.y2, background);
    // The lines that draw something decide alone. Styles 1, 2, 2 make a pair of `b` and `c`;
    // styles 1, 1, 2 return the 2 of `c`; styles 2, 2, 2 go on to the three-line test.
    if (styleA < kSingle) {
        if (styleB < kSingle) return styleC > kNoBorder ? styleC : kNoBorder;
        if (styleC < kSingle) return styleB;
        return twoLineStyle(b, c, measure, edge, background);
    }
    if (styleB > kNoBorder) {
        if (styleC > kNoBorder) return threeLineStyle(a, b, c, measure, edge, background);
        return twoLineStyle(a, b, measure, edge, background);
    }
    if (styleC < kSingle) return styleA;
    return twoLineStyle(a, c, measure, edge, background);
}

}  // namespace

QdRef<QdArray> linesAlongEdge(const QdArray* lines, float startX, float startY, float minimumOverlap, float endX,
                              float endY) {
    // A caller can raise the limit but not lower it below 2: a minimumOverlap of 0 gives 2, one of
    // 5 stays 5. The test below is strict, so an overlap of exactly 2 is dropped.
    const auto least = static_cast<float>(std::max(static_cast<double>(minimumOverlap), kLeastEdgeOverlap));
    struct Overlapping {
        float overlap;
        QdDocxTableLine* line;
    };
    std::vector<Overlapping> kept;
    if (lines) {
        for (QdObject* item : *lines) {
            auto* line = static_cast<QdDocxTableLine*>(item);
            const float overlap = parallelSegmentOverlap(line->x1, line->y1, line->x2, line->y2, startX, startY, endX,
                                                         endY, kEdgeDistance);
            if (overlap > least) kept.push_back({overlap, line});
        }
    }
    // Stable, so that lines of equal overlap keep their order in the list.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Overlapping& a, const Overlapping& b) { return a.overlap < b.overlap; });
    QdRef<QdArray> result = newArray();
    for (const Overlapping& entry : kept) result->addObject(entry.line);
    return result;
}

// Builds the result line by line, comparing each new line with those already kept. A line that
// replaces another goes to the end, so the result need not follow the order of the input.
QdRef<QdArray> keepThickestParallelLines(const QdArray* lines) {
    if (!lines || lines->count() == 0) return {};
    QdRef<QdArray> result = newArray();
    result->addObject(lines->objectAtIndex(0));
    // The first line is in already: comparing it with itself would only
    // add a slanted one twice.
    for (int32_t i = 1; i < lines->count(); ++i) {
        QdDocxTableLine* line = lineAt(lines, i);
        const bool across = runsAcross(line);
        // A slanted line has no single x or y to compare, so it is kept without looking for a
        // match.
        if (!across && !runsDown(line)) {
            result->addObject(line);
            continue;
        }
        QdDocxTableLine* same = nullptr;
        for (QdObject* item : *result) {
            auto* kept = static_cast<QdDocxTableLine*>(item);
            if (atSamePosition(kept, line, across)) {
                same = kept;
                break;
            }
        }
        if (!same) {
            result->addObject(line);
        } else if (same->ownerPath && line->ownerPath && lineWidthOf(line) > lineWidthOf(same)) {
            QdRef<QdArray> thinner = newArray();
            thinner->addObject(same);
            result->removeObjectsInArray(thinner.get());
            result->addObject(line);
        }
    }
    return result;
}

// Judges every path run of the line against the edge, then takes one style from the group formed
// of the runs that draw something. A null line goes the same way with an empty list.
int32_t borderStyleForLine(QdDocxTableLine* line, float* measure, float x1, float y1, float x2, float y2,
                           const QdRGBA& background) {
    const QdBorderSegment edge{x1, y1, x2, y2};
    QdRef<QdArray> drawing = newArray();
    if (line) {
        for (QdObject* item : *line->paths) {
            auto* run = static_cast<QdDocxRunPath*>(item);
            // The style is stored in the run itself, so a run judged against several edges keeps
            // the result of the last one.
            run->borderStyle = borderStyleForPath(run, edge, background);
            if (run->borderStyle > kNoBorder) drawing->addObject(run);
        }
    }
    QdRef<QdArray> group = lineGroupForBorder(drawing.get());
    return borderStyleForLines(group.get(), measure, edge, background);
}

int32_t borderStyleForEdgeLines(const QdArray* lines, float* measure, float x1, float y1, float x2, float y2,
                                const QdRGBA& background) {
    const QdBorderSegment edge{x1, y1, x2, y2};
    const int32_t count = lines ? lines->count() : 0;
    switch (count) {
        case 0:
            return kNoBorder;
        case 1:
            return borderStyleForLine(lineAt(lines, 0), measure, x1, y1, x2, y2, background);
        case 2:
            return styleOfTwo(lines, measure, edge, background);
        case 3:
            return styleOfThree(lines, measure, edge, background);
        // Four or more lines are not judged one by one: `measure` and the border styles of their
        // runs stay as they were.
        default:
            return kTriple;
    }
}
