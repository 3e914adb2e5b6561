// Tests on path runs, group operations, line and rectangle merging and the
// search for paths hidden by their background.
#include "QdDocxPathMerging.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QdDocxComparisons.h"
#include "QdDocxGeometryHelpers.h"
#include "QdDocxRun.h"

namespace {

// `inner` lies within `outer`, edges compared directly: the union of the
// two would be recomputed from its corners and could miss `outer` by a
// rounding step.
bool encloses(QdRect outer, QdRect inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

using RunSet = std::unordered_set<const QdDocxRunPath*>;

QdDocxRunPath* asPathRun(QdObject* object) {
    return dynamic_cast<QdDocxRunPath*>(object);
}

QdRef<QdArray> newArray() {
    return QdRef<QdArray>::adopt(new QdArray());
}

bool cancelled(const std::atomic<bool>* cancelFlag) {
    return cancelFlag && cancelFlag->load(std::memory_order_relaxed);
}

bool hasElements(const QdDocxRunPath* run) {
    return run && run->path() && run->path()->count() > 0;
}

QdRect grownRect(QdRect rect, float dx, float dy) {
    return {rect.x - dx, rect.y - dy, std::max(0.0f, rect.width + 2 * dx), std::max(0.0f, rect.height + 2 * dy)};
}

float areaOf(QdRect rect) {
    return rect.width * rect.height;
}

// The overlap that counts between two drawn things: more than a point
// each way.
bool overlapsByMoreThanAPoint(QdRect a, QdRect b) {
    QdRect overlap = rectIntersection(a, b);
    return overlap.width > 1 && overlap.height > 1;
}

// Whether the two boxes come within `margin` of each other; a quick test
// that every pair a merge test can accept passes.
bool withinMargin(QdRect a, QdRect b, float margin) {
    return a.x - margin <= b.x + b.width && b.x <= a.x + a.width + margin && a.y - margin <= b.y + b.height &&
           b.y <= a.y + a.height + margin;
}

// A zero-sized frame may only be stale: it is recomputed once before the
// run is given up as having no extent.
bool frameStaysZeroSized(QdDocxRunPath* run) {
    if (rectIsZeroSized(run->pathFrame)) run->updateFrame();
    return rectIsZeroSized(run->pathFrame);
}

bool paintsNothing(const QdDocxPathInfo* info) {
    return !info || (!info->filled && !info->stroked);
}

// The colour two lines are compared by: the stroke before the fill.
QdRGBA lineColour(const QdDocxPathInfo* info) {
    if (info && info->stroked) return info->strokeRGBA();
    if (info && info->filled) return info->fillRGBA();
    return {0, 0, 0, 1};
}

// The colour two rectangles are compared by: the fill before the stroke.
QdRGBA rectangleColour(const QdDocxPathInfo* info) {
    if (info && info->filled) return info->fillRGBA();
    if (info && info->stroked) return info->strokeRGBA();
    return {0, 0, 0, 1};
}

// A second run that paints nothing takes the first one's colour.
bool coloursMatch(const QdDocxRunPath* a, const QdDocxRunPath* b, QdRGBA (*colourOf)(const QdDocxPathInfo*)) {
    QdRGBA first = colourOf(a->pathInfo());
    QdRGBA second = paintsNothing(b->pathInfo()) ? first : colourOf(b->pathInfo());
    return colorsNearlyEqual(first, second);
}

bool isLineKind(int32_t kind) {
    return kind == QdDocxRunPath::HorizontalLine || kind == QdDocxRunPath::VerticalLine;
}

bool isLineMergeKind(int32_t kind) {
    return isLineKind(kind) || kind == QdDocxRunPath::SmallSquare;
}

// The thickness that line grouping compares.
float lineThickness(const QdDocxRunPath* run) {
    const QdDocxPathInfo* info = run->pathInfo();
    if (!info) return 0;
    if (info->stroked) return info->lineWidth;
    if (info->filled && (run->kind == QdDocxRunPath::SmallSquare || run->kind == QdDocxRunPath::Rectangle)) {
        return std::min(run->pathFrame.width, run->pathFrame.height);
    }
    return 0;
}

// The description the merged run is rewritten into; a run without one gets
// a new one.
QdDocxPathInfo* ensurePathInfo(QdDocxRunPath* run) {
    if (!run->pathInfo()) {
        QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
        run->setPictInfo(info.get());
    }
    return run->pathInfo();
}

void setInfoBox(QdDocxPathInfo* info, QdRect box) {
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
}

// Candidates of a merge pass: distinct path runs in the order given.
std::vector<QdDocxRunPath*> distinctPathRuns(const QdArray* runs) {
    std::vector<QdDocxRunPath*> result;
    RunSet seen;
    for (QdObject* object : *runs) {
        QdDocxRunPath* run = asPathRun(object);
        if (run && seen.insert(run).second) result.push_back(run);
    }
    return result;
}

// Whether a line candidate is tried against a group of the given kind and
// thickness.
bool lineCandidateTried(const QdDocxRunPath* candidate, int32_t groupKind, float groupThickness) {
    if (candidate->kind == QdDocxRunPath::SmallSquare) return true;
    if (groupKind == QdDocxRunPath::SmallSquare) return isLineKind(candidate->kind);
    return candidate->kind == groupKind && std::fabs(lineThickness(candidate) - groupThickness) < 1;
}

// canMergeLine accepts only runs whose frames come within 3.1 points (the
// growth along the line) of each other.
constexpr float kLineReach = 3.2f;

bool mergesWithSomeLine(const std::vector<QdDocxRunPath*>& members, size_t memberCount, QdDocxRunPath* candidate) {
    for (size_t i = 0; i < memberCount; ++i) {
        QdDocxRunPath* member = members[i];
        bool mayMerge = rectIsZeroSized(member->pathFrame) || rectIsZeroSized(candidate->pathFrame) ||
                        withinMargin(member->pathFrame, candidate->pathFrame, kLineReach);
        if (mayMerge && canMergeLine(member, candidate)) return true;
    }
    return false;
}

std::vector<QdDocxRunPath*> mergeableLineGroup(const std::vector<QdDocxRunPath*>& candidates) {
    std::vector<QdDocxRunPath*> group;
    if (candidates.empty()) return group;
    auto seedPosition = std::find_if(candidates.begin(), candidates.end(),
                                     [](const QdDocxRunPath* run) { return isLineKind(run->kind); });
    QdDocxRunPath* seed = seedPosition != candidates.end() ? *seedPosition : candidates.front();
    group.push_back(seed);
    int32_t groupKind = seed->kind;
    float groupThickness = lineThickness(seed);
    for (QdDocxRunPath* candidate : candidates) {
        if (candidate == seed || !lineCandidateTried(candidate, groupKind, groupThickness)) continue;
        if (!mergesWithSomeLine(group, group.size(), candidate)) continue;
        group.push_back(candidate);
        if (groupKind == QdDocxRunPath::SmallSquare && isLineKind(candidate->kind)) {
            groupKind = candidate->kind;
            groupThickness = lineThickness(candidate);
        }
    }
    return group;
}

QdRef<QdArray> arrayOf(const std::vector<QdDocxRunPath*>& runs) {
    QdRef<QdArray> array = newArray();
    for (QdDocxRunPath* run : runs) array->addObject(run);
    return array;
}

void removeRuns(std::vector<QdDocxRunPath*>& runs, const RunSet& unwanted) {
    std::erase_if(runs, [&](const QdDocxRunPath* run) { return unwanted.count(run) > 0; });
}

bool isFilledRectangleCandidate(const QdDocxRunPath* run) {
    const QdDocxPathInfo* info = run->pathInfo();
    if (run->kind != QdDocxRunPath::Rectangle || !info || !info->filled) return false;
    return !info->stroked || colorsNearlyEqual(info->strokeRGBA(), info->fillRGBA());
}

// The two overlap tests of a rectangle candidate depend only on its frame
// and on the paths and runs that are no candidates, which stay the same
// through every pass of mergeAdjacentRectangles: each candidate is tested
// once, and again only after a merge changed its frame.
class EarlierOverlapCache {
public:
    EarlierOverlapCache(const QdArray* otherPaths, const QdArray* otherRuns)
        : otherPaths_(otherPaths), otherRuns_(otherRuns) {}

    bool overlapsSomethingEarlier(const QdDocxRunPath* run) {
        auto found = entries_.find(run);
        if (found != entries_.end() && found->second.frame == run->pathFrame) return found->second.overlaps;
        bool overlaps = overlapsEarlierPath(run, otherPaths_) || overlapsEarlierRun(run, otherRuns_);
        entries_[run] = {run->pathFrame, overlaps};
        return overlaps;
    }

private:
    struct Entry {
        QdRect frame;
        bool overlaps = false;
    };
    const QdArray* otherPaths_;
    const QdArray* otherRuns_;
    std::unordered_map<const QdDocxRunPath*, Entry> entries_;
};

void sortByZ(std::vector<QdDocxRunPath*>& runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const QdDocxRunPath* a, const QdDocxRunPath* b) { return a->zIndex < b->zIndex; });
}

