// QdDocxTextPathInfo: the shape of a text path: its paint, rotation and flips.
#pragma once

#include "docx/model/QdDocxRunPictInfo.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"

class QdDocxTextPathInfo : public QdDocxRunPictInfo {
public:
    // Identity transform, zero box, opacity 1, no paint, no rotation.
    QdDocxTextPathInfo() = default;

    // "#RRGGBB" of the fill (stroke) colour when filled (stroked) and
    // present, of white otherwise; autoreleased text.
    const char* fillColorHex() const { return colorHexOrWhite(filled, fillColor.get()); }
    const char* strokeColorHex() const { return colorHexOrWhite(stroked, strokeColor.get()); }

    // Base fields, flags, line width, rotation, flips; the colours shared.
    QdDocxTextPathInfo* copy() const override;
    const char* className() const override;

    bool filled = false;
    bool stroked = false;
    QdRef<QdColor> fillColor;
    QdRef<QdColor> strokeColor;
    // Outline width, points.
    float lineWidth = 0;
    // Degrees.
    float rotation = 0;
    bool flipX = false;
    bool flipY = false;

protected:
    ~QdDocxTextPathInfo() override = default;
};
