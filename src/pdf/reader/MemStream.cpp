/*
 * Reads bytes from a range of a memory buffer, with positions counted from the beginning of the
 * buffer rather than of the range. The cursor stays between start_ and end(), and at the end reads
 * give -1 or 0 bytes. Sub-streams share owned_, so owned bytes live as long as a stream over them
 * does.
 */
#include "pdf/reader/MemStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

MemStream::MemStream(const uint8_t* buffer, int64_t start, int64_t length, PdfObjectValue&& dictionary)
    : MemStream(nullptr, buffer, start, length, std::move(dictionary)) {}

MemStream::MemStream(std::vector<uint8_t> bytes, PdfObjectValue&& dictionary)
    : MemStream(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)), nullptr, 0, 0, std::move(dictionary)) {
    // The pointer and length can only be taken here, once the bytes have been moved into owned_.
    buffer_ = owned_->data();
    length_ = static_cast<int64_t>(owned_->size());
}

MemStream::MemStream(std::shared_ptr<const std::vector<uint8_t>> owned, const uint8_t* buffer, int64_t start,
                     int64_t length, PdfObjectValue&& dictionary)
    : BaseStream(std::move(dictionary)),
      owned_(std::move(owned)),
      buffer_(buffer),
      start_(std::max<int64_t>(start, 0)),
      length_(std::max<int64_t>(length, 0)),
      position_(start_) {}

int MemStream::readChar() {
    return position_ < end() ? buffer_[position_++] : -1;
}

int MemStream::peekChar() {
    return position_ < end() ? buffer_[position_] : -1;
}

int MemStream::readBlock(uint8_t* buffer, int count) {
    const int n = static_cast<int>(std::clamp<int64_t>(end() - position_, 0, std::max(count, 0)));
    if (n > 0) memcpy(buffer, buffer_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

void MemStream::setPos(int64_t position, int direction) {
    // A negative direction counts back from the end: with a range of 10 to 110, position 20 lands
    // on 90.
    const int64_t target = direction >= 0 ? position : end() - position;
    position_ = std::clamp(target, start_, end());
}

std::unique_ptr<BaseStream> MemStream::makeSubStream(int64_t start, bool limited, int64_t length,
                                                     PdfObjectValue&& dictionary) {
    // The lower bound is 0, not start_, so a sub-stream may begin before this stream's range.
    start = std::clamp(start, int64_t{0}, end());
    const int64_t available = end() - start;
    if (!limited || length < 0 || length > available) length = available;
    return std::unique_ptr<BaseStream>(new MemStream(owned_, buffer_, start, length, std::move(dictionary)));
}

void MemStream::moveStart(int64_t delta) {
    // These limits keep start_ between 0 and the end, which itself does not move.
    delta = std::clamp(delta, -start_, length_);
    start_ += delta;
    length_ -= delta;
    position_ = start_;
}
