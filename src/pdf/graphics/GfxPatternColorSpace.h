// The Pattern space: colours come from a pattern; an uncoloured pattern
// takes its colour in the underlying space.
#pragma once

#include "pdf/graphics/GfxColorSpace.h"

class GfxPatternColorSpace : public GfxColorSpace {
public:
    // The underlying space is owned and may be null.
    explicit GfxPatternColorSpace(std::unique_ptr<GfxColorSpace> under);
    GfxPatternColorSpace(const GfxPatternColorSpace& other);
    GfxPatternColorSpace& operator=(const GfxPatternColorSpace&) = delete;

    // [/Pattern] or [/Pattern underlying].
    static std::unique_ptr<GfxPatternColorSpace> parse(const PdfArrayObject& array, int depth);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::Pattern; }
    void toGray(const GfxColor&, GfxGray& gray) const override { gray = 0; }
    void toRGB(const GfxColor&, GfxRGB& rgb) const override { rgb = GfxRGB{0, 0, 0}; }
    void toCMYK(const GfxColor&, GfxCMYK& cmyk) const override { cmyk = GfxCMYK{0, 0, 0, kGfxColorOne}; }
    int getComponentCount() const override { return 0; }
    void getDefaultColor(GfxColor&) const override {}
    void getDefaultRanges(GfxColorRanges&, GfxColorRanges&, int) const override {}

    // Null when the space has none.
    const GfxColorSpace* getUnder() const { return under_.get(); }

private:
    std::unique_ptr<GfxColorSpace> under_;
};
