// QdDocxTextBoxInfo: the frame of a text box: background, border, insets and
// rotation.
#pragma once

#include <cstdint>

#include "docx/model/QdDocxRunPictInfo.h"
#include "foundation/QdArray.h"
#include "foundation/QdColor.h"
#include "foundation/QdRef.h"

class QdDocxTextBoxInfo : public QdDocxRunPictInfo {
public:
    QdDocxTextBoxInfo() = default;

    const char* fillColorHex() const { return colorHexOrWhite(filled, fillColor.get()); }
    const char* strokeColorHex() const { return colorHexOrWhite(stroked, strokeColor.get()); }

    // Base fields, flags, line width, dash, insets and rotation; the colours
    // and the dash pattern shared.
    QdDocxTextBoxInfo* copy() const override;
    const char* className() const override;

    bool filled = false;
    bool stroked = false;
    QdRef<QdColor> fillColor;
    QdRef<QdColor> strokeColor;
    // Border width, points.
    float lineWidth = 0;
    // QdNumber dash lengths of the border, points.
    QdRef<QdArray> dashPattern;
    int32_t dashPhase = 0;
    // Between the box edge and its text, points.
    float insetTop = 0, insetLeft = 0, insetBottom = 0, insetRight = 0;
    // 0, 90, 180 or 270 degrees.
    float rotation = 0;

protected:
    ~QdDocxTextBoxInfo() override = default;
};
