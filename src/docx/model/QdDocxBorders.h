// QdDocxBorder and QdDocxBorders: the border entries shared by page, table,
// row and cell properties, their makers and their WordprocessingML writer.
#pragma once

#include <cstdint>

#include "docx/model/QdRGBA.h"

class QdXMLFileWriter;

struct QdDocxBorder {
    // Index into borderStyleName: 0 "none", 1 "nil", 2 "single", ...
    int32_t style = 0;
    // Points.
    float width = 0;
    QdRGBA color;
    uint8_t shadow = 0;
    // Points.
    float space = 0;
};

// Entries in the order top, left, bottom, right, insideH, insideV, tl2br,
// tr2bl: page borders use the first four, tables the first six, cells all.
struct QdDocxBorders {
    enum Side : int32_t { Top, Left, Bottom, Right, InsideH, InsideV, TopLeftToBottomRight, TopRightToBottomLeft };
    static constexpr int32_t count = 8;

    // Every entry: style 0, width 8.0, colour 0,0,0,0, no shadow, space 0.
    void clear();

    QdDocxBorder entries[count];
};

// Style 0, width 0, opaque black, for every entry.
QdDocxBorders makeEmptyBorders();
// Single 1-point black lines for entries 0 to 5; none for the diagonals.
QdDocxBorders makeTableBorders();
// Single 1-point black lines for entries 0 to 3; none for the others.
QdDocxBorders makeCellBorders();

// One border element of the WordprocessingML namespace named `name`.
void writeBorder(QdXMLFileWriter* writer, const char* name, const QdDocxBorder& border);
