#include "docx/layout/QdDocxTextLayout.h"

#include <algorithm>
#include <cmath>

#include "docx/layout/QdDocxColumnGroups.h"
#include "docx/layout/QdDocxDrawnBullets.h"
#include "docx/layout/QdDocxDropCapitals.h"
#include "docx/layout/QdDocxLeadingRunGroup.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageMargins.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraphsFromLines.h"
#include "docx/layout/QdDocxPictureColumns.h"
#include "docx/layout/QdDocxRunTextColumn.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextBoxLayout.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxRunTextArrays.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdPDFOptions.h"

namespace {

// A margin no text has limited yet.
constexpr float kUnmeasured = 999999.0f;
// The margins and header and footer distances of a page without text.
constexpr float kDefaultMargin = 72.0f;
// A page without text gives each margin at most this share of its side.
constexpr float kLargestShareOfDefaultMargin = 0.25f;
// Columns closer than this (or one and a half of their line height) may
// merge.
constexpr float kSmallestMergeGap = 5.0f;

QdRef<QdArray> copyOf(const QdArray* array) {
    QdRef<QdArray> copy = newArray();
    if (array) copy->addObjectsFromArray(array);
    return copy;
}

// The larger and smaller of two values, where a value that is not a number
// never wins: measures from broken input stay finite.
float atLeast(float value, float floor) {
    return value > floor ? value : floor;
}
float atMost(float value, float ceiling) {
    return value < ceiling ? value : ceiling;
}

float bottomOf(QdRect rect) {
    return rect.y + rect.height;
}

QdDocxRunTextColumn* columnAt(const QdArray* columns, int32_t index) {
    return static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(index));
}

int32_t gapCount(const QdDocxRunTextColumn* column) {
    return column->gaps ? column->gaps->count() : 0;
}

// Box height of the column's first or last line; 0 without lines.
float edgeLineHeight(const QdDocxRunTextColumn* column, bool last) {
    const QdArray* lines = column->lines.get();
    if (!lines || lines->count() == 0) return 0;
    auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(last ? lines->count() - 1 : 0));
    return line->box.height;
}

// The page's text runs in lines, from the bottom of the page up; the runs
// the lines leave out leave the page.
QdRef<QdArray> pageLines(QdDocxPage* page) {
    QdRef<QdArray> runs = copyOf(page->textRuns.get());
    runs->sort(compareRunsByYDescending);
    QdRef<QdArray> putAside = newArray();
    QdRef<QdArray> lines = makeLinesFromRuns(runs.get(), putAside.get(), page->trimsBlankSpace());
    page->textRuns->removeObjectsInArray(putAside.get());
    page->sortObjectsByZOrder();
    arrangeLines(lines.get());
    return lines;
}

QdRef<QdArray> baseColumns(const QdArray* lines) {
    QdRef<QdArray> groups = groupLinesIntoColumnGroups(lines);
    QdRef<QdArray> columns = newArray();
    for (QdObject* group : *groups) columns->addObject(makeTextColumn(static_cast<QdArray*>(group), true).get());
    return columns;
}

// One column of the lines of base columns first to last, in order.
QdRef<QdDocxRunTextColumn> mergedColumn(const QdArray* base, int32_t first, int32_t last) {
    QdRef<QdArray> lines = newArray();
    for (int32_t i = first; i <= last; ++i) lines->addObjectsFromArray(columnAt(base, i)->lines.get());
    return makeTextColumn(lines.get(), true);
}

// The space between base column `index` and the one before it.
float gapAbove(const QdArray* base, int32_t index) {
    return columnAt(base, index)->box.y - bottomOf(columnAt(base, index - 1)->box);
}

// Whether base column `index` follows the one before closely enough to join
// it: within one and a half of their line height, or 5 points.
bool followsClosely(const QdArray* base, int32_t index) {
    const float tolerance = std::max(
        1.5f * std::min(edgeLineHeight(columnAt(base, index - 1), true), edgeLineHeight(columnAt(base, index), false)),
        kSmallestMergeGap);
    return !(gapAbove(base, index) > tolerance);
}

// Whether the base columns from `start` to `start + k` read as one column,
// `best` being the merge up to the column before. Merging must keep the
// white channels between words (or add ones the next column has too), the
// columns must follow each other closely, and no wider than the next gap.
bool extendsMerge(const QdArray* base, int32_t start, int32_t k, QdDocxRunTextColumn* best,
                  QdDocxRunTextColumn* candidate) {
    const int32_t next = start + k;
    const int32_t gaps = gapCount(candidate);
    if (gaps < gapCount(best) || gapCount(columnAt(base, next)) > gaps) return false;
    if (gaps == gapCount(best)) return isDrawnContiguously(candidate);
    return next + 1 >= base->count() - 1 || !(gapAbove(base, next) > gapAbove(base, next + 1));
}

