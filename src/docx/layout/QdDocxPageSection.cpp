/*
 * Searches a section's paragraphs, trims their outer spacing and works out text columns from the
 * positions of text lines. The section keeps two parallel views, line columns and paragraph
 * columns, plus a body that stays null until it is assembled; searches of the body find nothing
 * before then, while those of the paragraph columns already work. computeSectionColumns needs the
 * line columns filled and the page width and side margins set; it measures gaps with the column
 * edge helpers, tries fitEqualColumns and otherwise gives each column its own width. Paragraph
 * searches pass over paragraphs whose section properties carry a break.
 */
#include "docx/layout/QdDocxPageSection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// Column spacing limits: 0.1 mm, 1 mm and 12.5 mm in points.
constexpr float kMinimumColumnSpace = 0.2836f;
constexpr float kOneMillimetre = 2.836f;
constexpr float kMaximumColumnSpace = 35.45f;

// A null source gives an empty list, so a copied section never has a null list here. The elements
// are the same objects: changing a column inside the copy also changes the original's.
QdRef<QdArray> newArrayWith(const QdArray* items) {
    QdRef<QdArray> array = newArray();
    if (items) array->addObjectsFromArray(items);
    return array;
}

// A paragraph that does not close a section.
QdDocxParagraph* asPlainParagraph(QdObject* object) {
    if (!object || !object->isMemberOfClass(typeid(QdDocxParagraph))) return nullptr;
    auto* paragraph = static_cast<QdDocxParagraph*>(object);
    return paragraph->sectionProperties.hasBreak == 0 ? paragraph : nullptr;
}

QdDocxParagraph* firstParagraphOfArray(const QdArray* objects) {
    if (!objects) return nullptr;
    for (QdObject* object : *objects) {
        if (QdDocxParagraph* paragraph = asPlainParagraph(object)) return paragraph;
    }
    return nullptr;
}

QdDocxRunTextLine* asLine(QdObject* object) {
    return object && object->isMemberOfClass(typeid(QdDocxRunTextLine)) ? static_cast<QdDocxRunTextLine*>(object)
                                                                        : nullptr;
}

// Unchecked cast: the index must be valid and every element of the outer list must itself be a
// QdArray.
const QdArray* listAt(const QdRef<QdArray>& lists, int32_t index) {
    return static_cast<const QdArray*>(lists->objectAtIndex(index));
}

// Takes up to `left` points from `space`; answers what is still to take.
float takeSpace(float& space, float left) {
    // Zero or negative space gives nothing and is left as it is. With 5 points of space and 8 to
    // take, space becomes 0 and 3 is answered; with 10 points, space becomes 2 and 0 is answered.
    if (!(space > 0)) return left;
    if (space > left) {
        space -= left;
        return 0;
    }
    left -= space;
    space = 0;
    return left;
}

// The spacing that fits between equal columns, rounded to what Word keeps.
float roundedColumnSpace(float fit) {
    // The result never exceeds `fit`, so columns that were found to be separate stay so. A fit of
    // 2.5 stays 2.5, 3.5 becomes 2.836, 5 becomes 4, 20 becomes 18, and 35.45 or more becomes
    // 35.45. The amount taken off changes at each limit, so a slightly larger fit can give a
    // smaller spacing: 5.9 gives about 4.9, but 6 gives 4.
    if (fit <= 1.0f) return fit;
    if (fit < kOneMillimetre) return std::floor(fit * 100.0f) / 100.0f;
    if (fit < 4.0f) return kOneMillimetre;
    if (fit < 6.0f) return std::floor((fit - 1.0f) * 100.0f) / 100.0f;
    if (fit < kMaximumColumnSpace) return std::floor((fit - 2.0f) * 100.0f) / 100.0f;
    return kMaximumColumnSpace;
}

}  // namespace

QdDocxPageSection::QdDocxPageSection() : QdDocxPageSection(makeDefaultSectionProperties()) {}

QdDocxPageSection::QdDocxPageSection(const QdDocxSectionProperties& properties)
    : lineColumns(newArray()),
      sectionProperties(properties),
      paragraphColumns(newArray()),
      topFillers(newArray()),
      tables(newArray()),
      floatingTables(newArray()) {}

