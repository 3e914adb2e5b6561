// The page layout pipeline (`layoutPage`) on dense letter pages of word
// runs: three columns of text, the words and lines packed closer and the
// type set smaller as the run count grows, the way a page of small print
// is. Each run is its own text-showing operation, so every step sees every
// run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTextDecorations.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdArray.h"
#include "foundation/QdAutoReleasePool.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

namespace {

constexpr int kColumns = 3;
constexpr float kPageWidth = 612.0f;
constexpr float kPageHeight = 792.0f;
constexpr float kMargin = 72.0f;
constexpr float kColumnGap = 24.0f;
constexpr float kColumnWidth = (kPageWidth - 2 * kMargin - (kColumns - 1) * kColumnGap) / kColumns;
// Lines of a page of text run about nine times as many as the words on one
// column line.
constexpr float kLinesPerWord = 9.0f;

const char* const kWords[] = {"lorem",  "ipsum",    "dolor", "sit",    "amet",    "consectetur", "adipiscing",
                              "elit",   "sed",      "do",    "tempor", "ut",      "labore",      "et",
                              "dolore", "magna",    "quis",  "nisi",   "ad",      "minim",       "veniam",
                              "aute",   "irure",    "in",    "velit",  "esse",    "cillum",      "fugiat",
                              "nulla",  "pariatur", "sint",  "culpa",  "officia", "deserunt",    "mollit"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// The layout of a page of `runCount` words.
struct DenseText {
    explicit DenseText(int runCount) {
        wordsPerLine = std::max(1, static_cast<int>(std::lround(std::sqrt(runCount / (kColumns * kLinesPerWord)))));
        lines = (runCount + kColumns * wordsPerLine - 1) / (kColumns * wordsPerLine);
        pitch = (kPageHeight - 2 * kMargin) / static_cast<float>(lines);
        fontSize = pitch / 1.2f;
        slot = kColumnWidth / static_cast<float>(wordsPerLine);
    }

    int wordsPerLine;
    int lines;
    float pitch;
    float fontSize;
    // Each word stands in a slot of its own, at most 70% filled.
    float slot;
};

QdGlyphGeometry geometryOf(QdRect box, float fontSize) {
    QdGlyphGeometry g;
    g.topY = g.topY2 = box.y;
    g.bottomY = g.bottomY2 = box.y + box.height;
    g.baseY = g.baselineStartY = g.baselineEndY = box.y + box.height * 0.8f;
    g.topX = g.topX2 = g.baseX = g.bottomX = g.bottomX2 = g.baselineStartX = box.x;
    g.baselineEndX = box.x + box.width;
    g.bounds = box;
    g.topPoint = {box.x, box.y};
    g.bottomPoint = {box.x, box.y + box.height};
    g.emWidth = g.emHeight = fontSize;
    return g;
}

QdRef<QdDocxRunText> wordRun(const char* word, QdRect box, float fontSize, int32_t order) {
    QdRef<QdDocxRunText> run = QdRef<QdDocxRunText>::adopt(new QdDocxRunText());
    run->setText(QdString::stringWithUTF8String(word));
    setRecordText(run->runProperties.fontNames[0], "Times New Roman");
    run->runProperties.size = run->runProperties.sizeCopy = fontSize;
    run->textGeometry = geometryOf(box, fontSize);
    run->zIndex = run->firstZIndex = order;
    run->sequenceStart = order;
    run->showTextIndex = order;
    run->width = box.width;
    run->spaceWidth = run->priorSpaceWidth = fontSize / 4;
    return run;
}

// A page of `runCount` word runs, drawn column by column, line by line.
QdRef<QdDocxPage> densePage(int runCount) {
    const DenseText text(runCount);
    QdRef<QdDocxPage> page =
        QdRef<QdDocxPage>::adopt(new QdDocxPage(1, 1, true, true, QdCancelHandle::none(), kPageWidth, kPageHeight, {}));
    int32_t order = 0;
    for (int column = 0; column < kColumns; ++column) {
        const float left = kMargin + static_cast<float>(column) * (kColumnWidth + kColumnGap);
        for (int line = 0; line < text.lines; ++line) {
            const float y = kMargin + static_cast<float>(line) * text.pitch;
            for (int i = 0; i < text.wordsPerLine && order < runCount; ++i) {
                const char* word = kWords[(order * 7 + line) % kWordCount];
                const float width =
                    std::min(0.5f * text.fontSize * static_cast<float>(std::strlen(word)), 0.7f * text.slot);
                QdRect box{left + static_cast<float>(i) * text.slot, y, width, text.fontSize};
                page->textRuns->addObject(wordRun(word, box, text.fontSize, order++).get());
            }
        }
    }
    page->nextDrawingOrder = order;
    return page;
}

void BM_LayoutDensePage(benchmark::State& state) {
    const int runCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = densePage(runCount);
        state.ResumeTiming();
        page->layoutPage(nullptr);
        benchmark::DoNotOptimize(page->sections.get());
        state.PauseTiming();
        page = QdRef<QdDocxPage>();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// A thin black line under every word, as a page of ruled forms or
// underlined entries has: each line must find its words among all of them.
void addUnderlines(QdDocxPage* page) {
    for (QdObject* item : *page->textRuns) {
        const QdRect frame = static_cast<QdDocxRunText*>(item)->frame();
        QdRef<QdDocxPathInfo> info = QdRef<QdDocxPathInfo>::adopt(new QdDocxPathInfo());
        info->x = frame.x;
        info->y = frame.y + frame.height + 0.5f;
        info->width = frame.width;
        info->height = 0.5f;
        info->stroked = true;
        QdRef<QdDocxRunPath> line = QdRef<QdDocxRunPath>::adopt(new QdDocxRunPath());
        line->setPictInfo(info.get());
        line->kind = QdDocxRunPath::HorizontalLine;
        line->zIndex = page->nextDrawingOrder++;
        page->paths->addObject(line.get());
    }
}

void BM_DecorationLinesUnderDenseText(benchmark::State& state) {
    const int runCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QdAutoReleasePoolScope pool;
        QdRef<QdDocxPage> page = densePage(runCount);
        addUnderlines(page.get());
        state.ResumeTiming();
        detectTextDecorationLines(page.get());
        benchmark::DoNotOptimize(page->paths.get());
        state.PauseTiming();
        page = QdRef<QdDocxPage>();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_DecorationLinesUnderDenseText)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_LayoutDensePage)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
