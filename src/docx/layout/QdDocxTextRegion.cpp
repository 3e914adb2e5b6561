/*
 * Lays out the text of one region by passing its runs through lines, columns and sections of
 * paragraphs. Each stage feeds the next: regionLines cleans and renumbers the caller's run array
 * and groups it into lines, regionColumns turns the lines into stacked columns, and
 * layoutTextRegion makes one section from each column. The vertical alignment is measured once
 * over all columns, before the first section is made, because both the top of that section and
 * every section's properties depend on it.
 */
#include "docx/layout/QdDocxTextRegion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "docx/layout/QdDocxColumnGroups.h"
#include "docx/layout/QdDocxPage.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraphsFromLines.h"
#include "docx/layout/QdDocxRunTextColumn.h"
#include "docx/layout/QdDocxTextCleanup.h"
#include "docx/layout/QdDocxTextLayout.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRun.h"
#include "docx/model/QdDocxRunTextArrays.h"

namespace {

enum VerticalAlignment : int32_t { AlignTop = 0, AlignCentre = 1, AlignBottom = 2 };

// A section starts at most this far above its text.
constexpr float kLargestLeadIn = 8.0f;

// A box with a negative height ends at its own y, so the section that follows never starts above
// that y.
float bottomOf(QdRect rect) {
    return std::max(rect.y, rect.y + rect.height);
}

// Lowest baselines last; a run without a usable baseline goes to the end.
int compareBaselines(QdObject* a, QdObject* b) {
    // NaN compares false with everything and would tie with every baseline, which leaves the sort
    // without a consistent order. As infinity it sorts after all finite baselines, and two such
    // runs tie.
    auto key = [](QdObject* run) {
        float y = static_cast<QdDocxRun*>(run)->baselineY();
        return std::isnan(y) ? std::numeric_limits<float>::infinity() : y;
    };
    float first = key(a);
    float second = key(b);
    return first < second ? -1 : (first > second ? 1 : 0);
}

void renumber(QdArray* runs) {
    renumberZOrder(runs);
    renumberSequence(runs);
}

// The region's runs in lines, top to bottom; repeated runs and the runs the
// lines leave out leave the region.
QdRef<QdArray> regionLines(QdArray* runs, bool trimBlanks) {
    // Copies must go before the lines are made, or the same text would stand in a line twice.
    // Removal leaves holes in the numbering, hence the renumbering here and again after the
    // put-aside runs have left.
    runs->removeObjectsInArray(overprintedDuplicates(runs, false).get());
    renumber(runs);
    // Sorting works on a second array, so `runs` keeps its own order for the later renumbering.
    QdRef<QdArray> ordered = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs));
    ordered->sort(compareBaselines);
    QdRef<QdArray> putAside = newArray();
    QdRef<QdArray> lines = makeLinesFromRuns(ordered.get(), putAside.get(), trimBlanks);
    runs->removeObjectsInArray(putAside.get());
    renumber(runs);
    arrangeLines(lines.get());
    return lines;
}

QdRef<QdArray> regionColumns(const QdArray* lines) {
    QdRef<QdArray> groups = groupLinesIntoColumnGroups(lines);
    QdRef<QdArray> columns = newArray();
    for (QdObject* group : *groups) columns->addObject(makeTextColumn(static_cast<QdArray*>(group), false).get());
    QdRef<QdArray> stacked = stackColumns(columns.get(), false);
    // Only the stacked columns get sub-columns; layoutTextRegion hands these to
    // buildParagraphsFromLines.
    for (QdObject* column : *stacked) static_cast<QdDocxRunTextColumn*>(column)->buildSubColumns();
    return stacked;
}

// Centred when the space above and below the text is about even and there
// is some; at the bottom when clearly more space lies above it.
int32_t verticalAlignment(const QdArray* columns, const QdDocxSectionProperties& region) {
    // Needs at least one column; layoutTextRegion returns before this call when there is none.
    QdRect text = static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(0))->box;
    for (QdObject* column : *columns) text = rectUnion(text, static_cast<QdDocxRunTextColumn*>(column)->box);
    const float top = text.y - region.marginTop;
    const float bottom = (region.pageHeight - region.marginBottom) - (text.y + text.height);
    const float smaller = std::min(top, bottom);
    // With spaces of 30 above and 32 below, the tolerance is 9 and the top passes 5, so the text
    // is centred. With 1 and 2 the spaces are also even, but 1 is under the required 2.1, so it
    // stays at the top. With 40 and 10 the difference exceeds the tolerance of 5 and the text goes
    // to the bottom.
    const float tolerance = smaller > 0.1f ? smaller * 0.2f + 3.0f : 0.0f;
    if (std::fabs(top - bottom) < tolerance) return top >= smaller * 0.1f + 2.0f ? AlignCentre : AlignTop;
    return top > bottom + 5.0f ? AlignBottom : AlignTop;
}

// The top of the first section: the region's top inset for text at the top,
// otherwise a little above the text (half a line gap, at most 8 points).
float firstSectionTop(QdDocxRunTextColumn* column, const QdDocxSectionProperties& region) {
    const float top = region.marginTop;
    if (region.verticalAlign == AlignTop) return top;
    const float above = column->box.y - top;
    // Written as a negation so that NaN is caught along with text that starts above the inset.
    if (!(above >= 0)) return column->box.y;
    // For an inset at 10, text at 40 and a line gap of 12, the section starts at 34; a line gap of
    // 20 is held to 8 points and gives 32.
    return column->box.y - std::min(above, std::min(0.5f * column->lineGap(), kLargestLeadIn));
}

}  // namespace

QdRef<QdArray> layoutTextRegion(QdArray* runs, int32_t regionKind, QdDocxSectionProperties properties,
                                QdDocxPage* page) {
    QdRef<QdArray> sections = newArray();
    if (!runs) return sections;
    QdRef<QdArray> lines = regionLines(runs, page && page->trimsBlankSpace());
    // Has to run before the columns are formed, so that they are built from lines without the drop
    // capitals.
    boxDropCapitals(lines.get(), page);
    QdRef<QdArray> columns = regionColumns(lines.get());
    const int32_t n = columns->count();
    if (n == 0) return sections;
    properties.verticalAlign = verticalAlignment(columns.get(), properties);

    const float x = properties.marginLeft;
    const float width = properties.pageWidth - properties.marginLeft - properties.marginRight;
    const float regionBottom = properties.pageHeight - properties.marginBottom;
    QdDocxPageSection* previous = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        auto* column = static_cast<QdDocxRunTextColumn*>(columns->objectAtIndex(i));
        // Sections follow each other without a gap: each starts where the one before ends, and the
        // last is stretched to the region's bottom inset.
        float y = previous ? bottomOf(previous->frame) : firstSectionTop(column, properties);
        float bottom = i == n - 1 ? regionBottom : bottomOf(column->box);
        QdRef<QdDocxPageSection> section = QdRef<QdDocxPageSection>::adopt(new QdDocxPageSection(properties));
        section->regionKind = regionKind;
        section->frame = {x, y, width, bottom - y};
        section->contentFrame = column->box;
        section->previousSection = QdRef<QdDocxPageSection>::retain(previous);
        section->isFirstSection = i == 0;
        section->isLastSection = i == n - 1;
        section->isFirstPage = 1;
        section->isLastPage = 1;
        buildParagraphsFromLines(section.get(), column->subColumns.get());
        mergeParagraphs(section.get(), page && page->mergesParagraphs());
        sections->addObject(section.get());
        previous = section.get();
    }
    return sections;
}
