/*
 * Reads the packets of one tile-part and hands their bytes to the code-blocks of the tile. The
 * tile's progression names each packet's place; its header is read bit by bit, from the tile-part
 * or from the tile's packed headers, and notes the included blocks and the lengths of their
 * pieces. Once the header has ended, the bodies are read in that same order and appended to the
 * blocks. What must outlast a tile-part, such as the progression, the unread packed headers and
 * each block's passes, is kept in the tile.
 */
#include "pdf/reader/filters/JPXTilePacketReader.h"

#include <algorithm>
#include <bit>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JPXStreamInput.h"

namespace {

// Segment lengths beyond this do not fit the decoders' signed counts.
constexpr int kMaxLengthBits = 31;
// Bounds the run of 1 bits that raises Lblock. A block that reaches 32 is refused when its lengths
// are read, since even a single pass would then need 32 bits.
constexpr int kMaxLblock = 32;

// Most passes a block may receive: the cleanup pass of its first coded
// bit-plane and three for each further one, over the band's bit-planes and
// those a region of interest adds.
uint32_t maxPasses(const JPXBand& band, const JPXBlock& block, int roiShift) {
    // Worked out in signed 64 bits so that more zero bit-planes than the band has gives a negative
    // number instead of wrapping. With 8 magnitude bits, 2 zero bit-planes and no shift, 6 planes
    // remain and allow 16 passes.
    const int64_t planes = int64_t{band.magnitudeBits} + roiShift - block.zeroBitPlanes;
    return planes <= 0 ? 0 : static_cast<uint32_t>(3 * planes - 2);
}

}  // namespace

JPXTilePacketReader::JPXTilePacketReader(JPXStreamInput& input, JPXTileState& tile,
                                         const std::vector<JPXProgressionVolume>& volumes, int64_t length,
                                         bool runsToEnd, uint64_t& workBudget)
    : input_(input), tile_(tile), volumes_(volumes), left_(length), runsToEnd_(runsToEnd), workBudget_(workBudget) {}

bool JPXTilePacketReader::atEndOfTilePart() const {
    if (!runsToEnd_) return left_ <= 0;
    // A tile-part without a length ends at EOC or with the data.
    return input_.lookAhead(0) < 0 || (input_.lookAhead(0) == 0xFF && input_.lookAhead(1) == 0xD9);
}

// Packed headers of packets without a body may remain when the tile-part's
// bytes are used up.
bool JPXTilePacketReader::packedHeadersLeft() const {
    return tile_.usesPackedHeaders && tile_.packedHeadersRead < tile_.packedHeaders.size();
}

bool JPXTilePacketReader::readPackets() {
    // Each turn takes one packet. Running out of bytes between packets is the normal end of a
    // tile-part; running out inside one is an error.
    while (!atEndOfTilePart() || packedHeadersLeft()) {
        JPXPacketPosition position;
        const JPXProgression::Step step = tile_.progression.next(tile_, volumes_, position, workBudget_);
        if (step == JPXProgression::Step::OverBudget) {
            reportPdfError(PdfErrorCategory::SyntaxError, input_.position(), "JPX packet progression too long");
            return false;
        }
        if (step == JPXProgression::Step::End) {
            // Bytes after the tile's last packet carry nothing.
            tile_.packedHeadersRead = tile_.packedHeaders.size();
            dropConsumedPackedHeaders();
            if (runsToEnd_) return true;
            const bool skipped = input_.skip(static_cast<uint64_t>(std::max<int64_t>(left_, 0)));
            left_ = 0;
            if (!skipped) reportPdfError(PdfErrorCategory::SyntaxError, input_.position(), "Error in JPX stream");
            return skipped;
        }
        if (!readPacket(position)) {
            reportPdfError(PdfErrorCategory::SyntaxError, input_.position(), "Error in JPX stream");
            return false;
        }
    }
    dropConsumedPackedHeaders();
    return true;
}

void JPXTilePacketReader::dropConsumedPackedHeaders() {
    std::vector<uint8_t>& headers = tile_.packedHeaders;
    // The erase and the reset belong together: the index counts from the front of the vector, and
    // would point past unread headers if only the front were removed.
    headers.erase(headers.begin(), headers.begin() + static_cast<ptrdiff_t>(tile_.packedHeadersRead));
    tile_.packedHeadersRead = 0;
}

bool JPXTilePacketReader::readBodyByte(uint32_t& byte) {
    // In a tile-part that runs to the end, left_ still goes down but decides nothing; the input's
    // own end is the limit there.
    if (!runsToEnd_ && left_ <= 0) return false;
    if (!input_.readUInt8(byte)) return false;
    --left_;
    return true;
}

bool JPXTilePacketReader::readHeaderByte(uint32_t& byte) {
    if (!tile_.usesPackedHeaders) return readBodyByte(byte);
    if (tile_.packedHeadersRead >= tile_.packedHeaders.size()) return false;
    byte = tile_.packedHeaders[tile_.packedHeadersRead++];
    return true;
}

