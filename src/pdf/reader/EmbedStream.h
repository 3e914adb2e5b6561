// A base stream that reads on from another stream: the data of an inline
// image after its header, the objects of an object stream. The source is
// borrowed: never restarted, closed or destroyed by this stream, so that the
// reader of the source carries on right after what was read here.
#pragma once

#include "pdf/reader/BaseStream.h"

class EmbedStream : public BaseStream {
public:
    // Not limited: reads until the source ends.
    EmbedStream(Stream* source, PdfObjectValue&& dictionary, bool limited, int64_t length);

    StreamKind streamKind() const override { return source_->streamKind(); }
    void restart() override {}
    void closeStream() override {}
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;
    int64_t position() override { return source_->position(); }
    // The operations below cannot apply to borrowed bytes: reported only.
    void setPos(int64_t position, int direction) override;
    std::unique_ptr<BaseStream> makeSubStream(int64_t start, bool limited, int64_t length,
                                              PdfObjectValue&& dictionary) override;
    int64_t getStart() override;
    void moveStart(int64_t delta) override;

private:
    Stream* source_;
    bool limited_;
    int64_t remaining_;
};
