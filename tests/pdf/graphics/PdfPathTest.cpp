// Paths built by moves, lines, curves and closes: where each subpath starts,
// what a segment after a close starts from, copies and the point bound.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/graphics/PdfPath.h"
#include "pdf/reader/PdfPageAttributes.h"

namespace pdf_path_test {

namespace {

// The defaulted comparison is exact, which suits the whole-number coordinates used here. It also
// lets nested vectors of points be compared in one step.
struct Point {
    double x;
    double y;
    bool curve;
    bool operator==(const Point&) const = default;
};

using Subpaths = std::vector<std::vector<Point>>;

// Copies the path into plain vectors, one for each subpath, so that a case can state the whole
// expected shape as a literal.
Subpaths pointsOf(const PdfPath& path) {
    Subpaths subpaths;
    for (int s = 0; s < path.getSubpathCount(); ++s) {
        const PdfSubpath& subpath = path.getSubpath(s);
        subpaths.emplace_back();
        for (int i = 0; i < subpath.getPointCount(); ++i) {
            subpaths.back().push_back({subpath.getX(i), subpath.getY(i), subpath.isCurve(i)});
        }
    }
    return subpaths;
}

// The flags run parallel to the vectors of pointsOf: entry s tells whether subpath s was closed.
std::vector<bool> closedFlagsOf(const PdfPath& path) {
    std::vector<bool> closed;
    for (int s = 0; s < path.getSubpathCount(); ++s) closed.push_back(path.getSubpath(s).isClosed());
    return closed;
}

struct PathCase {
    const char* name;
    std::function<void(PdfPath&)> build;
    Subpaths subpaths;
    std::vector<bool> closed;
    // Where the next segment would start. Its curve flag stays false, since getCurrentPoint gives
    // coordinates alone.
    Point currentPoint;
};

TEST(PdfPathTest, SegmentsOpenSubpathsWhereTheCurrentPointIs) {
    const std::vector<PathCase> cases = {
        {"a second move replaces the first",
         [](PdfPath& p) {
             p.moveTo(1, 1);
             // A move is only noted until something is drawn from it, so the point (1, 1) leaves
             // no subpath behind.
             p.moveTo(2, 2);
             p.lineTo(3, 3);
         },
         {{{2, 2, false}, {3, 3, false}}},
         {false},
         {3, 3, false}},
        {"move then close",
         [](PdfPath& p) {
             p.moveTo(4, 5);
             // The close turns the pending move into a subpath of a single point.
             p.closePath();
         },
         {{{4, 5, false}}},
         {true},
         {4, 5, false}},
        {"a line after a close starts at the closed subpath's first point",
         [](PdfPath& p) {
             p.moveTo(0, 0);
             p.lineTo(10, 0);
             p.lineTo(10, 10);
             // Closing sets the flag and adds no point: the subpath keeps its three points,
             // without a second (0, 0) at the end.
             p.closePath();
             // The new segment needs a subpath of its own, which begins with a copy of (0, 0), not
             // of the last point drawn, (10, 10).
             p.lineTo(20, 20);
         },
         {{{0, 0, false}, {10, 0, false}, {10, 10, false}}, {{0, 0, false}, {20, 20, false}}},
         {true, false},
         {20, 20, false}},
        {"a curve after a close does too",
         [](PdfPath& p) {
             p.moveTo(1, 2);
             p.lineTo(5, 2);
             p.closePath();
             p.curveTo(3, 3, 4, 4, 5, 5);
         },
         {{{1, 2, false}, {5, 2, false}}, {{1, 2, false}, {3, 3, true}, {4, 4, true}, {5, 5, false}}},
         {true, false},
         {5, 5, false}},
        {"a curve marks its two control points",
         [](PdfPath& p) {
             p.moveTo(0, 0);
             // A curve adds three points. Its end point is unmarked like the end of a line, so the
             // flag tells control points from points on the path.
             p.curveTo(1, 1, 2, 2, 3, 0);
             p.lineTo(4, 0);
         },
         {{{0, 0, false}, {1, 1, true}, {2, 2, true}, {3, 0, false}, {4, 0, false}}},
         {false},
         {4, 0, false}},
        {"closed, the current point is the first point",
         [](PdfPath& p) {
             p.moveTo(7, 8);
             p.lineTo(9, 9);
             p.closePath();
         },
         {{{7, 8, false}, {9, 9, false}}},
         {true},
         {7, 8, false}},
        {"segments without a current point are dropped",
         [](PdfPath& p) {
             // With no move before them, these calls must leave the path empty instead of starting
             // at some default point.
             p.lineTo(1, 1);
             p.curveTo(1, 1, 2, 2, 3, 3);
             p.closePath();
         },
         {},
         {},
         {0, 0, false}},
    };
    for (const PathCase& c : cases) {
        PdfPath path;
        c.build(path);
        EXPECT_EQ(pointsOf(path), c.subpaths) << c.name;
        EXPECT_EQ(closedFlagsOf(path), c.closed) << c.name;
        Point current{0, 0, false};
        // An empty path has no current point: the call returns false and the coordinates stay at
        // the 0, 0 they were given.
        EXPECT_EQ(path.getCurrentPoint(current.x, current.y), !c.subpaths.empty()) << c.name;
        EXPECT_EQ(current, c.currentPoint) << c.name;
    }
}

TEST(PdfPathTest, JustMovedAndCurrentPoint) {
    PdfPath path;
    EXPECT_FALSE(path.hasCurrentPoint());
    path.moveTo(3, 4);
    EXPECT_TRUE(path.isJustMoved());
    EXPECT_TRUE(path.hasCurrentPoint());
    // The move already supplies a current point although no subpath exists yet.
    EXPECT_EQ(path.getSubpathCount(), 0);
    double x = 0;
    double y = 0;
    ASSERT_TRUE(path.getCurrentPoint(x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    path.lineTo(5, 6);
    EXPECT_FALSE(path.isJustMoved());
    // The pending point became the first point of the subpath opened by the line.
    EXPECT_EQ(path.getFirstX(), 3);
}

TEST(PdfPathTest, CopiesAreIndependentAndStampedPathsCarryTheirMatrix) {
    PdfPath path;
    path.moveTo(0, 0);
    path.lineTo(1, 0);
    path.moveTo(5, 5);
    path.lineTo(6, 6);
    // Stamping gives the matrix and the fill rule to the path and to both of its subpaths.
    path.stamp({2, 0, 0, 2, 1, 1}, clipEvenOdd);
    const std::unique_ptr<PdfPath> copy = path.copy();
    copy->lineTo(7, 7);
    // This changes the rule of the copied path alone. Its subpaths keep the stamped one, as the
    // loop below checks.
    copy->setFillRule(clipNonZero);
    EXPECT_EQ(path.getSubpath(1).getPointCount(), 2);
    EXPECT_EQ(copy->getSubpath(1).getPointCount(), 3);
    EXPECT_EQ(path.getFillRule(), clipEvenOdd);
    for (const PdfPath* p : {&path, copy.get()}) {
        EXPECT_EQ(p->getCTM(), (PdfMatrix{2, 0, 0, 2, 1, 1}));
        for (int s = 0; s < p->getSubpathCount(); ++s) {
            EXPECT_EQ(p->getSubpath(s).getCTM(), p->getCTM());
            EXPECT_EQ(p->getSubpath(s).getFillRule(), clipEvenOdd);
        }
    }
    PdfBox bounds;
    ASSERT_TRUE(path.getBounds(path.getCTM(), bounds));
    // The points span 0 to 6, and the matrix takes them to 2 * 0 + 1 = 1 and 2 * 6 + 1 = 13. The
    // copy's point (7, 7) would have made it 15.
    EXPECT_EQ(bounds, (PdfBox{1, 1, 13, 13}));
}

TEST(PdfPathTest, PointsBeyondTheBoundAreDropped) {
    PdfPath path;
    path.moveTo(0, 0);
    // The move gives the first point and the loop adds kMaxPoints - 1 more, which fills the path
    // exactly.
    for (int i = 1; i < PdfPath::kMaxPoints; ++i) path.lineTo(i, 0);
    EXPECT_EQ(path.getPointCount(), PdfPath::kMaxPoints);
    path.lineTo(-1, -1);
    path.curveTo(1, 1, 2, 2, 3, 3);
    // Move and close would otherwise make a one-point subpath, so the bound has to hold for new
    // subpaths as well as for longer ones.
    path.moveTo(9, 9);
    path.closePath();
    EXPECT_EQ(path.getPointCount(), PdfPath::kMaxPoints);
    EXPECT_EQ(path.getSubpathCount(), 1);
    EXPECT_EQ(path.getSubpath(0).getLastPoint().x, PdfPath::kMaxPoints - 1);
}

}  // namespace

}  // namespace pdf_path_test
