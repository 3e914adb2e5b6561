// QdPdfImageFile: an image file that the image kit draws, either into its
// display frame or, once it has a rotation, as its unit square through its
// matrix. It carries the relationship and image IDs of the image run that
// made it.
#pragma once

#include "foundation/QdRef.h"
#include "foundation/QdString.h"
#include "pdf/imagekit/QdPdfItem.h"

class QdPdfImageFile : public QdPdfItem {
public:
    // Keeps a copy of the path (an empty one for null).
    explicit QdPdfImageFile(const QdString* path);

    const QdString* imagePath() const { return imagePath_.get(); }
    QdObject* relationshipId() const { return relationshipId_.get(); }
    void setRelationshipId(QdObject* object) { relationshipId_ = QdRef<QdObject>::retain(object); }
    QdObject* imageId() const { return imageId_.get(); }
    void setImageId(QdObject* object) { imageId_ = QdRef<QdObject>::retain(object); }

    QdObject* copy() const override;
    const char* className() const override;

    // Degrees; any other value than 0 draws through the matrix.
    float rotation = 0;
    // Carried for the image run; drawing does not use it.
    bool horizontalFlip = false;
    // Flipped vertically before drawing.
    bool flipped = false;
    double horizontalResolution = 72.0;
    double verticalResolution = 72.0;

protected:
    ~QdPdfImageFile() override = default;

private:
    QdRef<QdString> imagePath_;
    QdRef<QdObject> relationshipId_;
    QdRef<QdObject> imageId_;
};
