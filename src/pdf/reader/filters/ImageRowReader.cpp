/*
 * Reads one packed image row at a time and hands it out as one byte per sample. The constructor
 * fixes the row sizes and buffers; nextRow fills the input buffer and unpacks it unless the
 * samples already are bytes. The same buffers serve every row.
 */
#include "pdf/reader/filters/ImageRowReader.h"

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"
#include "pdf/reader/filters/FilterSupport.h"

ImageRowReader::ImageRowReader(Stream* stream, int width, int components, int bitsPerComponent)
    : stream_(stream), bitsPerComponent_(bitsPerComponent) {
    const bool knownWidth = (bitsPerComponent >= 1 && bitsPerComponent <= 8) || bitsPerComponent == 16;
    const int64_t values = int64_t{width} * components;
    // Rows are padded to whole bytes: 10 samples of 1 bit take 2 bytes.
    const int64_t inputBytes = (values * bitsPerComponent + 7) / 8;
    if (!knownWidth || width < 1 || components < 1 || components > 32 || values > kMaxRowBytes ||
        inputBytes > kMaxRowBytes) {
        reportPdfError(PdfErrorCategory::SyntaxError, stream->position(), "Bad image row parameters");
        return;
    }
    valuesPerRow_ = static_cast<int>(values);
    inputRowBytes_ = static_cast<int>(inputBytes);
    input_.resize(static_cast<size_t>(inputRowBytes_));
    // With 8 bits, nextRow returns the input buffer itself, so no second one is needed.
    if (bitsPerComponent != 8) output_.resize(static_cast<size_t>(valuesPerRow_));
    valid_ = true;
}

void ImageRowReader::restart() {
    stream_->restart();
}

const uint8_t* ImageRowReader::nextRow() {
    if (!valid_ || stream_->readBlock(input_.data(), inputRowBytes_) < inputRowBytes_) return nullptr;
    if (bitsPerComponent_ == 8) return input_.data();
    unpackSamples();
    return output_.data();
}

void ImageRowReader::unpackSamples() {
    if (bitsPerComponent_ == 16) {
        for (int i = 0; i < valuesPerRow_; ++i) output_[i] = input_[2 * i];
        return;
    }
    const uint32_t mask = (1u << bitsPerComponent_) - 1;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    int next = 0;
    for (int i = 0; i < valuesPerRow_; ++i) {
        // Samples are taken from the top bit down and may cross bytes; 0xA3 at 4 bits gives 10,
        // then 3. Each call starts with an empty bit buffer, which skips the padding of the row
        // before.
        if (bitCount < bitsPerComponent_) {
            bitBuffer = (bitBuffer << 8) | input_[next++];
            bitCount += 8;
        }
        bitCount -= bitsPerComponent_;
        output_[i] = static_cast<uint8_t>((bitBuffer >> bitCount) & mask);
    }
}
