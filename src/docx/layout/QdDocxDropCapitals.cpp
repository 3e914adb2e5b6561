#include "docx/layout/QdDocxDropCapitals.h"

#include <algorithm>

#include "docx/layout/QdDocxLineBlocks.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"
#include "docx/model/QdDocxRunText.h"

namespace {

// The body text beside a drop capital is at most this share of its size,
// and at least this wide.
constexpr float kBodySizeRatio = 0.6f;
constexpr float kSmallestBodyWidth = 30.0f;

float sizeOf(const QdObject* run) {
    return static_cast<const QdDocxRun*>(run)->runProperties.size;
}

bool isOneCharacter(const QdObject* run) {
    auto* text = dynamic_cast<const QdDocxRunText*>(run);
    return text && text->text() && text->characterCount() == 1;
}

// The width the PDF gives the run.
float widthOf(const QdObject* run) {
    auto* text = dynamic_cast<const QdDocxRunText*>(run);
    return text ? text->frame().width : 0.0f;
}

QdRef<QdArray> runsOfLines(const QdArray* lines) {
    QdRef<QdArray> runs = newArray();
    for (QdObject* line : *lines) {
        const QdRef<QdArray>& lineRuns = static_cast<QdDocxRunTextLine*>(line)->runs;
        if (lineRuns) runs->addObjectsFromArray(lineRuns.get());
    }
    return runs;
}

// The first run that is more than a point larger than every run before it
// that was chosen.
QdObject* largestRun(const QdArray* runs) {
    QdObject* candidate = runs->objectAtIndex(0);
    for (QdObject* run : *runs) {
        if (sizeOf(run) > sizeOf(candidate) + 1.0f) candidate = run;
    }
    return candidate;
}

// Width of the body text beside a capital of `size`: the runs well below
// its size, when none of the rest comes near it.
float bodyWidth(const QdArray* rest, float size) {
    bool small =
        std::all_of(rest->begin(), rest->end(), [size](QdObject* run) { return sizeOf(run) <= kBodySizeRatio * size; });
    if (!small) return 0;
    float width = 0;
    for (QdObject* run : *rest) {
        if (size > sizeOf(run) + 5.0f) width += widthOf(run);
    }
    return width;
}

// Takes the run out of the block's lines; a line left without runs leaves
// `lines`, the others are arranged again.
void removeFromLines(QdObject* run, const QdArray* block, QdArray* lines) {
    QdRef<QdArray> one = newArray();
    one->addObject(run);
    for (QdObject* item : *block) {
        auto* line = static_cast<QdDocxRunTextLine*>(item);
        if (!line->runs || !line->runs->containsObject(run)) continue;
        line->runs->removeObjectsInArray(one.get());
        if (line->runs->count() == 0) {
            QdRef<QdArray> emptied = newArray();
            emptied->addObject(line);
            lines->removeObjectsInArray(emptied.get());
        } else {
            line->arrangeRuns();
        }
    }
}

}  // namespace

QdRef<QdArray> dropCapitalRuns(const QdArray* lines) {
    if (!lines) return QdRef<QdArray>();
    QdRef<QdArray> runs = runsOfLines(lines);
    if (runs->count() <= 1) return QdRef<QdArray>();
    QdObject* capital = largestRun(runs.get());
    if (!isOneCharacter(capital)) return QdRef<QdArray>();
    float size = sizeOf(capital);

    QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(runs.get()));
    QdRef<QdArray> group = newArray();
    group->addObject(capital);
    rest->removeObjectsInArray(group.get());
    for (QdObject* run : *rest) {
        if (sizeOf(run) == size && isOneCharacter(run)) group->addObject(run);
    }
    rest->removeObjectsInArray(group.get());

    float width = rest->count() > 0 ? bodyWidth(rest.get(), size) : 0.0f;
    if (width >= kSmallestBodyWidth && group->count() < rest->count()) return group;
    return QdRef<QdArray>();
}

QdRef<QdArray> takeDropCapitals(QdArray* lines) {
    QdRef<QdArray> capitals = newArray();
    if (!lines) return capitals;
    QdRef<QdArray> rest = QdRef<QdArray>::adopt((new QdArray())->initWithArray(lines));
    while (rest->count() > 0) {
        QdRef<QdArray> block = nextLineBlock(rest.get());
        rest->removeObjectsInArray(block.get());
        QdRef<QdArray> found = dropCapitalRuns(block.get());
        if (!found) continue;
        for (QdObject* run : *found) {
            removeFromLines(run, block.get(), lines);
            capitals->addObject(run);
        }
    }
    if (capitals->count() > 0) {
        QdRef<QdArray> ordered = linesOrderedByTop(lines);
        lines->removeAllObjects();
        lines->addObjectsFromArray(ordered.get());
    }
    return capitals;
}
