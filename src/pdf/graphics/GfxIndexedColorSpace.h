// An Indexed space: one component picks an entry of a lookup table of base
// colours.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/graphics/GfxColorSpace.h"

class GfxIndexedColorSpace : public GfxColorSpace {
public:
    static constexpr int kMaxIndexHigh = 255;

    // The lookup holds (indexHigh + 1) × the base's component count bytes.
    GfxIndexedColorSpace(std::unique_ptr<GfxColorSpace> base, int indexHigh, std::vector<uint8_t> lookup);
    GfxIndexedColorSpace(const GfxIndexedColorSpace& other);
    GfxIndexedColorSpace& operator=(const GfxIndexedColorSpace&) = delete;

    // [/Indexed base hival lookup], the lookup a string or a stream. A
    // lookup too short for hival lowers hival to the entries it holds; one
    // without a single whole entry is refused.
    static std::unique_ptr<GfxIndexedColorSpace> parse(const PdfArrayObject& array, int depth);

    std::unique_ptr<GfxColorSpace> copy() const override;
    GfxColorSpaceKind getKind() const override { return GfxColorSpaceKind::Indexed; }
    void toGray(const GfxColor& color, GfxGray& gray) const override;
    void toRGB(const GfxColor& color, GfxRGB& rgb) const override;
    void toCMYK(const GfxColor& color, GfxCMYK& cmyk) const override;
    int getComponentCount() const override { return 1; }
    void getDefaultColor(GfxColor& color) const override { color.c[0] = 0; }
    void getDefaultRanges(GfxColorRanges& low, GfxColorRanges& range, int maxPixelValue) const override;

    // The base colour of the entry that the colour's index names; an index
    // outside 0..hival takes the nearer end.
    void mapColorToBase(const GfxColor& color, GfxColor& baseColor) const;

    const GfxColorSpace& getBase() const { return *base_; }
    int getIndexHigh() const { return indexHigh_; }
    // Entry i, component j is lookup[i × base components + j].
    const std::vector<uint8_t>& getLookup() const { return lookup_; }

private:
    static bool readLookup(const PdfObjectValue& table, int components, int& indexHigh, std::vector<uint8_t>& lookup);

    std::unique_ptr<GfxColorSpace> base_;
    int indexHigh_;
    std::vector<uint8_t> lookup_;
};