// The group's drawing orders, in ascending order, are 0, 1, 2, ...: no
// other drawing can lie between its members.
bool drawingOrdersCountFromZero(const std::vector<QdDocxRunPath*>& group) {
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i]->zIndex != static_cast<int32_t>(i)) return false;
    }
    return true;
}

// Some member drawn from `lowestZ` on is overlapped by a rectangle outside
// the group drawn before it (and not before `lowestZ`): merging would move
// paint across that rectangle.
bool memberCoveredByOtherRectangle(const std::vector<QdDocxRunPath*>& group, const RunSet& members,
                                   const std::vector<QdDocxRunPath*>& rectangles, int32_t lowestZ) {
    for (const QdDocxRunPath* member : group) {
        if (member->zIndex < lowestZ) continue;
        for (const QdDocxRunPath* other : rectangles) {
            if (other->zIndex < lowestZ || other->zIndex >= member->zIndex || members.count(other)) continue;
            if (overlapsByMoreThanAPoint(other->pathFrame, member->pathFrame)) return true;
        }
    }
    return false;
}

// Whether a group that just took a candidate may keep it: false when a
// rectangle outside the group was drawn between its largest member and a
// later member over that member. `complete` tells that the group is to be
// returned as it is.
bool keepsRectangleCandidate(const std::vector<QdDocxRunPath*>& group, const RunSet& members,
                             const std::vector<QdDocxRunPath*>& rectangles, bool exactFit, bool* complete) {
    *complete = false;
    if (drawingOrdersCountFromZero(group)) {
        *complete = exactFit;
        return true;
    }
    const QdDocxRunPath* largest = group.front();
    const QdDocxRunPath* highest = group.front();
    for (const QdDocxRunPath* member : group) {
        if (areaOf(member->pathFrame) > areaOf(largest->pathFrame)) largest = member;
        if (member->zIndex > highest->zIndex) highest = member;
    }
    if (largest->zIndex >= highest->zIndex) return true;
    if (memberCoveredByOtherRectangle(group, members, rectangles, largest->zIndex)) return false;
    *complete = exactFit;
    return true;
}

