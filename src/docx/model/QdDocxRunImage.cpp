#include "QdDocxRunImage.h"

namespace {

QdRef<QdString> stringCopy(const QdString* text) {
    if (!text) return {};
    return QdRef<QdString>::adopt((new QdString())->initCopy(text));
}

}  // namespace

QdDocxRunImage::QdDocxRunImage() = default;

QdDocxImageInfo* QdDocxRunImage::imageInfo() const {
    return dynamic_cast<QdDocxImageInfo*>(pictInfo());
}

QdRect QdDocxRunImage::frame() const {
    QdDocxRunPictInfo* info = pictInfo();
    if (!info) return QdRect{};
    QdDocxImageInfo* image = imageInfo();
    // A turned picture covers the box of its turned unit square; its own
    // box holds the unturned size.
    if (image && image->rotation > 0) return boundingRectUnderMatrix(QdRect{0, 0, 1, 1}, image->transform);
    return info->box();
}

QdRect QdDocxRunImage::bounds() const {
    return QdRect{};
}

void QdDocxRunImage::writeText(QdTextFileWriter*, bool) {}

// Image elements belong to the HTML package, which writes none yet.
void QdDocxRunImage::writeHTML(QdHTMLFileWriter*, bool) {}

QdDocxRunImage* QdDocxRunImage::copy() const {
    auto* run = new QdDocxRunImage();
    run->zIndex = zIndex;
    run->firstZIndex = zIndex;
    run->sourceTag = sourceTag;
    run->runProperties = runProperties;
    run->textGeometry = textGeometry;
    run->isRecognized = isRecognized;
    run->relationshipID = stringCopy(relationshipID.get());
    run->imageID = stringCopy(imageID.get());
    run->imageFile = stringCopy(imageFile.get());
    if (QdDocxRunPictInfo* info = pictInfo()) run->setPictInfo(QdRef<QdDocxRunPictInfo>::adopt(info->copy()).get());
    return run;
}

const char* QdDocxRunImage::className() const {
    return "QdDocxRunImage";
}
