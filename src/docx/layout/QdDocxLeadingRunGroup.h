// The leading group of a run array taken from a start index, for the steps
// that cut a long array into consecutive groups: each group is found in a
// window a little longer than itself instead of in the whole rest of the
// array, so that cutting the array costs time in proportion to its length.
#pragma once

#include <cstdint>

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// A function that answers the leading group of an array: its first item and
// the items that join it, never reaching past the first item that does not.
using QdLeadingGroupFunction = QdRef<QdArray> (*)(const QdArray* runs);

// What `leadingGroup` answers for the items from `start` on.
QdRef<QdArray> leadingRunGroupAt(const QdArray* runs, int32_t start, QdLeadingGroupFunction leadingGroup);
