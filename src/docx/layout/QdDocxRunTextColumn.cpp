#include "docx/layout/QdDocxRunTextColumn.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxLineBlocks.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunText.h"
#include "foundation/QdGeometryObjects.h"

namespace {

// Inner sub-columns narrower than this hold a list of numbers or marks that
// belongs to the text on their left.
constexpr float kNarrowSubColumn = 36.0f;

QdRef<QdArray> arrayWith(const QdArray* items) {
    QdRef<QdArray> array = newArray();
    if (items) array->addObjectsFromArray(items);
    return array;
}

QdDocxRunTextLine* lineAt(const QdArray* lines, int32_t index) {
    return static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(index));
}

QdArray* listAt(const QdArray* lists, int32_t index) {
    return static_cast<QdArray*>(lists->objectAtIndex(index));
}

QdRect gapAt(const QdArray* gaps, int32_t index) {
    return static_cast<QdRectClass*>(gaps->objectAtIndex(index))->rect;
}

float leftEdge(QdRect rect) {
    return std::min(rect.x, rect.x + rect.width);
}
float rightEdge(QdRect rect) {
    return std::max(rect.x, rect.x + rect.width);
}
float centreX(QdRect rect) {
    return rect.x + rect.width * 0.5f;
}

QdRect stripRect(float x, float width, QdRect column) {
    return {x, column.y, width, column.height};
}

QdRef<QdRectClass> newStrip(float x, float width, QdRect column) {
    return QdRef<QdRectClass>::adopt(new QdRectClass(stripRect(x, width, column)));
}

// Compared corner by corner: a union compared with the outer rectangle can
// miss it by the rounding of x + width.
bool rectLiesInside(QdRect outer, QdRect inner) {
    return leftEdge(inner) >= leftEdge(outer) && rightEdge(inner) <= rightEdge(outer) &&
           std::min(inner.y, inner.y + inner.height) >= std::min(outer.y, outer.y + outer.height) &&
           std::max(inner.y, inner.y + inner.height) <= std::max(outer.y, outer.y + outer.height);
}

// The part of the line whose runs lie inside the strip: the line itself,
// a new line of some of its runs, or null.
QdRef<QdDocxRunTextLine> partOfLineInside(QdDocxRunTextLine* line, QdRect strip) {
    QdRef<QdArray> inside = newArray();
    if (line->runs) {
        for (QdObject* run : *line->runs) {
            if (rectLiesInside(strip, static_cast<QdDocxRun*>(run)->frameRect())) inside->addObject(run);
        }
    }
    if (inside->count() == 0) return QdRef<QdDocxRunTextLine>();
    if (inside->count() == line->runs->count()) return QdRef<QdDocxRunTextLine>::retain(line);
    return QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(inside.get()));
}

// The strip of the sub-column between the centres of two gaps.
QdRect stripBetweenGaps(QdRect left, QdRect right, QdRect box) {
    float c0 = centreX(left);
    float c1 = centreX(right);
    return {c0 - 1.0f, box.y - 1.0f, std::max(c1 - c0 + 2.0f, 0.0f), std::max(box.height + 2.0f, 0.0f)};
}

// The lines of the sub-column between the centres of two gaps.
QdRef<QdArray> linesBetweenGaps(const QdArray* lines, QdRect left, QdRect right, QdRect box) {
    const QdRect strip = stripBetweenGaps(left, right, box);
    QdRef<QdArray> subColumn = newArray();
    for (QdObject* item : *lines) {
        QdRef<QdDocxRunTextLine> part = partOfLineInside(static_cast<QdDocxRunTextLine*>(item), strip);
        subColumn->addObject(part.get());
    }
    return subColumn;
}

