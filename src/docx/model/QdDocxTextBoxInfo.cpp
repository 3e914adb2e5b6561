/*
 * Duplicates the frame of a text box: the base class copies its own fields first, then each field
 * declared in this class is assigned, so one added later keeps its default in duplicates until
 * copy() assigns it.
 */
#include "docx/model/QdDocxTextBoxInfo.h"

QdDocxTextBoxInfo* QdDocxTextBoxInfo::copy() const {
    auto* info = new QdDocxTextBoxInfo();
    copyPictInfoFieldsTo(info);
    info->filled = filled;
    info->stroked = stroked;
    info->fillColor = fillColor;
    info->strokeColor = strokeColor;
    info->lineWidth = lineWidth;
    info->dashPattern = dashPattern;
    info->dashPhase = dashPhase;
    info->insetTop = insetTop;
    info->insetLeft = insetLeft;
    info->insetBottom = insetBottom;
    info->insetRight = insetRight;
    info->rotation = rotation;
    return info;
}

const char* QdDocxTextBoxInfo::className() const {
    return "QdDocxTextBoxInfo";
}
