#include "JPXTilePacketReader.h"

#include <algorithm>
#include <bit>

#include "JPXStreamInput.h"
#include "MemStream.h"
#include "PdfErrorReporter.h"
#include "PdfObjectValue.h"

namespace {

// A coefficient has 32 bits: no block codes more bit-planes.
constexpr int kMaxBitPlanes = 31;
// Segment lengths beyond this do not fit the decoders' signed counts.
constexpr int kMaxLengthBits = 31;
constexpr int kMaxLblock = 32;

bool layerMajor(uint8_t order) {
    return order == static_cast<uint8_t>(JPXProgressionOrder::LRCP) ||
           order == static_cast<uint8_t>(JPXProgressionOrder::RLCP) ||
           order == static_cast<uint8_t>(JPXProgressionOrder::RPCL);
}

// Most passes a block may receive: the cleanup pass of its first coded
// bit-plane and three for each further one.
uint32_t maxPasses(const JPXBand& band, const JPXBlock& block) {
    const int planes = std::min(band.magnitudeBits - static_cast<int>(block.zeroBitPlanes), kMaxBitPlanes);
    return planes <= 0 ? 0 : static_cast<uint32_t>(3 * planes - 2);
}

}  // namespace

JPXTilePacketReader::JPXTilePacketReader(JPXStreamInput& input, JPXTileState& tile, int64_t length, bool runsToEnd)
    : input_(input), tile_(tile), left_(length), runsToEnd_(runsToEnd) {}

bool JPXTilePacketReader::atEndOfTilePart() const {
    if (!runsToEnd_) return left_ <= 0;
    // A tile-part without a length ends at EOC or with the data.
    return input_.lookAhead(0) < 0 || (input_.lookAhead(0) == 0xFF && input_.lookAhead(1) == 0xD9);
}

bool JPXTilePacketReader::readPackets() {
    while (!atEndOfTilePart()) {
        if (tile_.complete || !settlePosition()) {
            // Bytes after the tile's last packet carry nothing.
            tile_.complete = true;
            if (runsToEnd_) return true;
            const bool skipped = input_.skip(static_cast<uint64_t>(left_));
            left_ = 0;
            return skipped;
        }
        if (!readPacket()) {
            reportPdfError(PdfErrorCategory::SyntaxError, input_.position(), "Error in JPX stream");
            return false;
        }
        advancePosition();
    }
    return true;
}

bool JPXTilePacketReader::readByte(uint32_t& byte) {
    if (!runsToEnd_ && left_ <= 0) return false;
    if (!input_.readUInt8(byte)) return false;
    --left_;
    return true;
}

bool JPXTilePacketReader::readPacketBits(int count, uint32_t& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (bitsHeld_ == 0) {
            if (!readByte(bitBuffer_)) return false;
            bitsHeld_ = lastByteWasFF_ ? 7 : 8;
            lastByteWasFF_ = bitBuffer_ == 0xFF;
        }
        --bitsHeld_;
        value = (value << 1) | ((bitBuffer_ >> bitsHeld_) & 1);
    }
    return true;
}

bool JPXTilePacketReader::readPacket() {
    const JPXProgressionPosition& position = tile_.position;
    JPXTileComponent& component = tile_.components[position.component];
    JPXResolution& resolution = component.resolutions[position.level];
    bitsHeld_ = 0;
    lastByteWasFF_ = false;
    if ((component.coding.style & kJPXCodingSOPMarkers) && (runsToEnd_ || left_ >= 6) && input_.lookAhead(0) == 0xFF &&
        input_.lookAhead(1) == 0x91) {
        if (!input_.skip(6)) return false;
        left_ -= 6;
    }
    uint32_t present = 0;
    if (!readPacketBits(1, present)) return false;
    for (JPXBand& band : resolution.precinct.bands) {
        for (JPXBlock& block : band.blocks) {
            block.included = false;
            block.passCount = 0;
            if (present && !block.empty() && !readBlockHeader(component, band, block, position.layer)) return false;
        }
    }
    if (!endHeader(component)) return false;
    for (JPXBand& band : resolution.precinct.bands) {
        for (JPXBlock& block : band.blocks) {
            if (block.included && !readBlockData(component, band, block)) return false;
        }
    }
    return true;
}

bool JPXTilePacketReader::readBlockHeader(const JPXTileComponent& component, JPXBand& band, JPXBlock& block,
                                          uint32_t layer) {
    const size_t index = static_cast<size_t>(&block - band.blocks.data());
    const uint32_t column = static_cast<uint32_t>(index % band.blocksAcross);
    const uint32_t row = static_cast<uint32_t>(index / band.blocksAcross);
    if (block.seen) {
        uint32_t bit = 0;
        if (!readPacketBits(1, bit)) return false;
        block.included = bit != 0;
    } else {
        bool known = false;
        uint32_t value = 0;
        if (!band.inclusion.decode(*this, column, row, layer, known, value)) return false;
        block.included = known && value <= layer;
    }
    if (!block.included) return true;
    if (!block.seen) {
        // Known completely, but never past the band's bit-planes.
        const uint32_t limit = static_cast<uint32_t>(std::max(band.magnitudeBits, 0));
        bool known = false;
        if (!band.zeroBitPlanes.decode(*this, column, row, limit, known, block.zeroBitPlanes) || !known) return false;
    }
    if (!readPassCount(block.passCount)) return false;
    if (block.passesReceived + block.passCount > maxPasses(band, block)) return false;
    for (uint32_t bit = 1; bit;) {
        if (!readPacketBits(1, bit)) return false;
        if (bit && ++block.lblock > kMaxLblock) return false;
    }
    return readSegmentLengths(component, block);
}

