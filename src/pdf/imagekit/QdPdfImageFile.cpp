/*
 * Builds and duplicates image items: copy() runs the path constructor on its own path, then fills
 * in the base class's fields, the two IDs and the drawing settings.
 */
#include "pdf/imagekit/QdPdfImageFile.h"

namespace {

// A copy of the object for the caller, or an empty handle for null.
QdRef<QdObject> copyOf(const QdObject* object) {
    return QdRef<QdObject>::adopt(object ? object->copy() : nullptr);
}

}  // namespace

QdPdfImageFile::QdPdfImageFile(const QdString* path)
    : imagePath_(QdRef<QdString>::adopt((new QdString)->initWithString(path))) {}

QdObject* QdPdfImageFile::copy() const {
    auto* item = new QdPdfImageFile(imagePath_.get());
    copyItemFieldsInto(item);
    item->relationshipId_ = copyOf(relationshipId_.get());
    item->imageId_ = copyOf(imageId_.get());
    // Plain fields are carried over one by one: one added to the class but not here would fall
    // back to its default in each copy.
    item->rotation = rotation;
    item->horizontalFlip = horizontalFlip;
    item->flipped = flipped;
    item->horizontalResolution = horizontalResolution;
    item->verticalResolution = verticalResolution;
    return item;
}

const char* QdPdfImageFile::className() const {
    return "QdPdfImageFile";
}
