// Building a section's paragraphs from its lines: one paragraph per line,
// or per member of a group of lines that overlap, spaced by the measured
// positions of the lines.
#include "docx/layout/QdDocxParagraphsFromLines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/layout/QdDocxColumnGroups.h"
#include "docx/layout/QdDocxPageSection.h"
#include "docx/layout/QdDocxParagraph.h"
#include "docx/layout/QdDocxParagraphAlignment.h"
#include "docx/layout/QdDocxRunTextColumn.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRun.h"

namespace {

// Lines of a group whose tops step evenly within this share one pitch.
constexpr float kEvenStepTolerance = 1.5f;
// An empty column still gets a blank paragraph of this height.
constexpr float kEmptyColumnHeight = 24.0f;
// Pitch and size of the top fillers when no paragraph gives them.
constexpr float kDefaultPitch = 12.0f;

QdDocxRunTextLine* lineAt(const QdArray* lines, int32_t index) {
    return static_cast<QdDocxRunTextLine*>(lines->objectAtIndex(index));
}

float topOf(const QdDocxRunTextLine* line) {
    return line->box.y;
}
float bottomOf(const QdDocxRunTextLine* line) {
    return line->box.y + line->box.height;
}
float bottomOf(QdRect rect) {
    return rect.y + rect.height;
}

QdDocxSectionProperties withoutBreak(const QdDocxSectionProperties& properties) {
    QdDocxSectionProperties copy = properties;
    copy.hasBreak = 0;
    return copy;
}

// Several sub-columns are each cut into bands again, so that fragments
// standing side by side in one of them become lines.
QdRef<QdArray> columnsOfBands(const QdArray* lineColumns) {
    QdRef<QdArray> columns = newArray();
    if (!lineColumns) return columns;
    if (lineColumns->count() <= 1) {
        columns->addObjectsFromArray(lineColumns);
        return columns;
    }
    for (QdObject* item : *lineColumns) {
        QdRef<QdArray> groups = groupLinesIntoColumnGroups(static_cast<QdArray*>(item));
        QdRef<QdArray> lines = newArray();
        for (QdObject* group : *groups) lines->addObjectsFromArray(static_cast<QdArray*>(group));
        if (lines->count() > 0) columns->addObject(lines.get());
    }
    return columns;
}

// Moves the top of the content frame up to the frame, or by one line
// height when the gap is large; answers the space left above it.
float settleContentTop(QdDocxPageSection* section) {
    float firstHeight = 0;
    for (QdObject* item : *section->lineColumns) {
        auto* lines = static_cast<QdArray*>(item);
        if (lines->count() > 0) firstHeight = std::max(firstHeight, lineAt(lines, 0)->box.height);
    }
    float lift = std::max(firstHeight, 5.0f);
    QdRect& content = section->contentFrame;
    float gap = content.y - section->frame.y;
    if (gap < lift + 8.0f) {
        content.y = section->frame.y;
        content.height += gap;
        return 0;
    }
    content.y -= lift;
    content.height += lift;
    return gap - lift;
}

// What the paragraphs of one line column are made with.
struct ColumnLayout {
    QdDocxPageSection* section;
    const QdArray* lines;
    QdRect column;
    QdRect region;
    int32_t alignment;
    QdArray* paragraphs;

    float contentTop() const { return section->contentFrame.y; }
    float contentBottom() const { return bottomOf(section->contentFrame); }
    const QdDocxRunTextLine* previousOf(int32_t index) const { return index > 0 ? lineAt(lines, index - 1) : nullptr; }

    int32_t alignmentOf(int32_t index) const {
        return detectLineAlignment(lineAt(lines, index), previousOf(index), alignment, region, column);
    }

