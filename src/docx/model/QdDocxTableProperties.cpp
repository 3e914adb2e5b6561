/*
 * Turns table, row and cell records into w:tblPr, w:trPr and w:tcPr, and gives those records their
 * cleared and default states. A type or pattern of 0 mostly stands for "not set" and makes the
 * writers leave the element out, which is what the clearing methods rely on. Cell borders are not
 * written as they stand: each outer side is compared with the table border that applies at the
 * cell's place, and only differences go out. writeCellProperties therefore needs the record of the
 * table the cell belongs to, with its row and column counts filled in. The order of calls inside
 * the table and cell writers is the order of the elements in the file.
 */
#include "docx/model/QdDocxTableProperties.h"

#include <cmath>
#include <cstring>
#include <string>

#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriting.h"

namespace {

// Taking the field as an array lets the compiler supply its size, so the read stops at the end of
// a field with no terminating zero. A plain pointer would not compile here.
template <size_t N>
std::string recordText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// An element with w:type and w:w of a width in points.
void writeWidthElement(QdXMLFileWriter* writer, const char* name, int32_t type, float width) {
    startWordElement(writer, name);
    writeWordAttribute(writer, "type", widthTypeName(type));
    // Twips are twentieths of a point: a width of 36 points becomes 720.
    writeWordNumber(writer, "w", twips(width));
    writer->writeEndElement();
}

void writeMargins(QdXMLFileWriter* writer, const char* name, const QdDocxWidth (&margins)[4]) {
    startWordElement(writer, name);
    // The names must match the order of the array: entry 0 is top, 1 left, 2 bottom, 3 right.
    const char* const sides[] = {"top", "left", "bottom", "right"};
    for (int32_t i = 0; i < 4; ++i) writeWidthElement(writer, sides[i], margins[i].type, margins[i].width);
    writer->writeEndElement();
}

// Margins are written all together or not at all: a single side of type 0 suppresses the whole
// element, even if the other three are set.
bool allMarginTypesSet(const QdDocxWidth (&margins)[4]) {
    for (const QdDocxWidth& margin : margins) {
        if (margin.type == 0) return false;
    }
    return true;
}

// A table floats only if it has an anchor and also an offset or a distance from the text. An
// anchor with positionX 0.05 and nothing else stays in the flow, while positionX -12 floats, since
// offsets count by size and not by sign.
bool isFloating(const QdDocxTableProperties& table) {
    bool anchored = table.verticalAnchor != 0 || table.horizontalAnchor != 0;
    bool placed = std::fabs(table.positionX) > 0.1f || std::fabs(table.positionY) > 0.1f || table.leftFromText > 0 ||
                  table.rightFromText > 0 || table.topFromText > 0 || table.bottomFromText > 0;
    return anchored && placed;
}

void writeFloatingPosition(QdXMLFileWriter* writer, const QdDocxTableProperties& table) {
    startWordElement(writer, "tblpPr");
    writeWordNumber(writer, "leftFromText", twips(table.leftFromText));
    writeWordNumber(writer, "rightFromText", twips(table.rightFromText));
    writeWordNumber(writer, "topFromText", twips(table.topFromText));
    writeWordNumber(writer, "bottomFromText", twips(table.bottomFromText));
    // One anchor is enough to make a table float, so the other may still be 0 when its name is
    // looked up.
    writeWordAttribute(writer, "vertAnchor", frameAnchorName(table.verticalAnchor));
    writeWordAttribute(writer, "horzAnchor", frameAnchorName(table.horizontalAnchor));
    writeWordNumber(writer, "tblpX", twips(table.positionX));
    writeWordNumber(writer, "tblpY", twips(table.positionY));
    writer->writeEndElement();
}

void writeTableBorders(QdXMLFileWriter* writer, const QdDocxBorders& borders) {
    const char* const sides[] = {"top", "left", "bottom", "right", "insideH", "insideV"};
    bool anyDrawn = false;
    // Styles 0 and 1 do not count as drawn. One side above 1 is enough for all six to be passed to
    // writeBorder; otherwise the element is left out.
    for (int32_t i = 0; i < 6; ++i) anyDrawn = anyDrawn || borders.entries[i].style > 1;
    if (!anyDrawn) return;
    startWordElement(writer, "tblBorders");
    for (int32_t i = 0; i < 6; ++i) writeBorder(writer, sides[i], borders.entries[i]);
    writer->writeEndElement();
}

void writeTableShading(QdXMLFileWriter* writer, const QdDocxShading& shading) {
    startWordElement(writer, "shd");
    writeWordAttribute(writer, "val", shadingPatternName(shading.pattern));
    // Pattern 1 leaves the pattern colour to the reader. The hex text is used within the same
    // expression that makes it; keeping its data pointer for a later statement could outlive the
    // text.
    writeWordAttribute(writer, "color", shading.pattern == 1 ? "auto" : rgbHexText(shading.patternColor).data());
    writeWordAttribute(writer, "fill", rgbHexText(shading.fill).data());
    writer->writeEndElement();
}

void writeTableLook(QdXMLFileWriter* writer, const QdDocxTableProperties& table) {
    // The two band switches do not call for the element by themselves; they are written only when
    // one of the values tested here is present.
    bool anyLook = table.lookFirstRow || table.lookLastRow || table.lookFirstColumn || table.lookLastColumn ||
                   table.lookValue[0] != '\0';
    if (!anyLook) return;
    startWordElement(writer, "tblLook");
    const struct {
        const char* name;
        uint8_t set;
    } switches[] = {{"firstRow", table.lookFirstRow},       {"lastRow", table.lookLastRow},
                    {"firstColumn", table.lookFirstColumn}, {"lastColumn", table.lookLastColumn},
                    {"noHBand", table.lookNoHBand},         {"noVBand", table.lookNoVBand}};
    for (const auto& lookSwitch : switches) {
        // A switch that is off is left out instead of being written as false.
        if (lookSwitch.set) writeWordAttribute(writer, lookSwitch.name, booleanName(lookSwitch.set));
    }
    if (table.lookValue[0] != '\0') writeWordAttribute(writer, "val", recordText(table.lookValue).c_str());
    writer->writeEndElement();
}

void writeBandSize(QdXMLFileWriter* writer, const char* name, int32_t size) {
    // A size of 0 or below means that no banding size was given.
    if (size <= 0) return;
    startWordElement(writer, name);
    writer->writeAttributeNSFormat(kWordNamespace, "val", "%d", size);
    writer->writeEndElement();
}

// The table's borders that the cell's sides are compared with.
struct CellReference {
    QdDocxBorder top, bottom, left, right;
};

// Picks the table border that each side of the cell would have by default: the outer one at the
// table's edge, the inside one elsewhere. Positions count from 0. In a table of 4 rows and 3
// columns, a cell at row 2 spanning 2 rows has 2 + 2 = 4, so its bottom is compared with the
// table's Bottom and its top with InsideH. At column 1 with span 1, 1 + 1 is not 3, so left and
// right both use InsideV.
CellReference cellReference(const QdDocxTableProperties& table, int32_t firstColumn, int32_t columnSpan,
                            int32_t firstRow, int32_t rowSpan) {
    const QdDocxBorder* entries = table.borders.entries;
    CellReference reference;
    reference.top = firstRow == 0 ? entries[QdDocxBorders::Top] : entries[QdDocxBorders::InsideH];
    reference.bottom =
        firstRow + rowSpan == table.rowCount ? entries[QdDocxBorders::Bottom] : entries[QdDocxBorders::InsideH];
    reference.left = firstColumn == 0 ? entries[QdDocxBorders::Left] : entries[QdDocxBorders::InsideV];
    reference.right =
        firstColumn + columnSpan == table.columnCount ? entries[QdDocxBorders::Right] : entries[QdDocxBorders::InsideV];
    return reference;
}

// The sides in the schema's order of CT_TcBorders: top, left, bottom, right,
// insideH, insideV, tl2br, tr2bl.
void writeCellBorders(QdXMLFileWriter* writer, const QdDocxTableProperties& table, const QdDocxCellProperties& cell,
                      const CellReference& reference) {
    const QdDocxBorder* own = cell.borders.entries;
    const QdDocxBorder* tableEntries = table.borders.entries;
    // Three rules decide what is written. The outer sides go out when they differ from the
    // reference for the cell's place. The inside borders have no such reference and go out
    // whenever a style is set. The diagonals are compared with the table's own diagonals, wherever
    // the cell stands. The entries refer to the cell's borders without copying them.
    const struct {
        const char* name;
        const QdDocxBorder& border;
        bool written;
    } sides[] = {
        {"top", own[QdDocxBorders::Top], !compareBorders(own[QdDocxBorders::Top], reference.top)},
        {"left", own[QdDocxBorders::Left], !compareBorders(own[QdDocxBorders::Left], reference.left)},
        {"bottom", own[QdDocxBorders::Bottom], !compareBorders(own[QdDocxBorders::Bottom], reference.bottom)},
        {"right", own[QdDocxBorders::Right], !compareBorders(own[QdDocxBorders::Right], reference.right)},
        {"insideH", own[QdDocxBorders::InsideH], own[QdDocxBorders::InsideH].style != 0},
        {"insideV", own[QdDocxBorders::InsideV], own[QdDocxBorders::InsideV].style != 0},
        {"tl2br", own[QdDocxBorders::TopLeftToBottomRight],
         !compareBorders(own[QdDocxBorders::TopLeftToBottomRight], tableEntries[QdDocxBorders::TopLeftToBottomRight])},
        {"tr2bl", own[QdDocxBorders::TopRightToBottomLeft],
         !compareBorders(own[QdDocxBorders::TopRightToBottomLeft], tableEntries[QdDocxBorders::TopRightToBottomLeft])},
    };
    // Checked beforehand so that a cell matching its table gets no empty tcBorders element.
    bool anyWritten = false;
    for (const auto& side : sides) anyWritten = anyWritten || side.written;
    if (!anyWritten) return;
    startWordElement(writer, "tcBorders");
    for (const auto& side : sides) {
        if (side.written) writeBorder(writer, side.name, side.border);
    }
    writer->writeEndElement();
}

void writeCellShading(QdXMLFileWriter* writer, const QdDocxShading& shading) {
    // Unlike the table's shading, the pattern colour is written as a hex value for every pattern,
    // 1 included.
    startWordElement(writer, "shd");
    writeWordAttribute(writer, "fill", rgbHexText(shading.fill).data());
    writeWordAttribute(writer, "color", rgbHexText(shading.patternColor).data());
    writeWordAttribute(writer, "val", shadingPatternName(shading.pattern));
    writer->writeEndElement();
}

void writeCellSpacing(QdXMLFileWriter* writer, int32_t type, float spacing) {
    // Serves both tables and rows. Spacing needs a type as well as a size, and anything up to 0.1
    // point counts as none.
    if (type != 0 && std::fabs(spacing) > 0.1f) writeWidthElement(writer, "tblCellSpacing", type, spacing);
}

void writeTrueElement(QdXMLFileWriter* writer, const char* name, uint8_t set) {
    if (set) writeWordElement(writer, name, "true");
}

}  // namespace

