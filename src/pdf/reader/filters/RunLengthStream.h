// RunLengthDecode: a length byte, then L + 1 literal bytes (L below 128) or
// one byte repeated 257 − L times (L above 128); 128 ends the data.
#pragma once

#include <array>
#include <cstdint>

#include "pdf/reader/FilterStream.h"

class RunLengthStream : public FilterStream {
public:
    explicit RunLengthStream(std::unique_ptr<Stream> source);

    StreamKind streamKind() const override { return StreamKind::RunLength; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;

private:
    bool fillBuffer();

    std::array<uint8_t, 128> buffer_{};
    int readIndex_ = 0;
    int endIndex_ = 0;
    bool atEnd_ = false;
};
