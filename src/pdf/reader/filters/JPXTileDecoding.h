// What happens to a tile around its packets: its structures are built at
// the first tile-part's SOD; at the end of the codestream each component's
// code-blocks are decoded and dequantised, the component is
// inverse-transformed and the component transform and level shift turn the
// coefficients into samples.
#pragma once

#include <cstdint>

#include "pdf/reader/filters/JPXTile.h"

// Builds the resolutions, bands, code-blocks, precincts and tag trees, the
// zeroed coefficients and the list of precincts the packets walk. Refuses
// (with a report) what would take more than `memoryBudget` bytes, which it
// reduces by what it takes.
bool setUpTile(JPXTileState& tile, uint64_t& memoryBudget);

// Decodes every code-block of the tile's components from the data their
// packets brought, dequantises it and inverse-transforms each component.
void decodeAndTransform(JPXTileState& tile);

// False (reported) when the tile asks for a component transform its
// components cannot take; the decode then fails.
bool inverseComponentTransform(JPXTileState& tile);