// The strip, between two x positions, that an old sub-column of `box`
// belongs to: the one it lies in, else the one its centre lies in, else
// the nearest, so that regrouping never loses lines.
int32_t stripIndexFor(QdRect box, const float* lefts, const float* rights, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (leftEdge(box) >= lefts[i] && rightEdge(box) <= rights[i]) return i;
    }
    float centre = centreX(box);
    int32_t nearest = 0;
    float nearestDistance = INFINITY;
    for (int32_t i = 0; i < count; ++i) {
        float distance = centre < lefts[i] ? lefts[i] - centre : centre > rights[i] ? centre - rights[i] : 0.0f;
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The parts of the strips that are white on the line too, into `narrowed`.
// Plain rectangles: a column narrows its strips line by line, and only the
// last of them stay.
void narrowStripsToLine(const std::vector<QdRect>& strips, const QdDocxRunTextLine* line, QdRect column,
                        std::vector<QdRect>& narrowed) {
    narrowed.clear();
    if (!line->spaces) return;
    for (const QdRect& strip : strips) {
        for (QdObject* item : *line->spaces) {
            QdRect space = static_cast<QdDocxRunTextLineSpace*>(item)->rect;
            if (!rectsIntersect(strip, space)) continue;
            QdRect overlap = rectIntersection(strip, space);
            if (overlap.width > 0) narrowed.push_back(stripRect(overlap.x, overlap.width, column));
        }
    }
}

// The gap between each two neighbouring sub-columns for which the test
// holds (gap i + 1 stands between sub-columns i and i + 1).
template <class Test>
QdRef<QdArray> gapsBetweenSubColumns(const QdArray* subColumns, const QdArray* gaps, Test test) {
    QdRef<QdArray> found = newArray();
    for (int32_t i = 0; i + 1 < subColumns->count(); ++i) {
        if (test(listAt(subColumns, i), listAt(subColumns, i + 1))) found->addObject(gaps->objectAtIndex(i + 1));
    }
    return found;
}

// The gap on the left of each inner sub-column too narrow to stand alone.
QdRef<QdArray> gapsBeforeNarrowSubColumns(const QdArray* subColumns, const QdArray* gaps) {
    QdRef<QdArray> found = newArray();
    for (int32_t i = 1; i + 1 < subColumns->count(); ++i) {
        if (boundingBoxOfTextLines(listAt(subColumns, i)).width < kNarrowSubColumn)
            found->addObject(gaps->objectAtIndex(i));
    }
    return found;
}

float firstLineHeight(const QdDocxRunTextColumn* column) {
    auto* line = static_cast<QdDocxRunTextLine*>(column->lines->firstObject());
    return line ? line->box.height : 0.0f;
}

float lastLineHeight(const QdDocxRunTextColumn* column) {
    const QdArray* lines = column->lines.get();
    return lines->count() > 0 ? lineAt(lines, lines->count() - 1)->box.height : 0.0f;
}

// Whether `after` was drawn right after `before`, with only what `between`
// allows between them. The text runs keep their order among the page's
// text alone in their sequence.
bool drawnNext(const QdDocxRun* before, const QdDocxRun* after, QdDrawnBetween between) {
    if (before->zIndex + before->zSpan == after->zIndex) return true;
    if (between == QdDrawnBetween::Nothing) return false;
    auto* text = dynamic_cast<const QdDocxRunText*>(before);
    auto* next = dynamic_cast<const QdDocxRunText*>(after);
    return text && next && after->zIndex > before->zIndex &&
           text->sequenceStart + text->sequenceLength == next->sequenceStart;
}

bool runsFollowEachOther(const QdArray* runs, QdDrawnBetween between) {
    for (int32_t i = 1; i < runs->count(); ++i) {
        if (!drawnNext(static_cast<QdDocxRun*>(runs->objectAtIndex(i - 1)),
                       static_cast<QdDocxRun*>(runs->objectAtIndex(i)), between))
            return false;
    }
    return true;
}

QdRef<QdArray> runsOfLines(const QdArray* lines) {
    QdRef<QdArray> runs = newArray();
    for (QdObject* line : *lines) {
        const QdRef<QdArray>& lineRuns = static_cast<QdDocxRunTextLine*>(line)->runs;
        if (lineRuns) runs->addObjectsFromArray(lineRuns.get());
    }
    return runs;
}

using RunList = std::vector<QdDocxRun*>;

// Keeps the first place of a run listed more than once.
void dropRepeatedRuns(RunList& runs) {
    std::unordered_set<const QdDocxRun*> seen;
    std::erase_if(runs, [&seen](const QdDocxRun* run) { return !seen.insert(run).second; });
}

void stableSortByZIndex(RunList& runs) {
    std::stable_sort(runs.begin(), runs.end(),
                     [](const QdDocxRun* a, const QdDocxRun* b) { return a->zIndex < b->zIndex; });
}

// Puts a part of a line's runs in the order a new line of them holds them,
// without making that line. False when two of them would merge (a new line
// changes merged runs) or a left edge is not a number: only the line tells
// then.
bool arrangeLikeNewLine(RunList& runs) {
    dropRepeatedRuns(runs);
    stableSortByZIndex(runs);
    for (size_t i = 1; i < runs.size(); ++i) {
        if (continuesMergeGroup(runs[i - 1], runs[i])) return false;
    }
    if (std::any_of(runs.begin(), runs.end(), [](const QdDocxRun* run) { return std::isnan(run->leftX()); }))
        return false;
    std::stable_sort(runs.begin(), runs.end(),
                     [](const QdDocxRun* a, const QdDocxRun* b) { return a->leftX() < b->leftX(); });
    return true;
}

void appendRunsOf(const QdArray* lineRuns, RunList& runs) {
    for (QdObject* run : *lineRuns) runs.push_back(static_cast<QdDocxRun*>(run));
}

// The runs the sub-column in `strip` holds, line by line, in the order its
// lines would hold them; false when only making its lines can tell.
bool subColumnRuns(const QdArray* lines, QdRect strip, RunList& runs) {
    RunList inside;
    for (QdObject* item : *lines) {
        const QdArray* lineRuns = static_cast<QdDocxRunTextLine*>(item)->runs.get();
        if (!lineRuns) continue;
        inside.clear();
        for (QdObject* run : *lineRuns) {
            if (rectLiesInside(strip, static_cast<QdDocxRun*>(run)->frameRect()))
                inside.push_back(static_cast<QdDocxRun*>(run));
        }
        if (inside.size() == static_cast<size_t>(lineRuns->count())) {
            appendRunsOf(lineRuns, runs);
        } else if (!inside.empty()) {
            if (!arrangeLikeNewLine(inside)) return false;
            runs.insert(runs.end(), inside.begin(), inside.end());
        }
    }
    return true;
}

bool runListFollowsOn(RunList& runs, QdDrawnBetween between) {
    dropRepeatedRuns(runs);
    stableSortByZIndex(runs);
    for (size_t i = 1; i < runs.size(); ++i) {
        if (!drawnNext(runs[i - 1], runs[i], between)) return false;
    }
    return true;
}

// isDrawnContiguously for a column whose sub-columns are not built, found
// from the runs alone: making the sub-column lines of every merge the page
// layout tries costs more than the whole rest of the layout. Empty when
// only those lines can tell.
std::optional<bool> drawnContiguouslyFromRuns(const QdDocxRunTextColumn* column, QdDrawnBetween between) {
    const QdArray* gaps = column->gaps.get();
    RunList runs;
    if (gaps->count() <= 2) {
        for (QdObject* line : *column->lines) {
            const QdArray* lineRuns = static_cast<QdDocxRunTextLine*>(line)->runs.get();
            if (lineRuns) appendRunsOf(lineRuns, runs);
        }
        return runListFollowsOn(runs, between);
    }
    for (int32_t i = 1; i < gaps->count(); ++i) {
        runs.clear();
        const QdRect strip = stripBetweenGaps(gapAt(gaps, i - 1), gapAt(gaps, i), column->box);
        if (!subColumnRuns(column->lines.get(), strip, runs)) return std::nullopt;
        if (!runListFollowsOn(runs, between)) return false;
    }
    return true;
}

bool allLinesBlank(const QdArray* lines) {
    return std::all_of(lines->begin(), lines->end(),
                       [](QdObject* line) { return allRunsBlank(static_cast<QdDocxRunTextLine*>(line)->runs.get()); });
}

}  // namespace

