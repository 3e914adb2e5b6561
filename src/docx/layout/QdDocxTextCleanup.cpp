#include "QdDocxTextCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "QdDocxLeadingRunGroup.h"
#include "QdDocxPage.h"
#include "QdDocxRunText.h"
#include "QdDocxTextLineRuns.h"

namespace {

QdRef<QdArray> newArray() { return QdRef<QdArray>::adopt(new QdArray()); }

// Copies of a run stand within 1.5 points across and 1 point up or down of
// it, so on a grid of cells this size they lie in its cell or the eight
// around it.
constexpr double kCellSize = 4.0;
// Cell numbers stay within this: floats that far out are more than a cell
// apart unless they are equal.
constexpr double kFarthestCell = 1e12;

std::optional<int64_t> cellNumber(float position) {
    if (!std::isfinite(position)) return std::nullopt;
    return static_cast<int64_t>(std::floor(std::clamp(position / kCellSize, -kFarthestCell, kFarthestCell)));
}

// A text run in the grid: its text (numbered in order of first appearance),
// the cell of its left edge and baseline, and its place in the list.
struct GridEntry {
    int32_t text;
    int64_t row;
    int64_t column;
    int32_t index;

    auto key() const { return std::tie(text, row, column, index); }
    bool operator<(const GridEntry& other) const { return key() < other.key(); }
    bool sharesRow(const GridEntry& other) const { return text == other.text && row == other.row; }
};

// Only runs of one text near each other can repeat each other. The runs sit
// in one table sorted by text, row and column, cut into stretches of one text
// on one row: the rows above and below a run's, when they hold its text, are
// the stretches right before and after its own. A run at a place that is not
// finite repeats nothing and has no entry.
class RunGrid {
public:
    explicit RunGrid(const QdArray* runs) : stretchOf_(static_cast<size_t>(runs->count()), -1) {
        std::unordered_map<std::string_view, int32_t> textNumbers;
        entries_.reserve(static_cast<size_t>(runs->count()));
        for (int32_t i = 0; i < runs->count(); ++i) {
            auto* run = dynamic_cast<const QdDocxRunText*>(runs->objectAtIndex(i));
            const QdString* text = run ? run->text() : nullptr;
            if (!text) continue;
            std::optional<int64_t> column = cellNumber(run->leftX());
            std::optional<int64_t> row = cellNumber(run->baselineY());
            if (!column || !row) continue;
            const std::string_view bytes(text->UTF8String(), static_cast<size_t>(text->byteLength()));
            const auto number = static_cast<int32_t>(textNumbers.size());
            entries_.push_back({textNumbers.try_emplace(bytes, number).first->second, *row, *column, i});
        }
        std::sort(entries_.begin(), entries_.end());
        for (size_t e = 0; e < entries_.size(); ++e) {
            if (e == 0 || !entries_[e].sharesRow(entries_[e - 1])) stretches_.push_back({e, e});
            stretches_.back().end = e + 1;
            stretchOf_[static_cast<size_t>(entries_[e].index)] = static_cast<int32_t>(stretches_.size() - 1);
        }
    }

    // The positions after `index` of the runs of its text in the cells
    // around it, in list order, into `found`.
    void neighboursAfter(int32_t index, std::vector<int32_t>& found) const {
        found.clear();
        const int32_t own = stretchOf_[static_cast<size_t>(index)];
        if (own < 0) return;
        const GridEntry& centre = entries_[stretches_[static_cast<size_t>(own)].begin];
        int64_t column = 0;
        for (size_t e = stretches_[static_cast<size_t>(own)].begin; e < stretches_[static_cast<size_t>(own)].end; ++e) {
            if (entries_[e].index == index) column = entries_[e].column;
        }
        for (int32_t s = std::max(own - 1, 0); s <= own + 1 && s < static_cast<int32_t>(stretches_.size()); ++s) {
            const Stretch& stretch = stretches_[static_cast<size_t>(s)];
            const GridEntry& first = entries_[stretch.begin];
            if (first.text != centre.text || first.row < centre.row - 1 || first.row > centre.row + 1) continue;
            for (size_t e = stretch.begin; e < stretch.end; ++e) {
                const GridEntry& entry = entries_[e];
                if (entry.index > index && entry.column >= column - 1 && entry.column <= column + 1)
                    found.push_back(entry.index);
            }
        }
        std::sort(found.begin(), found.end());
    }

private:
    struct Stretch {
        size_t begin;
        size_t end;
    };

    std::vector<GridEntry> entries_;
    std::vector<Stretch> stretches_;
    // Per list position, the stretch of its entry; -1 for none.
    std::vector<int32_t> stretchOf_;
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

}  // namespace

void mergeOverprintedRuns(QdDocxPage* page) {
    QdRef<QdArray> dropped = overprintedDuplicates(page->textRuns.get(), true);
    // The objects are numbered already: only a removal leaves gaps.
    if (dropped->count() == 0) return;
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
        grid.neighboursAfter(i, neighbours);
        // A run with no neighbour after it is a group of its own, and no
        // later group reaches back to it.
        if (neighbours.empty()) continue;
        QdRef<QdArray> group = copiesAt(runs, i, neighbours, taken);
        if (group->count() < 2) continue;
        auto* kept = static_cast<QdDocxRun*>(group->objectAtIndex(group->count() - 1));
        if (emboldenKept) kept->runProperties.bold = 1;
        for (int32_t j = 0; j + 1 < group->count(); ++j) dropped->addObject(group->objectAtIndex(j));
        markTaken(runs, group.get(), i, neighbours, taken);
    }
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
