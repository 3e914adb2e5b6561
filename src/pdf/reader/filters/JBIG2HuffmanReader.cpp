/*
 * Reads bits, highest first, from a byte source and decodes JBIG2 Huffman values with them. The
 * tables come from buildTable, which sorts the lines and assigns their codes; decodeValue depends
 * on that order and on the end line. Reading beyond the source raises a flag instead of stopping.
 */
#include "pdf/reader/filters/JBIG2HuffmanReader.h"

#include <algorithm>

#include "pdf/reader/Stream.h"

void JBIG2HuffmanReader::attachSource(Stream* source) {
    source_ = source;
    bitsLeft_ = 0;
    readPastEnd_ = false;
}

uint32_t JBIG2HuffmanReader::nextByte() {
    const int c = source_->readChar();
    // Bytes beyond the end are counted too and read as 0xFF; readPastEnd_ tells them from real
    // data.
    ++bytesConsumed_;
    if (c < 0) {
        readPastEnd_ = true;
        return 0xFF;
    }
    return static_cast<uint32_t>(c);
}

uint32_t JBIG2HuffmanReader::readBit() {
    if (bitsLeft_ == 0) {
        buffer_ = nextByte();
        bitsLeft_ = 8;
    }
    --bitsLeft_;
    return (buffer_ >> bitsLeft_) & 1;
}

uint32_t JBIG2HuffmanReader::readBits(int count) {
    // 64 bits hold the 32 asked for plus what is left of the current byte.
    uint64_t value = 0;
    int wanted = count;
    if (bitsLeft_ > 0) {
        const int taken = std::min(bitsLeft_, wanted);
        bitsLeft_ -= taken;
        // The mask removes bits of the buffered byte that were taken earlier. With 3 bits left and
        // 13 wanted, this takes 3, the loop takes 8, and the last step takes 2 and keeps 6.
        value = (buffer_ >> bitsLeft_) & ((1u << taken) - 1);
        wanted -= taken;
    }
    while (wanted >= 8) {
        value = (value << 8) | nextByte();
        wanted -= 8;
    }
    if (wanted > 0) {
        buffer_ = nextByte();
        bitsLeft_ = 8 - wanted;
        value = (value << wanted) | (buffer_ >> bitsLeft_);
    }
    return static_cast<uint32_t>(value);
}

bool JBIG2HuffmanReader::decodeValue(const JBIG2HuffmanLine* table, int64_t& value) {
    uint32_t bits = 0;
    uint32_t bitsRead = 0;
    for (const JBIG2HuffmanLine* line = table; line->rangeLength != kJBIG2HuffmanEnd; ++line) {
        if (line->prefixLength == 0) continue;
        // The prefix only ever grows, so lines must come in order of prefix length. With codes 0,
        // 10 and 110, the input 10 fails against the first line after one bit and matches the
        // second after two.
        while (bitsRead < line->prefixLength) {
            bits = (bits << 1) | readBit();
            ++bitsRead;
        }
        if (bits != line->code) continue;
        switch (line->rangeLength) {
            case 0:
                value = line->value;
                return true;
            case kJBIG2HuffmanOutOfBand:
                // Out-of-band gives the same false as a prefix that matches no line; value is left
                // unchanged in both cases.
                return false;
            case kJBIG2HuffmanLowerRange:
                // The lower range counts downwards from its start: line value -1 and offset 4 give
                // -5. Sums are in 64 bits because a 32-bit offset can leave the 32-bit range.
                value = int64_t{line->value} - int64_t{readBits(32)};
                return true;
            default:
                value = int64_t{line->value} + int64_t{readBits(static_cast<int>(line->rangeLength))};
                return true;
        }
    }
    return false;
}

void JBIG2HuffmanReader::buildTable(std::vector<JBIG2HuffmanLine>& lines) {
    const auto end = std::find_if(lines.begin(), lines.end(),
                                  [](const JBIG2HuffmanLine& line) { return line.rangeLength == kJBIG2HuffmanEnd; });
    // The end line is copied before the erase, which removes it together with the unused lines and
    // whatever follows it. It goes back on last, without a code.
    const JBIG2HuffmanLine endLine = end != lines.end() ? *end : JBIG2HuffmanLine{0, 0, kJBIG2HuffmanEnd, 0};
    lines.erase(std::remove_if(lines.begin(), end, [](const JBIG2HuffmanLine& line) { return line.prefixLength == 0; }),
                lines.end());
    // The sort must be stable, since lines of equal prefix length get consecutive codes in their
    // original order. Prefix lengths 1, 2, 3, 3 give the codes 0, 10, 110 and 111.
    std::stable_sort(lines.begin(), lines.end(), [](const JBIG2HuffmanLine& a, const JBIG2HuffmanLine& b) {
        return a.prefixLength < b.prefixLength;
    });
    if (!lines.empty()) {
        lines[0].code = 0;
        for (size_t i = 1; i < lines.size(); ++i) {
            const uint32_t shift = lines[i].prefixLength - lines[i - 1].prefixLength;
            // A shift of 32 or more leaves no bits of the previous code.
            lines[i].code = shift >= 32 ? 0 : (lines[i - 1].code + 1) << shift;
        }
    }
    lines.push_back(endLine);
}
