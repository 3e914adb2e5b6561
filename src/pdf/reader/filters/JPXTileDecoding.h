// What happens to a tile around its packets: its structures are built at
// the first tile-part's SOD; at the end of the codestream each component is
// dequantised and inverse-transformed and the component transform and level
// shift turn the coefficients into samples.
#pragma once

#include <cstdint>

#include "JPXTile.h"

// Builds the resolutions, bands, code-blocks and tag trees and the zeroed
// coefficients. Refuses (with a report) what the decoder does not implement
// and what would take more than `memoryBudget` bytes, which it reduces by
// what it takes.
bool setUpTile(JPXTileState& tile, uint64_t& memoryBudget);

void dequantiseAndTransform(JPXTileComponent& component);

// False when the tile asks for a component transform its components cannot
// take; the decode then fails.
bool inverseComponentTransform(JPXTileState& tile);
