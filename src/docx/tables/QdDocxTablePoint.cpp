/*
 * Copies a crossing point; the copy refers to the same list of lines.
 */
#include "docx/tables/QdDocxTablePoint.h"

QdDocxTablePoint* QdDocxTablePoint::copy() const {
    auto* point = new QdDocxTablePoint(flags, x, y);
    point->lines = lines;
    return point;
}

const char* QdDocxTablePoint::className() const {
    return "QdDocxTablePoint";
}
