#include "docx/tables/QdDocxTableClustering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <unordered_set>
#include <vector>

#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTableParser.h"

namespace {

using LineList = std::vector<QdDocxTableLine*>;

// Ends closer than this in both coordinates, or end-point boxes closer than
// this, make two lines touch.
constexpr float kTouchDistance = 3.1f;
// How far a page frame's edges may lie from the lines' box, and how close
// inner lines must come to count as running along an edge.
constexpr float kFrameDistance = 7.1f;
constexpr float kFrameWidthAgreement = 0.25f;
constexpr float kFrameGapAgreement = 2.0f;
constexpr float kNoGap = 99999.0f;
// Pieces of one ruling line: at least this long, and with thickness bands
// closer than this across the line.
constexpr float kShortestMergedPiece = 7.1f;
constexpr double kMergeDistance = 7.1;
constexpr float kAxisAgreement = 0.25f;
// Every page's base text size; it gives the merge tolerance of 15.1.
constexpr float kPageMergeValue = 12.0f;
constexpr float kNarrowestArea = 6.0f;
constexpr int32_t kCancelPollInterval = 256;

LineList linesOf(const QdArray* lines) {
    LineList list;
    if (!lines) return list;
    list.reserve(static_cast<size_t>(lines->count()));
    for (QdObject* item : *lines) list.push_back(static_cast<QdDocxTableLine*>(item));
    return list;
}

QdRef<QdArray> arrayOf(const LineList& lines) {
    QdRef<QdArray> array = newArray();
    for (QdDocxTableLine* line : lines) array->addObject(line);
    return array;
}

// A key that sorts NaN after every number, so that sorting never sees an
// inconsistent order.
float sortKey(float value) {
    return std::isnan(value) ? std::numeric_limits<float>::infinity() : value;
}

bool hasFiniteEnds(const QdDocxTableLine* line) {
    return std::isfinite(line->x1) && std::isfinite(line->y1) && std::isfinite(line->x2) && std::isfinite(line->y2);
}

const QdDocxPathInfo* ownerInfo(const QdDocxTableLine* line) {
    return line->ownerPath ? line->ownerPath->pathInfo() : nullptr;
}

float ownerLineWidth(const QdDocxTableLine* line) {
    const QdDocxPathInfo* info = ownerInfo(line);
    return info ? info->lineWidth : 0;
}

bool isStrokedOutline(const QdDocxTableLine* line) {
    const QdDocxPathInfo* info = ownerInfo(line);
    return info && info->stroked && !info->filled;
}

// ---------------------------------------------------------------------------
// Page frame

enum FrameSide : int32_t { Top = 1, Left = 2, Right = 3, Bottom = 4 };

bool isWithin(float a, float b, float distance) {
    return std::fabs(a - b) < distance;
}

// A line that has an owner path and whose ends lie near the edge's ends, in
// either direction; the outermost such line of the side.
QdDocxTableLine* findFrameEdge(const LineList& lines, FrameSide side, float ax, float ay, float bx, float by) {
    auto near = [](float x, float y, float px, float py) {
        return isWithin(x, px, kFrameDistance) && isWithin(y, py, kFrameDistance);
    };
    QdDocxTableLine* kept = nullptr;
    for (QdDocxTableLine* line : lines) {
        if (!line->ownerPath) continue;
        const bool matches = (near(line->x1, line->y1, ax, ay) && near(line->x2, line->y2, bx, by)) ||
                             (near(line->x1, line->y1, bx, by) && near(line->x2, line->y2, ax, ay));
        if (!matches) continue;
        const bool moreExtreme = !kept || (side == Top && line->y1 < kept->y1) ||
                                 (side == Left && line->x1 < kept->x1) || (side == Right && line->x1 > kept->x1) ||
                                 (side == Bottom && line->y1 > kept->y1);
        if (moreExtreme) kept = line;
    }
    return kept;
}

// The stroked lines that come within the frame distance of the edge on its
// inner side.
LineList collectEdgeNeighbours(const LineList& lines, const QdDocxTableLine* edge, FrameSide side) {
    LineList neighbours;
    for (QdDocxTableLine* line : lines) {
        const QdDocxPathInfo* info = ownerInfo(line);
        if (!info || !info->stroked) continue;
        bool inside = false;
        switch (side) {
            case Top:
                inside = line->y1 < edge->y1 + kFrameDistance || line->y2 < edge->y1 + kFrameDistance;
                break;
            case Left:
                inside = line->x1 < edge->x1 + kFrameDistance || line->x2 < edge->x1 + kFrameDistance;
                break;
            case Right:
                inside = line->x1 > edge->x1 - kFrameDistance || line->x2 > edge->x1 - kFrameDistance;
                break;
            case Bottom:
                inside = line->y1 > edge->y1 - kFrameDistance || line->y2 > edge->y1 - kFrameDistance;
                break;
        }
        if (inside) neighbours.push_back(line);
    }
    return neighbours;
}

// Whether every line of `crossing` lies, along the edge, within the range of
// some line of `along` grown by the frame distance at both ends.
bool eachHeldByAlongLine(const LineList& crossing, const LineList& along, bool alongIsHorizontal) {
    if (crossing.empty()) return true;
    if (along.empty()) return false;
    // The grown ranges sorted by start, with the furthest end reached so
    // far: a crossing line is held when some range starting at or before it
    // reaches at least its end.
    struct Range {
        float start, end;
    };
    std::vector<Range> ranges;
    ranges.reserve(along.size());
    for (const QdDocxTableLine* line : along) {
        const float low = alongIsHorizontal ? line->minX() : line->minY();
        const float high = alongIsHorizontal ? line->maxX() : line->maxY();
        ranges.push_back({low - kFrameDistance, high + kFrameDistance});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return sortKey(a.start) < sortKey(b.start); });
    std::vector<float> furthestEnd(ranges.size());
    float furthest = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].end > furthest) furthest = ranges[i].end;
        furthestEnd[i] = furthest;
    }
    for (const QdDocxTableLine* line : crossing) {
        const float low = alongIsHorizontal ? line->minX() : line->minY();
        const float high = alongIsHorizontal ? line->maxX() : line->maxY();
        const auto after = std::upper_bound(ranges.begin(), ranges.end(), low,
                                            [](float value, const Range& range) { return value < range.start; });
        if (after == ranges.begin()) return false;
        if (!(furthestEnd[static_cast<size_t>(after - ranges.begin()) - 1] >= high)) return false;
    }
    return true;
}

