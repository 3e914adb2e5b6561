// The section's writers: each walks the section's body, gives every object
// the section's references and leaves out blank paragraphs; HTML puts the
// body of a section with several text columns into a grid of columns.
#include <cstdint>

#include "QdDocxPageSection.h"
#include "QdDocxParagraph.h"
#include "QdDocxRunTextLine.h"
#include "QdDocxSeparator.h"
#include "QdDocxWriting.h"
#include "QdHTMLFileWriter.h"
#include "QdTextFileWriter.h"

namespace {

QdDocxParagraph* asParagraph(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxParagraph)) ? static_cast<QdDocxParagraph*>(object) : nullptr;
}

bool isBlankParagraph(QdObject* object) {
    QdDocxParagraph* paragraph = asParagraph(object);
    return paragraph && paragraph->isBlank();
}

int32_t separatorKind(QdObject* object) {
    if (!object || !object->isMemberOfClass(typeid(QdDocxSeparator))) return 0;
    return static_cast<QdDocxSeparator*>(object)->kind;
}

// The paragraph's first line holds text that is more than white space.
bool startsWithText(const QdDocxParagraph* paragraph) {
    auto* line = paragraph->lines ? static_cast<QdDocxRunTextLine*>(paragraph->lines->firstObject()) : nullptr;
    return line && line->text && line->text->hasText() && !line->text->isWhitespaceOnly();
}

double rem(double points) {
    return outputNumber(pointsToRem(points));
}

// Points as a percentage of `width`.
double percentOf(double points, double width) {
    return outputNumber(points * 100.0 / width);
}

void appendGridColumns(QdString* style, const QdDocxSectionProperties& section, int32_t layoutMode) {
    double width = section.pageWidth > 10 ? section.pageWidth - section.marginLeft - section.marginRight : 524.0;
    if (section.equalColumnWidth > 0) {
        auto count = static_cast<int32_t>(section.columnCount);
        if (layoutMode == 0) {
            style->appendFormat("grid-template-columns: repeat(%d, %0.2f%s);", count, rem(section.equalColumnWidth),
                                "rem");
            if (section.columnSpace > 0) style->appendFormat("gap: %0.2f%s;", rem(section.columnSpace), "rem");
        } else {
            style->appendFormat("grid-template-columns: repeat(%d, %0.2f%%);", count,
                                percentOf(section.equalColumnWidth, width));
            if (section.columnSpace > 0) style->appendFormat("gap: %0.2f%%;", percentOf(section.columnSpace, width));
        }
        return;
    }
    QdRef<QdString> widths = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    QdRef<QdString> spaces = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    const QdDocxColumn* columns = section.columnList();
    for (uint32_t i = 0; i < section.columnListCount(); ++i) {
        const QdDocxColumn& column = columns[i];
        if (layoutMode == 0) {
            widths->appendFormat(" %0.2f%s", rem(column.width), "rem");
            if (column.spaceAfter > 0) spaces->appendFormat(" %0.2f%s ", rem(column.spaceAfter), "rem");
        } else {
            widths->appendFormat(" %0.2f%%", percentOf(column.width, width));
            if (column.spaceAfter > 0) spaces->appendFormat(" %0.2f%% ", percentOf(column.spaceAfter, width));
        }
    }
    style->appendFormat("grid-template-columns:%s;", widths->UTF8String());
    style->appendFormat("gap:%s;", spaces->UTF8String());
}

}  // namespace

void QdDocxPageSection::writeDocx(QdXMLFileWriter* writer, int32_t) {
    if (!body) return;
    for (QdObject* object : *body) {
        auto* node = static_cast<QdDocxObject*>(object);
        node->sectionPropertiesRef = sectionPropertiesRef;
        if (!isBlankParagraph(object)) node->writeDocx(writer);
    }
}

void QdDocxPageSection::writeText(QdTextFileWriter* writer, bool isInline) {
    if (!body || body->count() == 0) return;
    bool skipLeading = isFirstSection != 0;
    int32_t emptyCount = 0;
    for (QdObject* object : *body) {
        auto* node = static_cast<QdDocxObject*>(object);
        node->sectionPropertiesRef = sectionPropertiesRef;
        QdDocxParagraph* paragraph = asParagraph(object);
        if (paragraph && paragraph->isBlank()) continue;
        if (paragraph && !startsWithText(paragraph) && !paragraph->holdsPicture()) {
            // At most two empty paragraphs in a row, none before the page's
            // text; one that anchors a text box or picture is never empty.
            if (skipLeading || ++emptyCount > 2) continue;
        } else {
            emptyCount = 0;
        }
        node->writeText(writer, isInline);
        skipLeading = false;
    }
}

