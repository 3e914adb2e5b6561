// The regrouping passes of the path clean-up (`regroupPaths`, which
// `cleanUpPaths` runs on pages of up to kMostPathsGrouped paths) on pages of
// 1,000 to 16,000 paths, the two drawings that make pages dense with paths:
// - graph paper drawn cell by cell: each cell's top and left edge is a short
//   stroked segment of its own, so the segments of every grid line merge
//   into one line;
// - a mosaic of abutting filled tiles in a few colours, so that some
//   neighbours merge and most do not. The tiles stay 7.5 points wide, so
//   that even 16,000 of them are rectangles, not small squares.
// The time should grow little faster than the path count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPathCleanup.h"
#include "docx/model/QdDocxRunPath.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "layout/PictureFixture.h"

namespace {

using namespace picture_fixture;

constexpr float kPageWidth = 612.0f;
constexpr float kPageHeight = 792.0f;
constexpr float kMargin = 36.0f;
constexpr float kGridSide = kPageWidth - 2 * kMargin;
constexpr int kMosaicColumns = 72;

QdRef<QdDocxPage> emptyPage() {
    return QdRef<QdDocxPage>::adopt(
        new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), kPageWidth, kPageHeight, {}));
}

// Cells per side of a square grid of about `cells` cells.
int sideFor(int cells) {
    return std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(cells)))));
}

QdRef<QdDocxPage> graphPaper(int pathCount) {
    QdRef<QdDocxPage> page = emptyPage();
    const int side = sideFor(pathCount / 2);
    const float cell = kGridSide / static_cast<float>(side);
    const Paint ink = strokedWith({120, 160, 200, 255}, 0.25f);
    int32_t order = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const float x = kMargin + static_cast<float>(column) * cell;
            const float y = kMargin + static_cast<float>(row) * cell;
            page->paths->addObject(pathRun(linePath(x, y, x + cell, y).get(), ink, order++).get());
            page->paths->addObject(pathRun(linePath(x, y, x, y + cell).get(), ink, order++).get());
        }
    }
    page->nextDrawingOrder = order;
    return page;
}

QdRef<QdDocxPage> mosaic(int pathCount) {
    static const Paint kTiles[] = {filledWith({200, 60, 60, 255}), filledWith({60, 160, 90, 255}),
                                   filledWith({70, 90, 200, 255}), filledWith({230, 200, 80, 255})};
    QdRef<QdDocxPage> page = emptyPage();
    const int rows = std::max(1, pathCount / kMosaicColumns);
    const float width = kGridSide / kMosaicColumns;
    const float height = (kPageHeight - 2 * kMargin) / static_cast<float>(rows);
    int32_t order = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kMosaicColumns; ++column) {
            const float x = kMargin + static_cast<float>(column) * width;
            const float y = kMargin + static_cast<float>(row) * height;
            // A scrambled pick: runs of one colour are short and irregular.
            const uint32_t pick = (static_cast<uint32_t>(row) * 2654435761u) ^ (static_cast<uint32_t>(column) * 40503u);
            page->paths->addObject(rectangleRun({x, y, width, height}, kTiles[(pick >> 7) % 4], order++).get());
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
        regroupPaths(page.get());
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