// False when the inner lines near the edge do not run along it; else the gap
// between the edge and the nearest inner line parallel to it.
bool measureEdgeGap(const LineList& neighbours, const QdDocxTableLine* edge, FrameSide side, float* gap) {
    if (neighbours.empty()) return true;
    LineList horizontal, vertical;
    for (QdDocxTableLine* line : neighbours) (line->horizontal ? horizontal : vertical).push_back(line);
    *gap = 0;
    const bool sideIsVertical = side == Left || side == Right;
    if (sideIsVertical ? !eachHeldByAlongLine(horizontal, vertical, false)
                       : !eachHeldByAlongLine(vertical, horizontal, true)) {
        return false;
    }
    float nearest = kNoGap;
    for (const QdDocxTableLine* line : sideIsVertical ? vertical : horizontal) {
        const float distance =
            sideIsVertical ? std::fabs(line->minX() - edge->minX()) : std::fabs(line->minY() - edge->minY());
        nearest = std::min(nearest, distance);
    }
    *gap = nearest;
    return true;
}

LineList findPageFrameLines(const LineList& lines) {
    const QdRef<QdArray> array = arrayOf(lines);
    const QdRect box = boundingBoxOfLines(array.get());
    const float right = box.x + box.width;
    const float bottom = box.y + box.height;
    QdDocxTableLine* top = findFrameEdge(lines, Top, box.x, box.y, right, box.y);
    QdDocxTableLine* left = findFrameEdge(lines, Left, box.x, box.y, box.x, bottom);
    QdDocxTableLine* rightEdge = findFrameEdge(lines, Right, right, box.y, right, bottom);
    QdDocxTableLine* bottomEdge = findFrameEdge(lines, Bottom, box.x, bottom, right, bottom);
    if (!top || !left || !rightEdge || !bottomEdge) return {};
    if (!isWithin(ownerLineWidth(top), ownerLineWidth(left), kFrameWidthAgreement) ||
        !isWithin(ownerLineWidth(rightEdge), ownerLineWidth(bottomEdge), kFrameWidthAgreement)) {
        return {};
    }

    const std::unordered_set<const QdDocxTableLine*> edges{top, left, rightEdge, bottomEdge};
    LineList others;
    for (QdDocxTableLine* line : lines) {
        if (!edges.count(line)) others.push_back(line);
    }
    const std::pair<QdDocxTableLine*, FrameSide> sides[] = {
        {top, Top}, {left, Left}, {rightEdge, Right}, {bottomEdge, Bottom}};
    float gaps[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < 4; ++i) {
        const LineList neighbours = collectEdgeNeighbours(others, sides[i].first, sides[i].second);
        if (!measureEdgeGap(neighbours, sides[i].first, sides[i].second, &gaps[i])) return {};
    }
    // Inner lines at a small, even gap along all four edges: a double
    // border or a table filling the box, not a frame round the page.
    const bool innerBorder = std::all_of(gaps, gaps + 4, [](float g) { return g > 0 && g < kFrameDistance; }) &&
                             isWithin(gaps[0], gaps[1], kFrameGapAgreement) &&
                             isWithin(gaps[2], gaps[3], kFrameGapAgreement);
    if (innerBorder) return {};
    return {top, left, rightEdge, bottomEdge};
}

bool framesAgree(const QdRect& a, const QdRect& b) {
    constexpr float kAgreement = 3.0f;
    return isWithin(a.x, b.x, kAgreement) && isWithin(a.y, b.y, kAgreement) && isWithin(a.width, b.width, kAgreement) &&
           isWithin(a.height, b.height, kAgreement);
}

