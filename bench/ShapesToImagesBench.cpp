// Shapes to images on charts of touching paths: small bars 10 points apart,
// each within reach of its neighbours, so that all of them form one group,
// listed in an order that makes a scan restarting after every join find
// each next path at the end of the list. BM_GroupTouchingPaths times the
// grouping alone; BM_ConvertTouchingPaths the whole step, the group drawn
// into one PNG at 300 dpi (the chart's area grows with its path count).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxShapesToImages.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdColor.h"
#include "foundation/QdPath.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

constexpr float kPageWidth = 612.0f;
constexpr float kPageHeight = 792.0f;
constexpr int kBarsPerRow = 40;

QdRef<QdString> ownedString(const std::string& text) {
    return QdRef<QdString>::adopt((new QdString)->initWithBytes(static_cast<int32_t>(text.size()), text.data()));
}

QdRef<QdDocxRunPath> bar(QdRect box, int32_t z) {
    QdRef<QdPath> path = QdRef<QdPath>::adopt(new QdPath());
    path->moveTo(box.x, box.y);
    path->lineTo(box.x + box.width, box.y);
    path->lineTo(box.x + box.width, box.y + box.height);
    path->lineTo(box.x, box.y + box.height);
    path->closePath();
    QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
    info->filled = true;
    info->stroked = false;
    QdRef<QdColor> colour = QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(40, 90, 180, 255));
    info->setFillColor(colour.get());
    QdRef<QdDocxRunPath> run = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
    run->setPictInfo(info.get());
    run->setPath(path.get());
    run->updateFrame();
    info->x = box.x;
    info->y = box.y;
    info->width = box.width;
    info->height = box.height;
    run->zIndex = run->firstZIndex = z;
    return run;
}

// `count` bars in rows of kBarsPerRow, drawn row by row from the bottom
// row up but listed top row first.
QdRef<QdDocxPage> chartPage(int count, QdDocxDocument* document) {
    QdRef<QdDocxPage> page =
        QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), kPageWidth, kPageHeight, {}));
    page->document = document;
    const int rows = (count + kBarsPerRow - 1) / kBarsPerRow;
    for (int i = 0; i < count; ++i) {
        const int row = i / kBarsPerRow;
        const QdRect box = {40 + 10.0f * static_cast<float>(i % kBarsPerRow), 40 + 10.0f * static_cast<float>(row), 6,
                            6};
        page->paths->addObject(bar(box, (rows - 1 - row) * kBarsPerRow + i % kBarsPerRow).get());
    }
    return page;
}

void BM_GroupTouchingPaths(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    QdAutoReleasePoolScope pool;
    QdRef<QdDocxPage> page = chartPage(count, nullptr);
    for (auto _ : state) {
        QdRef<QdArray> groups = groupPathsByProximity(page.get(), page->paths.get(), -16, -16, false);
        benchmark::DoNotOptimize(groups.get());
    }
    state.SetComplexityN(count);
}

// An output document whose work folder is removed with the benchmark.
struct BenchDocument {
    BenchDocument() {
        folder = std::filesystem::temp_directory_path() / ("qd-bench-shapes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        document = std::make_unique<QdDocxDocument>(ownedString("docx").get(),
                                                    ownedString((folder / "chart.docx").string()).get(), 1);
        std::filesystem::create_directories(std::filesystem::path(document->workFolder()->UTF8String()) /
                                            "tempMedia");
    }
    ~BenchDocument() {
        document.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<QdDocxDocument> document;
};

void BM_ConvertTouchingPaths(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BenchDocument work;
    for (auto _ : state) {
        state.PauseTiming();
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = chartPage(count, work.document.get());
        state.ResumeTiming();
        convertPathsToImages(page.get(), nullptr);
        benchmark::DoNotOptimize(page->images.get());
        state.PauseTiming();
        if (page->images->count() != 1) state.SkipWithError("the chart did not become one image");
        page = QdRef<QdDocxPage>();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}

}  // namespace

BENCHMARK(BM_GroupTouchingPaths)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ConvertTouchingPaths)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
