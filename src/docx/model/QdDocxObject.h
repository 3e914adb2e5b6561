// QdDocxObject: the base of every node of the page model that writes itself
// as WordprocessingML, plain text or HTML.
#pragma once

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"

class QdHTMLFileWriter;
class QdTextFileWriter;
class QdXMLFileWriter;
struct QdDocxSectionProperties;

class QdDocxObject : public QdObject {
public:
    QdDocxObject() = default;

    // The three output operations; each does nothing here. `isInline`: the
    // node is written inside a line of other text (table cells). `isLast`:
    // for a section, the page's last section; for an object in a section
    // body, the last paragraph of the page's last section.
    virtual void writeDocx(QdXMLFileWriter* writer);
    virtual void writeText(QdTextFileWriter* writer, bool isInline);
    virtual void writeHTML(QdHTMLFileWriter* writer, bool isLast);

    QdDocxObject* copy() const override;
    const char* className() const override;

    // Kept by every node; zero at construction.
    QdRect nodeRect;
    // Not owned: the section properties in force while the node is written,
    // stored by the enclosing section or paragraph just before writing it.
    QdDocxSectionProperties* sectionPropertiesRef = nullptr;

protected:
    ~QdDocxObject() override = default;
};
