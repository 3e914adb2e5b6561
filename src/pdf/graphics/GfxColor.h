// The colour value shared by colour spaces, the graphics state, image colour
// maps and shadings: up to 32 components in 16.16 fixed point.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kGfxColorMaxComps = 32;

// 0x10000 is 1.0.
using GfxColorComp = int32_t;
constexpr GfxColorComp kGfxColorOne = 0x10000;

// Zero-initialised, so that a space that reads more components than its
// producer set never sees indeterminate values.
struct GfxColor {
    GfxColorComp c[kGfxColorMaxComps] = {};
};

using GfxGray = GfxColorComp;

struct GfxRGB {
    GfxColorComp r = 0;
    GfxColorComp g = 0;
    GfxColorComp b = 0;
};

struct GfxCMYK {
    GfxColorComp c = 0;
    GfxColorComp m = 0;
    GfxColorComp y = 0;
    GfxColorComp k = 0;
};

inline double colorToDouble(GfxColorComp x) {
    return x / 65536.0;
}

// x × 65536 truncated toward zero. Values from a file may be anything, so the
// result saturates at the 32-bit limits and NaN gives 0.
inline GfxColorComp doubleToColor(double x) {
    const double scaled = x * 65536.0;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    return static_cast<GfxColorComp>(scaled);
}

// A 16.16 value, already scaled, truncated and limited to 0..1 (NaN gives 0).
inline GfxColorComp clampScaledColor(double scaled) {
    if (!(scaled > 0.0)) return 0;
    if (scaled >= kGfxColorOne) return kGfxColorOne;
    return static_cast<GfxColorComp>(scaled);
}

inline GfxColorComp clampColor(int64_t x) {
    return x < 0 ? 0 : x > kGfxColorOne ? kGfxColorOne : static_cast<GfxColorComp>(x);
}

// The initial value of a component decoded over minimum..maximum: 0 when the
// range holds it, else the range's end nearer to 0.
inline GfxColorComp nearestToZero(double minimum, double maximum) {
    if (minimum > 0) return doubleToColor(minimum);
    if (maximum < 0) return doubleToColor(maximum);
    return 0;
}