    QdRef<QdDocxParagraph> addParagraph(QdDocxRunTextLine* line, float before, float pitch, float after,
                                        int32_t lineAlignment) const {
        QdRef<QdArray> one = newArray();
        one->addObject(line);
        QdRef<QdDocxParagraph> paragraph = QdRef<QdDocxParagraph>::adopt(
            new QdDocxParagraph(before, pitch, one.get(), after, lineAlignment, section->sectionProperties, column));
        paragraphs->addObject(paragraph.get());
        return paragraph;
    }
};

// The end (exclusive) of the lines from `start` that overlap the lines
// gathered before them by more than a point. A line within a tall line
// gathered earlier overlaps it even where it clears the line just before
// (a sum's lower limit under a fraction, both beside a radical sign).
int32_t overlappingGroupEnd(const QdArray* lines, int32_t start) {
    int32_t end = start + 1;
    float reach = bottomOf(lineAt(lines, start));
    while (end < lines->count() && topOf(lineAt(lines, end)) - reach < -1.0f) {
        reach = std::max(reach, bottomOf(lineAt(lines, end)));
        ++end;
    }
    return end;
}

bool topsStepEvenly(const QdArray* lines, int32_t start, int32_t end) {
    float firstStep = topOf(lineAt(lines, start + 1)) - topOf(lineAt(lines, start));
    for (int32_t i = start + 2; i < end; ++i) {
        float step = topOf(lineAt(lines, i)) - topOf(lineAt(lines, i - 1));
        if (!(std::fabs(step - firstStep) <= kEvenStepTolerance)) return false;
    }
    return true;
}

// The pitch of a member of an uneven group, from its baseline below the
// running position. A line without height counts as having its baseline
// at its bottom.
float memberPitch(const QdDocxRunTextLine* line, float runningY) {
    float height = line->box.height;
    float ascent = height > 0 ? (line->baseline - line->box.y) / height : 1.0f;
    return (2.0f - ascent) * (line->baseline - runningY);
}

// The members of an overlapping group in the order their paragraphs are
// laid out: as their tops step, but where a sign more than twice as tall
// as each of the others tops an uneven group (a radical beside a fraction
// and a sum's limits), by baseline. Each uneven member's pitch runs down to
// its baseline from the one before, and the lines beside the sign, laid out
// after it, would each start below its foot.
std::vector<int32_t> membersInLayOutOrder(const QdArray* lines, int32_t start, int32_t end, bool even) {
    std::vector<int32_t> order;
    for (int32_t i = start; i < end; ++i) order.push_back(i);
    if (even) return order;
    const float signHeight = lineAt(lines, start)->box.height;
    const bool towers = std::all_of(order.begin() + 1, order.end(), [lines, signHeight](int32_t i) {
        return signHeight > 2.0f * lineAt(lines, i)->box.height;
    });
    if (!towers) return order;
    std::stable_sort(order.begin(), order.end(),
                     [lines](int32_t a, int32_t b) { return lineAt(lines, a)->baseline < lineAt(lines, b)->baseline; });
    return order;
}

// One paragraph per member of the overlapping group from `start`; answers
// the index after the group.
int32_t layOutOverlappingGroup(const ColumnLayout& layout, int32_t start, int32_t end, int32_t firstAlignment) {
    const QdArray* lines = layout.lines;
    QdRect bounds = lineAt(lines, start)->box;
    for (int32_t i = start + 1; i < end; ++i) bounds = rectUnion(bounds, lineAt(lines, i)->box);
    int32_t count = end - start;
    bool even = topsStepEvenly(lines, start, end);
    float groupTop = topOf(lineAt(lines, start));
    float runningY = groupTop;
    const std::vector<int32_t> order = membersInLayOutOrder(lines, start, end, even);
    for (int32_t k = start; k < end; ++k) {
        const int32_t i = order[static_cast<size_t>(k - start)];
        QdDocxRunTextLine* member = lineAt(lines, i);
        float pitch = even ? bounds.height / static_cast<float>(count) : memberPitch(member, runningY);
        int32_t alignment = i == start ? firstAlignment : layout.alignmentOf(i);
        float before = k == 0 ? groupTop - layout.contentTop() : 0.0f;
        float after = 0;
        if (k == end - 1) {
            // From the group's foot: a taller member laid out earlier may
            // reach below the last one.
            after = (end < lines->count() ? topOf(lineAt(lines, end)) : layout.contentBottom()) -
                    (bounds.y + bounds.height);
            float rest = bounds.height - (runningY - groupTop + pitch);
            if (rest > 0) {
                after += rest;
            } else {
                pitch += rest;
            }
        }
        layout.addParagraph(member, before, pitch, after, alignment);
        runningY += after + pitch;
    }
    return end;
}

struct LineSpacing {
    float before = 0;
    float pitch = 0;
    float after = 0;
};

// Negative space before or after is taken from the other space, then from
// the pitch, which keeps at least a point.
void foldNegativeSpacing(LineSpacing& spacing) {
    if (spacing.before < 0) {
        float sum = spacing.before + spacing.after;
        if (spacing.after < 0) {
            spacing.pitch = std::max(1.0f, spacing.pitch + sum);
            spacing.before = spacing.after = 0;
            return;
        }
        spacing.before = 0;
        spacing.after = sum;
        if (sum < 0) {
            spacing.pitch = std::max(1.0f, spacing.pitch + sum);
            spacing.after = 0;
        }
    } else if (spacing.after < 0) {
        spacing.before += spacing.after;
        spacing.after = 0;
        if (spacing.before < 0) {
            spacing.pitch = std::max(1.0f, spacing.pitch + spacing.before);
            spacing.before = 0;
        }
    }
}

void layOutSingleLine(const ColumnLayout& layout, int32_t index, int32_t alignment) {
    const QdArray* lines = layout.lines;
    QdDocxRunTextLine* line = lineAt(lines, index);
    bool isLast = index == lines->count() - 1;
    LineSpacing spacing;
    spacing.pitch = line->box.height;
    if (index == 0) spacing.before = topOf(line) - layout.contentTop();
    spacing.after = (isLast ? layout.contentBottom() : topOf(lineAt(lines, index + 1))) - bottomOf(line);
    foldNegativeSpacing(spacing);

    float excess = 0;
    if (spacing.after - 8.0f > 2.0f * spacing.pitch) {
        excess = spacing.after - 2.0f * spacing.pitch;
        spacing.after = 2.0f * spacing.pitch;
    }
    QdRef<QdDocxParagraph> paragraph =
        layout.addParagraph(line, spacing.before, spacing.pitch, spacing.after, alignment);
    if (!(excess > 0) || (layout.section->lineColumns->count() > 1 && isLast)) return;
    QdRef<QdArray> blanks =
        makeBlankParagraphs(layout.alignment, excess, spacing.pitch, paragraph->paragraphProperties.leftIndent,
                            layout.column.x + layout.column.width - (line->box.x + line->box.width),
                            withoutBreak(layout.section->sectionProperties),
                            topOf(line) + spacing.pitch + spacing.after, paragraph->runProperties, layout.column);
    layout.paragraphs->addObjectsFromArray(blanks.get());
}

void layOutLines(const ColumnLayout& layout) {
    const QdArray* lines = layout.lines;
    int32_t index = 0;
    while (index < lines->count()) {
        int32_t alignment = layout.alignmentOf(index);
        int32_t end = index + 1 < lines->count() ? overlappingGroupEnd(lines, index) : index + 1;
        if (end - index >= 2) {
            index = layOutOverlappingGroup(layout, index, end, alignment);
        } else {
            layOutSingleLine(layout, index, alignment);
            ++index;
        }
    }
}

float columnWidth(const QdDocxSectionProperties& properties, int32_t index) {
    if (properties.columnCount > 1 && static_cast<uint32_t>(index) < properties.columnListCount()) {
        return properties.columnList()[index].width;
    }
    return properties.pageWidth - properties.marginLeft - properties.marginRight;
}

float columnAdvance(const QdDocxSectionProperties& properties, int32_t index) {
    if (properties.columnCount <= 1 || static_cast<uint32_t>(index) >= properties.columnListCount()) return 0;
    const QdDocxColumn& column = properties.columnList()[index];
    return column.width + column.spaceAfter;
}

void buildParagraphColumns(QdDocxPageSection* section) {
    const QdDocxSectionProperties& properties = section->sectionProperties;
    bool severalColumns = section->lineColumns->count() > 1;
    float x = properties.marginLeft;
    for (int32_t i = 0; i < section->lineColumns->count(); ++i) {
        auto* lines = static_cast<QdArray*>(section->lineColumns->objectAtIndex(i));
        QdRect linesBox = boundingBoxOfTextLines(lines);
        QdRect column{x, section->contentFrame.y, columnWidth(properties, i), section->contentFrame.height};
        QdRef<QdArray> paragraphs = newArray();
        ColumnLayout layout{section,
                            lines,
                            column,
                            severalColumns ? linesBox : column,
                            detectColumnAlignment(lines, linesBox, column),
                            paragraphs.get()};
        if (lines->count() > 0) {
            layOutLines(layout);
        } else {
            paragraphs->addObjectsFromArray(makeBlankParagraphs(layout.alignment, kEmptyColumnHeight,
                                                                kEmptyColumnHeight, 0, 0, withoutBreak(properties),
                                                                section->frame.y, makeDefaultRunProperties(), column)
                                                .get());
        }
        if (i > 0 && paragraphs->count() > 0)
            static_cast<QdDocxParagraph*>(paragraphs->objectAtIndex(0))->columnBreakBefore = 1;
        x += columnAdvance(properties, i);
        section->paragraphColumns->addObject(paragraphs.get());
    }
}

// Blank paragraphs for the space between the top of the frame and the
// text, set like the paragraph before them.
void addTopFillers(QdDocxPageSection* section, float space) {
    QdDocxParagraph* anchor = section->previousSection ? section->previousSection->lastParagraph() : nullptr;
    if (!anchor) anchor = section->firstParagraph(false);
    float pitch = anchor ? anchor->paragraphProperties.lineSpacing : kDefaultPitch;
    QdDocxRunProperties run = anchor ? anchor->runProperties : makeDefaultRunProperties();
    QdRef<QdArray> fillers =
        makeBlankParagraphs(0, space, pitch, section->contentFrame.x - section->frame.x, 0,
                            withoutBreak(section->sectionProperties), section->frame.y, run, section->frame);
    section->topFillers->addObjectsFromArray(fillers.get());
}

int32_t lineCount(const QdArray* lineColumns) {
    int32_t count = 0;
    for (QdObject* lines : *lineColumns) count += static_cast<QdArray*>(lines)->count();
    return count;
}

bool hasSameNonZeroVerticalAlign(const QdArray* runs) {
    if (!runs || runs->count() == 0) return false;
    int32_t first = static_cast<QdDocxRun*>(runs->objectAtIndex(0))->runProperties.verticalAlign;
    return first != 0 && std::all_of(runs->begin(), runs->end(), [first](QdObject* run) {
               return static_cast<QdDocxRun*>(run)->runProperties.verticalAlign == first;
           });
}

}  // namespace

