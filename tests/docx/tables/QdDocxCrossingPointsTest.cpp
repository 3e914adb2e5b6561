/*
 * Checks how ruling lines become the points where a table's grid crosses, and which lines pass
 * through a given point. The tests state lines as bare end coordinates, build line objects from
 * them, run the computation and flatten its answer into tuples that compare by value. A null
 * answer stands for having no usable lines or for a cancel, so tests that read points rely on a
 * result being there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"

namespace qd_docx_crossing_points_test {

namespace {

struct LineEnds {
    float x1, y1, x2, y2;
};

QdRef<QdArray> linesOf(const std::vector<LineEnds>& ends) {
    auto lines = QdRef<QdArray>::adopt(new QdArray());
    for (const LineEnds& e : ends) {
        auto line = QdRef<QdDocxTableLine>::adopt(new QdDocxTableLine());
        line->x1 = e.x1;
        line->y1 = e.y1;
        line->x2 = e.x2;
        line->y2 = e.y2;
        // A line is horizontal when it runs further in x than in y, so a rise of 0.01 over 300
        // still makes a row; equal spans count as vertical.
        line->horizontal = std::fabs(e.y1 - e.y2) < std::fabs(e.x1 - e.x2);
        lines->addObject(line.get());
    }
    return lines;
}

using FlaggedPoint = std::tuple<int, float, float>;

// Keeps the order of the points, and checks on the way that none of them has been linked to its
// lines.
std::vector<FlaggedPoint> pointsOf(const QdArray* points) {
    std::vector<FlaggedPoint> found;
    for (QdObject* object : *points) {
        const auto* point = static_cast<const QdDocxTablePoint*>(object);
        EXPECT_EQ(point->lines.get(), nullptr);
        found.emplace_back(point->flags, point->x, point->y);
    }
    return found;
}

// A box of 200 x 100 split into two columns.
const std::vector<LineEnds> kTwoCells = {
    {100, 100, 300, 100}, {100, 200, 300, 200}, {100, 100, 100, 200}, {300, 100, 300, 200}, {200, 100, 200, 200},
};

TEST(QdDocxCrossingPointsTest, WrapsTheSweepsPointsInOrder) {
    QdRef<QdArray> points = computeIntersectionPoints(linesOf(kTwoCells).get(), QdCancelHandle::none());
    ASSERT_TRUE(points);
    // The sweep runs from the largest y up the page, each row from the left.
    const std::vector<FlaggedPoint> expected = {{3, 100, 200}, {3, 200, 200}, {3, 300, 200},
                                                {3, 100, 100}, {3, 200, 100}, {3, 300, 100}};
    EXPECT_EQ(pointsOf(points.get()), expected);
}

TEST(QdDocxCrossingPointsTest, AnswersNullWithoutLinesOrOnCancel) {
    EXPECT_FALSE(computeIntersectionPoints(nullptr, QdCancelHandle::none()));
    EXPECT_FALSE(computeIntersectionPoints(linesOf({}).get(), QdCancelHandle::none()));
    // The flag is set before the call, so even lines that do cross give null and not a partial
    // list.
    std::atomic<bool> cancelled{true};
    EXPECT_FALSE(computeIntersectionPoints(linesOf(kTwoCells).get(), QdCancelHandle(&cancelled)));
}

TEST(QdDocxCrossingPointsTest, LaysNearlyAxisParallelLinesStraight) {
    // Lengthened along their slopes of a hundredth of a point, the two rows
    // would cross 375,000 points away; laid straight they stay on the page.
    QdRef<QdArray> tilted = computeIntersectionPoints(
        linesOf({{0, 100, 300, 100.01f}, {0, 115.01f, 300, 115}, {0, 90, 0, 125}, {300, 90.05f, 300.05f, 125}}).get(),
        QdCancelHandle::none());
    ASSERT_TRUE(tilted);
    std::set<std::pair<float, float>> crossings;
    // Every point has to stay near the lines, x between -20 and 320 and y between 70 and 150, but
    // only those flagged as crossings enter the set.
    for (const FlaggedPoint& p : pointsOf(tilted.get())) {
        EXPECT_LT(std::fabs(std::get<1>(p) - 150), 170);
        EXPECT_LT(std::fabs(std::get<2>(p) - 110), 40);
        if (std::get<0>(p) & QdDocxTablePoint::Crossing) crossings.insert({std::get<1>(p), std::get<2>(p)});
    }
    // Each at its smaller coordinate.
    const std::set<std::pair<float, float>> expected = {{0, 100}, {0, 115}, {300, 100}, {300, 115}};
    EXPECT_EQ(crossings, expected);
}

TEST(QdDocxCrossingPointsTest, DropsLinesNoPageHolds) {
    const std::vector<FlaggedPoint> clean =
        pointsOf(computeIntersectionPoints(linesOf(kTwoCells).get(), QdCancelHandle::none()).get());
    // Each added line lies on x = 150 or y = 150, through the box, and would add points if it were
    // kept. An unchanged list therefore shows that all four were dropped.
    std::vector<LineEnds> broken = kTwoCells;
    broken.push_back({NAN, 150, 400, 150});
    broken.push_back({150, 50, 150, INFINITY});
    broken.push_back({150, -2.0e6f, 150, 300});
    broken.push_back({-5.0e6f, 150, 5.0e6f, 150});
    EXPECT_EQ(pointsOf(computeIntersectionPoints(linesOf(broken).get(), QdCancelHandle::none()).get()), clean);
    // With every line dropped the answer is null, as for an empty list.
    EXPECT_FALSE(
        computeIntersectionPoints(linesOf({{NAN, 0, 10, 0}, {0, 0, 0, 3.0e6f}}).get(), QdCancelHandle::none()));
}

TEST(QdDocxCrossingPointsTest, FindsTheLinesThroughAPoint) {
    QdRef<QdArray> lines = linesOf(kTwoCells);
    struct Case {
        float x, y;
        std::vector<int> lines;
    };
    // The middle line ends at y = 100, so the reach past an end lies between 14 and 16. The row at
    // y = 100 is not found from y = 86, so the reach across a line is shorter.
    const std::vector<Case> cases = {
        {100, 100, {0, 2}}, {200, 150, {4}}, {200, 100, {0, 4}}, {200, 86, {4}},  // beyond the middle line's end by 14
        {200, 84, {}},                                                            // by 16
        {250, 150, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        QdRef<QdArray> through = linesThroughPoint(lines.get(), c.x, c.y);
        std::vector<int> found;
        // Positions in the input list show which lines were found and also that they come in list
        // order.
        for (QdObject* line : *through) found.push_back(lines->indexOfObject(line));
        EXPECT_EQ(found, c.lines);
    }
}

}  // namespace

}  // namespace qd_docx_crossing_points_test
