// The table's HTML writers: a table element with a colgroup, rows and cells
// carrying colspan and rowspan, and all geometry in CSS; a floating table
// stands in a positioned container. Lengths are points / 10 in "rem"; the
// exact page layout (layoutMode 0) writes absolute geometry, the text flow
// (layoutMode 1) percentages of the page.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableTurnedText.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxHTMLLinePlacement.h"
#include "docx/model/QdDocxRunCSS.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdString.h"

namespace {

using Side = QdDocxBorders::Side;

constexpr int kExactLayout = 0;
constexpr int kTextFlow = 1;
// The page the text flow measures against when the table has no section.
constexpr float kDefaultPageWidth = 596.0f;
constexpr float kDefaultLeftMargin = 2.4f;
constexpr float kDefaultTextWidth = 524.0f;
// A floating table wider than this keeps a least width in the text flow.
constexpr float kWideTable = 240.0f;
constexpr float kLeastWideWidth = 240.0f;
constexpr float kFlowMarginTop = 2.4f;
// Lengths below this count as none.
constexpr float kNegligible = 0.1f;

QdRef<QdString> emptyString() {
    return QdRef<QdString>::adopt((new QdString())->initCopy(nullptr));
}

double rem(double points) {
    return outputNumber(pointsToRem(points));
}

double percentOf(double points, double whole) {
    return outputNumber(points * 100.0 / whole);
}

// A picture in a cell that the page paints before the cell's text, such as
// the cell's shading, lies under that text; the layout only keeps the text
// outside the table off it.
void sendPicturesUnderLaterText(const QdArray* images, const QdArray* textRuns) {
    int32_t lastText = INT32_MIN;
    for (const QdObject* run : *textRuns) lastText = std::max(lastText, static_cast<const QdDocxRun*>(run)->zIndex);
    for (QdObject* item : *images) {
        auto* image = static_cast<QdDocxRunPict*>(item);
        if (image->zIndex < lastText) image->wrapMode = QdDocxRunPict::BehindText;
    }
}

void writeStyle(QdHTMLFileWriter* writer, const QdString* css) {
    if (css->hasText()) writer->writeAttribute("style", css->UTF8String());
}

void appendBackground(QdString* css, const QdRGBA& color) {
    css->appendFormat("background-color: #%s;", rgbHexText(color).data());
}

// text-align of a table or row alignment: right (1) or center (2).
void appendAlignment(QdString* css, int32_t alignment) {
    if (alignment > 0) css->appendFormat("text-align: %s;", alignmentName(alignment));
}

// The top-left corner of a floating table's container in the exact layout.
QdPoint containerOrigin(const QdDocxTable& table) {
    const QdDocxBorder* borders = table.tableProperties.borders.entries;
    return QdPoint{table.box.x - borders[Side::Left].width, table.box.y - borders[Side::Top].width};
}

// The container of a floating table: where the table's frame stands, its
// outer border included.
QdRef<QdString> containerCss(const QdDocxTable& table, int layoutMode) {
    QdRef<QdString> css = emptyString();
    if (layoutMode == kExactLayout) {
        const QdPoint origin = containerOrigin(table);
        css->appendFormat("position: absolute;");
        css->appendFormat("top: %0.2f%s;", rem(origin.y), "rem");
        css->appendFormat("left: %0.2f%s;", rem(origin.x), "rem");
    } else if (layoutMode == kTextFlow) {
        const QdDocxSectionProperties* owner = table.sectionPropertiesRef;
        double pageWidth = owner ? owner->pageWidth : kDefaultPageWidth;
        const double leftMargin = owner ? owner->marginLeft : kDefaultLeftMargin;
        const QdRect frame = table.textBoxInfo ? table.textBoxInfo->box() : table.box;
        css->appendFormat("margin-top: %0.2f%%;", 0.24);
        if (frame.width > kWideTable) css->appendFormat("min-width: %0.2f%s;", rem(kLeastWideWidth), "rem");
        if (table.nodeRect.width > 0) {
            pageWidth = table.nodeRect.width;
            css->appendFormat("margin-left: %0.2f%%;", percentOf(frame.x - table.nodeRect.x, pageWidth));
        } else {
            css->appendFormat("margin-left: %0.2f%%;", percentOf(frame.x - leftMargin, pageWidth));
        }
        css->appendFormat("width: %0.2f%%;", percentOf(frame.width, pageWidth));
    }
    css->appendFormat("text-align: left;");
    // A table holds the page's text: over the pictures behind the text,
    // under those in front of it.
    css->appendFormat("z-index: 0;");
    return css;
}

// Declarations for the four sides of a cell; each side that draws a line
// (style above 1) is written, equal sides in one shorthand.
void bordersCss(QdString* css, const QdDocxBorder& top, const QdDocxBorder& left, const QdDocxBorder& bottom,
                const QdDocxBorder& right) {
    auto declare = [css](const char* property, const QdDocxBorder& border) {
        if (border.style <= 1) return;
        css->appendFormat("%s: max(0.68px, %.3f%s) solid #%s; ", property, rem(border.width), "rem",
                          rgbHexText(border.color).data());
    };
    if (compareBorders(top, left) && compareBorders(top, bottom) && compareBorders(top, right)) {
        declare("border", top);
        return;
    }
    if (compareBorders(top, bottom)) {
        declare("border-block", top);
    } else {
        declare("border-top", top);
        declare("border-bottom", bottom);
    }
    if (compareBorders(left, right)) {
        declare("border-inline", left);
    } else {
        declare("border-left", left);
        declare("border-right", right);
    }
}

// The td's colspan and rowspan attributes, and its CSS appended to `css`.
void cellCssAndSpans(QdHTMLFileWriter* writer, QdString* css, const QdDocxCellProperties& properties,
                     const QdDocxTableCell& cell, const QdDocxTable* table, int layoutMode) {
    if (properties.gridSpan > 0) writer->writeAttributeFormat("colspan", "%d", properties.gridSpan);
    if (properties.hideMark) css->appendFormat("display:none;");
    if (properties.noWrap) css->appendFormat("white-space: nowrap;");
    if (properties.verticalMerge == 1 || properties.verticalMerge == 2) {
        writer->writeAttributeFormat("rowspan", "%d", cell.rowSpan);
    }
    const QdDocxBorder* borders = properties.borders.entries;
    bordersCss(css, borders[Side::Top], borders[Side::Left], borders[Side::Bottom], borders[Side::Right]);
    if (properties.shading.pattern != 0) appendBackground(css, properties.shading.fill);
    if (properties.verticalAlign == 1 || properties.verticalAlign == 2) {
        css->appendFormat("vertical-align: %s;", properties.verticalAlign == 1 ? "center" : "bottom");
    }
    // Lines running up the cell are lines running down it turned half a turn.
    if (properties.textDirection == kCellTextDown) css->appendFormat("writing-mode: vertical-rl;");
    if (properties.textDirection == kCellTextUp)
        css->appendFormat("writing-mode: vertical-rl; transform: rotate(180deg);");
    if (layoutMode != kExactLayout) return;
    // A cell whose column the grid does not know states its width.
    const bool inGrid =
        table && cell.columnIndex >= 0 && static_cast<size_t>(cell.columnIndex) < table->gridColumnWidths.size();
    if (!inGrid || std::fabs(properties.width - table->gridColumnWidths[cell.columnIndex]) > kNegligible) {
        css->appendFormat("width: %0.3f%s;", rem(properties.width), "rem");
    }
}

}  // namespace