void QdDocxPageSection::writeHTML(QdHTMLFileWriter* writer, bool isLast) {
    const QdDocxParagraph* last = isLast ? lastParagraphOfArray(body.get()) : nullptr;
    if (!body) return;
    if (!paragraphColumns || paragraphColumns->count() < 2) {
        for (QdObject* object : *body) {
            auto* node = static_cast<QdDocxObject*>(object);
            node->nodeRect = frame;
            node->sectionPropertiesRef = sectionPropertiesRef;
            if (!isBlankParagraph(object)) node->writeHTML(writer, node == last);
        }
        return;
    }
    if (body->count() > 0) writeBodyInColumns(writer, last);
}

void QdDocxPageSection::writeBodyInColumns(QdHTMLFileWriter* writer, const QdDocxObject* last) {
    int32_t columnIndex = 0;
    QdRect columnRect;
    bool containerOpen = false;
    bool columnOpen = false;
    for (QdObject* object : *body) {
        auto* node = static_cast<QdDocxObject*>(object);
        node->nodeRect = frame;
        node->sectionPropertiesRef = sectionPropertiesRef;
        int32_t kind = separatorKind(object);
        QdDocxParagraph* paragraph = asParagraph(object);
        if (kind == 3 && !containerOpen) {
            writeColumnContainer(writer);
            columnRect = openColumn(writer, columnIndex);
            containerOpen = columnOpen = true;
        } else if (paragraph && paragraph->isBlank()) {
            continue;
        } else if (paragraph && paragraph->columnBreakBefore && containerOpen) {
            ++columnIndex;
            if (columnOpen) writer->writeEndElement(false);
            columnRect = openColumn(writer, columnIndex);
            columnOpen = true;
        }
        node->nodeRect = columnRect;
        node->writeHTML(writer, node == last);
    }
    // Whatever was opened for the columns is closed, so the page's elements
    // stay balanced even when the body lacks its closing separator.
    if (columnOpen) writer->writeEndElement(false);
    if (containerOpen) writer->writeEndElement(false);
}

void QdDocxPageSection::writeColumnContainer(QdHTMLFileWriter* writer) const {
    QdRef<QdString> style = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    style->appendFormat("width: 100%%;");
    if (contentFrame.x > frame.x) style->appendFormat("padding-left: %0.2f%s;", rem(contentFrame.x - frame.x), "rem");
    int32_t layoutMode = currentLayoutMode();
    if (layoutMode == 0 || layoutMode == 1) {
        style->appendFormat("box-sizing: border-box;");
        appendGridColumns(style.get(), sectionProperties, layoutMode);
    }
    writer->writeStartElement("div");
    writer->writeAttribute("class", "column");
    writer->writeAttribute("style", style->UTF8String());
}

QdRect QdDocxPageSection::openColumn(QdHTMLFileWriter* writer, int32_t index) const {
    writer->writeCommentFormat("Column %d / %u", index + 1, sectionProperties.columnCount);
    writer->writeStartElement("div");
    writer->writeAttribute("class", "col");
    writer->writeAttribute("style", "box-sizing: border-box;");
    const QdDocxSectionProperties& section = sectionProperties;
    if (section.equalColumnWidth > 0) {
        float x = (section.equalColumnWidth + section.columnSpace) * static_cast<float>(index) + contentFrame.x;
        return {x, contentFrame.y, section.equalColumnWidth, contentFrame.height};
    }
    const QdDocxColumn* columns = section.columnList();
    float x = contentFrame.x;
    float width = 0;
    for (uint32_t i = 0; i < section.columnListCount(); ++i) {
        if (static_cast<int32_t>(i) == index) {
            width = columns[i].width;
            break;
        }
        x += columns[i].width + columns[i].spaceAfter;
    }
    return {x, contentFrame.y, width, contentFrame.height};
}