std::vector<QdDocxRunPath*> mergeableRectangleGroup(const std::vector<QdDocxRunPath*>& rectangles,
                                                    EarlierOverlapCache& overlaps) {
    std::vector<QdDocxRunPath*> group;
    if (rectangles.empty()) return group;
    QdDocxRunPath* first = rectangles.front();
    group.push_back(first);
    RunSet members{first};
    for (QdDocxRunPath* candidate : rectangles) {
        if (members.count(candidate) || overlaps.overlapsSomethingEarlier(candidate)) continue;
        // Which member accepts the candidate changes nothing but the fit:
        // the group that would result is the same.
        bool exactFit = false;
        bool accepted = std::any_of(group.begin(), group.end(), [&](QdDocxRunPath* member) {
            return canMergeRectangle(member, candidate, &exactFit);
        });
        if (!accepted) continue;
        group.push_back(candidate);
        members.insert(candidate);
        sortByZ(group);
        bool complete = false;
        if (!keepsRectangleCandidate(group, members, rectangles, exactFit, &complete)) {
            group.erase(std::find(group.begin(), group.end(), candidate));
            members.erase(candidate);
            continue;
        }
        if (complete) return group;
    }
    return group;
}

}  // namespace

bool overlapsEarlierPath(const QdDocxRunPath* run, const QdArray* others) {
    if (!run || !others) return false;
    for (QdObject* object : *others) {
        const QdDocxRunPath* other = asPathRun(object);
        if (other && other->zIndex < run->zIndex && overlapsByMoreThanAPoint(other->pathFrame, run->pathFrame)) {
            return true;
        }
    }
    return false;
}

