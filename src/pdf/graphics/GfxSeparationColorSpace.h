// A Separation space: one colorant whose tint a function turns into a
// colour of the alternate space.
#pragma once

#include "pdf/graphics/Function.h"
#include "pdf/graphics/GfxColorSpace.h"
#include "pdf/reader/PdfByteString.h"

// Objects are complete once constructed: no method changes a member afterwards, and assignment is
// deleted. Copies are made through copy, which gives each its own alternate space and function.
class GfxSeparationColorSpace : public GfxColorSpace {
public:
    // Takes ownership of both pointers, neither of which may be null.
    GfxSeparationColorSpace(PdfByteString name, std::unique_ptr<GfxColorSpace> alternate,
                            std::unique_ptr<Function> tintTransform);
    GfxSeparationColorSpace(const GfxSeparationColorSpace& other);
    GfxSeparationColorSpace& operator=(const GfxSeparationColorSpace&) = delete;

    // [/Separation name alternate tintTransform].
    static std::unique_ptr<GfxSeparationColorSpace> parse(const PdfArrayObject& array, int depth);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::Separation; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 1; }
    // The initial tint is full colorant, not zero. Only component 0 is written; the others keep
    // what the caller had.
    void getDefaultColor(GfxColor& color) const override { color.c[0] = kGfxColorOne; }
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;
    bool isNonMarking() const override { return nonMarking_; }

    // The alternate space's colour for the tint.
    void mapColorToAlternate(const GfxColor& color, GfxColor& alternateColor) const;

    const PdfByteString& getName() const { return name_; }
    const GfxColorSpace& getAlternate() const { return *alternate_; }
    // Non-const although the method is const, because Function::transform is itself a non-const
    // method.
    Function& getTintTransform() const { return *tintTransform_; }

private:
    PdfByteString name_;
    std::unique_ptr<GfxColorSpace> alternate_;
    std::unique_ptr<Function> tintTransform_;
    // Worked out once from the name: true only for None. It must stay declared after name_, which
    // its initialiser reads.
    bool nonMarking_;
};
