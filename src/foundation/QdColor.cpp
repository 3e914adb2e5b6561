#include "foundation/QdColor.h"

#include <cmath>
#include <cstring>

#include "foundation/QdString.h"

namespace {

// One component as a byte. Components outside 0..1 (or not numbers) would
// print as more than two hexadecimal digits, or be undefined to convert, and
// spoil the colour value of the output, so they are held to the byte range.
int32_t componentByte(float component) {
    float scaled = component * 255.0f;
    if (!(scaled > 0)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<int32_t>(scaled);
}

}  // namespace

QdColor* QdColor::initWithColor(const QdColor* other) {
    kind = other->kind;
    red = other->red;
    green = other->green;
    blue = other->blue;
    alpha = other->alpha;
    memcpy(further, other->further, sizeof(further));
    return this;
}

QdColor* QdColor::initWithRGBA(int32_t r, int32_t g, int32_t b, int32_t a) {
    red = static_cast<float>(r) / 255.0f;
    green = static_cast<float>(g) / 255.0f;
    blue = static_cast<float>(b) / 255.0f;
    alpha = static_cast<float>(a) / 255.0f;
    return this;
}

const char* QdColor::hexString() const {
    return QdString::stringWithFormat("#%02X%02X%02X", componentByte(red), componentByte(green), componentByte(blue))
        ->UTF8String();
}

QdObject* QdColor::copy() const {
    auto* color = (new QdColor)->initWithColor(this);
    color->tag = tag;
    return color;
}

const char* QdColor::className() const {
    return "QdColor";
}
