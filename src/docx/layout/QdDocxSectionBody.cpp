#include "docx/layout/QdDocxSectionBody.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTablePlacement.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxProperty.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxSeparator.h"

namespace {

// Below this much free space under the columns, the space goes into the
// spacing of a column's last paragraph rather than into blank paragraphs.
constexpr float kSmallBottomSpace = 8.0f;
// A larger space before the first paragraph of a page that follows another
// is written as blank paragraphs.
constexpr float kLargeSpaceBefore = 48.0f;
constexpr float kSmallSpaceBefore = 5.0f;
// How far above the section's foot a line drawn down to it ends.
constexpr float kLastLineLift = 1.0f;
// The line pitch and mark size of the empty paragraph that ends a section.
constexpr float kBreakLinePitch = 1.0f;
// How far a table may reach past the section's text and still stand among
// its paragraphs, and past a column's edges and still stand in it.
constexpr float kTableAreaMargin = 20.0f;
constexpr float kColumnMargin = 5.0f;
// A column's paragraphs level with a table: any width, a little height.
constexpr float kBandReach = 1000.0f;
constexpr float kBandSlack = 5.0f;

enum SeparatorKind : int32_t { BodyStart = 1, BodyEnd = 2, ColumnsStart = 3, ColumnsEnd = 4 };

struct BottomState {
    // The section's bottom has been written: fillers, or a closing break.
    bool closed = false;
    bool noClosingProperty = true;
};

bool hasItems(const QdArray* array) {
    return array && array->count() > 0;
}

QdDocxParagraph* asParagraph(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxParagraph)) ? static_cast<QdDocxParagraph*>(object) : nullptr;
}

int32_t textColumnCount(const QdDocxPageSection* section) {
    return section->paragraphColumns ? section->paragraphColumns->count() : 0;
}

float rightEdge(QdRect rect) {
    return rect.x + rect.width;
}

float bottomOfRect(QdRect rect) {
    return rect.y + rect.height;
}

void appendSeparator(QdArray* body, int32_t kind) {
    body->addObject(QdRef<QdDocxSeparator>::adopt(new QdDocxSeparator(kind)).get());
}

// A continuous section break after a section described by `from`.
QdDocxSectionProperties breakRecord(const QdDocxSectionProperties& from, bool singleColumn) {
    QdDocxSectionProperties record = from;
    record.hasBreak = 1;
    record.type = 1;
    if (singleColumn) record.columnCount = 1;
    return record;
}

// The first break a page section writes on its page starts the page.
void applyNewPageRule(const QdDocxPageSection* section, QdDocxSectionProperties& record) {
    QdDocxPage* page = section->page;
    if (section->regionKind != QdDocxPageSection::PageRegion || !page || page->pageBreakWritten) return;
    record.type = 0;
    page->pageBreakWritten = 1;
}

// An empty paragraph formatted as `model` that ends a section. Without a
// model paragraph it keeps the default formats and the break follows
// `fallback`, so a section without paragraphs still ends where it should.
// It stands for no text of the page and takes next to no height: with the
// spacing of the line above it, it lowered whatever follows by a line, and
// at a page's end, under a footer line near the page's edge, it went onto a
// page of its own.
QdRef<QdDocxProperty> closingProperty(const QdDocxParagraph* model, const QdDocxSectionProperties& fallback,
                                      bool singleColumn) {
    QdRef<QdDocxProperty> property = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::SectionBreak));
    if (model) {
        property->paragraphProperties = model->paragraphProperties;
        property->runProperties = model->runProperties;
    }
    QdDocxParagraphProperties& paragraph = property->paragraphProperties;
    paragraph.spaceBefore = paragraph.spaceAfter = 0;
    // The word processor gives the paragraph after the break the indents of
    // the one that ends the section where that paragraph leaves them unsaid,
    // as it does a right indent of 0: a line of the next section wrapped
    // early by the indent of the last line of this one.
    paragraph.firstLineIndent = paragraph.leftIndent = paragraph.rightIndent = 0;
    paragraph.lineSpacing = kBreakLinePitch;
    setRecordText(paragraph.lineRule, "exact");
    property->runProperties.size = property->runProperties.sizeCopy = kBreakLinePitch;
    property->sectionProperties = breakRecord(model ? model->sectionProperties : fallback, singleColumn);
    return property;
}

