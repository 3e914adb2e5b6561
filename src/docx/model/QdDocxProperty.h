// QdDocxProperty: the body element of a page section that carries section
// properties: the body's final w:sectPr, or an empty paragraph that ends a
// section.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxParagraphProperties.h"
#include "docx/model/QdDocxRunProperties.h"
#include "docx/model/QdDocxSectionProperties.h"

class QdDocxProperty : public QdDocxObject {
public:
    enum Kind : int32_t { FinalSection = 1, SectionBreak = 2 };

    explicit QdDocxProperty(int32_t kind = FinalSection);

    // Kind 1: a bare w:sectPr. Kind 2: a w:p whose w:pPr has no space after
    // and carries the section properties when their break flag is set.
    void writeDocx(QdXMLFileWriter* writer) override;
    // One line end for kind 1, two for kind 2.
    void writeText(QdTextFileWriter* writer, bool isInline) override;

    QdDocxProperty* copy() const override;
    const char* className() const override;

    int32_t kind;
    QdDocxParagraphProperties paragraphProperties = makeDefaultParagraphProperties();
    QdDocxRunProperties runProperties = makeDefaultRunProperties();
    QdDocxSectionProperties sectionProperties = makeDefaultSectionProperties();

protected:
    ~QdDocxProperty() override = default;
};
