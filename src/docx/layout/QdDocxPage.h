// QdDocxPage: the model of one converted page. The page parser fills its
// lists of runs while the page is scanned, then runs `layoutPage`, which
// turns them into sections of paragraphs; the output document finally has
// the page write its part file through its sections. A page lives on the
// worker thread that converts it.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxBorders.h"
#include "docx/model/QdDocxPagePart.h"
#include "docx/model/QdDocxSectionProperties.h"
#include "foundation/QdArray.h"
#include "foundation/QdCancelHandle.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdDocxDocument;
class QdDocxParagraph;
class QdDocxRunTextBox;
class QdDocxRunTextPath;
class QdDocxTableParser;
class QdHTMLFileWriter;
class QdPDFOptions;
class QdTextFileWriter;
class QdXMLFileWriter;

class QdDocxPage : public QdObject, public QdDocxPagePart {
public:
    // `pageNumber` and `position` are 1-based; `cancel` is the converter's
    // handle; the size is in points.
    QdDocxPage(int32_t pageNumber, int32_t position, bool isFirstPage, bool isLastPage, const QdCancelHandle& cancel,
               float width, float height, QdMatrix transform);

    // A page of the same construction values, page borders and section
    // properties, with empty lists.
    QdDocxPage* copy() const override;
    const char* className() const override;

    // A new paragraph in `paragraphs` (owned by the list), after finishing
    // the previous one's spacing and taking over its property records.
    QdDocxParagraph* newParagraph();
    // The last paragraph the parser made, or null.
    QdDocxParagraph* lastParagraph();

    // The layout pipeline with the options of the conversion (not owned;
    // null: the defaults); stops between steps once the cancel flag is set,
    // leaving the page as it is. `textOnly` is set for plain-text output,
    // which has no pictures: then images are not merged and shapes are not
    // drawn into images.
    void layoutPage(const QdPDFOptions* options, bool textOnly = false);
    // The pipeline's steps up to and with the table step; the tables that
    // step builds go to `builtTables` when given (QdDocxTable). False when
    // the cancel flag stopped it.
    bool layoutThroughTables(const QdPDFOptions* options, bool textOnly, QdArray* builtTables = nullptr);

    // Gives each table to a section (the first that holds it, lies within
    // it or covers more than half of it, else the first section), assembles
    // every section's body, then registers every image's file with the
    // output document (when there is one); the relationship id replaces the
    // image run's.
    void placeTablesAndAssembleSections();

    // All drawn objects numbered 0, 1, 2, ... in drawing order, and the text
    // runs' creation positions in that order.
    void sortObjectsByZOrder();

    // The page writers: two bookmark elements, then every section's body.
    void writePageDocx(QdXMLFileWriter* writer);
    void writePageText(QdTextFileWriter* writer);
    // A page div (in both layout modes) holding every section.
    void writePageHTML(QdHTMLFileWriter* writer);

    // What the output document asks of the page.
    int32_t pagePosition() const override { return position; }
    void writeDocxPart(QdXMLFileWriter* writer) override { writePageDocx(writer); }
    void writeTextPart(QdTextFileWriter* writer) override { writePageText(writer); }
    void writeHTMLPart(QdHTMLFileWriter* writer) override { writePageHTML(writer); }

    bool isCancelled() const { return cancel->isCancelled(); }
    // What the Word options of the layout ask for; false without them.
    bool mergesParagraphs() const;
    bool trimsBlankSpace() const;
    float pageWidth() const { return sectionProperties.pageWidth; }
    float pageHeight() const { return sectionProperties.pageHeight; }
    // The middle half of the page both ways: what a page's background covers.
    QdRect centreRegion() const;

    // Given to every text run; "en-US".
    QdRef<QdString> language;
    // Not owned; set by the page parser.
    QdDocxDocument* document = nullptr;
    // Not owned: the options handed to the layout, for its steps that are
    // handed only the page; null: the defaults.
    const QdPDFOptions* layoutOptions = nullptr;
    // 0: no frame round the page; otherwise the table finder's frame kind.
    int32_t pageBorderKind = 0;
    QdDocxBorders pageBorders = makeEmptyBorders();
    // Page size from construction; margins and borders from the text layout.
    QdDocxSectionProperties sectionProperties;
    // QdDocxRunText: the horizontal text runs.
    QdRef<QdArray> textRuns;
    // QdDocxRunTextBox.
    QdRef<QdArray> textBoxes;
    // QdDocxRunTextPath: text drawn at other angles.
    QdRef<QdArray> textPaths;
    QdRef<QdArray> images;
    QdRef<QdArray> paths;
    QdRef<QdArray> tables;
    // The table finder of the table step.
    QdRef<QdDocxTableParser> tableParser;
    // Parser state: a rotated text box is being collected.
    uint8_t textBoxMode = 0;
    // QdDocxParagraph made by the parser (text boxes, OCR); null until the
    // first is made.
    QdRef<QdArray> paragraphs;
    QdRef<QdDocxRunTextBox> currentTextBox;
    // Parser state of the text path being collected.
    uint8_t textPathMode = 0;
    QdRef<QdDocxRunTextPath> currentTextPath;
    QdRef<QdArray> currentTextPathRuns;
    // QdDocxPageSection in reading order.
    QdRef<QdArray> sections;
    // Gives every section that has no paragraph an empty one at its top, so
    // that no later step meets a section without a paragraph.
    void ensureSectionParagraphs();

    // Counters the parser numbers its runs with.
    int32_t nextDrawingOrder = 0;
    int32_t nextPictureNumber = 0;
    int32_t nextTextBoxNumber = 1;
    // Counts the floating tables the page's writers have stacked.
    int32_t drawingCounter = 0;
    float defaultFontSize = 12.0f;
    QdMatrix transform;
    int32_t pageNumber;
    // 1-based place in the conversion's page list; names the page's part.
    int32_t position;
    uint8_t isFirstPage;
    uint8_t isLastPage;
    // Set once a section of the page has received its new-page break.
    uint8_t pageBreakWritten = 0;
    // Not owned, never null; outlives the page's layout.
    const QdCancelHandle* cancel;

protected:
    // Defined where the parser-state classes are complete.
    ~QdDocxPage() override;

private:
    // Steps of the pipeline. The language and size step answers false when
    // the cancel flag stopped it.
    bool applyLanguageAndFontSizes();
    void regroupRunsByShowText();
    void giveTablesToSections();
};
