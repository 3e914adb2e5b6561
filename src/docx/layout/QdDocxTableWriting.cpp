// What the table's three writers share: the rows' share of the spacing
// around an inline table, the height a row is written with, the properties a
// cell writes, the section nested tables are placed in and the formats of
// the empty paragraph of a cell without text.
#include <algorithm>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/model/QdDocxComparisons.h"

namespace {

using Side = QdDocxBorders::Side;

constexpr int32_t kHeightAtLeast = 1;
constexpr float kLowestAtLeastHeight = 5.0f;
constexpr int32_t kCentered = 2;
// The least room given to the empty paragraph of a cell: WordprocessingML
// reads no size below it.
constexpr float kLeastParagraphRoom = 1.0f;
constexpr float kLeastBorderAllowance = 2.0f;

}  // namespace

void QdDocxTable::shareSpacingAmongRows() {
    if (tableProperties.horizontalAnchor != 0 || rows->count() == 0) return;
    const float share = (spaceBefore + spaceAfter) / static_cast<float>(rows->count());
    if (share == 0) return;
    for (QdObject* row : *rows) static_cast<QdDocxTableRow*>(row)->rowProperties.height += share;
}

// A row's height is its whole pitch, its borders included: the word
// processor draws a row's bottom border inside the height it is given, so a
// height less the border would shorten every ruled row by its rule.
float QdDocxTableRow::writtenHeight() const {
    const float height = rowProperties.height;
    if (rowProperties.heightRule != kHeightAtLeast) return height;
    return std::max(height, kLowestAtLeastHeight);
}

QdDocxTable* QdDocxTableCell::table() const {
    return row ? row->table : nullptr;
}

QdDocxCellProperties QdDocxTableCell::propertiesForWriting() const {
    QdDocxCellProperties properties = cellProperties;
    if ((sections && sections->count() > 0) || !row) return properties;
    if (const QdDocxTableCellGroup* neighbour = row->neighbourGroupWithContent(this)) {
        properties.verticalAlign = neighbour->cellProperties.verticalAlign;
    }
    return properties;
}

QdDocxSectionProperties QdDocxTableCell::nestedSectionProperties() const {
    const QdDocxTable* owner = table();
    QdDocxSectionProperties section = owner ? owner->sectionProperties : makeDefaultSectionProperties();
    section.marginLeft = x;
    section.marginTop = y;
    section.marginRight = section.pageWidth - (x + width);
    section.marginBottom = section.pageHeight - (y + height);
    return section;
}

void QdDocxTableCell::emptyParagraphFormats(QdDocxParagraphProperties& paragraph, QdDocxRunProperties& run) {
    QdDocxTable* owner = table();
    const QdDocxParagraph* model = row ? row->firstParagraph() : nullptr;
    if (!model && owner) model = owner->firstParagraph();
    if (model) {
        paragraph = model->paragraphProperties;
        run = model->runProperties;
        if (paragraph.alignment == kCentered) {
            paragraph.firstLineIndent = paragraph.leftIndent = paragraph.rightIndent = 0;
        }
    } else {
        paragraph = makeDefaultParagraphProperties();
        run = makeDefaultRunProperties();
    }
    run.characterSpacing = 0;
    run.underline = 0;
    run.strike = 0;

    const QdDocxBorder* borders = cellProperties.borders.entries;
    const float allowance =
        std::max(1.2f * (borders[Side::Top].width + borders[Side::Bottom].width), kLeastBorderAllowance);
    const float rowHeight = row ? row->rowProperties.height : height;
    const float room = std::max(rowHeight - allowance, kLeastParagraphRoom);
    const float needed = paragraph.spaceBefore + paragraph.lineSpacing + paragraph.spaceAfter;
    if (paragraph.lineSpacing > room || needed > room) {
        run.size = run.sizeCopy = room;
        paragraph.lineSpacing = room;
    }
}
