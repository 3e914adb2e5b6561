// QdDocxTableArea: connected, merged ruling lines that may form one table,
// with what the table step attaches to it (overlapping shapes, text runs,
// images) and what validation finds (crossing points and their rows).
#pragma once

#include <cstdint>

#include "docx/model/QdDocxNewArray.h"
#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdDocxRun;

class QdDocxTableArea : public QdObject {
public:
    QdDocxTableArea() = default;
    // An area of the lines: box, a copy of the list, their distinct paths
    // and the drawing-order range of those paths.
    explicit QdDocxTableArea(const QdArray* lines);

    // Shares every list but the crossing points; same box and z ranges.
    QdDocxTableArea* copy() const override;
    const char* className() const override;

    // Marks every line, short line and, at every depth, sub-area's lines
    // used.
    void markLinesUsed();
    // Each run once; widen the content range.
    bool addTextRun(QdDocxRun* run);
    bool addImage(QdDocxRun* run);
    // Moves the short lines out, finds the crossing points and their rows
    // and decides whether the lines can be a table. False once cancelled.
    bool isValidTable(const QdCancelHandle& cancel);
    // A check box, a small closed shape or a bent path among the area's.
    bool containsShapes() const;
    // A pie or a bar chart rather than a table.
    bool looksLikeGraphic() const;
    // Sets and returns `crossingPoints`, each point with its lines; null
    // when cancelled.
    QdArray* computeCrossingPoints(const QdCancelHandle& cancel);

    // Clustering keeps no area of fewer lines: a box or a cross is no table.
    static constexpr int32_t kFewestLines = 5;

    // QdDocxTableArea whose boxes lie inside this one.
    QdRef<QdArray> subAreas = newArray();
    // QdDocxRunPath: the distinct paths of the lines, first appearance first.
    QdRef<QdArray> paths = newArray();
    QdRef<QdArray> textRuns = newArray();
    QdRef<QdArray> images = newArray();
    // QdDocxRunTextBox: text turned a quarter turn, or set in vertical
    // writing, that lies in the area.
    QdRef<QdArray> turnedText = newArray();
    // QdDocxTableLine: the merged lines; validation moves the short ones out.
    QdRef<QdArray> lines = newArray();
    QdRef<QdArray> shortLines = newArray();
    // QdDocxTablePoint, or null before validation reaches it.
    QdRef<QdArray> crossingPoints;
    // QdDocxRunPath: opaque paths of the page that overlap the area.
    QdRef<QdArray> overlappingShapes = newArray();
    // QdArray of QdDocxTablePoint, top row first, each row by x; null before
    // validation reaches it.
    QdRef<QdArray> pointRows;
    QdRect box;
    int32_t minZ = 0, maxZ = 0;
    int32_t contentMinZ = 0, contentMaxZ = 0;
    int32_t firstImageMinZ = 0, firstImageMaxZ = 0;

protected:
    ~QdDocxTableArea() override = default;
};

// The first row of points sorted by y: the first point and every later one
// within 3.1 of its y; null for an empty list.
QdRef<QdArray> groupPointsIntoRows(const QdArray* sortedPoints);
// The rows of the points: sorted by y, each row the first remaining point
// and every later one within 3.1 of its y (groupPointsIntoRows), sorted by
// x; top row first.
QdRef<QdArray> sortPointsIntoRows(const QdArray* points);
// Every row holds as many points as the first; no once cancelled, so that a
// cancelled area never passes with ragged rows.
bool pointRowsAreEven(const QdArray* rows, const QdCancelHandle& cancel);
// One group of candidate areas that overlap one another (boxes grown by
// 5.1), starting with the first area.
QdRef<QdArray> groupOverlappingAreas(const QdArray* areas);
// The first area of the list whose box overlaps the area's box grown by the
// margin (the two boxes cover more than the box round both), or null.
QdDocxTableArea* findOverlappingArea(const QdDocxTableArea* area, float margin, const QdArray* areas);