QdDocxRunTextColumn::QdDocxRunTextColumn() : lines(newArray()), gaps(newArray()), subColumns(newArray()) {}

QdDocxRunTextColumn* QdDocxRunTextColumn::copy() const {
    auto* column = new QdDocxRunTextColumn();
    column->box = box;
    column->lowestZIndex = lowestZIndex;
    column->endZIndex = endZIndex;
    column->findsGaps = findsGaps;
    column->lines = arrayWith(lines.get());
    column->gaps = arrayWith(gaps.get());
    column->subColumns = arrayWith(subColumns.get());
    return column;
}

const char* QdDocxRunTextColumn::className() const {
    return "QdDocxRunTextColumn";
}

void QdDocxRunTextColumn::setLines(const QdArray* newLines) {
    lines = arrayWith(newLines);
    if (lines->count() == 0) return;
    updateBounds();
    gaps = newArray();
    if (findsGaps) findGaps();
}

void QdDocxRunTextColumn::findGaps() {
    const QdDocxRunTextLine* first = lineAt(lines.get(), 0);
    std::vector<QdRect> strips;
    if (first->spaces) {
        for (QdObject* item : *first->spaces) {
            QdRect space = static_cast<QdDocxRunTextLineSpace*>(item)->rect;
            if (space.width > 0) strips.push_back(stripRect(space.x, space.width, box));
        }
    }
    // Lines only narrow the strips: once none is left, none comes back.
    std::vector<QdRect> narrowed;
    for (int32_t i = 1; i < lines->count() && !strips.empty(); ++i) {
        narrowStripsToLine(strips, lineAt(lines.get(), i), box, narrowed);
        strips.swap(narrowed);
    }
    gaps = newArray();
    for (const QdRect& strip : strips) gaps->addObject(QdRef<QdRectClass>::adopt(new QdRectClass(strip)).get());
}

