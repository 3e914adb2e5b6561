// ASCIIHexDecode: pairs of hexadecimal digits, white space between them,
// ">" at the end.
#pragma once

#include "FilterStream.h"

class PdfDictionaryObject;

class ASCIIHexStream : public FilterStream {
public:
    explicit ASCIIHexStream(std::unique_ptr<Stream> source);
    // The maker of the filter table; the filter takes no parameters.
    static std::unique_ptr<Stream> create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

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
