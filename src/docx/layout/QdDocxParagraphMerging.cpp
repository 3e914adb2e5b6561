// The finishing of a section's paragraphs: pitch rounding, blank
// paragraphs folded into spacing, and the joining of one-line paragraphs
// into paragraphs when the options ask for it.
#include <cmath>

#include "docx/layout/QdDocxLineMerging.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxParagraphsFromLines.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxObject.h"
#include "docx/model/QdPDFOptions.h"

namespace {

// Answers null for null and for an item of another class, so callers can walk mixed columns and
// skip what is not a paragraph.
QdDocxParagraph* asParagraph(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxParagraph)) ? static_cast<QdDocxParagraph*>(object) : nullptr;
}

const QdDocxRunTextLine* firstLineOf(const QdDocxParagraph* paragraph) {
    return paragraph->lines ? static_cast<QdDocxRunTextLine*>(paragraph->lines->firstObject()) : nullptr;
}

// No line, or a first line without text or of white space only.
bool isBlankParagraph(const QdDocxParagraph* paragraph) {
    const QdDocxRunTextLine* line = firstLineOf(paragraph);
    if (!line || !line->text || line->text->length() == 0) return true;
    return line->text->isWhitespaceOnly();
}

// Moves the gap to one side of the boundary without changing its size: 6 after and 4 before become
// 0 and 10. Each property is written together with its twin, spaceBelow or spaceAbove, so the two
// stay in step.
void carryGapAsSpaceBefore(QdDocxParagraph* previous, QdDocxParagraph* current) {
    float space = current->paragraphProperties.spaceBefore + previous->paragraphProperties.spaceAfter;
    if (!(space > 0)) return;
    previous->paragraphProperties.spaceAfter = 0;
    previous->spaceBelow = 0;
    current->paragraphProperties.spaceBefore = space;
    current->spaceAbove = space;
}

// A tall blank paragraph gives one line height of its pitch to the space
// after the text before it.
void shrinkBlankBelow(QdDocxParagraph* previous, QdDocxParagraph* blank, float lineHeight) {
    // The total height is kept: with a line height of 12, 4 after the text and a blank pitch of
    // 30, 8 is taken, leaving 12 and 22, still 34.
    float taken = lineHeight - previous->paragraphProperties.spaceAfter;
    previous->paragraphProperties.spaceAfter = lineHeight;
    float pitch = blank->paragraphProperties.lineSpacing - taken;
    blank->paragraphProperties.lineSpacing = pitch;
    // The font size is capped at the new pitch, in both of its fields, so the blank's text is not
    // taller than its line.
    if (blank->runProperties.size > pitch) blank->runProperties.size = blank->runProperties.sizeCopy = pitch;
    blank->textRect.width = 2.0f;
    blank->textRect.height = pitch;
}

// The blank paragraph's whole height becomes space after the text before it.
void absorbBlank(QdDocxParagraph* previous, const QdDocxParagraph* blank) {
    const QdDocxParagraphProperties& properties = blank->paragraphProperties;
    previous->paragraphProperties.spaceAfter += properties.lineSpacing + properties.spaceBefore + properties.spaceAfter;
}

// Walks neighbouring pairs. Paragraphs are changed in place, while the answer is a new array
// without the absorbed blanks. A blank at the head of the column stays, as there is no text before
// it to take its height.
QdRef<QdArray> absorbBlanksOfColumn(const QdArray* column) {
    QdRef<QdArray> kept = newArray();
    if (column->count() == 0) return kept;
    QdObject* previous = column->objectAtIndex(0);
    kept->addObject(previous);
    for (int32_t i = 1; i < column->count(); ++i) {
        QdObject* current = column->objectAtIndex(i);
        kept->addObject(current);
        QdDocxParagraph* before = asParagraph(previous);
        QdDocxParagraph* after = asParagraph(current);
        if (before && after && !isBlankParagraph(before)) {
            // firstLineOf cannot be null here, because a paragraph without a line counts as blank.
            float lineHeight = firstLineOf(before)->box.height;
            if (!isBlankParagraph(after)) {
                carryGapAsSpaceBefore(before, after);
            } else if (lineHeight > before->paragraphProperties.spaceAfter) {
                // With a line height of 12, a blank of pitch 21 is shrunk and kept, while one of
                // pitch 20 or less is absorbed whole.
                if (after->paragraphProperties.lineSpacing - 8.0f > lineHeight) {
                    shrinkBlankBelow(before, after, lineHeight);
                } else {
                    absorbBlank(before, after);
                    QdRef<QdArray> absorbed = newArray();
                    absorbed->addObject(after);
                    kept->removeObjectsInArray(absorbed.get());
                    // Leaves `previous` on the text paragraph, so a following blank is measured
                    // against its grown space. At line height 12 and no space after, two blanks of
                    // pitch 10 bring it to 20, and a third stays.
                    continue;
                }
            }
        }
        previous = current;
    }
    return kept;
}