int JPXTilePacketReader::lookAheadInHeader(int index) const {
    if (!tile_.usesPackedHeaders) return input_.lookAhead(index);
    // Answers −1 past the end, as the input's look-ahead does, so the test for a marker works
    // alike for both sources.
    const size_t at = tile_.packedHeadersRead + static_cast<size_t>(index);
    return at < tile_.packedHeaders.size() ? tile_.packedHeaders[at] : -1;
}

bool JPXTilePacketReader::readPacketBits(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (bitsHeld_ == 0) {
            if (!readHeaderByte(bitBuffer_)) return false;
            // The byte after a 0xFF carries only 7 bits, its top bit being stuffing: FF 7F yields
            // fifteen 1 bits. The flag must be used here before the next line sets it for the byte
            // just read.
            bitsHeld_ = lastByteWasFF_ ? 7 : 8;
            lastByteWasFF_ = bitBuffer_ == 0xFF;
        }
        --bitsHeld_;
        value = (value << 1) | ((bitBuffer_ >> bitsHeld_) & 1);
    }
    return true;
}

// An SOP marker segment stays in the tile-part even when the headers are
// packed elsewhere.
void JPXTilePacketReader::skipSOP(const JPXTileComponent& component) {
    // The style bit only allows the marker, so its absence is no error. The six bytes are the
    // marker, its length and a packet number, which is not checked.
    if ((component.coding.style & kJPXCodingSOPMarkers) && (runsToEnd_ || left_ >= 6) && input_.lookAhead(0) == 0xFF &&
        input_.lookAhead(1) == 0x91 && input_.skip(6)) {
        left_ -= 6;
    }
}

bool JPXTilePacketReader::readPacket(const JPXPacketPosition& position) {
    JPXTileComponent& component = tile_.components[position.component];
    JPXResolution& resolution = component.resolutions[position.level];
    JPXPrecinct& precinct = resolution.precincts[position.precinct];
    skipSOP(component);
    // Every packet header starts on a fresh byte, and the lists of blocks and pieces describe one
    // packet only.
    bitsHeld_ = 0;
    lastByteWasFF_ = false;
    included_.clear();
    pieces_.clear();
    uint32_t present = 0;
    // A 0 here marks an empty packet: no block is visited, yet endHeader still has to run to pass
    // an end marker.
    if (!readPacketBits(1, present)) return false;
    for (size_t b = 0; present && b < resolution.bands.size(); ++b) {
        JPXBand& band = resolution.bands[b];
        JPXPrecinctBand& share = precinct.bands[b];
        for (uint32_t row = 0; row < share.down; ++row) {
            // The share's columns are a stretch of the band's raster. With 8 blocks across,
            // firstColumn 4 and firstRow 2, row 1 starts at index 28.
            JPXBlock* blocks = &band.blocks[size_t{share.firstRow + row} * band.blocksAcross + share.firstColumn];
            for (uint32_t column = 0; column < share.across; ++column) {
                if (!readBlockHeader(component, band, share, column, row, blocks[column], position.layer)) {
                    return false;
                }
            }
        }
    }
    if (!endHeader(component)) return false;
    // The bodies follow the complete header in the order the blocks were included, so no body byte
    // can be read before endHeader has found where the header stops.
    for (const Inclusion& inclusion : included_) {
        if (!readBlockData(component.coding.blockStyle, inclusion)) return false;
    }
    return true;
}

bool JPXTilePacketReader::readBlockHeader(const JPXTileComponent& component, const JPXBand& band,
                                          JPXPrecinctBand& share, uint32_t column, uint32_t row, JPXBlock& block,
                                          uint32_t layer) {
    bool included = false;
    // A block already seen spends one bit on inclusion. Before that the tag tree codes the layer
    // of its first inclusion, and the answer may only be that this layer is not reached yet.
    if (block.seen) {
        uint32_t bit = 0;
        if (!readPacketBits(1, bit)) return false;
        included = bit != 0;
    } else {
        bool known = false;
        uint32_t value = 0;
        if (!share.inclusion.decode(*this, column, row, layer, known, value)) return false;
        included = known && value <= layer;
    }
    if (!included) return true;
    if (!block.seen) {
        // Known completely, but never past the band's bit-planes.
        const uint32_t limit = static_cast<uint32_t>(std::max(band.magnitudeBits + component.roiShift, 0));
        bool known = false;
        // The zero bit-planes are sent once, at the first inclusion, and must be set before the
        // check on passes below, which depends on them.
        if (!share.zeroBitPlanes.decode(*this, column, row, limit, known, block.zeroBitPlanes) || !known) return false;
    }
    uint32_t passes = 0;
    if (!readPassCount(passes)) return false;
    if (block.passesReceived + passes > maxPasses(band, block, component.roiShift)) return false;
    // Each 1 bit raises Lblock by one and a 0 ends the run: 1 1 0 takes it from 3 to 5. The block
    // keeps the raised value for later packets.
    for (uint32_t bit = 1; bit;) {
        if (!readPacketBits(1, bit)) return false;
        if (bit && ++block.lblock > kMaxLblock) return false;
    }
    const size_t firstPiece = pieces_.size();
    if (!readPieceLengths(component.coding.blockStyle, block, passes)) return false;
    // Pieces are noted by index, because the vector holding them may move as further blocks add
    // theirs.
    included_.push_back({&block, passes, firstPiece, pieces_.size() - firstPiece});
    return true;
}

