/*
 * Expands run-length data one run at a time. fillBuffer turns a length byte and what follows it
 * into at most 128 bytes in buffer_, and the read methods drain the span from readIndex_ to
 * endIndex_, refilling when it is empty. Once atEnd_ is set, bytes already buffered are still
 * delivered, and only restart lets the source be read again.
 */
#include "pdf/reader/filters/RunLengthStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/filters/FilterSupport.h"

RunLengthStream::RunLengthStream(std::unique_ptr<Stream> source) : FilterStream(std::move(source)) {}

void RunLengthStream::restart() {
    source()->restart();
    readIndex_ = 0;
    endIndex_ = 0;
    atEnd_ = false;
}

int RunLengthStream::readChar() {
    if (readIndex_ >= endIndex_ && !fillBuffer()) return -1;
    return buffer_[readIndex_++];
}

int RunLengthStream::peekChar() {
    if (readIndex_ >= endIndex_ && !fillBuffer()) return -1;
    return buffer_[readIndex_];
}

int RunLengthStream::readBlock(uint8_t* buffer, int count) {
    int delivered = 0;
    while (delivered < count) {
        // One call may span several runs, so a short count means that the data has ended.
        if (readIndex_ >= endIndex_ && !fillBuffer()) break;
        const int n = std::min(count - delivered, endIndex_ - readIndex_);
        memcpy(buffer + delivered, buffer_.data() + readIndex_, static_cast<size_t>(n));
        readIndex_ += n;
        delivered += n;
    }
    return delivered;
}

// A run cut short by the end of the source delivers the bytes it holds and
// ends the data: bytes the file does not have are never made up.
bool RunLengthStream::fillBuffer() {
    readIndex_ = 0;
    endIndex_ = 0;
    if (atEnd_) return false;
    const int length = source()->readChar();
    if (length < 0 || length == 128) {
        atEnd_ = true;
        return false;
    }
    if (length < 128) {
        // The longest literal run, length 127, gives 128 bytes and just fills the buffer.
        endIndex_ = source()->readBlock(buffer_.data(), length + 1);
        if (endIndex_ < length + 1) atEnd_ = true;
    } else {
        const int byte = source()->readChar();
        if (byte < 0) {
            atEnd_ = true;
            return false;
        }
        // Length 129 gives 128 copies and 255 gives 2.
        endIndex_ = 257 - length;
        std::fill_n(buffer_.begin(), endIndex_, static_cast<uint8_t>(byte));
    }
    return endIndex_ > 0;
}

std::unique_ptr<PdfByteString> RunLengthStream::postScriptFilter(int psLevel, const char* indent) {
    return appendPostScriptFilter(source(), psLevel, 2, indent, "/RunLengthDecode filter\n");
}
