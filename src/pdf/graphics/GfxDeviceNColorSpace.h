// A DeviceN space: up to 32 colorants whose tints a function turns into a
// colour of the alternate space.
#pragma once

#include <vector>

#include "pdf/graphics/Function.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/reader/PdfByteString.h"

class GfxDeviceNColorSpace : public GfxColorSpace {
public:
    // names holds at most 32 colorants.
    GfxDeviceNColorSpace(std::vector<PdfByteString> names, std::unique_ptr<GfxColorSpace> alternate,
                         std::unique_ptr<Function> tintTransform);
    GfxDeviceNColorSpace(const GfxDeviceNColorSpace& other);
    GfxDeviceNColorSpace& operator=(const GfxDeviceNColorSpace&) = delete;

    // [/DeviceN names alternate tintTransform attributes?]; colorants past
    // the 32nd are reported and dropped.
    static std::unique_ptr<GfxDeviceNColorSpace> parse(const PdfArrayObject& array, int depth);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::DeviceN; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return static_cast<int>(names_.size()); }
    void getDefaultColor(GfxColor& color) const override;
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;
    bool isNonMarking() const override { return nonMarking_; }

    // The alternate space's colour for the tints.
    void mapColorToAlternate(const GfxColor& color, GfxColor& alternateColor) const;

    const PdfByteString& getColorantName(int i) const { return names_[i]; }
    const GfxColorSpace& getAlternate() const { return *alternate_; }
    Function& getTintTransform() const { return *tintTransform_; }

private:
    std::vector<PdfByteString> names_;
    std::unique_ptr<GfxColorSpace> alternate_;
    std::unique_ptr<Function> tintTransform_;
    bool nonMarking_;
};
