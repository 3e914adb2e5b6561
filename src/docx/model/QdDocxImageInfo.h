// QdDocxImageInfo: the description of a picture that exists as an image
// file: its box on the page, its identifier and file name, pixel size,
// rotation, flips, resolution and the corners of its unit square.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRunPictInfo.h"
#include "foundation/QdGeometry.h"
#include "foundation/QdRef.h"
#include "foundation/QdString.h"

class QdDocxImageInfo : public QdDocxRunPictInfo {
public:
    QdDocxImageInfo() = default;

    // Every field, the strings as new copies, except fromSoftMask (0).
    QdDocxImageInfo* copy() const override;
    const char* className() const override;

    // Keep copies (null clears).
    void setImageID(const QdString* identifier);
    void setFileName(const QdString* name);
    const QdString* imageID() const { return imageID_.get(); }
    const QdString* fileName() const { return fileName_.get(); }

    int32_t pixelWidth = 0, pixelHeight = 0;
    // Drawn while a soft-mask group was being scanned.
    uint8_t fromSoftMask = 0;
    // Degrees, 0 to 360.
    float rotation = 0;
    uint8_t flipX = 0, flipY = 0;
    // Pixels per inch.
    double hres = 72.0, vres = 72.0;
    // The unit square's corners (0,0), (1,0), (1,1), (0,1) in page space.
    QdPoint corners[4] = {};
    // The opacity the PDF draws the picture with (0 to 1), which its pixels
    // are faded by; `opacity` is the one the layout weighs.
    float drawnOpacity = 1.0f;

protected:
    ~QdDocxImageInfo() override = default;

private:
    // The scanner's name key of the exported image; names merged files.
    QdRef<QdString> imageID_;
    // Last path component of the image file when the description was made.
    QdRef<QdString> fileName_;
};
