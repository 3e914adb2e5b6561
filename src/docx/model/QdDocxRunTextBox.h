// QdDocxRunTextBox: a rectangle whose text was laid out on its own (rotated,
// annotation or framed text), written as a VML text box holding ordinary
// paragraphs.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRunPict.h"
#include "docx/model/QdDocxTextBoxInfo.h"
#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// Opens the v:shape of a VML text box, id "<name> <number>", of the built-in
// text box type.
void startTextBoxShape(QdXMLFileWriter* writer, const char* name);
// The v:shapetype that defines the built-in text box type. A reader that
// does not know the type pads the box by its own default instead of the
// shape's inset, so each text box carries the definition.
void writeTextBoxShapeType(QdXMLFileWriter* writer);

class QdDocxRunTextBox : public QdDocxRunPict {
public:
    QdDocxRunTextBox();
    // Retains the paragraph list (a new empty one for null) and the description.
    QdDocxRunTextBox(QdArray* paragraphs, QdDocxTextBoxInfo* info);

    // w:r > w:pict > v:shape with a v:textbox and its w:txbxContent.
    void writeDocx(QdXMLFileWriter* writer) override;
    // "{" content "}".
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // A div of class "textbox" holding a div of class "textbox-content".
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;
    // The content of the box in HTML: its sections, else its paragraphs,
    // else an empty p as high as the box.
    void writeContentHTML(QdHTMLFileWriter* writer);

    // The run properties, the same paragraph and section arrays, a copy of
    // the description, sourceTag, isPaintedFill, isRecognized,
    // verticalWriting and growsWithText.
    QdDocxRunTextBox* copy() const override;
    const char* className() const override;

    // The box's runs in order: of its sections' line columns when it has
    // sections, else of its paragraphs' lines; empty when it has neither.
    QdRef<QdArray> collectSectionRuns() const;
    // The description as a text-box description, or null.
    QdDocxTextBoxInfo* textBoxInfo() const;

    // Set when the box holds vertical writing: upright characters in
    // columns read top to bottom, right to left, one paragraph per column.
    // Its rotation is 90, the flow of its text; its characters are not
    // turned, so it says nothing about the page being turned.
    uint8_t verticalWriting = 0;
    // Set (the default) when the box grows to hold its text; the boxes the
    // layout makes of text set apart keep their size (QdDocxTextBoxLayout.h).
    uint8_t growsWithText = 1;
    // QdDocxParagraph objects, used when the box has no sections.
    QdRef<QdArray> paragraphs;
    // QdDocxPageSection objects: the box's text laid out as sections.
    QdRef<QdArray> sections;

protected:
    ~QdDocxRunTextBox() override = default;

private:
    void writeTextBoxVML(QdXMLFileWriter* writer);
    void writeShapeStyle(QdXMLFileWriter* writer, const QdDocxTextBoxInfo& info);
    void writeShapePaint(QdXMLFileWriter* writer, const QdDocxTextBoxInfo& info);
    void writeTextBoxContent(QdXMLFileWriter* writer);
    // The text-box description, or a default one for a box without.
    QdRef<QdDocxTextBoxInfo> descriptionOrDefault() const;
};

// 0, 90, 180 or 270: the rotation shared by most of the text boxes (ties go
// to the earlier of 0, 90, 180, 270); 0 without boxes. Boxes of vertical
// writing are not counted.
int32_t dominantTextBoxRotation(const QdArray* textBoxes);
// The runs of the boxes set at the rotation (0, 90, 180 or 270, within 5
// degrees), boxes of vertical writing left out.
int32_t runCountOfTextBoxesAt(const QdArray* textBoxes, int32_t rotation);