bool startsPageAfterAnother(const QdDocxPageSection* section) {
    return section->isFirstSection && !section->isFirstPage;
}

// The blank paragraphs above the text take the format of the text below
// them: its alignment and indents, or the column's left edge over columns.
// Tables that lie among the fillers are placed there when the fillers give
// way to them; the placed ones leave `tables`.
void appendTopFillers(QdDocxPageSection* section, QdArray* body, QdArray* tables) {
    if (!hasItems(section->topFillers.get())) return;
    int32_t alignment = 0;
    float leftIndent = section->contentFrame.x - section->frame.x;
    float rightIndent = 0;
    const QdDocxParagraph* first = textColumnCount(section) > 1 ? nullptr : section->firstParagraph(false);
    if (first) {
        alignment = first->paragraphProperties.alignment;
        leftIndent = first->paragraphProperties.leftIndent;
        if (alignment == 1 && hasItems(first->lines.get())) {
            rightIndent =
                std::round((rightEdge(first->areaRect) - rightEdge(first->textRect) - 1.0f) * 100.0f) / 100.0f;
        }
    }
    for (QdObject* item : *section->topFillers) {
        if (QdDocxParagraph* filler = asParagraph(item)) {
            filler->paragraphProperties.alignment = alignment;
            filler->paragraphProperties.leftIndent = leftIndent;
            filler->paragraphProperties.rightIndent = rightIndent;
        }
    }
    QdRef<QdArray> placed;
    if (hasItems(tables)) {
        QdRect band = paragraphsBounds(section->topFillers.get());
        band.x = section->frame.x;
        band.width = section->frame.width;
        placed = tablesInsideRect(tables, band);
    }
    if (!hasItems(placed.get())) {
        body->addObjectsFromArray(section->topFillers.get());
        return;
    }
    QdRef<QdArray> merged =
        mergeTablesWithParagraphs(placed.get(), section->topFillers.get(), nullptr, section->paragraphColumns.get());
    body->addObjectsFromArray(merged.get());
    tables->removeObjectsInArray(placed.get());
}

// What comes before a multi-column section ends in one continuous column.
void appendOpeningProperty(QdDocxPageSection* section, QdArray* body) {
    if (hasItems(section->topFillers.get())) {
        const QdDocxParagraph* last = asParagraph(section->topFillers->objectAtIndex(section->topFillers->count() - 1));
        QdRef<QdDocxProperty> property = closingProperty(last, section->sectionProperties, true);
        if (startsPageAfterAnother(section)) applyNewPageRule(section, property->sectionProperties);
        body->addObject(property.get());
        return;
    }
    const QdDocxPageSection* previous = section->previousSection.get();
    if (!previous || !previous->lineColumns || previous->lineColumns->count() != 1) return;
    if (!previous->isFirstPage && previous->isFirstSection) return;
    body->addObject(closingProperty(previous->lastParagraph(), previous->sectionProperties, true).get());
}

// The columns end together: the column end with the least space after takes
// a small free space below the columns, and the others lose theirs. A free
// space of 8 points or more stays with the section for blank paragraphs.
void settleColumnBottoms(QdDocxPageSection* section) {
    QdDocxParagraph* chosen = nullptr;
    for (QdObject* column : *section->paragraphColumns) {
        QdDocxParagraph* last = lastParagraphOfArray(static_cast<QdArray*>(column));
        if (last && (!chosen || last->paragraphProperties.spaceAfter < chosen->paragraphProperties.spaceAfter)) {
            chosen = last;
        }
    }
    if (!chosen) return;
    section->bottomSpace += chosen->paragraphProperties.spaceAfter;
    for (QdObject* column : *section->paragraphColumns) {
        QdDocxParagraph* last = lastParagraphOfArray(static_cast<QdArray*>(column));
        if (last) last->paragraphProperties.spaceAfter = 0;
    }
    const bool small = section->bottomSpace < kSmallBottomSpace;
    chosen->paragraphProperties.spaceAfter = small ? section->bottomSpace : 0;
    if (small) section->bottomSpace = 0;
}

