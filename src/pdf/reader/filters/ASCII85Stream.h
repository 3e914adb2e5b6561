// ASCII85Decode: groups of five characters "!" to "u" for four bytes, "z"
// for four zero bytes, "~>" at the end.
#pragma once

#include <array>
#include <cstdint>

#include "pdf/reader/FilterStream.h"

class ASCII85Stream : public FilterStream {
public:
    explicit ASCII85Stream(std::unique_ptr<Stream> source);

    StreamKind streamKind() const override { return StreamKind::ASCII85; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;
    bool isBinaryContent(bool last) override;

private:
    void decodeGroup();
    int readNonSpace();

    std::array<uint8_t, 4> output_{};
    int outputIndex_ = 0;
    int outputCount_ = 0;
    bool atEnd_ = false;
};
