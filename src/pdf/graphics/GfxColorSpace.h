// Colour spaces: how many components a colour has, its initial colour and
// decoding ranges, and what it looks like as gray, RGB or CMYK. There is no
// colour management: calibrated spaces convert like device spaces and
// ICC-based ones through their alternate.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pdf/graphics/GfxColor.h"

class PdfArrayObject;
class PdfObjectValue;

enum class GfxColorSpaceKind : int32_t {
    DeviceGray = 0,
    CalGray = 1,
    DeviceRGB = 2,
    CalRGB = 3,
    DeviceCMYK = 4,
    Lab = 5,
    ICCBased = 6,
    Indexed = 7,
    Separation = 8,
    DeviceN = 9,
    Pattern = 10,
};

// Per component: the decoded value of sample 0, and the span up to the
// largest sample.
using GfxColorRanges = std::array<double, kGfxColorMaxComps>;

class GfxColorSpace {
public:
    // A parse that reaches this nesting of base, alternate and underlying
    // spaces gives up.
    static constexpr int kMaxDepth = 9;

    virtual ~GfxColorSpace();

    // A new space, or null with a report. Callers outside the family pass
    // depth 0; nested spaces are parsed at depth + 1.
    static std::unique_ptr<GfxColorSpace> parse(const PdfObjectValue& object, int depth = 0);
    // The device space of a colour-space mode that a decoder reports
    // (Stream::imageParameters): 1 gray, 2 RGB, 3 CMYK; null for any other.
    static std::unique_ptr<GfxColorSpace> forImageMode(int mode);

    virtual std::unique_ptr<GfxColorSpace> copy() const = 0;
    virtual GfxColorSpaceKind getKind() const = 0;
    // The conversions read the space's own components of the colour and
    // write every result component; they never fail.
    virtual void toGray(const GfxColor& color, GfxGray& gray) const = 0;
    virtual void toRGB(const GfxColor& color, GfxRGB& rgb) const = 0;
    virtual void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const = 0;
    virtual int getComponentCount() const = 0;
    // The initial colour; a Pattern space leaves the colour as it is.
    virtual void getDefaultColor(GfxColor& color) const = 0;
    // Fills the space's components; a Pattern space fills none.
    virtual void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const = 0;
    // True when painting in the space leaves no mark.
    virtual bool isNonMarking() const { return false; }

protected:
    GfxColorSpace() = default;
    GfxColorSpace(const GfxColorSpace&) = default;
    GfxColorSpace& operator=(const GfxColorSpace&) = default;

private:
    static std::unique_ptr<GfxColorSpace> parseArray(const PdfArrayObject& array, int depth);
};