bool overlapsEarlierRun(const QdDocxRunPath* run, const QdArray* others) {
    if (!run || !others) return false;
    for (QdObject* object : *others) {
        const auto* other = dynamic_cast<const QdDocxRun*>(object);
        if (other && other->zIndex < run->zIndex && overlapsByMoreThanAPoint(other->frame(), run->pathFrame)) {
            return true;
        }
    }
    return false;
}

bool canMergeLine(QdDocxRunPath* a, QdDocxRunPath* b) {
    if (!hasElements(a) || !hasElements(b)) return false;
    bool kindsFit = a->kind == b->kind || (a->kind == QdDocxRunPath::SmallSquare && isLineKind(b->kind)) ||
                    (b->kind == QdDocxRunPath::SmallSquare && isLineKind(a->kind));
    if (!kindsFit || frameStaysZeroSized(a) || frameStaysZeroSized(b)) return false;
    if (!coloursMatch(a, b, lineColour)) return false;

    QdRect fa = a->pathFrame;
    QdRect fb = b->pathFrame;
    QdRect both = rectUnion(fa, fb);
    if (rectsEqualWithin(both.x, both.y, both.width, both.height, fb.x, fb.y, fb.width, fb.height, 0.1f) ||
        rectsEqualWithin(both.x, both.y, both.width, both.height, fa.x, fa.y, fa.width, fa.height, 0.1f)) {
        return true;
    }
    float dx = 0;
    float dy = 0;
    if (a->kind == QdDocxRunPath::HorizontalLine || b->kind == QdDocxRunPath::HorizontalLine) {
        if (std::fabs(both.height - fa.height) > 0.25f) return false;
        dx = 3.1f;
    } else if (a->kind == QdDocxRunPath::VerticalLine || b->kind == QdDocxRunPath::VerticalLine) {
        if (std::fabs(both.width - fa.width) > 0.25f) return false;
        dy = 3.1f;
    } else {
        return false;
    }
    if (!rectsIntersect(grownRect(fb, dx, dy), fa) && !rectsIntersect(grownRect(fa, dx, dy), fb)) return false;
    // Two lines that only meet at a corner stay apart.
    bool widens = both.width > std::max(fa.width, fb.width) + 0.2f;
    bool heightens = both.height > std::max(fa.height, fb.height) + 0.2f;
    return !(widens && heightens);
}