void buildParagraphsFromLines(QdDocxPageSection* section, const QdArray* lineColumns) {
    if (!section) return;
    QdRef<QdArray> columns = columnsOfBands(lineColumns);
    if (columns->count() > 0) {
        columns = mergeLineFragments(columns.get());
        normaliseRunSizes(columns.get());
    }
    section->lineColumns = columns;
    if (columns->count() == 0) return;
    extendContentFrameDown(section);
    section->computeSectionColumns();
    float topSpace = settleContentTop(section);
    float bottomSpace = bottomOf(section->frame) - bottomOf(section->contentFrame);
    buildParagraphColumns(section);
    if (topSpace > 0) addTopFillers(section, topSpace);
    if (bottomSpace > 0) section->bottomSpace = bottomSpace;
}

void normaliseRunSizes(const QdArray* lineColumns) {
    if (!lineColumns) return;
    for (QdObject* lines : *lineColumns) {
        for (QdObject* line : *static_cast<QdArray*>(lines)) {
            const QdArray* runs = static_cast<QdDocxRunTextLine*>(line)->runs.get();
            if (!hasSameNonZeroVerticalAlign(runs)) continue;
            for (QdObject* item : *runs) {
                auto* run = static_cast<QdDocxRun*>(item);
                run->runProperties.size = run->runProperties.sizeCopy = std::floor(2.0f * run->verticalSize()) / 2.0f;
                run->runProperties.verticalAlign = 0;
                run->textGeometry.baseY = run->textGeometry.bottomY;
            }
        }
    }
}

void extendContentFrameDown(QdDocxPageSection* section) {
    if (!section || !section->lineColumns) return;
    float below = bottomOf(section->frame) - bottomOf(section->contentFrame);
    if (!(below > 0) || lineCount(section->lineColumns.get()) < 2) return;
    float gap = lineGapOfColumns(section->lineColumns.get());
    if (!(gap > 0) || !(below > gap - 1.0f)) return;
    if (section->sectionProperties.verticalAlign == 0) {
        section->contentFrame.height += gap;
    } else {
        section->contentFrame.y -= gap;
        section->contentFrame.height += 2.0f * gap;
    }
}
