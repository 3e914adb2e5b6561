// QdDocxTablePoint: a crossing point of ruling lines, with the lines that
// pass through it.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdDocxTablePoint : public QdObject {
public:
    // Bits of `flags`.
    enum Flag : uint8_t { SegmentEnd = 1, Crossing = 2, GridCompletion = 4 };

    QdDocxTablePoint() = default;
    QdDocxTablePoint(uint8_t flags, float x, float y) : flags(flags), x(x), y(y) {}

    // Same flags and position; shares the lines.
    QdDocxTablePoint* copy() const override;
    const char* className() const override;

    uint8_t flags = 0;
    float x = 0, y = 0;
    // QdDocxTableLine through the point; null until the area sets it.
    QdRef<QdArray> lines;

protected:
    ~QdDocxTablePoint() override = default;
};

// The crossing points of the lines (QdDocxTablePoint, without lines), or
// null for an empty list, a cancel, or lines with more crossings or grid
// positions than any table has (TsScanLine's limits).
QdRef<QdArray> computeIntersectionPoints(const QdArray* lines, const QdCancelHandle& cancel);
// The lines on which the point lies within 15.1, in list order.
QdRef<QdArray> linesThroughPoint(const QdArray* lines, float x, float y);
