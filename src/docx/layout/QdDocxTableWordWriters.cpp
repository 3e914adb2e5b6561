// The table's WordprocessingML writers: the plain w:tbl with its rows and
// cells, and for a floating table the text box that holds it, as VML or as
// DrawingML with a VML fallback.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxPictureMedia.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableCell.h"
#include "docx/layout/QdDocxTableTurnedText.h"
#include "docx/model/QdDocxComparisons.h"
#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunImage.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxSeparator.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriting.h"
#include "foundation/QdString.h"

namespace {

using Side = QdDocxBorders::Side;

// The mark of the paragraph that a continuation cell must hold: as small as
// a paragraph gets, in half points.
constexpr const char* kContinuationMarkSize = "5";
constexpr int32_t kContinueMerge = 3;

bool isDrawingMLVersion(int32_t markupVersion) {
    return (markupVersion >= 2007 && markupVersion <= 2009) || markupVersion == 20010;
}

// Room the text box round a floating table keeps to spare on its right and
// below. A text box that defines its type lays its text out without padding,
// but an office suite then takes the paragraph that holds a table's box for
// one of its own floating tables and drops that paragraph's indent; without
// the definition it pads the box, and room to spare keeps the table from
// being shrunk to fit and its last row from being cut off.
constexpr double kFrameSpareRoom = 10;

// The text box round a floating table, page points: the table's box grown
// by its left and top border on each side, so the borders show whole, and by
// room to spare on its right and below.
struct TextBoxFrame {
    double left = 0, top = 0, width = 0, height = 0;
};

TextBoxFrame textBoxFrame(const QdDocxTable& table) {
    const QdDocxBorder* borders = table.tableProperties.borders.entries;
    const double leftBorder = borders[Side::Left].width;
    const double topBorder = borders[Side::Top].width;
    TextBoxFrame frame;
    frame.left = table.box.x - leftBorder;
    frame.top = table.box.y - topBorder;
    frame.width = std::max(0.0, table.box.width + 2 * leftBorder) + kFrameSpareRoom;
    frame.height = std::max(0.0, table.box.height + 2 * topBorder) + kFrameSpareRoom;
    return frame;
}

// An office suite that reads a text box opening on a table drops the
// indents of the paragraph the box is anchored in, and that paragraph's
// lines wrap elsewhere. A paragraph this high opens the VML box instead,
// and the box starts as much higher.
constexpr double kLeadParagraphHeight = 1.0;

// A w:p of no text, kLeadParagraphHeight high: an exact line that high of
// a font that small.
void writeLeadParagraph(QdXMLFileWriter* writer) {
    startWordElement(writer, "p");
    startWordElement(writer, "pPr");
    startWordElement(writer, "spacing");
    writeWordAttribute(writer, "before", "0");
    writeWordAttribute(writer, "after", "0");
    writeWordNumber(writer, "line", kLeadParagraphHeight * 20.0);
    writeWordAttribute(writer, "lineRule", "exact");
    writer->writeEndElement();
    startWordElement(writer, "rPr");
    writeWordElement(writer, "sz", "2");
    writeWordElement(writer, "szCs", "2");
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}

// The frame's top from the anchor paragraph's origin, else from the page.
double frameTop(const QdDocxTable& table, const TextBoxFrame& frame) {
    return table.anchorParagraph ? frame.top - table.anchorParagraph->anchorOriginY() : frame.top;
}

void writeEmptyElement(QdXMLFileWriter* writer, const char* uri, const char* name) {
    writer->writeStartElementNS(uri, name);
    writer->writeEndElement();
}

void writeEmptyRunProperties(QdXMLFileWriter* writer) {
    startWordElement(writer, "rPr");
    writer->writeEndElement();
}

// The highest drawing order among the page's pictures behind the text that
// the table's text was drawn over; -1 for none.
int32_t highestPictureUnderText(const QdDocxTable& table) {
    int32_t highest = -1;
    for (const QdArray* pictures : {table.page->images.get(), table.page->paths.get(), table.page->textBoxes.get(),
                                    table.page->textPaths.get()}) {
        if (!pictures) continue;
        for (QdObject* item : *pictures) {
            const auto* picture = static_cast<const QdDocxRunPict*>(item);
            if (picture->wrapMode != QdDocxRunPict::BehindText || picture->drawingOrder <= highest) continue;
            if (table.textDrawnOver(coveredBox(picture), picture->firstZIndex)) highest = picture->drawingOrder;
        }
    }
    return highest;
}

// The table's drawing order from its page's counter (0 without a page):
// each floating table stacks above the ones written before it. A table
// stands where its rules were drawn, but its text was drawn later: over a
// picture that the text was drawn on, the table stacks above that picture,
// else the picture would hide the text.
void takeDrawingOrder(QdDocxTable& table) {
    table.drawingOrder = table.page ? table.page->drawingCounter++ : 0;
    table.wrapMode = QdDocxRunPict::BehindText;
    if (!table.page) return;
    const int32_t under = highestPictureUnderText(table);
    if (under < table.drawingOrder) return;
    table.drawingOrder = under;
    table.aboveItsOrder = 1;
}

// A table in the flow is the plain w:tbl, and false; a floating one takes
// its drawing order and opens the w:r that holds its text box.
bool startFloatingRun(QdDocxTable& table, QdXMLFileWriter* writer) {
    if (!table.floating) {
        table.writeTableElement(writer);
        return false;
    }
    takeDrawingOrder(table);
    startWordElement(writer, "r");
    writeEmptyRunProperties(writer);
    return true;
}

// w:pict > v:shape: the VML text box holding the plain table.
void writeTextBoxPict(QdDocxTable& table, QdXMLFileWriter* writer) {
    const TextBoxFrame frame = textBoxFrame(table);
    startWordElement(writer, "pict");
    // Without the type's own definition an office suite takes the text
    // box's default insets and sets the table 4 points off on both axes.
    writeTextBoxShapeType(writer);
    startTextBoxShape(writer, "Table");

    QdRef<QdString> style = QdRef<QdString>::adopt(new QdString());
    style->appendFormat("position:%s;left:%0.0f;text-align:%s;", "absolute", 0.0, "left");
    style->appendFormat("width:%0.0fpt;height:%0.0fpt;", outputNumber(frame.width),
                        outputNumber(frame.height + kLeadParagraphHeight));
    style->appendFormat("z-index:%d;", table.wordZIndex());
    style->appendFormat("mso-position-horizontal-relative:%s;margin-left:%0.0fpt;", "page", outputNumber(frame.left));
    style->appendFormat("mso-position-vertical-relative:%s;margin-top:%0.0fpt;",
                        table.anchorParagraph ? "paragraph" : "page",
                        outputNumber(frameTop(table, frame) - kLeadParagraphHeight));
    style->appendFormat("v-text-anchor:%s", "top");
    writer->writeAttribute("style", style->UTF8String());
    writer->writeAttribute("filled", "false");
    writer->writeAttribute("stroked", "false");

    writer->writeStartElementNS(kVMLNamespace, "textbox");
    writer->writeAttribute("inset", "0,0,0,0");
    startWordElement(writer, "txbxContent");
    writeLeadParagraph(writer);
    table.writeTableElement(writer);
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeStartElementNS(kWordVMLNamespace, "wrap");
    writer->writeAttribute("type", "none");
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}

void writePosition(QdXMLFileWriter* writer, const char* axis, const char* relativeFrom, double points) {
    writer->writeStartElementNS(kWordDrawingNamespace, axis);
    writer->writeAttribute("relativeFrom", relativeFrom);
    writer->writeStartElementNS(kWordDrawingNamespace, "posOffset");
    writer->writeCharactersFormat("%0.0f", emu(points));
    writer->writeEndElement();
    writer->writeEndElement();
}

void writeExtent(QdXMLFileWriter* writer, const char* uri, const char* name, const TextBoxFrame& frame) {
    writer->writeStartElementNS(uri, name);
    writer->writeAttributeFormat("cx", "%0.0f", emu(frame.width));
    writer->writeAttributeFormat("cy", "%0.0f", emu(frame.height));
    writer->writeEndElement();
}

QdDocxTableProperties tablePropertiesOf(const QdDocxTable* table) {
    return table ? table->tableProperties : makeDefaultTableProperties();
}

// The last object a cell's sections write, blank paragraphs left out as the
// sections leave them and markers writing nothing, is a paragraph: what a
// w:tc must end with.
bool sectionsEndWithParagraph(const QdArray* sections) {
    const QdObject* last = nullptr;
    for (QdObject* item : *sections) {
        const auto* section = static_cast<const QdDocxPageSection*>(item);
        if (!section->body) continue;
        for (QdObject* object : *section->body) {
            if (dynamic_cast<const QdDocxSeparator*>(object)) continue;
            const auto* paragraph = dynamic_cast<const QdDocxParagraph*>(object);
            if (!paragraph || !paragraph->isBlank()) last = object;
        }
    }
    return dynamic_cast<const QdDocxParagraph*>(last) != nullptr;
}

// While a cell writes its content, its pictures stand from its left edge:
// Word and its readers place a picture anchored in a cell from the cell,
// whatever the frame it names.
class PicturesFromCellEdge {
public:
    PicturesFromCellEdge(const QdArray* images, float cellLeft) : images_(images), cellLeft_(cellLeft) {
        shift(-cellLeft_);
    }
    ~PicturesFromCellEdge() { shift(cellLeft_); }
    PicturesFromCellEdge(const PicturesFromCellEdge&) = delete;
    PicturesFromCellEdge& operator=(const PicturesFromCellEdge&) = delete;

private:
    void shift(float by) const {
        for (QdObject* item : *images_) {
            if (QdDocxImageInfo* info = static_cast<QdDocxRunImage*>(item)->imageInfo()) info->x += by;
        }
    }