// A page that follows another starts at its top margin; a large space before
// its first paragraph becomes blank paragraphs (or, when under 5 points,
// line pitch), which take over the paragraph's breaks.
void moveSpaceBeforeIntoBody(QdDocxParagraph* paragraph, QdArray* body) {
    QdDocxParagraphProperties& properties = paragraph->paragraphProperties;
    const float before = properties.spaceBefore;
    if (!(before > 2.0f * properties.lineSpacing || before > kLargeSpaceBefore)) return;
    if (before < kSmallSpaceBefore) {
        properties.lineSpacing += before;
    } else {
        QdDocxSectionProperties section = paragraph->sectionProperties;
        section.hasBreak = 0;
        QdRef<QdArray> blanks = makeBlankParagraphs(
            properties.alignment, before, properties.lineSpacing, properties.leftIndent, properties.rightIndent,
            section, paragraph->textRect.y - paragraph->spaceAbove, paragraph->runProperties, paragraph->areaRect);
        if (QdDocxParagraph* first = asParagraph(blanks->firstObject())) {
            first->columnBreakBefore = paragraph->columnBreakBefore;
            first->sectionProperties.hasBreak = paragraph->sectionProperties.hasBreak;
            paragraph->columnBreakBefore = 0;
            paragraph->sectionProperties.hasBreak = 0;
        }
        body->addObjectsFromArray(blanks.get());
    }
    paragraph->dropSpaceBefore();
}

// Column i's rectangle on the page: between the margins, or the section's
// text column i, over the height of the section's text.
QdRect columnRect(const QdDocxPageSection* section, int32_t index) {
    const QdDocxSectionProperties& properties = section->sectionProperties;
    QdRect rect{properties.marginLeft, section->contentFrame.y,
                properties.pageWidth - properties.marginLeft - properties.marginRight, section->contentFrame.height};
    if (properties.columnCount <= 1) return rect;
    const QdDocxColumn* columns = properties.columnList();
    const auto listed = static_cast<int32_t>(properties.columnListCount());
    for (int32_t i = 0; i < index; ++i) {
        rect.x += i < listed ? columns[i].width + columns[i].spaceAfter
                             : properties.equalColumnWidth + properties.columnSpace;
    }
    rect.width = index < listed ? columns[index].width : properties.equalColumnWidth;
    return rect;
}

bool columnHoldsObject(const QdDocxPageSection* section, const QdObject* object) {
    for (QdObject* column : *section->paragraphColumns) {
        if (static_cast<QdArray*>(column)->containsObject(object)) return true;
    }
    return false;
}

// The column list of one column, or none for an empty stretch.
QdRef<QdArray> columnListOf(const QdArray* column, int32_t start, int32_t end) {
    QdRef<QdArray> list = newArray();
    if (start < end) {
        QdRef<QdArray> stretch = newArray();
        for (int32_t i = start; i < end; ++i) stretch->addObject(column->objectAtIndex(i));
        list->addObject(stretch.get());
    }
    return list;
}

