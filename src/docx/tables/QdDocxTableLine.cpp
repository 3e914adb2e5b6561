/*
 * Derives the geometry of ruling lines and answers questions about the paths behind them. The ends
 * must be set before updateLineGeometry runs. A merged line without an owner path takes its
 * rectangle from its sub-lines, so theirs must be up to date first. The stroke and fill tests and
 * markUsed also look into the sub-lines.
 */
#include "docx/tables/QdDocxTableLine.h"

#include <algorithm>

#include "docx/model/QdDocxPathInfo.h"
#include "docx/model/QdDocxRunPath.h"

namespace {

QdDocxPathInfo* ownerInfo(const QdDocxTableLine* line) {
    return line->ownerPath ? line->ownerPath->pathInfo() : nullptr;
}

// A filled bar is as thin as its ruling line looks; a stroke is as wide as
// its pen.
float thicknessOf(const QdDocxPathInfo* info) {
    if (!info) return 0;
    // A path that is both filled and stroked does not stop here and takes its pen width.
    if (info->filled && !info->stroked) return 0.1f;
    return info->lineWidth;
}

}  // namespace

QdDocxTableLine* QdDocxTableLine::copy() const {
    auto* line = new QdDocxTableLine();
    // The copy holds the same list objects, so adding a path or sub-line through one line shows in
    // the other.
    line->subLines = subLines;
    line->ownerPath = ownerPath;
    line->paths = paths;
    line->used = used;
    line->horizontal = horizontal;
    line->x1 = x1;
    line->y1 = y1;
    line->x2 = x2;
    line->y2 = y2;
    line->length = length;
    line->thicknessRect = thicknessRect;
    return line;
}

const char* QdDocxTableLine::className() const {
    return "QdDocxTableLine";
}

void QdDocxTableLine::updateLineGeometry() {
    const float dx = maxX() - minX();
    const float dy = maxY() - minY();
    // Equal extents count as horizontal, so a line at exactly 45 degrees does too.
    horizontal = dy <= dx;
    length = dy > dx ? dy : dx;
    if (ownerPath) {
        const float t = thicknessOf(ownerInfo(this));
        // The thickness is spread evenly on both sides of the line: from (10, 50) to (110, 50)
        // with a pen of 2, the rectangle starts at (10, 49) and is 100 wide and 2 high.
        thicknessRect =
            horizontal ? QdRect{minX(), minY() - t / 2, length, t} : QdRect{minX() - t / 2, minY(), t, length};
        return;
    }
    QdRect box;
    for (QdObject* item : *subLines) {
        const QdRect& rect = static_cast<const QdDocxTableLine*>(item)->thicknessRect;
        // A width of 0 marks a box that has taken in nothing yet; joining it with a rectangle
        // would pull the origin in.
        box = box.width == 0 ? rect : rectUnion(box, rect);
    }
    thicknessRect = box;
}

void QdDocxTableLine::addPaths(const QdArray* runs) {
    if (!runs) return;
    if (!paths) paths = newArray();
    for (QdObject* run : *runs) {
        if (run && !paths->containsObject(run)) paths->addObject(run);
    }
}

void QdDocxTableLine::markUsed() {
    used = true;
    for (QdObject* item : *subLines) {
        // A line listed among its own sub-lines would otherwise call itself without end.
        if (item != this) static_cast<QdDocxTableLine*>(item)->markUsed();
    }
}

bool QdDocxTableLine::isFromStrokedPath() const {
    if (const QdDocxPathInfo* info = ownerInfo(this); info && info->stroked) return true;
    for (QdObject* item : *subLines) {
        const QdDocxPathInfo* info = ownerInfo(static_cast<const QdDocxTableLine*>(item));
        if (info && info->stroked) return true;
    }
    return false;
}

bool QdDocxTableLine::isFromFilledPath() const {
    if (const QdDocxPathInfo* info = ownerInfo(this); info && info->filled) return true;
    for (QdObject* item : *subLines) {
        const QdDocxPathInfo* info = ownerInfo(static_cast<const QdDocxTableLine*>(item));
        if (info && info->filled) return true;
    }
    return false;
}

QdRect boundingBoxOfLines(const QdArray* lines) {
    if (!lines || lines->count() == 0) return {};
    const auto* first = static_cast<const QdDocxTableLine*>(lines->objectAtIndex(0));
    float left = first->minX(), right = first->maxX(), top = first->minY(), bottom = first->maxY();
    auto take = [&](const QdDocxTableLine* line) {
        left = std::min(left, line->minX());
        right = std::max(right, line->maxX());
        top = std::min(top, line->minY());
        bottom = std::max(bottom, line->maxY());
    };
    for (QdObject* item : *lines) {
        const auto* line = static_cast<const QdDocxTableLine*>(item);
        if (!line->hasSubLines()) {
            take(line);
            continue;
        }
        for (QdObject* sub : *line->subLines) take(static_cast<const QdDocxTableLine*>(sub));
    }
    return {left, top, right - left, bottom - top};
}