void QdDocxTableProperties::clear() {
    // The work is done on a fresh record that then replaces this one whole, so no old value
    // survives, and a field not named below gets its initial value.
    QdDocxTableProperties cleared;
    memset(cleared.verticalPositionText, 0, sizeof cleared.verticalPositionText);
    memset(cleared.horizontalPositionText, 0, sizeof cleared.horizontalPositionText);
    memset(cleared.styleId, 0, sizeof cleared.styleId);
    memset(cleared.lookValue, 0, sizeof cleared.lookValue);
    cleared.verticalAnchor = cleared.horizontalAnchor = 0;
    // Width and cell spacing with type 0 are not written. The indent differs: writeTableProperties
    // decides on its size, not on its type.
    cleared.widthType = cleared.indentType = cleared.cellSpacingType = 0;
    cleared.borders.clear();
    // Pattern 0 here and margin type 0 below keep shd and tblCellMar out of the output.
    cleared.shading = QdDocxShading{0, QdRGBA{}, QdRGBA{}, 0};
    for (QdDocxWidth& margin : cleared.cellMargins) margin = QdDocxWidth{0, 0};
    *this = cleared;
}

QdDocxTableProperties makeDefaultTableProperties() {
    // The default is the record as its initialisers leave it, without the further resetting that
    // clear() does.
    return QdDocxTableProperties();
}

