// QdDocxTableBorder: one edge of a table cell, between two crossing points,
// with the ruling lines that run along it.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxBorders.h"
#include "docx/model/QdDocxNewArray.h"
#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"

class QdDocxTablePoint;

class QdDocxTableBorder : public QdObject {
public:
    // Takes the lines of the orientation that pass through both points and
    // do not lie more than a point before them across the edge.
    QdDocxTableBorder(QdDocxTablePoint* start, QdDocxTablePoint* end, bool horizontal);

    // Shares the lists and the points; copies orientation, length and box.
    QdDocxTableBorder* copy() const override;
    const char* className() const override;

    // Box from the lines' thickness, extent along the edge from the points.
    void updateGeometry();
    // Drops the lines the other border holds too, then updateGeometry.
    void removeSharedLines(const QdDocxTableBorder* other);
    // Fills edgeLines, paths and keptLines from lines.
    void resolveLines();
    // The border-style index of the edge's border entry.
    int32_t borderStyle() const;
    // The border entry the cell writes for this edge: nil without lines,
    // else the kept lines' style, darkest colour and stroke width; without
    // kept lines, a white line where the ruling is white (a white stroke,
    // or a white gap between the filled boxes of two cells), else nil.
    QdDocxBorder borderEntry() const;
    // The darkest stroke (else thin-fill) colour of the kept lines, 0..255.
    QdRGBA color() const;
    // The widest stroke among the kept lines' paths of about that colour.
    float strokeWidthForColor(const QdRGBA& color) const;

    uint8_t horizontal = 0;
    float length = 0;
    // Left to right or top to bottom.
    QdRef<QdDocxTablePoint> start, end;
    QdRect box;
    // QdDocxTableLine through both points.
    QdRef<QdArray> lines = newArray();
    // The lines that run along the edge, the paths that drew them and the
    // thickest line at each position among those that draw a border.
    QdRef<QdArray> edgeLines = newArray();
    QdRef<QdArray> keptLines = newArray();
    QdRef<QdArray> paths = newArray();

protected:
    QdDocxTableBorder() = default;
    ~QdDocxTableBorder() override = default;
};
