// The end of a tile (T.800 Annexes E to G): dequantisation band by band,
// the inverse wavelet transform level by level, then the component
// transform and the level shift.
#include "JPXTileDecoding.h"

#include "JPXTransforms.h"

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

void dequantiseBand(JPXTileComponent& component, const JPXBand& band) {
    const JPXBandQuantisation quantisation =
        bandQuantisation(component.quantisation.styleByte, component.quantisation.step(band.stepIndex),
                         component.geometry.precision, gainOf(band.orientation), !component.coding.reversible());
    for (const JPXBlock& block : band.blocks) {
        // A block that got no data stays zero.
        if (!block.decoder) continue;
        dequantiseBlock(component.samples.data() + block.coefficientOffset, component.width(), block.decoder.get(),
                        static_cast<int>(block.zeroBitPlanes), quantisation);
    }
}

bool sameSeparations(const JPXTileComponent& a, const JPXTileComponent& b) {
    return a.geometry.xSeparation == b.geometry.xSeparation && a.geometry.ySeparation == b.geometry.ySeparation;
}

}  // namespace

void dequantiseAndTransform(JPXTileComponent& component) {
    std::vector<int32_t> work;
    for (size_t r = 0; r < component.resolutions.size(); ++r) {
        const JPXResolution& resolution = component.resolutions[r];
        for (const JPXBand& band : resolution.precinct.bands) dequantiseBand(component, band);
        if (r == 0 || resolution.empty()) continue;
        inverseWaveletLevel(component.samples.data(), component.width(), resolution.x0, resolution.y0, resolution.x1,
                            resolution.y1, component.coding.reversible(), work);
    }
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
                          component.geometry.isSigned, !component.coding.reversible());
    }
    return true;
}