QdDocxPageSection* QdDocxPageSection::copy() const {
    auto* section = new QdDocxPageSection(sectionProperties);
    section->page = page;
    section->regionKind = regionKind;
    section->isFirstPage = isFirstPage;
    section->isLastPage = isLastPage;
    section->isFirstSection = isFirstSection;
    section->isLastSection = isLastSection;
    section->frame = frame;
    section->contentFrame = contentFrame;
    section->bottomSpace = bottomSpace;
    section->previousSection = previousSection;
    // Shared, not duplicated: a table or body object added through one section shows up in the
    // other. The floating tables keep the empty list from the constructor.
    section->tables = tables;
    section->body = body;
    section->lineColumns = newArrayWith(lineColumns.get());
    section->paragraphColumns = newArrayWith(paragraphColumns.get());
    section->topFillers = newArrayWith(topFillers.get());
    return section;
}

const char* QdDocxPageSection::className() const {
    return "QdDocxPageSection";
}

void QdDocxPageSection::writeTextBoxDocx(QdXMLFileWriter* writer) {
    // The second argument selects the overload that walks the body; the one-argument form would
    // write nothing.
    writeDocx(writer, 0);
}

void QdDocxPageSection::writeTextBoxText(QdTextFileWriter* writer) {
    writeText(writer, false);
}

void QdDocxPageSection::writeTextBoxHTML(QdHTMLFileWriter* writer) {
    writeHTML(writer, false);
}

void QdDocxPageSection::appendLineRuns(QdArray* runs) {
    if (!runs || !lineColumns) return;
    for (QdObject* column : *lineColumns) {
        for (QdObject* item : *static_cast<QdArray*>(column)) {
            // The default section holds a paragraph in its line columns; asLine turns it into
            // null, so such a section contributes no runs.
            QdDocxRunTextLine* line = asLine(item);
            if (line && line->runs) runs->addObjectsFromArray(line->runs.get());
        }
    }
}

float QdDocxPageSection::anchorOriginY() const {
    return frame.y;
}

QdDocxParagraph* QdDocxPageSection::firstParagraph(bool searchBody) const {
    // There is no fallback to the paragraph columns when the body is null or has no matching
    // paragraph.
    if (searchBody) return firstParagraphOfArray(body.get());
    if (!paragraphColumns) return nullptr;
    for (QdObject* column : *paragraphColumns) {
        if (QdDocxParagraph* paragraph = firstParagraphOfArray(static_cast<QdArray*>(column))) return paragraph;
    }
    return nullptr;
}

QdDocxParagraph* QdDocxPageSection::lastParagraph() const {
    if (!paragraphColumns) return nullptr;
    for (int32_t i = paragraphColumns->count() - 1; i >= 0; --i) {
        if (QdDocxParagraph* paragraph = lastParagraphOfArray(listAt(paragraphColumns, i))) return paragraph;
    }
    return nullptr;
}

QdDocxParagraph* lastParagraphOfArray(const QdArray* objects) {
    if (!objects) return nullptr;
    for (int32_t i = objects->count() - 1; i >= 0; --i) {
        if (QdDocxParagraph* paragraph = asPlainParagraph(objects->objectAtIndex(i))) return paragraph;
    }
    return nullptr;
}

// Walks the body in order and returns the first paragraph within reach whose text ends far enough
// below y. Paragraphs in reach that end above that are only remembered, so a point below all the
// text gets the last of them. Paragraphs that follow a column break are not considered.
QdDocxParagraph* QdDocxPageSection::paragraphAtPoint(float x, float y) const {
    QdDocxParagraph* result = nullptr;
    if (!body) return result;
    for (QdObject* object : *body) {
        QdDocxParagraph* paragraph = asPlainParagraph(object);
        if (!paragraph || paragraph->columnBreakBefore) continue;
        QdRect area = paragraph->areaRect;
        // Reach extends 1000 points above and below the area, so in practice the horizontal
        // position decides which paragraphs qualify and the text box test further down decides
        // between them.
        QdRect reach{area.x, area.y - 1000.0f, std::max(area.width, 0.0f), std::max(area.height + 2000.0f, 0.0f)};
        // A column at the section's edge also catches pictures beside it.
        if (reach.x < frame.x + 10.0f) {
            // The width has to grow before x is cleared, because it uses the old x; the right edge
            // then stays put. An area at x 72 and 200 wide becomes 0 to 272.
            reach.width = reach.x + reach.width;
            reach.x = 0;
        }
        if (reach.x + reach.width > frame.x + frame.width - 10.0f) reach.width += 1000.0f;
        if (!rectContainsPoint(reach, {x + 30.0f, y})) continue;
        const QdRect& box = paragraph->textRect;
        // The last half line counts as below the paragraph. With text from y 100 to 124 and a line
        // spacing of 12 the limit is 118: a point at 110 takes this paragraph, one at 120 goes on
        // to the next and comes back here only if no later one is in reach.
        if (y < box.y + box.height - 0.5f * paragraph->paragraphProperties.lineSpacing) return paragraph;
        result = paragraph;
    }
    return result;
}

