// A base stream over bytes in memory.
#pragma once

#include <vector>

#include "pdf/reader/BaseStream.h"

class MemStream : public BaseStream {
public:
    // Over `length` bytes from buffer + start; the caller keeps the buffer
    // alive for the stream's life.
    MemStream(const uint8_t* buffer, int64_t start, int64_t length, PdfObjectValue&& dictionary);
    // Over bytes the stream owns, shared with its sub-streams.
    MemStream(std::vector<uint8_t> bytes, PdfObjectValue&& dictionary);

    StreamKind streamKind() const override { return StreamKind::Other; }
    void restart() override { position_ = start_; }
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    // Offset from the beginning of the buffer.
    int64_t position() override { return position_; }
    void setPos(int64_t position, int direction) override;
    std::unique_ptr<BaseStream> makeSubStream(int64_t start, bool limited, int64_t length,
                                              PdfObjectValue&& dictionary) override;
    int64_t getStart() override { return start_; }
    void moveStart(int64_t delta) override;

private:
    MemStream(std::shared_ptr<const std::vector<uint8_t>> owned, const uint8_t* buffer, int64_t start, int64_t length,
              PdfObjectValue&& dictionary);

    int64_t end() const { return start_ + length_; }

    std::shared_ptr<const std::vector<uint8_t>> owned_;
    const uint8_t* buffer_;
    int64_t start_;
    int64_t length_;
    int64_t position_;
};
