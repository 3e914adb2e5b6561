// The segments a JBIG2 stream keeps while it decodes a page: bitmaps (the
// page itself, intermediate regions, symbols and patterns), symbol and
// pattern dictionaries, and code tables (JBIG2CodeTableSegment.h). Later
// segments refer to earlier ones by number.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/reader/filters/MQArithmeticDecoder.h"

enum class JBIG2SegmentKind {
    Bitmap = 0,
    SymbolDict = 1,
    PatternDict = 2,
    CodeTable = 3,
};

class JBIG2Segment {
public:
    explicit JBIG2Segment(uint32_t segmentNumber) : segmentNumber_(segmentNumber) {}
    virtual ~JBIG2Segment() = default;
    JBIG2Segment(const JBIG2Segment&) = delete;
    JBIG2Segment& operator=(const JBIG2Segment&) = delete;

    virtual JBIG2SegmentKind kind() const = 0;

    uint32_t segmentNumber() const { return segmentNumber_; }
    void setSegmentNumber(uint32_t segmentNumber) { segmentNumber_ = segmentNumber; }

private:
    uint32_t segmentNumber_;
};

// How a region's pixels meet the pixels under them.
enum JBIG2CombinationOperator {
    kJBIG2CombineOr = 0,
    kJBIG2CombineAnd = 1,
    kJBIG2CombineXor = 2,
    kJBIG2CombineXnor = 3,
    kJBIG2CombineReplace = 4,
};

// A bi-level image: rows top to bottom, each (width + 7) / 8 bytes with the
// leftmost pixel in the highest bit; a set bit is black. One byte that is
// always 0 follows the last row, so that code reading a row a byte ahead
// never leaves the data.
class JBIG2Bitmap : public JBIG2Segment {
public:
    // The most pixels a bitmap may have: sizes come from the file.
    static constexpr int64_t kMaxPixels = int64_t{1} << 28;

    // Whether a bitmap of that size may be made: both sides at least 1 and
    // at most kMaxPixels pixels.
    static bool isAllowedSize(int64_t width, int64_t height);

    // Throws GMemException, before allocating anything, for a size that is
    // not allowed. The pixels start white.
    JBIG2Bitmap(uint32_t segmentNumber, int32_t width, int32_t height);

    JBIG2SegmentKind kind() const override { return JBIG2SegmentKind::Bitmap; }

    // Same number, size and pixels.
    std::unique_ptr<JBIG2Bitmap> copy() const;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t bytesPerRow() const { return bytesPerRow_; }
    // height × bytesPerRow bytes, then the zero byte.
    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }
    uint8_t* row(int32_t y) { return data_.data() + int64_t{y} * bytesPerRow_; }
    const uint8_t* row(int32_t y) const { return data_.data() + int64_t{y} * bytesPerRow_; }

    // Every byte of every row (padding bits included) white for 0, black
    // for 1.
    void clear(int pixel);

    // 0 for a pixel outside the bitmap.
    int getPixel(int64_t x, int64_t y) const;
    // Pixels outside the bitmap are left alone.
    void setPixel(int64_t x, int64_t y);
    void clearPixel(int64_t x, int64_t y);

    // Combines `source` placed with its top left corner at (x, y) into the
    // pixels under it, clipped to this bitmap, with a JBIG2CombinationOperator;
    // any other operator changes nothing. Bits past the width are never
    // touched.
    void combineAt(const JBIG2Bitmap& source, int32_t x, int32_t y, int combinationOperator);

    // Adds rows at the bottom, up to `height`, all white for pixel 0, all
    // black for 1. Heights not above the current one, and heights whose
    // bitmap would not be allowed, change nothing.
    void growToHeight(int32_t height, int pixel);

    // A new bitmap (segment number 0) of width × height whose pixel (i, j)
    // is this bitmap's (x + i, y + j), white where that lies outside.
    std::unique_ptr<JBIG2Bitmap> extractRegion(int32_t x, int32_t y, int32_t width, int32_t height) const;

private:
    void combineRows(const JBIG2Bitmap& source, int64_t x, int64_t y, int combinationOperator);

    int32_t width_;
    int32_t height_;
    int32_t bytesPerRow_;
    std::vector<uint8_t> data_;
};

// The symbols of a symbol dictionary segment, and the arithmetic contexts it
// leaves for a later dictionary that asks to reuse them.
class JBIG2SymbolDict : public JBIG2Segment {
public:
    // Throws GMemException for a count the reader cannot hold.
    JBIG2SymbolDict(uint32_t segmentNumber, uint32_t symbolCount);

    JBIG2SegmentKind kind() const override { return JBIG2SegmentKind::SymbolDict; }

    uint32_t symbolCount() const { return static_cast<uint32_t>(symbols_.size()); }
    // Null until set; `index` is below the count.
    JBIG2Bitmap* symbol(uint32_t index) const { return symbols_[index].get(); }
    void setSymbol(uint32_t index, std::unique_ptr<JBIG2Bitmap> bitmap) { symbols_[index] = std::move(bitmap); }

    // The retained generic-region and refinement-region contexts, or null.
    MQContextStates* genericRegionStates() const { return genericRegionStates_.get(); }
    MQContextStates* refinementRegionStates() const { return refinementRegionStates_.get(); }
    void setGenericRegionStates(std::unique_ptr<MQContextStates> states) { genericRegionStates_ = std::move(states); }
    void setRefinementRegionStates(std::unique_ptr<MQContextStates> states) {
        refinementRegionStates_ = std::move(states);
    }

private:
    std::vector<std::unique_ptr<JBIG2Bitmap>> symbols_;
    std::unique_ptr<MQContextStates> genericRegionStates_;
    std::unique_ptr<MQContextStates> refinementRegionStates_;
};

// The patterns of a pattern dictionary segment, for halftone regions.
class JBIG2PatternDict : public JBIG2Segment {
public:
    // Throws GMemException for a count the reader cannot hold.
    JBIG2PatternDict(uint32_t segmentNumber, uint32_t patternCount);

    JBIG2SegmentKind kind() const override { return JBIG2SegmentKind::PatternDict; }

    uint32_t patternCount() const { return static_cast<uint32_t>(patterns_.size()); }
    // Null until set; `index` is below the count.
    JBIG2Bitmap* pattern(uint32_t index) const { return patterns_[index].get(); }
    void setPattern(uint32_t index, std::unique_ptr<JBIG2Bitmap> bitmap) { patterns_[index] = std::move(bitmap); }

private:
    std::vector<std::unique_ptr<JBIG2Bitmap>> patterns_;
};
