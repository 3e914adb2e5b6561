#include "docx/model/QdDocxSectionProperties.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "docx/model/QdDocxWriting.h"

namespace {

const char* sectionTypeName(int32_t type) {
    static const char* const kNames[] = {"continuous", "evenPage", "nextColumn", "nextPage", "oddPage"};
    return type <= 5 ? kNames[type - 1] : "auto";
}

void writePageSize(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    startWordElement(writer, "pgSz");
    writeWordNumber(writer, "w", twips(section.pageWidth));
    writeWordNumber(writer, "h", twips(section.pageHeight));
    if (section.pageWidth > section.pageHeight) writeWordAttribute(writer, "orient", "landscape");
    writer->writeEndElement();
}

// The bottom margin a page is written with, points. A page's text is placed
// by its own spacing from the top, and nothing stands below its last line:
// the bottom margin is only the room the text has to grow. A word processor
// that sets the lines a little taller than the page keeps them on it within
// a quarter of an inch, where a margin as large as the space left under the
// text moved the last of them onto a page of their own.
constexpr float kMostWrittenBottomMargin = 18.0f;

void writePageMargins(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    const bool capped = section.marginBottom > kMostWrittenBottomMargin;
    startWordElement(writer, "pgMar");
    writeWordNumber(writer, "top", twips(section.marginTop));
    writeWordNumber(writer, "right", twips(section.marginRight));
    writeWordNumber(writer, "bottom", twips(capped ? kMostWrittenBottomMargin : section.marginBottom));
    writeWordNumber(writer, "left", twips(section.marginLeft));
    writeWordNumber(writer, "header", twips(section.headerDistance));
    writeWordNumber(writer, "footer", twips(capped ? 0.0f : section.footerDistance));
    writeWordAttribute(writer, "gutter", "0");
    writer->writeEndElement();
}

void writePageBorders(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    startWordElement(writer, "pgBorders");
    writeWordAttribute(writer, "offsetFrom", "page");
    const char* const sides[] = {"top", "left", "bottom", "right"};
    for (int32_t i = 0; i < 4; ++i) writeBorder(writer, sides[i], section.pageBorders.entries[i]);
    writer->writeEndElement();
}

void writeUnequalColumns(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    writeWordAttribute(writer, "equalWidth", "0");
    const QdDocxColumn* columns = section.columnList();
    for (uint32_t i = 0; i < section.columnListCount(); ++i) {
        startWordElement(writer, "col");
        writeWordNumber(writer, "w", twips(columns[i].width));
        if (columns[i].spaceAfter > 0) writeWordNumber(writer, "space", twips(columns[i].spaceAfter));
        writer->writeEndElement();
    }
}

void writeColumns(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    startWordElement(writer, "cols");
    if (section.columnSeparator) writeWordAttribute(writer, "sep", "0");
    writer->writeAttributeNSFormat(kWordNamespace, "num", "%u", section.columnCount);
    if (section.equalColumnWidth > 0 && section.columnSpace > 0) {
        writeWordNumber(writer, "space", twips(section.columnSpace));
    } else if (section.equalColumnWidth > 0) {
        // A switch, not a width: the columns are equal.
        writeWordAttribute(writer, "equalWidth", "1");
    } else {
        writeUnequalColumns(writer, section);
    }
    writer->writeEndElement();
}

void writeDocumentGrid(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    startWordElement(writer, "docGrid");
    writeWordAttribute(
        writer, "type",
        std::string(section.docGridType, strnlen(section.docGridType, sizeof section.docGridType)).c_str());
    writeWordNumber(writer, "linePitch", twips(section.linePitch));
    writer->writeEndElement();
}

}  // namespace

void QdDocxSectionProperties::clear() {
    QdDocxSectionProperties cleared;
    cleared.hasBreak = hasBreak;
    cleared.type = type;
    cleared.hasPageBorders = hasPageBorders;
    cleared.pageBorders.clear();
    *this = cleared;
}

void QdDocxSectionProperties::setColumns(const QdDocxColumn* list, int32_t count) {
    if (!list || count < 1) {
        columns_.reset();
        columnCount = 0;
        return;
    }
    columns_ = std::make_shared<const std::vector<QdDocxColumn>>(list, list + count);
    columnCount = static_cast<uint32_t>(count);
}

const QdDocxColumn* QdDocxSectionProperties::columnList() const {
    return columnListCount() > 0 ? columns_->data() : nullptr;
}

uint32_t QdDocxSectionProperties::columnListCount() const {
    if (!columns_) return 0;
    return std::min(columnCount, static_cast<uint32_t>(columns_->size()));
}

QdDocxSectionProperties makeDefaultSectionProperties() {
    QdDocxSectionProperties section;
    section.clear();
    section.hasBreak = 0;
    section.type = 1;
    section.pageWidth = 578.0f;
    section.pageHeight = 640.0f;
    section.marginTop = 63.0f;
    section.columnCount = 1;
    section.hasPageBorders = 0;
    section.pageBorders = makeEmptyBorders();
    return section;
}

// The children follow the schema's order of CT_SectPr: type, pgSz, pgMar,
// pgBorders, cols, docGrid.
void writeSectionProperties(QdXMLFileWriter* writer, const QdDocxSectionProperties& section) {
    startWordElement(writer, "sectPr");
    if (section.type > 0) writeWordElement(writer, "type", sectionTypeName(section.type));
    writePageSize(writer, section);
    writePageMargins(writer, section);
    if (section.hasPageBorders > 0) writePageBorders(writer, section);
    if (section.columnCount > 1) writeColumns(writer, section);
    if (section.docGridType[0] != '\0') writeDocumentGrid(writer, section);
    writer->writeEndElement();
}
