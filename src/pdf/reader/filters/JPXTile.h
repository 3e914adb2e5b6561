// The structures of one JPEG 2000 tile while its packets arrive: per
// component the resolution levels, their bands and code-blocks over one
// array of coefficients, which ends up holding the decoded samples, and the
// precincts that group the code-blocks into packets.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/reader/filters/JPXCodeBlockDecoder.h"
#include "pdf/reader/filters/JPXProgression.h"
#include "pdf/reader/filters/JPXTileCoding.h"
#include "pdf/reader/filters/JPXTileTagTree.h"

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
    // The coded data of every packet so far, and its codeword segments; the
    // last segment may still grow in a later packet.
    std::vector<uint8_t> data;
    std::vector<JPXCodewordSegment> segments;

    uint32_t width() const { return x1 - x0; }
    uint32_t height() const { return y1 - y0; }
};

struct JPXBand {
    JPXBandOrientation orientation = JPXBandOrientation::LL;
    // Bounds in the band's own coordinates (T.800 B-15).
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    // The code-block grid over the band, in raster order.
    uint32_t blocksAcross = 0;
    uint32_t blocksDown = 0;
    // Index of its step value: 0 for LL, 3r − 2 + b for band b of level r.
    int stepIndex = 0;
    // Most bit-planes a coefficient can have (Mb of T.800 E-2), without a
    // region of interest's shift.
    int magnitudeBits = 0;
    std::vector<JPXBlock> blocks;
};

// A precinct's share of one band: a rectangle of the band's code-blocks,
// with the tag trees its packet headers code them by.
struct JPXPrecinctBand {
    JPXPrecinctBand(uint32_t firstColumn, uint32_t firstRow, uint32_t across, uint32_t down)
        : firstColumn(firstColumn),
          firstRow(firstRow),
          across(across),
          down(down),
          inclusion(across, down),
          zeroBitPlanes(across, down) {}

    uint32_t firstColumn;
    uint32_t firstRow;
    uint32_t across;
    uint32_t down;
    JPXTagTree inclusion;
    JPXTagTree zeroBitPlanes;
};

struct JPXPrecinct {
    // One per band of the level, in the level's band order.
    std::vector<JPXPrecinctBand> bands;
    // Packets read so far: the next one is of this layer.
    uint32_t layersRead = 0;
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
    // LL for level 0; HL, LH, HH for the others.
    std::vector<JPXBand> bands;
    // The precinct grid over the level, in raster order.
    uint32_t precinctsAcross = 0;
    uint32_t precinctsDown = 0;
    std::vector<JPXPrecinct> precincts;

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
    uint8_t roiShift = 0;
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

// Made at the tile's first tile-part.
struct JPXTileState {
    JPXTileCoding coding;
    uint32_t x0 = 0;
    uint32_t y0 = 0;
    uint32_t x1 = 0;
    uint32_t y1 = 0;
    uint32_t maxLevels = 0;
    std::vector<JPXTileComponent> components;
    // The progressions of the tile's own POC marker segments; without them
    // those of the main header's, or else one in the coding style's order.
    std::vector<JPXProgressionVolume> volumes;
    bool hasOwnVolumes = false;
    JPXProgression progression;
    // Packet headers of PPM or PPT marker segments not read yet.
    std::vector<uint8_t> packedHeaders;
    size_t packedHeadersRead = 0;
    bool usesPackedHeaders = false;
};
