// The order of a tile's packets (T.800 B.12): one packet per layer of each
// precinct, walked in the progression order of the coding style or in the
// progressions of POC marker segments, each over its own ranges of layers,
// resolution levels and components, passing over the packets an earlier
// one sent.
//
// The orders that walk positions (RPCL, PCRL, CPRL) visit each precinct
// where its top-left corner falls on the reference grid, clipped to the
// tile: the standard's loop over every grid point, without the points where
// nothing starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/reader/filters/JPXTileCoding.h"

struct JPXTileState;

struct JPXPacketPosition {
    uint32_t component = 0;
    uint32_t level = 0;
    uint32_t precinct = 0;
    uint32_t layer = 0;
};

class JPXProgression {
public:
    enum class Step { Packet, End, OverBudget };

    // Bytes the list of a tile's precincts takes per precinct.
    static constexpr size_t kBytesPerPrecinct = 40;

    // Lists the precincts of a tile whose structures are built.
    void start(const JPXTileState& tile);
    // Moves to the next packet of `volumes` (none: one progression over the
    // whole tile in the coding style's order). End once they have been read
    // through; volumes added later are walked when asked again. OverBudget
    // when ordering precincts and passing over packets already sent took
    // more than `budget` steps, which it reduces.
    Step next(JPXTileState& tile, const std::vector<JPXProgressionVolume>& volumes, JPXPacketPosition& position,
              uint64_t& budget);

    // The one progression of a tile without POC marker segments.
    static JPXProgressionVolume wholeTile(const JPXTileState& tile);

private:
    struct Entry {
        uint32_t component;
        uint32_t level;
        uint32_t precinct;
        // Where the precinct starts on the reference grid, within the tile.
        uint64_t x;
        uint64_t y;
    };

    // Orders the precincts inside `volume`; false over the budget.
    bool startVolume(const JPXProgressionVolume& volume, uint32_t layers, uint64_t& budget);
    // The end of the group of packets that starts at `start`: the entries
    // that share the keys ordered before the layer.
    size_t groupEnd(size_t start) const;
    // Starts the group at `start` at the first layer any of its precincts
    // still has to send.
    bool startGroup(JPXTileState& tile, size_t start, uint64_t& budget);
    uint32_t& layersRead(JPXTileState& tile, const Entry& entry) const;

    std::vector<Entry> entries_;
    // The current volume's entries in its order.
    std::vector<uint32_t> order_;
    size_t volume_ = 0;
    bool inVolume_ = false;
    JPXProgressionVolume current_;
    size_t groupStart_ = 0;
    size_t groupEnd_ = 0;
    size_t index_ = 0;
    uint32_t layer_ = 0;
};
