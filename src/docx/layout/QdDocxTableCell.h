// The grid of a table: the rectangle spanned by four crossing points, rows,
// grid cells and merged cells laid over blocks of grid cells.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/model/QdDocxTableProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxParagraph;
class QdDocxRun;
class QdDocxTable;
class QdDocxTableBorder;
class QdDocxTableCell;
class QdDocxTableCellGroup;
class QdDocxTablePoint;
class QdHTMLFileWriter;
class QdString;
class QdTextFileWriter;
class QdXMLFileWriter;

class QdDocxTableRect : public QdDocxObject {
public:
    QdDocxTableRect() = default;
    // x, y from the top-left point; width and height to the top-right and
    // bottom-left points.
    QdDocxTableRect(QdDocxTablePoint* topLeft, QdDocxTablePoint* topRight, QdDocxTablePoint* bottomLeft,
                    QdDocxTablePoint* bottomRight);

    // The rectangle and copies of the four points.
    QdDocxTableRect* copy() const override;
    const char* className() const override;

    QdRect rect() const { return {x, y, width, height}; }

    float x = 0, y = 0, width = 0, height = 0;
    QdRef<QdDocxTablePoint> topLeft, topRight, bottomLeft, bottomRight;

protected:
    ~QdDocxTableRect() override;
};

class QdDocxTableRow : public QdDocxTableRect {
public:
    QdDocxTableRow();
    QdDocxTableRow(QdDocxTablePoint* topLeft, QdDocxTablePoint* topRight, QdDocxTablePoint* bottomLeft,
                   QdDocxTablePoint* bottomRight);

    // Row properties, the same cells, table and index; no rectangle.
    QdDocxTableRow* copy() const override;
    const char* className() const override;

    // The first paragraph of the first cell that has one; cached.
    QdDocxParagraph* firstParagraph();
    // The merged cell nearest `cell` in the row (left first, then right)
    // that holds content; null when none.
    QdDocxTableCellGroup* neighbourGroupWithContent(const QdDocxTableCell* cell) const;
    // Border entries from the first and widest cells, the height and its
    // rule (at least, when the content fits the row).
    void finish();
    // The union of the frames of the row's text runs; zero without any.
    QdRect contentBox() const;
    // The height the writers give the row: its own, borders included, and
    // at least 5 points for an at-least height.
    float writtenHeight() const;
    // The row's CSS declarations in the layout mode (0 exact page layout,
    // 1 text flow) of the part it is written in, appended to `css`.
    void rowCss(QdString* css, int layoutMode) const;

    // Writers, called by the table's.
    void writeDocx(QdXMLFileWriter* writer) override;
    // A line of cells; `isInline` set: no line end before it.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    QdRef<QdDocxParagraph> cachedFirstParagraph;
    // Not owned.
    QdDocxTable* table = nullptr;
    QdDocxRowProperties rowProperties;
    // QdDocxTableCell, left to right.
    QdRef<QdArray> cells = newArray();
    int32_t rowIndex = 0;

protected:
    ~QdDocxTableRow() override;
};

class QdDocxTableCell : public QdDocxTableRect {
public:
    QdDocxTableCell();
    // The rectangle, default properties and a border on each side.
    QdDocxTableCell(QdDocxTablePoint* topLeft, QdDocxTablePoint* topRight, QdDocxTablePoint* bottomLeft,
                    QdDocxTablePoint* bottomRight);

    // Properties, shared lists, row, group, position, spans and copies of
    // the borders; no rectangle.
    QdDocxTableCell* copy() const override;
    const char* className() const override;

    // Each run once.
    bool addTextRun(QdDocxRun* run);
    // The paths of the top, left, bottom and right borders, each once.
    QdRef<QdArray> borderPaths() const;
    // resolveLines on the top, bottom, left and right border.
    void resolveBorders();
    // Width, border entries and shading into the cell properties.
    void finish();
    // The fill of the path that covers the cell, when it shows.
    QdDocxShading shading() const;
    // The text runs laid out into sections within the cell's borders; a
    // member of a merged cell lays out nothing (its group does).
    void layoutContent();
    // The cached paragraph, the group's, or the first paragraph of the
    // sections of the last group up the chain; null when none.
    QdDocxParagraph* firstParagraph();

