// The empty array the model and the page layout start their lists with.
#pragma once

#include "QdArray.h"
#include "QdRef.h"

// A new empty array, owned by the returned reference.
inline QdRef<QdArray> newArray() {
    return QdRef<QdArray>::adopt(new QdArray());
}
