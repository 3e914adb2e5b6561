/*
 * Keeps a paragraph's runs in two views: the text lines it was measured from and the run groups
 * that are written. The full constructor fills the lines and derives groups, spacing and first
 * word from them. Later additions reach one view only: addRuns extends the lines, while pictures
 * are anchored in the groups, so isBlank looks at both. Writing as text box content first replaces
 * the groups with the runs of the lines. Picture offsets and anchorOriginY rest on the text
 * rectangle that measureFirstWord sets, so it has to be current before they are used.
 */
#include "docx/layout/QdDocxParagraph.h"

#include <algorithm>

#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunPict.h"
#include "docx/model/QdDocxRunText.h"

namespace {

bool isTextRun(const QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxRunText));
}

QdRef<QdDocxRunTextLine> newLine(const QdArray* runs) {
    return QdRef<QdDocxRunTextLine>::adopt(new QdDocxRunTextLine(runs));
}

}  // namespace

QdDocxParagraph::QdDocxParagraph()
    : runGroups(newArray()), lines(newArray()), text(QdRef<QdString>::adopt((new QdString())->initCopy(nullptr))) {}

QdDocxParagraph::QdDocxParagraph(float spaceAbove, float contentHeight, const QdArray* paragraphLines, float spaceBelow,
                                 int32_t alignment, const QdDocxSectionProperties& section, QdRect area)
    : QdDocxParagraph() {
    sectionProperties = section;
    // A flag taken over from the caller's record would make this paragraph close a section, and
    // isBlank could not answer true for it.
    sectionProperties.hasBreak = 0;
    if (paragraphLines) lines->addObjectsFromArray(paragraphLines);
    buildRunGroups(lines.get());
    this->spaceAbove = spaceAbove;
    this->contentHeight = contentHeight;
    this->spaceBelow = spaceBelow;
    areaRect = area;
    paragraphProperties.alignment = alignment;
    // Comes after the lines and the three heights are stored, because the spacing is computed from
    // them.
    computeExactLineSpacing();
    measureFirstWord();
}

// Lines and groups are the same arrays in both paragraphs, so flattening the copy or adding runs
// to it changes the original too.
QdDocxParagraph* QdDocxParagraph::copy() const {
    auto* paragraph = new QdDocxParagraph();
    paragraph->paragraphProperties = paragraphProperties;
    paragraph->runProperties = runProperties;
    paragraph->sectionProperties = sectionProperties;
    paragraph->columnBreakBefore = columnBreakBefore;
    paragraph->spaceAbove = spaceAbove;
    paragraph->contentHeight = contentHeight;
    paragraph->spaceBelow = spaceBelow;
    paragraph->areaRect = areaRect;
    paragraph->textRect = textRect;
    paragraph->firstWordWidth = firstWordWidth;
    paragraph->lines = lines;
    paragraph->runGroups = runGroups;
    paragraph->text = text;
    paragraph->firstWord = firstWord;
    return paragraph;
}

const char* QdDocxParagraph::className() const {
    return "QdDocxParagraph";
}

void QdDocxParagraph::writeTextBoxDocx(QdXMLFileWriter* writer) {
    flattenLineRuns();
    writeDocx(writer);
}

void QdDocxParagraph::writeTextBoxText(QdTextFileWriter* writer) {
    flattenLineRuns();
    writeText(writer, false);
}

void QdDocxParagraph::writeTextBoxHTML(QdHTMLFileWriter* writer) {
    flattenLineRuns();
    writeHTML(writer, false);
}

void QdDocxParagraph::appendLineRuns(QdArray* runs) {
    if (runs) runs->addObjectsFromArray(allLineRuns().get());
}

// All three values go together, so that anchorOriginY then answers the top of the text itself.
void QdDocxParagraph::dropSpaceBefore() {
    paragraphProperties.spaceBefore = 0;
    spaceAbove = 0;
    spaceBeforeAddedByTables = 0;
}

// With text at 100, 12 points above it and -4 added by tables, the paragraph starts at 92.
float QdDocxParagraph::anchorOriginY() const {
    return textRect.y - spaceAbove - spaceBeforeAddedByTables;
}

QdArray* QdDocxParagraph::ensureRunGroups() {
    if (!runGroups) runGroups = newArray();
    return runGroups.get();
}

// Only the first line grows. The run groups, the text rectangle and the first word are not brought
// up to date here.
void QdDocxParagraph::addRuns(const QdArray* runs) {
    if (!lines) lines = newArray();
    if (lines->count() == 0) {
        lines->addObject(newLine(runs).get());
        return;
    }
    auto* line = static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(0));
    if (!line->runs) line->runs = newArray();
    if (runs) line->runs->addObjectsFromArray(runs);
    line->updateBounds(line->runs.get());
}

QdDocxRunText* QdDocxParagraph::firstTextRun() {
    auto* group = static_cast<QdArray*>(ensureRunGroups()->firstObject());
    if (!group) return nullptr;
    for (QdObject* run : *group) {
        if (isTextRun(run)) return static_cast<QdDocxRunText*>(run);
    }
    return nullptr;
}

