// The vertical spacing of paragraphs: the exact line pitch and the spaces
// before and after that reproduce the measured positions of the lines, and
// the blank paragraphs that stand for white space.
#include <algorithm>
#include <cmath>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/layout/QdDocxTextLineRuns.h"
#include "docx/model/QdDocxRecordText.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// The tallest page a PDF can describe (200 inches): white space beyond it
// comes from a damaged file and is not filled.
constexpr float kLargestFillHeight = 14400.0f;

// A pitch this small would be written as 0 twentieths of a point.
constexpr float kSmallestPitch = 0.05f;

QdDocxRunTextLine* lineAt(const QdArray* lines, int32_t index) {
    return static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(index));
}

float bottomOf(const QdDocxRunTextLine* line) {
    return line->box.y + line->box.height;
}

// n rounded up to an even number, at least 1.
int32_t evenDivisor(int32_t n) {
    // Callers divide by the result, so a count of zero or less gives 1.
    if (n <= 0) return 1;
    return n % 2 == 0 ? n : n + 1;
}

// The measured distance from one line to the next.
float meanLineDistance(const QdArray* lines, float contentHeight, float lineHeight) {
    // The bottoms of the first and last lines span n - 1 steps, so bottoms at 20, 34 and 48 give
    // (48 - 20) / 2 = 14. A single line has no step to measure, and the content height stands in
    // for it when positive.
    int32_t n = lines->count();
    if (n >= 2) return (bottomOf(lineAt(lines, n - 1)) - bottomOf(lineAt(lines, 0))) / static_cast<float>(n - 1);
    return n == 1 && contentHeight > 0 ? contentHeight : lineHeight;
}

// The size the blank paragraphs are set in: the larger of the two sizes
// that are numbers.
float blankFontSize(float runSize, float minimumSize) {
    bool runSizeUsable = std::isfinite(runSize);
    bool minimumUsable = std::isfinite(minimumSize);
    if (runSizeUsable && minimumUsable) return std::max(runSize, minimumSize);
    if (runSizeUsable) return runSize;
    return minimumUsable ? minimumSize : 0.0f;
}

// With no space after, a blank takes up exactly extra + pitch, the sum makeBlankParagraphs counts
// on when it places one under another.
QdDocxParagraphProperties blankParagraphProperties(int32_t alignment, float pitch, float extra, float leftIndent,
                                                   float rightIndent) {
    QdDocxParagraphProperties properties = makeDefaultParagraphProperties();
    properties.spaceBefore = extra;
    properties.spaceAfter = 0;
    properties.lineSpacing = pitch;
    setRecordText(properties.lineRule, "exact");
    properties.lineFontSize = 0;
    properties.firstLineIndent = 0;
    properties.leftIndent = leftIndent;
    properties.rightIndent = rightIndent;
    properties.alignment = alignment;
    return properties;
}

}  // namespace

// Works on a copy of the properties and stores it only at the end, so the early returns leave the
// paragraph as it was.
void QdDocxParagraph::computeExactLineSpacing() {
    if (!runGroups || runGroups->count() == 0) return;
    // Without lines there is nothing measured to space by: the spacing stays.
    if (!lines || lines->count() == 0) return;
    auto* firstGroup = static_cast<QdArray*>(runGroups->objectAtIndex(0));
    QdDocxParagraphProperties properties = paragraphProperties;
    float lineHeight = lineAt(lines.get(), 0)->box.height;
    if (runGroups->count() == 1) {
        if (firstGroup->count() == 0) return;
        // The indent is measured from the area's edge: a line at x 90 in an area at 72 gets 18.
        // With several groups the left indent is kept.
        properties.leftIndent = lineAt(lines.get(), 0)->box.x - areaRect.x;
        computeSingleGroupSpacing(properties, lineHeight);
    } else {
        computeMultiGroupSpacing(properties, lineHeight);
    }
    setRecordText(properties.lineRule, "exact");
    properties.lineFontSize = 0;
    paragraphProperties = properties;
    // The last text run of the first group supplies the paragraph's run properties. Without a text
    // run they stay unchanged.
    for (int32_t i = firstGroup->count() - 1; i >= 0; --i) {
        if (const QdDocxRunText* run = asTextRun(firstGroup->objectAtIndex(i))) {
            runProperties = run->runProperties;
            break;
        }
    }
}

void QdDocxParagraph::computeSingleGroupSpacing(QdDocxParagraphProperties& properties, float lineHeight) const {
    float total = spaceAbove + contentHeight;
    if (total < 1.0f) {
        properties.spaceBefore = 0;
        properties.spaceAfter = 0;
        properties.lineSpacing = 1.0f;
        return;
    }
    // The line is taller than all the room down to the content's end, so the pitch shrinks to the
    // content height and both spaces keep their measured values.
    if (lineHeight > total) {
        properties.spaceBefore = spaceAbove;
        properties.spaceAfter = spaceBelow;
        properties.lineSpacing = contentHeight;
        return;
    }
    properties.lineSpacing = lineHeight;
    float excess = contentHeight - lineHeight;
    if (excess > 0) {
        properties.spaceBefore = spaceAbove + excess;
        properties.spaceAfter = spaceBelow;
        return;
    }
    // The missing height comes from the space after, then the space before,
    // and last from the pitch.
    properties.spaceBefore = spaceAbove;
    if (spaceBelow > 0) {
        float after = excess + spaceBelow;
        if (after >= 0) {
            properties.spaceAfter = after;
            return;
        }
        properties.spaceAfter = 0;
        excess = after;
    }
    if (excess < 0) {
        float before = spaceAbove + excess;
        if (before >= 0) {
            properties.spaceBefore = before;
        } else {
            properties.spaceBefore = 0;
            properties.lineSpacing = lineHeight + before;
        }
    }
}

