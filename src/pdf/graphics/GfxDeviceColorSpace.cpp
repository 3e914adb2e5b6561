/*
 * Converts colours of the three device spaces between gray, RGB and CMYK in 16.16 fixed point. The
 * free functions hold the arithmetic that does not depend on a class, and the classes pass their
 * components to them or compute directly. Inputs may lie outside 0..1, so each conversion limits
 * its results on the way out. Nothing here keeps state, which is why a copy is simply a new
 * object.
 */
#include "pdf/graphics/GfxDeviceColorSpace.h"

#include <algorithm>

namespace {

// The colour of each corner of the CMYK cube, indexed by the bits C M Y K
// from the most significant down.
constexpr double kCMYKCorners[16][3] = {
    {1, 1, 1},
    {0.1373, 0.1216, 0.1255},
    {1, 0.949, 0},
    {0.1098, 0.102, 0},
    {0.9255, 0, 0.549},
    {0.1412, 0, 0},
    {0.9294, 0.1098, 0.1412},
    {0.1333, 0, 0},
    {0, 0.6784, 0.9373},
    {0, 0.0588, 0.1412},
    {0, 0.651, 0.3137},
    {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725},
    {0, 0, 0.0078},
    {0.2118, 0.2119, 0.2235},
    {0, 0, 0},
};

}  // namespace

GfxGray weightedGray(double r, double g, double b, double redWeight, double greenWeight, double blueWeight) {
    // clampScaledColor truncates, so the added 0.5 makes this round to nearest: pure red at weight
    // 0.3 gives 19660.8 + 0.5, stored as 19661.
    return clampScaledColor(redWeight * r + greenWeight * g + blueWeight * b + 0.5);
}

void rgbToCMYK(GfxColorComp r, GfxColorComp g, GfxColorComp b, GfxCMYK& cmyk) {
    // The subtraction is done in 64 bits because 0x10000 minus a large negative component would
    // overflow 32.
    const GfxColorComp c = clampColor(int64_t{kGfxColorOne} - r);
    const GfxColorComp m = clampColor(int64_t{kGfxColorOne} - g);
    const GfxColorComp y = clampColor(int64_t{kGfxColorOne} - b);
    // The smallest of the three inks is the part they share. RGB 0xC000, 0x8000, 0x4000 gives inks
    // 0x4000, 0x8000, 0xC000, so k is 0x4000 and c, m, y become 0, 0x4000, 0x8000.
    const GfxColorComp k = std::min({c, m, y});
    cmyk = GfxCMYK{c - k, m - k, y - k, k};
}

void grayToGray(const GfxColor& color, GfxGray& gray) {
    gray = clampColor(color.c[0]);
}

void grayToRGB(const GfxColor& color, GfxRGB& rgb) {
    const GfxColorComp gray = clampColor(color.c[0]);
    rgb = GfxRGB{gray, gray, gray};
}

void grayToCMYK(const GfxColor& color, GfxCMYK& cmyk) {
    cmyk = GfxCMYK{0, 0, 0, clampColor(int64_t{kGfxColorOne} - color.c[0])};
}

void fillUnitRanges(GfxColorRanges& low, GfxColorRanges& range, int count) {
    // Entries from count on keep their values.
    std::fill_n(low.begin(), count, 0.0);
    std::fill_n(range.begin(), count, 1.0);
}

std::unique_ptr<GfxColorSpace> GfxDeviceGrayColorSpace::copy() const {
    return std::make_unique<GfxDeviceGrayColorSpace>();
}

void GfxDeviceGrayColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    fillUnitRanges(low, range, 1);
}

std::unique_ptr<GfxColorSpace> GfxDeviceRGBColorSpace::copy() const {
    return std::make_unique<GfxDeviceRGBColorSpace>();
}

void GfxDeviceRGBColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    gray = weightedGray(color.c[0], color.c[1], color.c[2], 0.3, 0.59, 0.11);
}

void GfxDeviceRGBColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    rgb = GfxRGB{clampColor(color.c[0]), clampColor(color.c[1]), clampColor(color.c[2])};
}

void GfxDeviceRGBColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    rgbToCMYK(color.c[0], color.c[1], color.c[2], cmyk);
}

void GfxDeviceRGBColorSpace::getDefaultColor(GfxColor& color) const {
    std::fill_n(color.c, 3, 0);
}

void GfxDeviceRGBColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    fillUnitRanges(low, range, 3);
}

std::unique_ptr<GfxColorSpace> GfxDeviceCMYKColorSpace::copy() const {
    return std::make_unique<GfxDeviceCMYKColorSpace>();
}

void GfxDeviceCMYKColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    const double c = color.c[0], m = color.c[1], y = color.c[2], k = color.c[3];
    // Worked in doubles, so extreme components cannot overflow; ink that adds up to more than 1
    // ends at 0.
    gray = clampScaledColor(kGfxColorOne - k - 0.3 * c - 0.59 * m - 0.11 * y + 0.5);
}

// The sum over the cube's corners of each corner's colour weighted by how
// near the colour lies to it.
void GfxDeviceCMYKColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    double values[4];
    for (int i = 0; i < 4; ++i) values[i] = colorToDouble(color.c[i]);
    double sums[3] = {0, 0, 0};
    for (int corner = 0; corner < 16; ++corner) {
        double weight = 1.0;
        // Component 0 tests the highest bit of corner, matching the table's C M Y K order. With c
        // at 0.5 and the rest 0, only corners 0 and 8 weigh in, 0.5 each, giving red 0.5 and green
        // 0.8392. The values are not limited first, so out-of-range input gives weights outside
        // 0..1 and only the sums are clamped.
        for (int i = 0; i < 4; ++i) weight *= ((corner >> (3 - i)) & 1) ? values[i] : 1.0 - values[i];
        for (int channel = 0; channel < 3; ++channel) sums[channel] += weight * kCMYKCorners[corner][channel];
    }
    rgb = GfxRGB{clampScaledColor(sums[0] * 65536.0), clampScaledColor(sums[1] * 65536.0),
                 clampScaledColor(sums[2] * 65536.0)};
}

void GfxDeviceCMYKColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    cmyk = GfxCMYK{clampColor(color.c[0]), clampColor(color.c[1]), clampColor(color.c[2]), clampColor(color.c[3])};
}

void GfxDeviceCMYKColorSpace::getDefaultColor(GfxColor& color) const {
    color.c[0] = color.c[1] = color.c[2] = 0;
    color.c[3] = kGfxColorOne;
}

void GfxDeviceCMYKColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    fillUnitRanges(low, range, 4);
}
