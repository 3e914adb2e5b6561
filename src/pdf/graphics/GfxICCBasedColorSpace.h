// An ICC-based space: its profile is never read; it converts through its
// alternate space.
#pragma once

#include "pdf/graphics/GfxColorSpace.h"

// Forwards each colour conversion, unchanged, to the owned alternate space, while the component
// count it reports is its own stored number and not the alternate's. The alternate is dereferenced
// without a check, so it must never be null while the space is in use.
class GfxICCBasedColorSpace : public GfxColorSpace {
public:
    static constexpr int kMaxComponents = 4;

    // The alternate is owned; componentCount is 1 to 4.
    GfxICCBasedColorSpace(int componentCount, std::unique_ptr<GfxColorSpace> alternate);
    // The alternate sits in a unique_ptr, so the compiler cannot supply this copy; copy() gives
    // callers the same through the base type.
    GfxICCBasedColorSpace(const GfxICCBasedColorSpace& other);
    GfxICCBasedColorSpace& operator=(const GfxICCBasedColorSpace&) = delete;

    // [/ICCBased stream]: N and Alternate of the stream's dictionary.
    static std::unique_ptr<GfxICCBasedColorSpace> parse(const PdfArrayObject& array, int depth);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::ICCBased; }
    void toGray(const GfxColor& color, GfxGray& gray) const override { alternate_->toGray(color, gray); }
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override { alternate_->toRGB(color, rgb); }
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override { alternate_->toCMYK(color, cmyk); }
    int getComponentCount() const override { return componentCount_; }
    void getDefaultColor(GfxColor& color) const override;
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;

    const GfxColorSpace& getAlternate() const { return *alternate_; }
    double getRangeMin(int i) const { return rangeMin_[i]; }
    double getRangeMax(int i) const { return rangeMax_[i]; }

private:
    int componentCount_;
    std::unique_ptr<GfxColorSpace> alternate_;
    // Both arrays have four slots whatever the component count. The getters do not check i, so it
    // must stay within 0 to 3.
    double rangeMin_[kMaxComponents] = {0, 0, 0, 0};
    double rangeMax_[kMaxComponents] = {1, 1, 1, 1};
};