void QdDocxTable::writeHTML(QdHTMLFileWriter* writer, bool) {
    if (!writer) return;
    // The lines of the cells' paragraphs are placed from the container.
    std::optional<QdDocxHTMLLinePlacement> inContainer;
    const int layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    if (floating) {
        writer->writeStartElement("div");
        writer->writeAttribute("class", "table-container");
        writeStyle(writer, containerCss(*this, layoutMode).get());
        inContainer.emplace(containerOrigin(*this));
    }
    writer->writeStartElement("table");
    writer->writeAttribute("class", "table");
    QdRef<QdString> css = emptyString();
    tableCss(css.get(), layoutMode);
    writeStyle(writer, css.get());
    writeColGroup(writer);
    shareSpacingAmongRows();
    for (QdObject* object : *rows) {
        auto* row = static_cast<QdDocxTableRow*>(object);
        row->sectionPropertiesRef = sectionPropertiesRef;
        row->writeHTML(writer, false);
    }
    writer->writeEndElement(false);
    if (floating) writer->writeEndElement(false);
}

void QdDocxTable::tableCss(QdString* css, int layoutMode) const {
    const QdDocxTableProperties& properties = tableProperties;
    const QdDocxSectionProperties* owner = sectionPropertiesRef;
    const bool positioned = properties.verticalAnchor != 0 || properties.horizontalAnchor != 0;
    if (layoutMode == kTextFlow) {
        // The offset as a share of the page (positioned) or of the text
        // width (flowing).
        double whole = kDefaultPageWidth;
        double offset = properties.positionX;
        if (!positioned) {
            whole = owner ? owner->pageWidth - owner->marginLeft - owner->marginRight : kDefaultTextWidth;
            offset = properties.indent;
        } else if (owner) {
            whole = owner->pageWidth;
        }
        if (std::fabs(offset) > kNegligible) css->appendFormat("margin-left: %0.2f%%;", percentOf(offset, whole));
        css->appendFormat("margin-top: %0.3f%s;", rem(kFlowMarginTop), "rem");
        const float frameWidth = textBoxInfo ? textBoxInfo->width : 0;
        if (std::fabs(frameWidth) <= kNegligible) css->appendFormat("table-layout: fixed;");
    } else if (layoutMode == kExactLayout && positioned) {
        if (std::fabs(properties.positionX) > kNegligible) {
            css->appendFormat("left: %0.3f%s;", rem(properties.positionX), "rem");
        }
        if (std::fabs(properties.positionY) > kNegligible) {
            css->appendFormat("top: %0.3f%s;", rem(properties.positionY), "rem");
        }
        css->appendFormat("table-layout: fixed;");
    } else if (layoutMode == kExactLayout) {
        if (std::fabs(properties.indent) > kNegligible) {
            css->appendFormat("margin-left: %0.3f%s;", rem(properties.indent), "rem");
        }
        css->appendFormat("table-layout: fixed;");
    } else {
        css->appendFormat("table-layout: fixed;");
    }
    appendAlignment(css, properties.alignment);
    const QdDocxBorder* borders = properties.borders.entries;
    if (borders[Side::Top].style > 1 || borders[Side::Left].style > 1 || borders[Side::Bottom].style > 1 ||
        borders[Side::Right].style > 1) {
        css->appendFormat("border-collapse:collapse;");
    }
    if (properties.shading.pattern != 0 && properties.shading.pattern != 1) {
        appendBackground(css, properties.shading.fill);
    }
    if (properties.cellSpacingType != 0 && std::fabs(properties.cellSpacing) > kNegligible) {
        css->appendFormat("border-spacing: %0.3f%s;", rem(properties.cellSpacing), "rem");
    }
}

