#include "QdDocxObject.h"

#include "QdConversionContext.h"
#include "QdPDFOptions.h"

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

const QdPDF2WordOptions* currentWordOptions() {
    const QdPDFOptions* options = QdConversionContext::sharedContext()->options;
    return options ? options->wordOptions.get() : nullptr;
}

int currentLayoutMode() {
    const QdPDF2WordOptions* options = currentWordOptions();
    return options ? options->layoutMode : 0;
}
