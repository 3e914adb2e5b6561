/*
 * Holds the rectangles, rows, cells and cell groups of a laid-out table and answers questions
 * about their content. A rectangle takes its position and size from its corner points, and a cell
 * built from corners also makes its four borders from them. Rows and cells look for their first
 * paragraph on demand and keep what they find, with merged cells passing the search on to their
 * group. Copies share content but get border and corner point objects of their own where these are
 * copied.
 */
#include "docx/layout/QdDocxTableCell.h"

#include <unordered_set>

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/model/QdDocxRun.h"
#include "docx/tables/QdDocxTableBorder.h"
#include "docx/tables/QdDocxTablePoint.h"

namespace {

// copy() hands over a new object that the caller owns, so the reference adopts it instead of
// retaining it again. A null point stays null.
QdRef<QdDocxTablePoint> copyOf(const QdRef<QdDocxTablePoint>& point) {
    return point ? QdRef<QdDocxTablePoint>::adopt(point->copy()) : QdRef<QdDocxTablePoint>();
}

QdRef<QdDocxTableBorder> copyOf(const QdRef<QdDocxTableBorder>& border) {
    return border ? QdRef<QdDocxTableBorder>::adopt(border->copy()) : QdRef<QdDocxTableBorder>();
}

// Both row constructors start from these values. The height rule is set after reset(), so the
// reset cannot overwrite it.
QdDocxRowProperties defaultRowProperties() {
    QdDocxRowProperties properties;
    properties.reset();
    properties.heightRule = 2;
    return properties;
}

}  // namespace

QdDocxTableRect::QdDocxTableRect(QdDocxTablePoint* topLeftPoint, QdDocxTablePoint* topRightPoint,
                                 QdDocxTablePoint* bottomLeftPoint, QdDocxTablePoint* bottomRightPoint)
    : topLeft(QdRef<QdDocxTablePoint>::retain(topLeftPoint)),
      topRight(QdRef<QdDocxTablePoint>::retain(topRightPoint)),
      bottomLeft(QdRef<QdDocxTablePoint>::retain(bottomLeftPoint)),
      bottomRight(QdRef<QdDocxTablePoint>::retain(bottomRightPoint)) {
    // The size comes from three corners; the bottom right one is kept but not measured. Corners at
    // (10,20), (110,20) and (10,50) give width 100 and height 30. Nothing is normalised, so
    // swapped corners give negative sizes, and these three points must not be null.
    x = topLeft->x;
    y = topLeft->y;
    width = topRight->x - topLeft->x;
    height = bottomLeft->y - topLeft->y;
}

QdDocxTableRect::~QdDocxTableRect() = default;

QdDocxTableRect* QdDocxTableRect::copy() const {
    auto* rect = new QdDocxTableRect();
    rect->x = x;
    rect->y = y;
    rect->width = width;
    rect->height = height;
    rect->topLeft = copyOf(topLeft);
    rect->topRight = copyOf(topRight);
    rect->bottomLeft = copyOf(bottomLeft);
    rect->bottomRight = copyOf(bottomRight);
    return rect;
}

const char* QdDocxTableRect::className() const {
    return "QdDocxTableRect";
}

QdDocxTableRow::QdDocxTableRow() : rowProperties(defaultRowProperties()) {}

QdDocxTableRow::QdDocxTableRow(QdDocxTablePoint* topLeftPoint, QdDocxTablePoint* topRightPoint,
                               QdDocxTablePoint* bottomLeftPoint, QdDocxTablePoint* bottomRightPoint)
    : QdDocxTableRect(topLeftPoint, topRightPoint, bottomLeftPoint, bottomRightPoint),
      rowProperties(defaultRowProperties()) {}

QdDocxTableRow::~QdDocxTableRow() = default;

// The new row refers to the same cells, which still point to their own row. The found paragraph is
// not carried over, so the copy searches for it again.
QdDocxTableRow* QdDocxTableRow::copy() const {
    auto* row = new QdDocxTableRow();
    row->rowProperties = rowProperties;
    row->cells = cells;
    row->table = table;
    row->rowIndex = rowIndex;
    return row;
}

const char* QdDocxTableRow::className() const {
    return "QdDocxTableRow";
}

// Asks the cells in array order and keeps the first hit. A miss is not stored, so a row without
// paragraphs is searched again on the next call, while a hit stays even if the cells change later.
QdDocxParagraph* QdDocxTableRow::firstParagraph() {
    if (cachedFirstParagraph) return cachedFirstParagraph.get();
    for (QdObject* cell : *cells) {
        if (QdDocxParagraph* paragraph = static_cast<QdDocxTableCell*>(cell)->firstParagraph()) {
            cachedFirstParagraph = QdRef<QdDocxParagraph>::retain(paragraph);
            return paragraph;
        }
    }
    return nullptr;
}

