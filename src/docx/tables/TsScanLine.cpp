/*
 * Finds where segments cross by walking an ordered queue of events from the largest y down. The
 * constructor lengthens the segments and queues a start and an end for each one it can place,
 * while StatusTree holds the segments the sweep line currently meets, in order of x. The handlers
 * test pairs that have become neighbours, and a crossing found there goes into the same queue, to
 * swap its two segments when its turn comes. After the walk, collectPoints merges the crossings
 * and segment ends into points through a square index, and completeGrid fills the gaps. Everything
 * refers to segments by their index in segments_.
 */
#include "docx/tables/TsScanLine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// Side of the squares that index the result points: larger than the widest
// merge distance (15), so that every near point lies in a neighbouring square.
constexpr float kPointBucket = 16;
// How many steps of a loop run between two looks at the cancel flag.
constexpr uint32_t kCancelPollInterval = 256;

bool isFinite(const ScanSegment& s) {
    return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

// v below both or above both of a and b.
bool outside(float v, float a, float b) {
    return (v < a && v < b) || (v > a && v > b);
}

float distanceToNearer(float v, float a, float b) {
    return std::min(std::fabs(v - a), std::fabs(v - b));
}

int32_t bucketIndex(float v) {
    // Floor rather than a plain cast puts -3 in square -1 and 3 in square 0, so squares are
    // equally wide on both sides of zero. The clamp keeps huge coordinates within int32_t, with
    // room for the callers' plus or minus one.
    const double index = std::floor(static_cast<double>(v) / kPointBucket);
    return static_cast<int32_t>(std::clamp(index, -2.0e9, 2.0e9));
}

uint64_t bucketKey(int32_t bx, int32_t by) {
    // The halves pass through uint32_t first, as a negative by would otherwise sign-extend over
    // the bits of bx. Square (1, -1) gives 0x00000001FFFFFFFF.
    return (static_cast<uint64_t>(static_cast<uint32_t>(bx)) << 32) | static_cast<uint32_t>(by);
}

// Two segments' pair, in either order.
uint64_t pairKey(int32_t a, int32_t b) {
    const auto low = static_cast<uint32_t>(std::min(a, b));
    const auto high = static_cast<uint32_t>(std::max(a, b));
    return (static_cast<uint64_t>(high) << 32) | low;
}

// The merge distance of two points: 15 between a crossing and a point that
// is none, 4 otherwise and whenever a grid point takes part.
float mergeLimit(uint8_t a, uint8_t b) {
    if ((a & 4) || (b & 4)) return 4;
    // A crossing (flags 3) against a plain end (flags 1) differs in bit 2 and gives 15; two
    // crossings or two ends give 4.
    return ((a & 2) == (b & 2)) ? 4 : 15;
}

int64_t truncated(float v) {
    // The clamp precedes the cast because converting a value outside int64_t's range is undefined.
    // The cast cuts toward zero, so 100.2 and 100.7 both become 100.
    return static_cast<int64_t>(std::clamp(static_cast<double>(v), -1.0e15, 1.0e15));
}

}  // namespace

ScanSegment ScanSegment::make(uint8_t flag1, float x1, float y1, uint8_t flag2, float x2, float y2) {
    ScanSegment s;
    s.flag1 = flag1;
    s.x1 = x1;
    s.y1 = y1;
    s.flag2 = flag2;
    s.x2 = x2;
    s.y2 = y2;
    if (y1 == y2) {
        s.horizontal = true;
    } else if (x1 == x2) {
        // Exactly x = 0 * y + x, which the general form would round.
        s.A = 0;
        s.B = x1;
    } else {
        // From (0, 10) to (5, 0), dy is 10, A is -0.5 and B is 5, so y = 10 gives x = 0 and y = 0
        // gives x = 5. Equal y values were taken above, so dy is never zero here.
        const double dy = static_cast<double>(y1) - y2;
        s.A = static_cast<float>((static_cast<double>(x1) - x2) / dy);
        s.B = static_cast<float>((static_cast<double>(x2) * y1 - static_cast<double>(y2) * x1) / dy);
    }
    return s;
}

