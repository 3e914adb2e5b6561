/*
 * Turns a list of ruling lines into a table area: their box, the distinct paths that drew them and
 * the drawing-order range of those paths. Text runs and images are attached afterwards, each once,
 * and keep a separate content range. Areas nest through their sub-areas, so marking lines used
 * walks down the whole tree.
 */
#include "docx/tables/QdDocxTableArea.h"

#include <algorithm>

#include "docx/model/QdDocxRun.h"
#include "docx/tables/QdDocxTableLine.h"

namespace {

// Each path of the list once, in order of first appearance.
void addPathsOnce(QdArray* target, const QdArray* paths) {
    for (QdObject* path : *paths) {
        if (path && !target->containsObject(path)) target->addObject(path);
    }
}

}  // namespace

QdDocxTableArea::QdDocxTableArea(const QdArray* areaLines) {
    box = boundingBoxOfLines(areaLines);
    if (!areaLines) return;
    lines->addObjectsFromArray(areaLines);
    // A merged line is represented by its pieces: the paths come from the sub-lines, and its own
    // path list is read only when it has none.
    for (QdObject* item : *areaLines) {
        const auto* line = static_cast<const QdDocxTableLine*>(item);
        if (!line->hasSubLines()) {
            addPathsOnce(paths.get(), line->paths.get());
            continue;
        }
        for (QdObject* sub : *line->subLines)
            addPathsOnce(paths.get(), static_cast<QdDocxTableLine*>(sub)->paths.get());
    }
    // The upper end is index plus span, so paths at 4 with span 2 and at 9 with span 1 give the
    // range 4 to 10. Without paths both ends stay 0.
    for (int32_t i = 0; i < paths->count(); ++i) {
        const auto* path = static_cast<const QdDocxRun*>(paths->objectAtIndex(i));
        minZ = i == 0 ? path->zIndex : std::min(minZ, path->zIndex);
        maxZ = i == 0 ? path->zIndex + path->zSpan : std::max(maxZ, path->zIndex + path->zSpan);
    }
}

// The lists are shared by reference: an object added to one through either area shows in both,
// while assigning a new list to one area leaves the other as it was.
QdDocxTableArea* QdDocxTableArea::copy() const {
    auto* area = new QdDocxTableArea();
    area->subAreas = subAreas;
    area->paths = paths;
    area->textRuns = textRuns;
    area->images = images;
    area->turnedText = turnedText;
    area->lines = lines;
    area->shortLines = shortLines;
    area->overlappingShapes = overlappingShapes;
    area->pointRows = pointRows;
    area->box = box;
    area->minZ = minZ;
    area->maxZ = maxZ;
    area->contentMinZ = contentMinZ;
    area->contentMaxZ = contentMaxZ;
    return area;
}

const char* QdDocxTableArea::className() const {
    return "QdDocxTableArea";
}

void QdDocxTableArea::markLinesUsed() {
    for (const QdRef<QdArray>* list : {&lines, &shortLines}) {
        for (QdObject* line : **list) static_cast<QdDocxTableLine*>(line)->markUsed();
    }
    for (QdObject* area : *subAreas) {
        // An area listed among its own sub-areas would otherwise recurse without end.
        if (area != this) static_cast<QdDocxTableArea*>(area)->markLinesUsed();
    }
}

bool QdDocxTableArea::addTextRun(QdDocxRun* run) {
    // True also for null or a run already held, so the result does not tell whether anything was
    // added.
    if (!run || textRuns->containsObject(run)) return true;
    const bool first = textRuns->count() == 0;
    textRuns->addObject(run);
    contentMinZ = first ? run->zIndex : std::min(contentMinZ, run->zIndex);
    contentMaxZ = first ? run->zIndex + run->zSpan : std::max(contentMaxZ, run->zIndex + run->zSpan);
    return true;
}

// Images widen the range the text runs set; an area without text keeps
// its lower end at 0.
bool QdDocxTableArea::addImage(QdDocxRun* run) {
    if (!run || images->containsObject(run)) return true;
    images->addObject(run);
    // Read from the head of the list each time, so later images leave these two values unchanged.
    const auto* first = static_cast<const QdDocxRun*>(images->objectAtIndex(0));
    firstImageMinZ = first->zIndex;
    firstImageMaxZ = first->zIndex + first->zSpan;
    contentMinZ = std::min(contentMinZ, run->zIndex);
    contentMaxZ = std::max(contentMaxZ, run->zIndex + run->zSpan);
    return true;
}
