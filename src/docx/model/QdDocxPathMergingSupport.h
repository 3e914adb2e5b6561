// Helpers shared by the path merging routines: casts, rectangle arithmetic,
// the merge tests' colour and frame rules, and the candidate lists of the
// merging passes. For the path merging files only.
#pragma once

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxRunPath.h"
#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"

namespace pathmerging {

// `inner` lies within `outer`, edges compared directly: the union of the
// two would be recomputed from its corners and could miss `outer` by a
// rounding step.
inline bool encloses(QdRect outer, QdRect inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

using RunSet = std::unordered_set<const QdDocxRunPath*>;

inline QdDocxRunPath* asPathRun(QdObject* object) {
    return dynamic_cast<QdDocxRunPath*>(object);
}

inline QdRef<QdArray> newArray() {
    return QdRef<QdArray>::adopt(new QdArray());
}

inline bool hasElements(const QdDocxRunPath* run) {
    return run && run->path() && run->path()->count() > 0;
}

inline QdRect grownRect(QdRect rect, float dx, float dy) {
    return {rect.x - dx, rect.y - dy, std::max(0.0f, rect.width + 2 * dx), std::max(0.0f, rect.height + 2 * dy)};
}

inline float areaOf(QdRect rect) {
    return rect.width * rect.height;
}

// The overlap that counts between two drawn things: more than a point
// each way.
inline bool overlapsByMoreThanAPoint(QdRect a, QdRect b) {
    QdRect overlap = rectIntersection(a, b);
    return overlap.width > 1 && overlap.height > 1;
}

// Whether the two boxes come within `margin` of each other; a quick test
// that every pair a merge test can accept passes.
inline bool withinMargin(QdRect a, QdRect b, float margin) {
    return a.x - margin <= b.x + b.width && b.x <= a.x + a.width + margin && a.y - margin <= b.y + b.height &&
           b.y <= a.y + a.height + margin;
}

// A zero-sized frame may only be stale: it is recomputed once before the
// run is given up as having no extent.
inline bool frameStaysZeroSized(QdDocxRunPath* run) {
    if (rectIsZeroSized(run->pathFrame)) run->updateFrame();
    return rectIsZeroSized(run->pathFrame);
}

inline bool paintsNothing(const QdDocxPathInfo* info) {
    return !info || (!info->filled && !info->stroked);
}

// A second run that paints nothing takes the first one's colour.
inline bool coloursMatch(const QdDocxRunPath* a, const QdDocxRunPath* b, QdRGBA (*colourOf)(const QdDocxPathInfo*)) {
    QdRGBA first = colourOf(a->pathInfo());
    QdRGBA second = paintsNothing(b->pathInfo()) ? first : colourOf(b->pathInfo());
    return colorsNearlyEqual(first, second);
}

// The description the merged run is rewritten into; a run without one gets
// a new one.
inline QdDocxPathInfo* ensurePathInfo(QdDocxRunPath* run) {
    if (!run->pathInfo()) {
        QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
        run->setPictInfo(info.get());
    }
    return run->pathInfo();
}

inline void setInfoBox(QdDocxPathInfo* info, QdRect box) {
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
}

// A merge candidate with its drawing order and frame beside it: the
// scans over thousands of candidates in every pass read one contiguous
// array. The frame is refreshed when a merge changes the run's; a stale
// zero-sized one only lets the full test run.
struct Candidate {
    QdDocxRunPath* run;
    int32_t z;
    QdRect frame;
};

inline Candidate candidateFor(QdDocxRunPath* run) {
    return {run, run->zIndex, run->pathFrame};
}

// Candidates of a merge pass: distinct path runs in the order given.
inline std::vector<Candidate> distinctCandidates(const QdArray* runs) {
    std::vector<Candidate> result;
    RunSet seen;
    for (QdObject* object : *runs) {
        QdDocxRunPath* run = asPathRun(object);
        if (run && seen.insert(run).second) result.push_back(candidateFor(run));
    }
    return result;
}

inline QdRef<QdArray> arrayOf(const std::vector<QdDocxRunPath*>& runs) {
    QdRef<QdArray> array = newArray();
    for (QdDocxRunPath* run : runs) array->addObject(run);
    return array;
}

inline std::vector<Candidate>::iterator findCandidate(std::vector<Candidate>& candidates, const QdDocxRunPath* run) {
    return std::find_if(candidates.begin(), candidates.end(),
                        [&](const Candidate& candidate) { return candidate.run == run; });
}

inline void removeCandidate(std::vector<Candidate>& candidates, const QdDocxRunPath* run) {
    auto found = findCandidate(candidates, run);
    if (found != candidates.end()) candidates.erase(found);
}

// The members of a merged group leave the candidates; the merged run stays
// with its new frame.
inline void replaceGroupByMerged(std::vector<Candidate>& candidates, const std::vector<QdDocxRunPath*>& group,
                                 QdDocxRunPath* merged) {
    RunSet absorbed(group.begin(), group.end());
    absorbed.erase(merged);
    std::erase_if(candidates, [&](const Candidate& candidate) { return absorbed.count(candidate.run) > 0; });
    auto kept = findCandidate(candidates, merged);
    if (kept != candidates.end()) *kept = candidateFor(merged);
}

}  // namespace pathmerging