    const QdArray* images_;
    float cellLeft_;
};

}  // namespace

void QdDocxTable::writeDocx(QdXMLFileWriter* writer) {
    writeDocx(writer, wordVersion);
}

void QdDocxTable::writeDocx(QdXMLFileWriter* writer, int32_t markupVersion) {
    if (markupVersion == 2006) {
        writeDocxVML(writer);
    } else if (isDrawingMLVersion(markupVersion)) {
        writeDocxAlternateContent(writer);
    }
}

void QdDocxTable::writeTableElement(QdXMLFileWriter* writer) {
    startWordElement(writer, "tbl");
    writeTableProperties(writer, tableProperties);
    if (gridColumnCount >= 1) {
        startWordElement(writer, "tblGrid");
        for (int32_t column = 0; column < gridColumnCount; ++column) {
            // A grid without a width for the column writes it 0 wide rather
            // than reading past the widths.
            const size_t index = static_cast<size_t>(column);
            const float width = index < gridColumnWidths.size() ? gridColumnWidths[index] : 0.0f;
            startWordElement(writer, "gridCol");
            writeWordNumber(writer, "w", twips(width));
            writer->writeEndElement();
        }
        writer->writeEndElement();
    }
    shareSpacingAmongRows();
    for (QdObject* item : *rows) {
        auto* row = static_cast<QdDocxTableRow*>(item);
        row->table = this;
        row->writeDocx(writer);
    }
    writer->writeEndElement();
}

