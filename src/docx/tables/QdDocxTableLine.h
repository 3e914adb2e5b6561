// QdDocxTableLine: one straight ruling line cut from a path run, or a merged
// line that stands for several pieces of one ruling line. Lines that end up
// in no table are marked used and their paths stay drawings on the page.
#pragma once

#include "docx/model/QdDocxNewArray.h"
#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdDocxRunPath;

class QdDocxTableLine : public QdObject {
public:
    QdDocxTableLine() = default;

    // Same ends, flags, length and rectangle; shares the owner path and the
    // lists.
    QdDocxTableLine* copy() const override;
    const char* className() const override;

    // Orientation, length and thickness rectangle from the ends and the
    // owner path, or from the sub-lines when there is no owner path.
    void updateLineGeometry();
    // Appends every path of the list not yet in `paths` (identity).
    void addPaths(const QdArray* runs);
    // Sets `used` here and, at every depth, on the sub-lines.
    void markUsed();
    // The owner path, or the owner path of a direct sub-line, is stroked
    // (filled).
    bool isFromStrokedPath() const;
    bool isFromFilledPath() const;

    float minX() const { return x1 < x2 ? x1 : x2; }
    float maxX() const { return x1 < x2 ? x2 : x1; }
    float minY() const { return y1 < y2 ? y1 : y2; }
    float maxY() const { return y1 < y2 ? y2 : y1; }
    bool hasSubLines() const { return subLines->count() > 0; }

    // QdDocxTableLine: for a merged line, the lines merged into it.
    QdRef<QdArray> subLines = newArray();
    // The path run the line was cut from; null for merged lines.
    QdRef<QdDocxRunPath> ownerPath;
    // QdDocxRunPath: every path this line stands for.
    QdRef<QdArray> paths = newArray();
    // Not part of a table: handed back to the page.
    bool used = false;
    bool horizontal = false;
    // Ends in the order of the path, page points.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The larger of the two extents.
    float length = 0;
    // What the line covers with its thickness.
    QdRect thicknessRect;

protected:
    ~QdDocxTableLine() override = default;
};

// The box of the lines' end points (of their sub-lines' ends where they
// have sub-lines); thickness not included. Zero for an empty list.
QdRect boundingBoxOfLines(const QdArray* lines);
