/*
 * Duplicates a text path's shape, the base fields first and then its own; a member that copy()
 * does not assign stays at its default in the duplicate.
 */
#include "docx/model/QdDocxTextPathInfo.h"

QdDocxTextPathInfo* QdDocxTextPathInfo::copy() const {
    auto* info = new QdDocxTextPathInfo();
    copyPictInfoFieldsTo(info);
    info->filled = filled;
    info->stroked = stroked;
    info->fillColor = fillColor;
    info->strokeColor = strokeColor;
    info->lineWidth = lineWidth;
    info->rotation = rotation;
    info->flipX = flipX;
    info->flipY = flipY;
    return info;
}

const char* QdDocxTextPathInfo::className() const {
    return "QdDocxTextPathInfo";
}
