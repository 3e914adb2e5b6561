/*
 * Checks how a path run classifies its outline, works out its frame and copies itself. The work is
 * split between two setters: setPath stores a copy of the path and computes the frame and the
 * curve flag, and setPoints decides the kind. Classification reads the frame and the frame reads
 * the stroke in the description, so the order is description, path, points. The description is
 * shared with the caller and with copies of the run, and changes made to it later reach the frame
 * only after updateFrame.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PictureRunFixture.h"
#include "docx/model/QdDocxGeometryHelpers.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdGeometryObjects.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"

namespace qd_docx_run_path_test {

namespace {

using Points = std::vector<QdPoint>;

QdRef<QdArray> pointArray(const Points& points) {
    QdRef<QdArray> array = QdRef<QdArray>::adopt(new QdArray());
    // The temporary reference to each point ends with the statement, so it is the array's own hold
    // that keeps the point alive.
    for (const QdPoint& point : points) array->addObject(QdRef<QdPointClass>::adopt(new QdPointClass(point.x, point.y)).get());
    return array;
}

QdRef<QdDocxRunPath> makeRun() {
    return QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
}

// A run built as the page parser builds one: description, path, then the
// points of the path.
QdRef<QdDocxRunPath> runOfPath(const QdPath* path, QdDocxPathInfo* info = nullptr) {
    QdRef<QdDocxRunPath> run = makeRun();
    // The description goes in before the path because setPath widens the frame of a thin line by
    // the stroke it finds there.
    if (info) run->setPictInfo(info);
    run->setPath(path);
    // Points come last: setting them triggers the classification, which needs the frame that
    // setPath has just computed to tell a small square from a rectangle.
    run->setPoints(QdRef<QdArray>::adopt(pathToPointArray(path)).get());
    return run;
}

// One outline and the kind expected for it; closed tells whether the path ends with a close, which
// the points alone do not show.
struct ClassificationCase {
    const char* name;
    Points points;
    bool closed;
    int32_t kind;
};

TEST(QdDocxRunPath, ClassifiesTheShapeOfItsPoints) {
    const ClassificationCase cases[] = {
        {"nearly level", {{10, 100}, {200, 100.05f}}, false, QdDocxRunPath::HorizontalLine},
        {"upright", {{10, 100}, {10, 300}}, false, QdDocxRunPath::VerticalLine},
        {"diagonal", {{0, 0}, {100, 100}}, false, QdDocxRunPath::ItalicLine},
        {"diagonal polyline", {{0, 0}, {50, 25}, {100, 50}}, false, QdDocxRunPath::ItalicLine},
        {"one point repeated", {{5, 5}, {5.0005f, 5}, {5, 5.0009f}}, false, QdDocxRunPath::ItalicLine},
        {"closed triangle", {{0, 0}, {100, 0}, {50, 80}}, true, QdDocxRunPath::Shape},
        {"5 x 5 square", {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, true, QdDocxRunPath::SmallSquare},
        {"7.1 wide square", {{0, 0}, {7.1f, 0}, {7.1f, 7.1f}, {0, 7.1f}}, true, QdDocxRunPath::SmallSquare},
        {"7.2 wide square", {{0, 0}, {7.2f, 0}, {7.2f, 7.2f}, {0, 7.2f}}, true, QdDocxRunPath::Rectangle},
        {"rectangle from its left side", {{0, 0}, {0, 50}, {80, 50}, {80, 0}}, true, QdDocxRunPath::Rectangle},
        {"rectangle with its first corner again", {{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}}, false,
         QdDocxRunPath::Rectangle},
        {"corners and midpoints",
         {{0, 0}, {40, 0}, {80, 0}, {80, 25}, {80, 50}, {40, 50}, {0, 50}, {0, 25}},
         true,
         QdDocxRunPath::Shape},
        {"slanted quadrilateral", {{0, 0}, {80, 10}, {90, 60}, {5, 50}}, true, QdDocxRunPath::Shape},
    };
    for (const ClassificationCase& c : cases) {
        QdRef<QdDocxRunPath> run = runOfPath(pathThrough(c.points, c.closed).get());
        EXPECT_EQ(run->kind, c.kind) << c.name << ": " << QdDocxRunPath::kindName(run->kind);
    }
}

TEST(QdDocxRunPath, NoPointsOrACurveGiveAShape) {
    QdRef<QdDocxRunPath> run = makeRun();
    // The kind is set to something else first, so the test shows that setPoints really resets it
    // instead of leaving the starting value.
    run->kind = QdDocxRunPath::Rectangle;
    run->setPoints(nullptr);
    EXPECT_EQ(run->kind, QdDocxRunPath::Shape);
    // Null points are stored as an empty array, so callers can ask for the count without a null
    // check.
    ASSERT_NE(run->points(), nullptr);
    EXPECT_EQ(run->points()->count(), 0);

    QdRef<QdPath> curve = QdRef<QdPath>::adopt(new QdPath());
    curve->moveTo(0, 0);
    // The curves end at (40, 0) and (80, 0), level with the start. By those ends alone the path
    // would pass for a horizontal line; the bends between them are what make it a shape.
    curve->curveTo(10, 20, 30, 20, 40, 0);
    curve->curveTo(50, -20, 70, -20, 80, 0);
    QdRef<QdDocxRunPath> curved = runOfPath(curve.get());
    EXPECT_TRUE(curved->hasCurves);
    EXPECT_EQ(curved->kind, QdDocxRunPath::Shape);
    curved->setPath(pathThrough({{0, 0}, {10, 0}}).get());
    EXPECT_FALSE(curved->hasCurves);
}

TEST(QdDocxRunPath, RectangleWithoutAFrameStaysAShape) {
    // The size test reads the frame, which only the path gives.
    QdRef<QdDocxRunPath> run = makeRun();
    run->setPoints(pointArray({{0, 0}, {50, 0}, {50, 50}, {0, 50}}).get());
    EXPECT_EQ(run->kind, QdDocxRunPath::Shape);
    run->setPath(pathThrough({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, true).get());
    // Setting the same points again is how a run is classified anew once its frame is known. The
    // setter therefore has to cope with being handed the array it already holds.
    run->setPoints(run->points());
    EXPECT_EQ(run->kind, QdDocxRunPath::Rectangle);
}

TEST(QdDocxRunPath, FrameOfAStrokedLineIsAsThickAsItsStroke) {
    QdRef<QdPath> line = pathThrough({{50, 10}, {50, 90}});
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->lineWidth = 2;
    QdRef<QdDocxRunPath> run = runOfPath(line.get(), info.get());
    EXPECT_EQ(run->pathFrame, (QdRect{50, 10, 0, 80})) << "unstroked";
    info->stroked = true;
    // The run is not told when a shared description changes, so the frame has to be recomputed by
    // hand after stroked is switched on.
    run->updateFrame();
    // The stroke of 2 is centred on the line: x moves from 50 to 49 and the width grows from 0 to
    // 2. The length stays 80, as the ends are not extended.
    EXPECT_EQ(run->pathFrame, (QdRect{49, 10, 2, 80}));

    run->setPath(pathThrough({{10, 30}, {110, 30}}).get());
    EXPECT_EQ(run->pathFrame, (QdRect{10, 29, 100, 2}));

    // At 0.005 long the line is thin in both directions, so both sides grow by the stroke: the
    // width is 0 + 2 and the height 0.005 + 2.
    run->setPath(pathThrough({{10, 30}, {10, 30.005f}}).get());
    EXPECT_FLOAT_EQ(run->pathFrame.width, 2) << "a dot widens both ways";
    EXPECT_NEAR(run->pathFrame.height, 2.005f, 1e-4);

    // A null path leaves an empty path behind, not a null one, and the frame collapses to zero
    // instead of keeping its last value.
    run->setPath(nullptr);
    EXPECT_EQ(run->path()->count(), 0);
    EXPECT_EQ(run->pathFrame, (QdRect{0, 0, 0, 0}));
}

TEST(QdDocxRunPath, SetPathKeepsACopyAndItsSubpaths) {
    QdRef<QdPath> path = pathThrough({{0, 0}, {10, 0}});
    path->moveTo(20, 20);
    path->lineTo(30, 30);
    QdRef<QdDocxRunPath> run = makeRun();
    run->setPath(path.get());
    // The caller's path grows after it was handed over. The run must still have its four elements
    // and a frame ending at 30.
    path->lineTo(500, 500);
    EXPECT_EQ(run->path()->count(), 4);
    EXPECT_EQ(run->pathFrame, (QdRect{0, 0, 30, 30}));
    ASSERT_NE(run->subpaths(), nullptr);
    EXPECT_EQ(run->subpaths()->count(), 2);
}

TEST(QdDocxRunPath, CopySharesTheDescriptionAndResetsPictureFields) {
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->x = 10;
    info->y = 20;
    info->width = 30;
    info->height = 40;
    QdRef<QdDocxRunPath> run = runOfPath(pathThrough({{10, 20}, {40, 20}, {40, 60}, {10, 60}}, true).get(), info.get());
    // The points form a rectangle, so this kind could not come from classifying them; finding it
    // in the copy proves that the field was carried over.
    run->kind = QdDocxRunPath::HorizontalLine;
    run->tableCandidate = true;
    run->borderStyle = 3;
    run->drawingOrder = 9;
    run->wrapMode = QdDocxRunPict::InFrontOfText;
    run->zIndex = 12;
    run->sourceTag = 4;
    run->isPaintedFill = 1;
    run->clipPaths = QdRef<QdArray>::adopt(new QdArray());
    run->clipPaths->addObject(pathThrough({{0, 0}, {1, 1}}).get());

    QdRef<QdDocxRunPath> copy = QdRef<QdDocxRunPath>::adopt(run->copy());
    EXPECT_STREQ(copy->className(), "QdDocxRunPath");
    // The description is the same object in both runs, so a change of colour or stroke through one
    // is seen by the other.
    EXPECT_EQ(copy->pathInfo(), info.get());
    EXPECT_EQ(copy->bounds(), (QdRect{10, 20, 30, 40}));
    EXPECT_EQ(copy->frame(), (QdRect{})) << "paths answer their box through bounds";
    EXPECT_EQ(copy->kind, QdDocxRunPath::HorizontalLine) << "the kind is copied, not classified again";
    EXPECT_TRUE(copy->tableCandidate);
    EXPECT_EQ(copy->borderStyle, 0);
    EXPECT_EQ(copy->drawingOrder, 1);
    EXPECT_EQ(copy->wrapMode, QdDocxRunPict::BehindText);
    EXPECT_EQ(copy->zIndex, 12);
    EXPECT_EQ(copy->sourceTag, 4);
    EXPECT_EQ(copy->isPaintedFill, 1);
    EXPECT_NE(copy->path(), run->path());
    EXPECT_EQ(copy->path()->count(), run->path()->count());
    EXPECT_EQ(copy->points()->count(), 4);
    EXPECT_EQ(copy->pathFrame, run->pathFrame);
    ASSERT_TRUE(copy->clipPaths);
    EXPECT_NE(copy->clipPaths.get(), run->clipPaths.get());
    // The array of clip paths is new but its entries are shared. Adding to one run's list leaves
    // the other alone, while changing a clip path itself affects both.
    EXPECT_EQ(copy->clipPaths->objectAtIndex(0), run->clipPaths->objectAtIndex(0));
}

TEST(QdDocxRunPath, KindNames) {
    const std::pair<int32_t, const char*> names[] = {
        {0, "Shape"},        {1, "Horizontal Line"}, {2, "Vertical Line"}, {3, "Italic Line"}, {4, "Small Square"},
        {5, "Small Circle"}, {6, "Rectangle"},       {7, "Unknow"},        {8, "Unknow"},      {-1, "Unknow"},
    };
    // Values outside 0 to 6, negative ones included, get one fallback name. The text is compared
    // letter for letter, as the name can end up in written output.
    for (const auto& [kind, name] : names) EXPECT_STREQ(QdDocxRunPath::kindName(kind), name) << kind;
}

TEST(QdDocxRunPath, WithoutADescriptionBoundsAreEmpty) {
    QdRef<QdDocxRunPath> run = makeRun();
    EXPECT_EQ(run->pathInfo(), nullptr);
    EXPECT_EQ(run->bounds(), (QdRect{}));
    // A description of the general type is accepted by the setter, yet pathInfo answers null for
    // it, so callers have to check before reading path fields.
    run->setPictInfo(QdRef<QdDocxRunPictInfo>::adopt(new QdDocxRunPictInfo()).get());
    EXPECT_EQ(run->pathInfo(), nullptr) << "another kind of description is no path description";
}

}  // namespace

}  // namespace qd_docx_run_path_test
