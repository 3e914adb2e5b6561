// CIE L*a*b*, converted to RGB through XYZ under its white point.
#pragma once

#include "pdf/graphics/GfxColorSpace.h"

class GfxLabColorSpace : public GfxColorSpace {
public:
    GfxLabColorSpace();

    // [/Lab dictionary]; null with a report when the dictionary is missing.
    static std::unique_ptr<GfxLabColorSpace> parse(const PdfArrayObject& array);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::Lab; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 3; }
    void getDefaultColor(GfxColor& color) const override;
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;

    const double* getWhitePoint() const { return whitePoint_; }
    const double* getBlackPoint() const { return blackPoint_; }
    double getAMin() const { return ranges_[0]; }
    double getAMax() const { return ranges_[1]; }
    double getBMin() const { return ranges_[2]; }
    double getBMax() const { return ranges_[3]; }

private:
    // The factors that make the white point come out as RGB white.
    void computeWhiteFactors();

    double whitePoint_[3] = {1, 1, 1};
    double blackPoint_[3] = {0, 0, 0};
    double ranges_[4] = {-100, 100, -100, 100};  // a min, a max, b min, b max
    double factors_[3] = {1, 1, 1};              // kr, kg, kb
};