// The sweep's status: the active segments in their order along the sweep
// line, as a treap (a search tree kept balanced by random priorities). A new
// segment goes after every segment whose key is not above its own, which is
// where any search tree over the same order puts it. A crossing exchanges
// the segments of two nodes, which is how their order flips. Crossings are
// not entered: every neighbour search would pass over them.
class TsScanLine::StatusTree {
public:
    explicit StatusTree(size_t segmentCount) : nodeOfSegment_(segmentCount, nullptr) { nodes_.reserve(segmentCount); }

    bool contains(int32_t segment) const { return nodeOfSegment_[segment] != nullptr; }

    template <class KeyOf>
    void insert(int32_t segment, float key, const KeyOf& keyOf) {
        nodes_.push_back(Node{nullptr, nullptr, nullptr, nextPriority(), segment});
        Node* node = &nodes_.back();
        nodeOfSegment_[segment] = node;
        if (!root_) {
            root_ = node;
            return;
        }
        Node* at = root_;
        while (true) {
            // Keys are computed afresh at the current sweep height, since a slanted segment's x
            // changes as the sweep descends. The search relies on the tree's order matching the
            // order at that height, which is why crossings must be applied through exchange.
            Node*& child = key < keyOf(at->segment) ? at->left : at->right;
            if (!child) {
                child = node;
                break;
            }
            at = child;
        }
        node->parent = at;
        while (node->parent && node->priority > node->parent->priority) rotateUp(node);
    }

    // The segment must be in the tree. Its node is rotated down until it is a leaf, which can be
    // unlinked without disturbing the order of the rest.
    void erase(int32_t segment) {
        Node* node = nodeOfSegment_[segment];
        nodeOfSegment_[segment] = nullptr;
        while (node->left || node->right) {
            // The child with the higher priority goes up, so that it can stand above its sibling
            // without breaking the heap order.
            Node* child = !node->left                                    ? node->right
                          : !node->right                                 ? node->left
                          : node->left->priority > node->right->priority ? node->left
                                                                         : node->right;
            rotateUp(child);
        }
        if (!node->parent)
            root_ = nullptr;
        else if (node->parent->left == node)
            node->parent->left = nullptr;
        else
            node->parent->right = nullptr;
        node->parent = nullptr;
    }

    // The two segments take each other's places.
    void exchange(int32_t a, int32_t b) {
        // Only the labels move. Links and priorities stay with the nodes, so the tree keeps its
        // shape and needs no rebalancing.
        std::swap(nodeOfSegment_[a], nodeOfSegment_[b]);
        nodeOfSegment_[a]->segment = a;
        nodeOfSegment_[b]->segment = b;
    }

    // The neighbouring segments; -1 at either end.
    int32_t next(int32_t segment) const {
        // The successor is the leftmost node of the right subtree or, without one, the first
        // ancestor reached from its left side. The mirror image of this gives the previous
        // segment.
        const Node* node = nodeOfSegment_[segment];
        if (node->right) {
            node = node->right;
            while (node->left) node = node->left;
            return node->segment;
        }
        while (node->parent && node->parent->right == node) node = node->parent;
        return node->parent ? node->parent->segment : -1;
    }

    int32_t previous(int32_t segment) const {
        const Node* node = nodeOfSegment_[segment];
        if (node->left) {
            node = node->left;
            while (node->right) node = node->right;
            return node->segment;
        }
        while (node->parent && node->parent->left == node) node = node->parent;
        return node->parent ? node->parent->segment : -1;
    }

private:
    struct Node {
        Node* left = nullptr;
        Node* right = nullptr;
        Node* parent = nullptr;
        uint32_t priority = 0;
        int32_t segment = 0;
    };

    // Lifts the node above its parent, keeping the in-order sequence.
    void rotateUp(Node* node) {
        // The node must have a parent. The subtree that lies between the two in order changes
        // owner: a left child's right subtree becomes the parent's left one.
        Node* parent = node->parent;
        Node* grandparent = parent->parent;
        if (parent->left == node) {
            parent->left = node->right;
            if (node->right) node->right->parent = parent;
            node->right = parent;
        } else {
            parent->right = node->left;
            if (node->left) node->left->parent = parent;
            node->left = parent;
        }
        parent->parent = node;
        node->parent = grandparent;
        if (!grandparent)
            root_ = node;
        else if (grandparent->left == parent)
            grandparent->left = node;
        else
            grandparent->right = node;
    }

