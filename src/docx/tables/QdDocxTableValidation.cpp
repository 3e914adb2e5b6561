// Validation of a candidate table area: short lines set aside, translucent
// paths, closed markers, bent paths, pie and bar charts, the crossing points
// of the lines and the rows they form; and the grouping of overlapping
// candidate areas.
#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_set>
#include <vector>

#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableItems.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"

namespace {

// Lines shorter than this are no ruling lines of a grid.
constexpr float kShortLine = 5.1f;
// More than this share of short lines: scattered strokes, not a grid.
constexpr double kMostShortLines = 0.85;
constexpr float kOpaque = 0.95f;
// A grid has at least the six crossings of a box split once.
constexpr int32_t kFewestCrossingPoints = 6;
// A .docx table holds at most 63 columns, so at most 64 points a row.
constexpr int32_t kMostPointsInRow = 64;
constexpr float kRowTolerance = 3.1f;
constexpr float kBendTolerance = 3.0f;
constexpr int32_t kChartZMargin = 5;
constexpr double kChartOverlap = 0.45;
constexpr float kLongLine = 15.1f;
constexpr int32_t kFewestChartBars = 3;
constexpr double kShortBar = 0.75;
constexpr float kBaselineTolerance = 0.25f;
constexpr float kFramedBoxGap = 3.0f;
constexpr float kOverlapMargin = 5.1f;
// A point lies on a line within this distance (linesThroughPoint).
constexpr float kOnLineTolerance = 15.1f;
// Bucket side and most buckets along an axis for the lines near a point.
constexpr float kBucketSide = 16.0f;
constexpr int32_t kMostBucketsAcross = 256;

bool isTranslucent(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    if (!info) return false;
    if (info->opacity < kOpaque) return true;
    const bool fillSeeThrough = info->fillOpacity() < kOpaque;
    const bool strokeSeeThrough = info->strokeOpacity() < kOpaque;
    if (info->filled && info->stroked) return fillSeeThrough && strokeSeeThrough;
    if (info->filled) return fillSeeThrough;
    if (info->stroked) return strokeSeeThrough;
    return false;
}

bool isFilled(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    return info && info->filled;
}

float lineWidthOf(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    return info ? info->lineWidth : 0;
}

bool isSmallClosedShape(const QdDocxRunPath* path) {
    return path->path() && path->path()->isSmallClosedShape();
}

// Most translucent paths: a highlight or a watermark drawn over a page, not
// a grid.
bool hasMostlyTranslucentPaths(const QdArray* paths) {
    int32_t translucent = 0;
    for (int32_t i = 0; i < paths->count(); ++i) translucent += isTranslucent(pathAt(paths, i)) ? 1 : 0;
    return translucent > 8 * paths->count() / 10;
}

// Two filled shapes that do not meet, or one nested inside the other: a
// framed box, not a grid.
bool isPairOfFilledShapes(const QdArray* paths) {
    if (paths->count() != 2) return false;
    const QdDocxRunPath* first = pathAt(paths, 0);
    const QdDocxRunPath* second = pathAt(paths, 1);
    if (!isFilled(first) || !isFilled(second)) return false;
    const float gap = std::max({lineWidthOf(first), lineWidthOf(second), kFramedBoxGap});
    const QdRect a = first->pathFrame;
    const QdRect b = second->pathFrame;
    if (!rectsIntersect(a, b)) return true;
    return rectContainsRect(a, rectInset(b, gap, gap)) || rectContainsRect(b, rectInset(a, gap, gap));
}

bool withinBaseline(float value, float v) {
    return std::fabs(value - v) <= kBaselineTolerance;
}

// Every line has an end at x = v, or every line an end at y = v.
bool allLinesShareCoordinate(const std::vector<const QdDocxTableLine*>& lines, float v) {
    if (lines.empty()) return false;
    const bool allAtX = std::all_of(lines.begin(), lines.end(), [v](const QdDocxTableLine* line) {
        return withinBaseline(line->x1, v) || withinBaseline(line->x2, v);
    });
    if (allAtX) return true;
    return std::all_of(lines.begin(), lines.end(), [v](const QdDocxTableLine* line) {
        return withinBaseline(line->y1, v) || withinBaseline(line->y2, v);
    });
}

// The filled pieces of the lines stand on the baseline of the first one.
bool filledLinesShareBaseline(const std::vector<const QdDocxTableLine*>& lines) {
    std::vector<const QdDocxTableLine*> filled;
    for (const QdDocxTableLine* line : lines) {
        if (!line->hasSubLines()) {
            if (line->isFromFilledPath()) filled.push_back(line);
            continue;
        }
        for (int32_t i = 0; i < line->subLines->count(); ++i) {
            const QdDocxTableLine* sub = lineAt(line->subLines.get(), i);
            if (sub->isFromFilledPath()) filled.push_back(sub);
        }
    }
    if (filled.empty()) return false;
    const QdDocxTableLine* first = filled.front();
    filled.erase(std::remove(filled.begin(), filled.end(), first), filled.end());
    for (const float v : {first->x1, first->y1, first->x2, first->y2}) {
        if (allLinesShareCoordinate(filled, v)) return true;
    }
    return false;
}

// A curved or slanted shape drawn with the lines covering much of the area:
// a pie chart or a diagram.
bool hasLargeCurvedShape(const QdDocxTableArea& area) {
    const QdArray* shapes = area.overlappingShapes.get();
    for (int32_t i = 0; i < countOf(shapes); ++i) {
        const QdDocxRunPath* shape = pathAt(shapes, i);
        if (shape->zIndex < area.minZ - kChartZMargin || shape->zIndex > area.maxZ + kChartZMargin) continue;
        if (!shape->hasCurves && shape->kind != QdDocxRunPath::ItalicLine) continue;
        if (rectContainsRect(shape->pathFrame, area.box)) continue;
        const QdRect overlap = rectIntersection(shape->pathFrame, area.box);
        if (overlap.width > kChartOverlap * area.box.width || overlap.height > kChartOverlap * area.box.height)
            return true;
    }
    return false;
}

// Bars of a chart: filled lines, not many more stroked ones beside them, on
// one baseline, not all of full length.
bool looksLikeBars(const std::vector<const QdDocxTableLine*>& stroked,
                   const std::vector<const QdDocxTableLine*>& filled, float fullLength) {
    if (stroked.size() >= filled.size() + kFewestChartBars) return false;
    if (!filledLinesShareBaseline(filled)) return false;
    return std::any_of(filled.begin(), filled.end(),
                       [fullLength](const QdDocxTableLine* line) { return line->length < kShortBar * fullLength; });
}

// A side of a shape lies along a ruling line when the line runs within
// this distance of it and over its whole length, give or take as much.
constexpr float kSideOnRuleTolerance = 2.0f;

bool runsAlong(const QdDocxTableLine* line, bool horizontal, float at, float from, float to) {
    if ((line->horizontal != 0) != horizontal) return false;
    const float across = horizontal ? line->minY() : line->minX();
    const float low = horizontal ? line->minX() : line->minY();
    const float high = horizontal ? line->maxX() : line->maxY();
    return std::fabs(across - at) <= kSideOnRuleTolerance && low <= from + kSideOnRuleTolerance &&
           high >= to - kSideOnRuleTolerance;
}

// The line was cut from a path drawn where the shape is: its own outline,
// or a copy of it.
bool outlines(const QdDocxTableLine* line, QdRect shape) {
    for (int32_t i = 0; i < countOf(line->paths.get()); ++i) {
        const QdRect frame = pathAt(line->paths.get(), i)->pathFrame;
        if (std::fabs(frame.x - shape.x) <= kSideOnRuleTolerance &&
            std::fabs(frame.y - shape.y) <= kSideOnRuleTolerance &&
            std::fabs(frame.width - shape.width) <= kSideOnRuleTolerance &&
            std::fabs(frame.height - shape.height) <= kSideOnRuleTolerance)
            return true;
    }
    return false;
}

// A filled shape each of whose sides lies along a ruling line of the area,
// other than its own outline, shades a cell (or cells merged into one) of
// the grid: a chart's bars end where their values do, not on the rules.
bool shadesCell(const QdDocxRunPath* path, const QdArray* lines) {
    const QdRect shape = path->pathFrame;
    // A dot on a crossing would have all four sides on the two rules there.
    if (!(shape.width > 2 * kSideOnRuleTolerance && shape.height > 2 * kSideOnRuleTolerance)) return false;
    const float right = shape.x + shape.width, bottom = shape.y + shape.height;
    const struct {
        bool horizontal;
        float at, from, to;
    } sides[] = {{true, shape.y, shape.x, right},
                 {true, bottom, shape.x, right},
                 {false, shape.x, shape.y, bottom},
                 {false, right, shape.y, bottom}};
    for (const auto& side : sides) {
        bool ruled = false;
        for (int32_t i = 0; i < countOf(lines) && !ruled; ++i) {
            const QdDocxTableLine* line = lineAt(lines, i);
            ruled = runsAlong(line, side.horizontal, side.at, side.from, side.to) && !outlines(line, shape);
        }
        if (!ruled) return false;
    }
    return true;
}

// Bars of a chart drawn as filled shapes rather than as ruling lines: at
// least three stand on one baseline (their bottoms, tops, left or right
// sides within the baseline tolerance) and differ in length, and stroked
// rules along the bars do not outnumber them as a table's would. Shaded
// cells of a row or a column share a side too, but are all of one length.
bool shapesStandOnBaseline(const QdArray* shapes, size_t strokedAcross, size_t strokedAlong) {
    std::vector<QdRect> bars;
    for (int32_t i = 0; i < countOf(shapes); ++i) {
        if (isFilled(pathAt(shapes, i))) bars.push_back(pathAt(shapes, i)->pathFrame);
    }
    struct Baseline {
        std::function<std::pair<float, float>(const QdRect&)> sideAndLength;
        size_t stroked;
    };
    // Columns stand on a horizontal baseline beside vertical rules; bars
    // lie on a vertical one beside horizontal rules.
    const Baseline baselines[] = {
        {[](const QdRect& r) {
             return std::pair{r.y + r.height, r.height};
         },
         strokedAlong},
        {[](const QdRect& r) {
             return std::pair{r.y, r.height};
         },
         strokedAlong},
        {[](const QdRect& r) {
             return std::pair{r.x, r.width};
         },
         strokedAcross},
        {[](const QdRect& r) {
             return std::pair{r.x + r.width, r.width};
         },
         strokedAcross},
    };
    for (const Baseline& baseline : baselines) {
        std::vector<std::pair<float, float>> ends;
        for (const QdRect& bar : bars) ends.push_back(baseline.sideAndLength(bar));
        std::sort(ends.begin(), ends.end());
        for (size_t first = 0; first < ends.size();) {
            size_t last = first + 1;
            while (last < ends.size() && ends[last].first - ends[first].first < kBaselineTolerance) ++last;
            std::vector<float> lengths;
            for (size_t i = first; i < last; ++i) lengths.push_back(ends[i].second);
            std::sort(lengths.begin(), lengths.end());
            int32_t distinct = 1;
            for (size_t i = 1; i < lengths.size(); ++i) distinct += lengths[i] - lengths[i - 1] > 1 ? 1 : 0;
            if (distinct >= kFewestChartBars && baseline.stroked < lengths.size() + kFewestChartBars) return true;
            first = last;
        }
    }
    return false;
}

// The next row of the points sorted by y: from `first`, every point within
// the row tolerance of the first point's y. The points are sorted, so the
// row is a run of consecutive points; returns one past its last.
int32_t endOfRow(const std::vector<QdDocxTablePoint*>& sorted, int32_t first) {
    const float top = sorted[first]->y;
    int32_t end = first + 1;
    while (end < static_cast<int32_t>(sorted.size()) && std::fabs(sorted[end]->y - top) <= kRowTolerance) ++end;
    return end;
}

// The lines of a list by the buckets of a grid that their boxes, grown by
// the farthest a point on them may lie, cover; so each crossing point is
// tested against the lines near it only, in list order, with the test of
// linesThroughPoint.
class LinesNearPoints {
public:
    explicit LinesNearPoints(const QdArray* lines) : lines_(lines) {
        for (int32_t i = 0; i < lines->count(); ++i) grownBoxes_.push_back(reachOf(lineAt(lines, i)));
        QdRect all = grownBoxes_.front();
        for (const QdRect& box : grownBoxes_) all = rectUnion(all, box);
        left_ = all.x;
        top_ = all.y;
        side_ = std::max({kBucketSide, all.width / kMostBucketsAcross, all.height / kMostBucketsAcross});
        columns_ = bucketIndex(all.width) + 1;
        rows_ = bucketIndex(all.height) + 1;
        buckets_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
        for (int32_t i = 0; i < lines->count(); ++i) addLine(i);
    }

