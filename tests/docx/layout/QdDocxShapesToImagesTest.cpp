// Shapes to images: which paths are grouped, which groups become pictures,
// and that a group's paths only leave the page once its picture exists.
#include "docx/layout/QdDocxShapesToImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PictureFixture.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"
#include "foundation/QdAutoReleasePool.h"
#include "platform/QdBitmap.h"

namespace qd_docx_shapes_to_images_test {

namespace {

using namespace picture_fixture;

class ShapesToImagesTest : public ::testing::Test {
protected:
    QdAutoReleasePoolScope pool;
};

constexpr float kPageWidth = 612;
constexpr float kPageHeight = 792;

QdRef<QdDocxPage> emptyPage(QdDocxDocument* document = nullptr) {
    QdRef<QdDocxPage> page = QdRef<QdDocxPage>::adopt(
        new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), kPageWidth, kPageHeight, QdMatrix{}));
    page->document = document;
    return page;
}

// Options that keep shapes unless the page has too many of them.
struct KeepShapes : QdPDFOptions {
    KeepShapes() { wordOptions->isConvertShapes = false; }
};

// `count` horizontal lines 4 points apart, each of `elements` elements
// along a zigzag 100 points wide: one dense drawing.
void addLines(QdDocxPage* page, int count, int elements) {
    for (int i = 0; i < count; ++i) {
        const float y = 100 + 4.0f * static_cast<float>(i);
        page->paths->addObject(zigzagRun({100, y, 100, 1}, elements, i).get());
    }
}

// A bar chart of `count` small filled bars, 10 points apart in rows of
// `perRow`, drawn from `firstZ` on: every bar lies within 16 points of the
// next.
void addChart(QdDocxPage* page, int count, int perRow, int32_t firstZ = 0) {
    for (int i = 0; i < count; ++i) {
        const QdRect bar = {50 + 10.0f * static_cast<float>(i % perRow), 80 + 10.0f * static_cast<float>(i / perRow), 4,
                            4};
        page->paths->addObject(rectangleRun(bar, filledWith({30, 60, 200, 255}), firstZ + i).get());
    }
}

std::string fileNameOf(const QdDocxRunImage* image) {
    return std::filesystem::path(image->imageFile->UTF8String()).filename().string();
}

TEST_F(ShapesToImagesTest, ManyPathsAreDrawnEvenWhenShapesAreKept) {
    struct Case {
        const char* label;
        int lines;
        int elementsEach;
        bool drawn;
    };
    // 31 lines are too many to keep; 30 lines of 100 elements in all are
    // kept (the options say so); 151 elements are too many again.
    const Case cases[] = {
        {"31 simple lines", 31, 2, true},
        {"30 lines, 100 elements", 20, 3, false},
        {"11 lines, 152 elements", 10, 15, true},
    };
    const KeepShapes options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkDocument document;
        QdRef<QdDocxPage> page = emptyPage(document.get());
        addLines(page.get(), c.lines, c.elementsEach);
        if (c.lines == 20) {
            for (int i = 0; i < 10; ++i)
                page->paths->addObject(zigzagRun({100, 200.0f + 4 * i, 100, 1}, 4, 20 + i).get());
        }
        if (c.lines == 10) page->paths->addObject(lineRun(100, 140, 200, 140, 10).get());
        const int32_t before = page->paths->count();
        convertPathsToImages(page.get(), &options);
        EXPECT_EQ(page->images->count(), c.drawn ? 1 : 0);
        EXPECT_EQ(page->paths->count(), c.drawn ? 0 : before);
    }
}

TEST_F(ShapesToImagesTest, AChartBecomesOneImageNamedAfterItsPaths) {
    WorkDocument document;
    QdRef<QdDocxPage> page = emptyPage(document.get());
    // A caption line far from the chart stays a shape.
    page->paths->addObject(lineRun(50, 700, 300, 700, 0).get());
    addChart(page.get(), 60, 12, 1);
    convertPathsToImages(page.get(), nullptr);

    ASSERT_EQ(page->images->count(), 1);
    auto* image = static_cast<QdDocxRunImage*>(page->images->objectAtIndex(0));
    EXPECT_EQ(fileNameOf(image).rfind("IMG_Merge60Paths", 0), 0u) << fileNameOf(image);
    EXPECT_TRUE(std::filesystem::exists(image->imageFile->UTF8String()));
    const QdRect frame = image->frame();
    EXPECT_NEAR(frame.x, 50, 1.5);
    EXPECT_NEAR(frame.y, 80, 1.5);
    EXPECT_NEAR(frame.x + frame.width, 164, 1.5);
    EXPECT_NEAR(frame.y + frame.height, 124, 1.5);
    ASSERT_EQ(page->paths->count(), 1);
    // The picture stands where the chart's last bar was drawn: after the
    // caption, which was drawn first.
    EXPECT_EQ(static_cast<QdDocxRun*>(page->paths->objectAtIndex(0))->zIndex, 0);
    EXPECT_EQ(image->zIndex, 1);
}

