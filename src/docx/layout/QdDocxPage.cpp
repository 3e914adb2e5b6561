/*
 * Turns the runs, pictures, paths and tables gathered for one page into sections of paragraphs,
 * then writes those as Word XML, plain text or HTML. layoutPage drives the work:
 * layoutThroughTables prepares and merges the objects and looks for tables, the text layout
 * follows, and placeTablesAndAssembleSections deals the tables out and assembles each section. The
 * steps pass their results on through the page's own lists, so their order matters, and a
 * cancelled layout stops between steps with the page partly done. The write methods walk
 * `sections`, so layout has to come first.
 */
#include "docx/layout/QdDocxPage.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "docx/layout/QdDocxImageCleanup.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxPathCleanup.h"
#include "docx/layout/QdDocxPictureMedia.h"
#include "docx/layout/QdDocxSectionBody.h"
#include "docx/layout/QdDocxShapesToImages.h"
#include "docx/layout/QdDocxTable.h"
#include "docx/layout/QdDocxTableStep.h"
#include "docx/layout/QdDocxTextBoxLayout.h"
#include "docx/layout/QdDocxTextCleanup.h"
#include "docx/layout/QdDocxTextDecorations.h"
#include "docx/layout/QdDocxTextLayout.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxHTMLLinePlacement.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunText.h"
#include "docx/model/QdDocxRunTextArrays.h"
#include "docx/model/QdDocxRunTextBox.h"
#include "docx/model/QdDocxRunTextPath.h"
#include "docx/model/QdDocxWriteContext.h"
#include "docx/model/QdDocxWriting.h"
#include "docx/model/QdPDFOptions.h"
#include "docx/tables/QdDocxTableParser.h"
#include "foundation/QdHTMLFileWriter.h"
#include "foundation/QdTextFileWriter.h"

namespace {

// The page size a page without a usable one gets: A4, as the page-box
// choice gives for a degenerate box.
constexpr float kFallbackWidth = 595.0f;
constexpr float kFallbackHeight = 842.0f;

// Zero, negative, infinite and NaN lengths all give the fallback. Width and height are judged
// apart, so a page of 600 by 0 becomes 600 by 842.
float usableLength(float length, float fallback) {
    return std::isfinite(length) && length > 0 ? length : fallback;
}

bool isOCRConversion(const QdPDFOptions* options) {
    return options && options->isOCREnabled;
}

// A section that ended up without a paragraph gets the empty paragraph of a
// page without text, at the top of its band, so that the steps after the
// text layout always find a paragraph to model breaks on and anchor
// pictures to.
void giveEmptyParagraph(QdDocxPageSection* section) {
    // A default section is built only for its column, which moves to `section`; the rest is
    // dropped on return. The casts below rely on that section having a column with a paragraph at
    // index 0.
    QdRef<QdDocxPageSection> empty = makeDefaultPageSection(section->sectionProperties);
    auto* column = static_cast<QdArray*>(empty->paragraphColumns->objectAtIndex(0));
    auto* paragraph = static_cast<QdDocxParagraph*>(column->objectAtIndex(0));
    paragraph->textRect.x = section->frame.x;
    paragraph->textRect.y = section->frame.y;
    paragraph->areaRect = section->frame;
    section->paragraphColumns->addObject(column);
}

float areaOf(QdRect rect) {
    return rect.width * rect.height;
}

// The section holds the table, lies within it, or covers more than half of
// it.
bool sectionTakesTable(const QdDocxPageSection* section, QdRect table) {
    const QdRect band = section->frame;
    if (rectContainsRect(band, table) || rectContainsRect(table, band)) return true;
    // Exactly half is not enough: a table of 200 by 100 has an area of 20000, so the shared part
    // must be larger than 10000.
    return areaOf(rectIntersection(band, table)) > areaOf(table) / 2;
}

// The first section in list order that takes the table wins, even if a later one covers more of
// it. A table that no section takes goes to the first section, so the list must not be empty.
QdDocxPageSection* sectionForTable(const QdArray* sections, QdRect table) {
    for (QdObject* item : *sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        if (sectionTakesTable(section, table)) return section;
    }
    return static_cast<QdDocxPageSection*>(sections->objectAtIndex(0));
}

// The start and end elements are siblings paired by the same id, with nothing between them, so the
// bookmark marks a point and encloses no text. Its name is the position in decimal.
void writeBookmarks(QdXMLFileWriter* writer, int32_t position) {
    startWordElement(writer, "bookmarkStart");
    writer->writeAttributeNSFormat(kWordNamespace, "id", "%d", position);
    writer->writeAttributeNSFormat(kWordNamespace, "name", "%d", position);
    writer->writeEndElement();
    startWordElement(writer, "bookmarkEnd");
    writer->writeAttributeNSFormat(kWordNamespace, "id", "%d", position);
    writer->writeEndElement();
}

}  // namespace

