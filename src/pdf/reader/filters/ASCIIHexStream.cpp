/*
 * Decodes hexadecimal text one byte at a time, on demand. peekChar joins two digits into
 * lookAhead_, where the byte waits until readChar takes it, so repeated peeks leave the source
 * where it is. Both end conditions set atEnd_, after which peekChar does not touch the source
 * again until restart.
 */
#include "pdf/reader/filters/ASCIIHexStream.h"

#include <utility>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/FilterSupport.h"

namespace {

bool isCWhiteSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

ASCIIHexStream::ASCIIHexStream(std::unique_ptr<Stream> source) : FilterStream(std::move(source)) {}

void ASCIIHexStream::restart() {
    source()->restart();
    lookAhead_ = -1;
    atEnd_ = false;
}

int ASCIIHexStream::readChar() {
    const int c = peekChar();
    // Emptying the slot makes the next peek decode a new pair; at the end it stays -1, which
    // peekChar then returns.
    lookAhead_ = -1;
    return c;
}

// The end of the data stands for the missing ">": a digit left alone before
// either is completed with 0, and a complete pair is followed by nothing.
int ASCIIHexStream::peekChar() {
    if (lookAhead_ >= 0 || atEnd_) return lookAhead_;
    const int first = readNonSpace();
    if (first == '>' || first < 0) {
        atEnd_ = true;
        return -1;
    }
    const int high = digitValue(first);
    const int second = readNonSpace();
    if (second == '>' || second < 0) {
        atEnd_ = true;
        // "4>" gives 0x40: atEnd_ is already set, but the byte is still delivered before the first
        // -1.
        lookAhead_ = high << 4;
        return lookAhead_;
    }
    lookAhead_ = (high << 4) | digitValue(second);
    return lookAhead_;
}

int ASCIIHexStream::readNonSpace() {
    int c;
    do {
        c = source()->readChar();
    } while (isCWhiteSpace(c));
    return c;
}

int ASCIIHexStream::digitValue(int c) {
    const int value = hexValue(c);
    if (value >= 0) return value;
    reportPdfError(PdfErrorCategory::SyntaxError, position(), "Illegal character <{0:02x}> in ASCIIHex stream", c);
    // Counts as digit 0 so that pairing goes on: "4G" gives 0x40.
    return 0;
}

std::unique_ptr<PdfByteString> ASCIIHexStream::postScriptFilter(int psLevel, const char* indent) {
    return appendPostScriptFilter(source(), psLevel, 2, indent, "/ASCIIHexDecode filter\n");
}

bool ASCIIHexStream::isBinaryContent(bool) {
    return source()->isBinaryContent(false);
}