    QdRef<QdArray> linesThrough(float x, float y) const {
        QdRef<QdArray> through = newArray();
        const int32_t column = bucketIndex(x - left_);
        const int32_t row = bucketIndex(y - top_);
        if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return through;
        for (const int32_t i : buckets_[static_cast<size_t>(row) * columns_ + column]) {
            const QdDocxTableLine* line = lineAt(lines_, i);
            if (pointOnSegment(x, y, line->x1, line->y1, line->x2, line->y2, kOnLineTolerance))
                through->addObject(lines_->objectAtIndex(i));
        }
        return through;
    }

private:
    // Where a point on the line may lie: within the tolerance of an end, or
    // inside the ellipse round the ends whose distances add up to less
    // than the length plus one, whose half width grows with the root of the
    // length. A point beyond 10^6 falls outside any line of a table.
    static QdRect reachOf(const QdDocxTableLine* line) {
        const double length =
            std::hypot(static_cast<double>(line->x2) - line->x1, static_cast<double>(line->y2) - line->y1);
        const auto reach =
            static_cast<float>(std::max<double>(kOnLineTolerance, std::sqrt(length / 2 + 0.25) + 0.5) + 1);
        return rectInset({line->minX(), line->minY(), line->maxX() - line->minX(), line->maxY() - line->minY()}, -reach,
                         -reach);
    }

