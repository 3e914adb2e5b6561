// The path clean-up step (`cleanUpPaths`) on pages of 1,000 to 16,000
// paths, the two drawings that make pages dense with paths:
// - graph paper drawn cell by cell: each cell's top and left edge is a short
//   stroked segment of its own, so the segments of every grid line merge
//   into one line;
// - a mosaic of abutting filled squares in a few colours, so that some
//   neighbours merge and most do not.
// The time should grow little faster than the path count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "QdArray.h"
#include "QdAutoReleasePool.h"
#include "QdColor.h"
#include "QdDocxGeometryHelpers.h"
#include "QdDocxPage.h"
#include "QdDocxPathCleanup.h"
#include "QdDocxPathInfo.h"
#include "QdDocxRunPath.h"
#include "QdPath.h"
#include "QdRef.h"

namespace {

constexpr float kPageWidth = 612.0f;
constexpr float kPageHeight = 792.0f;
constexpr float kMargin = 36.0f;
constexpr float kGridSide = kPageWidth - 2 * kMargin;

struct Paint {
    bool filled;
    uint8_t red, green, blue;
    float lineWidth;
};

QdRef<QdColor> colorOf(const Paint& paint) {
    return QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(paint.red, paint.green, paint.blue, 255));
}

// A path run as the page parser makes it.
QdRef<QdDocxRunPath> pathRun(const QdPath* path, const Paint& paint, int32_t order) {
    QdRect box = path->boundingBox();
    if (!paint.filled && box.width < 0.0001f) {
        box.x -= paint.lineWidth / 2;
        box.width = paint.lineWidth;
    } else if (!paint.filled && box.height < 0.0001f) {
        box.y -= paint.lineWidth / 2;
        box.height = paint.lineWidth;
    }
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    info->filled = paint.filled;
    info->stroked = !paint.filled;
    info->lineWidth = paint.lineWidth;
    info->setFillColor(colorOf(paint).get());
    info->setStrokeColor(colorOf(paint).get());

    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    run->zIndex = run->firstZIndex = order;
    run->drawingOrder = order;
    run->setPictInfo(info.get());
    run->updateFrame();
    run->setPath(path);
    QdRef<QdArray> points = QdRef<QdArray>::adopt(pathToPointArray(path));
    run->setPoints(points.get());
    return run;
}

QdRef<QdDocxPage> emptyPage() {
    return QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, nullptr, kPageWidth, kPageHeight, {}));
}

// Cells per side of a square grid of about `cells` cells.
int sideFor(int cells) {
    return std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells)))));
}

QdRef<QdDocxPage> graphPaper(int pathCount) {
    QdRef<QdDocxPage> page = emptyPage();
    const int side = sideFor(pathCount / 2);
    const float cell = kGridSide / static_cast<float>(side);
    const Paint ink{false, 120, 160, 200, 0.25f};
    int32_t order = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float x = kMargin + static_cast<float>(column) * cell;
            const float y = kMargin + static_cast<float>(row) * cell;
            QdRef<QdPath> top = QdRef<QdPath>::adopt(new QdPath());
            top->moveTo(x, y);
            top->lineTo(x + cell, y);
            page->paths->addObject(pathRun(top.get(), ink, order++).get());
            QdRef<QdPath> left = QdRef<QdPath>::adopt(new QdPath());
            left->moveTo(x, y);
            left->lineTo(x, y + cell);
            page->paths->addObject(pathRun(left.get(), ink, order++).get());
        }
    }
    page->nextDrawingOrder = order;
    return page;
}

QdRef<QdDocxPage> mosaic(int pathCount) {
    static const Paint kTiles[] = {
        {true, 200, 60, 60, 0}, {true, 60, 160, 90, 0}, {true, 70, 90, 200, 0}, {true, 230, 200, 80, 0}};
    QdRef<QdDocxPage> page = emptyPage();
    const int side = sideFor(pathCount);
    const float cell = kGridSide / static_cast<float>(side);
    int32_t order = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float x = kMargin + static_cast<float>(column) * cell;
            const float y = kMargin + static_cast<float>(row) * cell;
            QdRef<QdPath> square = QdRef<QdPath>::adopt(new QdPath());
            square->moveTo(x, y);
            square->lineTo(x + cell, y);
            square->lineTo(x + cell, y + cell);
            square->lineTo(x, y + cell);
            square->closePath();
            // A scrambled pick: runs of one colour are short and irregular.
            const uint32_t pick = (static_cast<uint32_t>(row) * 2654435761u) ^ (static_cast<uint32_t>(column) * 40503u);
            page->paths->addObject(pathRun(square.get(), kTiles[(pick >> 7) % 4], order++).get());
        }
    }
    page->nextDrawingOrder = order;
    return page;
}

template <QdRef<QdDocxPage> (*makePage)(int)>
void BM_CleanUpPaths(benchmark::State& state) {
    const int pathCount = static_cast<int>(state.range(0));
    int64_t pathsLeft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = makePage(pathCount);
        state.ResumeTiming();
        cleanUpPaths(page.get());
        benchmark::DoNotOptimize(page->paths.get());
        state.PauseTiming();
        pathsLeft = page->paths->count();
        page = QdRef<QdDocxPage>();
        state.ResumeTiming();
    }
    state.counters["pathsLeft"] = static_cast<double>(pathsLeft);
    state.SetComplexityN(state.range(0));
}

void BM_CleanUpGraphPaper(benchmark::State& state) {
    BM_CleanUpPaths<graphPaper>(state);
}

void BM_CleanUpMosaic(benchmark::State& state) {
    BM_CleanUpPaths<mosaic>(state);
}

}  // namespace

BENCHMARK(BM_CleanUpGraphPaper)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CleanUpMosaic)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
