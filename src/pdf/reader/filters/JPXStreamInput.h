// Big-endian reading of a JPEG 2000 file through a two-byte look-ahead:
// box headers, marker headers and the fields of marker segments.
#pragma once

#include <cstdint>

class BufStream;

// A box: its type, its whole length (0 when it runs to the end of the data)
// and the length of its contents.
struct JPXBoxHeader {
    uint32_t type = 0;
    uint64_t boxLength = 0;
    uint64_t dataLength = 0;
};

enum class JPXBoxHeaderResult { Read, End, Bad };

class JPXStreamInput {
public:
    explicit JPXStreamInput(BufStream* input) : input_(input) {}

    // Each answers false at the end of the data.
    bool readUInt8(uint32_t& value);
    bool readUInt16(uint32_t& value);
    bool readUInt32(uint32_t& value);
    // Drops `count` bytes; false when the data ends first.
    bool skip(uint64_t count);
    // The byte `index` places ahead (0 or 1) without consuming; −1 past the end.
    int lookAhead(int index) const;

    // End at the end of the data; Bad (reported) for a length that cannot
    // hold the box's own header.
    JPXBoxHeaderResult readBoxHeader(JPXBoxHeader& header);
    // The next marker: bytes before a 0xFF are dropped, as are fill 0xFF
    // bytes and 0xFF 0x00 pairs. `segmentLength` is Lxxx (it counts its own
    // two bytes) or 0 for the markers without a segment.
    bool readMarkerHeader(uint32_t& marker, uint32_t& segmentLength);

    int64_t position() const;

private:
    BufStream* input_;
};

// The fields of one marker segment or box: reads never pass its end, and
// `finish` drops what the reader did not take, so that a segment longer than
// its fields need leaves the next marker or box in place.
class JPXSegmentReader {
public:
    JPXSegmentReader(JPXStreamInput& input, uint64_t length) : input_(input), left_(length) {}
    // A marker segment of Lxxx bytes, which count the length field itself.
    static JPXSegmentReader forMarker(JPXStreamInput& input, uint32_t segmentLength) {
        return JPXSegmentReader(input, segmentLength >= 2 ? segmentLength - 2 : 0);
    }

    bool readUInt8(uint32_t& value);
    bool readUInt16(uint32_t& value);
    bool readUInt32(uint32_t& value);
    uint64_t bytesLeft() const { return left_; }
    // Drops the rest; false when the data ends first.
    bool finish();

private:
    JPXStreamInput& input_;
    uint64_t left_;
};
