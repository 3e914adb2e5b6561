/*
 * Serves a byte range of a shared file through one window of 4096 bytes. Reads drain the window
 * until bufferIndex_ meets bufferFill_, then refill() loads the bytes that follow it. Restarts and
 * seeks only empty the window at a new offset, so the file is not read until the next read call.
 */
#include "pdf/reader/FileStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

FileStream::FileStream(std::shared_ptr<const PdfFile> file, int64_t start, bool limited, int64_t length,
                       PdfObjectValue&& dictionary)
    : BaseStream(std::move(dictionary)),
      file_(std::move(file)),
      start_(std::max<int64_t>(start, 0)),
      limited_(limited),
      length_(std::max<int64_t>(length, 0)),
      bufferPosition_(start_) {}

void FileStream::emptyBufferAt(int64_t position) {
    bufferPosition_ = position;
    bufferIndex_ = 0;
    bufferFill_ = 0;
}

bool FileStream::refill() {
    // Steps over what was loaded before: a window at 1000 with 4096 bytes moves to 5096. An
    // emptied window has a fill of 0 and so loads at its own offset.
    emptyBufferAt(bufferPosition_ + bufferFill_);
    int64_t wanted = kBufferSize;
    // With start 100 and length 50, a window at 140 may load 10 bytes. At or past 150 the result
    // is not positive, which ends the data.
    if (limited_) wanted = std::min(wanted, start_ + length_ - bufferPosition_);
    if (wanted <= 0) return false;
    bufferFill_ = static_cast<int>(file_->readAt(bufferPosition_, buffer_, wanted));
    return bufferFill_ > 0;
}

void FileStream::restart() {
    emptyBufferAt(start_);
}

int FileStream::readChar() {
    if (bufferIndex_ >= bufferFill_ && !refill()) return -1;
    return buffer_[bufferIndex_++];
}

int FileStream::peekChar() {
    if (bufferIndex_ >= bufferFill_ && !refill()) return -1;
    return buffer_[bufferIndex_];
}

int FileStream::readBlock(uint8_t* buffer, int count) {
    int delivered = 0;
    while (delivered < count) {
        if (bufferIndex_ >= bufferFill_ && !refill()) break;
        const int n = std::min(count - delivered, bufferFill_ - bufferIndex_);
        memcpy(buffer + delivered, buffer_ + bufferIndex_, static_cast<size_t>(n));
        bufferIndex_ += n;
        delivered += n;
    }
    return delivered;
}

void FileStream::setPos(int64_t position, int direction) {
    if (direction >= 0) {
        emptyBufferAt(std::max<int64_t>(position, 0));
    } else {
        const int64_t size = file_->size();
        // Counted back from the end of the file, not of the range: position 30 in a file of 1000
        // bytes gives 970.
        emptyBufferAt(size - std::clamp<int64_t>(position, 0, size));
    }
}

std::unique_ptr<BaseStream> FileStream::makeSubStream(int64_t start, bool limited, int64_t length,
                                                      PdfObjectValue&& dictionary) {
    return std::make_unique<FileStream>(file_, start, limited, length, std::move(dictionary));
}

void FileStream::moveStart(int64_t delta) {
    start_ = std::max<int64_t>(start_ + delta, 0);
    emptyBufferAt(start_);
}
