/*
 * Builds the default border sets and writes one border as an XML element. The table and cell sets
 * start empty and get lines on their leading entries, so entry order decides which sides are
 * drawn.
 */
#include "docx/model/QdDocxBorders.h"

#include <algorithm>
#include <cmath>

#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriting.h"

namespace {

// At most QdDocxBorders::count, as the index is not checked.
QdDocxBorders bordersWithLines(int32_t linedEntries) {
    QdDocxBorders borders = makeEmptyBorders();
    for (int32_t i = 0; i < linedEntries; ++i) {
        borders.entries[i].style = 2;
        borders.entries[i].width = 1.0f;
    }
    return borders;
}

}  // namespace

void QdDocxBorders::clear() {
    for (QdDocxBorder& entry : entries) entry = QdDocxBorder{0, 8.0f, QdRGBA{0, 0, 0, 0}, 0, 0};
}

QdDocxBorders makeEmptyBorders() {
    QdDocxBorders borders;
    for (QdDocxBorder& entry : borders.entries) entry = QdDocxBorder{0, 0, QdRGBA{0, 0, 0, 255}, 0, 0};
    return borders;
}

QdDocxBorders makeTableBorders() {
    return bordersWithLines(6);
}

QdDocxBorders makeCellBorders() {
    return bordersWithLines(4);
}

void writeBorder(QdXMLFileWriter* writer, const char* name, const QdDocxBorder& border) {
    startWordElement(writer, name);
    writeWordAttribute(writer, "val", borderStyleName(border.style));
    // Eighths of a point, in quarter-point steps: a width of 1.1 becomes 1.0, written as 8.
    writeWordNumber(writer, "sz", std::round(border.width * 4.0) * 0.25 * 8.0);
    // WordprocessingML allows at most 31 points here.
    writeWordNumber(writer, "space", std::round(std::min(static_cast<double>(border.space), 31.0) * 4.0) * 0.25);
    writeWordAttribute(writer, "color", rgbHexText(border.color).data());
    if (border.shadow) writeWordAttribute(writer, "shadow", "true");
    writer->writeEndElement();
}
