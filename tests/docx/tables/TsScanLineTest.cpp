/*
 * Checks the segment sweep in TsScanLine: which segments cross, which points the crossings and
 * segment ends become, and when a run gives up. A test builds a scanner from segments, a tolerance
 * and, for cancelling, a handle, calls run(), then reads crossings() and points(). In a point's
 * flags, 1 marks a segment end, 2 a crossing and 4 a position added to complete the grid; merged
 * points combine these bits. Cases worked out by hand come first. PlainSweep then recomputes the
 * results by brute force on random grids, taking the sweep's own crossing order because merging
 * depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "docx/tables/TsScanLine.h"

namespace ts_scan_line_test {

namespace {

// Both ends carry flag 1, so an end that merged with no crossing appears among the points with
// flags 1.
ScanSegment seg(float x1, float y1, float x2, float y2) {
    return ScanSegment::make(1, x1, y1, 1, x2, y2);
}

// A failed run is reported but does not stop the test, so a caller that indexes the result has to
// check that it is not empty.
std::vector<ScanPoint> sweep(const std::vector<ScanSegment>& segments) {
    TsScanLine scan(segments, 15);
    EXPECT_TRUE(scan.run());
    return scan.points();
}

// One shared bit is enough: a crossing with flags 3 is found by 1 and by 2.
std::vector<ScanPoint> withFlag(const std::vector<ScanPoint>& points, uint8_t flag) {
    std::vector<ScanPoint> found;
    for (const ScanPoint& p : points)
        if (p.flags & flag) found.push_back(p);
    return found;
}

using Position = std::pair<float, float>;

// Order and duplicates are lost here, so comparing positions cannot reveal two points at the same
// place. Coordinates must match exactly.
std::set<Position> positions(const std::vector<ScanPoint>& points) {
    std::set<Position> found;
    for (const ScanPoint& p : points) found.insert({p.x, p.y});
    return found;
}

struct CrossingCase {
    const char* name;
    std::vector<ScanSegment> segments;
    // Every point that is a crossing, merged or not.
    std::set<Position> crossings;
};

// With tolerance 15 the horizontal from 0 to 100 reaches from -15 to 115, so it meets a vertical
// at 110 but not one at 120. Collinear pieces have no single crossing, and the expected value is
// where the sweep finds both: x 45 is 60 - 15, the start of the second horizontal, and y 115 is
// 100 + 15, the upper end of the first vertical.
TEST(TsScanLineTest, FindsTheCrossingsOfLengthenedSegments) {
    const std::vector<CrossingCase> cases = {
        {"20 apart: more than the lengthening", {seg(0, 100, 100, 100), seg(120, 0, 120, 200)}, {}},
        {"10 apart: met after lengthening", {seg(0, 100, 100, 100), seg(110, 0, 110, 200)}, {{110, 100}}},
        {"vertical 10 short of the horizontal", {seg(0, 100, 100, 100), seg(50, 0, 50, 90)}, {{50, 100}}},
        {"crossings 3 apart merge", {seg(0, 100, 100, 100), seg(50, 0, 50, 200), seg(53, 0, 53, 200)}, {{50, 100}}},
        {"crossings 5 apart stay two",
         {seg(0, 100, 100, 100), seg(50, 0, 50, 200), seg(55, 0, 55, 200)},
         {{50, 100}, {55, 100}}},
        {"a box",
         {seg(10, 10, 90, 10), seg(90, 10, 90, 60), seg(90, 60, 10, 60), seg(10, 60, 10, 10)},
         {{10, 10}, {90, 10}, {10, 60}, {90, 60}}},
        {"below zero",
         {seg(-100, -50, -10, -50), seg(-60, -100, -60, -5), seg(-20, -90, -20, 0)},
         {{-60, -50}, {-20, -50}}},
        {"collinear horizontals overlap: at the sweep position",
         {seg(0, 50, 100, 50), seg(60, 50, 200, 50)},
         {{45, 50}}},
        {"collinear verticals overlap: at the sweep position",
         {seg(30, 0, 30, 100), seg(30, 90, 30, 200)},
         {{30, 115}}},
        {"a slanted segment", {seg(0, 100, 100, 100), seg(0, 0, 100, 200)}, {{50, 100}}},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(positions(withFlag(sweep(c.segments), 2)), c.crossings);
    }
}

TEST(TsScanLineTest, MergesEndsIntoCrossingsAndKeepsDistantEnds) {
    // The vertical's lower end lies 12 from the crossing and folds into it;
    // its upper end and the horizontal's ends stay points of their own.
    const std::vector<ScanPoint> points = sweep({seg(0, 100, 100, 100), seg(50, 88, 50, 20)});
    const std::set<Position> expected = {{50, 100}, {0, 100}, {100, 100}, {50, 20}};
    EXPECT_EQ(positions(withFlag(points, 1)), expected);
    ASSERT_FALSE(points.empty());
    // Crossings are added before ends, so the crossing is point 0 and keeps its position. Were the
    // end added first, the merged point would sit at y 88.
    EXPECT_EQ(points[0].flags, 3);
    EXPECT_EQ(points[0].x, 50);
    EXPECT_EQ(points[0].y, 100);

    // Two ends 12 apart (limit 4 between ends) stay two points.
    const std::vector<ScanPoint> ends = sweep({seg(0, 100, 100, 100), seg(0, 112, 100, 112), seg(50, 50, 50, 150)});
    // These ends are 50 away from the nearest crossing, so only the limit between two ends
    // decides.
    EXPECT_EQ(positions(ends).count({100, 100}), 1u);
    EXPECT_EQ(positions(ends).count({100, 112}), 1u);
}

TEST(TsScanLineTest, CompletesTheGridAtTruncatedPositions) {
    // Crossings at x 10.7 and 50.2, y 20.9 and 80.1; the right vertical
    // stops at y 40, the lower horizontal at x 30.
    const std::vector<ScanPoint> points = sweep({seg(10.7f, 20.9f, 50.2f, 20.9f), seg(10.7f, 20.9f, 10.7f, 80.1f),
                                                 seg(10.7f, 80.1f, 30, 80.1f), seg(50.2f, 20.9f, 50.2f, 40)});
    // X = {10, 30, 50}, Y = {20, 40, 80}: a grid point wherever no point
    // lies within 4.
    const std::set<Position> expected = {{10, 40}, {30, 20}, {30, 40}, {50, 80}};
    // Of the nine combinations of X and Y, five are covered by the three crossings and the ends
    // (30, 80.1) and (50.2, 40). The other four are filled in.
    EXPECT_EQ(positions(withFlag(points, 4)), expected);
    for (const ScanPoint& p : withFlag(points, 4)) EXPECT_EQ(p.flags, 4);
}

TEST(TsScanLineTest, RecordsEachPairOnce) {
    // Segments 0 and 1 are identical, and they still count as one crossing pair besides their
    // crossings with the horizontal.
    TsScanLine scan({seg(50, 0, 50, 100), seg(50, 0, 50, 100), seg(0, 50, 100, 50)}, 15);
    ASSERT_TRUE(scan.run());
    // A multiset keeps repeats, so a pair recorded twice fails the comparison. Each pair is put in
    // ascending order first, because either segment may be named first in a crossing.
    std::multiset<std::pair<int32_t, int32_t>> pairs;
    for (const ScanCrossing& c : scan.crossings())
        pairs.insert({std::min(c.segment1, c.segment2), std::max(c.segment1, c.segment2)});
    const std::multiset<std::pair<int32_t, int32_t>> expected = {{0, 1}, {0, 2}, {1, 2}};
    EXPECT_EQ(pairs, expected);
}

TEST(TsScanLineTest, KeepsOnlyCrossingsWithinTheOvershoot) {
    // Two collinear verticals with a gap of 25: they meet once lengthened,
    // but the crossing lies beyond both pieces by more than 15 in total.
    TsScanLine scan({seg(30, 0, 30, 100), seg(30, 125, 30, 200)}, 15);
    ASSERT_TRUE(scan.run());
    // The crossing stays in crossings() although it yields no point. Lengthened, the pieces
    // overlap from y 110 to 115, and anywhere in there the distances to 100 and to 125 add up to
    // 25.
    EXPECT_EQ(scan.crossings().size(), 1u);
    EXPECT_TRUE(scan.points().empty());
    // Without a tolerance nothing is lengthened and every crossing is kept.
    TsScanLine exact({seg(0, 100, 100, 100), seg(50, 100, 50, 200)}, 0);
    ASSERT_TRUE(exact.run());
    // The vertical starts exactly on the horizontal, so touching counts as crossing even with no
    // lengthening.
    EXPECT_EQ(positions(withFlag(exact.points(), 2)), (std::set<Position>{{50, 100}}));
}

// Bad coordinates must not fail the run or disturb the other segments: the vertical at 70 still
// crosses. If the one reaching to infinity were placed, (50, 100) would be found as well.
TEST(TsScanLineTest, SkipsSegmentsItCannotPlace) {
    const float nan = std::nanf("");
    const std::vector<ScanPoint> points =
        sweep({seg(0, 100, 100, 100), seg(nan, 0, 50, 200), seg(50, 0, 50, INFINITY), seg(70, 0, 70, 200)});
    EXPECT_EQ(positions(withFlag(points, 2)), (std::set<Position>{{70, 100}}));
}

// A grid of h horizontals and v verticals at a pitch, each line one segment.
std::vector<ScanSegment> graphPaper(int h, int v, float pitch) {
    std::vector<ScanSegment> segments;
    // v lines enclose v - 1 gaps, so every line ends exactly on the outermost line across it.
    const float width = pitch * static_cast<float>(v - 1), height = pitch * static_cast<float>(h - 1);
    for (int i = 0; i < h; ++i) segments.push_back(seg(0, pitch * static_cast<float>(i), width, pitch * i));
    for (int i = 0; i < v; ++i) segments.push_back(seg(pitch * static_cast<float>(i), 0, pitch * i, height));
    return segments;
}

// The pitch of 7.5 is above the merge limit of 4, so all 8100 crossings stay separate. Line ends
// coincide with border crossings, and truncating 7.5 to 7 moves a grid position by only 0.5, so
// neither adds a point. That leaves flags 3 everywhere.
TEST(TsScanLineTest, FindsEveryCrossingOfGraphPaper) {
    TsScanLine scan(graphPaper(108, 75, 7.5f), 15);
    ASSERT_TRUE(scan.run());
    EXPECT_EQ(scan.crossings().size(), 108u * 75u);
    EXPECT_EQ(scan.points().size(), 108u * 75u);
    for (const ScanPoint& p : scan.points()) EXPECT_EQ(p.flags, 3);
}

TEST(TsScanLineTest, StopsWhenCancelled) {
    std::atomic<bool> cancelled{true};
    const QdCancelHandle cancelledHandle(&cancelled);
    // The flag is already set before the run, so even a tiny grid must report failure and leave no
    // points.
    TsScanLine before(graphPaper(3, 3, 20), 15, cancelledHandle);
    EXPECT_FALSE(before.run());
    EXPECT_TRUE(before.points().empty());

    // Set while a large sweep runs: it stops within a poll.
    std::atomic<bool> flag{false};
    const QdCancelHandle flagHandle(&flag);
    // The 160000 crossings are there to keep the sweep busy beyond the 20 ms delay. With a much
    // smaller grid the run could finish before the flag is set.
    TsScanLine large(graphPaper(400, 400, 3), 15, flagHandle);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = true;
    });
    const bool finished = large.run();
    // The thread writes to the local flag, so it has to be joined before the test can leave this
    // scope.
    canceller.join();
    EXPECT_FALSE(finished);
    EXPECT_TRUE(large.points().empty());
}

TEST(TsScanLineTest, GivesUpOnGridsNoTableHas) {
    // Small crosses along a diagonal: a few thousand points whose x and y
    // are all distinct would span millions of grid positions.
    std::vector<ScanSegment> segments;
    // The arms end 5 from each centre and fold into it, and neighbouring crosses are too far apart
    // to meet. 1200 distinct x times 1200 distinct y would be 1.44 million grid positions.
    for (int i = 0; i < 1200; ++i) {
        const float c = 40.0f * static_cast<float>(i);
        segments.push_back(seg(c - 5, c, c + 5, c));
        segments.push_back(seg(c, c - 5, c, c + 5));
    }
    TsScanLine scan(segments, 15);
    EXPECT_FALSE(scan.run());
    // Giving up leaves no partial result, just as cancelling does.
    EXPECT_TRUE(scan.points().empty());
}

// The rules written out plainly: every pair of lengthened segments, points
// merged by a walk through the list, the grid tested against every point.
class PlainSweep {
public:
    // Each end moves outwards along its own direction, so a segment drawn backwards stays
    // backwards. For non-horizontal segments y is lengthened and x is then recomputed from the new
    // y, which matters when the segment leans.
    PlainSweep(const std::vector<ScanSegment>& segments, float tolerance) : given_(segments), tolerance_(tolerance) {
        for (const ScanSegment& s : segments) {
            ScanSegment l = s;
            if (s.horizontal && s.x1 <= s.x2) {
                l.x1 -= tolerance;
                l.x2 += tolerance;
            } else if (s.horizontal) {
                l.x1 += tolerance;
                l.x2 -= tolerance;
            } else {
                (s.y1 > s.y2 ? l.y1 : l.y2) += tolerance;
                (s.y1 > s.y2 ? l.y2 : l.y1) -= tolerance;
                l.x1 = l.y1 * s.A + s.B;
                l.x2 = l.y2 * s.A + s.B;
            }
            lengthened_.push_back(l);
        }
    }

    // The crossing of an axis-parallel pair, when the lengthened segments
    // meet.
    bool cross(size_t i, size_t j, float& x, float& y) const {
        const ScanSegment& a = lengthened_[i];
        const ScanSegment& b = lengthened_[j];
        // Parallel pairs are never reported, although the sweep does record pieces lying on one
        // line. Callers therefore have to leave out grids with such pieces, as distinctPositions()
        // does.
        if (a.horizontal == b.horizontal) return false;
        const ScanSegment& h = a.horizontal ? a : b;
        const ScanSegment& v = a.horizontal ? b : a;
        x = v.x1;
        y = h.y1;
        // Both bounds are inclusive, so segments that only touch after lengthening still cross.
        return x >= std::min(h.x1, h.x2) && x <= std::max(h.x1, h.x2) && y >= std::min(v.y1, v.y2) &&
               y <= std::max(v.y1, v.y2);
    }

    // Measures how far the crossing lies outside the given segments, before lengthening, and adds
    // both distances. If its y is within the first segment, the second is not consulted for y; x
    // counts only between two horizontals. For verticals ending at 100 and starting at 125, a
    // crossing at 115 gives 15 + 10 = 25.
    float overshoot(const ScanCrossing& c) const {
        const ScanSegment& s1 = given_[c.segment1];
        const ScanSegment& s2 = given_[c.segment2];
        auto out = [](float v, float a, float b) { return (v < a && v < b) || (v > a && v > b); };
        auto near = [](float v, float a, float b) { return std::min(std::fabs(v - a), std::fabs(v - b)); };
        if (out(c.y, s1.y1, s1.y2))
            return near(c.y, s1.y1, s1.y2) + (out(c.y, s2.y1, s2.y2) ? near(c.y, s2.y1, s2.y2) : 0);
        if (!s1.horizontal || !s2.horizontal || !out(c.x, s1.x1, s1.x2)) return 0;
        return near(c.x, s1.x1, s1.x2) + (out(c.x, s2.x1, s2.x2) ? near(c.x, s2.x1, s2.x2) : 0);
    }

    // The first point in range takes the new one, not the nearest, and keeps its position while
    // gaining the flags. The limit is 15 only between a crossing and a bare end, otherwise 4. An
    // end 12 from a crossing merges (144 < 225), while two ends 12 apart do not (144 is not below
    // 16).
    void addPoint(uint8_t flags, float x, float y) {
        for (ScanPoint& q : points) {
            const bool limit4 = (flags & 4) || (q.flags & 4) || ((flags & 2) == (q.flags & 2));
            const float limit = limit4 ? 4 : 15, dx = q.x - x, dy = q.y - y;
            if (dx * dx + dy * dy < limit * limit) {
                q.flags |= flags;
                return;
            }
        }
        points.push_back({flags, x, y});
    }

    // The points from crossings taken in the given order.
    void collect(const std::vector<ScanCrossing>& crossings) {
        // Only segments with a kept crossing contribute their ends, so an isolated line leaves no
        // points. The set also fixes the order of ends to ascending segment number, whatever order
        // the crossings came in.
        std::set<int32_t> crossingSegments;
        for (const ScanCrossing& c : crossings) {
            if (overshoot(c) > tolerance_) continue;
            addPoint(3, c.x, c.y);
            crossingSegments.insert(c.segment1);
            crossingSegments.insert(c.segment2);
        }
        for (int32_t n : crossingSegments) {
            addPoint(given_[n].flag1, given_[n].x1, given_[n].y1);
            addPoint(given_[n].flag2, given_[n].x2, given_[n].y2);
        }
        // The coordinates are gathered before any grid point is added. The cast truncates toward
        // zero, so 10.7 becomes 10 and -50.7 becomes -50.
        std::set<int> xs, ys;
        for (const ScanPoint& p : points) {
            xs.insert(static_cast<int>(p.x));
            ys.insert(static_cast<int>(p.y));
        }
        for (int gx : xs) {
            for (int gy : ys) {
                // The search includes grid points added by earlier turns of these loops, so of two
                // free positions less than 4 apart only the first is added. Swapping the x and y
                // loops would change both the order and the choice.
                const bool covered = std::any_of(points.begin(), points.end(), [&](const ScanPoint& q) {
                    const float dx = q.x - static_cast<float>(gx), dy = q.y - static_cast<float>(gy);
                    return dx * dx + dy * dy < 16;
                });
                if (!covered) points.push_back({4, static_cast<float>(gx), static_cast<float>(gy)});
            }
        }
    }

    std::vector<ScanPoint> points;

private:
    // Crossings are sought among the lengthened segments, while overshoot and ends use the given
    // ones. Both lists share their indexes.
    std::vector<ScanSegment> given_;
    std::vector<ScanSegment> lengthened_;
    float tolerance_;
};

// A ruled grid drawn by an unsteady hand: positions jitter, lines stop short
// or run over, some are missing, some are split into pieces.
std::vector<ScanSegment> jitteredGrid(std::mt19937& random) {
    std::uniform_real_distribution<float> jitter(-2.5f, 2.5f);
    // Negative values stop a line up to 14 short, which lengthening by 15 bridges, unless jitter
    // moves the other line away: 14 + 2.5 leaves a gap of 16.5.
    std::uniform_real_distribution<float> reach(-14, 6);
    std::uniform_int_distribution<int> count(2, 12);
    std::uniform_int_distribution<int> coin(0, 9);
    // At a pitch of 6 the jitter can bring neighbouring lines within 1 of each other, which
    // exercises merging.
    const float pitches[] = {6, 9, 14, 25};
    const float pitchX = pitches[coin(random) % 4], pitchY = pitches[coin(random) % 4];
    const int columns = count(random), rows = count(random);
    // The corner falls between -150 and 50, so grids on both sides of zero are covered.
    const float left = jitter(random) * 40 - 50, top = jitter(random) * 40 - 50;
    const float right = left + pitchX * static_cast<float>(columns), bottom = top + pitchY * static_cast<float>(rows);
    std::vector<ScanSegment> segments;
    for (int i = 0; i <= rows; ++i) {
        if (coin(random) == 0) continue;
        const float y = top + pitchY * static_cast<float>(i) + jitter(random);
        const float x1 = left - reach(random), x2 = right + reach(random);
        // About one line in ten is split with a gap of 8. Both pieces share y, so the comparison
        // test skips such a grid.
        if (coin(random) == 1) {
            const float cut = (x1 + x2) / 2 + jitter(random) * 4;
            segments.push_back(seg(x1, y, cut, y));
            segments.push_back(seg(cut + 8, y, x2, y));
        } else {
            segments.push_back(coin(random) < 5 ? seg(x1, y, x2, y) : seg(x2, y, x1, y));
        }
    }
    for (int i = 0; i <= columns; ++i) {
        if (coin(random) == 0) continue;
        const float x = left + pitchX * static_cast<float>(i) + jitter(random);
        const float y1 = top - reach(random), y2 = bottom + reach(random);
        segments.push_back(coin(random) < 5 ? seg(x, y1, x, y2) : seg(x, y2, x, y1));
    }
    // Shuffling keeps segment numbers from following position or direction.
    std::shuffle(segments.begin(), segments.end(), random);
    return segments;
}

bool distinctPositions(const std::vector<ScanSegment>& segments) {
    std::set<float> xs, ys;
    for (const ScanSegment& s : segments) {
        if (s.horizontal && !ys.insert(s.y1).second) return false;
        if (!s.horizontal && !xs.insert(s.x1).second) return false;
    }
    return true;
}

TEST(TsScanLineTest, AgreesWithThePlainRulesOnJitteredGrids) {
    // The seed is fixed, but the standard distributions and shuffle may produce different grids
    // with another standard library.
    std::mt19937 random(20240613);
    int compared = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        const std::vector<ScanSegment> segments = jitteredGrid(random);
        // Collinear pieces meet where the sweep happens to be; the plain
        // rules have no sweep, so they are compared on grids without them.
        if (!distinctPositions(segments)) continue;
        ++compared;
        TsScanLine scan(segments, 15);
        ASSERT_TRUE(scan.run());
        PlainSweep plain(segments, 15);

        std::set<std::tuple<int32_t, int32_t, float, float>> expected, found;
        for (size_t i = 0; i < segments.size(); ++i) {
            for (size_t j = i + 1; j < segments.size(); ++j) {
                float x = 0, y = 0;
                if (plain.cross(i, j, x, y)) expected.insert({static_cast<int32_t>(i), static_cast<int32_t>(j), x, y});
            }
        }
        for (const ScanCrossing& c : scan.crossings())
            found.insert({std::min(c.segment1, c.segment2), std::max(c.segment1, c.segment2), c.x, c.y});
        ASSERT_EQ(found, expected);
        // The set hides repeats, so comparing sizes is what catches a pair recorded twice.
        ASSERT_EQ(found.size(), scan.crossings().size());

        // The pairs are already verified, so the sweep's crossings can serve as input. Their order
        // must be kept, since the first point of a cluster determines its position.
        plain.collect(scan.crossings());
        ASSERT_EQ(scan.points().size(), plain.points.size());
        for (size_t n = 0; n < plain.points.size(); ++n) {
            EXPECT_EQ(scan.points()[n].flags, plain.points[n].flags) << n;
            EXPECT_EQ(scan.points()[n].x, plain.points[n].x) << n;
            EXPECT_EQ(scan.points()[n].y, plain.points[n].y) << n;
        }
    }
    // Guards against a generator change that makes nearly every round skip and the test pass
    // without comparing much.
    EXPECT_GT(compared, 250);
}

}  // namespace

}  // namespace ts_scan_line_test