bool canMergeRectangle(QdDocxRunPath* a, QdDocxRunPath* b, bool* exactFit) {
    if (exactFit) *exactFit = false;
    if (!hasElements(a) || !hasElements(b) || frameStaysZeroSized(a) || frameStaysZeroSized(b)) return false;
    if (!coloursMatch(a, b, rectangleColour)) return false;

    const QdDocxPathInfo* infoA = a->pathInfo();
    const QdDocxPathInfo* infoB = b->pathInfo();
    float widthA = infoA ? infoA->lineWidth : 0;
    float widthB = infoB ? infoB->lineWidth : 0;
    float tolerance = 0.75f;
    if (infoA && infoB && infoA->filled && infoB->filled) {
        tolerance = 1.0f;
    } else if (widthA < 0.5f && widthB < 0.5f) {
        tolerance = 0.375f;
    } else if (widthA < 1 && widthB < 1) {
        tolerance = 0.5f;
    }
    QdRect fa = a->pathFrame;
    QdRect fb = b->pathFrame;
    if (encloses(fa, grownRect(fb, tolerance, tolerance)) || encloses(fb, grownRect(fa, tolerance, tolerance))) {
        return true;
    }
    QdRect both = rectUnion(fa, fb);
    QdRect shared = rectIntersection(fa, fb);
    if (std::fabs(areaOf(fa) + areaOf(fb) - areaOf(shared) - areaOf(both)) < 7.1f) {
        if (exactFit) *exactFit = true;
        return true;
    }
    return false;
}

QdRect unionOfPathFrames(const QdArray* runs) {
    QdRect result;
    bool first = true;
    if (!runs) return result;
    for (QdObject* object : *runs) {
        const QdDocxRunPath* run = asPathRun(object);
        if (!run) continue;
        result = first ? run->pathFrame : rectUnion(result, run->pathFrame);
        first = false;
    }
    return result;
}

bool pathGroupIsDense(const QdArray* runs) {
    if (!runs || runs->count() == 0) return false;
    int64_t elements = 0;
    for (QdObject* object : *runs) {
        const QdDocxRunPath* run = asPathRun(object);
        if (run && run->path()) elements += run->path()->count();
    }
    QdRect both = unionOfPathFrames(runs);
    return static_cast<double>(elements) > std::max(both.width, both.height) / 7.1 + 6;
}

QdRef<QdArray> collectMergeableLines(const QdArray* runs) {
    if (!runs) return newArray();
    return arrayOf(mergeableLineGroup(distinctPathRuns(runs)));
}

QdRef<QdDocxRunPath> mergePathsIntoLine(const QdArray* runs) {
    if (!runs) return {};
    QdRect both = unionOfPathFrames(runs);
    float widthFloor = 0.1f;
    QdDocxRunPath* result = nullptr;
    QdDocxRunPath* firstRun = nullptr;
    for (QdObject* object : *runs) {
        QdDocxRunPath* run = asPathRun(object);
        if (!run) continue;
        if (!firstRun) firstRun = run;
        const QdDocxPathInfo* info = run->pathInfo();
        if (info && info->stroked) widthFloor = std::max(widthFloor, info->lineWidth);
        if (run->kind != QdDocxRunPath::SmallSquare) {
            result = run;
            break;
        }
    }
    if (!result) result = firstRun;
    if (!result) return {};

    QdDocxPathInfo* info = ensurePathInfo(result);
    result->pathFrame = both;
    setInfoBox(info, both);
    if (!info->stroked) {
        info->stroked = true;
        // The fill becomes the stroke, transparency included.
        if (info->filled) {
            info->setStrokeOpacity(info->fillOpacity());
            info->setStrokeColor(info->fillColor());
        }
    }
    info->filled = false;

    QdRef<QdPath> line = QdRef<QdPath>::adopt(new QdPath());
    float thickness = 0;
    if (both.width > both.height) {
        line->moveTo(both.x, both.y + both.height / 2);
        line->lineTo(both.x + both.width, both.y + both.height / 2);
        result->kind = QdDocxRunPath::HorizontalLine;
        thickness = both.height;
    } else {
        line->moveTo(both.x + both.width / 2, both.y);
        line->lineTo(both.x + both.width / 2, both.y + both.height);
        result->kind = QdDocxRunPath::VerticalLine;
        thickness = both.width;
    }
    info->lineWidth = std::max(thickness, widthFloor);
    result->setPath(line.get());
    return QdRef<QdDocxRunPath>::retain(result);
}