    // A fixed xorshift sequence: the shape of the tree never changes the
    // answer, and a fixed seed keeps runs repeatable.
    uint32_t nextPriority() {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_;
    }

    // Reserved for every segment up front: a segment enters once, so the
    // nodes never move.
    std::vector<Node> nodes_;
    std::vector<Node*> nodeOfSegment_;
    Node* root_ = nullptr;
    // Must not be zero: the shifts and xors would then yield zero for ever, all priorities would
    // be equal and no insertion would rotate.
    uint32_t seed_ = 2463534242u;
};

bool TsScanLine::EventOrder::operator()(const Event* a, const Event* b) const {
    if (a->y != b->y) return a->y > b->y;
    if (a->x != b->x) return a->x < b->x;
    // Start, then crossing, then end.
    static constexpr int32_t kRank[] = {0, 2, 1};
    // The rank is looked up by kind, so kCrossing (2) ranks 1 and kEnd (1) ranks 2. At equal
    // coordinates a crossing is thus handled while a segment ending there is still in the tree.
    if (a->kind != b->kind) return kRank[a->kind] < kRank[b->kind];
    // Numbers are unique, so no two events compare equal and the set drops none of them.
    return a->number < b->number;
}

TsScanLine::TsScanLine(const std::vector<ScanSegment>& segments, int32_t tolerance, const QdCancelHandle& cancel)
    : m_wucha(tolerance), cancel_(cancel) {
    assert(m_wucha >= 0);
    const auto d = static_cast<float>(m_wucha);
    segments_.reserve(segments.size());
    for (const ScanSegment& given : segments) {
        SweepSegment s;
        s.given = given;
        float x1 = given.x1, y1 = given.y1, x2 = given.x2, y2 = given.y2;
        if (given.horizontal) {
            // The ends may come in either order, and each moves away from the other: x from 30 to
            // 10 with tolerance 2 becomes 32 to 8.
            if (x1 <= x2) {
                x1 -= d;
                x2 += d;
            } else {
                x1 += d;
                x2 -= d;
            }
        } else {
            if (y1 > y2) {
                y1 += d;
                y2 -= d;
            } else {
                y1 -= d;
                y2 += d;
            }
            // The tolerance is added in y and x follows the line, so a slanted segment keeps its
            // direction: (0, 10) to (5, 0) with tolerance 2 becomes (-1, 12) to (6, -2).
            x1 = y1 * given.A + given.B;
            x2 = y2 * given.A + given.B;
        }
        const bool endOneStarts = y1 > y2 || (y1 == y2 && x1 < x2);
        s.startX = endOneStarts ? x1 : x2;
        s.startY = endOneStarts ? y1 : y2;
        s.endX = endOneStarts ? x2 : x1;
        s.endY = endOneStarts ? y2 : y1;
        // A segment the arithmetic cannot place takes no part in the sweep.
        s.active = isFinite(given) && std::isfinite(x1) && std::isfinite(x2);
        segments_.push_back(s);
    }
    for (size_t n = 0; n < segments_.size(); ++n) {
        const SweepSegment& s = segments_[n];
        // An inactive segment keeps its slot so that indexes still match the caller's list, but
        // without events it can never be part of a crossing.
        if (!s.active) continue;
        const auto index = static_cast<int32_t>(n);
        insertEvent(s.startX, s.startY, index, index, kStart);
        insertEvent(s.endX, s.endY, index, index, kEnd);
    }
    status_ = std::make_unique<StatusTree>(segments_.size());
}

TsScanLine::~TsScanLine() = default;

void TsScanLine::insertEvent(float x, float y, int32_t segment1, int32_t segment2, int32_t kind) {
    // A deque leaves its elements in place when it grows at the end, so the pointers in events_
    // and the reference a handler holds to the current event survive this push.
    eventStore_.push_back(Event{x, y, segment1, segment2, kind, nextEventNumber_++});
    events_.insert(&eventStore_.back());
}

