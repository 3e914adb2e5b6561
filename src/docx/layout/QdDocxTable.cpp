/*
 * Holds the table's small operations: copying, and lookups over the rows and text runs that
 * buildTableFromArea fills. The lookups read those lists as they stand, so their answers depend on
 * how far the table has been built.
 */
#include "docx/layout/QdDocxTable.h"

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdDocxTextBoxInfo.h"

QdDocxTable::QdDocxTable() {
    wrapMode = BehindText;
}

QdDocxTable::~QdDocxTable() = default;

QdDocxTable* QdDocxTable::copy() const {
    auto* table = new QdDocxTable();
    table->box = box;
    table->columnBox = columnBox;
    table->sectionProperties = sectionProperties;
    table->tableProperties = tableProperties;
    table->gridColumnCount = gridColumnCount;
    table->gridColumnWidths = gridColumnWidths;
    table->minZ = minZ;
    table->maxZ = maxZ;
    table->contentMinZ = contentMinZ;
    table->contentMaxZ = contentMaxZ;
    table->onWhiteBackground = onWhiteBackground;
    table->prepared = prepared;
    table->parentTable = parentTable;
    table->nestedTables = nestedTables;
    // The copy points at the same row array, so a row added through either table appears in both,
    // and each row's `table` still names the table it was built for.
    table->rows = rows;
    table->textRuns = textRuns;
    table->splitRuns = splitRuns;
    table->cellFills = cellFills;
    table->images = images;
    table->turnedText = turnedText;
    table->cellGroups = cellGroups;
    table->anchorParagraph = anchorParagraph;
    // The frame is duplicated, unlike the lists, so placing one table leaves the other's frame
    // alone.
    if (textBoxInfo) table->textBoxInfo = QdRef<QdDocxTextBoxInfo>::adopt(textBoxInfo->copy());
    return table;
}

QdDocxRunPictInfo* QdDocxTable::pictInfo() const {
    return textBoxInfo.get();
}

bool QdDocxTable::textDrawnOver(QdRect rect, int32_t firstZ) const {
    for (QdObject* item : *textRuns) {
        const auto* run = static_cast<const QdDocxRun*>(item);
        // Strictly later: with firstZ 10, a run first drawn at 10 does not count, one at 11 does.
        if (run->firstZIndex > firstZ && rectsIntersect(run->frame(), rect)) return true;
    }
    return false;
}

const char* QdDocxTable::className() const {
    return "QdDocxTable";
}

QdDocxParagraph* QdDocxTable::firstParagraph() {
    // Once found, the paragraph is kept even if the rows change; a null result is not cached, so
    // the next call searches again.
    if (cachedFirstParagraph) return cachedFirstParagraph.get();
    for (QdObject* row : *rows) {
        if (QdDocxParagraph* paragraph = static_cast<QdDocxTableRow*>(row)->firstParagraph()) {
            cachedFirstParagraph = QdRef<QdDocxParagraph>::retain(paragraph);
            return paragraph;
        }
    }
    return nullptr;
}
