// A byte source at the bottom of a chain: the file, a memory buffer, or the
// bytes of another stream read on.
#pragma once

#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/Stream.h"

class BaseStream : public Stream {
public:
    // Takes the stream dictionary over (Null for the whole file).
    explicit BaseStream(PdfObjectValue&& dictionary);

    BaseStream* rootStream() override { return this; }
    Stream* rawStream() override { return this; }
    PdfDictionaryObject* streamDict() override;
    bool isBinaryContent(bool last) override { return last; }

    // A new base stream of the same kind over a byte range of the same
    // source, owning `dictionary`; null when the source cannot make one.
    virtual std::unique_ptr<BaseStream> makeSubStream(int64_t start, bool limited, int64_t length,
                                                      PdfObjectValue&& dictionary) = 0;
    virtual int64_t getStart() = 0;
    virtual void moveStart(int64_t delta) = 0;

private:
    PdfObjectValue dictionary_;
};