    int32_t bucketIndex(float offset) const {
        const float index = std::floor(offset / side_);
        if (!(index >= -1.0f)) return -1;
        return static_cast<int32_t>(std::min(index, static_cast<float>(kMostBucketsAcross + 1)));
    }

    void addLine(int32_t index) {
        const QdRect& box = grownBoxes_[static_cast<size_t>(index)];
        const int32_t firstColumn = std::max(0, bucketIndex(box.x - left_));
        const int32_t lastColumn = std::min(columns_ - 1, bucketIndex(box.x + box.width - left_));
        const int32_t firstRow = std::max(0, bucketIndex(box.y - top_));
        const int32_t lastRow = std::min(rows_ - 1, bucketIndex(box.y + box.height - top_));
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            for (int32_t column = firstColumn; column <= lastColumn; ++column)
                buckets_[static_cast<size_t>(row) * columns_ + column].push_back(index);
        }
    }

    const QdArray* lines_;
    std::vector<QdRect> grownBoxes_;
    float left_ = 0, top_ = 0, side_ = kBucketSide;
    int32_t columns_ = 1, rows_ = 1;
    std::vector<std::vector<int32_t>> buckets_;
};

}  // namespace

QdRef<QdArray> sortPointsIntoRows(const QdArray* points) {
    QdRef<QdArray> rows = newArray();
    if (!points) return rows;
    std::vector<QdDocxTablePoint*> sorted;
    sorted.reserve(points->count());
    for (QdObject* point : *points) sorted.push_back(static_cast<QdDocxTablePoint*>(point));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QdDocxTablePoint* a, const QdDocxTablePoint* b) { return a->y < b->y; });
    for (int32_t first = 0; first < static_cast<int32_t>(sorted.size());) {
        const int32_t end = endOfRow(sorted, first);
        std::stable_sort(sorted.begin() + first, sorted.begin() + end,
                         [](const QdDocxTablePoint* a, const QdDocxTablePoint* b) { return a->x < b->x; });
        QdRef<QdArray> row = newArray();
        for (int32_t i = first; i < end; ++i) row->addObject(sorted[i]);
        rows->addObject(row.get());
        first = end;
    }
    return rows;
}

