// Tests on path runs, group operations and line merging.
#include "docx/model/QdDocxPathMerging.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathMergingSupport.h"
#include "docx/model/QdDocxRun.h"
#include "foundation/QdPath.h"

using namespace pathmerging;

namespace {

// The colour two lines are compared by: the stroke before the fill.
QdRGBA lineColour(const QdDocxPathInfo* info) {
    // For a run that is both stroked and filled the stroke colour decides; runs with neither share
    // one fallback value.
    if (info && info->stroked) return info->strokeRGBA();
    if (info && info->filled) return info->fillRGBA();
    return {0, 0, 0, 1};
}

bool isLineKind(int32_t kind) {
    return kind == QdDocxRunPath::HorizontalLine || kind == QdDocxRunPath::VerticalLine;
}

// Small squares take part because a dash or dot can be a piece of a line in either direction.
bool isLineMergeKind(int32_t kind) {
    return isLineKind(kind) || kind == QdDocxRunPath::SmallSquare;
}

// The thickness that line grouping compares.
float lineThickness(const QdDocxRunPath* run) {
    const QdDocxPathInfo* info = run->pathInfo();
    if (!info) return 0;
    // A stroke's width goes before the frame's size. For filled squares and rectangles the shorter
    // side counts, so a filled square of 4 by 3 points has thickness 3; other filled kinds give 0.
    if (info->stroked) return info->lineWidth;
    if (info->filled && (run->kind == QdDocxRunPath::SmallSquare || run->kind == QdDocxRunPath::Rectangle)) {
        return std::min(run->pathFrame.width, run->pathFrame.height);
    }
    return 0;
}

// Whether a line candidate is tried against a group of the given kind and
// thickness.
bool lineCandidateTried(const QdDocxRunPath* candidate, int32_t groupKind, float groupThickness) {
    if (candidate->kind == QdDocxRunPath::SmallSquare) return true;
    if (groupKind == QdDocxRunPath::SmallSquare) return isLineKind(candidate->kind);
    // The difference must stay below one point: 0.5 goes with 1.4 but not with 1.5.
    return candidate->kind == groupKind && std::fabs(lineThickness(candidate) - groupThickness) < 1;
}

// canMergeLine accepts only runs whose frames come within 3.1 points (the
// growth along the line) of each other.
constexpr float kLineReach = 3.2f;

// A cheap filter ahead of canMergeLine, so it must not reject a pair that one would accept. Its
// reach therefore has to stay above the 3.1 points used there, and zero-sized frames are let
// through for canMergeLine to decide.
bool mayMergeAsLines(QdRect member, QdRect candidate) {
    return rectIsZeroSized(member) || rectIsZeroSized(candidate) || withinMargin(member, candidate, kLineReach);
}

// The frames are compared first: on a page of thousands of lines most
// candidates lie far from the group, and that test is the cheapest.
bool mergesWithSomeLine(const std::vector<QdDocxRunPath*>& members, const Candidate& candidate, int32_t groupKind,
                        float groupThickness) {
    // This pass reads the frame held in the candidate; the full test below reads the run's own
    // frame again.
    bool near = std::any_of(members.begin(), members.end(), [&](const QdDocxRunPath* member) {
        return mayMergeAsLines(member->pathFrame, candidate.frame);
    });
    if (!near || !lineCandidateTried(candidate.run, groupKind, groupThickness)) return false;
    return std::any_of(members.begin(), members.end(), [&](QdDocxRunPath* member) {
        return mayMergeAsLines(member->pathFrame, candidate.run->pathFrame) && canMergeLine(member, candidate.run);
    });
}

// Grows one group from a seed in a single pass. A candidate is compared with every member so far,
// so pieces can join through one another, but one passed over is not tried again. With pieces at x
// 0 to 10, 20 to 30 and 10 to 20 in that order, the second is passed over and the third joins;
// mergeLinePaths picks up the second in a later round.
std::vector<QdDocxRunPath*> mergeableLineGroup(const std::vector<Candidate>& candidates) {
    std::vector<QdDocxRunPath*> group;
    if (candidates.empty()) return group;
    // A line is preferred as seed, since it gives the group a direction and a thickness.
    // Candidates before it in the list are still tried.
    auto seedPosition = std::find_if(candidates.begin(), candidates.end(),
                                     [](const Candidate& candidate) { return isLineKind(candidate.run->kind); });
    QdDocxRunPath* seed = (seedPosition != candidates.end() ? *seedPosition : candidates.front()).run;
    group.push_back(seed);
    int32_t groupKind = seed->kind;
    float groupThickness = lineThickness(seed);
    for (const Candidate& candidate : candidates) {
        if (candidate.run == seed || !mergesWithSomeLine(group, candidate, groupKind, groupThickness)) continue;
        group.push_back(candidate.run);
        if (groupKind == QdDocxRunPath::SmallSquare && isLineKind(candidate.run->kind)) {
            groupKind = candidate.run->kind;
            groupThickness = lineThickness(candidate.run);
        }
    }
    return group;
}

// A bar is a thin shape that fills its frame, however many points its sides
// hold. A thin shape that is slanted, or wavy (a drawing's hand-drawn stroke
// given as its outline), covers a small share of its frame: drawn as a line
// as thick as that frame, it comes out a heavy straight bar.
constexpr float kLeastShareOfFrameInABar = 0.75f;

// The area a path's polygons cover, each subpath closed, over the area of
// its bounding box; 0 for an empty box.
float shareOfFrameFilled(const QdPath* path) {
    // Uses the shoelace formula: the cross products of successive points add up to twice the
    // polygon's area. For a bar of 100 by 4 from the origin the sum is 800, the area 400 and the
    // share 1.
    const QdRect box = path->boundingBox();
    const double frame = static_cast<double>(box.width) * box.height;
    // Written as a negation so that a frame area that is not a number also returns 0.
    if (!(frame > 0)) return 0;
    double covered = 0;
    double sum = 0;
    QdPoint start{}, last{};
    // Adds the edge back to the start and takes the absolute value, so subpaths add up whatever
    // their direction. Afterwards the sum is 0 and last equals start, so closing again adds
    // nothing; that lets a move follow a close without counting the subpath twice.
    auto closeSubpath = [&] {
        sum += static_cast<double>(last.x) * start.y - static_cast<double>(start.x) * last.y;
        covered += std::fabs(sum) / 2;
        sum = 0;
        last = start;
    };
    // Curve elements are not measured; convertThinShapesToLines sorts out runs with curves before
    // it asks for the share.
    for (const QdPathElement& element : *path) {
        if (element.kind == QdPathMoveTo) {
            closeSubpath();
            start = last = {element.x1, element.y1};
        } else if (element.kind == QdPathLineTo) {
            sum += static_cast<double>(last.x) * element.y1 - static_cast<double>(element.x1) * last.y;
            last = {element.x1, element.y1};
        } else if (element.kind == QdPathClose) {
            closeSubpath();
        }
    }
    // The last subpath may end without a close element, yet its area has to be counted.
    closeSubpath();
    return static_cast<float>(covered / frame);
}

}  // namespace