bool TsScanLine::isCancelled() const {
    return cancel_.isCancelled();
}

bool TsScanLine::run() {
    // A null tree means that clear has run.
    if (!status_) return false;
    points_.clear();
    pointBuckets_.clear();
    uint32_t steps = 0;
    bool stopped = false;
    // An event inserted behind the current one is never reached, as in a
    // list walked from its head.
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (steps++ % kCancelPollInterval == 0 && isCancelled()) {
            stopped = true;
            break;
        }
        const Event& event = **it;
        if (event.kind == kStart)
            handleStart(event);
        else if (event.kind == kEnd)
            handleEnd(event);
        else
            handleCrossing(event);
        // A handler adds at most two crossings, so testing once per event lets the list pass the
        // limit by no more than two.
        if (crossings_.size() > kMostCrossings) {
            stopped = true;
            break;
        }
    }
    if (stopped || !collectPoints()) {
        // crossings_ is left alone, so crossings() still shows what was found before the stop.
        points_.clear();
        pointBuckets_.clear();
        return false;
    }
    return true;
}

float TsScanLine::keyAt(int32_t segment, float sweepY) const {
    const SweepSegment& s = segments_[segment];
    // A horizontal segment lies along the sweep line, so its left end stands for it.
    if (s.given.horizontal) return s.startX;
    return s.given.A * sweepY + s.given.B;
}

void TsScanLine::handleStart(const Event& event) {
    const int32_t segment = event.segment1;
    const float sweepY = event.y;
    status_->insert(segment, keyAt(segment, sweepY), [&](int32_t s) { return keyAt(s, sweepY); });
    const int32_t left = status_->previous(segment);
    if (left >= 0) checkCrossing(left, segment, event);
    const int32_t right = status_->next(segment);
    if (right >= 0) checkCrossing(segment, right, event);
}

void TsScanLine::handleEnd(const Event& event) {
    const int32_t segment = event.segment1;
    if (!status_->contains(segment)) return;
    // The neighbours must be read before the erase, as they are found from the segment's own node.
    // They are about to become adjacent, hence the test.
    const int32_t left = status_->previous(segment);
    const int32_t right = status_->next(segment);
    if (left >= 0 && right >= 0) checkCrossing(left, right, event);
    status_->erase(segment);
}

void TsScanLine::handleCrossing(const Event& event) {
    const int32_t first = event.segment1, second = event.segment2;
    if (!status_->contains(first) || !status_->contains(second)) return;
    // With the order L, a, b, R and a crossing of a and b, exchange leaves L, b, a, R, so the new
    // pairs are L with b and a with R. Both outer neighbours are read before the labels move.
    int32_t left = status_->previous(first);
    // If the two already stand the other way round, the neighbour found is the partner itself, and
    // the search steps past it.
    if (left == second) left = status_->previous(second);
    int32_t right = status_->next(second);
    if (right == first) right = status_->next(first);
    status_->exchange(first, second);
    if (left >= 0) checkCrossing(left, second, event);
    if (right >= 0) checkCrossing(first, right, event);
}

void TsScanLine::checkCrossing(int32_t first, int32_t second, const Event& current) {
    if (first == second) return;
    const uint64_t pair = pairKey(first, second);
    // Becoming neighbours again adds neither a second crossing nor a second event. Pairs that miss
    // are not recorded and may be tested again.
    if (recordedPairs_.count(pair)) return;
    float x = 0, y = 0;
    if (!intersectSegments(first, second, current, x, y)) return;
    recordedPairs_.insert(pair);
    crossings_.push_back(ScanCrossing{x, y, first, second});
    // handleCrossing expects the left segment first, so the event is ordered by position at the
    // current height.
    const bool firstIsLeft = keyAt(first, current.y) <= keyAt(second, current.y);
    insertEvent(x, y, firstIsLeft ? first : second, firstIsLeft ? second : first, kCrossing);
}

