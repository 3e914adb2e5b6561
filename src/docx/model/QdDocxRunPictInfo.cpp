/*
 * Copies picture descriptions field by field and gives a colour's hex text, with white as the
 * fallback.
 */
#include "docx/model/QdDocxRunPictInfo.h"

#include "foundation/QdColor.h"
#include "foundation/QdRef.h"

// A field added to the base class must be added here too, or copies keep its default.
void QdDocxRunPictInfo::copyPictInfoFieldsTo(QdDocxRunPictInfo* info) const {
    info->transform = transform;
    info->width = width;
    info->height = height;
    info->x = x;
    info->y = y;
    info->wrapKind = wrapKind;
    info->opacity = opacity;
}

QdDocxRunPictInfo* QdDocxRunPictInfo::copy() const {
    auto* info = new QdDocxRunPictInfo();
    copyPictInfoFieldsTo(info);
    return info;
}

const char* QdDocxRunPictInfo::className() const {
    return "QdDocxRunPictInfo";
}

const char* colorHexOrWhite(bool used, const QdColor* color) {
    if (used && color) return color->hexString();
    // Released on return; the text outlives it through the autorelease pool.
    QdRef<QdColor> white = QdRef<QdColor>::adopt((new QdColor())->initWithRGBA(255, 255, 255, 255));
    return white->hexString();
}
