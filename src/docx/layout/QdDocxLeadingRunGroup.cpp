#include "docx/layout/QdDocxLeadingRunGroup.h"

namespace {

// A first guess at a group's length; the window doubles until the group ends
// inside it.
constexpr int32_t kFirstWindow = 16;

}  // namespace

QdRef<QdArray> leadingRunGroupAt(const QdArray* runs, int32_t start, QdLeadingGroupFunction leadingGroup) {
    const int32_t left = runs->count() - start;
    for (int32_t window = kFirstWindow;; window *= 2) {
        const int32_t length = window < left ? window : left;
        QdRef<QdArray> slice = QdRef<QdArray>::adopt(new QdArray());
        for (int32_t i = 0; i < length; ++i) slice->addObject(runs->objectAtIndex(start + i));
        QdRef<QdArray> group = leadingGroup(slice.get());
        if (group->count() < length || length == left) return group;
    }
}
