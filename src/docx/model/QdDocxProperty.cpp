/*
 * Writes section properties where WordprocessingML wants them, chosen by kind: bare at the body's
 * end, or inside an empty paragraph's properties for a break before it. A kind other than these
 * two writes nothing, in either format.
 */
#include "docx/model/QdDocxProperty.h"

#include "docx/model/QdDocxWriting.h"
#include "foundation/QdTextFileWriter.h"

QdDocxProperty::QdDocxProperty(int32_t kind) : kind(kind) {}

void QdDocxProperty::writeDocx(QdXMLFileWriter* writer) {
    if (kind == FinalSection) {
        writeSectionProperties(writer, sectionProperties);
    } else if (kind == SectionBreak) {
        // Changed on a copy, so the zero spacing reaches only this output and the stored
        // properties stay intact for copy() or another write.
        QdDocxParagraphProperties paragraph = paragraphProperties;
        paragraph.spaceAfter = 0;
        startWordElement(writer, "p");
        writeParagraphProperties(writer, paragraph, runProperties, sectionProperties, 0, nullptr, false, false);
        writer->writeEndElement();
    }
}

void QdDocxProperty::writeText(QdTextFileWriter* writer, bool) {
    if (kind == FinalSection || kind == SectionBreak) writer->writeLineEnd();
    if (kind == SectionBreak) writer->writeLineEnd();
}

QdDocxProperty* QdDocxProperty::copy() const {
    auto* property = new QdDocxProperty(kind);
    property->paragraphProperties = paragraphProperties;
    property->runProperties = runProperties;
    property->sectionProperties = sectionProperties;
    return property;
}

const char* QdDocxProperty::className() const {
    return "QdDocxProperty";
}
