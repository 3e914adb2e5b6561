#include "docx/layout/QdDocxTableMerging.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "foundation/QdString.h"
#include "foundation/QdWritingScripts.h"

namespace {

using Side = QdDocxBorders::Side;

QdArray* listAt(const QdArray* lists, int32_t index) {
    return static_cast<QdArray*>(lists->objectAtIndex(index));
}

QdDocxBorder& entry(QdDocxTableCell* cell, Side side) {
    return cell->cellProperties.borders.entries[side];
}

const QdDocxBorder& entry(const QdDocxTableCell* cell, Side side) {
    return cell->cellProperties.borders.entries[side];
}

// Style 0 (none) or 1 (nil): nothing is drawn along that edge.
bool drawn(const QdDocxBorder& border) {
    return border.style > 1;
}

bool shadedAlike(const QdDocxTableCell* a, const QdDocxTableCell* b) {
    return shadingsEqual(a->cellProperties.shading, b->cellProperties.shading);
}

// No cell of the run draws a border on that side.
bool noneDrawn(const QdArray* run, Side side) {
    for (QdObject* cell : *run) {
        if (drawn(entry(static_cast<QdDocxTableCell*>(cell), side))) return false;
    }
    return true;
}

uint64_t gridKey(int32_t row, int32_t column) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(column);
}

// The items of a list (cells, or runs by their first cell) by grid position,
// so that the item at a given row and column is found without a search;
// each item is taken at most once.
class GridIndex {
public:
    template <class FirstCell>
    GridIndex(const QdArray* items, FirstCell firstCell) : taken_(static_cast<size_t>(items->count()), false) {
        for (int32_t i = 0; i < items->count(); ++i) {
            const QdDocxTableCell* cell = firstCell(items->objectAtIndex(i));
            byPosition_[gridKey(cell->rowIndex, cell->columnIndex)].push_back(i);
        }
    }

    // Indices after `after` of the items not yet taken at the position, in
    // list order.
    std::vector<int32_t> followingAt(int32_t row, int32_t column, int32_t after) const {
        std::vector<int32_t> found;
        const auto it = byPosition_.find(gridKey(row, column));
        if (it == byPosition_.end()) return found;
        for (int32_t index : it->second) {
            if (index > after && !taken_[static_cast<size_t>(index)]) found.push_back(index);
        }
        return found;
    }

    bool taken(int32_t index) const { return taken_[static_cast<size_t>(index)]; }
    void take(int32_t index) { taken_[static_cast<size_t>(index)] = true; }

private:
    std::unordered_map<uint64_t, std::vector<int32_t>> byPosition_;
    std::vector<bool> taken_;
};

QdDocxTableCell* cellItself(QdObject* object) {
    return static_cast<QdDocxTableCell*>(object);
}

QdDocxTableCell* firstCellOfRun(QdObject* object) {
    return cellAt(static_cast<QdArray*>(object), 0);
}

// The runs of text the cells of a run hold.
using RunSet = std::unordered_set<const QdDocxRun*>;

void addRunsOf(const QdDocxTableCell* cell, RunSet& runs) {
    for (QdObject* run : *cell->textRuns) runs.insert(static_cast<const QdDocxRun*>(run));
}

// Runs this close to sharing a baseline stand on one line.
constexpr float kSameLine = 1.0f;
// Words of one line stand less than this share of an em apart, even set
// loosely; the texts of two columns stand at least two cell margins apart,
// which may be no more than an em of their text.
constexpr float kWidestWordGap = 0.75f;
// A run reaches over an edge by more than this, points.
constexpr float kOverEdge = 1.0f;

// The run holds a word, a letter or a digit, not only leader dots or a sign
// such as an arrow.
bool holdsWord(const QdDocxRun* run) {
    const auto* textRun = dynamic_cast<const QdDocxRunText*>(run);
    if (!textRun || !textRun->text()) return false;
    const QdString* text = textRun->text();
    return directionOfText(std::string_view(text->UTF8String(), static_cast<size_t>(text->byteLength()))) !=
           QdTextDirection::Neutral;
}

// The widest gap, in ems, that still parts words of one line: leaders and
// signs may stand an em from the words they follow.
float widestWordGap(const QdDocxRun* left, const QdDocxRun* right) {
    return holdsWord(left) && holdsWord(right) ? kWidestWordGap : 1.0f;
}

