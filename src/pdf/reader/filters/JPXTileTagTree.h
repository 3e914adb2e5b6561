// The tag trees of a packet header (T.800 B.10.2): a quad-tree of values
// over a band's code-blocks, each node no smaller than its parent, sent as
// the difference from the parent in unary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class JPXTilePacketReader;

struct JPXTagNode {
    bool finished = false;
    uint32_t value = 0;
};

class JPXTagTree {
public:
    // A tree over `across` × `down` leaves, all values 0 and unfinished.
    JPXTagTree(uint32_t across, uint32_t down);

    // Number of nodes a tree over `across` × `down` leaves holds.
    static uint64_t nodeCount(uint32_t across, uint32_t down);

    // Reads bits until the leaf's value is known or known to exceed
    // `threshold`. `known` tells which: true when the leaf is finished, its
    // value in `value`. False when the header ran out of bits.
    bool decode(JPXTilePacketReader& bits, uint32_t x, uint32_t y, uint32_t threshold, bool& known, uint32_t& value);

private:
    struct Level {
        uint32_t across;
        size_t first;
    };

    JPXTagNode& node(size_t level, uint32_t x, uint32_t y);

    // From the leaves (level 0) up to the single root.
    std::vector<Level> levels_;
    std::vector<JPXTagNode> nodes_;
};
