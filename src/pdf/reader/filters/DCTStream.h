// DCTDecode: JPEG (ITU-T T.81) baseline, extended sequential and progressive
// Huffman-coded images of 8-bit samples with 1 to 4 components, delivered
// as rows of interleaved 8-bit samples after the colour conversion (grey,
// RGB from YCbCr, CMYK from YCCK, or as coded).
//
// A sequential image whose first scan holds every component is decoded one
// MCU row at a time while it is read ("row mode"). Any other image is read
// whole during restart into per-component planes of coefficients ("whole-
// image mode"), and its MCU rows are transformed as they are read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/reader/FilterStream.h"
#include "pdf/reader/PdfMemory.h"
#include "pdf/reader/filters/DCTHuffmanTable.h"

class PdfDictionaryObject;

class DCTStream : public FilterStream {
public:
    // `colorTransform`: -1 decides from the data, 0 delivers the samples as
    // coded, any other value converts from YCbCr or YCCK.
    DCTStream(std::unique_ptr<Stream> source, int colorTransform);
    ~DCTStream() override;
    // The maker of the filter table, reading ColorTransform.
    static std::unique_ptr<Stream> create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

    StreamKind streamKind() const override { return StreamKind::DCT; }
    // Reads the headers again; in whole-image mode also every scan.
    void restart() override;
    void closeStream() override;
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;

private:
    struct Component {
        int id = 0;
        int horizontalFactor = 1;
        int verticalFactor = 1;
        int quantSelector = 0;
        // Replication of each sample in the image: largest factor / own factor.
        int hsub = 1;
        int vsub = 1;
        int previousDC = 0;
        int dcTable = 0;
        int acTable = 0;
        // Blocks per block row and block rows, whole MCUs.
        int blocksWide = 0;
        int blocksHigh = 0;
        // Whole-image mode: blocksWide x blocksHigh blocks of 64 coefficients.
        std::unique_ptr<int16_t[], PdfFreeDeleter> coefficients;
        // One MCU row of samples: blocksWide x 8 columns, verticalFactor x 8 rows.
        std::vector<uint8_t> samples;
    };

    enum class HeaderResult { Scan, Frame, EndOfImage, Failure };

    // Headers (DCTStreamHeaders.cpp).
    HeaderResult readHeaders(bool planesExist);
    bool readFrame(bool progressive);
    bool readHuffmanTables();
    bool readQuantisationTables();
    bool readRestartInterval();
    bool readScanHeader();
    bool readJFIF();
    bool readAdobe();
    bool skipSegment();
    int readMarker();
    int read16();

    // Image layout, reading scans and delivering rows (DCTStream.cpp).
    bool prepareFrame();
    void decideColorTransform();
    bool readWholeImage();
    void allocatePlanes();
    void readScan();
    bool readMcuRow();
    void transformMcuRow();
    bool nextRow();
    void composeRow(int rowInMcu);
    bool convertRowDirectly(const std::array<const uint8_t*, 4>& rows);
    void checkTrailer();
    void releaseBuffers();

    // Entropy-coded data (DCTStreamEntropy.cpp).
    void resetEntropy();
    bool handleRestart();
    void fillBits();
    bool bitsExhausted();
    int readEntropyBit();
    bool readBits(int count, int& value);
    int readHuffmanSymbol(const DCTHuffmanTable& table);
    int readHuffmanSymbolSlowly(const DCTHuffmanTable& table);
    bool readMagnitude(int size, int& value);
    bool decodeBlock(Component& component, int16_t* block);
    bool readBaselineBlock(Component& component, int16_t* block);
    bool readProgressiveBlock(Component& component, int16_t* block);
    bool readDCValue(Component& component);
    bool readDCFirst(Component& component, int16_t* block);
    bool readACFirst(Component& component, int16_t* block);
    bool readACRefinement(Component& component, int16_t* block);
    bool refineCoefficient(int16_t& coefficient);

    // Raw bytes through a buffer of our own, so that the entropy decoder
    // makes no call per byte to the source.
    int nextByte() {
        if (inputPos_ == inputEnd_ && !refillInput()) return -1;
        return input_[inputPos_++];
    }
    bool refillInput();

    int colorTransformParameter_;
    int colorTransform_ = 0;

    bool progressive_ = false;
    bool interleaved_ = false;
    int width_ = 0;
    int height_ = 0;
    int componentCount_ = 0;
    int mcuWidth_ = 8;
    int mcuHeight_ = 8;
    int mcusWide_ = 0;
    int mcusHigh_ = 0;
    std::array<Component, 4> components_;

    int scanComponentCount_ = 0;
    std::array<int, 4> scanComponents_{};  // indices into components_
    int spectralFirst_ = 0;
    int spectralLast_ = 63;
    int approximationHigh_ = 0;
    int approximationLow_ = 0;

    bool jfifSeen_ = false;
    bool adobeSeen_ = false;
    int adobeTransform_ = 0;
    int restartInterval_ = 0;

    std::array<std::array<uint16_t, 64>, 4> quantisation_{};
    std::array<DCTHuffmanTable, 4> dcTables_;
    std::array<DCTHuffmanTable, 4> acTables_;

    // Entropy state: bits most significant first in bitBuffer_, of which
    // bitCount_ are real data; entropyEnded_ once a marker or the end of the
    // source stops the filling, with the marker kept in pendingMarker_.
    uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool entropyEnded_ = false;
    int pendingMarker_ = -1;
    int restartCounter_ = 0;
    int expectedRestartMarker_ = 0xd0;
    int endOfBandRun_ = 0;

    std::array<uint8_t, 4096> input_{};
    int inputPos_ = 0;
    int inputEnd_ = 0;

    // Delivery: the current row of interleaved samples.
    bool rowMode_ = false;
    bool dataEnded_ = true;
    int mcuRow_ = 0;    // the MCU row whose samples are in the buffers
    int rowInMcu_ = 0;  // the next row of it to compose
    int y_ = 0;         // image row of the next row to compose
    std::vector<uint8_t> row_;
    int rowPos_ = 0;
    int rowEnd_ = 0;
};
