// Rectangle merging and the search for paths hidden by their background.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "docx/model/QdDocxPathMerging.h"
#include "docx/model/QdDocxPathMergingSupport.h"
#include "docx/model/QdDocxRun.h"

using namespace pathmerging;

namespace {

// The colour two rectangles are compared by: the fill before the stroke.
QdRGBA rectangleColour(const QdDocxPathInfo* info) {
    if (info && info->filled) return info->fillRGBA();
    if (info && info->stroked) return info->strokeRGBA();
    return {0, 0, 0, 1};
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

// Frame arithmetic alone: false only for frames that canMergeRectangle
// rejects, neither overlapping nor filling their union together.
bool rectanglesMayMerge(QdRect a, QdRect b) {
    if (rectIsZeroSized(a) || rectIsZeroSized(b)) return true;
    QdRect shared = rectIntersection(a, b);
    if (shared.width > 0 && shared.height > 0) return true;
    return std::fabs(areaOf(a) + areaOf(b) - areaOf(shared) - areaOf(rectUnion(a, b))) < 7.1f;
}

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
                                   const std::vector<Candidate>& rectangles, int32_t lowestZ) {
    for (const QdDocxRunPath* member : group) {
        if (member->zIndex < lowestZ) continue;
        for (const Candidate& other : rectangles) {
            if (other.z < lowestZ || other.z >= member->zIndex) continue;
            QdRect frame = rectIsZeroSized(other.frame) ? other.run->pathFrame : other.frame;
            if (overlapsByMoreThanAPoint(frame, member->pathFrame) && !members.count(other.run)) return true;
        }
    }
    return false;
}

// Whether a group that just took a candidate may keep it: false when a
// rectangle outside the group was drawn between its largest member and a
// later member over that member. `complete` tells that the group is to be
// returned as it is.
bool keepsRectangleCandidate(const std::vector<QdDocxRunPath*>& group, const RunSet& members,
                             const std::vector<Candidate>& rectangles, bool exactFit, bool* complete) {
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

std::vector<QdDocxRunPath*> mergeableRectangleGroup(const std::vector<Candidate>& rectangles,
                                                    EarlierOverlapCache& overlaps) {
    std::vector<QdDocxRunPath*> group;
    if (rectangles.empty()) return group;
    QdDocxRunPath* first = rectangles.front().run;
    group.push_back(first);
    RunSet members{first};
    for (const Candidate& record : rectangles) {
        QdDocxRunPath* candidate = record.run;
        // Each candidate comes once; only the first rectangle is a member
        // already.
        if (candidate == first) continue;
        bool near = std::any_of(group.begin(), group.end(), [&](const QdDocxRunPath* member) {
            return rectanglesMayMerge(member->pathFrame, record.frame);
        });
        if (!near || overlaps.overlapsSomethingEarlier(candidate)) continue;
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

// An overlap smaller than this, square points, is a touch.
constexpr float kLeastCrossing = 1.0f;

// A rule in the background's colour shows wherever it crosses a drawing
// made before it, by however little: a white rule along the shared edge
// of two shaded cells lies half its width into each, less than a point,
// and still parts them. Other paths show where they overlap one by more
// than a point.
bool showsOverEarlierPath(const QdDocxRunPath* run, const QdArray* others) {
    if (run->kind != QdDocxRunPath::HorizontalLine && run->kind != QdDocxRunPath::VerticalLine) {
        return overlapsEarlierPath(run, others);
    }
    for (QdObject* object : *others) {
        const QdDocxRunPath* other = asPathRun(object);
        if (!other || other->zIndex >= run->zIndex) continue;
        const QdRect overlap = rectIntersection(other->pathFrame, run->pathFrame);
        if (overlap.width > 0 && overlap.height > 0 && overlap.width * overlap.height >= kLeastCrossing) return true;
    }
    return false;
}

}  // namespace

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

QdRef<QdArray> collectMergeableRectangles(const QdArray* rectangles, const QdArray* otherPaths,
                                          const QdArray* otherRuns) {
    if (!rectangles) return newArray();
    EarlierOverlapCache overlaps(otherPaths, otherRuns);
    return arrayOf(mergeableRectangleGroup(distinctCandidates(rectangles), overlaps));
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

QdRef<QdArray> mergeAdjacentRectangles(const QdArray* paths, const QdArray* otherRuns, const QdCancelHandle& cancel) {
    QdRef<QdArray> result = newArray();
    if (!paths) return result;
    std::vector<Candidate> candidates;
    QdRef<QdArray> otherPaths = newArray();
    RunSet seen;
    for (QdObject* object : *paths) {
        QdDocxRunPath* run = asPathRun(object);
        if (run && isFilledRectangleCandidate(run)) {
            if (seen.insert(run).second) candidates.push_back(candidateFor(run));
            continue;
        }
        result->addObject(object);
        if (run) otherPaths->addObject(run);
    }
    EarlierOverlapCache overlaps(otherPaths.get(), otherRuns);
    while (candidates.size() > 1) {
        if (cancel.isCancelled()) break;
        std::vector<QdDocxRunPath*> group = mergeableRectangleGroup(candidates, overlaps);
        if (group.size() == 1) {
            result->addObject(group.front());
            removeCandidate(candidates, group.front());
            continue;
        }
        // The merged rectangle stays a candidate to take further pieces.
        QdRef<QdDocxRunPath> merged = mergePathsIntoRectangle(arrayOf(group).get());
        replaceGroupByMerged(candidates, group, merged.get());
    }
    for (const Candidate& candidate : candidates) result->addObject(candidate.run);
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
        if (!showsOverEarlierPath(asPathRun(object), others.get())) result->addObject(object);
    }
    return result;
}
