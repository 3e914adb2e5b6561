// QdDocxPageSection: one horizontal band of a page, a text box or a table
// cell that is written as one WordprocessingML section: its section
// properties (size, margins, text columns), the text lines it was built
// from, the paragraphs made of them (one list per text column), the tables
// given to it, and its body: the objects in output order that its writers
// walk. Writers in QdDocxPageSectionWriters.cpp.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxFlowContent.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"

class QdDocxPage;
class QdDocxParagraph;

class QdDocxPageSection : public QdDocxObject, public QdDocxFlowContent {
public:
    enum RegionKind : int32_t { PageRegion = 0, TextBoxRegion = 1, TableCellRegion = 2 };

    // With the default section properties.
    QdDocxPageSection();
    explicit QdDocxPageSection(const QdDocxSectionProperties& properties);

    // The section written as a WordprocessingML body: the objects of `body`
    // in order, blank paragraphs left out. The second argument is not read;
    // callers pass 0. The one-argument slot stays the empty one of
    // QdDocxObject: a section never stands inside another body.
    using QdDocxObject::writeDocx;
    virtual void writeDocx(QdXMLFileWriter* writer, int32_t);
    // The body's text, with at most two empty paragraphs in a row and none
    // before the first text of a page.
    void writeText(QdTextFileWriter* writer, bool isInline) override;
    // The body, in a grid of columns when the section has several.
    void writeHTML(QdHTMLFileWriter* writer, bool isLast) override;

    // The same page, records, flags, frames and bottom space; the previous
    // section, tables and body shared; new lists of the same line columns,
    // paragraph columns and top fillers; no floating tables.
    QdDocxPageSection* copy() const override;
    const char* className() const override;

    // As content of a text box: the body with both flags clear.
    void writeTextBoxDocx(QdXMLFileWriter* writer) override;
    void writeTextBoxText(QdTextFileWriter* writer) override;
    void writeTextBoxHTML(QdHTMLFileWriter* writer) override;
    // The runs of every line of the line columns.
    void appendLineRuns(QdArray* runs) override;
    // The top of the section's band.
    float anchorOriginY() const override;

    // The first paragraph without a section break: in `body` (null while
    // there is none) or in the paragraph columns, first column first.
    QdDocxParagraph* firstParagraph(bool searchBody) const;
    // The last paragraph without a section break of the paragraph columns,
    // last column first.
    QdDocxParagraph* lastParagraph() const;
    // The body paragraph that a picture anchored at (x, y) belongs to; null
    // without a body or a match.
    QdDocxParagraph* paragraphAtPoint(float x, float y) const;
    // Takes up to `amount` points of space from the top and the bottom of
    // every paragraph column; answers what the last column could not take
    // (0 for a negative amount).
    float trimVerticalSpace(float amount);
    // The section's text columns from its line columns: equal ones when a
    // common width fits between them, else one width per column.
    void computeSectionColumns();
    // Whether equal columns with `spacing` between them separate the line
    // columns; the spacing becomes the one that fits.
    bool fitEqualColumns(float& spacing) const;

    // QdArray per line column of QdDocxRunTextLine (the default section holds
    // its one paragraph instead).
    QdRef<QdArray> lineColumns;
    // Not owned: the page the section belongs to.
    QdDocxPage* page = nullptr;
    QdDocxSectionProperties sectionProperties;
    int32_t regionKind = PageRegion;
    uint8_t isFirstPage = 0;
    uint8_t isLastPage = 0;
    uint8_t isFirstSection = 0;
    uint8_t isLastSection = 0;
    // The band: x is the left margin and width the text width.
    QdRect frame;
    // The box of the section's text, with the space above and below it.
    QdRect contentFrame;
    // QdArray per text column of body objects: paragraphs, later with tables
    // and blank paragraphs among them.
    QdRef<QdArray> paragraphColumns;
    QdRef<QdDocxPageSection> previousSection;
    // Blank paragraphs between the top of the frame and the text.
    QdRef<QdArray> topFillers;
    // Free space below the text, points.
    float bottomSpace = 0;
    QdRef<QdArray> tables;
    QdRef<QdArray> floatingTables;
    // The content in output order; null until it is assembled.
    QdRef<QdArray> body;

protected:
    ~QdDocxPageSection() override = default;

private:
    void writeBodyInColumns(QdHTMLFileWriter* writer, const QdDocxObject* last);
    // The text flow reads a section's body in order, each picture after the
    // last paragraph it sits beside, or with the paragraph whose text it lies
    // on (an underline, a highlight); one beside no text stays with its
    // paragraph.
    void writeFlowingBody(QdHTMLFileWriter* writer, const QdDocxObject* last);
    void writeColumnContainer(QdHTMLFileWriter* writer) const;
    // Opens column `index` and answers its rectangle on the page.
    QdRect openColumn(QdHTMLFileWriter* writer, int32_t index) const;
};

// The section of a page without text: one empty paragraph at the top of
// the text area. Owned by the caller, who sets its page and flags.
QdRef<QdDocxPageSection> makeDefaultPageSection(const QdDocxSectionProperties& properties);
// The last paragraph without a section break of the array, or null.
QdDocxParagraph* lastParagraphOfArray(const QdArray* objects);
// Left edge of a column of lines: the smallest box x; 0 for none.
float columnLeftEdge(const QdArray* lines);
// Right edge: the greatest box right edge plus the blank width of the line's
// last run; 0 for none.
float columnRightEdge(const QdArray* lines);
