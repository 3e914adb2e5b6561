// QdColor: an RGBA colour with components from 0 to 1.
#pragma once

#include <cstdint>

#include "foundation/QdObject.h"

class QdColor : public QdObject {
public:
    QdColor() = default;
    QdColor* initWithColor(const QdColor* other);
    // Components from 0 to 255.
    QdColor* initWithRGBA(int32_t red, int32_t green, int32_t blue, int32_t alpha);

    // "#RRGGBB", valid until the innermost autorelease pool is popped.
    const char* hexString() const;

    QdObject* copy() const override;
    const char* className() const override;

    int32_t kind = 0;
    float red = 0, green = 0, blue = 0, alpha = 1;
    float further[4] = {0, 0, 0, 0};

protected:
    ~QdColor() override = default;
};