// A chart's turned axis label is a text box drawn over the plot's white
// ground, before the chart's last lines: the picture stood over it and hid
// it.
TEST_F(ShapesToImagesTest, APictureStandsUnderTheTextBoxesDrawnAmongItsPaths) {
    struct Case {
        const char* label;
        QdRect box;
        int32_t order;
        int32_t pictureOrder;
    };
    const Case cases[] = {
        {"label on the chart, drawn among its bars", {45, 90, 10, 30}, 30, 1},
        {"label on the chart, drawn after it", {45, 90, 10, 30}, 70, 60},
        {"label elsewhere, drawn among the bars", {300, 400, 8, 30}, 30, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkDocument document;
        QdRef<QdDocxPage> page = emptyPage(document.get());
        addChart(page.get(), 60, 12, 1);
        QdRef<QdDocxTextBoxInfo> info = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
        info->x = c.box.x;
        info->y = c.box.y;
        info->width = c.box.width;
        info->height = c.box.height;
        QdRef<QdDocxRunTextBox> box = QdRef<QdDocxRunTextBox>::adopt(new QdDocxRunTextBox(nullptr, info.get()));
        box->drawingOrder = c.order;
        page->textBoxes->addObject(box.get());
        convertPathsToImages(page.get(), nullptr);
        ASSERT_EQ(page->images->count(), 1);
        EXPECT_EQ(static_cast<QdDocxRunImage*>(page->images->objectAtIndex(0))->drawingOrder, c.pictureOrder);
    }
}

TEST_F(ShapesToImagesTest, AWhitePageRectangleNeverSeedsAGroup) {
    QdRef<QdDocxPage> page = emptyPage();
    QdRef<QdArray> paths = QdRef<QdArray>::adopt(new QdArray());
    const Paint white = filledWith({255, 255, 255, 255});
    struct Case {
        const char* label;
        QdRect box;
        Paint paint;
        bool alone;
    };
    const Case cases[] = {
        {"white, whole page", {0, 0, kPageWidth, kPageHeight}, white, true},
        {"grey, whole page", {0, 0, kPageWidth, kPageHeight}, filledWith({200, 200, 200, 255}), true},
        {"white panel", {40, 40, 200, 200}, white, true},
        {"grey panel", {40, 40, 200, 200}, filledWith({200, 200, 200, 255}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        paths->removeAllObjects();
        paths->addObject(rectangleRun(c.box, c.paint, 0).get());
        for (int i = 0; i < 5; ++i) paths->addObject(lineRun(60, 60.0f + 10 * i, 120, 60.0f + 10 * i, i + 1).get());
        QdRef<QdArray> group = collectConnectedPaths(page.get(), paths.get(), -16, -16);
        EXPECT_EQ(group->count(), c.alone ? 1 : 6);
        // Without it the lines form their group, and a page-sized rectangle
        // never joins one.
        QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(paths.get()));
        rest->removeObjectAtIndex(0, false);
        rest->addObject(paths->objectAtIndex(0));
        EXPECT_EQ(collectConnectedPaths(page.get(), rest.get(), -16, -16)->count(), c.box.width == kPageWidth ? 5 : 6);
    }
}

// A shape shows all of its path. A page-sized gradient that the PDF clips
// to a panel would spill over the page as a shape, so it is drawn into a
// picture with its neighbours, clipped, however large it is.
TEST_F(ShapesToImagesTest, ALargePathItsClipCutsIsDrawnWithItsNeighbours) {
    struct Case {
        const char* label;
        QdRect clip;
        bool joins;
    };
    const Case cases[] = {
        {"clipped to a panel", {40, 40, 200, 200}, true},
        {"clipped to the page", {0, 0, kPageWidth, kPageHeight}, false},
        {"clip a point inside the page", {0.5f, 0.5f, kPageWidth - 1, kPageHeight - 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkDocument document;
        QdRef<QdDocxPage> page = emptyPage(document.get());
        QdRef<QdDocxRunPath> gradient =
            rectangleRun({-20, -20, kPageWidth + 40, kPageHeight + 40}, filledWith({255, 160, 0, 255}), 0);
        gradient->clipPaths = QdRef<QdArray>::adopt(new QdArray());
        gradient->clipPaths->addObject(rectanglePath(c.clip).get());
        page->paths->addObject(gradient.get());
        addChart(page.get(), 60, 12, 1);
        EXPECT_EQ(collectConnectedPaths(page.get(), page->paths.get(), -16, -16)->count(), c.joins ? 61 : 1);

        convertPathsToImages(page.get(), nullptr);
        if (!c.joins) {
            EXPECT_TRUE(page->paths->containsObject(gradient.get()));
            continue;
        }
        ASSERT_EQ(page->images->count(), 1);
        EXPECT_EQ(page->paths->count(), 0);
        // The picture shows what the clip shows of the gradient, no more.
        const auto* image = static_cast<QdDocxRunImage*>(page->images->objectAtIndex(0));
        std::unique_ptr<QdBitmap> bitmap = QdBitmap::load(image->imageFile->UTF8String());
        ASSERT_NE(bitmap, nullptr);
        const QdRect frame = image->frame();
        const auto alphaAt = [&](float x, float y) {
            const int32_t column = static_cast<int32_t>((x - frame.x) / frame.width * bitmap->width());
            const int32_t row = static_cast<int32_t>((y - frame.y) / frame.height * bitmap->height());
            return bitmap->row(row)[static_cast<size_t>(column) * bitmap->bytesPerPixel() + 3];
        };
        EXPECT_EQ(alphaAt(200, 200), 255);
        EXPECT_EQ(alphaAt(400, 400), 0);
    }
}

TEST_F(ShapesToImagesTest, APathThatGivesNoImageStaysAShape) {
    struct Case {
        const char* label;
        bool mediaBlocked;
        int paths;
    };
    // A signature drawn as one dense path is a group of one, which gives no
    // image; a drawing whose image cannot be saved keeps its shapes, also
    // past the limit where the whole page becomes one picture.
    const Case cases[] = {
        {"dense single path", false, 1},
        {"failed drawing", true, 40},
        {"failed drawing of a crowded page", true, kMostPathsGrouped + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkDocument document("docx", c.mediaBlocked);
        QdRef<QdDocxPage> page = emptyPage(document.get());
        if (c.paths == 1) {
            page->paths->addObject(zigzagRun({100, 100, 120, 30}, 400, 0).get());
        } else {
            addChart(page.get(), c.paths, 50);
        }
        convertPathsToImages(page.get(), nullptr);
        EXPECT_EQ(page->images->count(), 0);
        EXPECT_EQ(page->paths->count(), c.paths);
    }
}

TEST_F(ShapesToImagesTest, ACrowdedPageBecomesOnePicture) {
    WorkDocument document;
    QdRef<QdDocxPage> page = emptyPage(document.get());
    // Two drawings far apart, one of them never dense: all are drawn.
    addChart(page.get(), kMostPathsGrouped, 50);
    page->paths->addObject(lineRun(50, 760, 60, 760, kMostPathsGrouped).get());
    const KeepShapes options;
    convertPathsToImages(page.get(), &options);
    ASSERT_EQ(page->images->count(), 1);
    EXPECT_EQ(page->paths->count(), 0);
    auto* image = static_cast<QdDocxRunImage*>(page->images->objectAtIndex(0));
    EXPECT_EQ(fileNameOf(image).rfind("IMG_Merge2001Paths", 0), 0u) << fileNameOf(image);
}

TEST_F(ShapesToImagesTest, NoDocumentNoPictures) {
    QdRef<QdDocxPage> page = emptyPage();
    addChart(page.get(), 60, 12);
    convertPathsToImages(page.get(), nullptr);
    EXPECT_EQ(page->images->count(), 0);
    EXPECT_EQ(page->paths->count(), 60);
    EXPECT_EQ(rasterizePathGroup(page.get(), page->paths.get()), nullptr);
}

TEST_F(ShapesToImagesTest, AnImageDrawnBetweenPathsCutsTheirGroup) {
    QdRef<QdDocxPage> page = emptyPage();
    // Two dense drawings touching each other, a photo drawn between them
    // over the first one.
    QdRef<QdArray> paths = QdRef<QdArray>::adopt(new QdArray());
    for (int i = 0; i < 20; ++i) paths->addObject(zigzagRun({100, 100.0f + 2 * i, 60, 2}, 6, i).get());
    for (int i = 0; i < 20; ++i) paths->addObject(zigzagRun({150, 100.0f + 2 * i, 60, 2}, 6, 30 + i).get());
    page->paths->addObjectsFromArray(paths.get());
    struct Case {
        const char* label;
        QdRect photo;
        int32_t z;
        int groups;
    };
    const Case cases[] = {
        {"photo over the first drawing", {90, 90, 80, 80}, 25, 2},
        {"photo elsewhere", {400, 400, 80, 80}, 25, 1},
        {"photo drawn after both", {90, 90, 80, 80}, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        page->images->removeAllObjects();
        page->images->addObject(imageRun(c.photo, c.z).get());
        QdRef<QdArray> groups = groupPathsByProximity(page.get(), paths.get(), -16, -16, false);
        ASSERT_EQ(groups->count(), c.groups);
        if (c.groups == 2) {
            EXPECT_EQ(static_cast<QdArray*>(groups->objectAtIndex(0))->count(), 20);
            EXPECT_EQ(
                static_cast<QdDocxRun*>(static_cast<QdArray*>(groups->objectAtIndex(1))->objectAtIndex(0))->zIndex, 30);
        }
    }
}

TEST_F(ShapesToImagesTest, TheFlowingLayoutKeepsEveryGroupWithWiderReach) {
    QdRef<QdDocxPage> page = emptyPage();
    QdRef<QdArray> paths = QdRef<QdArray>::adopt(new QdArray());
    // Two short lines A and B 24 points apart side by side, a third, C,
    // 12 points below A.
    paths->addObject(lineRun(100, 100, 110, 100, 0).get());
    paths->addObject(lineRun(134, 100, 144, 100, 1).get());
    paths->addObject(lineRun(100, 112, 110, 112, 2).get());
    QdRef<QdArray> flowing = groupPathsByProximity(page.get(), paths.get(), -16, -16, true);
    ASSERT_EQ(flowing->count(), 2);
    EXPECT_EQ(static_cast<QdArray*>(flowing->objectAtIndex(0))->count(), 2);
    EXPECT_EQ(static_cast<QdArray*>(flowing->objectAtIndex(1))->count(), 1);
    // In the page layout A and C form a group and B stands alone; neither
    // is dense.
    EXPECT_EQ(collectConnectedPaths(page.get(), paths.get(), -16, -16)->count(), 2);
    EXPECT_EQ(groupPathsByProximity(page.get(), paths.get(), -16, -16, false)->count(), 0);
}

// The grouping as a scan over the remaining paths that starts again after
// every join: what the neighbour search must reproduce, group for group and
// path for path.
std::vector<std::vector<const QdObject*>> restartingScanGroups(const QdDocxPage* page, const QdArray* paths, float dx,
                                                               float dy) {
    auto grownFrame = [&](const QdDocxRunPath* path) {
        QdRect f = path->pathFrame;
        return QdRect{f.x + dx, f.y + dy, std::max(0.0f, f.width - 2 * dx), std::max(0.0f, f.height - 2 * dy)};
    };
    auto overlaps = [](QdRect a, QdRect b) {
        return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x) > 0.01f &&
               std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y) > 0.01f;
    };
    auto isLarge = [](const QdDocxRunPath* path) { return path->pathFrame.width > 48 && path->pathFrame.height > 48; };
    auto coversPage = [&](const QdDocxRunPath* path) {
        QdRect covered = rectIntersection(path->pathFrame, {0, 0, page->pageWidth(), page->pageHeight()});
        return covered.width * covered.height > 0.75f * page->pageWidth() * page->pageHeight();
    };
    auto paintsColour = [](const QdDocxRunPath* path) {
        const QdRGBA white{255, 255, 255, 255};
        const QdDocxPathInfo* info = path->pathInfo();
        return (info->filled && !colorsNearlyEqual(info->fillRGBA(), white)) ||
               (info->stroked && !colorsNearlyEqual(info->strokeRGBA(), white));
    };
    std::vector<QdDocxRunPath*> rest;
    for (QdObject* item : *paths) rest.push_back(static_cast<QdDocxRunPath*>(item));
    auto removeAll = [&](const QdDocxRunPath* path) {
        rest.erase(std::remove(rest.begin(), rest.end(), path), rest.end());
    };
    std::vector<std::vector<const QdObject*>> groups;
    while (!rest.empty()) {
        QdDocxRunPath* first = rest.front();
        std::vector<const QdObject*> group{first};
        removeAll(first);
        const bool alone = isLarge(first) && (coversPage(first) || !paintsColour(first));
        for (bool added = !alone; added;) {
            added = false;
            for (QdDocxRunPath* candidate : rest) {
                if (candidate->fromAnnotation != first->fromAnnotation) continue;
                if (isLarge(candidate) && coversPage(candidate)) continue;
                const bool joins = std::any_of(group.begin(), group.end(), [&](const QdObject* member) {
                    return overlaps(grownFrame(candidate), static_cast<const QdDocxRunPath*>(member)->pathFrame);
                });
                if (!joins) continue;
                group.push_back(candidate);
                removeAll(candidate);
                added = true;
                break;
            }
        }
        groups.push_back(group);
    }
    return groups;
}

std::vector<const QdObject*> itemsOf(const QdArray* array) {
    return std::vector<const QdObject*>(array->begin(), array->end());
}

// A page of random shapes: small marks, lines across, coloured and white
// panels, a page-sized background, some annotation marks, a few paths
// listed twice.
QdRef<QdArray> randomShapes(std::mt19937& random, int count) {
    std::uniform_real_distribution<float> x(-20, kPageWidth), y(-20, kPageHeight), small(0, 12), large(30, 300);
    std::uniform_int_distribution<int> kind(0, 19);
    QdRef<QdArray> paths = QdRef<QdArray>::adopt(new QdArray());
    for (int i = 0; i < count; ++i) {
        const int k = kind(random);
        QdRef<QdDocxRunPath> path;
        if (k == 0) {
            path = rectangleRun({0, 0, kPageWidth, kPageHeight}, filledWith({255, 255, 255, 255}), i);
        } else if (k <= 2) {
            path = rectangleRun({x(random), y(random), large(random), large(random)},
                                filledWith(k == 1 ? QdRGBA{255, 255, 255, 255} : QdRGBA{90, 20, 20, 255}), i);
        } else if (k <= 4) {
            const float top = y(random);
            path = lineRun(x(random), top, x(random), top, i);
        } else {
            path = rectangleRun({x(random), y(random), small(random), small(random)}, filledWith({0, 0, 0, 255}), i);
        }
        path->fromAnnotation = kind(random) == 0;
        paths->addObject(path.get());
        if (kind(random) == 0) paths->addObject(path.get());
    }
    return paths;
}

TEST_F(ShapesToImagesTest, TheNeighbourSearchFindsTheGroupsOfARestartingScan) {
    QdRef<QdDocxPage> page = emptyPage();
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QdRef<QdArray> paths = randomShapes(random, 40 + 20 * round);
        const auto expected = restartingScanGroups(page.get(), paths.get(), -16, -16);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(itemsOf(collectConnectedPaths(page.get(), paths.get(), -16, -16).get()), expected.front());
        // Every group, each sorted by drawing order (the flowing layout
        // keeps them all; its reach is twice as wide and half as high).
        QdRef<QdArray> groups = groupPathsByProximity(page.get(), paths.get(), -8, -32, true);
        ASSERT_EQ(groups->count(), static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            std::vector<const QdObject*> group = expected[i];
            std::stable_sort(group.begin(), group.end(), [](const QdObject* a, const QdObject* b) {
                return static_cast<const QdDocxRun*>(a)->zIndex < static_cast<const QdDocxRun*>(b)->zIndex;
            });
            EXPECT_EQ(itemsOf(static_cast<QdArray*>(groups->objectAtIndex(static_cast<int32_t>(i)))), group) << i;
        }
    }
}

TEST_F(ShapesToImagesTest, ACancelledPageStopsGrouping) {
    std::atomic<bool> cancel{true};
    const QdCancelHandle handle(&cancel);
    QdRef<QdDocxPage> page =
        QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, handle, kPageWidth, kPageHeight, QdMatrix{}));
    addChart(page.get(), 60, 12);
    EXPECT_EQ(groupPathsByProximity(page.get(), page->paths.get(), -16, -16, false)->count(), 0);
}

}  // namespace

}  // namespace qd_docx_shapes_to_images_test