// A frame drawn round the page is no table: its lines leave the working
// lines and stay drawings. A frame between half and nine tenths of the page
// is recorded as the page's borders.
void setAsidePageFrame(QdDocxTableParser& parser, LineList& working) {
    LineList frame = findPageFrameLines(working);
    if (frame.empty()) return;
    parser.pageBorderKind = 0;
    if (!std::all_of(frame.begin(), frame.end(), isStrokedOutline)) return;
    const QdRect box = boundingBoxOfLines(arrayOf(frame).get());
    const double pageArea = double(parser.pageWidth) * double(parser.pageHeight);
    const double frameArea = double(box.width) * double(box.height);
    const bool isPageFrame =
        parser.pageWidth > 100 && parser.pageHeight > 100 && frameArea > 0.5 * pageArea && frameArea < 0.9 * pageArea;
    if (isPageFrame) {
        const QdDocxTableLine* top = frame.front();
        const QdDocxPathInfo* info = ownerInfo(top);
        parser.pageBorderKind = 2;
        for (int32_t side : {QdDocxBorders::Top, QdDocxBorders::Left, QdDocxBorders::Bottom, QdDocxBorders::Right}) {
            QdDocxBorder& border = parser.pageBorders.entries[side];
            border.style = 2;
            border.width = info->lineWidth;
            border.color = info->strokeRGBA();
            border.shadow = 0;
            const bool across = side == QdDocxBorders::Top || side == QdDocxBorders::Bottom;
            border.space = across ? top->minY() : top->minX();
        }
    }
    // The lines of the path that drew the whole frame go with it.
    for (QdObject* item : *parser.candidatePaths) {
        const auto* path = static_cast<const QdDocxRunPath*>(item);
        if (!framesAgree(path->pathFrame, box)) continue;
        for (QdDocxTableLine* line : working) {
            if (line->paths && line->paths->containsObject(path)) frame.push_back(line);
        }
        break;
    }
    const bool coversPage = box.width * box.height > 0.98f * parser.pageWidth * parser.pageHeight;
    if (!isPageFrame && !coversPage) return;
    if (isPageFrame) parser.pageFrameLines = arrayOf(frame);
    const std::unordered_set<const QdDocxTableLine*> frameLines(frame.begin(), frame.end());
    std::erase_if(working, [&](const QdDocxTableLine* line) { return frameLines.count(line) > 0; });
    for (QdDocxTableLine* line : frame) line->markUsed();
}

// ---------------------------------------------------------------------------
// Clusters of touching lines

// The lines on a grid of square cells, each line entered in every cell its
// end-point box, grown by a little more than the touch distance, covers.
// A cell's entries are taken out once found, so no line is reported twice.
class TouchGrid {
public:
    explicit TouchGrid(const LineList& lines) : lines_(lines) {
        double largest = 0;
        for (size_t index = 0; index < lines.size(); ++index) {
            const QdDocxTableLine* line = lines[index];
            if (!hasFiniteEnds(line)) {
                unplaced_.push_back(static_cast<int32_t>(index));
                continue;
            }
            for (float v : {line->x1, line->y1, line->x2, line->y2}) largest = std::max(largest, std::fabs(double(v)));
        }
        // Wide enough that float rounding of the exact test never reaches
        // beyond it.
        margin_ = kTouchDistance + 0.1 + largest * 0x1p-20;
        layOut();
    }

    // Each line not yet found whose cells meet the line's and for which
    // `touches` holds; found lines are not reported again.
    template <class Visit>
    void takeTouching(int32_t index, const std::vector<uint8_t>& found, const Visit& visit) {
        const Span span = spanOf(lines_[static_cast<size_t>(index)]);
        if (!span.valid) {
            for (size_t other = 0; other < lines_.size(); ++other) visit(static_cast<int32_t>(other));
            return;
        }
        for (int32_t cy = span.y0; cy <= span.y1; ++cy) {
            for (int32_t cx = span.x0; cx <= span.x1; ++cx) {
                const size_t cell = static_cast<size_t>(cy) * static_cast<size_t>(columns_) + static_cast<size_t>(cx);
                int32_t* entries = entries_.data() + cellStart_[cell];
                int32_t& live = cellLive_[cell];
                for (int32_t k = 0; k < live;) {
                    const int32_t other = entries[k];
                    if (found[static_cast<size_t>(other)] || visit(other)) {
                        entries[k] = entries[--live];
                        continue;
                    }
                    ++k;
                }
            }
        }
        for (int32_t other : unplaced_) visit(other);
    }

private:
    struct Span {
        bool valid = false;
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    static int32_t cellOf(double value, double origin, double size, int32_t count) {
        const double cell = std::floor((value - origin) / size);
        return static_cast<int32_t>(std::clamp(cell, 0.0, double(count - 1)));
    }

