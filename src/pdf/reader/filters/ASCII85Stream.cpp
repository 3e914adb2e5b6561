/*
 * Decodes base-85 text one group at a time, on demand. peekChar refills the four-byte buffer
 * through decodeGroup once its bytes are used up, and readChar is a peek that then advances. The
 * end mark may arrive along with a last partial group, so atEnd_ stops further decoding while
 * bytes already buffered are still served.
 */
#include "pdf/reader/filters/ASCII85Stream.h"

#include <utility>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfTokenReader.h"
#include "pdf/reader/filters/FilterSupport.h"

ASCII85Stream::ASCII85Stream(std::unique_ptr<Stream> source) : FilterStream(std::move(source)) {}

void ASCII85Stream::restart() {
    source()->restart();
    outputIndex_ = 0;
    outputCount_ = 0;
    atEnd_ = false;
}

int ASCII85Stream::readChar() {
    const int c = peekChar();
    if (c >= 0) ++outputIndex_;
    return c;
}

int ASCII85Stream::peekChar() {
    if (outputIndex_ >= outputCount_) decodeGroup();
    return outputIndex_ < outputCount_ ? output_[outputIndex_] : -1;
}

void ASCII85Stream::decodeGroup() {
    outputIndex_ = 0;
    outputCount_ = 0;
    if (atEnd_) return;
    const int first = readNonSpace();
    if (first == '~' || first < 0) {
        atEnd_ = true;
        return;
    }
    if (first == 'z') {
        output_.fill(0);
        outputCount_ = 4;
        return;
    }
    // Positions missing from a group cut short count as "u", the largest
    // digit, so that the bytes kept round to the encoded value.
    std::array<int, 5> digits{first, 'u', 'u', 'u', 'u'};
    int read = 1;
    while (read < 5) {
        const int c = readNonSpace();
        if (c == '~' || c < 0) {
            atEnd_ = true;
            break;
        }
        digits[read++] = c;
    }
    // Characters outside "!" to "u" are not checked; unsigned arithmetic
    // keeps their value modulo 2^32.
    uint32_t value = 0;
    // A cut group "5s" has digits 20 and 82, then three of 84: the value is 1094984874, whose top
    // byte is 65, the one byte kept.
    for (int digit : digits) value = value * 85u + static_cast<uint32_t>(digit - 33);
    for (int i = 3; i >= 0; --i) {
        output_[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
    // n characters give n - 1 bytes, so a lone character before the end gives none and peekChar
    // answers -1.
    outputCount_ = read - 1;
}

int ASCII85Stream::readNonSpace() {
    int c;
    do {
        c = source()->readChar();
    } while (c >= 0 && PdfTokenReader::isWhiteSpace(c));
    return c;
}

std::unique_ptr<PdfByteString> ASCII85Stream::postScriptFilter(int psLevel, const char* indent) {
    return appendPostScriptFilter(source(), psLevel, 2, indent, "/ASCII85Decode filter\n");
}

bool ASCII85Stream::isBinaryContent(bool) {
    return source()->isBinaryContent(false);
}
