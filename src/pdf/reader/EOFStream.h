// A filter that delivers nothing: what an unusable filter becomes.
#pragma once

#include "pdf/reader/FilterStream.h"

class EOFStream : public FilterStream {
public:
    explicit EOFStream(std::unique_ptr<Stream> source);

    StreamKind streamKind() const override { return StreamKind::Other; }
    void restart() override {}
    int readChar() override { return -1; }
    int peekChar() override { return -1; }
    int readBlock(uint8_t*, int) override { return 0; }
    bool isBinaryContent(bool) override { return false; }
};