    Span spanOf(const QdDocxTableLine* line) const {
        if (!hasFiniteEnds(line)) return {};
        return {true, cellOf(double(line->minX()) - margin_, originX_, cellWidth_, columns_),
                cellOf(double(line->minY()) - margin_, originY_, cellHeight_, rows_),
                cellOf(double(line->maxX()) + margin_, originX_, cellWidth_, columns_),
                cellOf(double(line->maxY()) + margin_, originY_, cellHeight_, rows_)};
    }

    double entryCount() const {
        double entries = 0;
        for (const QdDocxTableLine* line : lines_) {
            const Span span = spanOf(line);
            if (span.valid) entries += double(span.x1 - span.x0 + 1) * double(span.y1 - span.y0 + 1);
        }
        return entries;
    }

    // Cells of 16 points, doubled along one axis at a time while the grid or
    // its entries would grow beyond a few million.
    void layOut() {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool any = false;
        for (const QdDocxTableLine* line : lines_) {
            if (!hasFiniteEnds(line)) continue;
            left = any ? std::min(left, double(line->minX())) : double(line->minX());
            top = any ? std::min(top, double(line->minY())) : double(line->minY());
            right = any ? std::max(right, double(line->maxX())) : double(line->maxX());
            bottom = any ? std::max(bottom, double(line->maxY())) : double(line->maxY());
            any = true;
        }
        originX_ = left - margin_;
        originY_ = top - margin_;
        const double width = right - left + 2 * margin_;
        const double height = bottom - top + 2 * margin_;
        const double entryLimit = 4e6 + 16.0 * double(lines_.size());
        auto fit = [&] {
            columns_ = static_cast<int32_t>(std::min(std::floor(width / cellWidth_) + 1, double(1 << 20)));
            rows_ = static_cast<int32_t>(std::min(std::floor(height / cellHeight_) + 1, double(1 << 20)));
        };
        for (fit();; fit()) {
            if (double(columns_) * double(rows_) > 1 << 20) {
                (columns_ >= rows_ ? cellWidth_ : cellHeight_) *= 2;
                continue;
            }
            if (entryCount() <= entryLimit) break;
            // Coarser along the axis that saves more entries: long lines
            // of one orientation then keep fine cells across.
            cellWidth_ *= 2;
            fit();
            const double widerCells = entryCount();
            cellWidth_ /= 2;
            cellHeight_ *= 2;
            fit();
            if (widerCells < entryCount()) {
                cellHeight_ /= 2;
                cellWidth_ *= 2;
            }
        }
        const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
        cellStart_.assign(cells + 1, 0);
        cellLive_.assign(cells, 0);
        forEachCell([&](size_t cell, int32_t) { ++cellStart_[cell + 1]; });
        for (size_t cell = 0; cell < cells; ++cell) cellStart_[cell + 1] += cellStart_[cell];
        entries_.resize(static_cast<size_t>(cellStart_[cells]));
        forEachCell([&](size_t cell, int32_t index) { entries_[cellStart_[cell] + cellLive_[cell]++] = index; });
    }

    template <class Action>
    void forEachCell(const Action& action) {
        for (size_t index = 0; index < lines_.size(); ++index) {
            const Span span = spanOf(lines_[index]);
            if (!span.valid) continue;
            for (int32_t cy = span.y0; cy <= span.y1; ++cy) {
                for (int32_t cx = span.x0; cx <= span.x1; ++cx) {
                    action(static_cast<size_t>(cy) * static_cast<size_t>(columns_) + static_cast<size_t>(cx),
                           static_cast<int32_t>(index));
                }
            }
        }
    }

