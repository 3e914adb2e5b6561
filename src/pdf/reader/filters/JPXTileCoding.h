// The coding parameters that the COD, COC, QCD and QCC marker segments give
// a tile-component, and the picture geometry of the SIZ marker segment.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Coding style bits (Scod/Scoc).
constexpr uint8_t kJPXCodingPrecinctsGiven = 0x01;
constexpr uint8_t kJPXCodingSOPMarkers = 0x02;
constexpr uint8_t kJPXCodingEPHMarkers = 0x04;

constexpr int kJPXMaxLevels = 32;

struct JPXCodingStyle {
    uint8_t style = 0;
    uint8_t levels = 0;
    // 2 to 10: code-blocks are 2^exponent samples wide and high.
    uint8_t blockWidthExponent = 6;
    uint8_t blockHeightExponent = 6;
    uint8_t blockStyle = 0;
    // 0 the irreversible 9-7 filter, 1 the reversible 5-3 filter.
    uint8_t transformation = 1;
    // Per resolution level; 15 when the coding style gives no sizes.
    std::array<uint8_t, kJPXMaxLevels + 1> precinctWidthExponent{};
    std::array<uint8_t, kJPXMaxLevels + 1> precinctHeightExponent{};

    bool reversible() const { return transformation == 1; }
};

enum class JPXQuantisationStyle : uint8_t { None = 0, ScalarDerived = 1, ScalarExpounded = 2 };

struct JPXQuantisation {
    // Low 5 bits the style, top 3 bits the guard bits.
    uint8_t styleByte = 0;
    // One per band in the order LL, then HL, LH, HH of each level: the
    // exponent byte without quantisation, the 16-bit step otherwise.
    std::vector<uint16_t> steps;

    JPXQuantisationStyle style() const { return static_cast<JPXQuantisationStyle>(styleByte & 0x1F); }
    int guardBits() const { return styleByte >> 5; }
    // The step value of band `index`; bands past the values given take the
    // last one (the derived style always takes the first).
    uint16_t step(int index) const;
    // The band's exponent (epsilon_b) for a band `level` levels down of
    // `levelCount`.
    int exponent(int index, int level, int levelCount) const;
};

// What the main header settles for one component, and whether a component
// marker (COC, QCC) set it, which a later COD or QCD of the same header then
// leaves alone.
struct JPXComponentCoding {
    JPXCodingStyle coding;
    JPXQuantisation quantisation;
    bool codingFromComponentMarker = false;
    bool quantisationFromComponentMarker = false;
    // The region of interest's shift (RGN, max-shift): coefficients of the
    // region were coded that many bit-planes above the rest.
    uint8_t roiShift = 0;
};

struct JPXComponentGeometry {
    bool isSigned = false;
    // 1 to 24 bits.
    uint8_t precision = 8;
    uint8_t xSeparation = 1;
    uint8_t ySeparation = 1;
};

struct JPXImageGeometry {
    uint32_t xSize = 0;
    uint32_t ySize = 0;
    uint32_t xOffset = 0;
    uint32_t yOffset = 0;
    uint32_t xTileSize = 0;
    uint32_t yTileSize = 0;
    uint32_t xTileOffset = 0;
    uint32_t yTileOffset = 0;
    uint32_t tilesAcross = 0;
    uint32_t tilesDown = 0;
    std::vector<JPXComponentGeometry> components;

    uint32_t tileCount() const { return tilesAcross * tilesDown; }
};

// The order in which a tile's packets arrive.
enum class JPXProgressionOrder : uint8_t { LRCP = 0, RLCP = 1, RPCL = 2, PCRL = 3, CPRL = 4 };

struct JPXTileCoding {
    uint8_t progressionOrder = 0;
    uint32_t layers = 1;
    uint8_t componentTransform = 0;
};

// One progression of a POC marker segment: the packets of the layers below
// `layerEnd`, the resolution levels and the components in their ranges (ends
// excluded), in `order`; packets an earlier progression sent are passed
// over.
struct JPXProgressionVolume {
    uint8_t order = 0;
    uint32_t layerEnd = 0;
    uint32_t levelStart = 0;
    uint32_t levelEnd = 0;
    uint32_t componentStart = 0;
    uint32_t componentEnd = 0;
};
