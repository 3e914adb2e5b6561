// QdDocxTable: a table detected on the page, a picture-like run built from
// one table area: rows of cells on a full lattice of crossing points, merged
// cells laid over it, the text runs and images it took from the page and
// the tables nested in its cells.
#pragma once

#include <cstdint>
#include <vector>

#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunPict.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/model/QdDocxTableProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

class QdDocxPage;
class QdDocxParagraph;
class QdDocxTextBoxInfo;
class QdHTMLFileWriter;
class QdString;
class QdTextFileWriter;
class QdXMLFileWriter;

class QdDocxTable : public QdDocxRunPict {
public:
    // One grid column 64 points wide, no rows, on white.
    QdDocxTable();

    // Box, column box, properties, grid, z values, background byte and
    // parent; shares the lists; no placement, page or cached paragraph.
    QdDocxTable* copy() const override;
    const char* className() const override;

    QdRect bounds() const override { return box; }
    // The text-box frame that places the table once it is prepared for
    // output; null before.
    QdDocxRunPictInfo* pictInfo() const override;
    // The first paragraph of the first row that has one; cached.
    QdDocxParagraph* firstParagraph();
    // Whether a run of the table's text drawn after the page's drawing step
    // `firstZ` (in the order the page was drawn, as firstZIndex counts it)
    // lies on the rectangle. The table stands where its rules were drawn;
    // its text often comes later, over what was drawn in between.
    bool textDrawnOver(QdRect rect, int32_t firstZ) const;
    // One group per block of grid cells that no border parts, each holding
    // the text runs of its members.
    void buildCellGroups();
    // Placement, grid, cell and row properties, merged cells, the cells'
    // laid-out text, the table's borders and its text-box frame. A later
    // call (a nested table given its cell's section) only places the table
    // again at its absolute position.
    void prepareForOutput();
    // Merged cells, every cell's text laid out, and the table's outer and
    // inside borders from its first and last cells.
    void layoutCellsAndOuterBorders();
    // Flowing with the text, indented from the column box (else the
    // section's left margin).
    void setInlinePlacement();
    // At the box's place on the page; a nested table at its place in the
    // cell the section properties describe.
    void setAbsolutePosition();
    // In a text box that a paragraph anchors; indented by the left border.
    void setFloatingPlacement();

    // Writers. WordprocessingML in the markup of `wordVersion`: the plain
    // w:tbl, or for a floating table the text box that holds it (VML, or
    // DrawingML with a VML fallback).
    void writeDocx(QdXMLFileWriter* writer) override;
    void writeDocx(QdXMLFileWriter* writer, int32_t markupVersion);
    void writeTableElement(QdXMLFileWriter* writer);
    void writeDocxVML(QdXMLFileWriter* writer);
    void writeDocxAlternateContent(QdXMLFileWriter* writer);
    void writeDrawingAnchor(QdXMLFileWriter* writer);
    // Between two rules of em dashes, a line per row, cells parted by tabs.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // A table element (in a positioned container when floating).
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;
    // The table's CSS declarations in the layout mode (0 exact page layout,
    // 1 text flow) of the part it is written in, appended to `css`.
    void tableCss(QdString* css, int layoutMode) const;
    void writeColGroup(QdHTMLFileWriter* writer) const;

    // An inline table's rows grow by their share of the space before and
    // after it; nothing for a positioned table or one without rows.
    void shareSpacingAmongRows();

    // Not owned: the page whose table step built the table.
    QdDocxPage* page = nullptr;
    // Not owned: the table whose cell holds this one; null at top level.
    QdDocxTable* parentTable = nullptr;
    // The area's box, page points.
    QdRect box;
    QdRef<QdArray> nestedTables = newArray();
    QdDocxSectionProperties sectionProperties = makeDefaultSectionProperties();
    QdDocxTableProperties tableProperties = makeDefaultTableProperties();
    int32_t gridColumnCount = 1;
    // Points; as many as the grid has columns.
    std::vector<float> gridColumnWidths{64.0f};
    // QdDocxTableRow, top to bottom.
    QdRef<QdArray> rows = newArray();
    // QdDocxTableCellGroup.
    QdRef<QdArray> cellGroups = newArray();
    // The area's runs, with a run that reached over cell edges replaced by
    // the pieces the cells took.
    QdRef<QdArray> textRuns = newArray();
    // Page runs the cells took in pieces: they leave the page's text.
    QdRef<QdArray> splitRuns = newArray();
    // QdDocxRunPath: filled rectangles of the page's drawings that became
    // the shading of the cells they fill; they leave the drawings.
    QdRef<QdArray> cellFills = newArray();
    QdRef<QdArray> images = newArray();
    // Shared with the area: QdDocxRunTextBox of turned text lying in it.
    QdRef<QdArray> turnedText = newArray();
    int32_t minZ = 0, maxZ = 0;
    int32_t contentMinZ = 0, contentMaxZ = 0;
    QdRef<QdDocxTextBoxInfo> textBoxInfo;
    uint8_t floating = 0;
    // Set once prepareForOutput has laid the cells out.
    uint8_t prepared = 0;
    float spaceBefore = 0, spaceAfter = 0;
    uint8_t onWhiteBackground = 1;
    QdRect columnBox;
    QdRef<QdDocxParagraph> cachedFirstParagraph;

protected:
    ~QdDocxTable() override;
};