// Earlier means a lower zIndex. Equal values do not count, so the array may contain the run
// itself.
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

// The same test against runs of all kinds: the other run's frame() is compared with this run's
// path frame, and objects that are not runs are passed over.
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

// Tests kind and colour first, then geometry. Of the two runs, a sets the thickness that the union
// is measured by, so the order of the arguments can matter; mergesWithSomeLine passes the group's
// member as a.
bool canMergeLine(QdDocxRunPath* a, QdDocxRunPath* b) {
    if (!hasElements(a) || !hasElements(b)) return false;
    bool kindsFit = a->kind == b->kind || (a->kind == QdDocxRunPath::SmallSquare && isLineKind(b->kind)) ||
                    (b->kind == QdDocxRunPath::SmallSquare && isLineKind(a->kind));
    if (!kindsFit || frameStaysZeroSized(a) || frameStaysZeroSized(b)) return false;
    if (!coloursMatch(a, b, lineColour)) return false;

    QdRect fa = a->pathFrame;
    QdRect fb = b->pathFrame;
    QdRect both = rectUnion(fa, fb);
    // When one frame already covers the other to within 0.1 points, the pair merges without a look
    // at thickness or direction.
    if (rectsEqualWithin(both.x, both.y, both.width, both.height, fb.x, fb.y, fb.width, fb.height, 0.1f) ||
        rectsEqualWithin(both.x, both.y, both.width, both.height, fa.x, fa.y, fa.width, fa.height, 0.1f)) {
        return true;
    }
    float dx = 0;
    float dy = 0;
    if (a->kind == QdDocxRunPath::HorizontalLine || b->kind == QdDocxRunPath::HorizontalLine) {
        // The union may be at most 0.25 points higher than a, which keeps parallel lines at
        // different heights apart.
        if (std::fabs(both.height - fa.height) > 0.25f) return false;
        // Frames grow along the line only. A line ending at x 100 reaches one starting at 103, but
        // not one starting at 103.2.
        dx = 3.1f;
    } else if (a->kind == QdDocxRunPath::VerticalLine || b->kind == QdDocxRunPath::VerticalLine) {
        if (std::fabs(both.width - fa.width) > 0.25f) return false;
        dy = 3.1f;
    } else {
        // Two small squares end here unless one covers the other: without a line there is no
        // direction to extend in.
        return false;
    }
    if (!rectsIntersect(grownRect(fb, dx, dy), fa) && !rectsIntersect(grownRect(fa, dx, dy), fb)) return false;
    // Two lines that only meet at a corner stay apart.
    bool widens = both.width > std::max(fa.width, fb.width) + 0.2f;
    bool heightens = both.height > std::max(fa.height, fb.height) + 0.2f;
    // For equally thick pieces this is stricter than the 0.25 above: a continuation shifted
    // sideways by 0.22 points makes the union both longer and thicker, and is refused.
    return !(widens && heightens);
}