void QdDocxTable::writeColGroup(QdHTMLFileWriter* writer) const {
    if (gridColumnCount < 1) return;
    const bool exact = QdDocxWriteContext::of(*writer).layoutMode() == kExactLayout;
    writer->writeStartElement("colgroup");
    for (int32_t column = 0; column < gridColumnCount; ++column) {
        writer->writeStartElement("col");
        // A column the grid holds no width for is left to the browser.
        if (exact && static_cast<size_t>(column) < gridColumnWidths.size()) {
            writer->writeAttributeFormat("style", "width: %0.3f%s;", rem(gridColumnWidths[column]), "rem");
        }
        writer->writeEndElement(false);
    }
    writer->writeEndElement(false);
}

void QdDocxTableRow::rowCss(QdString* css, int layoutMode) const {
    if (rowProperties.hidden) css->appendFormat("display: none;");
    appendAlignment(css, rowProperties.alignment);
    if (rowProperties.heightRule != 0 && layoutMode == kExactLayout) {
        css->appendFormat("height: %0.3f%s;", rem(writtenHeight()), "rem");
    }
}

void QdDocxTableRow::writeHTML(QdHTMLFileWriter* writer, bool) {
    writer->writeStartElement("tr");
    QdRef<QdString> css = emptyString();
    rowCss(css.get(), QdDocxWriteContext::of(*writer).layoutMode());
    writeStyle(writer, css.get());
    for (QdObject* object : *cells) {
        auto* cell = static_cast<QdDocxTableCell*>(object);
        cell->sectionPropertiesRef = sectionPropertiesRef;
        cell->writeHTML(writer, false);
    }
    writer->writeEndElement(false);
}

