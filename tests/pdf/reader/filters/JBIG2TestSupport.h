// Shared by the JBIG2 tests: fields and bit strings written into bytes,
// segment headers and page information, pictures packed as the stream
// delivers them, and a reader over bytes in memory.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "FilterTestSupport.h"
#include "pdf/reader/MemStream.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/filters/FaxCodeTables.h"
#include "pdf/reader/filters/JBIG2HuffmanTables.h"

// Rows of 0 (white) and 1 (black) pixels.
using Picture = std::vector<std::vector<uint8_t>>;

// An adaptive template pixel, relative to the pixel being coded.
struct AtPixel {
    int x;
    int y;
};

inline void appendUInt32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

inline void appendUInt16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) append(out, part);
    return out;
}

// A segment of page 1 (short header form, one-byte references to up to
// seven segments) whose header announces `dataLength` bytes of data.
inline Bytes segmentWithLength(uint32_t number, uint8_t type, const Bytes& data, uint32_t dataLength,
                               const std::vector<uint8_t>& referredTo = {}) {
    Bytes out;
    appendUInt32(out, number);
    out.push_back(type);
    out.push_back(static_cast<uint8_t>(referredTo.size() << 5));
    out.insert(out.end(), referredTo.begin(), referredTo.end());
    out.push_back(1);  // page 1
    appendUInt32(out, dataLength);
    append(out, data);
    return out;
}

inline Bytes segment(uint32_t number, uint8_t type, const Bytes& data, const std::vector<uint8_t>& referredTo = {}) {
    return segmentWithLength(number, type, data, static_cast<uint32_t>(data.size()), referredTo);
}

inline Bytes pageInfo(uint32_t width, uint32_t height, uint8_t flags = 0, uint16_t striping = 0) {
    Bytes data;
    appendUInt32(data, width);
    appendUInt32(data, height);
    appendUInt32(data, 0);
    appendUInt32(data, 0);
    data.push_back(flags);
    appendUInt16(data, striping);
    return segment(0, 48, data);
}

// What the stream delivers for a page of these rows: packed, a black pixel
// as a 0 bit.
inline Bytes pageBytes(const Picture& page) {
    const size_t bytesPerRow = (page[0].size() + 7) / 8;
    Bytes out(page.size() * bytesPerRow, 0xFF);
    for (size_t y = 0; y < page.size(); ++y) {
        for (size_t x = 0; x < page[y].size(); ++x) {
            if (page[y][x]) out[y * bytesPerRow + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        }
    }
    return out;
}

// The page after decoding: one string per row, '#' for black; no rows when
// the stream delivers less than the page.
inline std::vector<std::string> pageRows(const Bytes& stream, uint32_t width, uint32_t height) {
    const Bytes out = decodeWith("JBIG2Decode", stream);
    const uint32_t bytesPerRow = (width + 7) / 8;
    std::vector<std::string> rows;
    if (out.size() < size_t{bytesPerRow} * height) return rows;
    for (uint32_t y = 0; y < height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < width; ++x) row += (out[y * bytesPerRow + x / 8] >> (7 - x % 8)) & 1 ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

// Bits written most significant first, packed into bytes: plain values,
// fax codes, and values coded with a standard Huffman table.
class BitWriter {
public:
    void put(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) != 0);
    }
    void putBit(int bit) { bits_.push_back(bit != 0); }
    void put(const FaxCode& code) { put(code.bits, code.length); }
    // The next bits start a new byte.
    void align() {
        while (bits_.size() % 8 != 0) bits_.push_back(false);
    }
    // Codes `value` with a standard table.
    void putValue(const JBIG2HuffmanLine* table, int64_t value) {
        for (const JBIG2HuffmanLine* line = table; line->rangeLength != kJBIG2HuffmanEnd; ++line) {
            if (line->rangeLength == kJBIG2HuffmanOutOfBand) continue;
            if (line->rangeLength == kJBIG2HuffmanLowerRange) {
                if (value > line->value) continue;
                put(line->code, static_cast<int>(line->prefixLength));
                put(static_cast<uint64_t>(line->value - value), 32);
                return;
            }
            const int64_t end = line->rangeLength == 32 ? INT64_MAX : line->value + (int64_t{1} << line->rangeLength);
            if (value < line->value || value >= end) continue;
            put(line->code, static_cast<int>(line->prefixLength));
            put(static_cast<uint64_t>(value - line->value), static_cast<int>(line->rangeLength));
            return;
        }
        ADD_FAILURE() << "no line for " << value;
    }
    void putOutOfBand(const JBIG2HuffmanLine* table) {
        for (const JBIG2HuffmanLine* line = table; line->rangeLength != kJBIG2HuffmanEnd; ++line) {
            if (line->rangeLength == kJBIG2HuffmanOutOfBand)
                return put(line->code, static_cast<int>(line->prefixLength));
        }
        ADD_FAILURE() << "no out-of-band line";
    }
    // The last byte is padded with `padding` bits.
    Bytes bytes(bool padding = false) const {
        Bytes out((bits_.size() + 7) / 8, padding ? 0xFF : 0x00);
        for (size_t i = 0; i < bits_.size(); ++i) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (i % 8));
            out[i / 8] = static_cast<uint8_t>(bits_[i] ? out[i / 8] | bit : out[i / 8] & ~bit);
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

// A bit reader of the JBIG2 decoders over its own bytes.
template <class Reader>
struct ReaderOver {
    explicit ReaderOver(Bytes bytes) : stream(std::move(bytes), PdfObjectValue()) {
        stream.restart();
        reader.attachSource(&stream);
    }
    MemStream stream;
    Reader reader;
};
