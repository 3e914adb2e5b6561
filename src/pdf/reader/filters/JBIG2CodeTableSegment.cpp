/*
 * Decodes a JBIG2 code table segment into Huffman lines with their codes. The flags set the widths
 * of the length fields, the lines then cover the values from low up to high, and lines for the
 * values below and above follow. Every field is first checked against the segment's length, and
 * buildTable assigns the codes at the end.
 */
#include "pdf/reader/filters/JBIG2CodeTableSegment.h"

#include <limits>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

namespace {

// Reads the fields of one table. A field that does not lie wholly within
// the segment's data is not read: the bytes after it belong to the next
// segment.
class CodeTableFieldReader {
public:
    CodeTableFieldReader(JBIG2HuffmanReader& reader, uint32_t dataLength)
        : reader_(reader), start_(reader.bytesConsumed()), dataLength_(dataLength) {}

    bool read(int bits, uint32_t& value) {
        const int64_t bytesLeft = int64_t{dataLength_} - (reader_.bytesConsumed() - start_);
        // Bits of a byte already consumed still belong to the segment, so they count too. With one
        // byte left, a 5-bit field leaves 3 buffered bits, and a 4-bit field after it is refused.
        if (bits > reader_.bufferedBits() + bytesLeft * 8) return false;
        value = reader_.readBits(bits);
        return !reader_.readPastEnd();
    }

    // A prefix or range length, which must fit the 32 bits codes and
    // offsets are read into.
    bool readLength(int bits, uint32_t& length, bool& tooLong) {
        if (!read(bits, length)) return false;
        // The flag stays set once raised and is kept apart from the result, so the caller can tell
        // a bad length from missing data.
        tooLong = tooLong || length > kJBIG2HuffmanMaxBits;
        return true;
    }

private:
    JBIG2HuffmanReader& reader_;
    uint32_t start_;
    uint32_t dataLength_;
};

std::unique_ptr<JBIG2CodeTable> reportUnexpectedEnd(Stream* source) {
    reportPdfError(PdfErrorCategory::SyntaxError, source->position(), "Unexpected EOF in JBIG2 stream");
    return nullptr;
}

}  // namespace

std::unique_ptr<JBIG2CodeTable> decodeCodeTableSegment(uint32_t segmentNumber, uint32_t dataLength,
                                                       JBIG2HuffmanReader& reader) {
    Stream* source = reader.source();
    reader.resetBits();
    CodeTableFieldReader fields(reader, dataLength);
    uint32_t flags, lowField, highField;
    if (!fields.read(8, flags) || !fields.read(32, lowField) || !fields.read(32, highField)) {
        return reportUnexpectedEnd(source);
    }
    // Flags 0x35 mean an out-of-band line, prefix lengths of 3 bits and range lengths of 4 bits.
    const bool hasOutOfBand = flags & 1;
    const int prefixBits = static_cast<int>((flags >> 1) & 7) + 1;
    const int rangeBits = static_cast<int>((flags >> 4) & 7) + 1;
    const auto low = static_cast<int32_t>(lowField);
    const auto high = static_cast<int32_t>(highField);

    // Range lows are summed in 64 bits: a 32-bit sum could wrap below
    // `high` and never end.
    std::vector<JBIG2HuffmanLine> lines;
    lines.reserve(8);
    bool tooLong = false;
    for (int64_t rangeLow = low; rangeLow < high;) {
        uint32_t prefixLength, rangeLength;
        if (!fields.readLength(prefixBits, prefixLength, tooLong) ||
            !fields.readLength(rangeBits, rangeLength, tooLong)) {
            return reportUnexpectedEnd(source);
        }
        // Must come before the shift below, which a length of 64 or more would make undefined.
        if (tooLong) break;
        lines.push_back({static_cast<int32_t>(rangeLow), prefixLength, rangeLength, 0});
        // With low 0, high 20 and range lengths of 4, lines start at 0 and 16 and the loop ends at
        // 32. Each turn moves on by at least 1.
        rangeLow += int64_t{1} << rangeLength;
    }
    uint32_t lowerPrefixLength = 0, upperPrefixLength = 0, outOfBandPrefixLength = 0;
    if (!tooLong && (!fields.readLength(prefixBits, lowerPrefixLength, tooLong) ||
                     !fields.readLength(prefixBits, upperPrefixLength, tooLong) ||
                     (hasOutOfBand && !fields.readLength(prefixBits, outOfBandPrefixLength, tooLong)))) {
        return reportUnexpectedEnd(source);
    }
    // The lower range starts at low - 1, which would overflow for the smallest 32-bit value.
    if (tooLong || low == std::numeric_limits<int32_t>::min()) {
        reportPdfError(PdfErrorCategory::SyntaxError, source->position(), "Bad code table in JBIG2 stream");
        return nullptr;
    }
    // The order of these lines matters: among equal prefix lengths, buildTable gives out codes in
    // the order of the list.
    lines.push_back({low - 1, lowerPrefixLength, kJBIG2HuffmanLowerRange, 0});
    lines.push_back({high, upperPrefixLength, 32, 0});
    if (hasOutOfBand) lines.push_back({0, outOfBandPrefixLength, kJBIG2HuffmanOutOfBand, 0});
    lines.push_back({0, 0, kJBIG2HuffmanEnd, 0});
    JBIG2HuffmanReader::buildTable(lines);
    return std::make_unique<JBIG2CodeTable>(segmentNumber, std::move(lines));
}
