#include "docx/layout/QdDocxColumnGroups.h"

#include "docx/layout/QdDocxLineBlocks.h"
#include "docx/layout/QdDocxRunTextLine.h"
#include "docx/model/QdDocxNewArray.h"

namespace {

QdRef<QdArray> copyOf(const QdArray* items) {
    QdRef<QdArray> array = newArray();
    if (items) array->addObjectsFromArray(items);
    return array;
}

// The pieces of a sub-group as one line: small raised or lowered pieces
// are corrected onto the tallest one's baseline first.
QdRef<QdDocxRunTextLine> mergedSubGroup(const QdArray* subGroup) {
    QdRef<QdArray> ordered = linesOrderedByBaseline(subGroup);
    if (blockNeedsCorrection(ordered.get())) correctBlock(ordered.get());
    return mergeLines(ordered.get());
}

// The sub-groups of one sequence group, each merged into a line or kept as
// its piece, appended to `band`. A sub-group whose runs were not drawn in
// one sequence keeps only its first piece; its other pieces are tried again.
void placeSequenceGroup(QdArray* sequence, QdArray* pieces, QdArray* band) {
    while (sequence->count() > 0) {
        QdRef<QdArray> subGroup = nextSubGroup(sequence, true);
        if (subGroup->count() >= 2 && !blockIsUnbrokenSequence(subGroup.get())) {
            QdRef<QdArray> first = newArray();
            first->addObject(subGroup->objectAtIndex(0));
            subGroup = first;
        }
        sequence->removeObjectsInArray(subGroup.get());
        pieces->removeObjectsInArray(subGroup.get());
        if (subGroup->count() >= 2) {
            band->addObject(mergedSubGroup(subGroup.get()).get());
        } else {
            band->addObjectsFromArray(subGroup.get());
        }
    }
}

// A band of several lines cut into pieces and put together again: pieces
// drawn in one sequence that stand side by side become one line.
QdRef<QdArray> reworkBand(const QdArray* band) {
    QdRef<QdArray> cut = newArray();
    for (QdObject* line : *band)
        cut->addObjectsFromArray(cutLineIntoPieces(static_cast<QdDocxRunTextLine*>(line)).get());
    QdRef<QdArray> pieces = linesOrderedByBaseline(cut.get());
    QdRef<QdArray> reworked = newArray();
    while (pieces->count() > 0) {
        QdRef<QdArray> sequence = nextSequenceGroup(pieces.get());
        placeSequenceGroup(sequence.get(), pieces.get(), reworked.get());
    }
    return reworked;
}

// The lines of one list with the fragments that stand side by side merged.
QdRef<QdArray> mergeFragmentsOfList(const QdArray* lines) {
    QdRef<QdArray> rest = copyOf(lines);
    QdRef<QdArray> kept = newArray();
    while (rest->count() > 0) {
        if (rest->count() > 1) {
            QdRef<QdArray> subGroup = nextSubGroup(rest.get(), false);
            if (subGroup->count() >= 2) {
                kept->addObject(mergeLines(subGroup.get()).get());
                rest->removeObjectsInArray(subGroup.get());
                continue;
            }
        }
        QdRef<QdArray> first = newArray();
        first->addObject(rest->objectAtIndex(0));
        kept->addObjectsFromArray(first.get());
        rest->removeObjectsInArray(first.get());
    }
    return linesOrderedByTop(kept.get());
}

}  // namespace

QdRef<QdArray> groupLinesIntoColumnGroups(const QdArray* lines) {
    QdRef<QdArray> groups = newArray();
    QdRef<QdArray> rest = copyOf(lines);
    while (rest->count() > 0) {
        QdRef<QdArray> band = nextLineBlock(rest.get());
        rest->removeObjectsInArray(band.get());
        if (band->count() >= 2) band = reworkBand(band.get());
        groups->addObject(linesOrderedByBaseline(band.get()).get());
    }
    return groups;
}

QdRef<QdArray> mergeLineFragments(const QdArray* lineColumns) {
    QdRef<QdArray> merged = newArray();
    if (!lineColumns) return merged;
    for (QdObject* list : *lineColumns) merged->addObject(mergeFragmentsOfList(static_cast<QdArray*>(list)).get());
    return merged;
}
