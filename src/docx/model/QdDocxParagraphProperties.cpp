/*
 * Turns a paragraph's formatting record into the w:pPr element and supplies the record's defaults.
 * One function opens pPr and lets small helpers each add a child, so the order of its calls is the
 * order in the file. Lengths arrive in points and leave as twips, twentieths of a point. Nothing
 * is kept between calls; each helper closes the elements it opens, which leaves the writer back
 * inside pPr for the next one.
 */
#include "docx/model/QdDocxParagraphProperties.h"

#include <cmath>
#include <cstring>
#include <string>

#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "docx/model/QdDocxValueNames.h"
#include "docx/model/QdDocxWriting.h"

namespace {

void writeTabStops(QdXMLFileWriter* writer, int32_t tabCount, const QdDocxTabStop* tabStops) {
    startWordElement(writer, "tabs");
    for (int32_t i = 0; i < tabCount; ++i) {
        startWordElement(writer, "tab");
        const QdDocxTabStop& stop = tabStops[i];
        // The kind is a fixed field of 16 bytes; strnlen stops at its end even when no terminator
        // is there, and the string copy adds one.
        writeWordAttribute(writer, "val", std::string(stop.kind, strnlen(stop.kind, sizeof stop.kind)).c_str());
        writeWordNumber(writer, "pos", twips(stop.position));
        writer->writeEndElement();
    }
    writer->writeEndElement();
}

void writeNumbering(QdXMLFileWriter* writer, const QdDocxParagraphProperties& paragraph) {
    // The schema wants ilvl before numId inside numPr.
    startWordElement(writer, "numPr");
    startWordElement(writer, "ilvl");
    writer->writeAttributeNSFormat(kWordNamespace, "val", "%d", paragraph.numberingLevel);
    writer->writeEndElement();
    startWordElement(writer, "numId");
    writer->writeAttributeNSFormat(kWordNamespace, "val", "%d", paragraph.numberingId);
    writer->writeEndElement();
    writer->writeEndElement();
}

// Negative spaces are written as 0.
double spaceTwips(float space) {
    return space < 0 ? 0.0 : twips(space);
}

void writeSpacing(QdXMLFileWriter* writer, const QdDocxParagraphProperties& paragraph) {
    startWordElement(writer, "spacing");
    writeWordNumber(writer, "before", spaceTwips(paragraph.spaceBefore));
    writeWordNumber(writer, "after", spaceTwips(paragraph.spaceAfter));
    // The font size test guards the division below. An "auto" record whose font size is 0 falls
    // through and has its pitch written as "exact".
    bool automatic = strcmp(paragraph.lineRule, "auto") == 0 && paragraph.lineFontSize > 0;
    // With a pitch of 18 points on a 12-point font, 18 * 240 / 12 gives 360, one and a half lines.
    if (automatic) {
        // In 240ths of a line; the attribute takes whole numbers only.
        writeWordNumber(writer, "line", outputNumber(paragraph.lineSpacing * 240.0 / paragraph.lineFontSize));
        writeWordAttribute(writer, "lineRule", "auto");
    } else {
        writeWordNumber(writer, "line", twips(paragraph.lineSpacing));
        writeWordAttribute(writer, "lineRule", "exact");
    }
    writer->writeEndElement();
}

void writeIndents(QdXMLFileWriter* writer, const QdDocxParagraphProperties& paragraph) {
    startWordElement(writer, "ind");
    // A first-line indent of exactly 0 is written as 1 twip, so the attribute is present in both
    // cases. Other values are rounded to whole twips: 36 points become 720, and 0.01 points round
    // to 0.
    if (paragraph.firstLineIndent == 0) {
        writeWordAttribute(writer, "firstLine", "1");
    } else {
        writeWordNumber(writer, "firstLine", std::round(twips(paragraph.firstLineIndent)));
    }
    if (paragraph.leftIndent == 0) {
        writeWordAttribute(writer, "left", "0");
    } else {
        writeWordNumber(writer, "left", std::round(twips(paragraph.leftIndent)));
    }
    // A negative right indent lends the line room in the margin.
    if (paragraph.rightIndent != 0) writeWordNumber(writer, "right", std::round(twips(paragraph.rightIndent)));
    writer->writeEndElement();
}

}  // namespace

QdDocxParagraphProperties makeDefaultParagraphProperties() {
    // Starts from a cleared record, so what is not set here stays 0: left aligned, no list, no
    // outline level.
    QdDocxParagraphProperties properties;
    setRecordText(properties.styleId, "null");
    properties.lineSpacing = 12.0f;
    setRecordText(properties.lineRule, "exact");
    setRecordText(properties.textDirectionName, "none");
    setRecordText(properties.textAlignName, "left");
    return properties;
}

// The children follow the schema's order of CT_PPr: numPr, tabs,
// autoSpaceDE, autoSpaceDN, spacing, ind, jc, outlineLvl, rPr, sectPr.
void writeParagraphProperties(QdXMLFileWriter* writer, const QdDocxParagraphProperties& paragraph,
                              const QdDocxRunProperties& run, const QdDocxSectionProperties& section, int32_t tabCount,
                              const QdDocxTabStop* tabStops, bool autoSpaceDE, bool autoSpaceDN) {
    startWordElement(writer, "pPr");
    if (paragraph.numberingId > 0) writeNumbering(writer, paragraph);
    // An empty tabs element is not allowed by the schema, so without stops the element is left
    // out.
    if (tabCount > 0 && tabStops) writeTabStops(writer, tabCount, tabStops);
    // True writes the value 0, which switches off Word's automatic spacing beside East Asian text;
    // false omits the element and leaves Word's default, which is on.
    if (autoSpaceDE) writeWordElement(writer, "autoSpaceDE", "0");
    if (autoSpaceDN) writeWordElement(writer, "autoSpaceDN", "0");
    writeSpacing(writer, paragraph);
    writeIndents(writer, paragraph);
    // An alignment without a name falls back to left, so jc is written in either case.
    const char* justification = justificationName(paragraph.alignment);
    writeWordElement(writer, "jc", justification ? justification : "left");
    if (paragraph.outlineLevel > 0) {
        startWordElement(writer, "outlineLvl");
        writer->writeAttributeNSFormat(kWordNamespace, "val", "%d", paragraph.outlineLevel);
        writer->writeEndElement();
    }
    // The paragraph mark is formatted from the run argument; paragraph.markRunProperties is not
    // read here.
    writeRunProperties(writer, run);
    // A sectPr inside pPr makes this paragraph the last one of its section.
    if (section.hasBreak) writeSectionProperties(writer, section);
    writer->writeEndElement();
}
