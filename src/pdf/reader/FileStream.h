// A base stream over a byte range of an open PDF file.
#pragma once

#include "pdf/reader/BaseStream.h"
#include "pdf/reader/PdfFile.h"

class FileStream : public BaseStream {
public:
    // Not limited: the data runs to the end of the file.
    FileStream(std::shared_ptr<const PdfFile> file, int64_t start, bool limited, int64_t length,
               PdfObjectValue&& dictionary);

    StreamKind streamKind() const override { return StreamKind::File; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    int64_t position() override { return bufferPosition_ + bufferIndex_; }
    void setPos(int64_t position, int direction) override;
    std::unique_ptr<BaseStream> makeSubStream(int64_t start, bool limited, int64_t length,
                                              PdfObjectValue&& dictionary) override;
    int64_t getStart() override { return start_; }
    void moveStart(int64_t delta) override;

private:
    static constexpr int kBufferSize = 4096;

    bool refill();
    void emptyBufferAt(int64_t position);

    std::shared_ptr<const PdfFile> file_;
    int64_t start_;
    bool limited_;
    int64_t length_;
    uint8_t buffer_[kBufferSize];
    int bufferIndex_ = 0;
    int bufferFill_ = 0;
    int64_t bufferPosition_;  // file offset of buffer_[0]
};