bool TsScanLine::intersectSegments(int32_t first, int32_t second, const Event& current, float& x, float& y) const {
    // Exact for the differences and products of floats, so that touching
    // segments are told from those that miss by a hair.
    const SweepSegment& s1 = segments_[first];
    const SweepSegment& s2 = segments_[second];
    const double a = s1.startX, b = s1.startY, c = s1.endX, d = s1.endY;
    const double e = s2.startX, f = s2.startY, g = s2.endX, h = s2.endY;
    // l and m are doubled signed triangle areas that tell on which side of the second segment the
    // first one's ends lie. A positive product means the same side and no crossing; zero, a touch,
    // passes. For (0, 10)-(0, 0) and (-5, 5)-(5, 5) they are -50 and 50.
    const double l = (g - a) * (f - b) - (e - a) * (h - b);
    const double m = (g - c) * (f - d) - (e - c) * (h - d);
    if (l * m > 0) return false;
    // o does the same for the second segment's end against the first, and l - m + o equals the
    // value for its start without further products. In the same example they are 50 and -50, so
    // the segments cross.
    const double o = (a - g) * (d - h) - (c - g) * (b - h);
    if ((l - m + o) * o > 0) return false;
    double cx = 0, cy = 0;
    const bool firstVertical = a == c, secondVertical = e == g;
    if (firstVertical) {
        cx = c;
        // Two vertical segments on one line have no single crossing point, so the height of the
        // current event is taken.
        cy = secondVertical ? current.y : (h - f) / (g - e) * (cx - e) + f;
    } else if (secondVertical) {
        cx = g;
        cy = (d - b) / (c - a) * (cx - a) + b;
    } else {
        // Solves both line equations for x; equal slopes would divide by zero, so the event's x
        // serves instead. For (0, 10)-(10, 0) and (10, 10)-(0, 0) the slopes are -1 and 1, cx is
        // -10 / -2 = 5 and cy is 5 * -1 + 10 = 5.
        const double k1 = (d - b) / (c - a), k2 = (h - f) / (g - e);
        cx = k1 == k2 ? current.x : (k1 * a - k2 * e - b + f) / (k1 - k2);
        cy = (cx - a) * k1 + b;
    }
    x = static_cast<float>(cx);
    y = static_cast<float>(cy);
    // Nearly parallel segments can put a computed crossing out of reach of
    // any number; such a crossing is none.
    return std::isfinite(x) && std::isfinite(y);
}

float TsScanLine::overshoot(const ScanCrossing& crossing) const {
    // Distances are taken from the given ends, not the lengthened ones.
    const ScanSegment& s1 = segments_[crossing.segment1].given;
    const ScanSegment& s2 = segments_[crossing.segment2].given;
    const float x = crossing.x, y = crossing.y;
    if (outside(y, s1.y1, s1.y2)) {
        float d = distanceToNearer(y, s1.y1, s1.y2);
        if (outside(y, s2.y1, s2.y2)) d += distanceToNearer(y, s2.y1, s2.y2);
        return d;
    }
    if (!s1.horizontal || !s2.horizontal) return 0;
    if (!outside(x, s1.x1, s1.x2)) return 0;
    float d = distanceToNearer(x, s1.x1, s1.x2);
    if (outside(x, s2.x1, s2.x2)) d += distanceToNearer(x, s2.x1, s2.x2);
    return d;
}

void TsScanLine::addPoint(uint8_t flags, float x, float y) {
    // The first near point in result order, as a walk through the list
    // would find it: the lowest index among the near ones.
    const int32_t bx = bucketIndex(x), by = bucketIndex(y);
    int32_t nearest = -1;
    for (int32_t dx = -1; dx <= 1; ++dx) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            auto bucket = pointBuckets_.find(bucketKey(bx + dx, by + dy));
            if (bucket == pointBuckets_.end()) continue;
            for (int32_t index : bucket->second) {
                if (nearest >= 0 && index > nearest) continue;
                const ScanPoint& q = points_[index];
                const float limit = mergeLimit(flags, q.flags);
                const float ex = q.x - x, ey = q.y - y;
                // The comparison is strict: offsets of 9 and 12 give 225, which is not below 15 *
                // 15, so those points stay apart.
                if (ex * ex + ey * ey < limit * limit) nearest = index;
            }
        }
    }
    if (nearest >= 0) {
        // The earlier point keeps its place and only gains flags, so the order of adding decides
        // the coordinates. As collectPoints adds crossings first, an end merged into a crossing
        // takes the crossing's position.
        points_[nearest].flags |= flags;
        return;
    }
    pointBuckets_[bucketKey(bx, by)].push_back(static_cast<int32_t>(points_.size()));
    points_.push_back(ScanPoint{flags, x, y});
}

