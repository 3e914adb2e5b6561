// The packets of one tile-part (tier-2, T.800 Annex B.9 to B.12): packet
// headers bit by bit, then each included code-block's new passes handed to
// its decoder, in the tile's progression order.
#pragma once

#include <cstdint>

#include "JPXTile.h"

class JPXStreamInput;

class JPXTilePacketReader {
public:
    // `length`: the tile-part's bytes after SOD; with `runsToEnd` the
    // tile-part instead runs to EOC or the end of the data.
    JPXTilePacketReader(JPXStreamInput& input, JPXTileState& tile, int64_t length, bool runsToEnd);

    // False (reported) when a packet is damaged; the decode then fails.
    bool readPackets();
    // `count` bits (up to 32) of the packet header, most significant first,
    // with the bit stuffing after a 0xFF byte. False when the tile-part's
    // bytes or the data run out.
    bool readPacketBits(int count, uint32_t& value);

private:
    bool readByte(uint32_t& byte);
    bool atEndOfTilePart() const;
    bool readPacket();
    bool readBlockHeader(const JPXTileComponent& component, JPXBand& band, JPXBlock& block, uint32_t layer);
    bool readPassCount(uint32_t& passes);
    bool readSegmentLengths(const JPXTileComponent& component, JPXBlock& block);
    bool endHeader(const JPXTileComponent& component);
    bool readBlockData(JPXTileComponent& component, JPXBand& band, JPXBlock& block);
    // Settles the position on a (component, level) pair with packets;
    // false when the progression has been read through.
    bool settlePosition();
    void advancePosition();

    JPXStreamInput& input_;
    JPXTileState& tile_;
    int64_t left_;
    bool runsToEnd_;
    uint32_t bitBuffer_ = 0;
    int bitsHeld_ = 0;
    bool lastByteWasFF_ = false;
};
