// The end of a tile (T.800 Annexes D to G): the code-blocks' passes and
// their dequantisation band by band, the inverse wavelet transform level by
// level, then the component transform and the level shift.
#include "pdf/reader/filters/JPXTileDecoding.h"

#include <algorithm>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JPXTransforms.h"

namespace {

int gainOf(JPXBandOrientation orientation) {
    switch (orientation) {
        case JPXBandOrientation::LL:
            return 0;
        case JPXBandOrientation::HL:
        case JPXBandOrientation::LH:
            return 1;
        case JPXBandOrientation::HH:
            return 2;
    }
    return 0;
}

// Each block's passes, then its dequantisation while its coefficients are
// at hand; the coded data goes once decoded.
void decodeBand(JPXTileComponent& component, JPXBand& band, int fractionBits) {
    JPXBandQuantisation quantisation =
        bandQuantisation(component.quantisation.styleByte, component.quantisation.step(band.stepIndex),
                         component.geometry.precision, gainOf(band.orientation), fractionBits);
    quantisation.roiShift = component.roiShift;
    quantisation.magnitudeBits = band.magnitudeBits;
    const size_t stride = component.width();
    for (JPXBlock& block : band.blocks) {
        // A block that got no data stays zero.
        if (block.segments.empty()) continue;
        int32_t* coefficients = component.samples.data() + block.coefficientOffset;
        JPXCodeBlockDecoder decoder(block.width(), block.height(), band.orientation, component.coding.blockStyle);
        decoder.decode(block.data.data(), block.data.size(), block.segments, coefficients, stride);
        dequantiseBlock(coefficients, stride, &decoder, static_cast<int>(block.zeroBitPlanes), quantisation);
        std::vector<uint8_t>().swap(block.data);
        std::vector<JPXCodewordSegment>().swap(block.segments);
    }
}

bool sameSeparations(const JPXTileComponent& a, const JPXTileComponent& b) {
    return a.geometry.xSeparation == b.geometry.xSeparation && a.geometry.ySeparation == b.geometry.ySeparation;
}

// The fractional bits of a component's 9-7 coefficients: one scale for the
// whole tile, which the component transform mixes, set by its deepest
// samples.
int fractionBitsOf(const JPXTileState& tile, const JPXTileComponent& component) {
    if (component.coding.reversible()) return 0;
    int precision = 1;
    for (const JPXTileComponent& other : tile.components)
        precision = std::max<int>(precision, other.geometry.precision);
    return irreversibleFractionBits(precision);
}

void decodeAndTransform(JPXTileComponent& component, int fractionBits) {
    std::vector<int32_t> work;
    for (size_t r = 0; r < component.resolutions.size(); ++r) {
        JPXResolution& resolution = component.resolutions[r];
        for (JPXBand& band : resolution.bands) decodeBand(component, band, fractionBits);
        if (r == 0 || resolution.empty()) continue;
        inverseWaveletLevel(component.samples.data(), component.width(), resolution.x0, resolution.y0, resolution.x1,
                            resolution.y1, component.coding.reversible(), work);
    }
}

}  // namespace

void decodeAndTransform(JPXTileState& tile) {
    for (JPXTileComponent& component : tile.components) decodeAndTransform(component, fractionBitsOf(tile, component));
}

bool inverseComponentTransform(JPXTileState& tile) {
    std::vector<JPXTileComponent>& components = tile.components;
    if (tile.coding.componentTransform) {
        // The transform mixes three components sample by sample: they must
        // share their grid and their wavelet filter.
        if (components.size() < 3 || !sameSeparations(components[0], components[1]) ||
            !sameSeparations(components[0], components[2]) ||
            components[0].coding.transformation != components[1].coding.transformation ||
            components[0].coding.transformation != components[2].coding.transformation) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1,
                           "JPX multiple-component transform without three matching components");
            return false;
        }
        const size_t count = components[0].samples.size();
        int32_t* c0 = components[0].samples.data();
        int32_t* c1 = components[1].samples.data();
        int32_t* c2 = components[2].samples.data();
        if (components[0].coding.reversible()) {
            reversibleComponentTransform(c0, c1, c2, count);
        } else {
            irreversibleComponentTransform(c0, c1, c2, count);
        }
    }
    for (JPXTileComponent& component : components) {
        levelShiftAndClip(component.samples.data(), component.samples.size(), component.geometry.precision,
                          component.geometry.isSigned, fractionBitsOf(tile, component));
    }
    return true;
}