// Greedy merging of base columns, each start taking the longest run of
// following columns that keeps merging. A merge is only made when it is
// looked at, so the work follows the columns actually merged rather than
// every pair of start and end.
QdRef<QdArray> mergeBaseColumns(const QdArray* base) {
    QdRef<QdArray> chosen = newArray();
    const int32_t n = base->count();
    for (int32_t start = 0; start < n;) {
        QdRef<QdDocxRunTextColumn> best = QdRef<QdDocxRunTextColumn>::retain(columnAt(base, start));
        int32_t added = 0;
        // A column that does not follow closely ends the merge whatever
        // the merge would look like, so it is not made.
        for (int32_t k = 1; start + k < n && followsClosely(base, start + k); ++k) {
            QdRef<QdDocxRunTextColumn> candidate = mergedColumn(base, start, start + k);
            if (!extendsMerge(base, start, k, best.get(), candidate.get())) break;
            best = candidate;
            added = k;
        }
        chosen->addObject(best.get());
        start += 1 + added;
    }
    return chosen;
}

void findSubColumns(QdDocxRunTextColumn* column) {
    column->buildSubColumns();
    column->refineGaps();
    column->buildSubColumns();
    column->dropBlankSubColumns();
}

// The lowest reach of the page's text: a line's height below its lowest run.
float lowestTextReach(const QdDocxPage* page, bool* found) {
    float lowest = 0;
    *found = false;
    for (QdObject* item : *page->textRuns) {
        QdRect frame = static_cast<QdDocxRun*>(item)->frame();
        float reach = frame.y + 2.0f * frame.height + 1.0f;
        if (std::isfinite(reach) && (!*found || reach > lowest)) {
            lowest = reach;
            *found = true;
        }
    }
    return lowest;
}

QdDocxPageMargins measureMargins(const QdDocxPage* page, const QdArray* columns) {
    QdDocxPageMargins margins;
    const float width = page->pageWidth();
    const float height = page->pageHeight();
    if (columns->count() == 0) {
        // A page smaller than its margins has no body, and a word processor
        // then draws none of the pictures anchored in it.
        const float across = std::min(kDefaultMargin, width * kLargestShareOfDefaultMargin);
        const float down = std::min(kDefaultMargin, height * kLargestShareOfDefaultMargin);
        margins.right = margins.left = across;
        margins.top = margins.bottom = margins.headerDistance = margins.footerDistance = down;
        return margins;
    }
    margins.top = margins.right = margins.bottom = margins.left = kUnmeasured;
    for (QdObject* item : *columns) {
        QdRect box = static_cast<QdDocxRunTextColumn*>(item)->box;
        margins.top = atMost(margins.top, atLeast(box.y - 5.0f, 0));
        margins.left = atMost(margins.left, atLeast(box.x, 0));
        margins.right = atMost(margins.right, atLeast(width - box.x - box.width - 1.0f, 0));
    }
    bool found = false;
    float lowest = lowestTextReach(page, &found);
    if (found) margins.bottom = atMost(kUnmeasured, atLeast(height - lowest - 1.0f, 0));
    return quantizePageMargins(margins);
}

void applyMargins(QdDocxPage* page, const QdDocxPageMargins& margins) {
    QdDocxSectionProperties& properties = page->sectionProperties;
    properties.marginTop = margins.top;
    properties.marginRight = margins.right;
    properties.marginBottom = margins.bottom;
    properties.marginLeft = margins.left;
    properties.headerDistance = margins.headerDistance;
    properties.footerDistance = margins.footerDistance;
    properties.gutter = margins.gutter;
}

// A frame round the page becomes its page borders, measured from the page
// edge rather than from the text.
void carryPageFrame(QdDocxPage* page) {
    if (page->pageBorderKind <= 0) return;
    QdDocxSectionProperties& properties = page->sectionProperties;
    properties.hasPageBorders = page->pageBorderKind;
    properties.pageBorders = page->pageBorders;
    QdDocxBorder* sides = properties.pageBorders.entries;
    sides[QdDocxBorders::Top].space += properties.marginTop;
    sides[QdDocxBorders::Left].space += properties.marginLeft;
    sides[QdDocxBorders::Bottom].space += properties.marginBottom;
    sides[QdDocxBorders::Right].space += properties.marginRight;
}

