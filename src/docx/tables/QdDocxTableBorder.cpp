/*
 * Models one cell edge as the stretch between two crossing points plus the ruling lines that both
 * points share. Position and thickness across the edge come from those lines, while the extent
 * along it comes from the points. The geometry is therefore recomputed whenever the line list
 * changes.
 */
#include "docx/tables/QdDocxTableBorder.h"

#include <algorithm>
#include <cmath>

#include "docx/tables/QdDocxTableEdgeLines.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"

QdDocxTableBorder::QdDocxTableBorder(QdDocxTablePoint* startPoint, QdDocxTablePoint* endPoint, bool isHorizontal)
    : horizontal(isHorizontal ? 1 : 0),
      start(QdRef<QdDocxTablePoint>::retain(startPoint)),
      end(QdRef<QdDocxTablePoint>::retain(endPoint)) {
    if (start && end && start->lines && end->lines) {
        // A line that starts more than a point before the edge across it
        // belongs to the neighbouring edge.
        const float across = isHorizontal ? std::min(start->y, end->y) : std::min(start->x, end->x);
        // Only a line listed by both points spans the edge. With the edge at y 100, a horizontal
        // line whose smaller y is 99.5 is taken and one at 98.5 is left out.
        for (QdObject* item : *start->lines) {
            auto* line = static_cast<QdDocxTableLine*>(item);
            if (line->horizontal != isHorizontal || !end->lines->containsObject(line)) continue;
            const float lineAcross = isHorizontal ? line->minY() : line->minX();
            if (lineAcross > across - 1 && !lines->containsObject(line)) lines->addObject(line);
        }
    }
    updateGeometry();
}

QdDocxTableBorder* QdDocxTableBorder::copy() const {
    auto* border = new QdDocxTableBorder();
    border->horizontal = horizontal;
    border->length = length;
    border->start = start;
    border->end = end;
    border->box = box;
    border->lines = lines;
    border->edgeLines = edgeLines;
    border->keptLines = keptLines;
    border->paths = paths;
    return border;
}

const char* QdDocxTableBorder::className() const {
    return "QdDocxTableBorder";
}

void QdDocxTableBorder::updateGeometry() {
    QdRect union_;
    for (QdObject* item : *lines) {
        const QdRect& rect = static_cast<const QdDocxTableLine*>(item)->thicknessRect;
        union_ = union_.width > 0 ? rectUnion(union_, rect) : rect;
    }
    box = union_;
    // Without both points the box stays the plain union of the line rectangles and the length
    // keeps its earlier value.
    if (!start || !end) return;
    // Points at x 50 and 120 give length 70 and a box from 50, 70 wide, even if the lines run on
    // past them; y and height stay as the lines set them.
    if (horizontal) {
        length = std::fabs(end->x - start->x);
        box.x = std::min(start->x, end->x);
        box.width = length;
    } else {
        length = std::fabs(end->y - start->y);
        box.y = std::min(start->y, end->y);
        box.height = length;
    }
}

void QdDocxTableBorder::removeSharedLines(const QdDocxTableBorder* other) {
    if (other && other->lines->count() > 0) {
        // Builds a new list instead of removing in place, because a copy of this border may share
        // the old one and must keep its lines.
        QdRef<QdArray> kept = newArray();
        for (QdObject* line : *lines) {
            if (!other->lines->containsObject(line)) kept->addObject(line);
        }
        lines = kept;
    }
    updateGeometry();
}

int32_t QdDocxTableBorder::borderStyle() const {
    return borderEntry().style;
}