// Finds the nearest group with at least one section, looking left before right. In a row of four
// cells, position 2 tries 1, 0 and then 3. The cell's own entry is skipped, and null means that no
// other entry qualifies.
QdDocxTableCellGroup* QdDocxTableRow::neighbourGroupWithContent(const QdDocxTableCell* cell) const {
    auto groupWithContent = [&](int32_t index) -> QdDocxTableCellGroup* {
        QdDocxTableCellGroup* group = static_cast<QdDocxTableCell*>(cells->objectAtIndex(index))->group;
        return group && group->sections && group->sections->count() > 0 ? group : nullptr;
    };
    const int32_t count = cells->count();
    const int32_t position = cells->indexOfObject(cell);
    // A cell that is not in this row has no neighbours here, so the first suitable group from the
    // left is taken.
    if (position < 0) {
        for (int32_t i = 0; i < count; ++i) {
            if (QdDocxTableCellGroup* group = groupWithContent(i)) return group;
        }
        return nullptr;
    }
    for (int32_t i = position - 1; i >= 0; --i) {
        if (QdDocxTableCellGroup* group = groupWithContent(i)) return group;
    }
    for (int32_t i = position + 1; i < count; ++i) {
        if (QdDocxTableCellGroup* group = groupWithContent(i)) return group;
    }
    return nullptr;
}

QdDocxTableCell::QdDocxTableCell() = default;

QdDocxTableCell::QdDocxTableCell(QdDocxTablePoint* topLeftPoint, QdDocxTablePoint* topRightPoint,
                                 QdDocxTablePoint* bottomLeftPoint, QdDocxTablePoint* bottomRightPoint)
    : QdDocxTableRect(topLeftPoint, topRightPoint, bottomLeftPoint, bottomRightPoint),
      shadingPaths(newArray()),
      topBorder(QdRef<QdDocxTableBorder>::adopt(new QdDocxTableBorder(topLeftPoint, topRightPoint, true))),
      bottomBorder(QdRef<QdDocxTableBorder>::adopt(new QdDocxTableBorder(bottomLeftPoint, bottomRightPoint, true))),
      leftBorder(QdRef<QdDocxTableBorder>::adopt(new QdDocxTableBorder(topLeftPoint, bottomLeftPoint, false))),
      rightBorder(QdRef<QdDocxTableBorder>::adopt(new QdDocxTableBorder(topRightPoint, bottomRightPoint, false))) {}

QdDocxTableCell::~QdDocxTableCell() = default;

// Text runs, pictures, sections and nested tables stay shared with the source, so a change inside
// a shared array shows in both cells. The borders become separate objects.
QdDocxTableCell* QdDocxTableCell::copy() const {
    auto* cell = new QdDocxTableCell();
    cell->cellProperties = cellProperties;
    cell->textRuns = textRuns;
    cell->turnedText = turnedText;
    cell->images = images;
    cell->pictureParagraph = pictureParagraph;
    cell->sections = sections;
    cell->shadingPaths = shadingPaths;
    cell->nestedTables = nestedTables;
    cell->cachedFirstParagraph = cachedFirstParagraph;
    cell->row = row;
    cell->group = group;
    cell->columnIndex = columnIndex;
    cell->columnSpan = columnSpan;
    cell->rowIndex = rowIndex;
    cell->rowSpan = rowSpan;
    cell->topBorder = copyOf(topBorder);
    cell->bottomBorder = copyOf(bottomBorder);
    cell->leftBorder = copyOf(leftBorder);
    cell->rightBorder = copyOf(rightBorder);
    return cell;
}

const char* QdDocxTableCell::className() const {
    return "QdDocxTableCell";
}

// The result is true even when the run is null or already present, so it does not tell whether
// anything was added.
bool QdDocxTableCell::addTextRun(QdDocxRun* run) {
    if (!textRuns) textRuns = newArray();
    if (run && !textRuns->containsObject(run)) textRuns->addObject(run);
    return true;
}

// Gathers the paths in the order top, left, bottom, right, each once by object identity. A path on
// both the top and left borders appears once, at its top position. Borders can be null in a cell
// made by the default constructor.
QdRef<QdArray> QdDocxTableCell::borderPaths() const {
    QdRef<QdArray> paths = newArray();
    std::unordered_set<const QdObject*> seen;
    for (const QdRef<QdDocxTableBorder>* border : {&topBorder, &leftBorder, &bottomBorder, &rightBorder}) {
        if (!*border) continue;
        for (QdObject* path : *(*border)->paths) {
            if (seen.insert(path).second) paths->addObject(path);
        }
    }
    return paths;
}

void QdDocxTableCell::resolveBorders() {
    for (const QdRef<QdDocxTableBorder>* border : {&topBorder, &bottomBorder, &leftBorder, &rightBorder}) {
        if (*border) (*border)->resolveLines();
    }
}

// Climbs from group to group until one has a stored paragraph, has no group or is its own group.
// The result is stored there, so cells merged into one group share it. The chain of groups must
// end, or the loop would not.
QdDocxParagraph* QdDocxTableCell::firstParagraph() {
    QdDocxTableCell* holder = this;
    while (true) {
        if (holder->cachedFirstParagraph) return holder->cachedFirstParagraph.get();
        if (!holder->group || holder->group == holder) break;
        holder = holder->group;
    }
    if (!holder->sections) return nullptr;
    for (QdObject* section : *holder->sections) {
        if (QdDocxParagraph* paragraph = static_cast<QdDocxPageSection*>(section)->firstParagraph(false)) {
            holder->cachedFirstParagraph = QdRef<QdDocxParagraph>::retain(paragraph);
            return paragraph;
        }
    }
    return nullptr;
}

QdDocxTableCellGroup* QdDocxTableCellGroup::copy() const {
    auto* group = new QdDocxTableCellGroup();
    group->block = block;
    return group;
}

const char* QdDocxTableCellGroup::className() const {
    return "QdDocxTableCellGroup";
}
