/*
 * Copies an XObject's key into the object's own buffer, but holds an image's path by reference.
 */
#include "pdf/scanner/QdPdfXObject.h"

#include <cstring>

#include "foundation/QdTextUtils.h"

void QdPdfXObject::setNameKey(const char* key) {
    // Null gives an empty key; a 300-byte key is measured to 256 and cut to at most 255, leaving
    // room for the terminator.
    const size_t length = key ? utf8PrefixLength(key, strnlen(key, kNameKeySize), kNameKeySize - 1) : 0;
    if (length > 0) memcpy(nameKey_, key, length);
    nameKey_[length] = '\0';
}

const char* QdPdfXObject::className() const {
    return "QdPdfXObject";
}

void QdPdfXObjectImage::setFilePath(const QdString* path) {
    filePath_ = QdRef<QdString>::retain(const_cast<QdString*>(path));
}

const char* QdPdfXObjectImage::className() const {
    return "QdPdfXObjectImage";
}
