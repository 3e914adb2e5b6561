/*
 * Supplies defaults for the stream operations that a concrete stream need not override. readBlock
 * and readLine are built on the virtual readChar and peekChar, so a new kind of stream gets both
 * by supplying those two.
 */
#include "pdf/reader/Stream.h"

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"

Stream::~Stream() = default;

void Stream::closeStream() {}

int Stream::getRawChar() {
    reportPdfError(PdfErrorCategory::Internal, -1, "Called getRawChar() on non-predictor stream");
    return -1;
}

int Stream::readBlock(uint8_t* buffer, int count) {
    int delivered = 0;
    while (delivered < count) {
        const int c = readChar();
        if (c < 0) break;
        buffer[delivered++] = static_cast<uint8_t>(c);
    }
    return delivered;
}

char* Stream::readLine(char* buffer, int size) {
    // The peek tells an empty line, which gives an empty string, from the end of the data, which
    // gives null.
    if (size < 1 || peekChar() < 0) return nullptr;
    int stored = 0;
    while (stored < size - 1) {
        const int c = readChar();
        if (c < 0 || c == '\n') break;
        if (c == '\r') {
            if (peekChar() == '\n') readChar();
            break;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    buffer[stored] = '\0';
    return buffer;
}

std::unique_ptr<PdfByteString> Stream::postScriptFilter(int, const char*) {
    return std::make_unique<PdfByteString>();
}

bool Stream::isEncodingFilter() const {
    return false;
}

void Stream::imageParameters(int&, int&) {}

Stream* Stream::innerStream() {
    return nullptr;
}