QdRef<QdArray> mergeLinePaths(const QdArray* runs, const std::atomic<bool>* cancelFlag) {
    QdRef<QdArray> result = newArray();
    if (!runs) return result;
    QdRef<QdArray> sorted = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    sortRunsByZOrder(sorted.get());

    std::vector<QdDocxRunPath*> candidates;
    RunSet seen;
    for (QdObject* object : *sorted) {
        QdDocxRunPath* run = asPathRun(object);
        if (run && isLineMergeKind(run->kind)) {
            if (seen.insert(run).second) candidates.push_back(run);
        } else {
            result->addObject(object);
        }
    }
    while (!candidates.empty()) {
        if (cancelled(cancelFlag)) break;
        std::vector<QdDocxRunPath*> group = mergeableLineGroup(candidates);
        if (group.size() == 1) {
            result->addObject(group.front());
            removeRuns(candidates, {group.front()});
            continue;
        }
        // The merged line stays a candidate to take further pieces.
        QdRef<QdDocxRunPath> merged = mergePathsIntoLine(arrayOf(group).get());
        RunSet absorbed(group.begin(), group.end());
        absorbed.erase(merged.get());
        removeRuns(candidates, absorbed);
    }
    for (QdDocxRunPath* run : candidates) result->addObject(run);
    sortRunsByZOrder(result.get());
    return result;
}

QdRef<QdArray> convertThinShapesToLines(const QdArray* runs) {
    QdRef<QdArray> result = newArray();
    if (!runs) return result;
    for (QdObject* object : *runs) {
        QdDocxRunPath* run = asPathRun(object);
        if (!run || !hasElements(run) || run->hasCurves) {
            result->addObject(object);
            continue;
        }
        bool shapeKind = run->kind == QdDocxRunPath::Shape || run->kind == QdDocxRunPath::SmallSquare ||
                         run->kind == QdDocxRunPath::Rectangle || run->kind == QdDocxRunPath::Unknown;
        QdRect frame = run->pathFrame;
        bool thin = (frame.width < 5.01f && frame.height > 10.02f) || (frame.height < 5.01f && frame.width > 10.02f);
        const QdDocxPathInfo* info = run->pathInfo();
        bool plainFill =
            info && info->filled && (!info->stroked || colorsNearlyEqual(info->strokeRGBA(), info->fillRGBA()));
        if (!shapeKind || !thin || !plainFill) {
            result->addObject(object);
            continue;
        }
        QdRef<QdArray> alone = arrayOf({run});
        result->addObject(mergePathsIntoLine(alone.get()).get());
    }
    return result;
}

QdRef<QdArray> collectMergeableRectangles(const QdArray* rectangles, const QdArray* otherPaths,
                                          const QdArray* otherRuns) {
    if (!rectangles) return newArray();
    EarlierOverlapCache overlaps(otherPaths, otherRuns);
    return arrayOf(mergeableRectangleGroup(distinctPathRuns(rectangles), overlaps));
}

