// The structures of one JPEG 2000 tile while its packets arrive: per
// component the resolution levels, their bands and code-blocks over one
// array of coefficients, which ends up holding the decoded samples.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "JPXCodeBlockDecoder.h"
#include "JPXTileCoding.h"
#include "JPXTileTagTree.h"

struct JPXBlock {
    // Bounds in the band's coordinates: the grid cell clipped to the band.
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    // Position of the top-left coefficient in the tile-component's samples.
    size_t coefficientOffset = 0;
    // Included in an earlier packet.
    bool seen = false;
    uint32_t lblock = 3;
    uint32_t zeroBitPlanes = 0;
    // Passes received so far, over all packets.
    uint32_t passesReceived = 0;
    // This packet's contribution.
    bool included = false;
    uint32_t passCount = 0;
    std::vector<uint32_t> segmentLengths;
    // Made at the block's first data.
    std::unique_ptr<JPXCodeBlockDecoder> decoder;

    uint32_t width() const { return x1 - x0; }
    uint32_t height() const { return y1 - y0; }
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct JPXBand {
    JPXBand(JPXBandOrientation orientation, uint32_t across, uint32_t down)
        : orientation(orientation), blocksAcross(across), inclusion(across, down), zeroBitPlanes(across, down) {}

    JPXBandOrientation orientation;
    uint32_t blocksAcross;
    // Bounds in the band's own coordinates (T.800 B-15).
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    // Index of its step value: 0 for LL, 3r − 2 + b for band b of level r.
    int stepIndex = 0;
    // Most bit-planes a coefficient can have (Mb of T.800 E-2).
    int magnitudeBits = 0;
    JPXTagTree inclusion;
    JPXTagTree zeroBitPlanes;
    std::vector<JPXBlock> blocks;
};

// The one precinct of a resolution level: the level's bands.
struct JPXPrecinctArea {
    std::vector<JPXBand> bands;
};

struct JPXResolution {
    // The level's bounds in its own coordinates; level r of N is the
    // tile-component reduced 2^(N − r) times.
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    uint8_t precinctWidthExponent = 15;
    uint8_t precinctHeightExponent = 15;
    JPXPrecinctArea precinct;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct JPXTileComponent {
    JPXComponentGeometry geometry;
    JPXCodingStyle coding;
    JPXQuantisation quantisation;
    // A COC or QCC of this tile's header set the values: a later COD or QCD
    // of the same header leaves them.
    bool codingFromComponentMarker = false;
    bool quantisationFromComponentMarker = false;
    // Bounds on the component's own grid.
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    // (y1 − y0) rows of (x1 − x0): coefficients, then the decoded samples.
    std::vector<int32_t> samples;
    std::vector<JPXResolution> resolutions;

    uint32_t width() const { return x1 - x0; }
    uint32_t height() const { return y1 - y0; }
};

// Where the tile's packets have got to. Only the (component, level) pairs
// that have packets take part: a component with fewer levels than the
// tile's largest count, or a level with no area, has none.
struct JPXProgressionPosition {
    uint32_t component = 0;
    uint32_t level = 0;
    uint32_t layer = 0;
    // Index in the list of components at `level` (level-major orders) or of
    // levels of `component` (component-major orders).
    uint32_t listIndex = 0;
};

// Made at the tile's first tile-part.
struct JPXTileState {
    JPXTileCoding coding;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    uint32_t maxLevels = 0;
    JPXProgressionPosition position;
    // Every packet of the progression has been read.
    bool complete = false;
    std::vector<JPXTileComponent> components;
    // The components with packets at each level, and the levels with
    // packets of each component, in increasing order.
    std::vector<std::vector<uint32_t>> componentsAtLevel;
    std::vector<std::vector<uint32_t>> levelsOfComponent;
};