void QdDocxParagraph::computeMultiGroupSpacing(QdDocxParagraphProperties& properties, float lineHeight) const {
    int32_t n = lines->count();
    float total = spaceAbove + contentHeight;
    float limit = std::max(1.0f, lineHeight / 12.0f);
    float distance = meanLineDistance(lines.get(), contentHeight, lineHeight);
    auto divisor = static_cast<float>(evenDivisor(n));
    auto lineCount = static_cast<float>(std::max(1, n));
    // The pitch snaps to a fraction set by the line count, since any rounding error is repeated on
    // each line. Three lines use quarters: 13.9 becomes 56 / 4 = 14.
    float pitch = std::roundf(distance * divisor) / divisor;
    // Lines that overrun the room by the limit or more are rounded down instead: three lines at 14
    // in a total of 40 need 42, so the pitch becomes floor(53.3) / 4 = 13.25.
    if (total - lineCount * pitch <= -limit) pitch = std::floor(total / lineCount * divisor) / divisor;
    float before = spaceAbove;
    if (pitch > lineHeight) before = std::max(0.0f, before - (pitch - lineHeight));
    float rest = total - lineCount * pitch - before;
    // A shortage below the limit comes out of the space before if that can cover it, and is
    // otherwise dropped.
    if (rest > -limit && rest < 0) {
        if (before >= -rest) before += rest;
        rest = 0;
    }
    // A positive rest joins the space before, so the spaces and lines fill the total: 50 with
    // three lines at 14 leaves 8.
    properties.spaceBefore = before + rest;
    properties.lineSpacing = pitch;
    properties.spaceAfter = spaceBelow;
}

QdRef<QdArray> makeBlankParagraphs(int32_t alignment, float height, float minimumSize, float leftIndent,
                                   float rightIndent, const QdDocxSectionProperties& section, float top,
                                   const QdDocxRunProperties& run, QdRect area) {
    QdRef<QdArray> paragraphs = QdRef<QdArray>::adopt(new QdArray());
    // Written as a negation so that a height that is not a number also returns the empty list.
    if (!(height >= kSmallestPitch)) return paragraphs;
    height = std::min(height, kLargestFillHeight);

    float size = blankFontSize(run.size, minimumSize);
    // Rounds up to half points, so 10.3 gives 10.5. A pitch under 1 is replaced by 12, which
    // together with the height cap keeps the count below within range.
    float pitch = std::ceil(size * 2.0f) * 0.5f;
    if (!(pitch >= 1.0f)) pitch = 12.0f;
    auto count = std::max(1, static_cast<int32_t>(std::floor(height / pitch)));
    float rest = height - static_cast<float>(count) * pitch;
    // Room for little more than one line becomes a single blank as tall as the gap: size 10 in a
    // height of 17 gives one pitch of 17.
    if (size + 8.0f > height) {
        count = 1;
        pitch = height;
        rest = 0;
    }
    float extra = rest / static_cast<float>(count);
    // More than a point per blank is spread over them all: height 40 at pitch 12 gives three
    // blanks with 1.33 above each. At height 38 the share is only 0.67, so the whole rest of 2
    // goes to the first blank further down.
    if (extra > 1.0f) {
        rest = 0;
    } else {
        extra = 0;
    }

    QdDocxParagraphProperties properties = blankParagraphProperties(alignment, pitch, extra, leftIndent, rightIndent);
    for (int32_t i = 0; i < count; ++i) {
        QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
        paragraph->paragraphProperties = properties;
        paragraph->runProperties = run;
        paragraph->sectionProperties = section;
        paragraph->areaRect = area;
        paragraph->spaceAbove = extra;
        paragraph->contentHeight = pitch;
        paragraph->spaceBelow = 0;
        // The rectangle starts below the blank's own space before: with top 100, extra 1.33 and
        // pitch 12 the second one lies at 114.67.
        paragraph->textRect = {area.x + leftIndent, top + static_cast<float>(i) * (extra + pitch) + extra, 2.0f, pitch};
        paragraphs->addObject(paragraph.get());
    }
    if (rest > 0) {
        auto* first = static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(0));
        first->paragraphProperties.spaceBefore += rest;
        first->spaceAbove += rest;
        first->runProperties = run;
        // The first blank's added space pushes down every blank, itself included.
        for (QdObject* paragraph : *paragraphs) static_cast<QdDocxParagraph*>(paragraph)->textRect.y += rest;
    } else if (rest < 0) {
        auto* last = static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(count - 1));
        last->paragraphProperties.lineSpacing += rest;
        last->textRect.height += rest;
        last->runProperties = run;
    }
    return paragraphs;
}

// Builds a blank that ends where the model's text begins: for text at 200 and a height of 30 it
// starts at 170. The model must not be null, and the height is used unchecked as the pitch.
QdRef<QdDocxParagraph> makeSpacerParagraph(const QdDocxParagraph* model, float height) {
    const QdDocxParagraphProperties& format = model->paragraphProperties;
    QdRef<QdDocxParagraph> spacer = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    spacer->paragraphProperties =
        blankParagraphProperties(format.alignment, height, 0, format.leftIndent, format.rightIndent);
    spacer->runProperties = model->runProperties;
    spacer->sectionProperties = model->sectionProperties;
    // The section properties are copied from the model, and its break must not be repeated on the
    // spacer.
    spacer->sectionProperties.hasBreak = 0;
    spacer->areaRect = model->areaRect;
    spacer->contentHeight = height;
    spacer->textRect = {model->textRect.x, model->textRect.y - height, 2.0f, height};
    return spacer;
}
