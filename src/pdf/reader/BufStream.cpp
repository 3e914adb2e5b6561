/*
 * Keeps the source's next bytes in a fixed window that slides by one per read. restart() must come
 * before the first read, because the window starts out filled with -1.
 */
#include "pdf/reader/BufStream.h"

#include <algorithm>
#include <utility>

BufStream::BufStream(std::unique_ptr<Stream> source, int count)
    : FilterStream(std::move(source)), buffer_(static_cast<size_t>(std::max(count, 1)), -1) {}

void BufStream::restart() {
    source()->restart();
    for (int& value : buffer_) value = source()->readChar();
}

int BufStream::readChar() {
    const int first = buffer_.front();
    // A window of 65 66 67 becomes 66 67 plus the next byte.
    std::move(buffer_.begin() + 1, buffer_.end(), buffer_.begin());
    buffer_.back() = source()->readChar();
    return first;
}

int BufStream::peekChar() {
    return buffer_.front();
}

int BufStream::lookChar(int index) const {
    if (index < 0 || index >= static_cast<int>(buffer_.size())) return -1;
    return buffer_[index];
}
