#include "docx/layout/QdDocxTextCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "docx/layout/QdDocxLeadingRunGroup.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// Copies of a run stand within 1.5 points across and 1 point up or down of
// it, and shadows within 4 points, so on a grid of cells this size they lie
// in its cell or the eight around it.
constexpr double kCellSize = 4.0;
// A shadow is set off from its text by at least this much each way ...
constexpr float kLeastShadowOffset = 1.0f;
// ... and at most this part of the text size (and a cell).
constexpr float kShadowReach = 0.1f;
// Cell numbers stay within this: floats that far out are more than a cell
// apart unless they are equal.
constexpr double kFarthestCell = 1e12;

std::optional<int64_t> cellNumber(float position) {
    if (!std::isfinite(position)) return std::nullopt;
    return static_cast<int64_t>(std::floor(std::clamp(position / kCellSize, -kFarthestCell, kFarthestCell)));
}

// A text run in the grid: the cell of its left edge and baseline, its place
// in the list and its text.
struct GridEntry {
    int64_t row;
    int64_t column;
    int32_t index;
    std::string_view text;

    bool operator<(const GridEntry& other) const {
        return std::tie(row, column, index) < std::tie(other.row, other.column, other.index);
    }
};

// The text runs in one table sorted by row and column, cut into rows. Runs
// come line by line, left to right, so the table mostly has that order
// already; the runs around one are then its neighbours in its own row and,
// when those hold runs, in the rows right before and after it. A run at a
// place that is not finite repeats nothing and has no entry.
class RunGrid {
public:
    explicit RunGrid(const QdArray* runs) : entryOf_(static_cast<size_t>(runs->count()), -1) {
        entries_.reserve(static_cast<size_t>(runs->count()));
        for (int32_t i = 0; i < runs->count(); ++i) {
            auto* run = dynamic_cast<const QdDocxRunText*>(runs->objectAtIndex(i));
            const QdString* text = run ? run->text() : nullptr;
            if (!text) continue;
            std::optional<int64_t> column = cellNumber(run->leftX());
            std::optional<int64_t> row = cellNumber(run->baselineY());
            if (!column || !row) continue;
            entries_.push_back({*row, *column, i, {text->UTF8String(), static_cast<size_t>(text->byteLength())}});
        }
        if (!std::is_sorted(entries_.begin(), entries_.end())) std::sort(entries_.begin(), entries_.end());
        for (size_t e = 0; e < entries_.size(); ++e) {
            if (e == 0 || entries_[e].row != entries_[e - 1].row) rows_.push_back({e, e});
            rows_.back().end = e + 1;
            entryOf_[static_cast<size_t>(entries_[e].index)] = static_cast<int32_t>(e);
            rowOf_.push_back(rows_.size() - 1);
        }
    }

    // The positions of the runs of its text in the cells around the run at
    // `index`, but for itself, in list order, into `found`; with
    // `afterOnly` those after it only.
    void neighbours(int32_t index, bool afterOnly, std::vector<int32_t>& found) const {
        found.clear();
        const int32_t at = entryOf_[static_cast<size_t>(index)];
        if (at < 0) return;
        const GridEntry& centre = entries_[static_cast<size_t>(at)];
        const size_t row = rowOf_[static_cast<size_t>(at)];
        for (size_t r = row > 0 ? row - 1 : 0; r <= row + 1 && r < rows_.size(); ++r) {
            const Row& cells = rows_[r];
            if (entries_[cells.begin].row < centre.row - 1 || entries_[cells.begin].row > centre.row + 1) continue;
            const GridEntry left{centre.row, centre.column - 1, INT32_MIN, {}};
            auto entry = std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(cells.begin),
                                          entries_.begin() + static_cast<std::ptrdiff_t>(cells.end), left,
                                          [](const GridEntry& a, const GridEntry& b) { return a.column < b.column; });
            for (; entry != entries_.begin() + static_cast<std::ptrdiff_t>(cells.end); ++entry) {
                if (entry->column > centre.column + 1) break;
                const bool placed = afterOnly ? entry->index > index : entry->index != index;
                if (placed && entry->text == centre.text) found.push_back(entry->index);
            }
        }
        std::sort(found.begin(), found.end());
    }

private:
    struct Row {
        size_t begin;
        size_t end;
    };

    std::vector<GridEntry> entries_;
    std::vector<Row> rows_;
    // Per entry, its row.
    std::vector<size_t> rowOf_;
    // Per list position, its entry; -1 for none.
    std::vector<int32_t> entryOf_;
};

// The overprintedCopies group of the run at `index` among its neighbours
// after it that no earlier group took.
QdRef<QdArray> copiesAt(const QdArray* runs, int32_t index, const std::vector<int32_t>& neighbours,
                        const std::vector<bool>& taken) {
    QdRef<QdArray> nearby = newArray();
    nearby->addObject(runs->objectAtIndex(index));
    for (int32_t other : neighbours) {
        if (!taken[static_cast<size_t>(other)]) nearby->addObject(runs->objectAtIndex(other));
    }
    return overprintedCopies(nearby.get());
}

// Marks the group's runs as taken: the run at `index` and those of its
// neighbours that made it into the group, which keeps their order.
void markTaken(const QdArray* runs, const QdArray* group, int32_t index, const std::vector<int32_t>& neighbours,
               std::vector<bool>& taken) {
    taken[static_cast<size_t>(index)] = true;
    int32_t member = 1;
    for (int32_t other : neighbours) {
        if (member == group->count()) break;
        if (runs->objectAtIndex(other) != group->objectAtIndex(member)) continue;
        taken[static_cast<size_t>(other)] = true;
        ++member;
    }
}