void QdDocxTable::writeDocxVML(QdXMLFileWriter* writer) {
    if (!startFloatingRun(*this, writer)) return;
    writeTextBoxPict(*this, writer);
    writer->writeEndElement();
}

void QdDocxTable::writeDocxAlternateContent(QdXMLFileWriter* writer) {
    // One drawing order for both forms: they describe the same shape.
    if (!startFloatingRun(*this, writer)) return;
    writer->writeStartElementNS(kMarkupCompatibilityNamespace, "AlternateContent");
    writer->setPrefix("wps", kWordShapeNamespace);
    writer->writeStartElementNS(kMarkupCompatibilityNamespace, "Choice");
    writer->writeAttribute("Requires", "wps");
    writeDrawingAnchor(writer);
    writer->writeEndElement();
    // The rows took their share of the spacing in the first form; the
    // fallback writes them as they are now.
    const float before = spaceBefore, after = spaceAfter;
    spaceBefore = spaceAfter = 0;
    writer->writeStartElementNS(kMarkupCompatibilityNamespace, "Fallback");
    writeTextBoxPict(*this, writer);
    writer->writeEndElement();
    spaceBefore = before;
    spaceAfter = after;
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxTable::writeDrawingAnchor(QdXMLFileWriter* writer) {
    const TextBoxFrame frame = textBoxFrame(*this);
    const int32_t number = zIndex + 1;

    writeDrawingAnchorStart(writer);
    writePosition(writer, "positionH", "page", frame.left);
    writePosition(writer, "positionV", anchorParagraph ? "paragraph" : "page", frameTop(*this, frame));
    writeExtent(writer, kWordDrawingNamespace, "extent", frame);
    char name[48];
    std::snprintf(name, sizeof name, "Freeform: Table %d", number);
    writeDrawingFrameProperties(writer, number, name);

    std::snprintf(name, sizeof name, "Textbox %d", number);
    startWordShape(writer, number, name);
    writer->writeStartElementNS(kWordShapeNamespace, "cNvSpPr");
    writer->writeAttribute("txBox", "1");
    writer->writeEndElement();

    writer->writeStartElementNS(kWordShapeNamespace, "spPr");
    writeShapeTransform(writer, frame.width, frame.height);
    writer->writeStartElementNS(kDrawingMLNamespace, "prstGeom");
    writer->writeAttribute("prst", "rect");
    writeEmptyElement(writer, kDrawingMLNamespace, "avLst");
    writer->writeEndElement();
    writer->writeEndElement();

    writer->writeStartElementNS(kWordShapeNamespace, "txbx");
    startWordElement(writer, "txbxContent");
    writeTableElement(writer);
    startWordElement(writer, "p");
    startWordElement(writer, "pPr");
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();

    writer->writeStartElementNS(kWordShapeNamespace, "bodyPr");
    for (const char* inset : {"bIns", "lIns", "rIns", "tIns"}) writer->writeAttribute(inset, "0");
    writer->writeAttribute("wrap", "square");
    writeEmptyElement(writer, kDrawingMLNamespace, "noAutofit");
    writer->writeEndElement();

    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}

void QdDocxTableRow::writeDocx(QdXMLFileWriter* writer) {
    startWordElement(writer, "tr");
    QdDocxRowProperties properties = rowProperties;
    properties.height = writtenHeight();
    writeRowProperties(writer, properties);
    for (QdObject* item : *cells) {
        auto* cell = static_cast<QdDocxTableCell*>(item);
        cell->row = this;
        cell->writeDocx(writer);
    }
    writer->writeEndElement();
}

void QdDocxTableCell::writeDocx(QdXMLFileWriter* writer) {
    if (group && group != this) {
        if (columnIndex != group->columnIndex) return;
        if (rowIndex == group->rowIndex) {
            group->writeDocx(writer);
        } else {
            group->writeContinuationDocx(writer);
        }
        return;
    }

    startWordElement(writer, "tc");
    writeCellProperties(writer, tablePropertiesOf(table()), propertiesForWriting(), columnIndex, columnSpan, rowIndex,
                        rowSpan);

    if (nestedTables->count() > 0) {
        const QdDocxSectionProperties nested = nestedSectionProperties();
        for (QdObject* item : *nestedTables) {
            auto* table = static_cast<QdDocxTable*>(item);
            table->sectionProperties = nested;
            table->prepareForOutput();
            table->writeDocx(writer);
        }
    }

    const PicturesFromCellEdge pictures(images.get(), x);
    const bool hasSections = sections && sections->count() > 0;
    if (hasSections) {
        for (QdObject* item : *sections) static_cast<QdDocxPageSection*>(item)->writeDocx(writer, 0);
    }
    writeTurnedTextDocx(turnedText.get(), writer);
    if (pictureParagraph) pictureParagraph->writeDocx(writer);
    // A cell ends with a paragraph; one whose sections end with none (all
    // blank, or a nested table last) and that holds no turned text and no
    // picture paragraph gets the empty one too.
    const bool endsWithParagraph =
        turnedText->count() > 0 || pictureParagraph || (hasSections && sectionsEndWithParagraph(sections.get()));
    if (!endsWithParagraph) {
        QdDocxParagraphProperties paragraph;
        QdDocxRunProperties run;
        emptyParagraphFormats(paragraph, run);
        startWordElement(writer, "p");
        writeParagraphProperties(writer, paragraph, run, makeDefaultSectionProperties(), 0, nullptr, false, false);
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

void QdDocxTableCellGroup::writeContinuationDocx(QdXMLFileWriter* writer) {
    QdDocxCellProperties properties = cellProperties;
    QdDocxBorder cleared;
    cleared.color = QdRGBA{0, 0, 0, 255};
    properties.borders.entries[Side::Top] = cleared;
    properties.verticalMerge = kContinueMerge;

    startWordElement(writer, "tc");
    writeCellProperties(writer, tablePropertiesOf(table()), properties, columnIndex, columnSpan, rowIndex, rowSpan);
    startWordElement(writer, "p");
    startWordElement(writer, "pPr");
    startWordElement(writer, "rPr");
    writeWordElement(writer, "sz", kContinuationMarkSize);
    writeWordElement(writer, "szCs", kContinuationMarkSize);
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}
