/*
 * Writes a tab gap in three forms: DOCX gets a tab element whose reach is set by a separate stop
 * in the paragraph's properties, plain text gets fixed blanks, and HTML gets a span. Position
 * serves only the DOCX stop, width only the HTML.
 */
#include "docx/model/QdDocxRunTab.h"

#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"

void QdDocxRunTab::writeDocx(QdXMLFileWriter* writer) {
    startWordElement(writer, "r");
    writeRunProperties(writer, runProperties);
    writeWordElement(writer, "tab");
    writer->writeEndElement();
}

void QdDocxRunTab::writeTabStop(QdXMLFileWriter* writer) {
    startWordElement(writer, "tab");
    writeWordAttribute(writer, "val", "left");
    // Points become twentieths of a point: 36 points is written as 720.
    writeWordNumber(writer, "pos", twips(position));
    writer->writeEndElement();
}

void QdDocxRunTab::writeText(QdTextFileWriter* writer, bool) {
    writer->writeText("  ");
}

void QdDocxRunTab::writeHTML(QdHTMLFileWriter* writer, bool) {
    double gap = outputNumber(width);
    writer->writeStartElementInline("span", true);
    writer->writeAttribute("class", "tab");
    writer->writeAttributeFormat("qd-pdf-width", "%0.2fpx", gap);
    // Mode 0 turns the gap into a margin, so 36 gives 3.60rem; mode 1 holds one blank; in other
    // modes the span stays empty.
    int layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    if (layoutMode == 0) {
        writer->writeAttributeFormat("style", "margin-left: %0.2f%s;", gap / 10.0, "rem");
    } else if (layoutMode == 1) {
        writer->writeText(false, "&nbsp;", true);
    }
    writer->writeEndElement(true);
}

QdDocxRunTab* QdDocxRunTab::copy() const {
    // Fields not assigned below keep their defaults in the copy.
    auto* tab = new QdDocxRunTab();
    tab->isRecognized = isRecognized;
    tab->runProperties = runProperties;
    tab->position = position;
    tab->width = width;
    return tab;
}

const char* QdDocxRunTab::className() const {
    return "QdDocxRunTab";
}
