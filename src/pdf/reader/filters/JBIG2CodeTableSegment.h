// Code table segments: Huffman tables that a JBIG2 file defines for its
// Huffman-coded symbol dictionaries and text regions, in place of the
// standard tables.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/reader/filters/JBIG2HuffmanReader.h"
#include "pdf/reader/filters/JBIG2Segment.h"

class JBIG2CodeTable : public JBIG2Segment {
public:
    // `lines` end with the end-of-table line and carry their codes.
    JBIG2CodeTable(uint32_t segmentNumber, std::vector<JBIG2HuffmanLine> lines)
        : JBIG2Segment(segmentNumber), lines_(std::move(lines)) {}

    JBIG2SegmentKind kind() const override { return JBIG2SegmentKind::CodeTable; }

    // For JBIG2HuffmanReader::decodeValue.
    const JBIG2HuffmanLine* table() const { return lines_.data(); }
    const std::vector<JBIG2HuffmanLine>& lines() const { return lines_; }

private:
    std::vector<JBIG2HuffmanLine> lines_;
};

// Reads the data of code table segment `segmentNumber`, `dataLength` bytes
// at the reader's source, and builds its table. Null, after a report at the
// source's position, when the data ends before the table does or describes
// a table that cannot be decoded (a prefix or range length above 32, or a
// lowest value without a value below it). No line is read from beyond the
// segment's data.
std::unique_ptr<JBIG2CodeTable> decodeCodeTableSegment(uint32_t segmentNumber, uint32_t dataLength,
                                                       JBIG2HuffmanReader& reader);