void QdDocxTableCell::writeHTML(QdHTMLFileWriter* writer, bool isLast) {
    if (group) {
        // The merged cell's colspan and rowspan cover its other members.
        if (group->columnIndex == columnIndex && group->rowIndex == rowIndex) {
            group->sectionPropertiesRef = sectionPropertiesRef;
            group->writeHTML(writer, isLast);
        }
        return;
    }

    const int layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    sendPicturesUnderLaterText(images.get(), textRuns.get());
    writer->writeStartElement("td");
    QdRef<QdString> css = emptyString();
    const QdDocxCellProperties properties = propertiesForWriting();
    cellCssAndSpans(writer, css.get(), properties, *this, table(), layoutMode);
    // Turned lines are the browser's to lay out.
    std::optional<QdDocxHTMLLinePlacement> turned;
    if (properties.textDirection == kCellTextDown || properties.textDirection == kCellTextUp) turned.emplace();
    writeStyle(writer, css.get());

    if (nestedTables->count() > 0) {
        const QdDocxSectionProperties cellSection = nestedSectionProperties();
        for (QdObject* object : *nestedTables) {
            auto* nested = static_cast<QdDocxTable*>(object);
            nested->sectionProperties = cellSection;
            nested->sectionPropertiesRef = sectionPropertiesRef;
            nested->prepareForOutput();
            nested->writeHTML(writer, false);
        }
    }

    if ((sections && sections->count() > 0) || turnedText->count() > 0 || pictureParagraph) {
        if (sections) {
            for (QdObject* object : *sections) {
                auto* section = static_cast<QdDocxPageSection*>(object);
                section->sectionPropertiesRef = sectionPropertiesRef;
                section->writeHTML(writer, false);
            }
        }
        writeTurnedTextHTML(turnedText.get(), writer);
        if (pictureParagraph) pictureParagraph->writeHTML(writer, false);
    } else {
        QdDocxParagraphProperties paragraph;
        QdDocxRunProperties run;
        emptyParagraphFormats(paragraph, run);
        const QdDocxTable* owner = table();
        const QdDocxSectionProperties section = sectionPropertiesRef ? *sectionPropertiesRef
                                                : owner              ? owner->sectionProperties
                                                                     : makeDefaultSectionProperties();
        const QdPDF2WordOptions* options = QdDocxWriteContext::of(*writer).wordOptions();
        QdRef<QdString> paragraphCss = emptyString();
        cssForParagraphProperties(options, paragraphCss.get(), paragraph, section);
        cssForRunProperties(options, paragraphCss.get(), run, nullptr);
        writer->writeStartElement("p");
        writeStyle(writer, paragraphCss.get());
        writer->writeEndElement(false);
    }
    writer->writeEndElement(false);
}
