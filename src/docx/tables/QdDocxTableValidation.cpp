// Grouping of crossing points into rows and of overlapping candidate table
// areas.
#include <cmath>
#include <functional>
#include <queue>
#include <unordered_set>
#include <vector>

#include "QdDocxTableArea.h"
#include "QdDocxTablePoint.h"

namespace {

constexpr float kRowTolerance = 3.1f;
constexpr float kOverlapMargin = 5.1f;

int32_t countOf(const QdArray* list) {
    return list ? list->count() : 0;
}

const QdDocxTablePoint* pointAt(const QdArray* points, int32_t index) {
    return static_cast<const QdDocxTablePoint*>(points->objectAtIndex(index));
}

}  // namespace

QdRef<QdArray> groupPointsIntoRows(const QdArray* sortedPoints) {
    if (countOf(sortedPoints) == 0) return {};
    const float top = pointAt(sortedPoints, 0)->y;
    QdRef<QdArray> row = newArray();
    for (QdObject* point : *sortedPoints) {
        if (std::fabs(static_cast<const QdDocxTablePoint*>(point)->y - top) <= kRowTolerance) row->addObject(point);
    }
    return row;
}

QdDocxTableArea* findOverlappingArea(const QdDocxTableArea* area, float margin, const QdArray* areas) {
    const QdRect grown = rectInset(area->box, -margin, -margin);
    const double grownArea = static_cast<double>(grown.width) * grown.height;
    for (int32_t i = 0; i < countOf(areas); ++i) {
        auto* other = static_cast<QdDocxTableArea*>(areas->objectAtIndex(i));
        if (!rectsIntersect(other->box, grown)) continue;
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
// the start of the list after every addition would.
QdRef<QdArray> groupOverlappingAreas(const QdArray* areas) {
    QdRef<QdArray> group = newArray();
    if (countOf(areas) == 0) return group;
    std::vector<QdDocxTableArea*> waiting;
    std::unordered_set<const QdObject*> seen;
    for (QdObject* area : *areas) {
        if (seen.insert(area).second) waiting.push_back(static_cast<QdDocxTableArea*>(area));
    }
    std::vector<QdDocxTableArea*> candidates(waiting.begin() + 1, waiting.end());
    std::vector<int32_t> position(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) position[i] = static_cast<int32_t>(i);
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> found;
    QdRef<QdArray> member = newArray();
    for (QdDocxTableArea* next = waiting.front(); next;) {
        group->addObject(next);
        member->removeAllObjects();
        member->addObject(next);
        size_t kept = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (findOverlappingArea(candidates[i], kOverlapMargin, member.get())) {
                found.push(position[i]);
            } else {
                candidates[kept] = candidates[i];
                position[kept++] = position[i];
            }
        }
        candidates.resize(kept);
        position.resize(kept);
        next = nullptr;
        if (!found.empty()) {
            next = waiting[static_cast<size_t>(found.top()) + 1];
            found.pop();
        }
    }
    return group;
}
