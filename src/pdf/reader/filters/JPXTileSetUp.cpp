// The structures of a tile (T.800 Annex B): resolution levels, bands and
// the code-block grid of each, with their coefficients laid out in place in
// the tile-component's array as the inverse transform wants them.
#include <algorithm>

#include "JPXTileDecoding.h"
#include "PdfErrorReporter.h"

namespace {

// DESIGN's bound on an image: no tile-component holds more samples.
constexpr uint64_t kMaxSamples = uint64_t{1} << 28;

uint32_t ceilShift(uint64_t value, int shift) {
    return static_cast<uint32_t>((value + (uint64_t{1} << shift) - 1) >> shift);
}

int64_t ceilDivide(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Band bounds at decomposition level `level` (T.800 B-15): a direction that
// is high-pass is offset by half a step.
uint32_t bandBound(uint32_t t, int level, bool highPass) {
    const int64_t step = int64_t{1} << level;
    const int64_t offset = highPass ? step / 2 : 0;
    return static_cast<uint32_t>(std::max<int64_t>(ceilDivide(int64_t{t} - offset, step), 0));
}

struct BandPlan {
    JPXBandOrientation orientation;
    uint32_t x0, y0, x1, y1;
    uint32_t across, down;
    // Where the band's top-left coefficient sits in the samples.
    uint32_t originX, originY;
    int stepIndex;
    int gainShiftLevel;
};

uint32_t gridCount(uint32_t b0, uint32_t b1, int exponent) {
    if (b0 >= b1) return 0;
    return ceilShift(b1, exponent) - (b0 >> exponent);
}

// The bands of level r of the component, in the order LL or HL, LH, HH.
std::vector<BandPlan> planBands(const JPXTileComponent& component, uint32_t r) {
    const int levels = component.coding.levels;
    const JPXResolution& resolution = component.resolutions[r];
    std::vector<BandPlan> bands;
    if (r == 0) {
        bands.push_back({JPXBandOrientation::LL, resolution.x0, resolution.y0, resolution.x1, resolution.y1, 0, 0, 0, 0,
                         0, levels});
        return bands;
    }
    const int level = levels - static_cast<int>(r) + 1;
    const JPXResolution& lower = component.resolutions[r - 1];
    const uint32_t lowWidth = lower.x1 - lower.x0;
    const uint32_t lowHeight = lower.y1 - lower.y0;
    const JPXBandOrientation orientations[3] = {JPXBandOrientation::HL, JPXBandOrientation::LH, JPXBandOrientation::HH};
    for (int b = 0; b < 3; ++b) {
        const bool highX = b != 1;
        const bool highY = b != 0;
        BandPlan band{orientations[b],
                      bandBound(component.x0, level, highX),
                      bandBound(component.y0, level, highY),
                      bandBound(component.x1, level, highX),
                      bandBound(component.y1, level, highY),
                      0,
                      0,
                      highX ? lowWidth : 0,
                      highY ? lowHeight : 0,
                      3 * static_cast<int>(r) - 2 + b,
                      level};
        bands.push_back(band);
    }
    return bands;
}

// Refuses a tile whose coding the decoder does not implement.
bool checkSupported(const JPXTileComponent& component) {
    if (component.coding.blockStyle & kJPXStyleBypass) {
        reportPdfError(PdfErrorCategory::Unimplemented, -1, "JPX selective arithmetic coding bypass is not supported");
        return false;
    }
    for (const JPXResolution& resolution : component.resolutions) {
        if (resolution.empty()) continue;
        const int px = resolution.precinctWidthExponent;
        const int py = resolution.precinctHeightExponent;
        if ((resolution.x0 >> px) != ((resolution.x1 - 1) >> px) ||
            (resolution.y0 >> py) != ((resolution.y1 - 1) >> py)) {
            reportPdfError(PdfErrorCategory::Unimplemented, -1, "JPX precinct partitions are not supported");
            return false;
        }
    }
    return true;
}

bool setUpComponent(JPXTileState& tile, JPXTileComponent& component, uint64_t& memoryBudget) {
    const JPXComponentGeometry& geometry = component.geometry;
    component.x0 = static_cast<uint32_t>((uint64_t{tile.x0} + geometry.xSeparation - 1) / geometry.xSeparation);
    component.y0 = static_cast<uint32_t>((uint64_t{tile.y0} + geometry.ySeparation - 1) / geometry.ySeparation);
    component.x1 = static_cast<uint32_t>((uint64_t{tile.x1} + geometry.xSeparation - 1) / geometry.xSeparation);
    component.y1 = static_cast<uint32_t>((uint64_t{tile.y1} + geometry.ySeparation - 1) / geometry.ySeparation);
    const uint64_t sampleCount = uint64_t{component.width()} * component.height();
    if (sampleCount > kMaxSamples) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "JPX tile too large");
        return false;
    }
    const int levels = component.coding.levels;
    const uint64_t resolutionCost = (static_cast<uint64_t>(levels) + 1) * sizeof(JPXResolution);
    if (resolutionCost > memoryBudget) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "JPX image too large");
        return false;
    }
    memoryBudget -= resolutionCost;
    component.resolutions.clear();
    component.resolutions.resize(static_cast<size_t>(levels) + 1);
    for (int r = 0; r <= levels; ++r) {
        JPXResolution& resolution = component.resolutions[static_cast<size_t>(r)];
        const int reduction = levels - r;
        resolution.x0 = ceilShift(component.x0, reduction);
        resolution.y0 = ceilShift(component.y0, reduction);
        resolution.x1 = ceilShift(component.x1, reduction);
        resolution.y1 = ceilShift(component.y1, reduction);
        resolution.precinctWidthExponent = component.coding.precinctWidthExponent[static_cast<size_t>(r)];
        resolution.precinctHeightExponent = component.coding.precinctHeightExponent[static_cast<size_t>(r)];
    }
    if (!checkSupported(component)) return false;

    // The cost of everything below, counted before anything is allocated.
    uint64_t cost = sampleCount * (sizeof(int32_t) + 1);
    std::vector<std::vector<BandPlan>> plans;
    for (int r = 0; r <= levels; ++r) {
        const JPXResolution& resolution = component.resolutions[static_cast<size_t>(r)];
        // Code-blocks never cross a precinct (T.800 B-17).
        const int shrink = r == 0 ? 0 : 1;
        const int blockWidth =
            std::min<int>(component.coding.blockWidthExponent, resolution.precinctWidthExponent - shrink);
        const int blockHeight =
            std::min<int>(component.coding.blockHeightExponent, resolution.precinctHeightExponent - shrink);
        if (blockWidth < 0 || blockHeight < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Error in JPX COD marker segment");
            return false;
        }
        plans.push_back(planBands(component, static_cast<uint32_t>(r)));
        for (BandPlan& band : plans.back()) {
            band.across = gridCount(band.x0, band.x1, blockWidth);
            band.down = gridCount(band.y0, band.y1, blockHeight);
            const uint64_t blocks = uint64_t{band.across} * band.down;
            cost += sizeof(JPXBand) + 2 * JPXTagTree::nodeCount(band.across, band.down) * sizeof(JPXTagNode) +
                    blocks * (sizeof(JPXBlock) + sizeof(JPXCodeBlockDecoder));
        }
    }
    if (cost > memoryBudget) {
        reportPdfError(PdfErrorCategory::SyntaxError, -1, "JPX image too large");
        return false;
    }
    memoryBudget -= cost;

    component.samples.assign(sampleCount, 0);
    const JPXQuantisation& quantisation = component.quantisation;
    const size_t stride = component.width();
    for (int r = 0; r <= levels; ++r) {
        JPXResolution& resolution = component.resolutions[static_cast<size_t>(r)];
        const int shrink = r == 0 ? 0 : 1;
        const int blockWidth =
            std::min<int>(component.coding.blockWidthExponent, resolution.precinctWidthExponent - shrink);
        const int blockHeight =
            std::min<int>(component.coding.blockHeightExponent, resolution.precinctHeightExponent - shrink);
        for (const BandPlan& plan : plans[static_cast<size_t>(r)]) {
            JPXBand& band = resolution.precinct.bands.emplace_back(plan.orientation, plan.across, plan.down);
            band.x0 = plan.x0;
            band.y0 = plan.y0;
            band.x1 = plan.x1;
            band.y1 = plan.y1;
            band.stepIndex = plan.stepIndex;
            band.magnitudeBits =
                quantisation.guardBits() + quantisation.exponent(plan.stepIndex, plan.gainShiftLevel, levels) - 1;
            band.blocks.resize(static_cast<size_t>(plan.across) * plan.down);
            const uint32_t firstColumn = plan.x0 >> blockWidth;
            const uint32_t firstRow = plan.y0 >> blockHeight;
            for (uint32_t row = 0; row < plan.down; ++row) {
                for (uint32_t column = 0; column < plan.across; ++column) {
                    JPXBlock& block = band.blocks[static_cast<size_t>(row) * plan.across + column];
                    const uint64_t cellX = uint64_t{firstColumn + column} << blockWidth;
                    const uint64_t cellY = uint64_t{firstRow + row} << blockHeight;
                    block.x0 = static_cast<uint32_t>(std::max<uint64_t>(cellX, plan.x0));
                    block.y0 = static_cast<uint32_t>(std::max<uint64_t>(cellY, plan.y0));
                    block.x1 = static_cast<uint32_t>(std::min<uint64_t>(cellX + (uint64_t{1} << blockWidth), plan.x1));
                    block.y1 = static_cast<uint32_t>(std::min<uint64_t>(cellY + (uint64_t{1} << blockHeight), plan.y1));
                    block.coefficientOffset =
                        (size_t{plan.originY} + (block.y0 - plan.y0)) * stride + plan.originX + (block.x0 - plan.x0);
                }
            }
        }
    }
    tile.maxLevels = std::max<uint32_t>(tile.maxLevels, static_cast<uint32_t>(levels));
    return true;
}

}  // namespace

bool setUpTile(JPXTileState& tile, uint64_t& memoryBudget) {
    for (JPXTileComponent& component : tile.components) {
        if (!setUpComponent(tile, component, memoryBudget)) return false;
    }
    const uint32_t componentCount = static_cast<uint32_t>(tile.components.size());
    tile.componentsAtLevel.assign(tile.maxLevels + 1, {});
    tile.levelsOfComponent.assign(componentCount, {});
    for (uint32_t r = 0; r <= tile.maxLevels; ++r) {
        for (uint32_t c = 0; c < componentCount; ++c) {
            const JPXTileComponent& component = tile.components[c];
            if (r < component.resolutions.size() && !component.resolutions[r].empty()) {
                tile.componentsAtLevel[r].push_back(c);
                tile.levelsOfComponent[c].push_back(r);
            }
        }
    }
    return true;
}