// One section per column, each band reaching down to its column's bottom
// and the last one to the bottom margin.
void makeSections(QdDocxPage* page, const QdArray* columns) {
    page->sections = newArray();
    const QdDocxSectionProperties& properties = page->sectionProperties;
    const float x = properties.marginLeft;
    const float width = page->pageWidth() - properties.marginLeft - properties.marginRight;
    const float pageBottom = page->pageHeight() - properties.marginBottom;
    const int32_t n = columns->count();
    QdDocxPageSection* previous = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        QdDocxRunTextColumn* column = columnAt(columns, i);
        const QdRect box = column->box;
        float y = previous ? std::max(previous->frame.y, bottomOf(previous->frame)) : properties.marginTop;
        float bottom = i == n - 1 ? pageBottom : std::max(box.y, bottomOf(box));
        QdRef<QdDocxPageSection> section = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(properties));
        section->page = page;
        section->regionKind = QdDocxPageSection::PageRegion;
        section->frame = {x, y, width, bottom - y};
        section->contentFrame = box;
        section->previousSection = QdRef<QdDocxPageSection>::retain(previous);
        section->isFirstSection = i == 0;
        section->isLastSection = i == n - 1;
        section->isFirstPage = page->isFirstPage;
        section->isLastPage = page->isLastPage;
        buildParagraphsFromLines(section.get(), column->subColumns.get());
        mergeParagraphs(section.get(), page->mergesParagraphs());
        page->sections->addObject(section.get());
        previous = section.get();
    }
}

}  // namespace

void buildTextLayout(QdDocxPage* page) {
    QdRef<QdArray> lines = pageLines(page);
    markLinesAfterDrawnBullets(lines.get(), page->paths.get());
    boxDropCapitals(lines.get(), page);
    QdRef<QdArray> columns = joinColumnsBesidePictures(columnsOfPageText(lines.get()).get(), page);
    applyMargins(page, measureMargins(page, columns.get()));
    carryPageFrame(page);
    makeSections(page, columns.get());
}

QdRef<QdArray> columnsOfPageText(const QdArray* lines) {
    QdRef<QdArray> merged = mergeBaseColumns(baseColumns(lines).get());
    QdRef<QdArray> columns = stackColumns(merged.get(), true);
    for (QdObject* column : *columns) findSubColumns(static_cast<QdDocxRunTextColumn*>(column));
    return columns;
}

QdRef<QdArray> makeLinesFromRuns(const QdArray* runs, QdArray* putAside, bool trimBlanks) {
    QdRef<QdArray> lines = newArray();
    if (!runs) return lines;
    for (int32_t start = 0; start < runs->count();) {
        QdRef<QdArray> group = leadingRunGroupAt(runs, start, runsOnBaselineOfFirst);
        start += group->count();
        if (!setAsideBlankRuns(group.get(), putAside, trimBlanks)) continue;
        QdRef<QdDocxRunTextLine> line = QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine());
        line->runs = group;
        line->updateBounds(group.get());
        lines->addObject(line.get());
    }
    return lines;
}

void arrangeLines(const QdArray* lines) {
    for (QdObject* line : *lines) static_cast<QdDocxRunTextLine*>(line)->arrangeRuns();
}

void boxDropCapitals(QdArray* lines, QdDocxPage* page) {
    if (!page) return;
    QdRef<QdArray> capitals = takeDropCapitals(lines);
    for (QdObject* capital : *capitals) {
        QdRef<QdArray> runs = newArray();
        runs->addObject(capital);
        QdRef<QdDocxRunTextBox> box = makeTextBoxFromLines(runs.get(), page);
        if (box) page->textBoxes->addObject(box.get());
    }
}

QdRef<QdArray> stackColumns(const QdArray* columns, bool findsGaps) {
    QdRef<QdArray> stacked = newArray();
    QdRef<QdArray> rest = copyOf(columns);
    while (rest->count() > 0) {
        QdRef<QdArray> chain = stackableColumnChain(rest.get());
        if (chain->count() == 0) chain->addObject(rest->objectAtIndex(0));
        rest->removeObjectsInArray(chain.get());
        if (chain->count() == 1) {
            stacked->addObject(chain->objectAtIndex(0));
            continue;
        }
        QdRef<QdArray> lines = newArray();
        for (QdObject* column : *chain)
            lines->addObjectsFromArray(static_cast<QdDocxRunTextColumn*>(column)->lines.get());
        stacked->addObject(makeTextColumn(lines.get(), findsGaps).get());
    }
    return stacked;
}