float QdDocxPageSection::trimVerticalSpace(float amount) {
    if (!(amount >= 0)) return 0;
    float left = amount;
    if (!paragraphColumns) return left;
    for (QdObject* column : *paragraphColumns) {
        auto* objects = static_cast<QdArray*>(column);
        // Columns stand side by side, so each must give up the full amount by itself; the
        // remainder of one is not passed to the next. With 10 to take, 4 points before the first
        // paragraph and 3 after the last, 3 are left. A column without paragraphs leaves the whole
        // amount.
        left = amount;
        if (QdDocxParagraph* first = firstParagraphOfArray(objects)) {
            left = takeSpace(first->paragraphProperties.spaceBefore, left);
        }
        if (left <= 0) continue;
        if (QdDocxParagraph* last = lastParagraphOfArray(objects)) {
            left = takeSpace(last->paragraphProperties.spaceAfter, left);
        }
    }
    return left;
}

void QdDocxPageSection::computeSectionColumns() {
    int32_t n = lineColumns ? lineColumns->count() : 0;
    if (n < 2) return;
    const float pageWidth = sectionProperties.pageWidth;
    const float marginLeft = sectionProperties.marginLeft;
    const float marginRight = sectionProperties.marginRight;

    float narrowest = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        float gap = columnLeftEdge(listAt(lineColumns, i + 1)) - columnRightEdge(listAt(lineColumns, i));
        // Columns that touch or overlap are ignored here. If no gap is positive, `narrowest` stays
        // 0 and the spacing ends at the minimum.
        if (gap > 0 && (narrowest <= 0 || gap < narrowest)) narrowest = gap;
    }
    // Proposes a millimetre less than the narrowest gap, cut to hundredths: a gap of 20 gives
    // 17.16.
    float spacing = narrowest - kOneMillimetre;
    spacing = spacing > kMaximumColumnSpace ? kMaximumColumnSpace : std::floor(spacing * 100.0f) / 100.0f;
    if (spacing < kMinimumColumnSpace) spacing = kMinimumColumnSpace;

    std::vector<QdDocxColumn> columns(static_cast<size_t>(n));
    // fitEqualColumns may lower `spacing`, so the common width must be computed after the call.
    if (fitEqualColumns(spacing)) {
        float width =
            (pageWidth - marginLeft - marginRight - static_cast<float>(n - 1) * spacing) / static_cast<float>(n);
        for (QdDocxColumn& column : columns) column = {width, spacing};
        sectionProperties.setColumns(columns.data(), n);
        sectionProperties.columnSeparator = 0;
        sectionProperties.columnSpace = spacing;
        sectionProperties.equalColumnWidth = width;
        return;
    }
    // Each width is measured from the running x, so rounding up does not add up across columns.
    // With a left margin of 72, a right edge of 200.5 and the next column at 230, the space is
    // 29.5, the width is 128.5 rounded up to 129, and x moves to 230.5. The last column takes what
    // remains up to the right margin.
    float x = marginLeft;
    for (int32_t i = 0; i < n; ++i) {
        QdDocxColumn& column = columns[static_cast<size_t>(i)];
        if (i < n - 1) {
            float nextLeft = columnLeftEdge(listAt(lineColumns, i + 1));
            float space = std::clamp(nextLeft - columnRightEdge(listAt(lineColumns, i)), kMinimumColumnSpace,
                                     kMaximumColumnSpace);
            column = {std::ceil(nextLeft - space - x), space};
        } else {
            column = {pageWidth - marginRight - x, 0};
        }
        x += column.width + column.spaceAfter;
    }
    sectionProperties.setColumns(columns.data(), n);
    sectionProperties.columnSeparator = 0;
    sectionProperties.equalColumnWidth = 0;
}