QdRef<QdDocxRunPath> mergePathsIntoRectangle(const QdArray* runs) {
    if (!runs) return {};
    QdDocxRunPath* result = nullptr;
    for (QdObject* object : *runs) {
        result = asPathRun(object);
        if (result) break;
    }
    if (!result) return {};
    QdRect both = unionOfPathFrames(runs);
    QdDocxPathInfo* info = ensurePathInfo(result);
    result->pathFrame = both;
    setInfoBox(info, both);
    if (info->stroked && !info->filled) {
        // The stroke becomes the fill, transparency included.
        info->setFillOpacity(info->strokeOpacity());
        info->setFillColor(info->strokeColor());
    }
    info->lineWidth = 0;
    info->stroked = false;
    info->filled = true;

    QdRef<QdPath> outline = QdRef<QdPath>::adopt(new QdPath());
    outline->moveTo(both.x, both.y);
    outline->lineTo(both.x + both.width, both.y);
    outline->lineTo(both.x + both.width, both.y + both.height);
    outline->lineTo(both.x, both.y + both.height);
    result->setPath(outline.get());
    result->kind = QdDocxRunPath::Rectangle;
    result->clipPaths = {};
    return QdRef<QdDocxRunPath>::retain(result);
}

QdRef<QdArray> mergeAdjacentRectangles(const QdArray* paths, const QdArray* otherRuns,
                                       const std::atomic<bool>* cancelFlag) {
    QdRef<QdArray> result = newArray();
    if (!paths) return result;
    std::vector<QdDocxRunPath*> candidates;
    QdRef<QdArray> otherPaths = newArray();
    RunSet seen;
    for (QdObject* object : *paths) {
        QdDocxRunPath* run = asPathRun(object);
        if (run && isFilledRectangleCandidate(run)) {
            if (seen.insert(run).second) candidates.push_back(run);
            continue;
        }
        result->addObject(object);
        if (run) otherPaths->addObject(run);
    }
    EarlierOverlapCache overlaps(otherPaths.get(), otherRuns);
    while (candidates.size() > 1) {
        if (cancelled(cancelFlag)) break;
        std::vector<QdDocxRunPath*> group = mergeableRectangleGroup(candidates, overlaps);
        if (group.size() == 1) {
            result->addObject(group.front());
            removeRuns(candidates, {group.front()});
            continue;
        }
        // The merged rectangle stays a candidate to take further pieces.
        QdRef<QdDocxRunPath> merged = mergePathsIntoRectangle(arrayOf(group).get());
        RunSet absorbed(group.begin(), group.end());
        absorbed.erase(merged.get());
        removeRuns(candidates, absorbed);
    }
    for (QdDocxRunPath* run : candidates) result->addObject(run);
    sortRunsByZOrder(result.get());
    return result;
}

QdRef<QdArray> collectPathsInsideRectangle(const QdDocxRunPath* rectangle, const QdArray* runs) {
    if (!runs || runs->count() == 0) return {};
    if (rectangle && rectangle->kind != QdDocxRunPath::Rectangle) return {};
    const QdRGBA white{255, 255, 255, 255};
    const QdDocxPathInfo* rectangleInfo = rectangle ? rectangle->pathInfo() : nullptr;
    bool bounded = rectangleInfo && rectangleInfo->filled && !colorsNearlyEqual(rectangleInfo->fillRGBA(), white);
    QdRGBA background = bounded ? rectangleInfo->fillRGBA() : white;

    QdRef<QdArray> candidates = newArray();
    QdRef<QdArray> others = newArray();
    for (QdObject* object : *runs) {
        QdDocxRunPath* run = asPathRun(object);
        // The rectangle is the background itself, neither hidden nor a
        // drawing beneath the others.
        if (!run || run == rectangle) continue;
        bool inside = !bounded || (run->zIndex >= rectangle->zIndex && encloses(rectangle->pathFrame, run->pathFrame));
        const QdDocxPathInfo* info = run->pathInfo();
        bool fillHidden = !info || !info->filled || colorsNearlyEqual(info->fillRGBA(), background);
        bool strokeHidden = !info || !info->stroked || colorsNearlyEqual(info->strokeRGBA(), background);
        (inside && fillHidden && strokeHidden ? candidates : others)->addObject(run);
    }
    QdRef<QdArray> result = newArray();
    for (QdObject* object : *candidates) {
        if (!overlapsEarlierPath(asPathRun(object), others.get())) result->addObject(object);
    }
    return result;
}
