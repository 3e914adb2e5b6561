// Building a table from a validated area. The rows of crossing points give a
// lattice of cells; the runs, filling paths and nested tables of the area
// are placed in the cells through a search on that lattice rather than by
// testing every cell, so that a large grid with many runs stays fast.

#include "docx/layout/QdDocxTableBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableTurnedText.h"
#include "docx/model/QdDocxBorderStyles.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/tables/QdDocxTableArea.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "docx/tables/QdDocxTableEdgeLines.h"
#include "docx/tables/QdDocxTableItems.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "docx/tables/QdDocxTableRunPieces.h"

namespace {

bool isCancelled(const QdDocxPage* page) {
    return page && page->isCancelled();
}

double areaOf(QdRect rect) {
    return static_cast<double>(rect.width) * rect.height;
}

// A closed interval of page points.
struct Span {
    float low = 0, high = 0;
};

Span horizontalSpan(QdRect rect) {
    return {std::min(rect.x, rect.x + rect.width), std::max(rect.x, rect.x + rect.width)};
}

Span verticalSpan(QdRect rect) {
    return {std::min(rect.y, rect.y + rect.height), std::max(rect.y, rect.y + rect.height)};
}

// The cells of the lattice with, for rows and for the cells of each row,
// running bounds that grow from first to last: the running maximum of the
// far sides and the running minimum, taken from the end, of the near sides.
// The items that may touch an interval then form one run of consecutive
// indexes found by two binary searches, whatever the lattice's small
// irregularities. Cells are visited row by row, left to right, the order of
// a plain scan, so that ties fall as they would there.
class CellLattice {
public:
    explicit CellLattice(const QdArray* rows) {
        for (QdObject* object : *rows) {
            const QdArray* cells = static_cast<QdDocxTableRow*>(object)->cells.get();
            Row row;
            Span rowSpan{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
            for (QdObject* item : *cells) {
                QdDocxTableCell* cell = static_cast<QdDocxTableCell*>(item);
                row.cells.push_back(cell);
                const Span x = horizontalSpan(cell->rect());
                row.lows.push_back(x.low);
                row.highs.push_back(x.high);
                const Span y = verticalSpan(cell->rect());
                rowSpan.low = std::min(rowSpan.low, y.low);
                rowSpan.high = std::max(rowSpan.high, y.high);
            }
            makeMonotonic(row.lows, row.highs);
            row.span = rowSpan;
            rows_.push_back(std::move(row));
            rowLows_.push_back(rowSpan.low);
            rowHighs_.push_back(rowSpan.high);
        }
        makeMonotonic(rowLows_, rowHighs_);
    }

    // Calls visit(cell) for every cell whose rectangle may touch the box
    // grown by a point (more cells than touch it, never fewer).
    template <class Visit>
    void forEachCellNear(QdRect box, Visit visit) const {
        const Span x = horizontalSpan(box), y = verticalSpan(box);
        const auto [firstRow, endRow] = indexRange(rowLows_, rowHighs_, y);
        for (size_t i = firstRow; i < endRow; ++i) {
            const Row& row = rows_[i];
            const auto [first, end] = indexRange(row.lows, row.highs, x);
            for (size_t k = first; k < end; ++k) visit(row.cells[k]);
        }
    }

    // The cells, left to right, of the first row whose height holds y;
    // null when none does.
    const std::vector<QdDocxTableCell*>* rowHolding(float y) const {
        const auto [first, end] = indexRange(rowLows_, rowHighs_, {y, y});
        for (size_t i = first; i < end; ++i) {
            if (rows_[i].span.low <= y && y <= rows_[i].span.high) return &rows_[i].cells;
        }
        return nullptr;
    }

    // Any cell at all, row by row: for the rare question no nearby cell
    // answers.
    template <class Visit>
    void forEachCell(Visit visit) const {
        for (const Row& row : rows_) {
            for (QdDocxTableCell* cell : row.cells) visit(cell);
        }
    }

private:
    struct Row {
        std::vector<QdDocxTableCell*> cells;
        std::vector<float> lows, highs;
        Span span;
    };

    // Lows become the minimum from each index to the end, highs the maximum
    // from the start to each index: both then never decrease.
    static void makeMonotonic(std::vector<float>& lows, std::vector<float>& highs) {
        for (size_t i = lows.size(); i-- > 1;) lows[i - 1] = std::min(lows[i - 1], lows[i]);
        for (size_t i = 1; i < highs.size(); ++i) highs[i] = std::max(highs[i], highs[i - 1]);
    }

    // The indexes whose running high reaches the interval's low and whose
    // running low does not pass its high, both with a point of slack for
    // the rounding of a rectangle's far side.
    static std::pair<size_t, size_t> indexRange(const std::vector<float>& lows, const std::vector<float>& highs,
                                                Span span) {
        constexpr float kSlack = 1.0f;
        const size_t first = std::lower_bound(highs.begin(), highs.end(), span.low - kSlack) - highs.begin();
        const size_t end = std::upper_bound(lows.begin(), lows.end(), span.high + kSlack) - lows.begin();
        return {first, std::max(first, end)};
    }

    std::vector<Row> rows_;
    std::vector<float> rowLows_, rowHighs_;
};

bool cellHoldsPoint(const QdDocxTableCell* cell, float x, float y) {
    const Span horizontal = horizontalSpan(cell->rect()), vertical = verticalSpan(cell->rect());
    return horizontal.low <= x && x <= horizontal.high && vertical.low <= y && y <= vertical.high;
}

// Distance from the point to the nearest point of the cell's rectangle.
double distanceToCell(const QdDocxTableCell* cell, float x, float y) {
    const Span horizontal = horizontalSpan(cell->rect()), vertical = verticalSpan(cell->rect());
    const double dx =
        std::max({static_cast<double>(horizontal.low) - x, 0.0, static_cast<double>(x) - horizontal.high});
    const double dy = std::max({static_cast<double>(vertical.low) - y, 0.0, static_cast<double>(y) - vertical.high});
    return std::hypot(dx, dy);
}

// The cell that holds the largest part of the rectangle (the first of equal
// ones); null when it overlaps no cell.
QdDocxTableCell* cellOverlappingMost(const CellLattice& lattice, QdRect rect) {
    QdDocxTableCell* best = nullptr;
    double bestArea = 0;
    lattice.forEachCellNear(rect, [&](QdDocxTableCell* cell) {
        const double area = areaOf(rectIntersection(cell->rect(), rect));
        if (area > bestArea) {
            best = cell;
            bestArea = area;
        }
    });
    return best;
}

// The one cell a nested table goes into: the first holding the point two
// points inside its top-left corner, else the one its box overlaps most,
// else the nearest to that point. A corner on an edge shared by two cells
// must not put the table into both: it would be written twice.
QdDocxTableCell* cellForNestedTable(const CellLattice& lattice, QdRect box) {
    const float x = box.x + 2, y = box.y + 2;
    QdDocxTableCell* holder = nullptr;
    lattice.forEachCellNear({x, y, 0, 0}, [&](QdDocxTableCell* cell) {
        if (!holder && cellHoldsPoint(cell, x, y)) holder = cell;
    });
    if (holder) return holder;
    if (QdDocxTableCell* cell = cellOverlappingMost(lattice, box)) return cell;
    QdDocxTableCell* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    lattice.forEachCell([&](QdDocxTableCell* cell) {
        const double distance = distanceToCell(cell, x, y);
        if (distance < nearestDistance) {
            nearest = cell;
            nearestDistance = distance;
        }
    });
    return nearest;
}

// The middle of the cell: a quarter of its size in from each side.
QdRect innerRect(QdRect cell) {
    const float quarterWidth = cell.width / 4, quarterHeight = cell.height / 4;
    return {cell.x + quarterWidth, cell.y + quarterHeight, std::max(0.0f, cell.width - 2 * quarterWidth),
            std::max(0.0f, cell.height - 2 * quarterHeight)};
}

// Word's limit of columns in a table.
constexpr int32_t kMostColumns = 63;

// The point rows make a lattice: at least two rows of one length, each of at
// least two points and at most one more than Word's column limit.
bool pointRowsFormLattice(const QdArray* pointRows) {
    if (!pointRows || pointRows->count() < 2) return false;
    const int32_t length = static_cast<QdArray*>(pointRows->firstObject())->count();
    if (length < 2 || length > kMostColumns + 1) return false;
    for (QdObject* row : *pointRows) {
        if (static_cast<QdArray*>(row)->count() != length) return false;
    }
    return true;
}

// One row per pair of consecutive point rows, one cell per pair of
// consecutive points; every cell also goes into `allCells`.
bool makeRowsAndCells(const QdArray* pointRows, QdDocxTable* table, QdArray* allCells, const QdDocxPage* page) {
    for (int32_t i = 0; i + 1 < pointRows->count(); ++i) {
        if (isCancelled(page)) return false;
        const QdArray* top = static_cast<QdArray*>(pointRows->objectAtIndex(i));
        const QdArray* bottom = static_cast<QdArray*>(pointRows->objectAtIndex(i + 1));
        const int32_t n = top->count();
        const int32_t rowIndex = table->rows->count();
        QdRef<QdDocxTableRow> row = QdRef<QdDocxTableRow>::adopt(
            new QdDocxTableRow(pointAt(top, 0), pointAt(top, n - 1), pointAt(bottom, 0), pointAt(bottom, n - 1)));
        row->rowIndex = rowIndex;
        for (int32_t k = 0; k + 1 < n; ++k) {
            QdRef<QdDocxTableCell> cell = QdRef<QdDocxTableCell>::adopt(
                new QdDocxTableCell(pointAt(top, k), pointAt(top, k + 1), pointAt(bottom, k), pointAt(bottom, k + 1)));
            cell->row = row.get();
            cell->rowIndex = rowIndex;
            cell->rowSpan = 1;
            cell->columnIndex = row->cells->count();
            cell->columnSpan = 1;
            row->cells->addObject(cell.get());
            allCells->addObject(cell.get());
        }
        row->table = table;
        table->rows->addObject(row.get());
    }
    return true;
}

// A ruling line found through the corners of two edges stays on one: the
// right or bottom one of a cell, the right one of the right neighbour, the
// bottom one of the cell below.
void giveEachLineOneEdge(const QdArray* rows, const QdArray* allCells) {
    for (QdObject* object : *allCells) {
        QdDocxTableCell* cell = static_cast<QdDocxTableCell*>(object);
        cell->leftBorder->removeSharedLines(cell->rightBorder.get());
        cell->topBorder->removeSharedLines(cell->bottomBorder.get());
    }
    for (QdObject* object : *rows) {
        const QdArray* cells = static_cast<QdDocxTableRow*>(object)->cells.get();
        for (int32_t k = 0; k + 1 < cells->count(); ++k) {
            cellAt(cells, k)->rightBorder->removeSharedLines(cellAt(cells, k + 1)->rightBorder.get());
        }
    }
    for (int32_t i = 0; i + 1 < rows->count(); ++i) {
        const QdArray* cells = static_cast<QdDocxTableRow*>(rows->objectAtIndex(i))->cells.get();
        const QdArray* below = static_cast<QdDocxTableRow*>(rows->objectAtIndex(i + 1))->cells.get();
        for (int32_t k = 0; k < cells->count() && k < below->count(); ++k) {
            cellAt(cells, k)->bottomBorder->removeSharedLines(cellAt(below, k)->bottomBorder.get());
        }
    }
}

// Calls `action` on each line cut from a path among the lines, in their
// order. Clustering merges lines twice, so a merged line's pieces may be
// merged lines themselves: the pieces looked at are the lines cut from
// paths, which know the path that drew them (its colour and width). A
// merged line reached twice is looked into once.
template <class Action>
void forEachCutLine(const QdArray* lines, Action action) {
    if (!lines) return;
    std::unordered_set<const QdDocxTableLine*> visited;
    std::vector<QdDocxTableLine*> pending;
    for (int32_t i = lines->count() - 1; i >= 0; --i)
        pending.push_back(static_cast<QdDocxTableLine*>(lines->objectAtIndex(i)));
    while (!pending.empty()) {
        QdDocxTableLine* line = pending.back();
        pending.pop_back();
        if (!line->hasSubLines()) {
            action(line);
            continue;
        }
        if (!visited.insert(line).second) continue;
        for (int32_t i = line->subLines->count() - 1; i >= 0; --i)
            pending.push_back(static_cast<QdDocxTableLine*>(line->subLines->objectAtIndex(i)));
    }
}

// The lines cut from paths that run along an edge of some cell.
std::unordered_set<const QdObject*> linesAlongCellEdges(const QdArray* allCells) {
    std::unordered_set<const QdObject*> along;
    for (QdObject* object : *allCells) {
        const auto* cell = static_cast<const QdDocxTableCell*>(object);
        for (const QdRef<QdDocxTableBorder>* border :
             {&cell->topBorder, &cell->bottomBorder, &cell->leftBorder, &cell->rightBorder}) {
            if (*border) along.insert((*border)->edgeLines->begin(), (*border)->edgeLines->end());
        }
    }
    return along;
}

// A ruling line along no cell edge draws nothing in the table: the ticks of
// a comb field, lengthened into column boundaries whose cells then merge,
// or a stroke too short for an edge. It is handed back, so that its path
// stays a drawing rather than vanish with the table's ruling paths.
void handBackLinesAlongNoEdge(const QdDocxTableArea* area, const QdArray* allCells) {
    const std::unordered_set<const QdObject*> along = linesAlongCellEdges(allCells);
    for (const QdArray* list : {area->lines.get(), area->shortLines.get()}) {
        forEachCutLine(list, [&](QdDocxTableLine* line) {
            if (!along.contains(line)) line->markUsed();
        });
    }
}

// Builds the nested table of every sub-area and puts each into one cell.
// False once cancelled. The table step validates only the areas it is
// given, so a sub-area is validated here first. A sub-area that fails or
// gives no table has its lines marked used, so that its paths stay
// drawings and its runs page text.
bool addNestedTables(const QdDocxTableArea* area, QdDocxTable* table, const CellLattice& lattice, QdDocxPage* page) {
    QdRef<QdArray> nestedTables = newArray();
    for (QdObject* object : *area->subAreas) {
        QdDocxTableArea* subArea = static_cast<QdDocxTableArea*>(object);
        const bool valid = subArea->pointRows || subArea->isValidTable(*page->cancel);
        QdRef<QdDocxTable> nested = valid ? buildTableFromArea(subArea, page) : QdRef<QdDocxTable>();
        if (isCancelled(page)) return false;
        if (!nested) {
            subArea->markLinesUsed();
            continue;
        }
        nested->parentTable = table;
        nestedTables->addObject(nested.get());
        if (QdDocxTableCell* cell = cellForNestedTable(lattice, nested->box)) {
            cell->nestedTables->addObject(nested.get());
        }
    }
    if (nestedTables->count() > 0) table->nestedTables = nestedTables;
    return true;
}

// Where the letters of a line of text stand, as a share of the font size
// above the baseline: the row a run belongs to is the one its letters are
// drawn in, whatever the font says of its ascent and descent.
constexpr float kLetterBodyShare = 0.35f;

void addRunToCell(QdDocxTableCell* cell, QdDocxRun* run) {
    if (!cell->textRuns) cell->textRuns = newArray();
    cell->textRuns->addObject(run);
}

// The cell of the row whose width holds x, else the nearest one.
QdDocxTableCell* cellAlongRow(const std::vector<QdDocxTableCell*>& cells, float x) {
    QdDocxTableCell* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (QdDocxTableCell* cell : cells) {
        const Span span = horizontalSpan(cell->rect());
        const double distance = std::max({static_cast<double>(span.low) - x, 0.0, static_cast<double>(x) - span.high});
        if (distance < nearestDistance) {
            nearest = cell;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The edges between the cells of a row, left to right.
std::vector<float> innerEdges(const std::vector<QdDocxTableCell*>& cells) {
    std::vector<float> edges;
    for (size_t k = 0; k + 1 < cells.size(); ++k) edges.push_back(horizontalSpan(cells[k]->rect()).high);
    std::sort(edges.begin(), edges.end());
    return edges;
}

float middleX(const QdDocxRun* run) {
    const QdRect frame = run->frame();
    return frame.x + frame.width / 2;
}

// The cells of the row the run's letters are drawn in; null when none is.
const std::vector<QdDocxTableCell*>* rowOfLetters(const CellLattice& lattice, const QdDocxRun* run) {
    const float letters = run->baselineY() - kLetterBodyShare * run->runProperties.size;
    const std::vector<QdDocxTableCell*>* row = std::isfinite(letters) ? lattice.rowHolding(letters) : nullptr;
    return row && !row->empty() ? row : nullptr;
}

// Puts the run, or the pieces it is cut into, into the cells; what the
// cells took joins `placed`.
void placeTextRun(QdDocxTable* table, QdDocxRun* run, const CellLattice& lattice, QdArray* placed) {
    QdDocxTableCell* overlapping = cellOverlappingMost(lattice, run->frame());
    const std::vector<QdDocxTableCell*>* row = overlapping ? rowOfLetters(lattice, run) : nullptr;
    const auto* textRun = dynamic_cast<const QdDocxRunText*>(run);
    const std::vector<QdRef<QdDocxRunText>> pieces =
        row && textRun ? splitRunAtEdges(textRun, innerEdges(*row)) : std::vector<QdRef<QdDocxRunText>>();
    if (pieces.empty()) {
        placed->addObject(run);
        if (row) {
            addRunToCell(cellAlongRow(*row, middleX(run)), run);
        } else if (overlapping) {
            addRunToCell(overlapping, run);
        }
        return;
    }
    for (const QdRef<QdDocxRunText>& piece : pieces) {
        addRunToCell(cellAlongRow(*row, middleX(piece.get())), piece.get());
        placed->addObject(piece.get());
    }
    table->splitRuns->addObject(run);
}

// Each text run goes to the row its letters are drawn in, and within it to
// the cell holding its middle; a run whose words lie in several cells of the
// row is cut into a piece per cell, the pieces taking its place among the
// table's runs. A run drawn in no row goes to the cell holding most of
// its frame, and one that overlaps no cell stays page text.
bool placeTextRuns(QdDocxTable* table, const CellLattice& lattice, const QdDocxPage* page) {
    std::unordered_set<const QdObject*> seen;
    QdRef<QdArray> placed = newArray();
    for (QdObject* object : *table->textRuns) {
        if (isCancelled(page)) return false;
        if (object && seen.insert(object).second)
            placeTextRun(table, static_cast<QdDocxRun*>(object), lattice, placed.get());
    }
    table->textRuns = placed;
    return true;
}

// The cell holding the point, else the one the frame overlaps most.
QdDocxTableCell* cellHoldingMiddle(const CellLattice& lattice, QdRect frame) {
    const float x = frame.x + frame.width / 2, y = frame.y + frame.height / 2;
    QdDocxTableCell* holder = nullptr;
    lattice.forEachCellNear({x, y, 0, 0}, [&](QdDocxTableCell* cell) {
        if (!holder && cellHoldsPoint(cell, x, y)) holder = cell;
    });
    return holder ? holder : cellOverlappingMost(lattice, frame);
}

// How far a picture may reach out of its cell and still be the cell's.
constexpr float kPictureOverhang = 2.0f;

// A word processor keeps a picture anchored in a cell inside the cell: one
// larger than its cell grows the row, and the page with it.
bool pictureFitsCell(const QdDocxTableCell* cell, QdRect frame) {
    const Span cellAcross = horizontalSpan(cell->rect()), cellDown = verticalSpan(cell->rect());
    const Span across = horizontalSpan(frame), down = verticalSpan(frame);
    return across.low >= cellAcross.low - kPictureOverhang && across.high <= cellAcross.high + kPictureOverhang &&
           down.low >= cellDown.low - kPictureOverhang && down.high <= cellDown.high + kPictureOverhang;
}

// Each turned text box goes to the cell holding its middle, else to the one
// its frame overlaps most; so does each picture that fits that cell. A
// picture reaching over several cells (a fill of a drawing whose lines were
// taken for rulings) stays on the page, where it is drawn where it stands.
void placeTurnedTextAndImages(const QdDocxTable* table, const CellLattice& lattice) {
    for (QdObject* item : *table->turnedText) {
        const QdRect frame = turnedTextFrame(static_cast<const QdDocxRunTextBox*>(item));
        if (QdDocxTableCell* cell = cellHoldingMiddle(lattice, frame)) cell->turnedText->addObject(item);
    }
    for (QdObject* item : *table->images) {
        const QdRect frame = static_cast<QdDocxRun*>(item)->frame();
        QdDocxTableCell* cell = cellHoldingMiddle(lattice, frame);
        if (cell && pictureFitsCell(cell, frame)) cell->images->addObject(item);
    }
}

// A filled path larger than 3 points each way that covers the middle of a
// cell may be the cell's shading.
bool isShadingCandidate(const QdDocxRunPath* path) {
    const QdDocxPathInfo* info = path->pathInfo();
    const QdRect box = path->pathFrame;
    return info && info->filled && box.width > 3 && box.height > 3;
}

void addShadingPath(QdDocxTableCell* cell, QdDocxRunPath* path) {
    if (!cell->shadingPaths) cell->shadingPaths = newArray();
    cell->shadingPaths->addObject(path);
}

bool placeShadingPaths(const QdArray* paths, const CellLattice& lattice, const QdDocxPage* page) {
    std::unordered_set<const QdObject*> seen;
    for (QdObject* object : *paths) {
        if (isCancelled(page)) return false;
        if (!object || !seen.insert(object).second) continue;
        QdDocxRunPath* path = static_cast<QdDocxRunPath*>(object);
        if (!isShadingCandidate(path)) continue;
        const QdRect box = path->pathFrame;
        lattice.forEachCellNear(box, [&](QdDocxTableCell* cell) {
            if (rectContainsRect(box, innerRect(cell->rect()))) addShadingPath(cell, path);
        });
    }
    return true;
}

// A drawn rectangle fills the cells it lies on when it covers nearly all of
// each cell whose middle it covers and reaches no further than their ruling
// lines: a row or a cell shaded under the lines.
constexpr float kFilledCellShare = 0.85f;
constexpr float kFillReachOverLines = 3.0f;

// The cells a filled rectangle of the page's drawings paints whole; none
// when it paints a part of a cell or reaches beyond them.
std::vector<QdDocxTableCell*> cellsFilledBy(const QdDocxRunPath* path, const CellLattice& lattice) {
    std::vector<QdDocxTableCell*> cells;
    const QdDocxPathInfo* info = path->pathInfo();
    const bool plainFill = info && (!info->stroked || colorsNearlyEqual(info->strokeRGBA(), info->fillRGBA()));
    if (!plainFill || path->kind != QdDocxRunPath::Rectangle || !isShadingCandidate(path)) return cells;
    const QdRect box = path->pathFrame;
    QdRect reach;
    bool partly = false;
    lattice.forEachCellNear(box, [&](QdDocxTableCell* cell) {
        const QdRect rect = cell->rect();
        if (!rectContainsRect(box, innerRect(rect))) return;
        partly = partly || areaOf(rectIntersection(rect, box)) < kFilledCellShare * areaOf(rect);
        reach = cells.empty() ? rect : rectUnion(reach, rect);
        cells.push_back(cell);
    });
    const QdRect grownReach{reach.x - kFillReachOverLines, reach.y - kFillReachOverLines,
                            reach.width + 2 * kFillReachOverLines, reach.height + 2 * kFillReachOverLines};
    if (partly || cells.empty() || !rectContainsRect(grownReach, box)) cells.clear();
    return cells;
}

// Filled rectangles drawn under the table become the shading of the cells
// they fill and leave the page's drawings, so that the shading moves with
// its rows wherever the table is placed.
bool takeCellFills(QdDocxTable* table, const QdArray* shapes, const CellLattice& lattice, const QdDocxPage* page) {
    for (QdObject* object : *shapes) {
        if (isCancelled(page)) return false;
        auto* path = static_cast<QdDocxRunPath*>(object);
        const std::vector<QdDocxTableCell*> cells = cellsFilledBy(path, lattice);
        if (cells.empty()) continue;
        for (QdDocxTableCell* cell : cells) addShadingPath(cell, path);
        table->cellFills->addObject(path);
    }
    return true;
}

}  // namespace

QdRef<QdDocxTable> buildTableFromArea(QdDocxTableArea* area, QdDocxPage* page) {
    if (!area || isCancelled(page) || !pointRowsFormLattice(area->pointRows.get())) return {};
    QdRef<QdDocxTable> table = QdRef<QdDocxTable>::adopt(new QdDocxTable());
    table->page = page;
    table->zIndex = area->minZ;
    table->firstZIndex = area->minZ;
    table->zSpan = 1;
    table->box = area->box;
    table->minZ = area->minZ;
    table->maxZ = area->maxZ;
    table->contentMinZ = area->contentMinZ;
    table->contentMaxZ = area->contentMaxZ;
    table->textRuns = area->textRuns;
    table->images = area->images;
    table->turnedText = area->turnedText;

    QdRef<QdArray> allCells = newArray();
    if (!makeRowsAndCells(area->pointRows.get(), table.get(), allCells.get(), page)) return {};
    giveEachLineOneEdge(table->rows.get(), allCells.get());
    for (QdObject* cell : *allCells) {
        if (isCancelled(page)) return {};
        static_cast<QdDocxTableCell*>(cell)->resolveBorders();
    }
    handBackLinesAlongNoEdge(area, allCells.get());

    const CellLattice lattice(table->rows.get());
    if (!addNestedTables(area, table.get(), lattice, page)) return {};
    if (!placeTextRuns(table.get(), lattice, page)) return {};
    placeTurnedTextAndImages(table.get(), lattice);
    if (!placeShadingPaths(area->paths.get(), lattice, page)) return {};
    if (!takeCellFills(table.get(), area->overlappingShapes.get(), lattice, page)) return {};
    return table;
}

QdRef<QdArray> collectBorderCandidateLines(const QdArray* lines, bool horizontal, float tolerance) {
    const double minimum = std::max(2.0, std::min(7.1, static_cast<double>(tolerance)));
    QdRef<QdArray> candidates = newArray();
    std::unordered_set<const QdDocxTableLine*> taken;
    forEachCutLine(lines, [&](QdDocxTableLine* line) {
        if (line->length < 0.1f) line->updateLineGeometry();
        if (line->horizontal != horizontal || !(line->length >= minimum)) return;
        if (taken.insert(line).second) candidates->addObject(line);
    });
    return candidates;
}

void QdDocxTableBorder::resolveLines() {
    if (!lines || lines->count() == 0 || !start || !end) return;
    const float tolerance = static_cast<float>(std::max(2.0, (static_cast<double>(length) - 15.1) * 0.6));
    QdRef<QdArray> candidates = collectBorderCandidateLines(lines.get(), horizontal != 0, tolerance);
    QdRef<QdArray> alongEdge = linesAlongEdge(candidates.get(), start->x, start->y, tolerance, end->x, end->y);
    edgeLines = alongEdge ? alongEdge : newArray();

    paths = newArray();
    std::unordered_set<const QdObject*> seenPaths;
    for (QdObject* line : *edgeLines) {
        for (QdObject* path : *static_cast<QdDocxTableLine*>(line)->paths) {
            if (seenPaths.insert(path).second) paths->addObject(path);
        }
    }

    const QdBorderSegment edge{start->x, start->y, end->x, end->y};
    const QdRGBA white{255, 255, 255, 255};
    QdRef<QdArray> styled = newArray();
    for (QdObject* object : *edgeLines) {
        QdDocxTableLine* line = static_cast<QdDocxTableLine*>(object);
        float gap = 0;
        if (borderStyleForLines(line->paths.get(), &gap, edge, white) > 1) styled->addObject(line);
    }
    QdRef<QdArray> thickest = styled->count() > 0 ? keepThickestParallelLines(styled.get()) : QdRef<QdArray>();
    keptLines = thickest ? thickest : newArray();
}
