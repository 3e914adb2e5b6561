// Base of every decoder: owns its source, so destroying the top of a chain
// destroys the chain down to its base stream.
#pragma once

#include "pdf/reader/Stream.h"

class FilterStream : public Stream {
public:
    explicit FilterStream(std::unique_ptr<Stream> source);

    void closeStream() override;
    int64_t position() override;
    // A decoded stream cannot be repositioned: reported, nothing else.
    void setPos(int64_t position, int direction) override;
    // No PostScript filter decodes the data: the decoders PostScript has
    // describe themselves.
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;
    // Decoded data is binary, whatever the encoded bytes were.
    bool isBinaryContent(bool last) override;
    BaseStream* rootStream() override;
    Stream* rawStream() override;
    PdfDictionaryObject* streamDict() override;
    Stream* innerStream() override;

protected:
    Stream* source() const { return source_.get(); }

private:
    std::unique_ptr<Stream> source_;
};
