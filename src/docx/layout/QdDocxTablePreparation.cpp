// A built table made ready for the writers: its placement fields, grid,
// cell and row properties, merged cells, the cells' text laid out as
// sections of paragraphs, its outer and inside borders and the frame it
// takes when it floats in a text box.
#include <algorithm>
#include <cstring>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxSectionBody.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableTurnedText.h"
#include "docx/layout/QdDocxTextRegion.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxDocument.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunTextArrays.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxTextBoxInfo.h"

namespace {

using Side = QdDocxBorders::Side;

constexpr int32_t kAnchorNone = 0;
constexpr int32_t kAnchorPage = 2;
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kIndentDxa = 2;
constexpr int32_t kSingleStyle = 2;
constexpr int32_t kTableCellSectionType = 6;

// Every placement starts from no distances, no anchors' texts, left
// alignment and an indent in twentieths of a point.
void resetPlacement(QdDocxTableProperties& properties) {
    properties.leftFromText = properties.rightFromText = 0;
    properties.topFromText = properties.bottomFromText = 0;
    std::strcpy(properties.verticalPositionText, "NULL");
    std::strcpy(properties.horizontalPositionText, "NULL");
    properties.alignment = kAlignLeft;
    properties.indentType = kIndentDxa;
}

QdDocxTableRow* rowAt(const QdArray* rows, int32_t index) {
    return static_cast<QdDocxTableRow*>(rows->objectAtIndex(index));
}

const QdDocxBorder& entry(const QdDocxTableCell* cell, Side side) {
    return cell->cellProperties.borders.entries[side];
}

// The first of the candidates that draws a line, else a single black
// 1-point line.
QdDocxBorder insideBorder(const QdDocxBorder& preferred, const QdDocxBorder& fallback) {
    if (preferred.style > 1) return preferred;
    if (fallback.style > 1) return fallback;
    QdDocxBorder single;
    single.style = kSingleStyle;
    single.width = 1.0f;
    single.color = {0, 0, 0, 255};
    return single;
}

}  // namespace

void QdDocxTable::prepareForOutput() {
    setAbsolutePosition();
    // Laying the cells' text out joins the pieces of its runs in place, so
    // the cells are prepared once: a second layout would write them twice.
    if (prepared) return;
    prepared = 1;
    tableProperties.borders = makeTableBorders();

    const int32_t rowCount = rows->count();
    tableProperties.rowCount = rowCount;
    tableProperties.columnCount = 0;
    if (rowCount > 0) {
        const QdArray* firstCells = rowAt(rows.get(), 0)->cells.get();
        tableProperties.columnCount = firstCells->count();
        gridColumnCount = firstCells->count();
        gridColumnWidths.clear();
        for (QdObject* cell : *firstCells) gridColumnWidths.push_back(static_cast<QdDocxTableCell*>(cell)->width);
    }

    for (QdObject* rowItem : *rows) {
        auto* row = static_cast<QdDocxTableRow*>(rowItem);
        for (QdObject* cell : *row->cells) static_cast<QdDocxTableCell*>(cell)->finish();
        row->finish();
    }
    layoutCellsAndOuterBorders();
    // Every cell is laid out: an empty cell takes the formats of its row's
    // first paragraph for the one that holds its pictures.
    for (QdObject* row : *rows) {
        for (QdObject* cell : *static_cast<QdDocxTableRow*>(row)->cells) {
            if (!static_cast<QdDocxTableCell*>(cell)->group) static_cast<QdDocxTableCell*>(cell)->anchorImages();
        }
    }
    for (QdObject* group : *cellGroups) static_cast<QdDocxTableCellGroup*>(group)->anchorImages();

    textBoxInfo = QdRef<QdDocxTextBoxInfo>::adopt(new QdDocxTextBoxInfo());
    textBoxInfo->transform = QdMatrix{};
    textBoxInfo->x = box.x;
    textBoxInfo->y = box.y;
    textBoxInfo->width = box.width;
    textBoxInfo->height = box.height;
    textBoxInfo->opacity = 1.0f;
    textBoxInfo->filled = false;
    textBoxInfo->stroked = false;
    textBoxInfo->lineWidth = 1.0f;
}

void QdDocxTable::layoutCellsAndOuterBorders() {
    buildCellGroups();
    for (QdObject* row : *rows) {
        for (QdObject* cell : *static_cast<QdDocxTableRow*>(row)->cells) {
            static_cast<QdDocxTableCell*>(cell)->layoutContent();
        }
    }
    for (QdObject* group : *cellGroups) static_cast<QdDocxTableCellGroup*>(group)->layoutContent();

    if (rows->count() == 0) return;
    const QdArray* firstCells = rowAt(rows.get(), 0)->cells.get();
    const QdArray* lastCells = rowAt(rows.get(), rows->count() - 1)->cells.get();
    if (firstCells->count() == 0 || lastCells->count() == 0) return;
    const QdDocxTableCell* first = cellAt(firstCells, 0);
    const QdDocxTableCell* last = cellAt(lastCells, lastCells->count() - 1);

    QdDocxBorder* borders = tableProperties.borders.entries;
    borders[Side::Top] = entry(first, Side::Top);
    borders[Side::Left] = entry(first, Side::Left);
    borders[Side::Bottom] = entry(last, Side::Bottom);
    borders[Side::Right] = entry(last, Side::Right);
    borders[Side::InsideV] = insideBorder(entry(last, Side::Left), entry(first, Side::Right));
    borders[Side::InsideH] = insideBorder(entry(last, Side::Top), entry(first, Side::Bottom));
}