// `spacing` is written only on success; on failure the caller's value is untouched. One column or
// none succeeds without a change.
bool QdDocxPageSection::fitEqualColumns(float& spacing) const {
    int32_t n = lineColumns ? lineColumns->count() : 0;
    if (n <= 1) return true;
    const float marginLeft = sectionProperties.marginLeft;
    float proposed = spacing;
    float width = (sectionProperties.pageWidth - marginLeft - sectionProperties.marginRight -
                   static_cast<float>(n - 1) * proposed) /
                  static_cast<float>(n);
    float fit = proposed;
    for (int32_t i = 0; i + 1 < n; ++i) {
        float boundary = marginLeft + static_cast<float>(i + 1) * width + proposed / 2.0f;
        float right = columnRightEdge(listAt(lineColumns, i));
        float left = columnLeftEdge(listAt(lineColumns, i + 1));
        // Text that touches or crosses a boundary rules out equal columns. On a 612 point page
        // with margins of 72, two columns and a spacing of 17.16, the boundary is at 306; text
        // ending at 296 and resuming at 316 leaves a fit of about 10, which is rounded to about 8.
        if (!(right < boundary && boundary < left)) return false;
        fit = std::min({fit, boundary - right, left - boundary});
        if (fit < kMinimumColumnSpace) return false;
    }
    spacing = roundedColumnSpace(fit);
    return true;
}

float columnLeftEdge(const QdArray* lines) {
    bool found = false;
    float edge = 0;
    if (!lines) return edge;
    for (QdObject* item : *lines) {
        QdDocxRunTextLine* line = asLine(item);
        if (!line) continue;
        // The first line sets the edge outright; comparing it with the initial 0 would pin the
        // result to 0 for any column right of the page edge.
        edge = found ? std::min(edge, line->box.x) : line->box.x;
        found = true;
    }
    return edge;
}

float columnRightEdge(const QdArray* lines) {
    bool found = false;
    float edge = 0;
    if (!lines) return edge;
    for (QdObject* item : *lines) {
        QdDocxRunTextLine* line = asLine(item);
        if (!line) continue;
        float right = line->box.x + line->box.width;
        const QdArray* runs = line->runs.get();
        // The blank's width is added only when the last run is a QdDocxRunText; other runs leave
        // the box edge as it is.
        if (auto* last = runs ? dynamic_cast<QdDocxRunText*>(runs->objectAtIndex(runs->count() - 1)) : nullptr) {
            right += last->spaceWidth;
        }
        edge = found ? std::max(edge, right) : right;
        found = true;
    }
    return edge;
}

QdRef<QdDocxPageSection> makeDefaultPageSection(const QdDocxSectionProperties& properties) {
    QdRef<QdDocxPageSection> section = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(properties));
    section->regionKind = QdDocxPageSection::PageRegion;

    QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(new QdDocxParagraph());
    QdDocxSectionProperties single = properties;
    single.setColumns(nullptr, 0);
    // Without a break the searches for plain paragraphs accept this one, so firstParagraph and
    // lastParagraph find it in the paragraph columns.
    single.hasBreak = 0;
    single.type = 1;
    single.columnCount = 1;
    single.columnSeparator = 0;
    single.columnSpace = 0;
    single.equalColumnWidth = 0;
    paragraph->sectionProperties = single;
    const QdDocxParagraphProperties& spacing = paragraph->paragraphProperties;
    paragraph->textRect = {properties.marginLeft, properties.marginTop, 1.0f, spacing.lineSpacing};
    paragraph->spaceAbove = spacing.spaceBefore;
    paragraph->contentHeight = spacing.lineSpacing;
    paragraph->spaceBelow = spacing.spaceAfter;

    QdRef<QdArray> column = newArray();
    column->addObject(paragraph.get());
    section->paragraphColumns->addObject(column.get());
    // Both column lists hold the same paragraph object. Code that expects lines skips it, so the
    // column edges of this section come out as 0.
    QdRef<QdArray> lineColumn = newArray();
    lineColumn->addObject(paragraph.get());
    section->lineColumns->addObject(lineColumn.get());

    section->frame = {properties.marginLeft, properties.marginTop,
                      properties.pageWidth - (properties.marginLeft + properties.marginRight),
                      properties.pageHeight - (properties.marginTop + properties.marginBottom)};
    section->contentFrame = paragraph->textRect;
    // One line and one further point are taken from the frame height; the paragraph's spacing
    // before and after is not. A 792 point page with margins of 72 has a frame height of 648, and
    // a line spacing of 12 leaves 635.
    section->bottomSpace = section->frame.height - spacing.lineSpacing - 1.0f;
    return section;
}
