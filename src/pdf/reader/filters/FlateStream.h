// FlateDecode: a zlib header (RFC 1950) followed by Deflate blocks (RFC
// 1951), inflated into a 32 KiB window; an optional row predictor on the
// output. The Adler-32 trailer is not read.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/reader/FilterStream.h"
#include "pdf/reader/filters/HuffmanTable.h"
#include "pdf/reader/filters/RowPredictor.h"

class PdfDictionaryObject;

class FlateStream : public FilterStream {
public:
    // The prediction parameters are valid or do not ask for prediction.
    FlateStream(std::unique_ptr<Stream> source, const RowPredictorParameters& prediction);
    // The maker of the filter table: with bad predictor parameters, a report
    // and an EOFStream.
    static std::unique_ptr<Stream> create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

    StreamKind streamKind() const override { return StreamKind::Flate; }
    // Reads the zlib header again; a bad header is reported and ends the data.
    void restart() override;
    int readChar() override;
    int peekChar() override;
    // The inflated byte before prediction.
    int getRawChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;

private:
    bool readHeader();
    bool ensureReady();
    void refill();
    bool startBlock();
    bool startStoredBlock();
    bool readDynamicTables();
    bool readCodeLengths(uint8_t* lengths, int count, const HuffmanTable& lengthCode);
    bool inflateSymbol();
    void copyMatch(int distance, int length);
    bool copyStored();
    void putByte(uint8_t byte);
    bool readBits(int count, int& value);
    int readSymbol(const HuffmanTable& table);
    int readAlignedByte();
    void fail(const char* message);

    std::unique_ptr<RowPredictor> predictor_;
    std::vector<uint8_t> window_;
    int index_ = 0;    // the next byte to deliver
    int ready_ = 0;    // bytes ready from index_ on
    int history_ = 0;  // bytes of output the window holds, for the distance check
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool compressed_ = false;
    int storedRemaining_ = 0;
    bool endOfBlock_ = true;
    bool endOfData_ = true;
    HuffmanTable dynamicLiterals_;
    HuffmanTable dynamicDistances_;
    const HuffmanTable* literals_ = nullptr;
    const HuffmanTable* distances_ = nullptr;
};
