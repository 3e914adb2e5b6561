// CalGray and CalRGB: their parameters are kept, and they convert like the
// device spaces (CalRGB's gray uses its own weights).
#pragma once

#include "pdf/graphics/GfxColorSpace.h"

// A one-component space that parse fills once and that has no setters. Its conversions read only
// color.c[0], so a change to how the stored calibration is used belongs in toGray, toRGB and
// toCMYK together, or the three would disagree about the same colour.
class GfxCalGrayColorSpace : public GfxColorSpace {
public:
    GfxCalGrayColorSpace() = default;

    // [/CalGray dictionary]; null with a report when the dictionary is missing.
    static std::unique_ptr<GfxCalGrayColorSpace> parse(const PdfArrayObject& array);

    // The copy carries its own parameter arrays, so it does not depend on the life of this space.
    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::CalGray; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 1; }
    // Writes the first component only; the others keep what they held.
    void getDefaultColor(GfxColor& color) const override { color.c[0] = 0; }
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;

    // Points at three numbers inside this object, valid only as long as the space lives.
    const double* getWhitePoint() const { return whitePoint_; }
    const double* getBlackPoint() const { return blackPoint_; }
    double getGamma() const { return gamma_; }

private:
    double whitePoint_[3] = {1, 1, 1};
    double blackPoint_[3] = {0, 0, 0};
    // An exponent of 1 means a linear response, the value kept when the dictionary gives no
    // number.
    double gamma_ = 1;
};

// The three-component counterpart, with one gamma for each component and a matrix besides. As with
// CalGray, the conversions do not consult these.
class GfxCalRGBColorSpace : public GfxColorSpace {
public:
    GfxCalRGBColorSpace() = default;

    // [/CalRGB dictionary]; null with a report when the dictionary is missing.
    static std::unique_ptr<GfxCalRGBColorSpace> parse(const PdfArrayObject& array);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::CalRGB; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 3; }
    void getDefaultColor(GfxColor& color) const override;
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;

    const double* getWhitePoint() const { return whitePoint_; }
    const double* getBlackPoint() const { return blackPoint_; }
    const double* getGamma() const { return gamma_; }
    // Nine numbers inside this object, not a copy.
    const double* getMatrix() const { return matrix_; }

private:
    double whitePoint_[3] = {1, 1, 1};
    double blackPoint_[3] = {0, 0, 0};
    double gamma_[3] = {1, 1, 1};
    // The identity matrix, which would leave the components unchanged.
    double matrix_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
