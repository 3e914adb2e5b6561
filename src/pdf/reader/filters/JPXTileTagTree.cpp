/*
 * Keeps a tag tree level by level in one array and reads it piecemeal: `decode` walks from the
 * root to a leaf, and what it learns stays in the nodes, so a later call resumes there and calls
 * must follow the order of the header's bits.
 */
#include "pdf/reader/filters/JPXTileTagTree.h"

#include <algorithm>

#include "pdf/reader/filters/JPXTilePacketReader.h"

JPXTagTree::JPXTagTree(uint32_t across, uint32_t down) {
    across = std::max<uint32_t>(across, 1);
    down = std::max<uint32_t>(down, 1);
    size_t total = 0;
    for (;;) {
        levels_.push_back({across, total});
        total += static_cast<size_t>(across) * down;
        if (across == 1 && down == 1) break;
        across = (across + 1) / 2;
        down = (down + 1) / 2;
    }
    nodes_.resize(total);
}

// Repeats the constructor's halving without allocating: 5 × 3 leaves give 15 + 6 + 2 + 1 = 24
// nodes.
uint64_t JPXTagTree::nodeCount(uint32_t across, uint32_t down) {
    uint64_t a = std::max<uint32_t>(across, 1);
    uint64_t d = std::max<uint32_t>(down, 1);
    uint64_t total = 0;
    for (;;) {
        total += a * d;
        if (a == 1 && d == 1) return total;
        a = (a + 1) / 2;
        d = (d + 1) / 2;
    }
}

JPXTagNode& JPXTagTree::node(size_t level, uint32_t x, uint32_t y) {
    const Level& l = levels_[level];
    return nodes_[l.first + static_cast<size_t>(y >> level) * l.across + (x >> level)];
}

bool JPXTagTree::decode(JPXTilePacketReader& bits, uint32_t x, uint32_t y, uint32_t threshold, bool& known,
                        uint32_t& value) {
    uint32_t floor = 0;
    for (size_t level = levels_.size(); level-- > 0;) {
        JPXTagNode& n = node(level, x, y);
        // A node starts from its parent's value; the maximum keeps progress made by an earlier
        // call.
        n.value = std::max(n.value, floor);
        while (!n.finished && n.value <= threshold) {
            uint32_t bit = 0;
            if (!bits.readPacketBits(1, bit)) return false;
            if (bit) {
                n.finished = true;
            } else {
                ++n.value;
            }
        }
        floor = n.value;
        // An unfinished node is already above `threshold`, and so is the leaf below it.
        if (!n.finished) {
            known = false;
            return true;
        }
    }
    known = true;
    value = floor;
    return true;
}
