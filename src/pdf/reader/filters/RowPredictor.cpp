/*
 * Undoes row prediction on the bytes a decoder delivers through getRawChar, holding one decoded
 * row from which the read methods serve. When the row is used up, decodeRow picks the method,
 * reads the next row over the old one and, for predictor 2, adds up neighbouring pixels. Rows are
 * stored behind a margin of bytesPerPixel_ zero bytes, so the first pixel has a left neighbour of
 * zero without a special case. The margin is never written with data nor handed out.
 */
#include "pdf/reader/filters/RowPredictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pdf/reader/Stream.h"
#include "pdf/reader/filters/FilterSupport.h"

namespace {

enum PngMethod { kNone = 10, kSub = 11, kUp = 12, kAverage = 13, kPaeth = 14 };

// Picks the neighbour closest to left + up - upLeft. Ties go to left, then up, and must keep that
// order to match the encoder. For 10, 20 and 15 the estimate is 15, so upLeft is chosen.
uint8_t paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(pb <= pc ? up : upLeft);
}

// A component of at most 16 bits spans at most three bytes, most
// significant bits first.
int spanOf(int64_t bitOffset, int bits) {
    return static_cast<int>(((bitOffset & 7) + bits + 7) >> 3);
}

// Gathers the bytes touched, 24 bits at most, and shifts off what follows the component: 4 bits at
// offset 4 need one byte and a shift of 0, giving its low half.
unsigned readBits(const uint8_t* data, int64_t bitOffset, int bits) {
    const uint8_t* bytes = data + (bitOffset >> 3);
    const int span = spanOf(bitOffset, bits);
    uint32_t window = 0;
    for (int j = 0; j < span; ++j) window = window << 8 | bytes[j];
    const int shift = span * 8 - static_cast<int>(bitOffset & 7) - bits;
    return (window >> shift) & ((1u << bits) - 1);
}

void writeBits(uint8_t* data, int64_t bitOffset, int bits, unsigned value) {
    uint8_t* bytes = data + (bitOffset >> 3);
    const int span = spanOf(bitOffset, bits);
    uint32_t window = 0;
    for (int j = 0; j < span; ++j) window = window << 8 | bytes[j];
    const int shift = span * 8 - static_cast<int>(bitOffset & 7) - bits;
    const uint32_t mask = ((1u << bits) - 1) << shift;
    // Neighbouring components in the shared bytes are kept, and a carry out of the component is
    // cut off: with 4 bits, 9 + 10 is stored as 3.
    window = (window & ~mask) | ((value << shift) & mask);
    for (int j = span - 1; j >= 0; --j) {
        bytes[j] = static_cast<uint8_t>(window);
        window >>= 8;
    }
}

}  // namespace

RowPredictorParameters RowPredictorParameters::fromDictionary(const PdfDictionaryObject* parameters) {
    RowPredictorParameters result;
    result.predictor = integerParameter(parameters, "Predictor", 1);
    result.columns = integerParameter(parameters, "Columns", 1);
    result.colors = integerParameter(parameters, "Colors", 1);
    result.bitsPerComponent = integerParameter(parameters, "BitsPerComponent", 8);
    return result;
}

bool RowPredictorParameters::valid() const {
    if (columns <= 0 || colors <= 0 || colors > 32 || bitsPerComponent <= 0 || bitsPerComponent > 16) {
        return false;
    }
    // Widened to 64 bits, since columns has no upper limit of its own here. The checks above also
    // keep bytesPerPixel at 64 or less.
    const int64_t rowBits = int64_t{columns} * colors * bitsPerComponent;
    return bytesPerPixel() + (rowBits + 7) / 8 <= kMaxRowBytes;
}

int RowPredictorParameters::bytesPerPixel() const {
    // Rounded up, so pixels narrower than a byte use the preceding byte as their left neighbour.
    return (colors * bitsPerComponent + 7) / 8;
}

// Includes the zero margin: 10 columns of 3 colours at 8 bits give 3 + 30 = 33. Call it on valid
// parameters, as the result is narrowed to int.
int RowPredictorParameters::bytesPerRow() const {
    const int64_t rowBits = int64_t{columns} * colors * bitsPerComponent;
    return bytesPerPixel() + static_cast<int>((rowBits + 7) / 8);
}

RowPredictor::RowPredictor(Stream* decoder, const RowPredictorParameters& parameters)
    : decoder_(decoder),
      parameters_(parameters),
      bytesPerPixel_(parameters.bytesPerPixel()),
      bytesPerRow_(parameters.bytesPerRow()),
      row_(static_cast<size_t>(bytesPerRow_)),
      previousRow_(static_cast<size_t>(bytesPerRow_)),
      next_(bytesPerRow_) {}