void QdDocxRunTextColumn::updateBounds() {
    if (lines->count() == 0) return;
    const QdDocxRunTextLine* first = lineAt(lines.get(), 0);
    box = first->box;
    lowestZIndex = first->lowestZIndex;
    endZIndex = first->endZIndex;
    for (QdObject* item : *lines) {
        auto* line = static_cast<QdDocxRunTextLine*>(item);
        box = rectUnion(box, line->box);
        lowestZIndex = std::min(lowestZIndex, line->lowestZIndex);
        endZIndex = std::max(endZIndex, line->endZIndex);
    }
}

void QdDocxRunTextColumn::buildSubColumns() {
    if (subColumns->count() > 0) return;
    QdRef<QdArray> built = newArray();
    if (gaps->count() <= 2) {
        built->addObject(arrayWith(lines.get()).get());
    } else {
        for (int32_t i = 1; i < gaps->count(); ++i) {
            built->addObject(linesBetweenGaps(lines.get(), gapAt(gaps.get(), i - 1), gapAt(gaps.get(), i), box).get());
        }
    }
    subColumns = built;
}

QdRef<QdArray> QdDocxRunTextColumn::linesOfSubColumns() const {
    QdRef<QdArray> all = newArray();
    for (QdObject* subColumn : *subColumns) all->addObjectsFromArray(static_cast<QdArray*>(subColumn));
    return all;
}

