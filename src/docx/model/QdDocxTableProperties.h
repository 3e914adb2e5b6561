// The property records of tables, rows and cells, copied by value, with
// their makers and their w:tblPr, w:trPr and w:tcPr writers.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxBorders.h"

class QdXMLFileWriter;

// Shading of a table or cell.
struct QdDocxShading {
    // Not read by the writers.
    int32_t opacity = 255;
    QdRGBA fill{0, 0, 0, 255};
    QdRGBA patternColor{0, 0, 0, 255};
    // Index into shadingPatternName; 0: no shading.
    int32_t pattern = 0;
};

// A length with its widthTypeName code.
struct QdDocxWidth {
    float width = 0;
    int32_t type = 2;
};

struct QdDocxTableProperties {
    // Everything 0 and empty, the borders cleared.
    void clear();

    // Distance of a floating table from the text, points.
    float leftFromText = 0, rightFromText = 0, topFromText = 0, bottomFromText = 0;
    // frameAnchorName codes.
    int32_t verticalAnchor = 2;
    int32_t horizontalAnchor = 2;
    // Floating position, points.
    float positionX = 0, positionY = 0;
    // Not written.
    char verticalPositionText[32] = "NULL";
    char horizontalPositionText[32] = "NULL";
    int32_t reservedValue = 0;
    char styleId[32] = "TableGrid";
    float width = 0;
    int32_t widthType = 1;
    // alignmentName code.
    int32_t alignment = 0;
    float indent = 0;
    int32_t indentType = 2;
    // Entries 0 to 5 are written; 6 and 7 are the reference of cell diagonals.
    QdDocxBorders borders = makeTableBorders();
    char caption[1024] = {};
    QdDocxShading shading;
    // Top, left, bottom, right.
    QdDocxWidth cellMargins[4];
    float cellSpacing = 0;
    int32_t cellSpacingType = 2;
    // tableLayoutName code.
    int32_t layout = 0;
    uint8_t lookFirstColumn = 0, lookLastColumn = 0, lookFirstRow = 0, lookLastRow = 0, lookNoHBand = 0,
            lookNoVBand = 0;
    char lookValue[34] = "01E0";
    // Written when greater than 0.
    int32_t columnBandSize = 0;
    int32_t rowBandSize = 0;
    // The grid, read by writeCellProperties.
    int32_t rowCount = 0;
    int32_t columnCount = 0;
};

// Both anchors "page", style "TableGrid", automatic width, dxa indent and
// margins, single 1-point borders, look "01E0".
QdDocxTableProperties makeDefaultTableProperties();

struct QdDocxRowProperties {
    // Everything 0, the four borders as QdDocxBorders::clear leaves them.
    void reset();

    uint8_t cantSplit = 0;
    uint8_t hidden = 0;
    // alignmentName code.
    int32_t alignment = 0;
    float cellSpacing = 0;
    int32_t cellSpacingType = 0;
    uint8_t isHeader = 0;
    // heightRuleName code.
    int32_t heightRule = 0;
    float height = 0;
    // The table's own bookkeeping; not written.
    QdDocxBorder borders[4];
};

struct QdDocxCellProperties {
    // Everything 0, the borders cleared.
    void clear();

    // Written when greater than 0.
    int32_t gridSpan = 0;
    uint8_t hideMark = 0;
    uint8_t noWrap = 0;
    uint8_t fitText = 0;
    QdDocxShading shading;
    // Top, left, bottom, right.
    QdDocxWidth margins[4];
    QdDocxBorders borders = makeCellBorders();
    float width = 0;
    int32_t widthType = 1;
    // verticalAlignmentName code.
    int32_t verticalAlign = 0;
    // mergeStateName code; 3 is written without a value.
    int32_t verticalMerge = 0;
    // How the cell's lines run: 0 across, as usual (not written), 1 down
    // the cell ("tbRl"), 2 up it ("btLr").
    int32_t textDirection = 0;
};

QdDocxCellProperties makeDefaultCellProperties();

void writeTableProperties(QdXMLFileWriter* writer, const QdDocxTableProperties& table);
void writeRowProperties(QdXMLFileWriter* writer, const QdDocxRowProperties& row);
// The cell's borders are written only where they differ from the table's
// border on that side (outer or inside by the cell's place in the grid).
void writeCellProperties(QdXMLFileWriter* writer, const QdDocxTableProperties& table, const QdDocxCellProperties& cell,
                         int32_t firstColumn, int32_t columnSpan, int32_t firstRow, int32_t rowSpan);
