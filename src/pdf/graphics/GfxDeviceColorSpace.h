// The device spaces DeviceGray, DeviceRGB and DeviceCMYK, and the
// conversions that the calibrated spaces share with them.
#pragma once

#include "pdf/graphics/GfxColorSpace.h"

// Weighted gray of three 16.16 components: rounded, limited to 0..1.
GfxGray weightedGray(double r, double g, double b, double redWeight, double greenWeight, double blueWeight);
// CMYK with the gray part taken out as black.
void rgbToCMYK(GfxColorComp r, GfxColorComp g, GfxColorComp b, GfxCMYK& cmyk);
// The colour values of a one-component gray.
void grayToGray(const GfxColor& color, GfxGray& gray);
// Repeats the gray, limited to 0..1, in all three channels.
void grayToRGB(const GfxColor& color, GfxRGB& rgb);
// Uses black ink alone, as 1 minus the gray: 0x4000 gives k 0xC000.
void grayToCMYK(const GfxColor& color, GfxCMYK& cmyk);
// Ranges (0, 1) for the first count components.
void fillUnitRanges(GfxColorRanges& low, GfxColorRanges& range, int count);

// One component, from 0 for black to 1 for white. The conversions forward to the free functions
// above, so a change there changes this space too.
class GfxDeviceGrayColorSpace : public GfxColorSpace {
public:
    GfxDeviceGrayColorSpace() = default;

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::DeviceGray; }
    void toGray(const GfxColor& color, GfxGray& gray) const override { grayToGray(color, gray); }
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override { grayToRGB(color, rgb); }
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override { grayToCMYK(color, cmyk); }
    int getComponentCount() const override { return 1; }
    void getDefaultColor(GfxColor& color) const override { color.c[0] = 0; }
    // maxPixelValue is not used: samples decode over 0..1 whatever their largest value, here and
    // in the other two device spaces.
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;
};

// Three additive components. The gray weights 0.3, 0.59 and 0.11 add up to 1, so a colour with
// equal components in 0..1 keeps that value as its gray.
class GfxDeviceRGBColorSpace : public GfxColorSpace {
public:
    GfxDeviceRGBColorSpace() = default;

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::DeviceRGB; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 3; }
    // Black; writes the first three components and leaves the others alone.
    void getDefaultColor(GfxColor& color) const override;
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;
};

// Four ink components, where 0 is no ink. toGray and toRGB use different formulas and need not
// agree: full black ink alone is gray 0, but its RGB is the table's dark corner 0.1373, 0.1216,
// 0.1255.
class GfxDeviceCMYKColorSpace : public GfxColorSpace {
public:
    GfxDeviceCMYKColorSpace() = default;

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::DeviceCMYK; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 4; }
    // Black made of k alone at 1, since all four inks at 0 would be white.
    void getDefaultColor(GfxColor& color) const override;
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;
};
