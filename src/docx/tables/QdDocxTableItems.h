// The items of the table code's lists, typed: every list holds one class.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRunPath.h"
#include "docx/tables/QdDocxTableLine.h"
#include "docx/tables/QdDocxTablePoint.h"
#include "foundation/QdArray.h"

inline QdDocxTableLine* lineAt(const QdArray* lines, int32_t index) {
    return static_cast<QdDocxTableLine*>(lines->objectAtIndex(index));
}

inline QdDocxTablePoint* pointAt(const QdArray* points, int32_t index) {
    return static_cast<QdDocxTablePoint*>(points->objectAtIndex(index));
}

inline QdDocxRunPath* pathAt(const QdArray* paths, int32_t index) {
    return static_cast<QdDocxRunPath*>(paths->objectAtIndex(index));
}

// 0 for a missing list.
inline int32_t countOf(const QdArray* list) {
    return list ? list->count() : 0;
}
