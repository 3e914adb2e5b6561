/*
 * Turns the bytes of a BufStream into big-endian integers, box headers and marker headers. The
 * wider reads are built on the one-byte read, so running out of data anywhere comes back as false,
 * or as End for a box header. JPXSegmentReader wraps the same reads in a count of the bytes left
 * in a segment; once its fields are read, finish moves the input to the segment's end.
 */
#include "pdf/reader/filters/JPXStreamInput.h"

#include "pdf/reader/BufStream.h"
#include "pdf/reader/PdfErrorReporter.h"

bool JPXStreamInput::readUInt8(uint32_t& value) {
    const int c = input_->readChar();
    if (c < 0) return false;
    value = static_cast<uint32_t>(c);
    return true;
}

bool JPXStreamInput::readUInt16(uint32_t& value) {
    uint32_t high = 0;
    uint32_t low = 0;
    // The high byte comes first: 0x12 then 0x34 gives 0x1234. When the data ends between the two,
    // `value` is untouched but the first byte is already consumed.
    if (!readUInt8(high) || !readUInt8(low)) return false;
    value = (high << 8) | low;
    return true;
}

bool JPXStreamInput::readUInt32(uint32_t& value) {
    uint32_t high = 0;
    uint32_t low = 0;
    if (!readUInt16(high) || !readUInt16(low)) return false;
    value = (high << 16) | low;
    return true;
}

bool JPXStreamInput::skip(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        if (input_->readChar() < 0) return false;
    }
    return true;
}

int JPXStreamInput::lookAhead(int index) const {
    return input_->lookChar(index);
}

int64_t JPXStreamInput::position() const {
    return input_->position();
}

// A length of 2 to 7 (or an extended length below 16) cannot even hold the
// box's header: taken as given it would make the data length wrap around.
JPXBoxHeaderResult JPXStreamInput::readBoxHeader(JPXBoxHeader& header) {
    uint32_t length = 0;
    if (!readUInt32(length) || !readUInt32(header.type)) return JPXBoxHeaderResult::End;
    // A length of 1 means the real one follows the type as 64 bits, which makes the header 16
    // bytes: an extended length of 20 leaves 4 bytes of contents.
    if (length == 1) {
        uint32_t high = 0;
        uint32_t low = 0;
        if (!readUInt32(high) || !readUInt32(low)) return JPXBoxHeaderResult::End;
        if (high != 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(),
                           "JPX stream contains a box larger than 2^32 bytes");
            return JPXBoxHeaderResult::Bad;
        }
        if (low < 16) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad box length in JPX stream");
            return JPXBoxHeaderResult::Bad;
        }
        header.boxLength = low;
        header.dataLength = low - 16;
    } else if (length == 0) {
        // Both lengths are 0 for a box that runs to the end; an empty box differs by its boxLength
        // of 8.
        header.boxLength = 0;
        header.dataLength = 0;
    } else if (length < 8) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad box length in JPX stream");
        return JPXBoxHeaderResult::Bad;
    } else {
        header.boxLength = length;
        header.dataLength = length - 8;
    }
    return JPXBoxHeaderResult::Read;
}

bool JPXStreamInput::readMarkerHeader(uint32_t& marker, uint32_t& segmentLength) {
    for (;;) {
        int c;
        // The bytes 12 FF FF 00 FF 52 give marker 0x52: the pair FF 00 sends the search round
        // again.
        do {
            c = input_->readChar();
            if (c < 0) return false;
        } while (c != 0xFF);
        do {
            c = input_->readChar();
            if (c < 0) return false;
        } while (c == 0xFF);
        if (c != 0x00) {
            marker = static_cast<uint32_t>(c);
            break;
        }
    }
    // These markers stand alone, so reading a length here would swallow bytes that belong to
    // whatever follows them.
    const bool hasNoSegment =
        marker == 0x4F || marker == 0x92 || marker == 0x93 || marker == 0xD9 || (marker >= 0x30 && marker <= 0x3F);
    if (hasNoSegment) {
        segmentLength = 0;
        return true;
    }
    return readUInt16(segmentLength);
}

bool JPXSegmentReader::readUInt8(uint32_t& value) {
    // The count is checked before the input is touched, so a field that would cross the segment's
    // end consumes nothing.
    if (left_ < 1 || !input_.readUInt8(value)) return false;
    left_ -= 1;
    return true;
}

bool JPXSegmentReader::readUInt16(uint32_t& value) {
    if (left_ < 2 || !input_.readUInt16(value)) return false;
    left_ -= 2;
    return true;
}

bool JPXSegmentReader::readUInt32(uint32_t& value) {
    if (left_ < 4 || !input_.readUInt32(value)) return false;
    left_ -= 4;
    return true;
}

bool JPXSegmentReader::finish() {
    // Clearing the count first makes a second call drop nothing, even after a failed skip.
    const uint64_t count = left_;
    left_ = 0;
    return input_.skip(count);
}