void QdDocxTable::setInlinePlacement() {
    resetPlacement(tableProperties);
    floating = 0;
    tableProperties.verticalAnchor = kAnchorNone;
    tableProperties.horizontalAnchor = kAnchorNone;
    tableProperties.positionX = tableProperties.positionY = 0;
    const float origin = columnBox.x > 0 ? columnBox.x : sectionProperties.marginLeft;
    tableProperties.indent = box.x - origin;
}

void QdDocxTable::setAbsolutePosition() {
    resetPlacement(tableProperties);
    floating = 0;
    tableProperties.verticalAnchor = kAnchorPage;
    tableProperties.horizontalAnchor = kAnchorPage;
    tableProperties.positionX = box.x;
    tableProperties.positionY = box.y;
    if (parentTable) {
        // A nested table's section is its cell: the position is the cell's.
        tableProperties.positionX -= sectionProperties.marginLeft;
        tableProperties.positionY -= sectionProperties.marginTop;
    }
    tableProperties.indent = 0;
}

void QdDocxTable::setFloatingPlacement() {
    resetPlacement(tableProperties);
    floating = 1;
    tableProperties.verticalAnchor = kAnchorNone;
    tableProperties.horizontalAnchor = kAnchorNone;
    tableProperties.positionX = tableProperties.positionY = 0;
    tableProperties.indent = tableProperties.borders.entries[Side::Left].width;
}

void QdDocxTableCell::layoutContent() {
    if (group) return;
    // Turned text alone sets the way the cell's lines run. Beside text that
    // runs across (a label turned up a form's row headings, which merged
    // into one cell) it would be set across, over the fields next to it: it
    // goes back to the page as the text box it was, turned where it was
    // drawn. A nested table is laid out while it is written, after the
    // page's text boxes were placed: there it stays across.
    const bool hasRuns = textRuns && textRuns->count() > 0;
    QdDocxPage* page = row && row->table ? row->table->page : nullptr;
    const bool nested = row && row->table && row->table->parentTable;
    if (hasRuns && page && !nested && turnedText->count() > 0) {
        page->textBoxes->addObjectsFromArray(turnedText.get());
        turnedText->removeAllObjects();
    }
    cellProperties.textDirection =
        turnedText->count() > 0
            ? cellTextDirectionOf(static_cast<const QdDocxRunTextBox*>(turnedText->objectAtIndex(0)))
            : kCellTextAcross;
    if (!hasRuns || !page) {
        sections = QdRef<QdArray>();
        return;
    }

    const QdDocxBorder* borders = cellProperties.borders.entries;
    const float insetTop = borderWidthForCount(borders[Side::Top]);
    const float insetBottom = borderWidthForCount(borders[Side::Bottom]);
    const float insetLeft = borderWidthForCount(borders[Side::Left]);
    const float insetRight = borderWidthForCount(borders[Side::Right]);

    // The page with margins that leave only the cell's text area; the text
    // may reach over the bottom border.
    QdDocxSectionProperties region = makeDefaultSectionProperties();
    region.type = kTableCellSectionType;
    region.pageWidth = page->pageWidth();
    region.pageHeight = page->pageHeight();
    region.marginTop = y + insetTop;
    region.marginLeft = x + insetLeft;
    region.marginRight = page->pageWidth() - (x + width - insetRight);
    region.marginBottom = page->pageHeight() - (y + height);
    region.headerDistance = region.footerDistance = region.gutter = 0;

    QdRef<QdArray> laidOut = layoutTextRegion(textRuns.get(), QdDocxPageSection::TableCellRegion, region, page);
    for (QdObject* section : *laidOut) static_cast<QdDocxPageSection*>(section)->page = page;
    sections = laidOut;
    if (laidOut->count() == 0) return;

    auto* firstSection = static_cast<QdDocxPageSection*>(laidOut->objectAtIndex(0));
    cellProperties.verticalAlign = firstSection->sectionProperties.verticalAlign;
    if (textRuns->count() > 0) {
        // Text that runs below the cell gives up its paragraph spacing first.
        const QdRect text = unionOfRunFrames(textRuns.get());
        const float overflow =
            std::max(text.y, text.y + text.height) - std::max(y + insetTop, y + height - insetBottom);
        if (overflow > 0) firstSection->trimVerticalSpace(overflow);
    }
    for (QdObject* section : *laidOut) assembleSectionBody(static_cast<QdDocxPageSection*>(section));
}

void QdDocxTableCell::anchorImages() {
    if (images->count() == 0) return;
    QdDocxParagraph* holder = firstParagraph();
    if (!holder) {
        pictureParagraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
        emptyParagraphFormats(pictureParagraph->paragraphProperties, pictureParagraph->runProperties);
        pictureParagraph->textRect = {x, y + borderWidthForCount(cellProperties.borders.entries[Side::Top]), 0, 0};
        pictureParagraph->areaRect = rect();
        holder = pictureParagraph.get();
    }
    QdDocxPage* page = row && row->table ? row->table->page : nullptr;
    for (QdObject* item : *images) {
        auto* image = static_cast<QdDocxRunImage*>(item);
        // Nothing of the page's text lies over a picture in a cell.
        image->wrapMode = QdDocxRunPict::InFrontOfText;
        if (page && page->document && image->imageFile && image->imageFile->hasText()) {
            image->relationshipID =
                QdRef<QdString>::adopt(page->document->addImageRelationship(image->imageFile.get()));
        }
    }
    holder->addAnchoredPictures(images.get());
}