QdRect unionOfPathFrames(const QdArray* runs) {
    QdRect result;
    // The flag keeps the initial rectangle out of the union, which would otherwise stretch to
    // include it. With no path runs that initial rectangle is returned.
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
    // The limit grows with the longer side of the union: at 355 points it is 355 / 7.1 + 6 = 56,
    // so 57 elements are dense and 56 are not.
    return static_cast<double>(elements) > std::max(both.width, both.height) / 7.1 + 6;
}

QdRef<QdArray> collectMergeableLines(const QdArray* runs) {
    if (!runs) return newArray();
    // Returns one group, not all of them. When nothing joins the seed the group holds the seed
    // alone, so a result that is not empty does not mean there is something to merge.
    return arrayOf(mergeableLineGroup(distinctCandidates(runs)));
}

// Reshapes one of the given runs into the merged line and returns it; no new run is made. The
// other runs are left as they are, so the caller has to drop them, as mergeLinePaths does through
// replaceGroupByMerged.
QdRef<QdDocxRunPath> mergePathsIntoLine(const QdArray* runs) {
    // Taken before any frame is changed, since the chosen run's own frame is overwritten below.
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
        // The first run that is not a small square carries the merged line, so its paint is used;
        // a square does so only when there is nothing else.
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
            // The setter turns a missing fill colour into black.
            info->setStrokeColor(info->fillColor());
        }
    }
    // The new path is a bare centre line without area, so the stroke alone has to paint it.
    info->filled = false;

    QdRef<QdPath> line = QdRef<QdPath>::adopt(new QdPath());
    float thickness = 0;
    // The line runs through the middle of the union. A union of 200 by 3 at (50, 100) gives a line
    // from (50, 101.5) to (250, 101.5), 3 points thick. Equal sides count as vertical.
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
    // The frame of a stroked line can have no thickness at all; the floor then supplies the
    // stroke's width, and 0.1 at the least.
    info->lineWidth = std::max(thickness, widthFloor);
    result->setPath(line.get());
    // The run is borrowed from the array, so the returned reference takes its own hold on it.
    return QdRef<QdDocxRunPath>::retain(result);
}

QdRef<QdArray> mergeLinePaths(const QdArray* runs, const QdCancelHandle& cancel) {
    QdRef<QdArray> result = newArray();
    if (!runs) return result;
    // Works on a sorted copy, so the caller's array keeps its order; the runs in it, however, are
    // changed by the merging.
    QdRef<QdArray> sorted = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    sortRunsByZOrder(sorted.get());

    std::vector<Candidate> candidates;
    RunSet seen;
    for (QdObject* object : *sorted) {
        QdDocxRunPath* run = asPathRun(object);
        if (run && isLineMergeKind(run->kind)) {
            // A line listed twice becomes one candidate; otherwise it could be merged with itself.
            if (seen.insert(run).second) candidates.push_back(candidateFor(run));
        } else {
            result->addObject(object);
        }
    }
    while (!candidates.empty()) {
        // Cancelling loses nothing: the candidates still waiting are added after the loop, merged
        // as far as they got.
        if (cancel.isCancelled()) break;
        std::vector<QdDocxRunPath*> group = mergeableLineGroup(candidates);
        // A seed that nothing joins is finished. Each round thus either removes a candidate or
        // puts one in place of several, so the list shrinks and the loop ends.
        if (group.size() == 1) {
            result->addObject(group.front());
            removeCandidate(candidates, group.front());
            continue;
        }
        // The merged line stays a candidate to take further pieces.
        QdRef<QdDocxRunPath> merged = mergePathsIntoLine(arrayOf(group).get());
        replaceGroupByMerged(candidates, group, merged.get());
    }
    for (const Candidate& candidate : candidates) result->addObject(candidate.run);
    // Lines were added in the order they were finished, behind the other runs, so the drawing
    // order has to be restored.
    sortRunsByZOrder(result.get());
    return result;
}

// Puts out one object for each one taken in, in the same order. A converted run is changed in
// place, so it changes for every other holder of it as well.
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
        // One side must be under 5.01 points and the other over 10.02: 4 by 12 passes, 4 by 8 does
        // not.
        bool thin = (frame.width < 5.01f && frame.height > 10.02f) || (frame.height < 5.01f && frame.width > 10.02f);
        // Measured for thin frames alone, as it walks the whole path. A slanted strip 1 point high
        // that climbs 4 points over a width of 100 covers 100 of 500 square points, a share of
        // 0.2, and stays a shape.
        thin = thin && shareOfFrameFilled(run->path()) >= kLeastShareOfFrameInABar;
        const QdDocxPathInfo* info = run->pathInfo();
        // A line has a single colour, so a shape whose outline differs from its fill is kept as it
        // is.
        bool plainFill =
            info && info->filled && (!info->stroked || colorsNearlyEqual(info->strokeRGBA(), info->fillRGBA()));
        if (!shapeKind || !thin || !plainFill) {
            result->addObject(object);
            continue;
        }
        // Merging a group of one does the conversion: the run gets a centre line as its path and
        // the shorter side of its frame as line width, unless its stroke was wider.
        QdRef<QdArray> alone = arrayOf({run});
        result->addObject(mergePathsIntoLine(alone.get()).get());
    }
    return result;
}
