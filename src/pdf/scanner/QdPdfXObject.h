// QdPdfXObject and QdPdfXObjectImage: an XObject as the page scanner saw it,
// and an image the scanner exported to a file, with the key that names it
// in the page's form tree and the CTM that maps its unit square into user
// space.
#pragma once

#include <cstddef>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdPdfXObject : public QdObject {
public:
    static constexpr size_t kNameKeySize = 256;

    QdPdfXObject() = default;

    // NUL-terminated, at most kNameKeySize - 1 bytes.
    const char* nameKey() const { return nameKey_; }
    // Keeps the first kNameKeySize - 1 bytes, never cutting a UTF-8 sequence.
    void setNameKey(const char* key);

    const char* className() const override;

    QdMatrix matrix;

protected:
    ~QdPdfXObject() override = default;

private:
    char nameKey_[kNameKeySize] = {};
};

class QdPdfXObjectImage : public QdPdfXObject {
public:
    QdPdfXObjectImage() = default;

    // The exported file; null until set.
    const QdString* filePath() const { return filePath_.get(); }
    void setFilePath(const QdString* path);

    const char* className() const override;

    // The exported file's size in pixels, 0 when it cannot be read.
    float pixelWidth = 0;
    float pixelHeight = 0;

protected:
    ~QdPdfXObjectImage() override = default;

private:
    QdRef<QdString> filePath_;
};