// The column's paragraphs joined run by run.
QdRef<QdArray> joinColumn(const QdArray* column) {
    // Works on a copy of the list, since the loop empties it and the section's column must keep
    // its entries.
    QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(column));
    QdRef<QdArray> joined = newArray();
    const QdDocxColumnLines columnLines(column);
    // Each pass must take at least one paragraph out of `rest`, or the loop would not end.
    while (rest->count() > 0) {
        int32_t alignment = 0;
        QdRef<QdArray> run = mergeLinesIntoParagraphs(rest.get(), &alignment, &columnLines);
        if (run->count() == 1) {
            joined->addObject(run->objectAtIndex(0));
        } else {
            joined->addObject(joinParagraphs(run.get(), alignment).get());
        }
        rest->removeObjectsInArray(run.get());
    }
    return joined;
}

}  // namespace

// Rounding comes first, while each blank still has its own pitch; absorbing then turns those
// pitches into spacing, and joining sees columns already rid of absorbed blanks.
void mergeParagraphs(QdDocxPageSection* section, bool joinLines) {
    if (!section || !section->paragraphColumns) return;
    if (section->topFillers && section->topFillers->count() >= 2) distributeTwipRounding(section->topFillers.get());
    for (QdObject* column : *section->paragraphColumns) {
        if (static_cast<QdArray*>(column)->count() >= 2) distributeTwipRounding(static_cast<QdArray*>(column));
    }
    if (section->paragraphColumns->count() > 0) section->paragraphColumns = absorbBlankParagraphs(section);

    if (!joinLines) return;
    QdRef<QdArray> columns = newArray();
    for (QdObject* column : *section->paragraphColumns)
        columns->addObject(joinColumn(static_cast<QdArray*>(column)).get());
    section->paragraphColumns = columns;
}

// Adds the summed rounding error to the last paragraph's pitch. Four pitches of 12.02 round to 240
// twips each, 48.00 points against 48.08, so the last becomes 12.10. Run it once per column:
// another pass would add a further correction.
void distributeTwipRounding(const QdArray* paragraphs) {
    if (!paragraphs) return;
    double exact = 0;
    double twips = 0;
    QdDocxParagraph* last = nullptr;
    for (QdObject* item : *paragraphs) {
        QdDocxParagraph* paragraph = asParagraph(item);
        if (!paragraph) continue;
        double pitch = paragraph->paragraphProperties.lineSpacing;
        exact += pitch;
        twips += std::round(pitch * 20.0);
        last = paragraph;
    }
    double error = exact - twips / 20.0;
    // A NaN or infinite pitch makes the error non-finite, and the last pitch is then left alone.
    if (last && std::isfinite(error)) last->paragraphProperties.lineSpacing += static_cast<float>(error);
}

// Answers one array per column, in the same order, and an empty array rather than null when there
// are no columns.
QdRef<QdArray> absorbBlankParagraphs(const QdDocxPageSection* section) {
    QdRef<QdArray> columns = newArray();
    if (!section || !section->paragraphColumns) return columns;
    for (QdObject* column : *section->paragraphColumns) {
        columns->addObject(absorbBlanksOfColumn(static_cast<QdArray*>(column)).get());
    }
    return columns;
}
