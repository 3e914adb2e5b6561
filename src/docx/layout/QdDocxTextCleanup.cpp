#include "QdDocxTextCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "QdDocxLeadingRunGroup.h"
#include "QdDocxNewArray.h"
#include "QdDocxPage.h"
#include "QdDocxRunText.h"
#include "QdDocxTextLineRuns.h"

namespace {

// Only runs of one text can repeat each other, so each text's runs are
// matched among themselves: the groups are the ones a walk over the whole
// list finds, without comparing every run with every other.
std::vector<QdRef<QdArray>> runsByText(const QdArray* runs) {
    std::unordered_map<std::string, size_t> slots;
    std::vector<QdRef<QdArray>> buckets;
    for (QdObject* item : *runs) {
        auto* run = dynamic_cast<const QdDocxRunText*>(item);
        const QdString* text = run ? run->text() : nullptr;
        if (!text) continue;
        auto [slot, added] = slots.try_emplace(std::string(text->UTF8String(), text->byteLength()), buckets.size());
        if (added) buckets.push_back(newArray());
        buckets[slot->second]->addObject(item);
    }
    return buckets;
}

// Copies of a run stand within 1.5 points across and 1 point up or down of
// it, so on a grid of cells this size they lie in its cell or the eight
// around it.
constexpr double kCellSize = 4.0;
// Cell numbers stay within this: floats that far out are more than a cell
// apart unless they are equal.
constexpr double kFarthestCell = 1e12;

using Cell = std::pair<int64_t, int64_t>;

struct CellHash {
    size_t operator()(const Cell& cell) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(cell.first) * 0x9E3779B97F4A7C15ULL ^
                                     static_cast<uint64_t>(cell.second));
    }
};

std::optional<int64_t> cellNumber(float position) {
    if (!std::isfinite(position)) return std::nullopt;
    return static_cast<int64_t>(std::floor(std::clamp(position / kCellSize, -kFarthestCell, kFarthestCell)));
}

// The cell of the run's left edge and baseline; none for a place that is not
// finite, which repeats nothing.
std::optional<Cell> cellOf(const QdDocxRun* run) {
    std::optional<int64_t> column = cellNumber(run->leftX());
    std::optional<int64_t> row = cellNumber(run->baselineY());
    if (!column || !row) return std::nullopt;
    return Cell{*column, *row};
}

// The runs of one text by grid cell, each cell's positions in list order.
class RunGrid {
public:
    explicit RunGrid(const QdArray* runs) {
        for (int32_t i = 0; i < runs->count(); ++i) {
            if (std::optional<Cell> cell = cellOf(static_cast<QdDocxRun*>(runs->objectAtIndex(i))))
                cells_[*cell].push_back(i);
        }
    }

    // The positions after `index` in the cells around the run there, in
    // list order.
    std::vector<int32_t> neighboursAfter(const QdArray* runs, int32_t index) const {
        std::vector<int32_t> found;
        std::optional<Cell> centre = cellOf(static_cast<QdDocxRun*>(runs->objectAtIndex(index)));
        if (!centre) return found;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                auto cell = cells_.find({centre->first + dx, centre->second + dy});
                if (cell == cells_.end()) continue;
                for (int32_t other : cell->second) {
                    if (other > index) found.push_back(other);
                }
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::unordered_map<Cell, std::vector<int32_t>, CellHash> cells_;
};

// The overprintedCopies group of the run at `index` among its neighbours
// after it that no earlier group took.
QdRef<QdArray> copiesAt(const QdArray* runs, int32_t index, const std::vector<int32_t>& neighbours,
                        const std::unordered_set<const QdObject*>& taken) {
    QdRef<QdArray> nearby = newArray();
    nearby->addObject(runs->objectAtIndex(index));
    for (int32_t other : neighbours) {
        if (!taken.count(runs->objectAtIndex(other))) nearby->addObject(runs->objectAtIndex(other));
    }
    return overprintedCopies(nearby.get());
}

// Takes the runs' groups in list order, each the first run no group took yet
// and its copies; every copy but the last of each group goes into `dropped`.
void collectOverprintedCopies(const QdArray* runs, QdArray* dropped, bool emboldenKept) {
    const RunGrid grid(runs);
    std::unordered_set<const QdObject*> taken;
    for (int32_t i = 0; i < runs->count(); ++i) {
        if (taken.count(runs->objectAtIndex(i))) continue;
        const std::vector<int32_t> neighbours = grid.neighboursAfter(runs, i);
        // A run with no neighbour after it is a group of its own, and no
        // later group reaches back to it.
        if (neighbours.empty()) continue;
        QdRef<QdArray> group = copiesAt(runs, i, neighbours, taken);
        auto* kept = static_cast<QdDocxRun*>(group->objectAtIndex(group->count() - 1));
        if (emboldenKept && group->count() > 1) kept->runProperties.bold = 1;
        taken.insert(group->begin(), group->end());
        for (int32_t j = 0; j + 1 < group->count(); ++j) dropped->addObject(group->objectAtIndex(j));
    }
}

}  // namespace

void mergeOverprintedRuns(QdDocxPage* page) {
    QdRef<QdArray> dropped = overprintedDuplicates(page->textRuns.get(), true);
    page->textRuns->removeObjectsInArray(dropped.get());
    page->sortObjectsByZOrder();
}

QdRef<QdArray> overprintedDuplicates(const QdArray* runs, bool emboldenKept) {
    QdRef<QdArray> dropped = newArray();
    if (!runs) return dropped;
    for (const QdRef<QdArray>& bucket : runsByText(runs))
        collectOverprintedCopies(bucket.get(), dropped.get(), emboldenKept);
    return dropped;
}

void mergeAdjacentRuns(QdDocxPage* page) {
    page->textRuns->sort(compareRunsByZOrder);
    QdRef<QdArray> runs = page->textRuns;
    page->textRuns = newArray();
    for (int32_t start = 0; start < runs->count();) {
        QdRef<QdArray> group = leadingRunGroupAt(runs.get(), start, leadingMergeGroup);
        start += group->count();
        if (group->count() == 1) {
            page->textRuns->addObject(group->objectAtIndex(0));
            continue;
        }
        QdRef<QdArray> pieces = splitAtBlankRuns(group.get());
        for (QdObject* piece : *pieces) page->textRuns->addObject(mergeRuns(static_cast<QdArray*>(piece), false));
    }
}

QdRef<QdArray> splitAtBlankRuns(const QdArray* runs) {
    enum class Seen { Text, OneBlank, Blanks };
    QdRef<QdArray> pieces = newArray();
    if (!runs || runs->count() == 0) return pieces;
    if (runs->count() == 1) {
        pieces->addObject(QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs)).get());
        return pieces;
    }
    Seen seen = Seen::Text;
    QdObject* pendingBlank = nullptr;
    QdArray* piece = nullptr;
    for (QdObject* run : *runs) {
        if (isBlankRun(run)) {
            pendingBlank = seen == Seen::Text ? run : nullptr;
            seen = seen == Seen::Text ? Seen::OneBlank : Seen::Blanks;
            continue;
        }
        if (seen == Seen::Blanks || !piece) {
            pieces->addObject(newArray().get());
            piece = static_cast<QdArray*>(pieces->objectAtIndex(pieces->count() - 1));
        } else if (seen == Seen::OneBlank) {
            piece->addObject(pendingBlank);
        }
        piece->addObject(run);
        seen = Seen::Text;
    }
    return pieces;
}
