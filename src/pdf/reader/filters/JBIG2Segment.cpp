/*
 * Stores bi-level images as packed rows and combines one into another eight pixels at a time.
 * Combining clips the source to the destination, then for each destination byte gathers the source
 * bits that line up with it, applies the operator and writes back just the bits inside the clip.
 * Extracting a region is the same combination into a fresh white bitmap. A bitmap's size is
 * checked before its pixels are allocated, and its data keeps one zero byte after the last row
 * through clearing and growing.
 */
#include "pdf/reader/filters/JBIG2Segment.h"

#include <algorithm>
#include <cstring>

#include "pdf/reader/PdfMemory.h"

namespace {

// Arrays of segment pointers are bounded as the reader's checked
// allocation bounds every block.
void checkPointerCount(uint32_t count) {
    if (count >= INT32_MAX / sizeof(void*)) throw GMemException();
}

uint8_t combineByte(uint8_t destination, uint8_t source, int combinationOperator) {
    switch (combinationOperator) {
        case kJBIG2CombineOr:
            return destination | source;
        case kJBIG2CombineAnd:
            return destination & source;
        case kJBIG2CombineXor:
            return destination ^ source;
        case kJBIG2CombineXnor:
            return static_cast<uint8_t>(~(destination ^ source));
        default:
            return source;
    }
}

// The 8 source pixels that start at bit `offset` of a row of `rowBytes`
// bytes; `offset` may be down to −7, and pixels outside the row read as 0.
uint8_t sourceBitsAt(const uint8_t* row, int64_t rowBytes, int64_t offset) {
    auto byteAt = [&](int64_t index) -> unsigned { return index < rowBytes ? row[index] : 0u; };
    // A negative offset means the row starts inside this byte: at -3 the first source pixel lands
    // on the fourth bit, after three zeros.
    if (offset < 0) return static_cast<uint8_t>(byteAt(0) >> -offset);
    const int64_t index = offset >> 3;
    const int shift = static_cast<int>(offset & 7);
    if (shift == 0) return static_cast<uint8_t>(byteAt(index));
    return static_cast<uint8_t>((byteAt(index) << shift) | (byteAt(index + 1) >> (8 - shift)));
}

}  // namespace

bool JBIG2Bitmap::isAllowedSize(int64_t width, int64_t height) {
    // Dividing instead of multiplying keeps the test free of overflow: for width 3 the height may
    // be up to 89478485. The division runs after width >= 1 has held, so the divisor is not zero.
    return width >= 1 && height >= 1 && width <= kMaxPixels && height <= kMaxPixels / width;
}

JBIG2Bitmap::JBIG2Bitmap(uint32_t segmentNumber, int32_t width, int32_t height)
    : JBIG2Segment(segmentNumber),
      width_(width),
      height_(height),
      bytesPerRow_(static_cast<int32_t>((int64_t{width} + 7) / 8)) {
    if (!isAllowedSize(width, height)) throw GMemException();
    data_.resize(static_cast<size_t>(int64_t{height} * bytesPerRow_) + 1, 0);
}

std::unique_ptr<JBIG2Bitmap> JBIG2Bitmap::copy() const {
    auto result = std::make_unique<JBIG2Bitmap>(segmentNumber(), width_, height_);
    result->data_ = data_;
    return result;
}

void JBIG2Bitmap::clear(int pixel) {
    std::fill(data_.begin(), data_.end() - 1, pixel ? 0xFF : 0x00);
}

int JBIG2Bitmap::getPixel(int64_t x, int64_t y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
    return (data_[y * bytesPerRow_ + (x >> 3)] >> (7 - (x & 7))) & 1;
}

void JBIG2Bitmap::setPixel(int64_t x, int64_t y) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    data_[y * bytesPerRow_ + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

void JBIG2Bitmap::clearPixel(int64_t x, int64_t y) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
    data_[y * bytesPerRow_ + (x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

void JBIG2Bitmap::combineAt(const JBIG2Bitmap& source, int32_t x, int32_t y, int combinationOperator) {
    combineRows(source, x, y, combinationOperator);
}

void JBIG2Bitmap::combineRows(const JBIG2Bitmap& source, int64_t x, int64_t y, int combinationOperator) {
    if (combinationOperator < kJBIG2CombineOr || combinationOperator > kJBIG2CombineReplace) return;
    // Rows are counted in the source, columns in the destination: with y = -2 the first two source
    // rows fall above this bitmap and are skipped.
    const int64_t firstRow = std::max<int64_t>(0, -y);
    const int64_t endRow = std::min<int64_t>(source.height_, height_ - y);
    const int64_t firstColumn = std::max<int64_t>(x, 0);
    const int64_t endColumn = std::min<int64_t>(x + source.width_, width_);
    if (firstRow >= endRow || firstColumn >= endColumn) return;
    const int64_t firstByte = firstColumn >> 3;
    const int64_t lastByte = (endColumn - 1) >> 3;
    for (int64_t sourceY = firstRow; sourceY < endRow; ++sourceY) {
        const uint8_t* sourceRow = source.data_.data() + sourceY * source.bytesPerRow_;
        uint8_t* destinationRow = data_.data() + (y + sourceY) * bytesPerRow_;
        for (int64_t byte = firstByte; byte <= lastByte; ++byte) {
            const int64_t byteStart = byte * 8;
            const int lead = static_cast<int>(std::max<int64_t>(firstColumn - byteStart, 0));
            const int trail = static_cast<int>(std::max<int64_t>(byteStart + 8 - endColumn, 0));
            // The mask keeps the pixels inside the clip: for columns 3 to 13, byte 0 gets 0x1F
            // (lead 3) and byte 1 gets 0xFC (trail 2). Neighbouring pixels and padding bits keep
            // their values.
            const uint8_t mask = static_cast<uint8_t>((0xFF >> lead) & (0xFF << trail));
            const uint8_t bits = sourceBitsAt(sourceRow, source.bytesPerRow_, byteStart - x);
            uint8_t& destination = destinationRow[byte];
            const uint8_t combined = combineByte(destination, bits, combinationOperator);
            destination = static_cast<uint8_t>((destination & ~mask) | (combined & mask));
        }
    }
}

void JBIG2Bitmap::growToHeight(int32_t height, int pixel) {
    if (height <= height_ || !isAllowedSize(width_, height)) return;
    // The zero byte comes off first and goes back last; left in place it would become the first
    // byte of the new rows, eight white pixels in a black fill. Pointers from data() or row() may
    // be invalid afterwards.
    data_.pop_back();
    data_.resize(static_cast<size_t>(int64_t{height} * bytesPerRow_), pixel ? 0xFF : 0x00);
    data_.push_back(0);
    height_ = height;
}

std::unique_ptr<JBIG2Bitmap> JBIG2Bitmap::extractRegion(int32_t x, int32_t y, int32_t width, int32_t height) const {
    auto region = std::make_unique<JBIG2Bitmap>(0, width, height);
    // Widening before the negation keeps it defined for the lowest int32_t, whose opposite does
    // not fit 32 bits.
    region->combineRows(*this, -int64_t{x}, -int64_t{y}, kJBIG2CombineReplace);
    return region;
}

JBIG2SymbolDict::JBIG2SymbolDict(uint32_t segmentNumber, uint32_t symbolCount) : JBIG2Segment(segmentNumber) {
    checkPointerCount(symbolCount);
    symbols_.resize(symbolCount);
}

JBIG2PatternDict::JBIG2PatternDict(uint32_t segmentNumber, uint32_t patternCount) : JBIG2Segment(segmentNumber) {
    checkPointerCount(patternCount);
    patterns_.resize(patternCount);
}
