/*
 * Copies a separator by making a new one of the same kind.
 */
#include "docx/model/QdDocxSeparator.h"

QdDocxSeparator* QdDocxSeparator::copy() const {
    return new QdDocxSeparator(kind);
}

const char* QdDocxSeparator::className() const {
    return "QdDocxSeparator";
}
