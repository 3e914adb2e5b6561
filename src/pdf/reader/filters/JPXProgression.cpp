/*
 * Turns a tile's precincts into the sequence of its packets, one per call of next(). start() lists
 * the precincts with their places on the reference grid and has to run first; next() then takes
 * the volumes in turn, sorts the entries inside each one and walks them group by group, layer by
 * layer within a group. The count layersRead kept in each precinct is shared by the volumes, which
 * is how a later one passes over packets that have gone out already.
 */
#include "pdf/reader/filters/JPXProgression.h"

#include <algorithm>
#include <tuple>

#include "pdf/reader/filters/JPXTile.h"

void JPXProgression::start(const JPXTileState& tile) {
    entries_.clear();
    for (uint32_t c = 0; c < tile.components.size(); ++c) {
        const JPXTileComponent& component = tile.components[c];
        for (uint32_t r = 0; r < component.resolutions.size(); ++r) {
            const JPXResolution& resolution = component.resolutions[r];
            const int px = resolution.precinctWidthExponent;
            const int py = resolution.precinctHeightExponent;
            // A precinct of level r spans 2^(P + levels − r) samples of the
            // component, each XRsiz or YRsiz points of the grid.
            const int reduction = component.coding.levels - static_cast<int>(r);
            // Precincts are aligned to 0 of the resolution level, not to its corner, so the first
            // one may begin before x0: with x0 = 300 and an exponent of 8 it is column 1, starting
            // at 256.
            const uint64_t firstColumn = resolution.x0 >> px;
            const uint64_t firstRow = resolution.y0 >> py;
            uint32_t precinct = 0;
            for (uint32_t row = 0; row < resolution.precinctsDown; ++row) {
                // The corner goes back to the grid by undoing the reduction, then the
                // sub-sampling: row 1 with exponent 7, reduction 2 and ySeparation 2 lies at ((1
                // << 7) << 2) * 2 = 1024. A first row that begins above the tile is clipped to
                // tile.y0.
                const uint64_t y = std::max<uint64_t>(
                    tile.y0, (((firstRow + row) << py) << reduction) * component.geometry.ySeparation);
                for (uint32_t column = 0; column < resolution.precinctsAcross; ++column, ++precinct) {
                    const uint64_t x = std::max<uint64_t>(
                        tile.x0, (((firstColumn + column) << px) << reduction) * component.geometry.xSeparation);
                    entries_.push_back({c, r, precinct, x, y});
                }
            }
        }
    }
    volume_ = 0;
    inVolume_ = false;
}

JPXProgressionVolume JPXProgression::wholeTile(const JPXTileState& tile) {
    JPXProgressionVolume volume;
    volume.order = tile.coding.progressionOrder;
    volume.layerEnd = tile.coding.layers;
    volume.levelEnd = tile.maxLevels + 1;
    volume.componentEnd = static_cast<uint32_t>(tile.components.size());
    return volume;
}

uint32_t& JPXProgression::layersRead(JPXTileState& tile, const Entry& entry) const {
    return tile.components[entry.component].resolutions[entry.level].precincts[entry.precinct].layersRead;
}