// The page stores only the address of `cancel`, so the handle must outlive the page and its
// copies. `paragraphs` is not made here; lastParagraph creates it on first use.
QdDocxPage::QdDocxPage(int32_t pageNumber, int32_t position, bool isFirstPage, bool isLastPage,
                       const QdCancelHandle& cancel, float width, float height, QdMatrix transform)
    : language(QdRef<QdString>::adopt((new QdString())->initWithBytes(5, "en-US"))),
      sectionProperties(makeDefaultSectionProperties()),
      textRuns(newArray()),
      textBoxes(newArray()),
      textPaths(newArray()),
      images(newArray()),
      paths(newArray()),
      tables(newArray()),
      tableParser(QdRef<QdDocxTableParser>::adopt(new QdDocxTableParser())),
      sections(newArray()),
      transform(transform),
      pageNumber(pageNumber),
      position(position),
      isFirstPage(isFirstPage),
      isLastPage(isLastPage),
      cancel(&cancel) {
    sectionProperties.hasBreak = 1;
    sectionProperties.type = 1;
    sectionProperties.pageWidth = usableLength(width, kFallbackWidth);
    sectionProperties.pageHeight = usableLength(height, kFallbackHeight);
}

QdDocxPage::~QdDocxPage() = default;

// The copy has the same numbers, size, transform, borders and section properties, but none of the
// content: its runs, pictures, tables and sections start empty and its language is the
// constructor's default. The caller owns the returned page.
QdDocxPage* QdDocxPage::copy() const {
    auto* page =
        new QdDocxPage(pageNumber, position, isFirstPage, isLastPage, *cancel, pageWidth(), pageHeight(), transform);
    page->pageBorders = pageBorders;
    page->sectionProperties = sectionProperties;
    return page;
}

const char* QdDocxPage::className() const {
    return "QdDocxPage";
}

QdDocxParagraph* QdDocxPage::newParagraph() {
    // This call also creates `paragraphs` when it is still null, which the addObject below depends
    // on.
    QdDocxParagraph* previous = lastParagraph();
    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    if (previous) {
        // Comes before the two copies, so the new paragraph starts from the properties as they
        // stand after this call.
        previous->computeExactLineSpacing();
        paragraph->paragraphProperties = previous->paragraphProperties;
        paragraph->runProperties = previous->runProperties;
    }
    paragraphs->addObject(paragraph.get());
    return paragraph.get();
}

QdDocxParagraph* QdDocxPage::lastParagraph() {
    if (!paragraphs) paragraphs = newArray();
    return static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(paragraphs->count() - 1));
}

// The five lists go into one temporary array, so that a run and a picture are numbered against
// each other and not each within its own kind. Text runs then get a sequence of their own as well.
// Lists that are null are passed over.
void QdDocxPage::sortObjectsByZOrder() {
    QdRef<QdArray> objects = newArray();
    for (const QdRef<QdArray>* list : {&textBoxes, &textRuns, &images, &paths, &tables}) {
        if (*list) objects->addObjectsFromArray(list->get());
    }
    renumberZOrder(objects.get());
    renumberSequence(textRuns.get());
}

// False until layoutThroughTables has stored the options, and whenever there are no Word options.
bool QdDocxPage::mergesParagraphs() const {
    return layoutOptions && layoutOptions->wordOptions && layoutOptions->wordOptions->isMergeParagraph;
}

bool QdDocxPage::trimsBlankSpace() const {
    return layoutOptions && layoutOptions->wordOptions && layoutOptions->wordOptions->isTrimBlankSpace;
}

// The middle half of the page in each direction, a quarter of its area: a page of 600 by 800 gives
// x 150, y 200, width 300 and height 400.
QdRect QdDocxPage::centreRegion() const {
    return {pageWidth() / 4, pageHeight() / 4, pageWidth() / 2, pageHeight() / 2};
}

// The cancel handle is asked after nearly every step, and a cancelled page returns without any
// sign to the caller, who has to ask the handle too. Sections get their missing paragraphs right
// after the text layout because the picture steps need something to anchor to. Pictures are saved
// last, once shapes have been converted and touching pictures merged.
void QdDocxPage::layoutPage(const QdPDFOptions* options, bool textOnly) {
    if (!layoutThroughTables(options, textOnly)) return;
    makeAnnotationTextBox(this);
    if (isCancelled()) return;
    makeCoveredTextBoxes(this, options);
    if (isCancelled()) return;
    detectFramedTextBoxes(this, options);
    if (isCancelled()) return;
    buildTextLayout(this);
    if (isCancelled()) return;
    ensureSectionParagraphs();
    if (isCancelled()) return;
    if (!textOnly) {
        convertPathsToImages(this, options);
        if (isCancelled()) return;
        // In the flowing layout pictures that shapes became merge with
        // the pictures they touch.
        if (isFlowingHTMLLayout(this, options)) mergeTouchingImages(this, options);
    }
    if (isCancelled()) return;
    placeTablesAndAssembleSections();
    if (isCancelled()) return;
    saveImageMedia(this, options);
}