QdRef<QdArray> QdDocxParagraph::allLineRuns() const {
    QdRef<QdArray> runs = newArray();
    if (!lines) return runs;
    for (QdObject* line : *lines) {
        const QdRef<QdArray>& lineRuns = static_cast<QdDocxRunTextLine*>(line)->runs;
        if (lineRuns) runs->addObjectsFromArray(lineRuns.get());
    }
    return runs;
}

// The group is rebuilt from the lines, so a run that stood only in the old groups is gone
// afterwards. Lines without runs leave one empty group.
void QdDocxParagraph::flattenLineRuns() {
    QdArray* groups = ensureRunGroups();
    QdRef<QdArray> runs = allLineRuns();
    groups->removeAllObjects();
    groups->addObject(runs.get());
}

bool QdDocxParagraph::isBlank() const {
    // An empty paragraph with a pitch of 12 points is not blank and is still written, which keeps
    // its space on the page. One with a section break must be written whatever its pitch.
    if (!(paragraphProperties.lineSpacing <= 1.0f) || sectionProperties.hasBreak != 0) return false;
    return allLineRuns()->count() == 0 && !holdsPicture();
}

// The cast also accepts classes derived from the picture run, and only the groups are searched,
// not the lines.
bool QdDocxParagraph::holdsPicture() const {
    if (!runGroups) return false;
    return std::any_of(runGroups->begin(), runGroups->end(), [](const QdObject* group) {
        const auto* runs = static_cast<const QdArray*>(group);
        return std::any_of(runs->begin(), runs->end(),
                           [](const QdObject* run) { return dynamic_cast<const QdDocxRunPict*>(run) != nullptr; });
    });
}

void QdDocxParagraph::addAnchoredPicture(QdDocxRunPict* picture) {
    QdRef<QdArray> one = newArray();
    if (picture) one->addObject(picture);
    addAnchoredPictures(one.get());
}

// The first group is rebuilt once: putting each picture in front on its own
// moves the whole group for every one of a page's thousands of shapes.
void QdDocxParagraph::addAnchoredPictures(const QdArray* pictures) {
    QdArray* groups = ensureRunGroups();
    if (groups->count() == 0) groups->addObject(newArray().get());
    QdRef<QdArray> front = newArray();
    // Going backwards puts the last picture first: A and B before a group holding run r give B, A,
    // r. A null list starts at -1 and skips the loop.
    for (int32_t i = pictures ? pictures->count() - 1 : -1; i >= 0; --i) {
        auto* picture = static_cast<QdDocxRunPict*>(pictures->objectAtIndex(i));
        const QdDocxRunPictInfo* info = picture->pictInfo();
        // A picture without a description has no position to measure from, so it is neither
        // anchored nor added.
        if (!info) continue;
        picture->anchorParagraph = this;
        picture->anchorOffsetX = info->x - textRect.x;
        picture->anchorOffsetY = info->y - textRect.y;
        front->addObject(picture);
    }
    if (front->count() == 0) return;
    auto* first = static_cast<QdArray*>(groups->objectAtIndex(0));
    // The old runs join the new order before the group is emptied, so they stay referenced, and
    // the group remains the same array object.
    front->addObjectsFromArray(first);
    first->removeAllObjects();
    first->addObjectsFromArray(front.get());
}

void QdDocxParagraph::measureFirstWord() {
    QdRef<QdArray> runs = allLineRuns();
    bool found = false;
    textRect = QdRect{};
    for (QdObject* item : *runs) {
        if (!isTextRun(item)) continue;
        QdRect frame = static_cast<QdDocxRunText*>(item)->frame();
        if (!(frame.width > 0)) continue;
        // The first frame is taken as it is, since a union with the zero rectangle would stretch
        // the box to the page's origin. Runs without width are left out.
        textRect = found ? rectUnion(textRect, frame) : frame;
        found = true;
    }

    firstWord = QdRef<QdString>();
    firstWordWidth = 0;
    auto* line = lines ? static_cast<QdDocxRunTextLine*>(lines->firstObject()) : nullptr;
    if (!line || !line->text) return;
    QdString* word = line->text->leadingWord();
    if (!word || word->length() < 1) return;
    firstWord = QdRef<QdString>::retain(word);
    float extraPerCharacter = 0;
    if (auto* first = dynamic_cast<QdDocxRunText*>(line->runs ? line->runs->firstObject() : nullptr)) {
        // The first run's extra width is shared out over its characters: 6 points over 12
        // characters add 0.5 each, so a word of 5 grows by 2.5. The lower limit of 1 avoids a
        // division by zero.
        extraPerCharacter = first->extraWidth / static_cast<float>(std::max(1, first->characterCount()));
    }
    firstWordWidth = line->widthOfString(word) + extraPerCharacter * static_cast<float>(word->length());
}