// The cell's text stands apart from the run's as the texts of two columns
// do: they share a line, and wherever they do, more than a word's gap
// parts them. Words of one line that the edge falls between, or a run that
// reaches over it (a line of a merged cell spaced out with blanks), join.
bool standsApart(const QdDocxTableCell* cell, const RunSet& runText) {
    bool sharesLine = false;
    for (QdObject* item : *cell->textRuns) {
        const auto* right = static_cast<const QdDocxRun*>(item);
        if (runText.count(right)) return false;
        for (const QdDocxRun* left : runText) {
            if (std::fabs(left->baselineY() - right->baselineY()) >= kSameLine) continue;
            sharesLine = true;
            if (left->rightX() > cell->x + kOverEdge || right->leftX() < cell->x - kOverEdge) return false;
            const float em = std::max(left->verticalSize(), right->verticalSize());
            if (right->leftX() - left->rightX() <= widestWordGap(left, right) * em) return false;
        }
    }
    return sharesLine;
}

// The cell joins the run ending at `last` when neither draws the border
// between them and it is shaded as the run's first cell, unless its text
// stands apart from the run's: merged, the words of the columns side by
// side would run together line by line, as in the header of a table ruled
// only between its rows.
bool joinsRow(const QdDocxTableCell* first, const QdDocxTableCell* last, const QdDocxTableCell* cell,
              const RunSet& runText) {
    return !drawn(entry(last, QdDocxBorders::Right)) && !drawn(entry(cell, QdDocxBorders::Left)) &&
           shadedAlike(first, cell) && !standsApart(cell, runText);
}

// The run starting at the cell at `start`; its cells are taken.
QdRef<QdArray> runFrom(const QdArray* cells, GridIndex& index, int32_t start) {
    QdRef<QdArray> run = newArray();
    QdDocxTableCell* first = cellAt(cells, start);
    run->addObject(first);
    index.take(start);
    QdDocxTableCell* last = first;
    RunSet runText;
    addRunsOf(first, runText);
    while (true) {
        const std::vector<int32_t> next = index.followingAt(first->rowIndex, last->columnIndex + 1, start);
        if (next.empty()) break;
        QdDocxTableCell* cell = cellAt(cells, next.front());
        if (!joinsRow(first, last, cell, runText)) break;
        run->addObject(cell);
        index.take(next.front());
        last = cell;
        addRunsOf(cell, runText);
    }
    return run;
}

// What canStackRuns checks for the stack with `run` appended, given that
// it held for the stack up to `last`.
bool stacksOn(const QdArray* firstRun, const QdArray* last, const QdArray* run) {
    return noneDrawn(last, QdDocxBorders::Bottom) && noneDrawn(run, QdDocxBorders::Top) &&
           shadedAlike(cellAt(firstRun, 0), cellAt(run, run->count() - 1));
}

// The stack starting at the run at `start`; its runs are taken.
QdRef<QdArray> stackFrom(const QdArray* runs, GridIndex& index, int32_t start) {
    QdRef<QdArray> stack = newArray();
    const QdArray* firstRun = listAt(runs, start);
    stack->addObject(const_cast<QdArray*>(firstRun));
    index.take(start);
    const QdDocxTableCell* corner = cellAt(firstRun, 0);
    const QdArray* last = firstRun;
    for (int32_t row = corner->rowIndex + 1;; ++row) {
        bool appended = false;
        for (int32_t candidate : index.followingAt(row, corner->columnIndex, start)) {
            QdArray* run = listAt(runs, candidate);
            if (run->count() != firstRun->count() || !stacksOn(firstRun, last, run)) continue;
            stack->addObject(run);
            index.take(candidate);
            last = run;
            appended = true;
            break;
        }
        if (!appended) break;
    }
    return stack;
}

// The cells of the stack sorted by row, then column, as block rows.
QdRef<QdArray> blockOfStack(const QdArray* stack) {
    std::vector<QdDocxTableCell*> cells;
    for (QdObject* run : *stack) {
        for (QdObject* cell : *static_cast<QdArray*>(run)) cells.push_back(static_cast<QdDocxTableCell*>(cell));
    }
    std::stable_sort(cells.begin(), cells.end(), [](const QdDocxTableCell* a, const QdDocxTableCell* b) {
        return a->rowIndex != b->rowIndex ? a->rowIndex < b->rowIndex : a->columnIndex < b->columnIndex;
    });
    QdRef<QdArray> block = newArray();
    QdRef<QdArray> row;
    for (QdDocxTableCell* cell : cells) {
        if (!row || cellAt(row.get(), 0)->rowIndex != cell->rowIndex) {
            row = newArray();
            block->addObject(row.get());
        }
        row->addObject(cell);
    }
    return block;
}

