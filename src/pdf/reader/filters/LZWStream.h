// LZWDecode: variable-width codes of 9 to 12 bits, most significant bit
// first, with clear-table (256) and end (257) codes; an optional row
// predictor on the output.
#pragma once

#include <array>
#include <cstdint>

#include "pdf/reader/FilterStream.h"
#include "pdf/reader/filters/RowPredictor.h"

class PdfDictionaryObject;

class LZWStream : public FilterStream {
public:
    // `earlyChange` is 0 or 1; the prediction parameters are valid or do not
    // ask for prediction.
    LZWStream(std::unique_ptr<Stream> source, const RowPredictorParameters& prediction, int earlyChange);
    // The maker of the filter table: with bad predictor parameters or an
    // EarlyChange other than 0 or 1, a report and an EOFStream.
    static std::unique_ptr<Stream> create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

    StreamKind streamKind() const override { return StreamKind::LZW; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    // The decoded byte before prediction.
    int getRawChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;

private:
    static constexpr int kTableSize = 4097;

    struct Entry {
        int length;
        int prefix;
        uint8_t last;
    };

    bool sequenceReady();
    bool decodeSequence();
    bool unroll(int code);
    void addEntry();
    int readCode();
    void resetTable();

    std::unique_ptr<RowPredictor> predictor_;
    int earlyChange_;
    bool atEnd_ = true;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::array<Entry, kTableSize> table_{};
    int nextCode_ = 258;
    int codeWidth_ = 9;
    int previousCode_ = 0;
    bool firstCode_ = true;
    std::array<uint8_t, kTableSize> sequence_{};
    int sequenceLength_ = 0;
    int sequenceIndex_ = 0;
};
