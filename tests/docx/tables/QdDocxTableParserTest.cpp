/*
 * Checks the way from candidate paths to ruling lines and back. checkRulingSegments drops paths
 * with sides that are not straight, cutPathIntoLines turns a path into bare lines, and
 * collectRulingLines does this for the parser's candidates, adding owner and geometry to each
 * line. Once lines are marked used, clearUsedPathFlags decides which paths stop being candidates.
 * The tableCandidate flag on each path is the state these steps share, and most tests read their
 * outcome from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTableParser.h"
#include "foundation/QdArray.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "tables/TableFixture.h"

namespace qd_docx_table_parser_test {

namespace {

struct Segment {
    float x1, y1, x2, y2;
};

// The list must not be null; the caller asserts that first.
std::vector<Segment> segmentsOf(const QdArray* lines) {
    std::vector<Segment> segments;
    for (QdObject* item : *lines) {
        const auto* line = static_cast<const QdDocxTableLine*>(item);
        segments.push_back({line->x1, line->y1, line->x2, line->y2});
    }
    return segments;
}

// Text for failure messages only. It prints six decimals, so two floats that differ by less can
// look alike in a message and still compare as different.
std::string describe(const std::vector<Segment>& segments) {
    std::string text;
    for (const Segment& s : segments) {
        text += "(" + std::to_string(s.x1) + "," + std::to_string(s.y1) + ")-(" + std::to_string(s.x2) + "," +
                std::to_string(s.y2) + ") ";
    }
    return text;
}

// Compares exactly, in order and with direction, so a side that runs the other way fails. Exact
// floats work because the cut coordinates are rounded to hundredths and the expected values are
// the nearest floats to those.
bool sameSegments(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1 || a[i].x2 != b[i].x2 || a[i].y2 != b[i].y2) return false;
    }
    return true;
}

// A candidate path run with the given operators and paint.
QdRef<QdDocxRunPath> candidate(const std::string& description) {
    QdRef<QdDocxRunPath> run = TableFixture::path(description);
    // Set by hand because checkRulingSegments does not turn the flag on; a path that starts
    // without it would prove nothing.
    run->tableCandidate = true;
    return run;
}

// A stroked path of `count` separate horizontal segments 10 points long.
QdRef<QdDocxRunPath> pathOfSegments(int32_t count) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    for (int32_t i = 0; i < count; ++i) {
        // Fills columns of 700 rows, one point apart, with columns 20 apart. Segment 701 lies at x
        // 20, y 1. As each is 10 long, no two touch or overlap, and each gives exactly one line.
        const auto y = static_cast<float>(i % 700);
        const auto x = static_cast<float>(20 * (i / 700));
        path->moveTo(x, y);
        path->lineTo(x + 10, y);
    }
    // The short path only supplies a stroked run; its geometry is replaced at once, which spares
    // writing thousands of segments as text.
    QdRef<QdDocxRunPath> run = TableFixture::path("m 0 0 l 10 0 S");
    run->setPath(path.get());
    run->tableCandidate = true;
    return run;
}

QdRef<QdDocxTableParser> parserWith(const std::vector<QdRef<QdDocxRunPath>>& runs) {
    QdRef<QdDocxTableParser> parser = QdRef<QdDocxTableParser>::adopt(new QdDocxTableParser());
    for (const QdRef<QdDocxRunPath>& run : runs) parser->candidatePaths->addObject(run.get());
    return parser;
}

struct RulingCase {
    const char* name;
    const char* path;
    bool candidate;
};

TEST(QdDocxTableParserTest, OnlyAxisAlignedSidesKeepACandidate) {
    // A side may be 0.09 off its axis but not 0.2. Closing adds a side that is checked as well:
    // from (110, 60) back to (10, 10) is slanted and fails, while the same polyline left open
    // passes. In the last case the line after the close is vertical, yet drawing on without a new
    // move is enough to fail.
    const RulingCase cases[] = {
        {"rectangle", "re 10 10 100 50 S", true},
        {"open polyline", "m 10 10 l 110 10 l 110 60 S", true},
        {"ends 0.09 apart across", "m 10 10 l 110 10.09 S", true},
        {"slanted side", "m 10 10 l 110 10.2 S", false},
        {"slanted closing side", "m 10 10 l 110 10 l 110 60 h S", false},
        {"closing side nearly straight", "m 10 10 l 110 10 l 110 10.05 h S", true},
        {"two closed subpaths", "re 10 10 100 50 re 200 10 20 20 f", true},
        {"curve", "m 10 10 l 110 10 c 120 10 120 20 120 30 S", false},
        {"line after a close", "m 10 10 l 110 10 l 110 60 l 10 60 h l 10 80 S", false},
    };
    for (const RulingCase& c : cases) {
        QdRef<QdDocxRunPath> run = candidate(c.path);
        run->checkRulingSegments();
        EXPECT_EQ(run->tableCandidate, c.candidate) << c.name;
    }
}

TEST(QdDocxTableParserTest, ACandidateFlagOnceClearedStaysClear) {
    // The rectangle would pass the check, so only the cleared flag can explain the result.
    QdRef<QdDocxRunPath> run = TableFixture::path("re 10 10 100 50 S");
    run->tableCandidate = false;
    run->checkRulingSegments();
    EXPECT_FALSE(run->tableCandidate);
}

struct CutCase {
    const char* name;
    const char* path;
    std::vector<Segment> lines;
};

TEST(QdDocxTableParserTest, CutsStraightSegmentsLongerThanAPoint) {
    // A segment must be longer than one point: 1 is dropped and 1.01 kept. Ends are rounded to
    // hundredths, so 0.004 becomes 0 and 10.006 becomes 10.01. After a curve or a close nothing is
    // cut until the next move. A point that is not finite or lies beyond a million costs the
    // segments on both sides of it, but the subpath goes on: after nan, the segment from 10 to 20
    // is found. Closing back to an infinite start gives no line.
    const CutCase cases[] = {
        {"rectangle: the close makes the fourth side",
         "re 10 10 100 50 S",
         {{10, 10, 110, 10}, {110, 10, 110, 60}, {110, 60, 10, 60}, {10, 60, 10, 10}}},
        {"exactly one point long", "m 0 0 l 1 0 S", {}},
        {"just over a point", "m 0 0 l 1.01 0 S", {{0, 0, 1.01f, 0}}},
        {"rounded to hundredths", "m 0.004 5 l 10.006 5 S", {{0, 5, 10.01f, 5}}},
        {"slanted segments are cut too", "m 0 0 l 10 10 S", {{0, 0, 10, 10}}},
        {"a curve ends the subpath",
         "m 0 0 l 10 0 c 10 5 10 5 10 10 l 20 10 l 30 10 m 40 0 l 50 0 S",
         {{0, 0, 10, 0}, {40, 0, 50, 0}}},
        {"nothing after a close without a move", "m 0 0 l 10 0 h l 20 0 l 30 0 S", {{0, 0, 10, 0}, {10, 0, 0, 0}}},
        {"short side dropped", "m 0 0 l 10 0 l 10 0.5 h S", {{0, 0, 10, 0}, {10, 0.5f, 0, 0}}},
        {"beyond a million points", "m 0 0 l 1000001 0 l 1000001 10 m 0 20 l 10 20 S", {{0, 20, 10, 20}}},
        {"a million points is on the page", "m 999990 0 l 1000000 0 S", {{999990, 0, 1000000, 0}}},
        {"not a number", "m 0 0 l nan 0 l 10 0 l 20 0 S", {{10, 0, 20, 0}}},
        {"infinite", "m 0 0 l inf 0 l inf 10 m -inf 5 l 10 5 l 20 5 S", {{10, 5, 20, 5}}},
        {"infinite start, closed", "m inf 0 l 10 0 l 10 10 h S", {{10, 0, 10, 10}}},
    };
    for (const CutCase& c : cases) {
        QdRef<QdDocxRunPath> run = TableFixture::path(c.path);
        QdRef<QdArray> lines = cutPathIntoLines(run->path());
        // A path without usable segments still gives a list, an empty one; only a null path gives
        // null.
        ASSERT_TRUE(lines) << c.name;
        const std::vector<Segment> found = segmentsOf(lines.get());
        EXPECT_TRUE(sameSegments(found, c.lines)) << c.name << ": " << describe(found);
        for (QdObject* item : *lines) {
            const auto* line = static_cast<const QdDocxTableLine*>(item);
            // The cut lines are bare. Owner, paths and length are still to be filled in, which the
            // next test sees done by collectRulingLines.
            EXPECT_FALSE(line->ownerPath) << c.name;
            EXPECT_EQ(line->paths->count(), 0) << c.name;
            EXPECT_EQ(line->length, 0) << c.name;
        }
    }
    EXPECT_FALSE(cutPathIntoLines(nullptr));
}

TEST(QdDocxTableParserTest, CollectsTheLinesOfEveryCandidateInOrder) {
    QdRef<QdDocxRunPath> box = candidate("re 10 10 100 50 S w=0.5");
    // Half a point long, so it is cut into nothing and loses its flag.
    QdRef<QdDocxRunPath> dot = candidate("m 200 200 l 200.5 200 S");
    QdRef<QdDocxRunPath> bar = candidate("re 10 100 100 0.5 f");
    QdRef<QdDocxTableParser> parser = parserWith({box, dot, bar});

    QdRef<QdArray> lines = parser->collectRulingLines();

    // Four sides of the box plus the two long sides of the bar; the bar's other sides are only 0.5
    // long.
    ASSERT_EQ(lines->count(), 6) << "the bar's short sides are no lines";
    EXPECT_TRUE(box->tableCandidate);
    EXPECT_FALSE(dot->tableCandidate) << "a candidate without a line is none";
    EXPECT_TRUE(bar->tableCandidate);
    for (int32_t i = 0; i < lines->count(); ++i) {
        const auto* line = static_cast<const QdDocxTableLine*>(lines->objectAtIndex(i));
        // The first four lines belong to the box and the last two to the bar, as lines keep the
        // order of the candidates.
        QdDocxRunPath* owner = i < 4 ? box.get() : bar.get();
        EXPECT_EQ(line->ownerPath.get(), owner) << i;
        ASSERT_EQ(line->paths->count(), 1) << i;
        EXPECT_EQ(line->paths->objectAtIndex(0), owner) << i;
        EXPECT_GT(line->length, 0) << i;
    }
    const auto* top = static_cast<const QdDocxTableLine*>(lines->objectAtIndex(0));
    EXPECT_TRUE(top->horizontal);
    EXPECT_FLOAT_EQ(top->thicknessRect.height, 0.5f) << "a stroke is as thick as its pen";
    const auto* barTop = static_cast<const QdDocxTableLine*>(lines->objectAtIndex(4));
    EXPECT_FLOAT_EQ(barTop->thicknessRect.height, 0.1f) << "a filled bar is thin";
}

TEST(QdDocxTableParserTest, APageWithTooManyLinesIsNotSearched) {
    // A box of four lines, then two paths of separate segments.
    const int32_t most = QdDocxTableParser::kMostRulingLines;
    struct CapCase {
        const char* name;
        int32_t first, second;
        bool searched;
    };
    // The box counts too: 4 + (most - 4 - 4000) + 4000 is exactly the limit and passes, and one
    // more segment goes over. The limit is on the sum over all paths, not on a single one.
    const CapCase cases[] = {
        {"at the limit", most - 4 - 4000, 4000, true},
        {"one over, across two paths", most - 4 - 4000, 4001, false},
        {"one path far over", most * 3, 1, false},
    };
    for (const CapCase& c : cases) {
        QdRef<QdDocxRunPath> box = candidate("re 10 10 100 50 S");
        QdRef<QdDocxRunPath> first = pathOfSegments(c.first);
        QdRef<QdDocxRunPath> second = pathOfSegments(c.second);
        QdRef<QdDocxTableParser> parser = parserWith({box, first, second});

        QdRef<QdArray> lines = parser->collectRulingLines();

        // Over the limit the result is an empty list rather than the first lines found, and all
        // three paths lose their flag, even the box that was cut before the limit was reached.
        EXPECT_EQ(lines->count(), c.searched ? most : 0) << c.name;
        EXPECT_EQ(box->tableCandidate, c.searched) << c.name;
        EXPECT_EQ(first->tableCandidate, c.searched) << c.name;
        EXPECT_EQ(second->tableCandidate, c.searched) << c.name;
    }
}

TEST(QdDocxTableParserTest, PathsOfUsedLinesOnlyGoBackToThePage) {
    QdRef<QdDocxRunPath> halfInTable = candidate("m 10 10 l 110 10 m 10 50 l 110 50 S");
    QdRef<QdDocxRunPath> allUsed = candidate("re 200 10 100 50 S");
    QdRef<QdDocxRunPath> shared = candidate("m 10 300 l 110 300 S");
    QdRef<QdDocxRunPath> untouched = candidate("m 10 400 l 110 400 S");
    QdRef<QdDocxTableParser> parser = parserWith({halfInTable, allUsed, shared});
    parser->rulingLines = parser->collectRulingLines();
    ASSERT_EQ(parser->rulingLines->count(), 7);
    auto lineAt = [&](int32_t i) { return static_cast<QdDocxTableLine*>(parser->rulingLines->objectAtIndex(i)); };
    lineAt(0)->markUsed();
    for (int32_t i = 2; i < 6; ++i) lineAt(i)->markUsed();
    // A used line of the box that also stands for the shared path, which a
    // line in a table keeps.
    QdRef<QdArray> both = newArray();
    both->addObject(allUsed.get());
    both->addObject(shared.get());
    lineAt(5)->addPaths(both.get());

    parser->clearUsedPathFlags();

    EXPECT_TRUE(halfInTable->tableCandidate) << "one of its lines is in a table";
    EXPECT_FALSE(allUsed->tableCandidate) << "all its lines are used";
    EXPECT_TRUE(shared->tableCandidate);
    EXPECT_TRUE(untouched->tableCandidate) << "no line refers to it";

    // With the last unused lines marked too, a second call clears what the first one kept, so the
    // decision is made anew from the marks each time.
    lineAt(1)->markUsed();
    lineAt(6)->markUsed();
    parser->clearUsedPathFlags();
    EXPECT_FALSE(halfInTable->tableCandidate);
    EXPECT_FALSE(shared->tableCandidate);
}

}  // namespace

}  // namespace qd_docx_table_parser_test