// The start entry, or on an inner edge the first of the cells' entries
// that draws nothing, or on the table's outline (when the start draws
// nothing) the first that draws a line.
QdDocxBorder preferredEntry(const QdDocxBorder& start, const std::vector<QdDocxTableCell*>& cells, Side side,
                            bool onOutline) {
    if (onOutline && drawn(start)) return start;
    for (const QdDocxTableCell* cell : cells) {
        if (drawn(entry(cell, side)) == onOutline) return entry(cell, side);
    }
    return start;
}

QdDocxBorder clearedEntry() {
    QdDocxBorder border;
    border.color = {0, 0, 0, 255};
    return border;
}

}  // namespace

QdRef<QdArray> horizontalMergeRun(const QdArray* cells) {
    if (!cells || cells->count() == 0) return newArray();
    GridIndex index(cells, cellItself);
    return runFrom(cells, index, 0);
}

QdRef<QdArray> verticalMergeGroup(const QdArray* runs) {
    if (!runs || runs->count() == 0) return newArray();
    GridIndex index(runs, firstCellOfRun);
    return stackFrom(runs, index, 0);
}

bool canStackRuns(const QdArray* stack) {
    if (!stack || stack->count() < 2) return false;
    for (int32_t i = 0; i + 1 < stack->count(); ++i) {
        if (!noneDrawn(listAt(stack, i), QdDocxBorders::Bottom)) return false;
        if (!noneDrawn(listAt(stack, i + 1), QdDocxBorders::Top)) return false;
    }
    const QdArray* last = listAt(stack, stack->count() - 1);
    return shadedAlike(cellAt(listAt(stack, 0), 0), cellAt(last, last->count() - 1));
}

QdRef<QdArray> findMergedCellBlocks(const QdArray* rows) {
    QdRef<QdArray> runs = newArray();
    if (!rows) return runs;
    for (QdObject* object : *rows) {
        const QdArray* cells = static_cast<QdArray*>(object);
        GridIndex index(cells, cellItself);
        for (int32_t i = 0; i < cells->count(); ++i) {
            if (!index.taken(i)) runs->addObject(runFrom(cells, index, i).get());
        }
    }

    QdRef<QdArray> blocks = newArray();
    GridIndex index(runs.get(), firstCellOfRun);
    for (int32_t i = 0; i < runs->count(); ++i) {
        if (index.taken(i)) continue;
        QdRef<QdArray> stack = stackFrom(runs.get(), index, i);
        if (stack->count() == 1 && listAt(stack.get(), 0)->count() == 1) continue;
        blocks->addObject(blockOfStack(stack.get()).get());
    }
    return blocks;
}

QdDocxBorders groupBorders(const QdArray* block) {
    QdDocxBorders borders = makeCellBorders();
    if (!block || block->count() == 0) return borders;
    const QdArray* firstRow = listAt(block, 0);
    const QdArray* lastRow = listAt(block, block->count() - 1);
    if (firstRow->count() == 0 || lastRow->count() == 0) return borders;
    QdDocxTableCell* a = cellAt(firstRow, 0);
    QdDocxTableCell* d = cellAt(lastRow, lastRow->count() - 1);
    const QdDocxTable* table = a->row ? a->row->table : nullptr;
    const int32_t rowCount = table ? table->tableProperties.rowCount : 0;
    const int32_t columnCount = table ? table->tableProperties.columnCount : 0;

    std::vector<QdDocxTableCell*> topCells, bottomCells, leftCells, rightCells;
    for (QdObject* cell : *firstRow) topCells.push_back(static_cast<QdDocxTableCell*>(cell));
    for (QdObject* cell : *lastRow) bottomCells.push_back(static_cast<QdDocxTableCell*>(cell));
    for (QdObject* object : *block) {
        const QdArray* row = static_cast<QdArray*>(object);
        if (row->count() == 0) continue;
        leftCells.push_back(cellAt(row, 0));
        rightCells.push_back(cellAt(row, row->count() - 1));
    }

    borders.entries[QdDocxBorders::Top] =
        preferredEntry(entry(a, QdDocxBorders::Top), topCells, QdDocxBorders::Top, a->rowIndex == 0);
    borders.entries[QdDocxBorders::Left] =
        preferredEntry(entry(a, QdDocxBorders::Left), leftCells, QdDocxBorders::Left, a->columnIndex == 0);
    borders.entries[QdDocxBorders::Bottom] = preferredEntry(entry(d, QdDocxBorders::Bottom), bottomCells,
                                                            QdDocxBorders::Bottom, d->rowIndex + 1 == rowCount);
    borders.entries[QdDocxBorders::Right] = preferredEntry(entry(d, QdDocxBorders::Right), rightCells,
                                                           QdDocxBorders::Right, d->columnIndex + 1 == columnCount);
    return borders;
}

