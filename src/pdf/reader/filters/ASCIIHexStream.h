// ASCIIHexDecode: pairs of hexadecimal digits, white space between them,
// ">" at the end.
#pragma once

#include "pdf/reader/FilterStream.h"

class ASCIIHexStream : public FilterStream {
public:
    explicit ASCIIHexStream(std::unique_ptr<Stream> source);

    StreamKind streamKind() const override { return StreamKind::ASCIIHex; }
    void restart() override;
    int readChar() override;
    int peekChar() override;
    std::unique_ptr<PdfByteString> postScriptFilter(int psLevel, const char* indent) override;
    bool isBinaryContent(bool last) override;

private:
    int readNonSpace();
    int digitValue(int c);

    int lookAhead_ = -1;
    bool atEnd_ = false;
};
