// CCITTFaxDecode: bi-level images coded as fax Group 3 one-dimensional
// (K 0), Group 3 mixed one- and two-dimensional (K > 0, each row announced
// by a tag bit) or Group 4 (K < 0), delivered as rows of packed 1-bit
// pixels, most significant bit first, each row padded to a whole byte with
// white: white 1 and black 0, or the other way round with BlackIs1.
//
// A row is decoded as its list of changing elements (the positions where
// the colour changes), the previous row's list serving as the reference of
// two-dimensional coding; the row is then drawn into a byte buffer that
// readChar and readBlock serve.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/reader/FilterStream.h"

class PdfDictionaryObject;

struct CCITTFaxParameters {
    int k = 0;
    bool endOfLine = false;
    bool encodedByteAlign = false;
    int columns = 1728;
    int rows = 0;
    bool endOfBlock = true;
    bool blackIs1 = false;
};

class CCITTFaxStream : public FilterStream {
public:
    // No fax image comes near a million pixels across (a 1728-pixel line is
    // the standard's width); more comes from a damaged or hostile file.
    static constexpr int kMaxColumns = 1 << 20;

    // `parameters.columns` is 1 to kMaxColumns.
    CCITTFaxStream(std::unique_ptr<Stream> source, const CCITTFaxParameters& parameters);
    // The maker of the filter table: Columns below 1 is taken as 1; above
    // kMaxColumns, a report and an EOFStream.
    static std::unique_ptr<Stream> create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

    StreamKind streamKind() const override { return StreamKind::CCITTFax; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;

private:
    enum Colour { kWhite = 0, kBlack = 1 };

    bool rowReady();
    void decodeTwoDimRow();
    void decodeOneDimRow();
    void finishRow();
    bool findEndOfBlock();
    void resynchronize();
    void drawRow();

    int readRun(int colour);
    int readRunCode(int colour);
    int readMode();

    void setElement(int position, int colour);
    void setElementBack(int position, int colour);
    int element() const { return codingLine_[current_]; }
    int reference(size_t index) const;

    int lookBits(int count);
    void skipBits(int count);

    CCITTFaxParameters parameters_;
    int columns_;

    bool atEnd_ = true;
    bool nextRowTwoDim_ = false;
    int64_t row_ = 0;
    bool rowError_ = false;
    bool rowCutByEndOfLine_ = false;

    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    bool sourceEnded_ = false;

    // Entries 0..current_ are live; the last is Columns.
    std::vector<int> codingLine_;
    size_t current_ = 0;
    // The previous row's changing elements, then Columns twice; every entry
    // past the live ones reads as Columns.
    std::vector<int> referenceLine_;
    size_t referenceCount_ = 0;

    std::vector<uint8_t> rowBytes_;
    size_t rowIndex_ = 0;
};