void QdDocxRunTextColumn::regroupSubColumns() {
    QdRef<QdArray> old = subColumns;
    // Sub-columns that were never built stand for the whole column.
    if (old->count() == 0) {
        old = newArray();
        old->addObject(lines.get());
    }
    subColumns = newArray();
    if (gaps->count() < 2) {
        QdRef<QdArray> one = newArray();
        for (QdObject* subColumn : *old) one->addObjectsFromArray(static_cast<QdArray*>(subColumn));
        subColumns->addObject(one.get());
        return;
    }
    // The strips reach over the whole height: only the x positions count.
    int32_t count = gaps->count() - 1;
    std::vector<float> lefts(static_cast<size_t>(count));
    std::vector<float> rights(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        lefts[static_cast<size_t>(i)] = rightEdge(gapAt(gaps.get(), i));
        rights[static_cast<size_t>(i)] = leftEdge(gapAt(gaps.get(), i + 1));
        subColumns->addObject(newArray().get());
    }
    for (QdObject* item : *old) {
        auto* subColumn = static_cast<QdArray*>(item);
        if (subColumn->count() == 0) continue;
        int32_t index = stripIndexFor(boundingBoxOfTextLines(subColumn), lefts.data(), rights.data(), count);
        listAt(subColumns.get(), index)->addObjectsFromArray(subColumn);
    }
}

void QdDocxRunTextColumn::removeGaps(const QdArray* gapsToRemove) {
    if (gapsToRemove->count() == 0) return;
    gaps->removeObjectsInArray(gapsToRemove);
    regroupSubColumns();
}

void QdDocxRunTextColumn::refineGaps() {
    const int32_t gapCount = gaps->count();
    if (lines->count() < 2) {
        gaps->removeAllObjects();
        regroupSubColumns();
    }
    removeGaps(gapsBetweenSubColumns(subColumns.get(), gaps.get(), [](const QdArray* a, const QdArray* b) {
                   return !linesShareHeight(a, b);
               }).get());
    removeGaps(gapsBetweenSubColumns(subColumns.get(), gaps.get(), continuesSingleLine).get());
    removeGaps(gapsBeforeNarrowSubColumns(subColumns.get(), gaps.get()).get());
    if (gaps->count() > 0 && gapAt(gaps.get(), 0).x > 0) {
        QdRef<QdArray> widened = newArray();
        QdRect first = gapAt(gaps.get(), 0);
        widened->addObject(newStrip(0, rightEdge(first), first).get());
        for (int32_t i = 1; i < gaps->count(); ++i) widened->addObject(gaps->objectAtIndex(i));
        gaps = widened;
    }
    if (gaps->count() != gapCount) subColumns = newArray();
}

void QdDocxRunTextColumn::dropBlankSubColumns() {
    if (subColumns->count() <= 1) return;
    QdRef<QdArray> kept = newArray();
    for (QdObject* subColumn : *subColumns) {
        if (!allLinesBlank(static_cast<QdArray*>(subColumn))) kept->addObject(subColumn);
    }
    subColumns = kept;
}

float QdDocxRunTextColumn::lineGap() const {
    return lineGapOfColumns(subColumns.get());
}

QdRef<QdDocxRunTextColumn> makeTextColumn(const QdArray* lines, bool findsGaps) {
    QdRef<QdDocxRunTextColumn> column = QdRef<QdDocxRunTextColumn>::adopt(new QdDocxRunTextColumn());
    column->findsGaps = findsGaps ? 1 : 0;
    column->setLines(lines);
    return column;
}

float lineGapOfColumns(const QdArray* lineColumns) {
    if (!lineColumns) return 0;
    QdRef<QdArray> all = newArray();
    for (QdObject* column : *lineColumns) all->addObjectsFromArray(static_cast<QdArray*>(column));
    if (all->count() < 2) return 0;
    QdDocxRunTextLine* lowest = lowestLine(all.get());
    for (int32_t i = lineColumns->count() - 1; i >= 0; --i) {
        const QdArray* column = listAt(lineColumns, i);
        int32_t index = column->indexOfObject(lowest);
        if (index < 0) continue;
        if (index == 0) return 0;
        const QdDocxRunTextLine* previous = lineAt(column, index - 1);
        if (!(std::fabs(lowest->box.height - previous->box.height) < 2.0f)) return 0;
        float gap = lowest->box.y - (previous->box.y + previous->box.height);
        return gap > 0 ? gap : 0.0f;
    }
    return 0;
}

