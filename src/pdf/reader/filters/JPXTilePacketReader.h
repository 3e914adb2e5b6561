// The packets of one tile-part (tier-2, T.800 Annex B.9 to B.12): packet
// headers bit by bit, from the tile-part or from the packed headers of PPM
// or PPT marker segments, then each included code-block's new bytes, kept
// with the block until the end of the codestream, in the tile's
// progression.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/reader/filters/JPXTile.h"

class JPXStreamInput;

class JPXTilePacketReader {
public:
    // `length`: the tile-part's bytes after SOD; with `runsToEnd` the
    // tile-part instead runs to EOC or the end of the data. `volumes`: the
    // progressions the tile follows; `workBudget`: the steps the progression
    // may still take over the whole decode.
    JPXTilePacketReader(JPXStreamInput& input, JPXTileState& tile, const std::vector<JPXProgressionVolume>& volumes,
                        int64_t length, bool runsToEnd, uint64_t& workBudget);

    // False (reported) when a packet is damaged; the decode then fails.
    bool readPackets();
    // `count` bits (up to 32) of the packet header, most significant first,
    // with the bit stuffing after a 0xFF byte. False when the header's bytes
    // or the data run out.
    bool readPacketBits(int count, uint32_t& value);

private:
    // A code-block included in the packet being read: its new passes and
    // their pieces of codeword segments, at `firstPiece` in `pieces_`.
    struct Inclusion {
        JPXBlock* block;
        uint32_t passCount;
        size_t firstPiece;
        size_t pieceCount;
    };
    struct Piece {
        uint32_t length;
        uint32_t passCount;
    };

    bool readBodyByte(uint32_t& byte);
    bool readHeaderByte(uint32_t& byte);
    int lookAheadInHeader(int index) const;
    bool atEndOfTilePart() const;
    bool packedHeadersLeft() const;
    bool readPacket(const JPXPacketPosition& position);
    void skipSOP(const JPXTileComponent& component);
    bool readBlockHeader(const JPXTileComponent& component, const JPXBand& band, JPXPrecinctBand& share,
                         uint32_t column, uint32_t row, JPXBlock& block, uint32_t layer);
    bool readPassCount(uint32_t& passes);
    bool readPieceLengths(uint8_t blockStyle, const JPXBlock& block, uint32_t passes);
    bool endHeader(const JPXTileComponent& component);
    bool readBlockData(uint8_t blockStyle, const Inclusion& inclusion);
    void dropConsumedPackedHeaders();

    JPXStreamInput& input_;
    JPXTileState& tile_;
    const std::vector<JPXProgressionVolume>& volumes_;
    int64_t left_;
    bool runsToEnd_;
    uint64_t& workBudget_;
    uint32_t bitBuffer_ = 0;
    int bitsHeld_ = 0;
    bool lastByteWasFF_ = false;
    std::vector<Inclusion> included_;
    std::vector<Piece> pieces_;
};
