// QdPdfItem: the base of the drawable items that the page parser and the
// image and path runs hand to the image kit: a matrix, a display frame in
// the drawing's coordinates and an opacity.
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"

class QdPdfItem : public QdObject {
public:
    QdPdfItem() = default;

    QdRect frame() const { return {displayX, displayY, displayWidth, displayHeight}; }
    void setFrame(QdRect frame);

    QdObject* copy() const override;
    const char* className() const override;
    const char* descriptionWithIndent(int32_t level) override;

    QdMatrix matrix;
    float displayWidth = 0;
    float displayHeight = 0;
    float displayX = 0;
    float displayY = 0;
    float opacity = 1.0f;

protected:
    ~QdPdfItem() override = default;
    // Copies the matrix, frame and opacity into `item`.
    void copyItemFieldsInto(QdPdfItem* item) const;
    // "<indent><Type 0x…>" followed by `text`, kept as the description.
    const char* keepItemDescription(int32_t level, const char* text);
};
