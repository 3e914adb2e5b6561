// QdDocxRunTab: a tab character inside a paragraph, with the tab stop it
// asks for.
#pragma once

#include "docx/model/QdDocxRun.h"

class QdDocxRunTab : public QdDocxRun {
public:
    QdDocxRunTab() = default;

    // w:r with the run properties and a w:tab.
    void writeDocx(QdXMLFileWriter* writer) override;
    // Two blanks.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // A span of class "tab" as wide as the gap.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;
    // The left tab stop of the paragraph's w:tabs at `position`.
    virtual void writeTabStop(QdXMLFileWriter* writer);

    // Copies isRecognized, the run properties, position and width.
    QdDocxRunTab* copy() const override;
    const char* className() const override;

    // Tab-stop position in points from the paragraph's left edge.
    float position = 0;
    // Width of the gap the tab stands for, points.
    float width = 0;

protected:
    ~QdDocxRunTab() override = default;
};