bool isDrawnContiguously(QdDocxRunTextColumn* column, QdDrawnBetween between) {
    if (column->subColumns->count() == 0) {
        if (std::optional<bool> drawn = drawnContiguouslyFromRuns(column, between)) return *drawn;
        column->buildSubColumns();
    }
    for (QdObject* subColumn : *column->subColumns) {
        QdRef<QdArray> runs = runsOfLines(static_cast<QdArray*>(subColumn));
        if (!runsFollowEachOther(runsOrderedByZIndex(runs.get()).get(), between)) return false;
    }
    return true;
}

namespace {

// Whether the lines of two columns, stacked into `candidate`, read on as
// one: each of its sub-columns drawn in one go. Drawings amid the text (a
// formula's rules, a table's borders beside a paragraph) do not part it
// where the stack keeps the white channels of the taller column: a band
// with channels of its own (a table or a formula in a column) then only
// loses its inner ones. A band of one column over a taller one of two
// would lose the gutter, and the runs of the whole page would read as one
// sub-column, drawn in one go.
bool readsOnAsOne(const QdDocxRunTextColumn* stacked, const QdDocxRunTextColumn* next, QdDocxRunTextColumn* candidate) {
    if (isDrawnContiguously(candidate)) return true;
    const QdDocxRunTextColumn* taller = next->box.height > stacked->box.height ? next : stacked;
    return candidate->gaps->count() >= taller->gaps->count() && isDrawnContiguously(candidate, QdDrawnBetween::NoText);
}

}  // namespace

QdRef<QdArray> stackableColumnChain(const QdArray* columns) {
    QdRef<QdArray> chain = newArray();
    if (!columns || columns->count() == 0) return chain;
    QdRef<QdDocxRunTextColumn> stacked =
        QdRef<QdDocxRunTextColumn>::retain(static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(0)));
    chain->addObject(stacked.get());
    for (int32_t i = 1; i < columns->count(); ++i) {
        auto* next = static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(i));
        float gap = next->box.y - (stacked->box.y + stacked->box.height);
        float tolerance = std::max(2.0f * std::min(lastLineHeight(stacked.get()), firstLineHeight(next)), 5.0f);
        if (!(gap <= tolerance)) break;
        QdRef<QdArray> merged = arrayWith(stacked->lines.get());
        merged->addObjectsFromArray(next->lines.get());
        QdRef<QdDocxRunTextColumn> candidate = makeTextColumn(merged.get(), stacked->findsGaps != 0);
        int32_t larger = std::max(stacked->gaps->count(), next->gaps->count());
        bool interleaved = stacked->lowestZIndex < next->endZIndex && next->lowestZIndex < stacked->endZIndex;
        bool sameGaps = candidate->gaps->count() == larger;
        if (!sameGaps && (!interleaved || !readsOnAsOne(stacked.get(), next, candidate.get()))) break;
        stacked = candidate;
        chain->addObject(next);
    }
    return chain;
}

bool linesShareHeight(const QdArray* a, const QdArray* b) {
    if (!a || !b) return false;
    for (QdObject* bItem : *b) {
        QdRect other = static_cast<QdDocxRunTextLine*>(bItem)->box;
        QdRect band{0, other.y, 5000.0f, other.height};
        for (QdObject* aItem : *a) {
            if (rectsIntersect(static_cast<QdDocxRunTextLine*>(aItem)->box, band)) return true;
        }
    }
    return false;
}

bool continuesSingleLine(const QdArray* a, const QdArray* b) {
    if (!a || !b) return false;
    if (a->count() != 1) {
        if (b->count() != 1) return false;
        std::swap(a, b);
    }
    const QdDocxRunTextLine* single = lineAt(a, 0);
    QdRect p = single->box;
    QdRect band{p.x - 1000.0f, p.y, std::max(p.width + 2000.0f, 0.0f), std::max(p.height, 0.0f)};
    for (QdObject* item : *b) {
        auto* line = static_cast<QdDocxRunTextLine*>(item);
        if (rectsIntersect(line->box, band) && std::fabs(line->baseline - single->baseline) < 2.0f &&
            std::fabs(line->box.height - p.height) < 2.0f) {
            return true;
        }
    }
    return false;
}