// Answers false when cancelled, in which case the lists may be only partly processed. The options
// are stored first, since mergesParagraphs and trimsBlankSpace read them from the page.
// `builtTables` is handed on to detectTables untouched.
bool QdDocxPage::layoutThroughTables(const QdPDFOptions* options, bool textOnly, QdArray* builtTables) {
    layoutOptions = options;
    sortObjectsByZOrder();
    // Done before any merging, so that the steps which join runs see the page language and the
    // rounded font sizes.
    if (!applyLanguageAndFontSizes()) return false;
    removeTextHiddenByImages(this);
    if (isCancelled()) return false;
    mergeOverprintedRuns(this);
    if (isCancelled()) return false;
    // Null options count as a conversion without OCR, so the runs are regrouped then too.
    if (!isOCRConversion(options)) regroupRunsByShowText();
    mergeAdjacentRuns(this);
    if (isCancelled()) return false;
    cleanUpPaths(this);
    if (isCancelled()) return false;
    if (!textOnly) {
        mergeTouchingImages(this, options);
        if (isCancelled()) return false;
    }
    detectTextDecorationLines(this);
    detectTextShading(this);
    if (isCancelled()) return false;
    // Numbered a second time because the steps above have replaced runs in the lists, and the
    // table search should start from the current objects.
    sortObjectsByZOrder();
    detectTables(this, builtTables);
    return !isCancelled();
}

void QdDocxPage::placeTablesAndAssembleSections() {
    giveTablesToSections();
    // Cleared before the first section is assembled, so that nothing is carried over from an
    // earlier assembly of this page.
    pageBreakWritten = 0;
    for (QdObject* section : *sections) assembleSectionBody(static_cast<QdDocxPageSection*>(section));
    registerImageRelationships(this);
}

// Each section's tables are given anew: a section keeps only the tables
// that fall to it.
void QdDocxPage::giveTablesToSections() {
    for (QdObject* item : *sections) static_cast<QdDocxPageSection*>(item)->tables = newArray();
    // The empty lists above are given out even when the page has no tables. Without a section
    // there is nothing to fall back on, so sectionForTable must not be called.
    if (!tables || sections->count() == 0) return;
    for (QdObject* item : *tables) {
        auto* table = static_cast<QdDocxTable*>(item);
        table->page = this;
        sectionForTable(sections.get(), table->box)->tables->addObject(table);
    }
}

bool QdDocxPage::applyLanguageAndFontSizes() {
    for (QdObject* item : *textRuns) {
        if (isCancelled()) return false;
        auto* run = static_cast<QdDocxRunText*>(item);
        // Overwrites whatever language the run had; an empty or missing page language leaves the
        // run as it is.
        if (language && language->length() > 0) run->setLanguage(language.get());
        run->roundFontSizeToHalfPoints();
    }
    return !isCancelled();
}

// Runs drawn by one text-showing operation become one run again, with
// blanks where the operation moved on by more than a point. The groups are
// those of `runsOfSameShowText` taken one after the other, found in one pass.
void QdDocxPage::regroupRunsByShowText() {
    sortRunsByZOrder(textRuns.get());
    std::unordered_map<int32_t, size_t> slots;
    std::vector<QdRef<QdArray>> groups;
    for (QdObject* item : *textRuns) {
        auto* run = dynamic_cast<QdDocxRunText*>(item);
        size_t slot = groups.size();
        // try_emplace stores the next free slot for an index seen for the first time and returns
        // the earlier slot otherwise. Indices 7, 7, 9, 7 get slots 0, 0, 1, 0, so groups stand in
        // the order of their first run. An item that is not a text run keeps the free slot and
        // forms a group alone.
        if (run) slot = slots.try_emplace(run->showTextIndex, slot).first->second;
        if (slot == groups.size()) groups.push_back(newArray());
        groups[slot]->addObject(item);
    }
    QdRef<QdArray> regrouped = newArray();
    for (const QdRef<QdArray>& group : groups) {
        // A run that is alone in its group is passed on as the same object; only groups of two or
        // more go through mergeRuns.
        QdDocxRunText* merged = group->count() >= 2 ? mergeRuns(group.get(), true) : nullptr;
        regrouped->addObject(merged ? static_cast<QdObject*>(merged) : group->objectAtIndex(0));
    }
    textRuns = regrouped;
}