void QdDocxRowProperties::reset() {
    // A row holds just four borders, so they are taken from the first four entries of a cleared
    // full set.
    QdDocxBorders cleared;
    cleared.clear();
    *this = QdDocxRowProperties();
    // Has to follow the assignment above, which would otherwise overwrite the cleared borders with
    // the initial ones.
    for (int32_t i = 0; i < 4; ++i) borders[i] = cleared.entries[i];
}

void QdDocxCellProperties::clear() {
    QdDocxCellProperties cleared;
    cleared.shading = QdDocxShading{0, QdRGBA{}, QdRGBA{}, 0};
    for (QdDocxWidth& margin : cleared.margins) margin = QdDocxWidth{0, 0};
    cleared.borders.clear();
    // Does not by itself suppress tcW, which writeCellProperties writes according to the cell's
    // width.
    cleared.widthType = 0;
    *this = cleared;
}

QdDocxCellProperties makeDefaultCellProperties() {
    return QdDocxCellProperties();
}

// The children follow the schema's order of CT_TblPr: tblStyle, tblpPr,
// tblStyleRowBandSize, tblStyleColBandSize, tblW, jc, tblCellSpacing, tblInd,
// tblBorders, shd, tblLayout, tblCellMar, tblLook, tblCaption.
void writeTableProperties(QdXMLFileWriter* writer, const QdDocxTableProperties& table) {
    startWordElement(writer, "tblPr");
    // An id of a single character counts as none; two characters are the least that is written.
    // The caption below follows the same rule.
    if (strnlen(table.styleId, sizeof table.styleId) > 1) {
        writeWordElement(writer, "tblStyle", recordText(table.styleId).c_str());
    }
    if (isFloating(table)) writeFloatingPosition(writer, table);
    writeBandSize(writer, "tblStyleRowBandSize", table.rowBandSize);
    writeBandSize(writer, "tblStyleColBandSize", table.columnBandSize);
    if (table.widthType != 0) writeWidthElement(writer, "tblW", table.widthType, table.width);
    // Alignment and, further down, the layout are written for every table, with no value that
    // leaves them out.
    writeWordElement(writer, "jc", alignmentName(table.alignment));
    writeCellSpacing(writer, table.cellSpacingType, table.cellSpacing);
    // Tested by size, so a negative indent, which moves the table into the margin, is written too.
    if (std::fabs(table.indent) > 0.1f) writeWidthElement(writer, "tblInd", table.indentType, table.indent);
    writeTableBorders(writer, table.borders);
    if (table.shading.pattern != 0) writeTableShading(writer, table.shading);
    startWordElement(writer, "tblLayout");
    writeWordAttribute(writer, "type", tableLayoutName(table.layout));
    writer->writeEndElement();
    if (allMarginTypesSet(table.cellMargins)) writeMargins(writer, "tblCellMar", table.cellMargins);
    writeTableLook(writer, table);
    if (strnlen(table.caption, sizeof table.caption) > 1) {
        writeWordElement(writer, "tblCaption", recordText(table.caption).c_str());
    }
    writer->writeEndElement();
}

