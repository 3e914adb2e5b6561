/*
 * Converts Lab colours to linear RGB by way of XYZ, scales each channel so that the white point
 * reaches full intensity, and encodes the result with a square root. Gray and CMYK are both
 * derived from that RGB result, so a change in toRGB() shows in all three. The channel factors are
 * cached and depend on whitePoint_, so computeWhiteFactors() has to run again whenever the white
 * point changes.
 */
#include "pdf/graphics/GfxLabColorSpace.h"

#include <cmath>

#include "pdf/graphics/GfxDeviceColorSpace.h"
#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"

namespace {

// XYZ to linear RGB.
constexpr double kXYZToRGB[3][3] = {
    {3.240449, -1.537136, -0.498531},
    {-0.969265, 1.876011, 0.041556},
    {0.055643, -0.204026, 1.057229},
};

// The cube and the straight line meet at u = 6/29, where both give 216/24389, so there is no jump
// at the switch. The line reaches 0 at 4/29 and goes negative below it.
double labInverse(double u) {
    return u >= 6.0 / 29.0 ? u * u * u : 108.0 / 841.0 * (u - 4.0 / 29.0);
}

// A white point of zeros makes the factors infinite; such a channel, like
// any NaN on the way, comes out as 0.
GfxColorComp gammaEncoded(double value) {
    if (!(value >= 0.0)) return 0;
    if (value > 1.0) value = 1.0;
    // A square root serves as the gamma curve: 0.25 becomes 0.5 and is stored as 32768.
    return static_cast<GfxColorComp>(std::sqrt(value) * 65536.0);
}

}  // namespace

GfxLabColorSpace::GfxLabColorSpace() {
    computeWhiteFactors();
}

std::unique_ptr<GfxLabColorSpace> GfxLabColorSpace::parse(const PdfArrayObject& array) {
    PdfObjectValue parameters;
    if (array.count() >= 2) array.itemAt(1, parameters);
    if (!parameters.isDictionary()) {
        reportGraphicsError("Bad Lab color space");
        return nullptr;
    }
    const PdfDictionaryObject& dictionary = *parameters.dictionaryValue();
    auto space = std::make_unique<GfxLabColorSpace>();
    readOptionalNumbers(dictionary, "WhitePoint", 3, space->whitePoint_);
    readOptionalNumbers(dictionary, "BlackPoint", 3, space->blackPoint_);
    readOptionalNumbers(dictionary, "Range", 4, space->ranges_);
    // The constructor worked out the factors for the default white point, which the dictionary may
    // just have replaced.
    space->computeWhiteFactors();
    return space;
}

void GfxLabColorSpace::computeWhiteFactors() {
    for (int row = 0; row < 3; ++row) {
        // Each factor is the reciprocal of the channel that the white point itself produces. For
        // white (1, 1, 1) the red row sums to 1.204782, so its factor is about 0.83.
        factors_[row] = 1.0 / (kXYZToRGB[row][0] * whitePoint_[0] + kXYZToRGB[row][1] * whitePoint_[1] +
                               kXYZToRGB[row][2] * whitePoint_[2]);
    }
}

std::unique_ptr<GfxColorSpace> GfxLabColorSpace::copy() const {
    return std::make_unique<GfxLabColorSpace>(*this);
}

void GfxLabColorSpace::toGray(const GfxColor& color, GfxGray& gray) const {
    GfxRGB rgb;
    toRGB(color, rgb);
    gray = weightedGray(rgb.r, rgb.g, rgb.b, 0.299, 0.587, 0.114);
}

void GfxLabColorSpace::toRGB(const GfxColor& color, GfxRGB& rgb) const {
    // L* 100 gives t = 1, which with a* and b* 0 yields the white point itself; L* 0 gives 4/29,
    // which labInverse() turns into 0.
    const double t = (colorToDouble(color.c[0]) + 16.0) / 116.0;
    const double xyz[3] = {
        whitePoint_[0] * labInverse(t + colorToDouble(color.c[1]) / 500.0),
        whitePoint_[1] * labInverse(t),
        whitePoint_[2] * labInverse(t - colorToDouble(color.c[2]) / 200.0),
    };
    GfxColorComp channels[3];
    for (int row = 0; row < 3; ++row) {
        const double linear = kXYZToRGB[row][0] * xyz[0] + kXYZToRGB[row][1] * xyz[1] + kXYZToRGB[row][2] * xyz[2];
        channels[row] = gammaEncoded(linear * factors_[row]);
    }
    rgb = GfxRGB{channels[0], channels[1], channels[2]};
}

void GfxLabColorSpace::toCMYK(const GfxColor& color, GfxCMYK& cmyk) const {
    GfxRGB rgb;
    toRGB(color, rgb);
    rgbToCMYK(rgb.r, rgb.g, rgb.b, cmyk);
}

void GfxLabColorSpace::getDefaultColor(GfxColor& color) const {
    color.c[0] = 0;
    color.c[1] = nearestToZero(ranges_[0], ranges_[1]);
    color.c[2] = nearestToZero(ranges_[2], ranges_[3]);
}

void GfxLabColorSpace::getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int) const {
    low[0] = 0;
    range[0] = 100;
    low[1] = ranges_[0];
    // The second array holds widths, not maxima: -100 to 100 is stored as low -100 and range 200.
    range[1] = ranges_[1] - ranges_[0];
    low[2] = ranges_[2];
    range[2] = ranges_[3] - ranges_[2];
}