bool JPXProgression::startVolume(const JPXProgressionVolume& volume, uint32_t layers, uint64_t& budget) {
    current_ = volume;
    current_.layerEnd = std::min(volume.layerEnd, layers);
    order_.clear();
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (entry.level >= volume.levelStart && entry.level < volume.levelEnd &&
            entry.component >= volume.componentStart && entry.component < volume.componentEnd) {
            order_.push_back(i);
        }
    }
    // Sorting costs about a step per entry and level of the sort.
    const uint64_t cost = uint64_t{entries_.size()} + uint64_t{order_.size()} * 32;
    // Charged before the sort, so an oversized volume is refused without doing the work: 1000
    // entries with 200 selected cost 1000 + 200 * 32 = 7400.
    if (cost > budget) return false;
    budget -= cost;
    // The layer is in no key, so LRCP and RLCP can share one; groupEnd() puts the layer in its
    // place. Entries with equal keys keep their order in the list thanks to the stable sort.
    auto key = [&](uint32_t i) {
        const Entry& e = entries_[i];
        switch (static_cast<JPXProgressionOrder>(current_.order)) {
            case JPXProgressionOrder::LRCP:
            case JPXProgressionOrder::RLCP:
                return std::make_tuple(uint64_t{e.level}, uint64_t{e.component}, uint64_t{e.precinct}, uint64_t{0});
            case JPXProgressionOrder::RPCL:
                return std::make_tuple(uint64_t{e.level}, e.y, e.x, uint64_t{e.component});
            case JPXProgressionOrder::PCRL:
                return std::make_tuple(e.y, e.x, uint64_t{e.component}, uint64_t{e.level});
            case JPXProgressionOrder::CPRL:
                return std::make_tuple(uint64_t{e.component}, e.y, e.x, uint64_t{e.level});
        }
        return std::make_tuple(uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{0});
    };
    std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    return true;
}

size_t JPXProgression::groupEnd(size_t start) const {
    // An empty or finished volume gives an empty group, which next() recognises by its start.
    if (start >= order_.size()) return start;
    switch (static_cast<JPXProgressionOrder>(current_.order)) {
        case JPXProgressionOrder::LRCP:
            // The layer comes first: one group.
            return order_.size();
        case JPXProgressionOrder::RLCP: {
            // The layer comes after the level.
            const uint32_t level = entries_[order_[start]].level;
            size_t end = start + 1;
            while (end < order_.size() && entries_[order_[end]].level == level) ++end;
            return end;
        }
        default:
            // The layer comes last: each precinct sends its layers in turn.
            return start + 1;
    }
}

bool JPXProgression::startGroup(JPXTileState& tile, size_t start, uint64_t& budget) {
    groupStart_ = start;
    groupEnd_ = groupEnd(start);
    index_ = start;
    if (groupEnd_ - start > budget) return false;
    budget -= groupEnd_ - start;
    // Starting from layerEnd makes a group with nothing left to send look finished at once. With
    // counts of 2, 5 and 3 and a layerEnd of 4, the walk starts at layer 2.
    layer_ = current_.layerEnd;
    for (size_t i = start; i < groupEnd_; ++i) layer_ = std::min(layer_, layersRead(tile, entries_[order_[i]]));
    return true;
}

JPXProgression::Step JPXProgression::next(JPXTileState& tile, const std::vector<JPXProgressionVolume>& volumes,
                                          JPXPacketPosition& position, uint64_t& budget) {
    for (;;) {
        if (!inVolume_) {
            const size_t count = volumes.empty() ? 1 : volumes.size();
            if (volume_ >= count) return Step::End;
            const JPXProgressionVolume volume = volumes.empty() ? wholeTile(tile) : volumes[volume_];
            if (!startVolume(volume, tile.coding.layers, budget) || !startGroup(tile, 0, budget)) {
                return Step::OverBudget;
            }
            inVolume_ = true;
        }
        // Has to come before the layer test: past the last group layer_ equals layerEnd too, and
        // starting yet another empty group would never leave the loop.
        if (groupStart_ >= order_.size()) {
            inVolume_ = false;
            ++volume_;
            continue;
        }
        if (layer_ >= current_.layerEnd) {
            if (!startGroup(tile, groupEnd_, budget)) return Step::OverBudget;
            continue;
        }
        if (index_ >= groupEnd_) {
            index_ = groupStart_;
            ++layer_;
            continue;
        }
        const Entry& entry = entries_[order_[index_++]];
        uint32_t& read = layersRead(tile, entry);
        // The count is also the number of the next layer to send. A higher count means an earlier
        // volume sent this packet; passing over it costs a step, while a packet handed out costs
        // none.
        if (read == layer_) {
            ++read;
            position = {entry.component, entry.level, entry.precinct, layer_};
            return Step::Packet;
        }
        if (budget == 0) return Step::OverBudget;
        --budget;
    }
}
