#include "QdDocxSectionBody.h"

#include <cmath>
#include <typeinfo>

#include "QdDocxNewArray.h"
#include "QdDocxPage.h"
#include "QdDocxPageSection.h"
#include "QdDocxParagraph.h"
#include "QdDocxProperty.h"
#include "QdDocxSeparator.h"

namespace {

// Below this much free space under the columns, the space goes into the
// spacing of a column's last paragraph rather than into blank paragraphs.
constexpr float kSmallBottomSpace = 8.0f;
// A larger space before the first paragraph of a page that follows another
// is written as blank paragraphs.
constexpr float kLargeSpaceBefore = 48.0f;
constexpr float kSmallSpaceBefore = 5.0f;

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
QdRef<QdDocxProperty> closingProperty(const QdDocxParagraph* model, const QdDocxSectionProperties& fallback,
                                      bool singleColumn) {
    QdRef<QdDocxProperty> property = QdRef<QdDocxProperty>::adopt(new QdDocxProperty(QdDocxProperty::SectionBreak));
    if (model) {
        property->paragraphProperties = model->paragraphProperties;
        property->runProperties = model->runProperties;
    }
    property->sectionProperties = breakRecord(model ? model->sectionProperties : fallback, singleColumn);
    return property;
}

bool startsPageAfterAnother(const QdDocxPageSection* section) {
    return section->isFirstSection && !section->isFirstPage;
}

// The blank paragraphs above the text take the format of the text below
// them: its alignment and indents, or the column's left edge over columns.
void appendTopFillers(QdDocxPageSection* section, QdArray* body) {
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
        body->addObject(item);
    }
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
    properties.spaceBefore = 0;
    paragraph->spaceAbove = 0;
}

void appendColumnObjects(QdDocxPageSection* section, QdArray* body) {
    bool firstOnPage = section->regionKind == QdDocxPageSection::PageRegion && startsPageAfterAnother(section);
    for (QdObject* column : *section->paragraphColumns) {
        for (QdObject* object : *static_cast<QdArray*>(column)) {
            QdDocxParagraph* paragraph = firstOnPage ? asParagraph(object) : nullptr;
            if (paragraph) {
                moveSpaceBeforeIntoBody(paragraph, body);
                firstOnPage = false;
            }
            body->addObject(object);
        }
    }
}

// Free space under the text of a section that others follow (or whose text
// sits at its bottom) becomes blank paragraphs.
BottomState closeBottom(QdDocxPageSection* section, int32_t columns) {
    BottomState state;
    if (!(section->bottomSpace > 1.0f)) return state;
    if (section->isLastSection && section->sectionProperties.verticalAlign != 2) return state;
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
// it onto the next page.
void shaveLastSpaceBefore(QdDocxPageSection* section) {
    for (QdObject* column : *section->paragraphColumns) {
        QdDocxParagraph* last = lastParagraphOfArray(static_cast<QdArray*>(column));
        if (!last) continue;
        float& before = last->paragraphProperties.spaceBefore;
        for (int i = 0; i < 2 && before > 1.0f; ++i) before -= 1.0f;
    }
}

void leaveTablesFloating(QdDocxPageSection* section) {
    if (section->floatingTables) {
        section->floatingTables->removeAllObjects();
    } else {
        section->floatingTables = newArray();
    }
    if (section->tables) section->floatingTables->addObjectsFromArray(section->tables.get());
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
    appendTopFillers(section, body);
    if (columns > 1) {
        appendOpeningProperty(section, body);
        settleColumnBottoms(section);
        appendSeparator(body, ColumnsStart);
    }
    appendColumnObjects(section, body);
    if (columns > 1) appendSeparator(body, ColumnsEnd);
    BottomState bottom = closeBottom(section, columns);
    appendFinalProperty(section, columns, bottom);
    if (section->isLastSection) shaveLastSpaceBefore(section);
    appendSeparator(body, BodyEnd);
    leaveTablesFloating(section);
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
