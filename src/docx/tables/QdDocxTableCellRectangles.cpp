#include "docx/tables/QdDocxTableCellRectangles.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunPath.h"

namespace {

// Neighbours' sides agree within this; their facing edges lie from this far
// into each other to the widest white gap between cells apart.
constexpr float kSideTolerance = 1.5f;
constexpr float kWidestGap = 3.1f;
// A group of fewer rectangles is a pair of boxes, not a table.
constexpr size_t kFewestCells = 4;
// Boxes smaller than this each way hold no cell text.
constexpr float kSmallestCell = 4.0f;
// A path narrower than this draws one vertical rule.
constexpr float kWidestRule = 2.5f;

struct Box {
    QdObject* path;
    float left, top, right, bottom;
};

bool near(float a, float b) {
    return std::fabs(a - b) <= kSideTolerance;
}

bool apartByAGap(float end, float start) {
    const float gap = start - end;
    return gap >= -kSideTolerance && gap <= kWidestGap;
}

// Side by side in one row, or one above the other in one column.
bool areNeighbours(const Box& a, const Box& b) {
    const bool sameRow = near(a.top, b.top) && near(a.bottom, b.bottom);
    const bool sameColumn = near(a.left, b.left) && near(a.right, b.right);
    return (sameRow && (apartByAGap(a.right, b.left) || apartByAGap(b.right, a.left))) ||
           (sameColumn && (apartByAGap(a.bottom, b.top) || apartByAGap(b.bottom, a.top)));
}

std::vector<Box> rectangleBoxes(const QdArray* paths) {
    std::vector<Box> boxes;
    for (QdObject* object : *paths) {
        const auto* path = dynamic_cast<const QdDocxRunPath*>(object);
        const QdDocxPathInfo* info = path ? path->pathInfo() : nullptr;
        if (!info || path->kind != QdDocxRunPath::Rectangle || path->hasCurves || path->fromAnnotation) continue;
        const QdRect frame = path->pathFrame;
        if (!(frame.width >= kSmallestCell && frame.height >= kSmallestCell)) continue;
        boxes.push_back({object, frame.x, frame.y, frame.x + frame.width, frame.y + frame.height});
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.left < b.left; });
    return boxes;
}

size_t rootOf(std::vector<size_t>& parents, size_t i) {
    while (parents[i] != i) i = parents[i] = parents[parents[i]];
    return i;
}

// Groups of neighbours, by union of pairs; the boxes are sorted by their
// left sides, so a pair is only looked for among boxes starting before the
// first one ends.
std::vector<size_t> neighbourGroups(const std::vector<Box>& boxes) {
    std::vector<size_t> parents(boxes.size());
    std::iota(parents.begin(), parents.end(), size_t{0});
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size() && boxes[j].left <= boxes[i].right + kWidestGap; ++j) {
            if (areNeighbours(boxes[i], boxes[j])) parents[rootOf(parents, j)] = rootOf(parents, i);
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) parents[i] = rootOf(parents, i);
    return parents;
}

// Distinct values, within the side tolerance.
size_t distinctCount(std::vector<float> values) {
    std::sort(values.begin(), values.end());
    size_t count = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == 0 || values[i] - values[i - 1] > kSideTolerance) ++count;
    }
    return count;
}

bool holdsTextMiddle(const Box& box, const std::vector<QdPoint>& middles) {
    return std::any_of(middles.begin(), middles.end(), [&](const QdPoint& p) {
        return box.left <= p.x && p.x <= box.right && box.top <= p.y && p.y <= box.bottom;
    });
}

bool isTableGrid(const std::vector<const Box*>& group, const std::vector<QdPoint>& middles) {
    if (group.size() < kFewestCells) return false;
    std::vector<float> tops, lefts;
    size_t holding = 0;
    for (const Box* box : group) {
        tops.push_back(box->top);
        lefts.push_back(box->left);
        if (holdsTextMiddle(*box, middles)) ++holding;
    }
    return distinctCount(tops) >= 2 && distinctCount(lefts) >= 2 && 2 * holding >= group.size();
}

std::vector<QdPoint> middlesOf(const QdArray* textRuns) {
    std::vector<QdPoint> middles;
    if (!textRuns) return middles;
    for (QdObject* object : *textRuns) {
        const QdRect frame = static_cast<const QdDocxRun*>(object)->frame();
        middles.push_back({frame.x + frame.width / 2, frame.y + frame.height / 2});
    }
    return middles;
}

// The frames of the paths that draw one rule each, down the page or across.
struct RuleFrames {
    std::vector<QdRect> down, across;
};

RuleFrames ruleFramesOf(const QdArray* rules) {
    RuleFrames frames;
    for (QdObject* object : *rules) {
        const auto* path = dynamic_cast<const QdDocxRunPath*>(object);
        if (!path) continue;
        const QdRect frame = path->pathFrame;
        if (frame.width <= kWidestRule && frame.height > frame.width) frames.down.push_back(frame);
        if (frame.height <= kWidestRule && frame.width > frame.height) frames.across.push_back(frame);
    }
    return frames;
}

// A rule runs down the side at `x` over the box's whole height.
bool ruledDownAt(float x, const Box& box, const std::vector<QdRect>& down) {
    return std::any_of(down.begin(), down.end(), [&](const QdRect& rule) {
        return near(rule.x + rule.width / 2, x) && rule.y <= box.top + kSideTolerance &&
               rule.y + rule.height >= box.bottom - kSideTolerance;
    });
}

// A rule runs across the side at `y` over the box's whole width.
bool ruledAcrossAt(float y, const Box& box, const std::vector<QdRect>& across) {
    return std::any_of(across.begin(), across.end(), [&](const QdRect& rule) {
        return near(rule.y + rule.height / 2, y) && rule.x <= box.left + kSideTolerance &&
               rule.x + rule.width >= box.right - kSideTolerance;
    });
}

}  // namespace

QdRef<QdArray> tiledCellRectangles(const QdArray* paths, const QdArray* textRuns) {
    QdRef<QdArray> kept = newArray();
    if (!paths) return kept;
    const std::vector<Box> boxes = rectangleBoxes(paths);
    const std::vector<size_t> groups = neighbourGroups(boxes);
    const std::vector<QdPoint> middles = middlesOf(textRuns);
    std::vector<std::vector<const Box*>> members(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) members[groups[i]].push_back(&boxes[i]);
    for (const std::vector<const Box*>& group : members) {
        if (!isTableGrid(group, middles)) continue;
        for (const Box* box : group) kept->addObject(box->path);
    }
    return kept;
}

QdRef<QdArray> shadedBandsBetweenRules(const QdArray* paths, const QdArray* rules, const QdArray* textRuns) {
    QdRef<QdArray> kept = newArray();
    if (!paths || !rules) return kept;
    const RuleFrames frames = ruleFramesOf(rules);
    if (frames.down.size() < 2) return kept;
    const std::vector<QdPoint> middles = middlesOf(textRuns);
    for (const Box& box : rectangleBoxes(paths)) {
        const QdDocxPathInfo* info = static_cast<const QdDocxRunPath*>(box.path)->pathInfo();
        if (!info->filled || !holdsTextMiddle(box, middles)) continue;
        if (!ruledDownAt(box.left, box, frames.down) || !ruledDownAt(box.right, box, frames.down)) continue;
        // Rules along both its edges already part the band's row: its own
        // edges, a little off them, would only draw the border twice.
        if (ruledAcrossAt(box.top, box, frames.across) && ruledAcrossAt(box.bottom, box, frames.across)) continue;
        kept->addObject(box.path);
    }
    return kept;
}