    const LineList& lines_;
    double margin_ = 0;
    double originX_ = 0, originY_ = 0, cellWidth_ = 16, cellHeight_ = 16;
    int32_t columns_ = 1, rows_ = 1;
    std::vector<int32_t> cellStart_;
    std::vector<int32_t> cellLive_;
    std::vector<int32_t> entries_;
    // Lines with a coordinate that is no number or infinite: checked
    // against every line.
    std::vector<int32_t> unplaced_;
};

// The clusters of touching lines (indexes into `lines`), in the order of
// their first line. Within a cluster the lines come in the order of the
// rule of rescanning from the start: next is always the earliest line of
// the list that touches any line already in the cluster. Stops early, with
// what it found, once cancelled.
std::vector<std::vector<int32_t>> touchingClusters(const LineList& lines, const QdCancelHandle& cancel) {
    std::vector<std::vector<int32_t>> clusters;
    TouchGrid grid(lines);
    std::vector<uint8_t> found(lines.size(), 0);
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> touching;
    int32_t sincePoll = 0;
    for (size_t first = 0; first < lines.size(); ++first) {
        if (found[first]) continue;
        found[first] = 1;
        touching.push(static_cast<int32_t>(first));
        std::vector<int32_t> cluster;
        while (!touching.empty()) {
            if (++sincePoll == kCancelPollInterval) {
                sincePoll = 0;
                if (cancel.isCancelled()) return clusters;
            }
            const int32_t index = touching.top();
            touching.pop();
            cluster.push_back(index);
            const QdDocxTableLine* line = lines[static_cast<size_t>(index)];
            grid.takeTouching(index, found, [&](int32_t other) {
                if (found[static_cast<size_t>(other)] || !linesTouch(line, lines[static_cast<size_t>(other)])) {
                    return false;
                }
                found[static_cast<size_t>(other)] = 1;
                touching.push(other);
                return true;
            });
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

// ---------------------------------------------------------------------------
// Merging the pieces of one ruling line

// The band a line's thickness rectangle covers across its orientation.
struct Band {
    double low = 0, high = 0;
};

Band bandOf(const QdDocxTableLine* line, bool horizontal) {
    const QdRect& r = line->thicknessRect;
    const double start = horizontal ? r.y : r.x;
    const double end = start + (horizontal ? r.height : r.width);
    return {std::min(start, end), std::max(start, end)};
}

// A piece lies close to a group line when the distance of their thickness
// rectangles' centres across the orientation, less half their summed
// thickness, is below the merge distance.
bool closeAcross(const QdDocxTableLine* piece, const QdDocxTableLine* groupLine, bool horizontal) {
    const QdRect& a = piece->thicknessRect;
    const QdRect& b = groupLine->thicknessRect;
    const double centreA = horizontal ? double(a.y) + double(a.height) / 2 : double(a.x) + double(a.width) / 2;
    const double centreB = horizontal ? double(b.y) + double(b.height) / 2 : double(b.x) + double(b.width) / 2;
    const double thickness = horizontal ? double(a.height) + double(b.height) : double(a.width) + double(b.width);
    return std::fabs(centreA - centreB) - thickness / 2 < kMergeDistance;
}

// The bands of lines by their lower end, with the largest upper end of each
// subtree of lines still on offer: a query reports and withdraws every
// offered band that meets a range, visiting only subtrees that hold one.
class BandTree {
public:
    explicit BandTree(const std::vector<Band>& bands) : bands_(bands), size_(bands.size()) {
        order_.resize(size_);
        for (size_t i = 0; i < size_; ++i) order_[i] = static_cast<int32_t>(i);
        std::sort(order_.begin(), order_.end(),
                  [&](int32_t a, int32_t b) { return bands_[size_t(a)].low < bands_[size_t(b)].low; });
        lows_.resize(size_);
        slotOf_.resize(size_);
        for (size_t slot = 0; slot < size_; ++slot) {
            lows_[slot] = bands_[size_t(order_[slot])].low;
            slotOf_[size_t(order_[slot])] = slot;
        }
        highest_.assign(4 * std::max<size_t>(size_, 1), kNone);
    }

    void offer(int32_t line) { set(slotOf_[size_t(line)], bands_[size_t(line)].high); }
    void withdraw(int32_t line) { set(slotOf_[size_t(line)], kNone); }

    // Withdraws and appends to `taken` every offered line whose band meets
    // [low, high].
    void takeMeeting(double low, double high, std::vector<int32_t>& taken) {
        const size_t end = static_cast<size_t>(std::upper_bound(lows_.begin(), lows_.end(), high) - lows_.begin());
        if (end > 0) take(1, 0, size_, end, low, taken);
    }

private:
    static constexpr double kNone = -std::numeric_limits<double>::infinity();

    // An implicit tree over the slots: node 1 covers [0, size), its
    // children split the range at the middle.
    void set(size_t slot, double high) { update(1, 0, size_, slot, high); }

    void update(size_t node, size_t from, size_t to, size_t slot, double high) {
        if (to - from == 1) {
            highest_[node] = high;
            return;
        }
        const size_t middle = from + (to - from) / 2;
        if (slot < middle) {
            update(2 * node, from, middle, slot, high);
        } else {
            update(2 * node + 1, middle, to, slot, high);
        }
        highest_[node] = std::max(highest_[2 * node], highest_[2 * node + 1]);
    }

    void take(size_t node, size_t from, size_t to, size_t end, double low, std::vector<int32_t>& taken) {
        if (from >= end || !(highest_[node] >= low)) return;
        if (to - from == 1) {
            taken.push_back(order_[from]);
            highest_[node] = kNone;
            return;
        }
        const size_t middle = from + (to - from) / 2;
        take(2 * node, from, middle, end, low, taken);
        take(2 * node + 1, middle, to, end, low, taken);
        highest_[node] = std::max(highest_[2 * node], highest_[2 * node + 1]);
    }

    const std::vector<Band>& bands_;
    size_t size_;
    std::vector<int32_t> order_;
    std::vector<double> lows_;
    std::vector<size_t> slotOf_;
    std::vector<double> highest_;
};

// Merge groups of lines of one orientation, sorted longest first. A group
// starts with the first line left; next comes, again and again, the first
// line left that is long enough and lies close to some line of the group,
// until none does or the group would grow thicker than the tolerance.
class ParallelLineMerger {
public:
    ParallelLineMerger(const LineList& sorted, bool horizontal, float mergeValue)
        : lines_(sorted), horizontal_(horizontal), tolerance_(mergeTolerance(mergeValue)) {
        bands_.reserve(lines_.size());
        for (const QdDocxTableLine* line : lines_) bands_.push_back(bandOf(line, horizontal_));
        tree_ = std::make_unique<BandTree>(bands_);
        inGroup_.assign(lines_.size(), 0);
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (isOffered(i)) tree_->offer(static_cast<int32_t>(i));
        }
    }

    // The next merge group; empty once every line is in one.
    LineList mergeParallelLines() {
        while (next_ < lines_.size() && inGroup_[next_]) ++next_;
        if (next_ == lines_.size()) return {};
        const size_t first = next_;
        take(first);
        LineList group{lines_[first]};
        // A merged line is merged no further.
        if (!lines_[first]->ownerPath) return group;
        Extent extent;
        extent.addOwnEnds(lines_[first]);
        extent.add(lines_[first]);
        offerNeighbours(first);
        for (int32_t piece = findMergeableLine(); piece >= 0; piece = findMergeableLine()) {
            const Extent before = extent;
            extent.add(lines_[size_t(piece)]);
            if (double(horizontal_ ? extent.height() : extent.width()) > tolerance_) {
                // Too thick: the piece and every other candidate stay for
                // the next groups.
                tree_->offer(piece);
                while (!candidates_.empty()) {
                    tree_->offer(candidates_.top());
                    candidates_.pop();
                }
                extent = before;
                break;
            }
            take(size_t(piece));
            group.push_back(lines_[size_t(piece)]);
            offerNeighbours(size_t(piece));
        }
        return group;
    }

private:
    // End-point extents as boundingBoxOfLines computes them.
    struct Extent {
        float left = 0, top = 0, right = 0, bottom = 0;
        void addOwnEnds(const QdDocxTableLine* line) {
            left = line->minX();
            right = line->maxX();
            top = line->minY();
            bottom = line->maxY();
        }
        void addEnds(const QdDocxTableLine* line) {
            left = std::min(left, line->minX());
            right = std::max(right, line->maxX());
            top = std::min(top, line->minY());
            bottom = std::max(bottom, line->maxY());
        }
        void add(const QdDocxTableLine* line) {
            if (!line->hasSubLines()) {
                addEnds(line);
                return;
            }
            for (QdObject* sub : *line->subLines) addEnds(static_cast<const QdDocxTableLine*>(sub));
        }
        float width() const { return right - left; }
        float height() const { return bottom - top; }
    };

    static double mergeTolerance(float mergeValue) {
        double tolerance = std::min(double(mergeValue) + 1, 15.1);
        if (mergeValue < 0.01f || mergeValue > 10) tolerance = 15.1;
        if (tolerance < 3.1) tolerance = 3.1;
        return tolerance;
    }

    // Lines that can join a group someone else started.
    bool isOffered(size_t index) const {
        const QdDocxTableLine* line = lines_[index];
        return line->horizontal == horizontal_ && line->length >= kShortestMergedPiece &&
               std::isfinite(bands_[index].low) && std::isfinite(bands_[index].high);
    }

    void take(size_t index) {
        inGroup_[index] = 1;
        if (isOffered(index)) tree_->withdraw(static_cast<int32_t>(index));
    }

    // Moves the offered lines close to the group line into the candidates.
    void offerNeighbours(size_t index) {
        const Band band = bands_[index];
        if (!std::isfinite(band.low) || !std::isfinite(band.high)) return;
        const double slack = 1e-3 + 1e-6 * std::max(std::fabs(band.low), std::fabs(band.high));
        std::vector<int32_t> meeting;
        tree_->takeMeeting(band.low - kMergeDistance - slack, band.high + kMergeDistance + slack, meeting);
        for (int32_t other : meeting) {
            if (closeAcross(lines_[size_t(other)], lines_[index], horizontal_)) {
                candidates_.push(other);
            } else {
                tree_->offer(other);
            }
        }
    }

    // The earliest candidate, or -1.
    int32_t findMergeableLine() {
        if (candidates_.empty()) return -1;
        const int32_t piece = candidates_.top();
        candidates_.pop();
        return piece;
    }

    const LineList& lines_;
    bool horizontal_;
    double tolerance_;
    std::vector<Band> bands_;
    std::unique_ptr<BandTree> tree_;
    std::vector<uint8_t> inGroup_;
    size_t next_ = 0;
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> candidates_;
};

void appendMergedLines(const LineList& sorted, bool horizontal, float mergeValue, QdArray* merged) {
    ParallelLineMerger merger(sorted, horizontal, mergeValue);
    for (LineList group = merger.mergeParallelLines(); !group.empty(); group = merger.mergeParallelLines()) {
        merged->addObject(makeMergedLine(arrayOf(group).get()).get());
    }
}

// ---------------------------------------------------------------------------
// Areas

double boxArea(const QdDocxTableArea* area) {
    return double(area->box.width) * double(area->box.height);
}

// Largest box first; equal boxes keep their order.
void sortByBoxAreaDescending(std::vector<QdDocxTableArea*>& areas) {
    auto key = [](const QdDocxTableArea* area) {
        const double value = boxArea(area);
        return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value;
    };
    std::stable_sort(areas.begin(), areas.end(),
                     [&](const QdDocxTableArea* a, const QdDocxTableArea* b) { return key(a) > key(b); });
}

QdRef<QdArray> filteredAreas(const QdArray* areas, const QdArray* removed) {
    const std::unordered_set<const QdObject*> gone(removed->begin(), removed->end());
    QdRef<QdArray> kept = newArray();
    for (QdObject* area : *areas) {
        if (!gone.count(area)) kept->addObject(area);
    }
    return kept;
}

}  // namespace

bool linesTouch(const QdDocxTableLine* a, const QdDocxTableLine* b) {
    auto endsMeet = [](float ax, float ay, float bx, float by) {
        return isWithin(ax, bx, kTouchDistance) && isWithin(ay, by, kTouchDistance);
    };
    if (endsMeet(a->x1, a->y1, b->x1, b->y1) || endsMeet(a->x2, a->y2, b->x2, b->y2) ||
        endsMeet(a->x2, a->y2, b->x1, b->y1) || endsMeet(a->x1, a->y1, b->x2, b->y2)) {
        return true;
    }
    if (b->minX() - kTouchDistance > a->maxX() || a->minX() - kTouchDistance > b->maxX()) return false;
    if (b->minY() - kTouchDistance > a->maxY() || a->minY() - kTouchDistance > b->maxY()) return false;
    return true;
}

QdRef<QdArray> collectConnectedLines(const QdArray* lines, const QdCancelHandle& cancel) {
    const LineList list = linesOf(lines);
    QdRef<QdArray> clusters = newArray();
    for (const std::vector<int32_t>& cluster : touchingClusters(list, cancel)) {
        QdRef<QdArray> clusterLines = newArray();
        for (int32_t index : cluster) clusterLines->addObject(list[size_t(index)]);
        clusters->addObject(clusterLines.get());
    }
    return clusters;
}

QdRef<QdArray> findPageFrame(const QdArray* lines) {
    const LineList frame = findPageFrameLines(linesOf(lines));
    if (frame.empty()) return {};
    return arrayOf(frame);
}

QdRef<QdArray> findTableAreaCandidates(const QdArray* lines, const QdCancelHandle& cancel, float mergeValue) {
    QdRef<QdArray> result = newArray();
    LineList sorted = linesOf(lines);
    std::stable_sort(sorted.begin(), sorted.end(), [](const QdDocxTableLine* a, const QdDocxTableLine* b) {
        return sortKey(a->minY()) < sortKey(b->minY());
    });

    const std::vector<std::vector<int32_t>> clusters = touchingClusters(sorted, cancel);
    QdRef<QdArray> areas = newArray();
    for (const std::vector<int32_t>& cluster : clusters) {
        if (cancel.isCancelled()) return result;
        LineList clusterLines;
        clusterLines.reserve(cluster.size());
        for (int32_t index : cluster) clusterLines.push_back(sorted[size_t(index)]);
        const QdRef<QdArray> merged = mergeClusterLines(arrayOf(clusterLines).get(), mergeValue);
        if (merged->count() >= 3) {
            areas->addObject(QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(merged.get())).get());
            continue;
        }
        for (QdObject* line : *merged) static_cast<QdDocxTableLine*>(line)->markUsed();
    }

    std::vector<QdRef<QdArray>> groups;
    while (areas->count() > 0 && !cancel.isCancelled()) {
        QdRef<QdArray> group = groupOverlappingAreas(areas.get());
        if (!group || group->count() == 0) break;
        areas = filteredAreas(areas.get(), group.get());
        groups.push_back(std::move(group));
    }

    for (const QdRef<QdArray>& group : groups) {
        if (cancel.isCancelled()) break;
        QdRef<QdArray> groupLines = newArray();
        for (QdObject* area : *group) groupLines->addObjectsFromArray(static_cast<QdDocxTableArea*>(area)->lines.get());
        if (group->count() > 1) groupLines = mergeClusterLines(groupLines.get(), mergeValue);
        result->addObject(groupLines.get());
    }
    return result;
}

QdRef<QdArray> mergeClusterLines(const QdArray* lines, float mergeValue) {
    QdRef<QdArray> merged = newArray();
    LineList horizontal, vertical;
    for (QdDocxTableLine* line : linesOf(lines)) (line->horizontal ? horizontal : vertical).push_back(line);
    std::stable_sort(horizontal.begin(), horizontal.end(), [](const QdDocxTableLine* a, const QdDocxTableLine* b) {
        if (sortKey(-a->length) != sortKey(-b->length)) return sortKey(-a->length) < sortKey(-b->length);
        return sortKey(a->y1) < sortKey(b->y1);
    });
    std::stable_sort(vertical.begin(), vertical.end(), [](const QdDocxTableLine* a, const QdDocxTableLine* b) {
        if (sortKey(-a->length) != sortKey(-b->length)) return sortKey(-a->length) < sortKey(-b->length);
        return sortKey(a->x1) < sortKey(b->x1);
    });
    appendMergedLines(horizontal, true, mergeValue, merged.get());
    appendMergedLines(vertical, false, mergeValue, merged.get());
    return merged;
}

QdRef<QdDocxTableLine> makeMergedLine(const QdArray* group) {
    if (!group || group->count() == 0) return {};
    const LineList pieces = linesOf(group);
    const QdDocxTableLine* longest = pieces.front();
    for (const QdDocxTableLine* piece : pieces) {
        if (piece->length > longest->length) longest = piece;
    }
    QdRef<QdDocxTableLine> merged = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
    merged->x1 = longest->x1;
    merged->y1 = longest->y1;
    merged->x2 = longest->x2;
    merged->y2 = longest->y2;

    std::unordered_set<const QdObject*> seenLines, seenPaths;
    for (QdDocxTableLine* piece : pieces) {
        if (seenLines.insert(piece).second) merged->subLines->addObject(piece);
    }
    // Every merged line carries the paths it stands for, a single piece's
    // too, so that the border styles see what drew each edge.
    for (const QdDocxTableLine* piece : pieces) {
        if (!piece->paths) continue;
        for (QdObject* path : *piece->paths) {
            if (path && seenPaths.insert(path).second) merged->paths->addObject(path);
        }
    }

    // A horizontal line runs at the smallest y of its pieces long enough to
    // count and spans them all; a vertical one likewise across.
    if (pieces.size() > 1) {
        if (isWithin(merged->y1, merged->y2, kAxisAgreement)) {
            for (const QdDocxTableLine* piece : pieces) {
                float y = merged->minY();
                if (piece->length > kShortestMergedPiece) y = std::min(y, piece->minY());
                const float x1 = std::min(merged->minX(), piece->minX());
                merged->x2 = std::max({x1, merged->x2, piece->maxX()});
                merged->x1 = x1;
                merged->y1 = merged->y2 = y;
            }
        } else if (isWithin(merged->x1, merged->x2, kAxisAgreement)) {
            for (const QdDocxTableLine* piece : pieces) {
                float x = merged->minX();
                if (piece->length > kShortestMergedPiece) x = std::min(x, piece->minX());
                const float y1 = std::min(merged->minY(), piece->minY());
                merged->y2 = std::max({y1, merged->y2, piece->maxY()});
                merged->y1 = y1;
                merged->x1 = merged->x2 = x;
            }
        }
    }
    merged->updateLineGeometry();
    return merged;
}

QdRef<QdArray> QdDocxTableParser::findTableAreas(const QdCancelHandle& cancel) {
    rulingLines = collectRulingLines();
    LineList working = linesOf(rulingLines.get());

    if (working.size() > 5) setAsidePageFrame(*this, working);

    if (working.size() < 3) {
        for (QdDocxTableLine* line : working) line->markUsed();
        return newArray();
    }
    if (cancel.isCancelled()) return newArray();
    const QdRef<QdArray> groups = findTableAreaCandidates(arrayOf(working).get(), cancel, kPageMergeValue);
    if (cancel.isCancelled()) return newArray();

    std::vector<QdDocxTableArea*> kept;
    std::vector<QdRef<QdDocxTableArea>> owned;
    for (QdObject* group : *groups) {
        if (cancel.isCancelled()) return newArray();
        const QdRef<QdArray> merged = mergeClusterLines(static_cast<QdArray*>(group), kPageMergeValue);
        QdRef<QdDocxTableArea> area = QdRef<QdDocxTableArea>::adopt(new QdDocxTableArea(merged.get()));
        if (area->lines->count() >= QdDocxTableArea::kFewestLines && area->box.width >= kNarrowestArea &&
            area->box.height >= kNarrowestArea) {
            kept.push_back(area.get());
            owned.push_back(std::move(area));
            continue;
        }
        area->markLinesUsed();
    }

    // Nesting: each area, largest first, takes the smaller ones its box
    // holds; those are not returned by themselves.
    sortByBoxAreaDescending(kept);
    std::vector<QdDocxTableArea*> outer;
    std::vector<uint8_t> nested(kept.size(), 0);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (nested[i]) continue;
        if (cancel.isCancelled()) return newArray();
        QdDocxTableArea* parent = kept[i];
        QdRef<QdArray> inside = newArray();
        for (size_t j = i + 1; j < kept.size(); ++j) {
            if (nested[j] || kept[j] == parent || !rectContainsRect(parent->box, kept[j]->box)) continue;
            nested[j] = 1;
            inside->addObject(kept[j]);
        }
        parent->subAreas = inside;
        outer.push_back(parent);
    }
    if (outer.size() > 1) {
        sortByBoxAreaDescending(outer);
        std::reverse(outer.begin(), outer.end());
    }
    QdRef<QdArray> result = newArray();
    for (QdDocxTableArea* area : outer) result->addObject(area);
    return result;
}
