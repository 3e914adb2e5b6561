// The page's table step (`detectTables`) on the pages that bound its time:
// - a ruled table of 10 rows by 6 columns with a text run in every cell
//   (goal: 2 ms);
// - A4 graph paper at a 7.5-point pitch, 75 vertical by 108 horizontal
//   lines (8,100 crossings), drawn as one path and as one path per line
//   (goal: 0.5 s);
// - the same pitch on a 1583-point square page, 205 lines each way (42,025
//   crossings; goal: 3 s and at most 7 times the A4 page's time);
// - 30,000 segments in one path, past the step's cap on ruling lines
//   (goal: 1 s);
// - the latency of a cancel: the flag is set 20 ms into the large page and
//   the time from setting it to the step's return is reported (goal: 50 ms;
//   a step done before the flag is set counts 0 and shows in the counter
//   "doneBeforeCancel").
// - a ruled table of 60 rows by 40 columns with a word in every cell,
//   prepared for output, placed inline and written as WordprocessingML into
//   /dev/null (goal: 2 s).
// Graph paper carries one text run in a cell, so that a table the step
// finds there is also built. The counter "tables" is the number of tables
// the step built on the last page.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableStep.h"
#include "docx/model/QdDocxNamespaces.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "foundation/QdXMLFileWriter.h"
#include "tables/TableFixture.h"

namespace {

constexpr float kA4Width = 595.0f;
constexpr float kA4Height = 842.0f;
constexpr float kLargeSide = 1583.0f;
constexpr float kPitch = 7.5f;

std::string fixed(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// 10 x 6 cells of 80 x 20 points, one path per ruling line, and a run in
// each cell.
std::string tenBySixTable() {
    constexpr int kRows = 10, kColumns = 6;
    constexpr float kLeft = 60, kTop = 100, kWidth = 80, kHeight = 20;
    std::ostringstream page;
    for (int row = 0; row <= kRows; ++row) {
        const float y = kTop + row * kHeight;
        page << "path m " << kLeft << ' ' << y << " l " << kLeft + kColumns * kWidth << ' ' << y << " S w=0.5\n";
    }
    for (int column = 0; column <= kColumns; ++column) {
        const float x = kLeft + column * kWidth;
        page << "path m " << x << ' ' << kTop << " l " << x << ' ' << kTop + kRows * kHeight << " S w=0.5\n";
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            page << "text \"r" << row << "c" << column << "\" " << kLeft + column * kWidth + 4 << ' '
                 << kTop + row * kHeight + 4 << " 40 12\n";
        }
    }
    return page.str();
}

// 60 x 40 cells of 30 x 14 points on a page large enough, one path per
// ruling line, and a word in each cell.
std::string sixtyByFortyTable() {
    constexpr int kRows = 60, kColumns = 40;
    constexpr float kLeft = 40, kTop = 40, kWidth = 30, kHeight = 14;
    std::ostringstream page;
    page << "page " << 2 * kLeft + kColumns * kWidth << ' ' << 2 * kTop + kRows * kHeight << '\n';
    for (int row = 0; row <= kRows; ++row) {
        const float y = kTop + row * kHeight;
        page << "path m " << kLeft << ' ' << y << " l " << kLeft + kColumns * kWidth << ' ' << y << " S w=0.5\n";
    }
    for (int column = 0; column <= kColumns; ++column) {
        const float x = kLeft + column * kWidth;
        page << "path m " << x << ' ' << kTop << " l " << x << ' ' << kTop + kRows * kHeight << " S w=0.5\n";
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            page << "text \"w" << row * kColumns + column << "\" " << kLeft + column * kWidth + 3 << ' '
                 << kTop + row * kHeight + 3 << " 20 8\n";
        }
    }
    return page.str();
}

// Graph paper of `columns` vertical and `rows` horizontal lines at kPitch
// from (left, top); one path holding every line, or one path per line.
std::string graphPaper(float width, float height, int columns, int rows, bool onePath) {
    const float left = (width - (columns - 1) * kPitch) / 2;
    const float top = (height - (rows - 1) * kPitch) / 2;
    const float right = left + (columns - 1) * kPitch;
    const float bottom = top + (rows - 1) * kPitch;
    std::ostringstream page;
    page << "page " << width << ' ' << height << '\n';
    if (onePath) page << "path";
    for (int column = 0; column < columns; ++column) {
        const std::string x = fixed(left + column * kPitch);
        page << (onePath ? "" : "path") << " m " << x << ' ' << top << " l " << x << ' ' << bottom
             << (onePath ? "" : " S w=0.25\n");
    }
    for (int row = 0; row < rows; ++row) {
        const std::string y = fixed(top + row * kPitch);
        page << (onePath ? "" : "path") << " m " << left << ' ' << y << " l " << right << ' ' << y
             << (onePath ? "" : " S w=0.25\n");
    }
    if (onePath) page << " S w=0.25\n";
    page << "text \"1\" " << left + 1 << ' ' << top + 1 << " 5 5\n";
    return page.str();
}

