// QdDocxFlowContent: what the picture-like runs need of the paragraphs and
// page sections of the layout. A text box holds its text as such objects and
// a picture may be anchored to a paragraph; QdDocxParagraph and
// QdDocxPageSection implement this beside their QdDocxObject base, so that
// the model reaches them without depending on the layout.
#pragma once

class QdArray;
class QdHTMLFileWriter;
class QdTextFileWriter;
class QdXMLFileWriter;

class QdDocxFlowContent {
public:
    // The object as content of a text box. A paragraph first puts all its
    // line runs into one group (flattenLineRuns), then writes itself; a
    // section writes its body (its WordprocessingML body writer, its text
    // and HTML writers with both flags clear).
    virtual void writeTextBoxDocx(QdXMLFileWriter* writer) = 0;
    virtual void writeTextBoxText(QdTextFileWriter* writer) = 0;
    virtual void writeTextBoxHTML(QdHTMLFileWriter* writer) = 0;
    // Appends the runs of the object's text lines, in order: a section the
    // runs of every line of every list of its line columns, a paragraph its
    // allLineRuns.
    virtual void appendLineRuns(QdArray* runs) = 0;
    // The y, in page points, from which a picture anchored to the object is
    // placed: for a paragraph, the top of its text box minus its space before.
    virtual float anchorOriginY() const = 0;

protected:
    ~QdDocxFlowContent() = default;
};