// Table B.4.
bool JPXTilePacketReader::readPassCount(uint32_t& passes) {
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

bool JPXTilePacketReader::readSegmentLengths(const JPXTileComponent& component, JPXBlock& block) {
    const bool eachPass = (component.coding.blockStyle & kJPXStyleTerminateEachPass) != 0;
    const uint32_t segments = eachPass ? block.passCount : 1;
    const int bits = static_cast<int>(block.lblock) + (eachPass ? 0 : std::bit_width(block.passCount) - 1);
    if (bits > kMaxLengthBits) return false;
    block.segmentLengths.assign(segments, 0);
    for (uint32_t& length : block.segmentLengths) {
        if (!readPacketBits(bits, length)) return false;
    }
    return true;
}

bool JPXTilePacketReader::endHeader(const JPXTileComponent& component) {
    if (lastByteWasFF_) {
        uint32_t stuffing = 0;
        if (!readByte(stuffing)) return false;
    }
    bitsHeld_ = 0;
    lastByteWasFF_ = false;
    if ((component.coding.style & kJPXCodingEPHMarkers) && input_.lookAhead(0) == 0xFF && input_.lookAhead(1) == 0x92) {
        if (!input_.skip(2)) return false;
        left_ -= 2;
    }
    return true;
}

// The block's bytes are taken from the tile-part first, so that lengths
// that promise more than the data holds are cut to what is there: the
// decoder never waits on bytes that do not exist.
bool JPXTilePacketReader::readBlockData(JPXTileComponent& component, JPXBand& band, JPXBlock& block) {
    uint64_t total = 0;
    for (uint32_t length : block.segmentLengths) total += length;
    if (!runsToEnd_ && total > static_cast<uint64_t>(std::max<int64_t>(left_, 0))) return false;
    std::vector<uint8_t> bytes;
    for (uint64_t i = 0; i < total; ++i) {
        uint32_t byte = 0;
        if (!input_.readUInt8(byte)) break;
        bytes.push_back(static_cast<uint8_t>(byte));
    }
    uint64_t available = bytes.size();
    for (uint32_t& length : block.segmentLengths) {
        length = static_cast<uint32_t>(std::min<uint64_t>(length, available));
        available -= length;
    }
    left_ -= static_cast<int64_t>(total);
    if (!block.decoder) {
        block.decoder = std::make_unique<JPXCodeBlockDecoder>(block.width(), block.height(), band.orientation,
                                                              component.coding.blockStyle);
    }
    MemStream data(std::move(bytes), PdfObjectValue());
    block.decoder->decodePasses(&data, static_cast<int>(block.passCount), block.segmentLengths,
                                component.samples.data() + block.coefficientOffset, component.width());
    block.seen = true;
    block.passesReceived += block.passCount;
    return true;
}

bool JPXTilePacketReader::settlePosition() {
    JPXProgressionPosition& p = tile_.position;
    const uint32_t levelCount = static_cast<uint32_t>(tile_.componentsAtLevel.size());
    const uint32_t componentCount = static_cast<uint32_t>(tile_.levelsOfComponent.size());
    if (layerMajor(tile_.coding.progressionOrder)) {
        while (p.level < levelCount && p.listIndex >= tile_.componentsAtLevel[p.level].size()) {
            if (tile_.coding.progressionOrder == static_cast<uint8_t>(JPXProgressionOrder::LRCP)) {
                // Level wraps into the next layer.
                p.listIndex = 0;
                if (++p.level == levelCount) {
                    p.level = 0;
                    if (++p.layer == tile_.coding.layers) return false;
                }
            } else {
                p.listIndex = 0;
                ++p.level;
                if (p.level == levelCount) return false;
            }
        }
        if (p.level >= levelCount) return false;
        p.component = tile_.componentsAtLevel[p.level][p.listIndex];
        return true;
    }
    while (p.component < componentCount && p.listIndex >= tile_.levelsOfComponent[p.component].size()) {
        p.listIndex = 0;
        ++p.component;
    }
    if (p.component >= componentCount) return false;
    p.level = tile_.levelsOfComponent[p.component][p.listIndex];
    return true;
}

// Moves past the packet just read; settlePosition skips what has none.
void JPXTilePacketReader::advancePosition() {
    JPXProgressionPosition& p = tile_.position;
    const uint32_t layers = tile_.coding.layers;
    switch (static_cast<JPXProgressionOrder>(tile_.coding.progressionOrder)) {
        case JPXProgressionOrder::LRCP:
            // Component, then level (in settlePosition), then layer.
            ++p.listIndex;
            break;
        case JPXProgressionOrder::RLCP:
            if (++p.listIndex < tile_.componentsAtLevel[p.level].size()) break;
            p.listIndex = 0;
            if (++p.layer < layers) break;
            p.layer = 0;
            p.listIndex = static_cast<uint32_t>(tile_.componentsAtLevel[p.level].size());
            break;
        case JPXProgressionOrder::RPCL:
        case JPXProgressionOrder::PCRL:
        case JPXProgressionOrder::CPRL:
            if (++p.layer < layers) break;
            p.layer = 0;
            ++p.listIndex;
            break;
    }
}