    // Not owned: the table of the cell's row; null without one.
    QdDocxTable* table() const;
    // The cell properties to write: a cell without text takes the vertical
    // alignment of the nearest merged cell of its row that has text.
    QdDocxCellProperties propertiesForWriting() const;
    // The table's section properties with the cell's box as the margins:
    // the section that nested tables are placed in.
    QdDocxSectionProperties nestedSectionProperties() const;
    // The formats of the one empty paragraph of a cell without text: those
    // of the row's (else the table's) first paragraph, shrunk to fit the
    // row between its borders, at least 1 point.
    void emptyParagraphFormats(QdDocxParagraphProperties& paragraph, QdDocxRunProperties& run);
    // Anchors the cell's pictures to its first paragraph, else to a
    // picture paragraph of the empty paragraph's formats at the cell's top,
    // and registers their files with the page's document.
    void anchorImages();

    // Writers, called by the row's. A member of a merged cell writes the
    // merged cell (its top-left member), a continuation (the first column
    // of a lower row) or nothing.
    void writeDocx(QdXMLFileWriter* writer) override;
    // `isInline` set: several cells share the line.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    QdRef<QdDocxParagraph> cachedFirstParagraph;
    // Not owned.
    QdDocxTableRow* row = nullptr;
    // Not owned: the merged cell that covers this one.
    QdDocxTableCellGroup* group = nullptr;
    // QdDocxTable whose corner lies in the cell.
    QdRef<QdArray> nestedTables = newArray();
    QdDocxCellProperties cellProperties = makeDefaultCellProperties();
    // QdDocxRunPath that cover the middle of the cell; null until the
    // first.
    QdRef<QdArray> shadingPaths;
    QdRef<QdArray> textRuns = newArray();
    // QdDocxRunTextBox of text turned a quarter turn, or set in vertical
    // writing, whose middle lies in the cell; written after its sections.
    QdRef<QdArray> turnedText = newArray();
    // QdDocxRunImage whose middle lies in the cell: anchored to the cell's
    // first paragraph, so that they move with it.
    QdRef<QdArray> images = newArray();
    // The empty paragraph that holds the cell's pictures when it has no
    // paragraph of its own; null otherwise.
    QdRef<QdDocxParagraph> pictureParagraph;
    // QdDocxPageSection: the cell's content once laid out; null before.
    QdRef<QdArray> sections;
    QdRef<QdDocxTableBorder> topBorder, bottomBorder, leftBorder, rightBorder;
    int32_t columnIndex = 0, columnSpan = 0, rowIndex = 0, rowSpan = 0;

protected:
    ~QdDocxTableCell() override;
};

class QdDocxTableCellGroup : public QdDocxTableCell {
public:
    QdDocxTableCellGroup() = default;
    // A merged cell over the block (rows of member cells): its corners,
    // outer borders, spans and properties from the members.
    explicit QdDocxTableCellGroup(QdArray* block);

    // A default group sharing the block.
    QdDocxTableCellGroup* copy() const override;
    const char* className() const override;

    // A lower row of a vertical merge: a cell that continues the merge,
    // without the top border.
    void writeContinuationDocx(QdXMLFileWriter* writer);
    void writeContinuationText(QdTextFileWriter* writer);

    // QdArray of rows, each a QdArray of member cells in column order.
    QdRef<QdArray> block;

protected:
    ~QdDocxTableCellGroup() override = default;
};

// The cell at `index` of a list of cells (a row's, a merged block's rows).
inline QdDocxTableCell* cellAt(const QdArray* cells, int32_t index) {
    return static_cast<QdDocxTableCell*>(cells->objectAtIndex(index));
}