// Table B.4.
bool JPXTilePacketReader::readPassCount(uint32_t& passes) {
    // Each stage that reads all ones leads to a longer code: 1 pass, 2, 3 to 5, 6 to 36, then 37
    // to 164. The bits 1111 00100 give 10 passes.
    uint32_t bits = 0;
    if (!readPacketBits(1, bits)) return false;
    if (bits == 0) {
        passes = 1;
        return true;
    }
    if (!readPacketBits(1, bits)) return false;
    if (bits == 0) {
        passes = 2;
        return true;
    }
    if (!readPacketBits(2, bits)) return false;
    if (bits < 3) {
        passes = 3 + bits;
        return true;
    }
    if (!readPacketBits(5, bits)) return false;
    if (bits < 31) {
        passes = 6 + bits;
        return true;
    }
    if (!readPacketBits(7, bits)) return false;
    passes = 37 + bits;
    return true;
}

// One length per codeword segment the new passes reach into (B.10.7):
// Lblock bits and one more for each doubling of the passes it carries.
bool JPXTilePacketReader::readPieceLengths(uint8_t blockStyle, const JPXBlock& block, uint32_t passes) {
    const uint32_t end = block.passesReceived + passes;
    for (uint32_t pass = block.passesReceived; pass < end;) {
        // Extends the piece up to a pass that ends a segment or to the last new pass. Five passes
        // in one piece with Lblock 3 take a length of 3 + 3 − 1 = 5 bits.
        uint32_t last = pass;
        while (last + 1 < end && !JPXCodeBlockDecoder::endsSegment(blockStyle, last)) ++last;
        const uint32_t count = last - pass + 1;
        const int bits = static_cast<int>(block.lblock) + std::bit_width(count) - 1;
        uint32_t length = 0;
        if (bits > kMaxLengthBits || !readPacketBits(bits, length)) return false;
        pieces_.push_back({length, count});
        pass = last + 1;
    }
    return true;
}

bool JPXTilePacketReader::endHeader(const JPXTileComponent& component) {
    // A header whose last byte is 0xFF is followed by a stuffing byte; left unread, it would be
    // taken for the end marker or the start of the first body.
    if (lastByteWasFF_) {
        uint32_t stuffing = 0;
        if (!readHeaderByte(stuffing)) return false;
    }
    bitsHeld_ = 0;
    lastByteWasFF_ = false;
    if ((component.coding.style & kJPXCodingEPHMarkers) && lookAheadInHeader(0) == 0xFF &&
        lookAheadInHeader(1) == 0x92) {
        uint32_t marker = 0;
        if (!readHeaderByte(marker) || !readHeaderByte(marker)) return false;
    }
    return true;
}

// The block's bytes are taken from the tile-part at once, so that lengths
// that promise more than the data holds are cut to what is there. A piece
// that continues the block's last segment (one not terminated when the
// previous packet ended) joins it.
bool JPXTilePacketReader::readBlockData(uint8_t blockStyle, const Inclusion& inclusion) {
    JPXBlock& block = *inclusion.block;
    uint64_t total = 0;
    for (size_t i = 0; i < inclusion.pieceCount; ++i) total += pieces_[inclusion.firstPiece + i].length;
    // A body may not reach beyond a tile-part of known length. The loop below therefore falls
    // short only when the input itself ends.
    if (!runsToEnd_ && total > static_cast<uint64_t>(std::max<int64_t>(left_, 0))) return false;
    uint64_t available = 0;
    for (; available < total; ++available) {
        uint32_t byte = 0;
        if (!input_.readUInt8(byte)) break;
        block.data.push_back(static_cast<uint8_t>(byte));
    }
    left_ -= static_cast<int64_t>(total);
    uint32_t pass = block.passesReceived;
    // Asks whether the last pass of earlier packets closed its segment; a block without passes has
    // none to continue.
    bool segmentOpen = pass > 0 && !JPXCodeBlockDecoder::endsSegment(blockStyle, pass - 1);
    for (size_t i = 0; i < inclusion.pieceCount; ++i) {
        const Piece& piece = pieces_[inclusion.firstPiece + i];
        // The bytes at hand go to the pieces in order: pieces of 10 and 6 with 12 bytes read
        // become 10 and 2.
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(piece.length, available));
        available -= length;
        if (segmentOpen && !block.segments.empty()) {
            JPXCodewordSegment& last = block.segments.back();
            last.length = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{last.length} + length, UINT32_MAX));
            last.passCount += piece.passCount;
        } else {
            block.segments.push_back({length, piece.passCount});
        }
        pass += piece.passCount;
        segmentOpen = !JPXCodeBlockDecoder::endsSegment(blockStyle, pass - 1);
    }
    // Updated last, since the lengths and the open segment above are worked out from the pass
    // count before this packet.
    block.seen = true;
    block.passesReceived += inclusion.passCount;
    return true;
}
