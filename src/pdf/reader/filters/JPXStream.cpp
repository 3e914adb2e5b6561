/*
 * Decodes the image in restart() and then packs its samples into bytes as they are asked for.
 * readChar() and peekChar() both go through fillOutput(), which walks components, pixels and rows
 * and appends what sampleAt() finds to a small bit buffer. Until a restart succeeds, and again
 * after closing, outputDone_ is set and the bit count is 0, so reads give -1 without looking at a
 * tile.
 */
#include "pdf/reader/filters/JPXStream.h"

#include <algorithm>
#include <utility>

#include "pdf/reader/BufStream.h"

// The base class owns the BufStream; lookAhead_ only borrows it and input_ reads through the same
// object, so all three share one position.
JPXStream::JPXStream(std::unique_ptr<Stream> source)
    : FilterStream(std::make_unique<BufStream>(std::move(source), 2)),
      lookAhead_(static_cast<BufStream*>(FilterStream::source())),
      input_(lookAhead_) {}

JPXStream::~JPXStream() = default;

void JPXStream::restart() {
    releaseImage();
    lookAhead_->restart();
    decoded_ = parseBoxes();
    if (decoded_) startOutput();
}

void JPXStream::releaseImage() {
    componentCount_ = 0;
    componentDepths_.clear();
    width_ = 0;
    height_ = 0;
    haveImageHeader_ = false;
    colour_ = ColourDescription();
    palette_ = Palette();
    componentMappings_.clear();
    channelDefinitions_.clear();
    geometry_ = JPXImageGeometry();
    haveSIZ_ = false;
    haveCOD_ = false;
    haveQCD_ = false;
    tileCoding_ = JPXTileCoding();
    componentCoding_.clear();
    mainVolumes_.clear();
    ppmSegments_.clear();
    ppmHeaders_.clear();
    ppmHeadersRead_ = 0;
    havePPM_ = false;
    tiles_.clear();
    decoded_ = false;
    outputDone_ = true;
    bitCount_ = 0;
}

void JPXStream::closeStream() {
    releaseImage();
    FilterStream::closeStream();
}

void JPXStream::startOutput() {
    outputX_ = geometry_.xOffset;
    outputY_ = geometry_.yOffset;
    outputComponent_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    outputDone_ = false;
}

// The sample of `component` at pixel (x, y). A position that falls outside
// its tile-component (offsets that do not line up, sub-sampling) takes the
// nearest sample inside.
uint32_t JPXStream::sampleAt(uint32_t component, uint32_t x, uint32_t y) const {
    const JPXImageGeometry& g = geometry_;
    const uint32_t column = std::min((x - g.xTileOffset) / g.xTileSize, g.tilesAcross - 1);
    const uint32_t row = std::min((y - g.yTileOffset) / g.yTileSize, g.tilesDown - 1);
    const JPXTileComponent& tileComponent = tiles_[size_t{row} * g.tilesAcross + column]->components[component];
    if (tileComponent.samples.empty()) return 0;
    const JPXComponentGeometry& geometry = tileComponent.geometry;
    // Rounds up to the component's own coordinates. With a separation of 2 and a component 2
    // samples wide from 0, pixel 3 gives 2, which the clamp brings back to sample 1.
    const uint64_t cx = (uint64_t{x} + geometry.xSeparation - 1) / geometry.xSeparation;
    const uint64_t cy = (uint64_t{y} + geometry.ySeparation - 1) / geometry.ySeparation;
    const uint64_t ix = std::clamp<uint64_t>(cx, tileComponent.x0, tileComponent.x1 - 1) - tileComponent.x0;
    const uint64_t iy = std::clamp<uint64_t>(cy, tileComponent.y0, tileComponent.y1 - 1) - tileComponent.y0;
    const int32_t sample = tileComponent.samples[iy * tileComponent.width() + ix];
    // Keeps the low bits alone, so a negative sample goes out in two's complement: -1 at precision
    // 8 becomes 255.
    return static_cast<uint32_t>(sample) & ((uint32_t{1} << geometry.precision) - 1);
}

// Adds samples until a byte is ready; precisions of at most 24 bits keep
// the buffer within 32 bits.
bool JPXStream::fillOutput() {
    while (bitCount_ < 8 && !outputDone_) {
        const int precision = geometry_.components[outputComponent_].precision;
        bitBuffer_ = (bitBuffer_ << precision) | sampleAt(outputComponent_, outputX_, outputY_);
        bitCount_ += precision;
        if (++outputComponent_ < geometry_.components.size()) continue;
        outputComponent_ = 0;
        if (++outputX_ < geometry_.xSize) continue;
        // Rows end on a byte boundary.
        const int padding = (8 - bitCount_ % 8) % 8;
        // Bytes leave whole, so bitCount_ % 8 still tells how far the row is from a boundary: 9
        // bits of samples get 7 of padding.
        bitBuffer_ <<= padding;
        bitCount_ += padding;
        outputX_ = geometry_.xOffset;
        if (++outputY_ == geometry_.ySize) outputDone_ = true;
    }
    // Bits left after the last sample are still handed out, although outputDone_ is set by then.
    return bitCount_ >= 8;
}

int JPXStream::readChar() {
    if (!fillOutput()) return -1;
    bitCount_ -= 8;
    // Used bits stay in the buffer above bitCount_; the mask drops them.
    return static_cast<int>((bitBuffer_ >> bitCount_) & 0xFF);
}

int JPXStream::peekChar() {
    if (!fillOutput()) return -1;
    return static_cast<int>((bitBuffer_ >> (bitCount_ - 8)) & 0xFF);
}
