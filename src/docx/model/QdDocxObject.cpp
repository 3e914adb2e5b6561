/*
 * Gives page nodes output operations that write nothing, so a subclass overrides just the formats
 * it needs, and a copy that shares the section properties pointer.
 */
#include "docx/model/QdDocxObject.h"

void QdDocxObject::writeDocx(QdXMLFileWriter*) {}

void QdDocxObject::writeText(QdTextFileWriter*, bool) {}

void QdDocxObject::writeHTML(QdHTMLFileWriter*, bool) {}

QdDocxObject* QdDocxObject::copy() const {
    auto* object = new QdDocxObject();
    object->nodeRect = nodeRect;
    object->sectionPropertiesRef = sectionPropertiesRef;
    return object;
}

const char* QdDocxObject::className() const {
    return "QdDocxObject";
}
