#include "QdPdfXObject.h"

#include <cstring>

namespace {

// The length of the longest prefix of `text` within `limit` bytes that ends
// on a UTF-8 sequence boundary.
size_t utf8PrefixLength(const char* text, size_t limit) {
    size_t length = strnlen(text, limit + 1);
    if (length <= limit) return length;
    length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return length;
}

}  // namespace

void QdPdfXObject::setNameKey(const char* key) {
    const size_t length = key ? utf8PrefixLength(key, kNameKeySize - 1) : 0;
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