// The table takes the place of the column's paragraphs level with it when
// they are all blank; answers whether it did.
bool placeTableInColumn(QdDocxTable* table, QdArray* column) {
    const QdRect box = table->box;
    const QdRect reach{box.x - kBandReach, box.y - kBandSlack, box.width + 2 * kBandReach, box.height + 2 * kBandSlack};
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < column->count(); ++i) {
        const QdDocxParagraph* paragraph = asParagraph(column->objectAtIndex(i));
        if (!paragraph || !rectContainsRect(reach, paragraph->textRect)) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return false;
    // The whole stretch, so that nothing between the band's paragraphs is
    // dropped when it is replaced.
    QdRef<QdArray> band = newArray();
    for (int32_t i = first; i <= last; ++i) band->addObject(column->objectAtIndex(i));
    QdRef<QdArray> before = columnListOf(column, 0, first);
    QdRef<QdArray> after = columnListOf(column, last + 1, column->count());
    QdRef<QdArray> candidates = newArray();
    candidates->addObject(table);
    QdRef<QdArray> merged = mergeTablesWithParagraphs(candidates.get(), band.get(), before.get(), after.get());

    QdRef<QdArray> content = newArray();
    for (int32_t i = 0; i < first; ++i) content->addObject(column->objectAtIndex(i));
    content->addObjectsFromArray(merged.get());
    for (int32_t i = last + 1; i < column->count(); ++i) content->addObject(column->objectAtIndex(i));
    column->removeAllObjects();
    column->addObjectsFromArray(content.get());
    return candidates->count() > 0;
}

// Each table near the section's text goes inline into the column that
// holds it where its band of paragraphs is blank; placed tables leave
// `tables`.
void placeTablesAmongColumns(QdDocxPageSection* section, QdArray* tables) {
    if (!hasItems(section->paragraphColumns.get()) || !hasItems(tables)) return;
    const QdRect content = section->contentFrame;
    const QdRect area{content.x - kTableAreaMargin, content.y - kTableAreaMargin,
                      std::max(0.0f, content.width + 2 * kTableAreaMargin),
                      std::max(0.0f, content.height + 2 * kTableAreaMargin)};
    QdRef<QdArray> placed = newArray();
    for (QdObject* item : *tables) {
        auto* table = static_cast<QdDocxTable*>(item);
        // An earlier assembly of the section already placed it.
        if (columnHoldsObject(section, table)) {
            table->setInlinePlacement();
            placed->addObject(table);
            continue;
        }
        if (!rectContainsRect(area, table->box)) continue;
        for (int32_t i = 0; i < section->paragraphColumns->count(); ++i) {
            const QdRect rect = columnRect(section, i);
            if (!rectContainsRect(rectInset(rect, -kColumnMargin, -kColumnMargin), table->box)) continue;
            table->columnBox = rect;
            if (placeTableInColumn(table, static_cast<QdArray*>(section->paragraphColumns->objectAtIndex(i)))) {
                placed->addObject(table);
                break;
            }
        }
    }
    tables->removeObjectsInArray(placed.get());
}

// The space before a section's first paragraph is taken above the whole
// section, so over text columns it would lower every column: the first
// column keeps it as a blank paragraph of its own instead.
void moveSpaceAboveColumnsIntoColumn(QdArray* firstColumn, QdArray* body) {
    QdDocxParagraph* first = asParagraph(firstColumn->firstObject());
    if (!first || !(first->paragraphProperties.spaceBefore > kSmallestSpacer)) return;
    body->addObject(makeSpacerParagraph(first, first->paragraphProperties.spaceBefore).get());
    first->dropSpaceBefore();
}

void appendColumnObjects(QdDocxPageSection* section, QdArray* body) {
    bool firstOnPage = section->regionKind == QdDocxPageSection::PageRegion && startsPageAfterAnother(section);
    bool firstColumn = textColumnCount(section) > 1;
    for (QdObject* column : *section->paragraphColumns) {
        QdRef<QdArray> objects = newArray();
        for (QdObject* object : *static_cast<QdArray*>(column)) {
            QdDocxParagraph* paragraph = firstOnPage ? asParagraph(object) : nullptr;
            if (paragraph) {
                moveSpaceBeforeIntoBody(paragraph, objects.get());
                firstOnPage = false;
            }
            objects->addObject(object);
        }
        if (firstColumn) moveSpaceAboveColumnsIntoColumn(objects.get(), body);
        firstColumn = false;
        body->addObjectsFromArray(objects.get());
    }
}

