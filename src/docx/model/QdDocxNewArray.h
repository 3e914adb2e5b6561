// The empty array the model and the page layout start their lists with.
#pragma once

#include "foundation/QdArray.h"
#include "foundation/QdRef.h"

// A new empty array, owned by the returned reference.
inline QdRef<QdArray> newArray() {
    return QdRef<QdArray>::adopt(new QdArray());
}
