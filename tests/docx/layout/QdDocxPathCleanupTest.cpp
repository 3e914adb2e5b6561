/*
 * Builds pages by hand, runs cleanUpPaths on them and compares the paths left on the page with
 * those put in. Helpers fill a page's path list and read it back as typed pointers, so a test can
 * check which objects survive, not just how many. The drawing order given to each run matters as
 * much as its place, since what lies beneath a shape decides whether it shows. The later tests
 * share one page of dashes and rectangles, which is merged in the plain case and left alone when
 * the page holds too many paths or is cancelled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "LayoutFixture.h"
#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPathCleanup.h"
#include "docx/layout/QdDocxShapesToImages.h"
#include "foundation/QdAutoReleasePool.h"

namespace qd_docx_path_cleanup_test {

namespace {

using namespace picture_fixture;

constexpr QdRGBA kBlack{0, 0, 0, 255};
constexpr QdRGBA kWhite{255, 255, 255, 255};
constexpr QdRGBA kLightGrey{230, 230, 230, 255};
constexpr QdRGBA kLightBlue{200, 220, 255, 255};
constexpr QdRect kWholePage{0, 0, 612, 792};

class PathCleanupTest : public ::testing::Test {
protected:
    // A fixture member is built before the test body and destroyed after it, so the pool outlasts
    // the local references of each test.
    QdAutoReleasePoolScope pool;
};

QdRef<QdDocxPage> pageWith(const std::vector<QdRef<QdDocxRunPath>>& paths) {
    QdRef<QdDocxPage> page = LayoutFixture::page("");
    for (const QdRef<QdDocxRunPath>& path : paths) page->paths->addObject(path.get());
    return page;
}

// The pointers are borrowed from the page and must not be used after it is gone. The cast is
// unchecked, so the list may hold nothing but path runs.
std::vector<QdDocxRunPath*> pathsOf(const QdDocxPage* page) {
    std::vector<QdDocxRunPath*> paths;
    for (QdObject* item : *page->paths) paths.push_back(static_cast<QdDocxRunPath*>(item));
    return paths;
}

TEST_F(PathCleanupTest, PathsTooSmallToSeeAreRemoved) {
    struct Case {
        const char* name;
        QdRef<QdPath> path;
        Paint paint;
        bool kept;
    };
    // Paint decides as well as size: the same upright line from 100, 100 to 100, 300 goes when
    // filled, as it encloses no area, and stays when stroked. Among the filled rectangles, 0.5 by
    // 0.5 goes while 0.9 by 2 stays.
    const Case cases[] = {
        {"half-point dot", rectanglePath({100, 100, 0.5f, 0.5f}), filledWith(kBlack), false},
        {"filled shape without width", linePath(100, 100, 100, 300), filledWith(kBlack), false},
        {"filled shape without height", linePath(100, 100, 300, 100), filledWith(kBlack), false},
        {"short thick dash", rectanglePath({100, 100, 0.9f, 2}), filledWith(kBlack), true},
        {"hairline rule", linePath(100, 100, 100, 300), strokedWith(kBlack, 0.5f), true},
    };
    for (const Case& c : cases) {
        QdRef<QdDocxPage> page = pageWith({pathRun(c.path.get(), c.paint, 0)});
        cleanUpPaths(page.get());
        EXPECT_EQ(page->paths->count(), c.kept ? 1 : 0) << c.name;
    }
}

TEST_F(PathCleanupTest, StrokesTooSmallToSeeStayWhereTheyContinueEachOther) {
    // A trace drawn as forty hairline strokes, each 0.6 by 0.4 points, one
    // starting where the one before ends; and a lone stroke of the same size.
    std::vector<QdRef<QdDocxRunPath>> paths;
    float x = 100, y = 200;
    for (int stroke = 0; stroke < 40; ++stroke) {
        // The trace zigzags between y 200 and 200.4 while x grows by 0.6 a stroke, so forty
        // strokes run from 100 to 124.
        const float nextY = stroke % 2 ? y - 0.4f : y + 0.4f;
        paths.push_back(pathRun(linePath(x, y, x + 0.6f, nextY).get(), strokedWith(kBlack, 0.06f), stroke));
        x += 0.6f;
        y = nextY;
    }
    // Far to the right on purpose: were this stroke kept, the union of bounds below would reach
    // past 300 instead of ending at 124.
    paths.push_back(pathRun(linePath(300, 300, 300.6f, 300.4f).get(), strokedWith(kBlack, 0.06f), 40));
    QdRef<QdDocxPage> page = pageWith(paths);
    cleanUpPaths(page.get());
    QdRect kept{};
    // The first path replaces the empty rectangle, so the origin never counts towards the union.
    // Measuring the extent rather than the number of paths lets the strokes be merged or left
    // apart.
    for (const QdDocxRunPath* path : pathsOf(page.get()))
        kept = kept.width > 0 ? rectUnion(kept, path->bounds()) : path->bounds();
    EXPECT_NEAR(kept.x, 100, 0.01f);
    EXPECT_NEAR(kept.x + kept.width, 124, 0.01f) << "the whole trace stays, the lone stroke goes";
}

TEST_F(PathCleanupTest, AWhitePageBackgroundDisappears) {
    QdRef<QdDocxRunPath> shape = rectangleRun({100, 100, 50, 50}, filledWith(kBlack), 1);
    QdRef<QdDocxPage> page = pageWith({rectangleRun(kWholePage, filledWith(kWhite), 0), shape});
    cleanUpPaths(page.get());
    EXPECT_EQ(pathsOf(page.get()), std::vector<QdDocxRunPath*>{shape.get()});
    // The shape was drawn at 1; with the background gone the drawing order closes up and starts at
    // 0.
    EXPECT_EQ(shape->zIndex, 0);
}

TEST_F(PathCleanupTest, AColouredBackgroundStaysButShapesRepeatingItsColourGo) {
    QdRef<QdDocxRunPath> background = rectangleRun(kWholePage, filledWith(kLightGrey), 0);
    QdRef<QdDocxRunPath> unseen = rectangleRun({100, 100, 50, 50}, filledWith(kLightGrey), 1);
    QdRef<QdDocxRunPath> black = rectangleRun({300, 300, 50, 50}, filledWith(kBlack), 2);
    // Grey on black shows.
    QdRef<QdDocxRunPath> onBlack = rectangleRun({310, 310, 20, 20}, filledWith(kLightGrey), 3);
    QdRef<QdDocxPage> page = pageWith({background, unseen, black, onBlack});
    cleanUpPaths(page.get());
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(pathsOf(page.get()), (std::vector<QdDocxRunPath*>{background.get(), black.get(), onBlack.get()}));
}

// A table of shaded cells parted by white rules drawn along their shared
// edges: each rule lies half its width in each cell, yet shows.
TEST_F(PathCleanupTest, AWhiteRuleBetweenShadedCellsStays) {
    QdRef<QdDocxRunPath> upper = rectangleRun({100, 100, 100, 20}, filledWith(kLightBlue), 0);
    QdRef<QdDocxRunPath> lower = rectangleRun({100, 120, 100, 20}, filledWith(kLightGrey), 1);
    // The cells meet at y 120, so a rule 1.5 thick covers 119.25 to 120.75, partly over each of
    // them.
    QdRef<QdDocxRunPath> rule = pathRun(linePath(100, 120, 200, 120).get(), strokedWith(kWhite, 1.5f), 2);
    // White drawn on the white page, clear of the cells, shows nothing.
    QdRef<QdDocxRunPath> unseen = pathRun(linePath(300, 300, 400, 300).get(), strokedWith(kWhite, 1.5f), 3);
    QdRef<QdDocxPage> page = pageWith({upper, lower, rule, unseen});
    cleanUpPaths(page.get());
    const std::vector<QdDocxRunPath*> kept = pathsOf(page.get());
    EXPECT_NE(std::find(kept.begin(), kept.end(), rule.get()), kept.end());
    EXPECT_EQ(std::find(kept.begin(), kept.end(), unseen.get()), kept.end());
}

TEST_F(PathCleanupTest, APhotoOverAColouredRectangleKeepsEveryPath) {
    QdRef<QdDocxRunPath> background = rectangleRun(kWholePage, filledWith(kLightBlue), 0);
    QdRef<QdDocxRunPath> inside = rectangleRun({100, 100, 50, 50}, filledWith(kLightBlue), 2);
    QdRef<QdDocxPage> page = pageWith({background, inside});
    // The photo is drawn at 1, between the background at 0 and the small rectangle at 2. That
    // rectangle therefore lies on the photo, and matching the background's colour does not hide
    // it.
    page->images->addObject(imageRun({20, 20, 572, 752}, 1, "/media/photo.jpg").get());
    cleanUpPaths(page.get());
    EXPECT_EQ(pathsOf(page.get()), (std::vector<QdDocxRunPath*>{background.get(), inside.get()}));
}

// A dashed rule of ten dashes and two rectangles stacked on each other.
QdRef<QdDocxPage> dashesAndStackedRectangles(const QdCancelHandle& cancel) {
    QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, cancel, 612, 792, QdMatrix{}));
    int32_t z = 0;
    for (int32_t i = 0; i < 10; ++i) {
        const float x = 100 + static_cast<float>(i) * 6;
        page->paths->addObject(pathRun(linePath(x, 500, x + 4, 500).get(), strokedWith(kBlack, 1), z++).get());
    }
    page->paths->addObject(rectangleRun({100, 100, 100, 20}, filledWith(kLightBlue), z++).get());
    // It begins at y 120, where the rectangle above ends, and has the same x, width and colour, so
    // together they make one of height 40.
    page->paths->addObject(rectangleRun({100, 120, 100, 20}, filledWith(kLightBlue), z++).get());
    return page;
}

TEST_F(PathCleanupTest, DashesBecomeOneLineAndStackedRectanglesOneRectangle) {
    QdRef<QdDocxPage> page = dashesAndStackedRectangles(QdCancelHandle::none());
    cleanUpPaths(page.get());
    std::vector<QdDocxRunPath*> paths = pathsOf(page.get());
    ASSERT_EQ(paths.size(), 2u);
    // Either order of the two results is accepted. If neither is a horizontal line, the second is
    // taken and the check of its kind fails.
    const QdDocxRunPath* line = paths[0]->kind == QdDocxRunPath::HorizontalLine ? paths[0] : paths[1];
    const QdDocxRunPath* rectangle = line == paths[0] ? paths[1] : paths[0];
    EXPECT_EQ(line->kind, QdDocxRunPath::HorizontalLine);
    EXPECT_NEAR(line->pathFrame.x, 100, 0.01);
    EXPECT_NEAR(line->pathFrame.width, 58, 0.01);
    EXPECT_EQ(rectangle->kind, QdDocxRunPath::Rectangle);
    EXPECT_EQ(rectangle->pathFrame, (QdRect{100, 100, 100, 40}));
}

// A page whose drawing becomes one picture anyway is not searched: the
// searches compare paths with each other, pass after pass.
TEST_F(PathCleanupTest, APageOfTooManyPathsIsNotRegrouped) {
    QdRef<QdDocxPage> page = dashesAndStackedRectangles(QdCancelHandle::none());
    int32_t z = page->paths->count();
    // Stops at one path more than the limit. The drawing order carries on from the 12 paths
    // already there, and y stays within 600 to 749, clear of the dashes and rectangles.
    while (page->paths->count() <= kMostPathsGrouped) {
        const float y = 600 + static_cast<float>(z % 150);
        page->paths->addObject(pathRun(linePath(20, y, 30, y).get(), strokedWith(kBlack, 1), z++).get());
    }
    const int32_t before = page->paths->count();
    cleanUpPaths(page.get());
    EXPECT_EQ(page->paths->count(), before);
}

TEST_F(PathCleanupTest, ACancelledPageIsNotRegrouped) {
    // The handle is given this flag's address, so the flag is declared first and outlives both
    // handle and page. It is already set when the clean-up starts.
    std::atomic<bool> cancelled{true};
    const QdCancelHandle handle(&cancelled);
    QdRef<QdDocxPage> page = dashesAndStackedRectangles(handle);
    cleanUpPaths(page.get());
    // Ten dashes and two rectangles, the same paths that become two on a page that is not
    // cancelled.
    EXPECT_EQ(page->paths->count(), 12);
}

}  // namespace

}  // namespace qd_docx_path_cleanup_test
