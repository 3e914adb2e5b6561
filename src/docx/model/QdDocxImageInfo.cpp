/*
 * Holds the copying side of an image description: the string setters store fresh duplicates made
 * by one helper, and copying goes through those setters, so a copy can be altered without touching
 * its source.
 */
#include "docx/model/QdDocxImageInfo.h"

#include <algorithm>

namespace {

QdRef<QdString> stringCopy(const QdString* text) {
    if (!text) return {};
    return QdRef<QdString>::adopt((new QdString())->initCopy(text));
}

}  // namespace

void QdDocxImageInfo::setImageID(const QdString* identifier) {
    imageID_ = stringCopy(identifier);
}

void QdDocxImageInfo::setFileName(const QdString* name) {
    fileName_ = stringCopy(name);
}

// Nothing copies the object as a whole, so a field added to the class has to be added here too.
QdDocxImageInfo* QdDocxImageInfo::copy() const {
    auto* info = new QdDocxImageInfo();
    copyPictInfoFieldsTo(info);
    info->setImageID(imageID());
    info->setFileName(fileName());
    info->pixelWidth = pixelWidth;
    info->pixelHeight = pixelHeight;
    info->rotation = rotation;
    info->flipX = flipX;
    info->flipY = flipY;
    info->hres = hres;
    info->vres = vres;
    std::copy(std::begin(corners), std::end(corners), std::begin(info->corners));
    info->drawnOpacity = drawnOpacity;
    return info;
}

const char* QdDocxImageInfo::className() const {
    return "QdDocxImageInfo";
}