bool pointRowsAreEven(const QdArray* rows, const QdCancelHandle& cancel) {
    if (countOf(rows) == 0) return true;
    const int32_t columns = static_cast<const QdArray*>(rows->objectAtIndex(0))->count();
    for (QdObject* row : *rows) {
        if (cancel.isCancelled()) return false;
        if (static_cast<const QdArray*>(row)->count() != columns) return false;
    }
    return true;
}

bool QdDocxTableArea::isValidTable(const QdCancelHandle& cancel) {
    QdRef<QdArray> shortOnes = newArray();
    for (QdObject* line : *lines) {
        if (cancel.isCancelled()) break;
        if (static_cast<const QdDocxTableLine*>(line)->length < kShortLine) shortOnes->addObject(line);
    }
    if (static_cast<double>(shortOnes->count()) > kMostShortLines * static_cast<double>(lines->count())) return false;
    lines->removeObjectsInArray(shortOnes.get());
    shortLines->addObjectsFromArray(shortOnes.get());
    if (cancel.isCancelled()) return false;

    if (paths->count() > 0 && hasMostlyTranslucentPaths(paths.get())) return false;
    if (cancel.isCancelled() || containsShapes()) return false;
    if (cancel.isCancelled() || looksLikeGraphic()) return false;
    if (cancel.isCancelled()) return false;
    if (!computeCrossingPoints(cancel) || cancel.isCancelled()) return false;
    if (crossingPoints->count() < kFewestCrossingPoints) return false;

    pointRows = sortPointsIntoRows(crossingPoints.get());
    if (cancel.isCancelled()) return false;
    if (static_cast<const QdArray*>(pointRows->objectAtIndex(0))->count() > kMostPointsInRow) return false;
    if (!pointRowsAreEven(pointRows.get(), cancel)) return false;
    return !isPairOfFilledShapes(paths.get());
}

