// The section's writers: each walks the section's body, gives every object
// the section's references and leaves out blank paragraphs; HTML puts the
// body of a section with several text columns into a grid of columns.
#include <cstdint>
#include <vector>

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxRunPict.h"
#include "docx/model/QdDocxSeparator.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"

namespace {

// Null stands both for a null object and for one of another class, so callers need to test only
// the result.
QdDocxParagraph* asParagraph(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxParagraph)) ? static_cast<QdDocxParagraph*>(object) : nullptr;
}

// Anything that is not a paragraph, null included, counts as not blank, so the writers leave out
// paragraphs alone.
bool isBlankParagraph(QdObject* object) {
    QdDocxParagraph* paragraph = asParagraph(object);
    return paragraph && paragraph->isBlank();
}

// Zero covers null and objects that are no separator, so the column writer can ask for the kind of
// any body object without checking its class first.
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

// Layout mode 0 gives the columns in rem, other modes as percentages of the room between the page
// margins. In a room of 500 points, equal columns of 240 with a space of 20 come to 48% and 4%.
void appendGridColumns(QdString* style, const QdDocxSectionProperties& section, int32_t layoutMode) {
    // For a page width of 10 points or less 524 points are used, so a section without a page size
    // does not make percentOf divide by zero or a negative width.
    double width = section.pageWidth > 10 ? section.pageWidth - section.marginLeft - section.marginRight : 524.0;
    // A positive equal width describes the columns at once and the column list is not read.
    // openColumn makes the same choice, and the two must agree for its rectangles to match the
    // grid.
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
    // Each listed column gives its own track in list order: in a room of 500 points, widths of 150
    // and 300 append 30% and 60%.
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

// One dimension above zero is enough to keep the bounds, so a flat rule 100 points wide and 0 high
// is still placed by them.
QdRect pictureBox(const QdDocxRunPict* picture) {
    const QdRect bounds = picture->bounds();
    return bounds.width > 0 || bounds.height > 0 ? bounds : picture->frame();
}

// The comparisons are strict, so boxes that only touch do not overlap: for one from 0 to 10 and
// one starting at 10, the second test is 10 < 10.
bool overlapsVertically(QdRect a, QdRect b) {
    return a.y < b.y + b.height && b.y < a.y + a.height;
}

bool overlapsHorizontally(QdRect a, QdRect b) {
    return a.x < b.x + b.width && b.x < a.x + a.width;
}

// The index in `body` of the paragraph a picture is read after: the first
// whose text it lies on, else the last whose text it stands beside, else
// `anchor`, the paragraph that holds it.
int32_t paragraphBeside(const QdArray* body, const QdDocxRunPict* picture, int32_t anchor) {
    const QdRect box = pictureBox(picture);
    int32_t beside = anchor;
    for (int32_t i = 0; i < body->count(); ++i) {
        const QdDocxParagraph* paragraph = asParagraph(body->objectAtIndex(i));
        if (!paragraph || paragraph->isBlank() || !paragraph->lines || paragraph->lines->count() == 0) continue;
        const QdRect text = paragraph->textRect;
        if (!overlapsVertically(box, text)) continue;
        if (overlapsHorizontally(box, text)) return i;
        // A paragraph level with the picture is only remembered, and a later one replaces it,
        // while the search goes on for text the picture lies on. If paragraphs 2 and 3 stand
        // beside it and 5 lies under it, the answer is 5; without 5 it is 3.
        beside = i;
    }
    return beside;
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
    // The flag falls with the first object written, whatever its class; in later sections it is
    // false from the start, so their leading empty paragraphs are only held to the limit of two.
    bool skipLeading = isFirstSection != 0;
    int32_t emptyCount = 0;
    for (QdObject* object : *body) {
        auto* node = static_cast<QdDocxObject*>(object);
        node->sectionPropertiesRef = sectionPropertiesRef;
        QdDocxParagraph* paragraph = asParagraph(object);
        // A blank paragraph leaves emptyCount alone, so empty paragraphs on both sides of it still
        // count as one row.
        if (paragraph && paragraph->isBlank()) continue;
        if (paragraph && !startsWithText(paragraph) && !paragraph->holdsPicture()) {
            // At most two empty paragraphs in a row, none before the page's
            // text; one that anchors a text box or picture is never empty.
            if (skipLeading || ++emptyCount > 2) continue;
        } else {
            // Text, a held picture or an object that is no paragraph ends the row. In a later
            // section, three empty paragraphs, one with text and another empty one lose only the
            // third.
            emptyCount = 0;
        }
        node->writeText(writer, isInline);
        skipLeading = false;
    }
}

// One column in layout mode 1 goes to writeFlowingBody, one column in another mode is written
// object by object here, and two or more paragraph columns go to writeBodyInColumns whatever the
// mode.
void QdDocxPageSection::writeHTML(QdHTMLFileWriter* writer, bool isLast) {
    // Stays null unless the caller says this is the last section, so node == last then holds for
    // no object.
    const QdDocxParagraph* last = isLast ? lastParagraphOfArray(body.get()) : nullptr;
    if (!body) return;
    const bool oneColumn = !paragraphColumns || paragraphColumns->count() < 2;
    if (oneColumn && QdDocxWriteContext::of(*writer).layoutMode() == 1) {
        writeFlowingBody(writer, last);
        return;
    }
    if (oneColumn) {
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

// Needs a body, which writeHTML has checked. Two passes are necessary because a picture may belong
// after a paragraph that comes before its anchor: every picture is assigned to a body index before
// anything is written.
void QdDocxPageSection::writeFlowingBody(QdHTMLFileWriter* writer, const QdDocxObject* last) {
    std::vector<std::vector<QdDocxObject*>> following(static_cast<size_t>(body->count()));
    for (int32_t i = 0; i < body->count(); ++i) {
        QdDocxParagraph* paragraph = asParagraph(body->objectAtIndex(i));
        if (!paragraph || paragraph->isBlank() || !paragraph->runGroups) continue;
        // The paragraph's own writer now leaves its pictures out, so each one must be collected
        // below and written by the second pass, or it would be lost from the page.
        paragraph->picturesWrittenApart = 1;
        for (QdObject* group : *paragraph->runGroups) {
            for (QdObject* run : *static_cast<QdArray*>(group)) {
                if (auto* picture = dynamic_cast<QdDocxRunPict*>(run)) {
                    following[static_cast<size_t>(paragraphBeside(body.get(), picture, i))].push_back(picture);
                }
            }
        }
    }
    for (int32_t i = 0; i < body->count(); ++i) {
        auto* node = static_cast<QdDocxObject*>(body->objectAtIndex(i));
        node->nodeRect = frame;
        node->sectionPropertiesRef = sectionPropertiesRef;
        if (!isBlankParagraph(node)) node->writeHTML(writer, node == last);
        const std::vector<QdDocxObject*>& pictures = following[static_cast<size_t>(i)];
        if (pictures.empty()) continue;
        writer->writeStartElement("div");
        writer->writeAttribute("class", "paragraph-pict");
        for (QdDocxObject* picture : pictures) {
            // The pictures sit inside run groups, so the assignments above, made on body objects,
            // do not reach them.
            picture->nodeRect = frame;
            picture->sectionPropertiesRef = sectionPropertiesRef;
            picture->writeHTML(writer, false);
        }
        writer->writeEndElement(false);
    }
}

// Objects ahead of the opening separator are written outside the grid. After it, each column break
// moves on to a new column, and the objects that follow get that column's rectangle.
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
        // Only the first separator of this kind opens the grid. It is then written itself, inside
        // the first column.
        if (kind == 3 && !containerOpen) {
            writeColumnContainer(writer);
            columnRect = openColumn(writer, columnIndex);
            containerOpen = columnOpen = true;
        } else if (paragraph && paragraph->isBlank()) {
            continue;
        } else if (paragraph && paragraph->columnBreakBefore && containerOpen) {
            // The old column's div is closed before the next opens; otherwise the columns would
            // nest instead of standing side by side in the grid.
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

// The div is left open on return, and the caller closes it after the last column.
void QdDocxPageSection::writeColumnContainer(QdHTMLFileWriter* writer) const {
    QdRef<QdString> style = QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
    style->appendFormat("width: 100%%;");
    // The padding moves the grid to where the content starts: a content frame at 90 inside a frame
    // at 72 gives 18 points, written in rem.
    if (contentFrame.x > frame.x) style->appendFormat("padding-left: %0.2f%s;", rem(contentFrame.x - frame.x), "rem");
    int32_t layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    if (layoutMode == 0 || layoutMode == 1) {
        // With border-box the padding counts within the width of 100%; without it the container
        // would be wider than its parent by that padding.
        style->appendFormat("box-sizing: border-box;");
        appendGridColumns(style.get(), sectionProperties, layoutMode);
    }
    writer->writeStartElement("div");
    writer->writeAttribute("class", "column");
    writer->writeAttribute("style", style->UTF8String());
}

// Opens one column's div, which the caller must close, and returns the column's rectangle. The
// index counts from zero, the comment written to the page from one.
QdRect QdDocxPageSection::openColumn(QdHTMLFileWriter* writer, int32_t index) const {
    writer->writeCommentFormat("Column %d / %u", index + 1, sectionProperties.columnCount);
    writer->writeStartElement("div");
    writer->writeAttribute("class", "col");
    writer->writeAttribute("style", "box-sizing: border-box;");
    const QdDocxSectionProperties& section = sectionProperties;
    if (section.equalColumnWidth > 0) {
        // With columns of 200, a space of 20 and content starting at 50, index 1 starts at 220 +
        // 50 = 270.
        float x = (section.equalColumnWidth + section.columnSpace) * static_cast<float>(index) + contentFrame.x;
        return {x, contentFrame.y, section.equalColumnWidth, contentFrame.height};
    }
    const QdDocxColumn* columns = section.columnList();
    float x = contentFrame.x;
    float width = 0;
    // Sums the columns before the index: after a first column of 150 with 20 behind it, index 1
    // starts 170 points into the content. An index past the list ends behind the last column with
    // a width of 0.
    for (uint32_t i = 0; i < section.columnListCount(); ++i) {
        if (static_cast<int32_t>(i) == index) {
            width = columns[i].width;
            break;
        }
        x += columns[i].width + columns[i].spaceAfter;
    }
    return {x, contentFrame.y, width, contentFrame.height};
}
