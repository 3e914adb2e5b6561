// Reads an image stream row by row with one byte per sample, for the image
// export of the page scanner.
#pragma once

#include <cstdint>
#include <vector>

class Stream;

class ImageRowReader {
public:
    // The stream is borrowed. Widths of 1 to 8 and 16 bits per component
    // are read; any other width, a width or component count below 1, more
    // than 32 components or a row over kMaxRowBytes (in or out) is reported
    // and gives no rows.
    ImageRowReader(Stream* stream, int width, int components, int bitsPerComponent);

    bool valid() const { return valid_; }
    void restart();
    // width × components samples, each in one byte: 1 to 8 bits in the low
    // bits, 16 bits as their most significant byte. Null when a whole row
    // could not be read. Valid until the next call.
    const uint8_t* nextRow();

private:
    void unpackSamples();

    Stream* stream_;
    int bitsPerComponent_;
    int valuesPerRow_ = 0;
    int inputRowBytes_ = 0;
    bool valid_ = false;
    std::vector<uint8_t> input_;
    std::vector<uint8_t> output_;
};
