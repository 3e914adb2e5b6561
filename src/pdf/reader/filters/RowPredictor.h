// The row predictors of the LZW and Flate decoders: PNG (10 and above, a
// tag byte per row choosing None, Sub, Up, Average or Paeth) and TIFF (2,
// each component added to the same component of the pixel before it).
#pragma once

#include <cstdint>
#include <vector>

class PdfDictionaryObject;
class Stream;

struct RowPredictorParameters {
    int predictor = 1;
    int columns = 1;
    int colors = 1;
    int bitsPerComponent = 8;

    // Predictor, Columns, Colors and BitsPerComponent; an entry of another
    // kind than Integer keeps its default.
    static RowPredictorParameters fromDictionary(const PdfDictionaryObject* parameters);

    bool predicts() const { return predictor != 1; }
    // Positive sizes, at most 32 colours of at most 16 bits, and a row of at
    // most kMaxRowBytes.
    bool valid() const;
    // Meaningful only when valid: the leading pixel of zeros and the row.
    int bytesPerPixel() const;
    int bytesPerRow() const;
};

// Decodes the rows of its decoder, which it reads through Stream::getRawChar.
class RowPredictor {
public:
    // `decoder` is borrowed (it owns the predictor); the parameters must be
    // valid.
    RowPredictor(Stream* decoder, const RowPredictorParameters& parameters);

    // Back to the state before the first row, as the decoder restarts.
    void restart();
    int readChar();
    int peekChar();
    int readBlock(uint8_t* buffer, int count);

private:
    bool decodeRow();
    int pngMethod();
    bool readPngRow(int method);
    void undoTiff();

    Stream* decoder_;
    RowPredictorParameters parameters_;
    int bytesPerPixel_;
    int bytesPerRow_;
    // Both rows begin with bytesPerPixel_ zeros that stand for the pixel
    // left of the first one.
    std::vector<uint8_t> row_;
    std::vector<uint8_t> previousRow_;
    int next_;
    bool ended_ = false;
};