void RowPredictor::restart() {
    // The first row must see zeros above it. previousRow_ needs no clearing, because readPngRow
    // overwrites it from row_; next_ at the row's end makes the next read decode a row.
    std::fill(row_.begin(), row_.end(), 0);
    next_ = bytesPerRow_;
    ended_ = false;
}

int RowPredictor::readChar() {
    if (next_ >= bytesPerRow_ && !decodeRow()) return -1;
    return row_[next_++];
}

int RowPredictor::peekChar() {
    if (next_ >= bytesPerRow_ && !decodeRow()) return -1;
    return row_[next_];
}

int RowPredictor::readBlock(uint8_t* buffer, int count) {
    int delivered = 0;
    while (delivered < count) {
        if (next_ >= bytesPerRow_ && !decodeRow()) break;
        const int n = std::min(count - delivered, bytesPerRow_ - next_);
        memcpy(buffer + delivered, row_.data() + next_, static_cast<size_t>(n));
        next_ += n;
        delivered += n;
    }
    return delivered;
}

bool RowPredictor::decodeRow() {
    if (ended_) return false;
    // From 10 up, a tag byte before each row chooses the method, whichever of these predictors was
    // declared. Lower numbers match no PNG method, so readPngRow stores those rows unchanged.
    const int method = parameters_.predictor >= 10 ? pngMethod() : parameters_.predictor;
    if (method < 0 || !readPngRow(method)) {
        ended_ = true;
        return false;
    }
    if (parameters_.predictor == 2) undoTiff();
    next_ = bytesPerPixel_;
    return true;
}

int RowPredictor::pngMethod() {
    const int tag = decoder_->getRawChar();
    if (tag < 0) return -1;
    const int method = tag + kNone;
    // Tags 0 to 4 become 10 to 14; a larger tag leaves the row as read.
    return method <= kPaeth ? method : kNone;
}

// Decodes the raw bytes of one row with the PNG method (any other number
// stores them unchanged). A row cut short keeps the previous row's bytes
// from the cut on, and is the last row.
bool RowPredictor::readPngRow(int method) {
    std::copy(row_.begin(), row_.end(), previousRow_.begin());
    const uint8_t* up = previousRow_.data();
    uint8_t* row = row_.data();
    for (int i = bytesPerPixel_; i < bytesPerRow_; ++i) {
        const int c = decoder_->getRawChar();
        if (c < 0) {
            // No data at all means no row. A partial row is still served, and ended_ stops the
            // next decodeRow.
            if (i == bytesPerPixel_) return false;
            ended_ = true;
            return true;
        }
        const int left = row[i - bytesPerPixel_];
        switch (method) {
            case kSub:
                row[i] = static_cast<uint8_t>(left + c);
                break;
            case kUp:
                row[i] = static_cast<uint8_t>(up[i] + c);
                break;
            case kAverage:
                // The sum is halved as an int, before wrapping to a byte: 200 and 100 average to
                // 150.
                row[i] = static_cast<uint8_t>(c + (left + up[i]) / 2);
                break;
            case kPaeth:
                row[i] = static_cast<uint8_t>(c + paeth(left, up[i], up[i - bytesPerPixel_]));
                break;
            default:
                row[i] = static_cast<uint8_t>(c);
                break;
        }
    }
    return true;
}

// Components of any width are summed modulo 2^bits, so 16-bit samples come
// out as 16-bit values; bits left over at the end of the row stay as read.
void RowPredictor::undoTiff() {
    const int colors = parameters_.colors;
    const int bits = parameters_.bitsPerComponent;
    uint8_t* data = row_.data() + bytesPerPixel_;
    if (bits == 8) {
        // At 8 bits bytesPerPixel_ equals colors, so the first pixel adds zeros from the margin.
        for (int i = bytesPerPixel_; i < bytesPerRow_; ++i) {
            row_[i] = static_cast<uint8_t>(row_[i] + row_[i - colors]);
        }
        return;
    }
    const int64_t values = int64_t{parameters_.columns} * colors;
    const int64_t pixelBits = int64_t{colors} * bits;
    // Starts at the second pixel and runs left to right, so the value one pixel back is already
    // restored when it is added.
    for (int64_t k = colors; k < values; ++k) {
        const int64_t offset = k * bits;
        writeBits(data, offset, bits, readBits(data, offset, bits) + readBits(data, offset - pixelBits, bits));
    }
}