void QdDocxPage::ensureSectionParagraphs() {
    if (sections->count() == 0) {
        // The only section of the page is both its first and its last. It needs no
        // giveEmptyParagraph, because a default section brings its own paragraph, the very one
        // that function borrows.
        QdRef<QdDocxPageSection> section = makeDefaultPageSection(sectionProperties);
        section->page = this;
        section->isFirstPage = isFirstPage;
        section->isLastPage = isLastPage;
        section->isFirstSection = 1;
        section->isLastSection = 1;
        sections->addObject(section.get());
        return;
    }
    for (QdObject* item : *sections) {
        auto* section = static_cast<QdDocxPageSection*>(item);
        if (!section->firstParagraph(false)) giveEmptyParagraph(section);
    }
}

// The bookmark goes out ahead of the first section, so it stands at the start of the page's
// content.
void QdDocxPage::writePageDocx(QdXMLFileWriter* writer) {
    writeBookmarks(writer, position);
    for (QdObject* section : *sections) static_cast<QdDocxPageSection*>(section)->writeDocx(writer, 0);
}

void QdDocxPage::writePageText(QdTextFileWriter* writer) {
    for (QdObject* section : *sections) static_cast<QdDocxPageSection*>(section)->writeText(writer, false);
}

void QdDocxPage::writePageHTML(QdHTMLFileWriter* writer) {
    writer->writeCommentFormat("Page %d", position);
    const QdDocxSectionProperties& page = sectionProperties;
    int32_t layoutMode = QdDocxWriteContext::of(*writer).layoutMode();
    // Modes 0 and 1 wrap the page in two divs, the page and its content; other modes write the
    // sections bare. Both branches below must open the content div, since the end of the method
    // closes two.
    bool framed = layoutMode == 0 || layoutMode == 1;
    if (framed) {
        writer->writeStartElement("div");
        writer->writeAttribute("class", "qd-pdf-page");
        writer->writeAttributeFormat("id", "qd-pdf-page-%d", position);
        writer->writeAttributeFormat("qd-pdf-width", "%0.2f", outputNumber(page.pageWidth));
        writer->writeAttributeFormat("qd-pdf-height", "%0.2f", outputNumber(page.pageHeight));
        writer->writeAttributeFormat("qd-pdf-padding-top", "%0.2f", outputNumber(page.marginTop));
        writer->writeAttributeFormat("qd-pdf-padding-right", "%0.2f", outputNumber(page.marginRight));
        writer->writeAttributeFormat("qd-pdf-padding-bottom", "%0.2f", outputNumber(page.marginBottom));
        writer->writeAttributeFormat("qd-pdf-padding-left", "%0.2f", outputNumber(page.marginLeft));
    }
    // The style still belongs to the page div, so it has to be written before the content div
    // starts. Ten units of page length make one rem: a width of 595 becomes 59.500rem.
    if (layoutMode == 0) {
        // The page is where pictures behind the text stack: over its
        // background, under its text.
        writer->writeAttributeFormat("style", "width: %0.3f%s; height: %0.3f%s; isolation: isolate;",
                                     outputNumber(page.pageWidth / 10.0), "rem", outputNumber(page.pageHeight / 10.0),
                                     "rem");
        writer->writeStartElement("div");
        writer->writeAttribute("class", "qd-pdf-page-content");
        writer->writeAttributeFormat("style", "padding: %0.2f%s %0.2f%s %0.2f%s %0.2f%s;",
                                     outputNumber(page.marginTop / 10.0), "rem", outputNumber(page.marginRight / 10.0),
                                     "rem", outputNumber(page.marginBottom / 10.0), "rem",
                                     outputNumber(page.marginLeft / 10.0), "rem");
    } else if (layoutMode == 1) {
        writer->writeStartElement("div");
        writer->writeAttribute("class", "qd-pdf-page-content");
        // Side margins become shares of the page width, so they scale with it: a margin of 59.5 on
        // a width of 595 gives 10.00%. The division relies on a width above 0, which the
        // constructor provides.
        writer->writeAttributeFormat("style", "padding-left: %.2f%%; padding-right: %.2f%%;",
                                     outputNumber(page.marginLeft / page.pageWidth * 100.0),
                                     outputNumber(page.marginRight / page.pageWidth * 100.0));
    }
    // The page div is the positioned box of the exact layout's lines.
    const QdDocxHTMLLinePlacement onPage(QdPoint{0, 0});
    for (int32_t i = 0; i < sections->count(); ++i) {
        auto* section = static_cast<QdDocxPageSection*>(sections->objectAtIndex(i));
        // The section borrows a pointer to the page's own properties, so the page must stay alive
        // as long as the section uses it.
        section->sectionPropertiesRef = &sectionProperties;
        section->writeHTML(writer, i == sections->count() - 1);
    }
    // Closes the content div, then the page div, in the modes that opened them.
    if (framed) {
        writer->writeEndElement(false);
        writer->writeEndElement(false);
    }
}