void writeRowProperties(QdXMLFileWriter* writer, const QdDocxRowProperties& row) {
    // The schema lets the children of w:trPr stand in any order, unlike those of w:tblPr and
    // w:tcPr.
    startWordElement(writer, "trPr");
    writeTrueElement(writer, "cantSplit", row.cantSplit);
    writeTrueElement(writer, "hidden", row.hidden);
    writeTrueElement(writer, "tblHeader", row.isHeader);
    if (row.alignment > 0) writeWordElement(writer, "jc", alignmentName(row.alignment));
    // The rule decides, not the height: a row with a height but rule 0 gets no trHeight.
    if (row.heightRule != 0) {
        startWordElement(writer, "trHeight");
        writeWordNumber(writer, "val", twips(row.height));
        writeWordAttribute(writer, "hRule", heightRuleName(row.heightRule));
        writer->writeEndElement();
    }
    writeCellSpacing(writer, row.cellSpacingType, row.cellSpacing);
    writer->writeEndElement();
}

// The children follow the schema's order of CT_TcPr: tcW, gridSpan, vMerge,
// tcBorders, shd, noWrap, tcMar, textDirection, tcFitText, vAlign, hideMark.
void writeCellProperties(QdXMLFileWriter* writer, const QdDocxTableProperties& table, const QdDocxCellProperties& cell,
                         int32_t firstColumn, int32_t columnSpan, int32_t firstRow, int32_t rowSpan) {
    startWordElement(writer, "tcPr");
    // Widths up to 0.1 point count as not given, whatever the width type says.
    if (std::fabs(cell.width) > 0.1f) {
        startWordElement(writer, "tcW");
        writeWordNumber(writer, "w", twips(cell.width));
        writeWordAttribute(writer, "type", widthTypeName(cell.widthType));
        writer->writeEndElement();
    }
    // The span written comes from the cell record; the columnSpan argument serves only to find the
    // borders to compare with. A span of 1 is written as well.
    if (cell.gridSpan > 0) {
        startWordElement(writer, "gridSpan");
        writer->writeAttributeNSFormat(kWordNamespace, "val", "%d", cell.gridSpan);
        writer->writeEndElement();
    }
    if (cell.verticalMerge > 0) {
        // State 3 passes no value; WordprocessingML reads a vMerge without one as continuing the
        // cell above.
        writeWordElement(writer, "vMerge", cell.verticalMerge == 3 ? nullptr : mergeStateName(cell.verticalMerge));
    }
    writeCellBorders(writer, table, cell, cellReference(table, firstColumn, columnSpan, firstRow, rowSpan));
    if (cell.shading.pattern != 0) writeCellShading(writer, cell.shading);
    writeTrueElement(writer, "noWrap", cell.noWrap);
    if (allMarginTypesSet(cell.margins)) writeMargins(writer, "tcMar", cell.margins);
    // Only these two directions are written; with any other value the cell gets no textDirection
    // element.
    if (cell.textDirection == 1 || cell.textDirection == 2)
        writeWordElement(writer, "textDirection", cell.textDirection == 1 ? "tbRl" : "btLr");
    writeTrueElement(writer, "tcFitText", cell.fitText);
    if (cell.verticalAlign > 0) writeWordElement(writer, "vAlign", verticalAlignmentName(cell.verticalAlign));
    writeTrueElement(writer, "hideMark", cell.hideMark);
    writer->writeEndElement();
}