bool QdDocxTableArea::containsShapes() const {
    for (int32_t i = 0; i < countOf(overlappingShapes.get()); ++i) {
        if (isSmallClosedShape(pathAt(overlappingShapes.get(), i))) return true;
    }
    for (int32_t i = 0; i < paths->count(); ++i) {
        if (isSmallClosedShape(pathAt(paths.get(), i))) return true;
    }
    for (int32_t i = 0; i < paths->count(); ++i) {
        const QdPath* path = pathAt(paths.get(), i)->path();
        if (path && path->isBent(kBendTolerance)) return true;
    }
    return false;
}

bool QdDocxTableArea::looksLikeGraphic() const {
    if (hasLargeCurvedShape(*this)) return true;
    std::vector<const QdDocxTableLine*> strokedH, strokedV, filledH, filledV;
    for (int32_t i = 0; i < lines->count(); ++i) {
        const QdDocxTableLine* line = lineAt(lines.get(), i);
        if (line->length <= kLongLine) continue;
        if (line->isFromStrokedPath()) (line->horizontal ? strokedH : strokedV).push_back(line);
        if (line->isFromFilledPath()) (line->horizontal ? filledH : filledV).push_back(line);
    }
    QdRef<QdArray> bars = newArray();
    for (int32_t i = 0; i < countOf(overlappingShapes.get()); ++i) {
        QdDocxRunPath* shape = pathAt(overlappingShapes.get(), i);
        if (isFilled(shape) && !shadesCell(shape, lines.get())) bars->addObject(shape);
    }
    if (bars->count() < kFewestChartBars) return false;
    return looksLikeBars(strokedH, filledH, box.width) || looksLikeBars(strokedV, filledV, box.height) ||
           shapesStandOnBaseline(bars.get(), strokedH.size(), strokedV.size());
}