bool TsScanLine::collectPoints() {
    std::vector<bool> crossingSegments(segments_.size(), false);
    uint32_t steps = 0;
    for (const ScanCrossing& crossing : crossings_) {
        if (steps++ % kCancelPollInterval == 0 && isCancelled()) return false;
        // Two lines lengthened toward each other could bridge twice the tolerance. Verticals at
        // one x, from y 100 to 50 and from 47 to 10 with tolerance 2, meet at y 49: 1 beyond the
        // first plus 2 beyond the second is 3, so the crossing is dropped. At tolerance 0 the test
        // is skipped, so rounding in y cannot drop a crossing.
        if (m_wucha != 0 && overshoot(crossing) > static_cast<float>(m_wucha)) continue;
        addPoint(1 | 2, crossing.x, crossing.y);
        crossingSegments[crossing.segment1] = true;
        crossingSegments[crossing.segment2] = true;
    }
    for (size_t n = 0; n < segments_.size(); ++n) {
        // A segment without an accepted crossing leaves no points at all.
        if (!crossingSegments[n]) continue;
        const ScanSegment& s = segments_[n].given;
        addPoint(s.flag1, s.x1, s.y1);
        addPoint(s.flag2, s.x2, s.y2);
    }
    return completeGrid();
}

bool TsScanLine::completeGrid() {
    std::vector<int64_t> xs, ys;
    xs.reserve(points_.size());
    ys.reserve(points_.size());
    // Rows and columns are fixed before anything is added, so added points create no further ones.
    // Points (10, 10), (50, 10) and (10, 80) give x 10, 50 and y 10, 80, and (50, 80) is added.
    for (const ScanPoint& p : points_) {
        xs.push_back(truncated(p.x));
        ys.push_back(truncated(p.y));
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    // Dividing avoids an overflowing product: 1001 columns allow 999 rows, so 1000 rows fail. With
    // no points the loops do nothing and the result is true.
    if (!xs.empty() && ys.size() > kMostGridPositions / xs.size()) return false;
    uint32_t steps = 0;
    for (int64_t gx : xs) {
        for (int64_t gy : ys) {
            if (steps++ % kCancelPollInterval == 0 && isCancelled()) return false;
            const auto x = static_cast<float>(gx), y = static_cast<float>(gy);
            const int32_t bx = bucketIndex(x), by = bucketIndex(y);
            bool covered = false;
            for (int32_t dx = -1; dx <= 1 && !covered; ++dx) {
                for (int32_t dy = -1; dy <= 1 && !covered; ++dy) {
                    auto bucket = pointBuckets_.find(bucketKey(bx + dx, by + dy));
                    if (bucket == pointBuckets_.end()) continue;
                    for (int32_t index : bucket->second) {
                        const float ex = points_[index].x - x, ey = points_[index].y - y;
                        if (ex * ex + ey * ey < 16) {
                            covered = true;
                            break;
                        }
                    }
                }
            }
            if (covered) continue;
            // Added points are indexed too, so a later grid position within 4 of this one counts
            // as covered.
            pointBuckets_[bucketKey(bx, by)].push_back(static_cast<int32_t>(points_.size()));
            points_.push_back(ScanPoint{4, x, y});
        }
    }
    return true;
}

void TsScanLine::clear() {
    segments_ = {};
    // events_ points into this store, so the two must be emptied together; emptying a set compares
    // no elements, so their order does not matter.
    eventStore_ = {};
    events_ = {};
    status_.reset();
    crossings_ = {};
    recordedPairs_ = {};
    points_ = {};
    pointBuckets_ = {};
}
