// QdDocxRunPictInfo: the description of a picture-like run: its placement
// transform, its box in page points, wrap kind and opacity. Subclasses add
// what their writers need (paths, images, text paths, text boxes).
#pragma once

#include <cstdint>

#include "foundation/QdGeometry.h"
#include "foundation/QdObject.h"

class QdDocxRunPictInfo : public QdObject {
public:
    QdDocxRunPictInfo() = default;

    QdRect box() const { return {x, y, width, height}; }

    // A new description with every field of this one.
    QdDocxRunPictInfo* copy() const override;
    const char* className() const override;

    // Kept and copied; not applied by the writers.
    QdMatrix transform;
    // Size and top-left corner of the box, page points.
    float width = 0, height = 0;
    float x = 0, y = 0;
    // Image descriptions only: 1 asks for top-and-bottom wrapping.
    int32_t wrapKind = 0;
    // 0 to 1.
    float opacity = 1.0f;

protected:
    ~QdDocxRunPictInfo() override = default;
    // Copies the base fields into a new description of a subclass.
    void copyPictInfoFieldsTo(QdDocxRunPictInfo* info) const;
};

class QdColor;

// The "#RRGGBB" text of the colour when `used` and it exists, else of white;
// valid until the calling thread's innermost autorelease pool is popped.
const char* colorHexOrWhite(bool used, const QdColor* color);