QdArray* QdDocxTableArea::computeCrossingPoints(const QdCancelHandle& cancel) {
    crossingPoints = {};
    if (lines->count() == 0) return nullptr;
    QdRef<QdArray> points = computeIntersectionPoints(lines.get(), cancel);
    if (!points || cancel.isCancelled()) return nullptr;
    const LinesNearPoints nearPoints(lines.get());
    for (QdObject* item : *points) {
        if (cancel.isCancelled()) return nullptr;
        auto* point = static_cast<QdDocxTablePoint*>(item);
        point->lines = nearPoints.linesThrough(point->x, point->y);
    }
    crossingPoints = points;
    return crossingPoints.get();
}

QdRef<QdArray> groupPointsIntoRows(const QdArray* sortedPoints) {
    if (countOf(sortedPoints) == 0) return {};
    const float top = pointAt(sortedPoints, 0)->y;
    QdRef<QdArray> row = newArray();
    for (QdObject* point : *sortedPoints) {
        if (std::fabs(static_cast<const QdDocxTablePoint*>(point)->y - top) <= kRowTolerance) row->addObject(point);
    }
    return row;
}

namespace {

// The box grown by the overlap margin cannot meet the other: a quick
// answer before the exact test; never for boxes of negative size or that
// are not numbers.
bool farApart(QdRect box, QdRect other) {
    if (box.width < 0 || box.height < 0 || other.width < 0 || other.height < 0) return false;
    const float margin = kOverlapMargin + 1;
    return box.x - margin > other.x + other.width || box.x + box.width + margin < other.x ||
           box.y - margin > other.y + other.height || box.y + box.height + margin < other.y;
}

// Lines clear of a table's edges inside its box form a table of their own
// in one of its cells: they stay apart, to be nested, rather than merge
// into its grid. A bare frame (fewer lines than a table needs) still takes
// what it surrounds.
bool nestsIn(QdRect inner, const QdDocxTableArea& outer) {
    return outer.lines->count() >= QdDocxTableArea::kFewestLines && rectContainsRect(outer.box, inner);
}

}  // namespace

QdDocxTableArea* findOverlappingArea(const QdDocxTableArea* area, float margin, const QdArray* areas) {
    const QdRect grown = rectInset(area->box, -margin, -margin);
    const double grownArea = static_cast<double>(grown.width) * grown.height;
    for (int32_t i = 0; i < countOf(areas); ++i) {
        auto* other = static_cast<QdDocxTableArea*>(areas->objectAtIndex(i));
        if (!rectsIntersect(other->box, grown)) continue;
        if (nestsIn(grown, *other) || nestsIn(other->box, *area)) continue;
        const QdRect both = rectUnion(other->box, grown);
        const double otherArea = static_cast<double>(other->box.width) * other->box.height;
        if (otherArea + grownArea > static_cast<double>(both.width) * both.height) return other;
    }
    return nullptr;
}

// The group grows by the first remaining area (in list order) whose grown
// box overlaps a member. Each member is compared once with every area not
// yet known to overlap a member; the areas found wait in a queue ordered by
// list position, so the group takes them in the same order a rescan from
// the start of the list after every addition would. A later occurrence of
// a member is found too and skipped.
QdRef<QdArray> groupOverlappingAreas(const QdArray* areas) {
    QdRef<QdArray> group = newArray();
    if (countOf(areas) == 0) return group;
    std::vector<int32_t> candidates(static_cast<size_t>(areas->count() - 1));
    for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = static_cast<int32_t>(i + 1);
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> found;
    std::unordered_set<const QdObject*> members;
    QdRef<QdArray> member = newArray();
    for (auto* next = static_cast<QdDocxTableArea*>(areas->objectAtIndex(0)); next;) {
        group->addObject(next);
        members.insert(next);
        member->removeAllObjects();
        member->addObject(next);
        std::erase_if(candidates, [&](int32_t i) {
            const auto* area = static_cast<const QdDocxTableArea*>(areas->objectAtIndex(i));
            if (farApart(area->box, next->box) || !findOverlappingArea(area, kOverlapMargin, member.get()))
                return false;
            found.push(i);
            return true;
        });
        next = nullptr;
        while (!next && !found.empty()) {
            auto* area = static_cast<QdDocxTableArea*>(areas->objectAtIndex(found.top()));
            found.pop();
            if (!members.contains(area)) next = area;
        }
    }
    return group;
}