QdDocxTableCellGroup::QdDocxTableCellGroup(QdArray* memberBlock) : block(QdRef<QdArray>::retain(memberBlock)) {
    if (!block || block->count() == 0) return;
    const QdArray* firstRow = listAt(block.get(), 0);
    const QdArray* lastRow = listAt(block.get(), block->count() - 1);
    if (firstRow->count() == 0 || lastRow->count() == 0) return;
    QdDocxTableCell* a = cellAt(firstRow, 0);
    QdDocxTableCell* b = cellAt(firstRow, firstRow->count() - 1);
    QdDocxTableCell* c = cellAt(lastRow, 0);
    QdDocxTableCell* d = cellAt(lastRow, lastRow->count() - 1);

    topLeft = a->topLeft;
    topRight = b->topRight;
    bottomLeft = c->bottomLeft;
    bottomRight = d->bottomRight;
    if (topLeft && topRight && bottomLeft) {
        x = topLeft->x;
        y = topLeft->y;
        width = topRight->x - topLeft->x;
        height = bottomLeft->y - topLeft->y;
    }
    topBorder = a->topBorder;
    leftBorder = a->leftBorder;
    bottomBorder = d->bottomBorder;
    rightBorder = d->rightBorder;
    columnIndex = a->columnIndex;
    rowIndex = a->rowIndex;
    columnSpan = firstRow->count();
    rowSpan = block->count();
    row = a->row;

    // The group lays out the runs the builder placed in its members, each
    // once, so a run reaching out of the merged rectangle is not lost.
    textRuns = newArray();
    std::unordered_set<const QdObject*> seenRuns;
    for (QdObject* object : *block) {
        for (QdObject* memberObject : *static_cast<QdArray*>(object)) {
            QdDocxTableCell* member = static_cast<QdDocxTableCell*>(memberObject);
            nestedTables->addObjectsFromArray(member->nestedTables.get());
            member->group = this;
            member->cellProperties.verticalMerge = 0;
            turnedText->addObjectsFromArray(member->turnedText.get());
            images->addObjectsFromArray(member->images.get());
            if (!member->textRuns) continue;
            for (QdObject* run : *member->textRuns) {
                if (seenRuns.insert(run).second) textRuns->addObject(run);
            }
        }
    }

    cellProperties = a->cellProperties;
    cellProperties.borders = groupBorders(block.get());
    cellProperties.widthType = 2;
    cellProperties.width = 0;
    for (QdObject* cell : *firstRow) cellProperties.width += static_cast<QdDocxTableCell*>(cell)->width;

    if (firstRow->count() > 1) {
        cellProperties.gridSpan = firstRow->count();
        for (QdObject* object : *block) {
            const QdArray* blockRow = static_cast<QdArray*>(object);
            for (int32_t k = 1; k < blockRow->count(); ++k)
                entry(cellAt(blockRow, k), QdDocxBorders::Left) = clearedEntry();
        }
    }
    if (block->count() > 1) {
        cellProperties.verticalMerge = 2;
        for (int32_t i = 1; i < block->count(); ++i) {
            for (QdObject* cell : *listAt(block.get(), i)) {
                entry(static_cast<QdDocxTableCell*>(cell), QdDocxBorders::Top) = clearedEntry();
            }
        }
    }
}

void QdDocxTable::buildCellGroups() {
    QdRef<QdArray> rowCells = newArray();
    for (QdObject* object : *rows) {
        QdDocxTableRow* tableRow = static_cast<QdDocxTableRow*>(object);
        for (QdObject* cell : *tableRow->cells) static_cast<QdDocxTableCell*>(cell)->group = nullptr;
        rowCells->addObject(tableRow->cells.get());
    }
    const QdRef<QdArray> blocks = findMergedCellBlocks(rowCells.get());
    QdRef<QdArray> groups = newArray();
    for (QdObject* block : *blocks) {
        groups->addObject(
            QdRef<QdDocxTableCellGroup>::adopt(new QdDocxTableCellGroup(static_cast<QdArray*>(block))).get());
    }
    cellGroups = groups;
}