// Tables in the free space below the text of the page's last section go
// inline after it; the objects after the last placed table are left out.
BottomState placeTablesInBottomBand(QdDocxPageSection* section, int32_t columns, QdArray* tables) {
    BottomState state;
    QdDocxParagraph* last = section->lastParagraph();
    if (!(section->bottomSpace > 1.0f) || !hasItems(tables) || !last) return state;
    QdArray* body = section->body.get();
    if (columns > 1) {
        // Only a page's first section starts a page: below a header on the
        // same page a new-page break would carry the columns onto the next.
        QdRef<QdDocxProperty> property = closingProperty(last, section->sectionProperties, false);
        if (startsPageAfterAnother(section)) applyNewPageRule(section, property->sectionProperties);
        body->addObject(property.get());
        state.closed = true;
    }
    const QdRect& frame = section->frame;
    QdRect band{frame.x, bottomOfRect(frame) - section->bottomSpace, frame.width, section->bottomSpace};
    if (columns <= 1) {
        band.x = -10;
        band.width = 2 * frame.x + frame.width + 20;
    }
    QdRef<QdArray> inBand = tablesInsideRect(tables, band);
    if (!hasItems(inBand.get())) return state;
    QdRef<QdArray> list = placeTablesInBand(inBand.get(), true, last, section->paragraphColumns.get(), nullptr, band);
    tables->removeObjectsInArray(inBand.get());
    const int32_t placedCount = inBand->count();
    int32_t appended = 0;
    for (QdObject* object : *list) {
        if (placedCount > 0 && appended == placedCount) break;
        body->addObject(object);
        if (inBand->containsObject(object)) ++appended;
    }
    return state;
}

// Free space under the text of a section that others follow (or whose text
// sits at its bottom) becomes blank paragraphs; otherwise tables lying in it
// may be placed there.
BottomState closeBottom(QdDocxPageSection* section, int32_t columns, QdArray* tables) {
    BottomState state;
    if (!(section->bottomSpace > 1.0f)) return state;
    if (section->isLastSection && section->sectionProperties.verticalAlign != 2) {
        return placeTablesInBottomBand(section, columns, tables);
    }
    appendBottomFillers(section);
    state.closed = true;
    if (columns > 1) {
        QdRef<QdDocxProperty> property = closingProperty(section->lastParagraph(), section->sectionProperties, false);
        if (startsPageAfterAnother(section) && !hasItems(section->topFillers.get())) {
            applyNewPageRule(section, property->sectionProperties);
        }
        section->body->addObject(property.get());
        state.noClosingProperty = false;
    }
    return state;
}

void appendFinalProperty(QdDocxPageSection* section, int32_t columns, BottomState bottom) {
    if (section->sectionProperties.type == 6) return;
    QdArray* body = section->body.get();
    const QdDocxParagraph* last = section->lastParagraph();
    const QdDocxSectionProperties& own = section->sectionProperties;
    if (section->isLastPage && section->isLastSection) {
        QdRef<QdDocxProperty> property = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::FinalSection));
        property->sectionProperties = breakRecord(own, false);
        if (!bottom.closed && startsPageAfterAnother(section)) applyNewPageRule(section, property->sectionProperties);
        body->addObject(property.get());
    } else if (!bottom.closed && columns > 1) {
        QdRef<QdDocxProperty> property = closingProperty(last, own, false);
        if (startsPageAfterAnother(section) && !hasItems(section->topFillers.get())) {
            applyNewPageRule(section, property->sectionProperties);
        }
        body->addObject(property.get());
    } else if (section->isFirstPage) {
        if (section->isLastSection) body->addObject(closingProperty(last, own, false).get());
    } else if (section->isFirstSection) {
        if (!section->isLastSection && !bottom.noClosingProperty) return;
        QdRef<QdDocxProperty> property = closingProperty(last, own, false);
        applyNewPageRule(section, property->sectionProperties);
        body->addObject(property.get());
    } else if (section->isLastSection) {
        body->addObject(closingProperty(last, own, false).get());
    }
}

