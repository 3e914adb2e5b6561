// The structures of a tile (T.800 Annex B): resolution levels, bands and
// the code-block grid of each, with their coefficients laid out in place in
// the tile-component's array as the inverse transform wants them, and the
// precincts of each level with their share of the bands' code-blocks.
#include <algorithm>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JPXTileDecoding.h"

namespace {

// DESIGN's bound on an image: no tile-component holds more samples.
constexpr uint64_t kMaxSamples = uint64_t{1} << 28;

// The sum is formed in 64 bits, so a bound near 2^32 cannot wrap before the shift: 13 with shift 2
// gives 16 >> 2 = 4.
uint32_t ceilShift(uint64_t value, int shift) {
    return static_cast<uint32_t>((value + (uint64_t{1} << shift) - 1) >> shift);
}

// `b` must be positive. Integer division cuts toward zero, which already rounds a negative
// quotient up, so the bias b − 1 goes to non-negative `a` alone: 5 and 2 give 6 / 2 = 3, while −3
// and 2 give −(3 / 2) = −1.
int64_t ceilDivide(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Band bounds at decomposition level `level` (T.800 B-15): a direction that
// is high-pass is offset by half a step.
uint32_t bandBound(uint32_t t, int level, bool highPass) {
    // At level 1, t = 5 gives ceil(5 / 2) = 3 in a low-pass direction and ceil((5 − 1) / 2) = 2 in
    // a high-pass one. The arithmetic is signed because t can be smaller than the offset.
    const int64_t step = int64_t{1} << level;
    const int64_t offset = highPass ? step / 2 : 0;
    return static_cast<uint32_t>(std::max<int64_t>(ceilDivide(int64_t{t} - offset, step), 0));
}

// planBands leaves `across` and `down` at 0, and setUpComponent fills them in once the block
// exponents have passed its check. A plan lets it price a band before any JPXBand exists; the same
// numbers then build the band.
struct BandPlan {
    JPXBandOrientation orientation;
    uint32_t x0, y0, x1, y1;
    uint32_t across, down;
    // Where the band's top-left coefficient sits in the samples.
    uint32_t originX, originY;
    // LL has 0 and the count runs on over the levels: r = 1 has 1, 2, 3 and r = 2 has 4, 5, 6.
    int stepIndex;
    int gainShiftLevel;
};

// Cells are anchored at coordinate 0, not at b0: 5 to 17 with exponent 3 touches cells 0, 1 and 2,
// so 3 − 0 = 3. Without the early return, the empty range b0 = b1 = 5 would count 1 − 0 = 1 cell.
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
    // Decomposition levels count down as r goes up: with 5 levels, r = 1 has level 5 and r = 5 has
    // level 1.
    const int level = levels - static_cast<int>(r) + 1;
    const JPXResolution& lower = component.resolutions[r - 1];
    // The next lower resolution fills the top-left lowWidth × lowHeight corner of the array, so HL
    // starts to its right, LH below it and HH diagonally from it. inverseWaveletLevel reads its
    // low and high halves from exactly this split.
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

// The code-block exponents of level r: code-blocks never cross a precinct
// (T.800 B-17), whose bands are half the level's size.
int blockExponent(int blockSize, int precinctSize, uint32_t r) {
    return std::min(blockSize, precinctSize - (r == 0 ? 0 : 1));
}

// The code-blocks of band coordinates lo .. hi − 1 (hi > lo) in a grid of
// 2^exponent that starts at the band's first block.
void blockRange(uint64_t lo, uint64_t hi, uint32_t bandStart, int exponent, uint32_t& first, uint32_t& count) {
    // Both ends are turned into cells anchored at 0, then made relative to the band's first block.
    // With bandStart 5, exponent 2, lo 8 and hi 17, the cells are 2 to 4 and the origin is 1, so
    // first = 1 and count = 3.
    const uint64_t origin = bandStart >> exponent;
    first = static_cast<uint32_t>((lo >> exponent) - origin);
    count = static_cast<uint32_t>(((hi - 1) >> exponent) - origin) - first + 1;
}

// Precinct (column, row) of level r: in each band, the code-blocks that
// fall inside its share of the band, the precinct's area halved at levels
// above 0 and anchored at the band's origin.
void buildPrecinct(const JPXTileComponent& component, const JPXResolution& resolution, uint32_t r, uint32_t column,
                   uint32_t row, JPXPrecinct& precinct) {
    const int px = resolution.precinctWidthExponent;
    const int py = resolution.precinctHeightExponent;
    const int bandPx = r == 0 ? px : px - 1;
    const int bandPy = r == 0 ? py : py - 1;
    // Precincts are anchored at 0 as well, so column 0 is the precinct that holds x0. With x0 = 40
    // and px = 5, kx is 1, which covers band coordinates 16 to 31 at a level above 0. 64 bits keep
    // the shifted right edge from wrapping.
    const uint64_t kx = (resolution.x0 >> px) + uint64_t{column};
    const uint64_t ky = (resolution.y0 >> py) + uint64_t{row};
    const int blockWidth = blockExponent(component.coding.blockWidthExponent, px, r);
    const int blockHeight = blockExponent(component.coding.blockHeightExponent, py, r);
    precinct.bands.reserve(resolution.bands.size());
    for (const JPXBand& band : resolution.bands) {
        const uint64_t x0 = std::max<uint64_t>(kx << bandPx, band.x0);
        const uint64_t x1 = std::min<uint64_t>((kx + 1) << bandPx, band.x1);
        const uint64_t y0 = std::max<uint64_t>(ky << bandPy, band.y0);
        const uint64_t y1 = std::min<uint64_t>((ky + 1) << bandPy, band.y1);
        // A share without area stays 0 × 0, since blockRange needs hi > lo. It is still appended,
        // so that precinct.bands keeps the same indices as resolution.bands.
        uint32_t firstColumn = 0;
        uint32_t firstRow = 0;
        uint32_t across = 0;
        uint32_t down = 0;
        if (x0 < x1 && y0 < y1) {
            blockRange(x0, x1, band.x0, blockWidth, firstColumn, across);
            blockRange(y0, y1, band.y0, blockHeight, firstRow, down);
        }
        precinct.bands.emplace_back(firstColumn, firstRow, across, down);
    }
}

// The two tag trees of each of `precincts` shares of a band of `blocks`
// code-blocks. A tree over a × d leaves has fewer than 4/3 a d + 2 (a + d)
// + 17 nodes, and a + d ≤ a d + 1: summed over shares that partition the
// blocks, fewer than 6 blocks + 21 precincts.
uint64_t tagTreeCost(uint64_t blocks, uint64_t precincts) {
    constexpr uint64_t kLevelBytes = 17 * 2 * sizeof(uint64_t);
    return 2 * ((6 * blocks + 21 * precincts) * sizeof(JPXTagNode) + precincts * (sizeof(JPXTagTree) + kLevelBytes));
}

// Works in a fixed order: bounds, resolution levels, the cost of the rest, then the allocations.
// All levels must have their bounds before planBands runs, as it reads level r − 1. On failure the
// error has been reported, and budget already taken for the levels is not given back.
bool setUpComponent(JPXTileState& tile, JPXTileComponent& component, uint64_t& memoryBudget) {
    const JPXComponentGeometry& geometry = component.geometry;
    // Rounds up in 64 bits, so the sum cannot wrap; the separations must not be 0. A tile from 5
    // to 10 with separation 2 gives component bounds 3 to 5, the samples at grid positions 6 and
    // 8.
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
        // The top level, r = levels, has the full size and each step down halves it, rounding up:
        // a bound of 13 with 2 levels becomes 13, 7 and 4.
        const int reduction = levels - r;
        resolution.x0 = ceilShift(component.x0, reduction);
        resolution.y0 = ceilShift(component.y0, reduction);
        resolution.x1 = ceilShift(component.x1, reduction);
        resolution.y1 = ceilShift(component.y1, reduction);
        const int px = component.coding.precinctWidthExponent[static_cast<size_t>(r)];
        const int py = component.coding.precinctHeightExponent[static_cast<size_t>(r)];
        resolution.precinctWidthExponent = static_cast<uint8_t>(px);
        resolution.precinctHeightExponent = static_cast<uint8_t>(py);
        // An empty level must not get precincts: x0 = x1 = 5 with px = 3 would otherwise count 1 −
        // 0 = 1 across.
        if (!resolution.empty()) {
            resolution.precinctsAcross = ceilShift(resolution.x1, px) - (resolution.x0 >> px);
            resolution.precinctsDown = ceilShift(resolution.y1, py) - (resolution.y0 >> py);
        }
    }

    // The cost of everything below, counted before anything is allocated.
    uint64_t cost = sampleCount * sizeof(int32_t);
    std::vector<std::vector<BandPlan>> plans;
    for (int r = 0; r <= levels; ++r) {
        const JPXResolution& resolution = component.resolutions[static_cast<size_t>(r)];
        const uint32_t level = static_cast<uint32_t>(r);
        const int blockWidth =
            blockExponent(component.coding.blockWidthExponent, resolution.precinctWidthExponent, level);
        const int blockHeight =
            blockExponent(component.coding.blockHeightExponent, resolution.precinctHeightExponent, level);
        // A precinct exponent of 0 at a level above 0 makes blockExponent return −1. It has to be
        // refused here, before gridCount, blockRange and buildPrecinct shift by it or by the
        // halved precinct exponent.
        if (blockWidth < 0 || blockHeight < 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, -1, "Error in JPX COD marker segment");
            return false;
        }
        const uint64_t precincts = uint64_t{resolution.precinctsAcross} * resolution.precinctsDown;
        plans.push_back(planBands(component, level));
        for (BandPlan& band : plans.back()) {
            band.across = gridCount(band.x0, band.x1, blockWidth);
            band.down = gridCount(band.y0, band.y1, blockHeight);
            const uint64_t blocks = uint64_t{band.across} * band.down;
            cost += sizeof(JPXBand) + blocks * sizeof(JPXBlock) + tagTreeCost(blocks, precincts);
        }
        // The progression's own share is charged here because setUpTile starts it later without
        // handing it the budget.
        cost += precincts * (sizeof(JPXPrecinct) + plans.back().size() * sizeof(JPXPrecinctBand) +
                             JPXProgression::kBytesPerPrecinct);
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
        const uint32_t level = static_cast<uint32_t>(r);
        const int blockWidth =
            blockExponent(component.coding.blockWidthExponent, resolution.precinctWidthExponent, level);
        const int blockHeight =
            blockExponent(component.coding.blockHeightExponent, resolution.precinctHeightExponent, level);
        for (const BandPlan& plan : plans[static_cast<size_t>(r)]) {
            JPXBand& band = resolution.bands.emplace_back();
            band.orientation = plan.orientation;
            band.x0 = plan.x0;
            band.y0 = plan.y0;
            band.x1 = plan.x1;
            band.y1 = plan.y1;
            band.blocksAcross = plan.across;
            band.blocksDown = plan.down;
            band.stepIndex = plan.stepIndex;
            // With 2 guard bits and an exponent of 8 this is 2 + 8 − 1 = 9 bit-planes.
            band.magnitudeBits =
                quantisation.guardBits() + quantisation.exponent(plan.stepIndex, plan.gainShiftLevel, levels) - 1;
            band.blocks.resize(static_cast<size_t>(plan.across) * plan.down);
            const uint32_t firstColumn = plan.x0 >> blockWidth;
            const uint32_t firstRow = plan.y0 >> blockHeight;
            for (uint32_t row = 0; row < plan.down; ++row) {
                for (uint32_t column = 0; column < plan.across; ++column) {
                    JPXBlock& block = band.blocks[static_cast<size_t>(row) * plan.across + column];
                    // Blocks are grid cells clipped to the band. For a band from 5 to 17 and
                    // blocks 8 wide, column 0 is cell 0 to 8 cut to 5 to 8, and column 2 is cell
                    // 16 to 24 cut to 16 to 17. A cell's end may pass 2^32, hence 64 bits.
                    const uint64_t cellX = uint64_t{firstColumn + column} << blockWidth;
                    const uint64_t cellY = uint64_t{firstRow + row} << blockHeight;
                    block.x0 = static_cast<uint32_t>(std::max<uint64_t>(cellX, plan.x0));
                    block.y0 = static_cast<uint32_t>(std::max<uint64_t>(cellY, plan.y0));
                    block.x1 = static_cast<uint32_t>(std::min<uint64_t>(cellX + (uint64_t{1} << blockWidth), plan.x1));
                    block.y1 = static_cast<uint32_t>(std::min<uint64_t>(cellY + (uint64_t{1} << blockHeight), plan.y1));
                    // Moves from band coordinates to the array: with stride 100 and origin (50,
                    // 0), a block 32 to the right of and 16 below the band's corner starts at 16 ×
                    // 100 + 50 + 32 = 1682.
                    block.coefficientOffset =
                        (size_t{plan.originY} + (block.y0 - plan.y0)) * stride + plan.originX + (block.x0 - plan.x0);
                }
            }
        }
        // Precincts are stored row by row. They come after the band loop because buildPrecinct
        // reads the bounds of every band of the level.
        resolution.precincts.resize(static_cast<size_t>(resolution.precinctsAcross) * resolution.precinctsDown);
        for (uint32_t row = 0; row < resolution.precinctsDown; ++row) {
            for (uint32_t column = 0; column < resolution.precinctsAcross; ++column) {
                buildPrecinct(component, resolution, level, column, row,
                              resolution.precincts[size_t{row} * resolution.precinctsAcross + column]);
            }
        }
    }
    tile.maxLevels = std::max<uint32_t>(tile.maxLevels, static_cast<uint32_t>(levels));
    return true;
}

}  // namespace

// The components draw on one shared budget in turn, so an early large one can make a later one
// fail. The first failure ends the set-up with the progression not started; it starts after the
// loop, when all components have their precincts.
bool setUpTile(JPXTileState& tile, uint64_t& memoryBudget) {
    for (JPXTileComponent& component : tile.components) {
        if (!setUpComponent(tile, component, memoryBudget)) return false;
    }
    tile.progression.start(tile);
    return true;
}
