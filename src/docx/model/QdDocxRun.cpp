/*
 * Implements the base run and the ordering of run arrays by drawing position, baseline or element
 * count. The field copy behind copy() also serves subclasses, and renumbering sorts an array
 * before it hands out new positions, so later code can rely on zIndex matching the array index.
 * The comparisons cast their elements unchecked: arrays sorted by position or baseline must hold
 * runs only, and the count ordering needs an array of arrays.
 */
#include "docx/model/QdDocxRun.h"

#include <algorithm>

#include "foundation/QdArray.h"

QdDocxRun::QdDocxRun() = default;

QdDocxRun::QdDocxRun(const QdDocxRunProperties& properties) : runProperties(properties) {}

QdDocxRun::~QdDocxRun() {
    // The paragraph properties belong to someone else, so the pointer is only cleared and nothing
    // is released.
    paragraphPropertiesRef = nullptr;
    sectionPropertiesRef = nullptr;
}

QdRect QdDocxRun::frame() const {
    return QdRect{};
}

void QdDocxRun::copyRunFieldsTo(QdDocxRun* run) const {
    // A run with no recorded first position hands on its present one: zIndex 5 with firstZIndex -1
    // gives a copy whose firstZIndex is 5.
    run->firstZIndex = firstZIndex == -1 ? zIndex : firstZIndex;
    run->zIndex = zIndex;
    run->zSpan = zSpan;
    run->runProperties = runProperties;
    run->textGeometry = textGeometry;
    run->fromAnnotation = fromAnnotation;
    run->annotationIndex = annotationIndex;
    run->isPaintedFill = isPaintedFill;
    run->sourceTag = sourceTag;
    run->paragraphPropertiesRef = paragraphPropertiesRef;
    run->sectionPropertiesRef = sectionPropertiesRef;
    run->isRecognized = isRecognized;
}

QdDocxRun* QdDocxRun::copy() const {
    auto* run = new QdDocxRun();
    copyRunFieldsTo(run);
    return run;
}

const char* QdDocxRun::className() const {
    return "QdDocxRun";
}

int compareRunsByZOrder(QdObject* a, QdObject* b) {
    int32_t first = static_cast<QdDocxRun*>(a)->zIndex;
    int32_t second = static_cast<QdDocxRun*>(b)->zIndex;
    return first < second ? -1 : (first > second ? 1 : 0);
}

int compareRunsByYDescending(QdObject* a, QdObject* b) {
    float first = static_cast<QdDocxRun*>(a)->baselineY();
    float second = static_cast<QdDocxRun*>(b)->baselineY();
    return first > second ? -1 : (first < second ? 1 : 0);
}

int compareArraysByCount(QdObject* a, QdObject* b) {
    int32_t first = static_cast<QdArray*>(a)->count();
    int32_t second = static_cast<QdArray*>(b)->count();
    return first < second ? -1 : (first > second ? 1 : 0);
}

void sortRunsByZOrder(QdArray* runs) {
    const auto zIndexOf = [](const QdObject* run) { return static_cast<const QdDocxRun*>(run)->zIndex; };
    // Equal neighbours count as ordered, so 1, 4, 4 is left untouched while 4, 1 is sorted.
    const bool ordered = std::is_sorted(runs->begin(), runs->end(), [&zIndexOf](const QdObject* a, const QdObject* b) {
        return zIndexOf(a) < zIndexOf(b);
    });
    if (!ordered) runs->sort(compareRunsByZOrder);
}

void renumberZOrder(QdArray* runs) {
    if (!runs) return;
    // Runs at 3, 9, 9 become 0, 1, 2. A lone run needs no sorting but is still moved to 0.
    if (runs->count() >= 2) sortRunsByZOrder(runs);
    int32_t position = 0;
    for (QdObject* item : *runs) {
        auto* run = static_cast<QdDocxRun*>(item);
        run->zIndex = position;
        if (run->firstZIndex == -1) run->firstZIndex = position;
        run->zSpan = 1;
        ++position;
    }
}