// The page's last text sits a little higher, so that rounding never pushes
// it onto the next page. A line drawn down to the page's edge or past it
// rises by as much as its line reaches below the section: its glyphs' foot
// stood on the page, its line's did not, and the line went onto a page of
// its own.
void shaveLastSpaceBefore(QdDocxPageSection* section) {
    const float sectionBottom = bottomOfRect(section->frame);
    for (QdObject* column : *section->paragraphColumns) {
        QdDocxParagraph* last = lastParagraphOfArray(static_cast<QdArray*>(column));
        if (!last) continue;
        float& before = last->paragraphProperties.spaceBefore;
        for (int i = 0; i < 2 && before > 1.0f; ++i) before -= 1.0f;
        const int32_t lines = last->runGroups ? std::max<int32_t>(1, last->runGroups->count()) : 1;
        const float reach = last->textRect.y + static_cast<float>(lines) * last->paragraphProperties.lineSpacing;
        if (reach > sectionBottom) before = std::max(0.0f, before - (reach - sectionBottom) - kLastLineLift);
    }
}

// The section's tables, each with the section's properties and prepared.
QdRef<QdArray> prepareTables(QdDocxPageSection* section) {
    QdRef<QdArray> tables = newArray();
    if (!section->tables) return tables;
    tables->addObjectsFromArray(section->tables.get());
    for (QdObject* item : *tables) {
        auto* table = static_cast<QdDocxTable*>(item);
        table->sectionProperties = section->sectionProperties;
        table->prepareForOutput();
    }
    return tables;
}

// Tables that found no place among the paragraphs float in text boxes,
// anchored later like pictures.
void leaveTablesFloating(QdDocxPageSection* section, const QdArray* tables) {
    if (section->floatingTables) {
        section->floatingTables->removeAllObjects();
    } else {
        section->floatingTables = newArray();
    }
    for (QdObject* table : *tables) {
        static_cast<QdDocxTable*>(table)->setFloatingPlacement();
        section->floatingTables->addObject(table);
    }
}

}  // namespace

void assembleSectionBody(QdDocxPageSection* section) {
    if (!section->paragraphColumns) section->paragraphColumns = newArray();
    if (section->body) {
        section->body->removeAllObjects();
    } else {
        section->body = newArray();
    }
    QdArray* body = section->body.get();
    const int32_t columns = textColumnCount(section);
    appendSeparator(body, BodyStart);
    QdRef<QdArray> tables = prepareTables(section);
    appendTopFillers(section, body, tables.get());
    if (columns > 1) {
        appendOpeningProperty(section, body);
        settleColumnBottoms(section);
        appendSeparator(body, ColumnsStart);
    }
    placeTablesInColumns(section, tables.get());
    if (columns > 1) appendSeparator(body, ColumnsEnd);
    BottomState bottom = closeBottom(section, columns, tables.get());
    appendFinalProperty(section, columns, bottom);
    if (section->isLastSection) shaveLastSpaceBefore(section);
    appendSeparator(body, BodyEnd);
    leaveTablesFloating(section, tables.get());
}

void placeTablesInColumns(QdDocxPageSection* section, QdArray* tables) {
    if (!section->paragraphColumns) section->paragraphColumns = newArray();
    if (!section->body) section->body = newArray();
    placeTablesAmongColumns(section, tables);
    appendColumnObjects(section, section->body.get());
}

void appendBottomFillers(QdDocxPageSection* section) {
    if (!(section->bottomSpace > 1.0f)) return;
    if (!section->body) section->body = newArray();
    const QdDocxParagraph* first = section->firstParagraph(false);
    QdDocxSectionProperties properties = section->sectionProperties;
    properties.hasBreak = 0;
    const float pitch = first ? first->paragraphProperties.lineSpacing : makeDefaultParagraphProperties().lineSpacing;
    const QdDocxRunProperties run = first ? first->runProperties : makeDefaultRunProperties();
    const QdRect& frame = section->frame;
    QdRef<QdArray> blanks = makeBlankParagraphs(0, section->bottomSpace, pitch, section->contentFrame.x - frame.x, 0,
                                                properties, frame.y + frame.height - section->bottomSpace, run, frame);
    section->body->addObjectsFromArray(blanks.get());
}
