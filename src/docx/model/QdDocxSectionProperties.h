// QdDocxSectionProperties: the page size, margins, columns, grid and page
// borders of a section, copied by value, with its maker of defaults and its
// w:sectPr writer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "docx/model/QdDocxBorders.h"

class QdXMLFileWriter;

// One of a section's unequal text columns, in points.
struct QdDocxColumn {
    float width = 0;
    float spaceAfter = 0;
};

struct QdDocxSectionProperties {
    // Leaves hasBreak, type and hasPageBorders as they are, sets everything
    // else to 0 or empty, drops the columns and clears the page borders.
    void clear();

    // Replaces the unequal columns by a copy of `count` entries (none for a
    // null list or a count below 1) and sets columnCount to their number.
    void setColumns(const QdDocxColumn* list, int32_t count);
    // The unequal columns: never more than columnCount entries, and none
    // when there are no unequal columns.
    const QdDocxColumn* columnList() const;
    uint32_t columnListCount() const;

    // A section break follows the paragraph that carries this record.
    uint8_t hasBreak = 0;
    // 1 continuous, 2 evenPage, 3 nextColumn, 4 nextPage, 5 oddPage; 0 no w:type.
    int32_t type = 0;
    // Points.
    float pageWidth = 0;
    float pageHeight = 0;
    float marginTop = 0;
    float marginRight = 0;
    float marginBottom = 0;
    float marginLeft = 0;
    float headerDistance = 0;
    float footerDistance = 0;
    // Not written (the writer always writes 0).
    float gutter = 0;
    uint32_t columnCount = 0;
    uint8_t columnSeparator = 0;
    // Space between equal columns.
    float columnSpace = 0;
    // Greater than 0 when all columns are equal.
    float equalColumnWidth = 0;
    // Grid type name; empty: no grid.
    char docGridType[32] = {};
    float linePitch = 0;
    // Greater than 0: page borders are written.
    int32_t hasPageBorders = 0;
    // Entries 0 to 3.
    QdDocxBorders pageBorders = makeEmptyBorders();
    // Of a text region's content: 0 top, 1 centre, 2 bottom; not written.
    int32_t verticalAlign = 0;

private:
    // Shared between copies and never changed once made, so that copying a
    // record by value never copies or frees the list twice.
    std::shared_ptr<const std::vector<QdDocxColumn>> columns_;
};

// Continuous, 578 by 640 points, top margin 63, one column, empty borders.
QdDocxSectionProperties makeDefaultSectionProperties();

// A w:sectPr element.
void writeSectionProperties(QdXMLFileWriter* writer, const QdDocxSectionProperties& section);