// The copy stands where the run stands: its left edge within a point and a
// half (and half the shorter length) of the run's, its baseline within a
// point, as overprinted copies do.
bool standsOn(const QdDocxRunText* copy, const QdDocxRunText* run) {
    const float length = std::min(run->rightX() - run->leftX(), copy->rightX() - copy->leftX());
    const float reach = std::min(1.5f, 0.5f * length);
    return std::fabs(copy->leftX() - run->leftX()) <= reach && std::fabs(copy->baselineY() - run->baselineY()) <= 1.0f;
}

// The shadow has the run's text, size and style in another colour, set off
// from it both ways.
bool shadows(const QdDocxRunText* shadow, const QdDocxRunText* run) {
    const QdDocxRunProperties& text = run->runProperties;
    if (shadow->runProperties.color == text.color || text.isUnpainted()) return false;
    QdDocxRunProperties recoloured = shadow->runProperties;
    recoloured.color = text.color;
    if (!runPropertiesEqual(recoloured, text)) return false;
    const float reach = std::min(static_cast<float>(kCellSize), kShadowReach * text.size);
    const float across = std::fabs(shadow->leftX() - run->leftX());
    const float upOrDown = std::fabs(shadow->baselineY() - run->baselineY());
    return across >= kLeastShadowOffset && across <= reach && upOrDown >= kLeastShadowOffset && upOrDown <= reach;
}

// The text runs whose paint is `unpainted` and of which some run of the
// same text nearby (only those drawn after it, with `afterOnly`) is
// `repeated(run, other)`, in a new array.
template <typename Repeated>
QdRef<QdArray> runsRepeatedNearby(const QdArray* runs, bool unpainted, bool afterOnly, Repeated repeated) {
    QdRef<QdArray> found = newArray();
    if (!runs) return found;
    const RunGrid grid(runs);
    std::vector<int32_t> neighbours;
    for (int32_t i = 0; i < runs->count(); ++i) {
        auto* run = dynamic_cast<const QdDocxRunText*>(runs->objectAtIndex(i));
        if (!run || run->runProperties.isUnpainted() != unpainted) continue;
        grid.neighbours(i, afterOnly, neighbours);
        for (int32_t other : neighbours) {
            if (repeated(run, static_cast<const QdDocxRunText*>(runs->objectAtIndex(other)))) {
                found->addObject(runs->objectAtIndex(i));
                break;
            }
        }
    }
    return found;
}

}  // namespace

void mergeOverprintedRuns(QdDocxPage* page) {
    QdRef<QdArray> unpainted = unpaintedCopiesOfPaintedText(page->textRuns.get());
    if (unpainted->count() > 0) page->textRuns->removeObjectsInArray(unpainted.get());
    QdRef<QdArray> shadowRuns = shadowsOfText(page->textRuns.get());
    if (shadowRuns->count() > 0) page->textRuns->removeObjectsInArray(shadowRuns.get());
    QdRef<QdArray> dropped = overprintedDuplicates(page->textRuns.get(), true);
    // The objects are numbered already: only a removal leaves gaps.
    if (dropped->count() == 0 && unpainted->count() == 0 && shadowRuns->count() == 0) return;
    page->textRuns->removeObjectsInArray(dropped.get());
    page->sortObjectsByZOrder();
}

QdRef<QdArray> overprintedDuplicates(const QdArray* runs, bool emboldenKept) {
    QdRef<QdArray> dropped = newArray();
    if (!runs) return dropped;
    // Groups are taken in list order, each the first run no group took yet
    // and its copies; every copy but the last of each group is dropped. Runs
    // of different texts never meet, so one walk serves every text.
    const RunGrid grid(runs);
    std::vector<bool> taken(static_cast<size_t>(runs->count()), false);
    std::vector<int32_t> neighbours;
    for (int32_t i = 0; i < runs->count(); ++i) {
        if (taken[static_cast<size_t>(i)]) continue;
        grid.neighbours(i, true, neighbours);
        // A run with no neighbour after it is a group of its own, and no
        // later group reaches back to it.
        if (neighbours.empty()) continue;
        QdRef<QdArray> group = copiesAt(runs, i, neighbours, taken);
        if (group->count() < 2) continue;
        auto* kept = static_cast<QdDocxRun*>(group->objectAtIndex(group->count() - 1));
        // Copies of text that paints nothing are no bolder for it.
        if (emboldenKept && !kept->runProperties.isUnpainted()) kept->runProperties.bold = 1;
        for (int32_t j = 0; j + 1 < group->count(); ++j) dropped->addObject(group->objectAtIndex(j));
        markTaken(runs, group.get(), i, neighbours, taken);
    }
    return dropped;
}

QdRef<QdArray> shadowsOfText(const QdArray* runs) {
    return runsRepeatedNearby(runs, false, true, shadows);
}

QdRef<QdArray> unpaintedCopiesOfPaintedText(const QdArray* runs) {
    return runsRepeatedNearby(runs, true, false, [](const QdDocxRunText* run, const QdDocxRunText* painted) {
        return !painted->runProperties.isUnpainted() && standsOn(run, painted);
    });
}

void mergeAdjacentRuns(QdDocxPage* page) {
    sortRunsByZOrder(page->textRuns.get());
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