// One path of 30,000 segments: the top and left edge of each cell of a
// 122 x 123 grid of 5-point cells, as separate subpaths.
std::string manySegments() {
    constexpr int kSide = 122;
    constexpr float kCell = 5;
    std::ostringstream page;
    page << "page 700 700\npath";
    int segments = 0;
    for (int row = 0; row <= kSide && segments < 30000; ++row) {
        for (int column = 0; column < kSide && segments < 30000; ++column) {
            const float x = 20 + column * kCell, y = 20 + row * kCell;
            page << " m " << x << ' ' << y << " l " << x + kCell << ' ' << y;
            page << " m " << x << ' ' << y << " l " << x << ' ' << y + kCell;
            segments += 2;
        }
    }
    page << " S w=0.25\n";
    return page.str();
}

// Runs the step on a fresh page of the description per iteration.
void runStep(benchmark::State& state, const std::string& description) {
    int64_t tables = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = TableFixture::page(description);
        QdRef<QdArray> built = QdRef<QdArray>::adopt(new QdArray());
        state.ResumeTiming();
        detectTables(page.get(), built.get());
        state.PauseTiming();
        tables = built->count();
        page = QdRef<QdDocxPage>();
        built = QdRef<QdArray>();
        state.ResumeTiming();
    }
    state.counters["tables"] = static_cast<double>(tables);
}

void BM_TenBySixTable(benchmark::State& state) {
    runStep(state, tenBySixTable());
}

void BM_GraphPaperA4(benchmark::State& state) {
    runStep(state, graphPaper(kA4Width, kA4Height, 75, 108, state.range(0) == 1));
}

void BM_GraphPaperLarge(benchmark::State& state) {
    runStep(state, graphPaper(kLargeSide, kLargeSide, 205, 205, state.range(0) == 1));
}

void BM_ManySegmentsInOnePath(benchmark::State& state) {
    runStep(state, manySegments());
}

// Prepares the table the step builds on a fresh page, places it inline
// and writes it as WordprocessingML; the step itself is not timed. The
// counter "cells" is the number of grid cells written.
void BM_PrepareAndWriteSixtyByForty(benchmark::State& state) {
    const std::string description = sixtyByFortyTable();
    int64_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = TableFixture::page(description);
        QdRef<QdArray> built = QdRef<QdArray>::adopt(new QdArray());
        detectTables(page.get(), built.get());
        if (built->count() != 1) {
            state.SkipWithError("the table step did not build the one table");
            break;
        }
        auto* table = static_cast<QdDocxTable*>(built->objectAtIndex(0));
        table->sectionProperties = page->sectionProperties;
        QdRef<QdXMLFileWriter> writer =
            QdRef<QdXMLFileWriter>::adopt(new QdXMLFileWriter(QdString::stringWithUTF8String("/dev/null"), false));
        writer->setPrefix("w", kWordNamespace);
        writer->setPrefix("v", kVMLNamespace);
        writer->setPrefix("o", kOfficeNamespace);
        writer->setPrefix("w10", kWordVMLNamespace);
        writer->setPrefix("wp", kWordDrawingNamespace);
        writer->setPrefix("mc", kMarkupCompatibilityNamespace);
        writer->writeStartElementNS(kWordNamespace, "body");
        state.ResumeTiming();
        table->prepareForOutput();
        table->setInlinePlacement();
        table->writeDocx(writer.get());
        writer->close();
        state.PauseTiming();
        cells = table->tableProperties.rowCount * table->tableProperties.columnCount;
        writer = QdRef<QdXMLFileWriter>();
        page = QdRef<QdDocxPage>();
        built = QdRef<QdArray>();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cells);
}

// The time from setting the cancel flag, 20 ms into the large page, to the
// step's return.
void BM_CancelLatency(benchmark::State& state) {
    const std::string description = graphPaper(kLargeSide, kLargeSide, 205, 205, state.range(0) == 1);
    int64_t doneBeforeCancel = 0;
    for (auto _ : state) {
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = TableFixture::page(description);
        std::atomic<bool> cancel{false};
        const QdCancelHandle handle(&cancel);
        page->cancel = &handle;
        std::atomic<int64_t> setAt{0};
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            setAt = std::chrono::steady_clock::now().time_since_epoch().count();
            cancel.store(true, std::memory_order_relaxed);
        });
        detectTables(page.get());
        const int64_t returnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        canceller.join();
        const int64_t latency = returnedAt - setAt.load();
        if (latency < 0) ++doneBeforeCancel;
        state.SetIterationTime(
            latency < 0 ? 0.0 : std::chrono::duration<double>(std::chrono::steady_clock::duration(latency)).count());
    }
    state.counters["doneBeforeCancel"] = static_cast<double>(doneBeforeCancel);
}

}  // namespace

BENCHMARK(BM_TenBySixTable)->Unit(benchmark::kMillisecond);
// Argument 1: one path holds every line; 0: one path per line.
BENCHMARK(BM_GraphPaperA4)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphPaperLarge)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySegmentsInOnePath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareAndWriteSixtyByForty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelLatency)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
