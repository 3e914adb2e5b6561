/*
 * Reads on from wherever another stream stands and, when limited, ends after a set number of
 * bytes. readChar() and readBlock() draw on one remaining count, which peeking leaves alone.
 * Positioning and sub-streams are unsupported and only report an internal error.
 */
#include "pdf/reader/EmbedStream.h"

#include <algorithm>
#include <utility>

#include "pdf/reader/PdfErrorReporter.h"

EmbedStream::EmbedStream(Stream* source, PdfObjectValue&& dictionary, bool limited, int64_t length)
    : BaseStream(std::move(dictionary)), source_(source), limited_(limited), remaining_(std::max<int64_t>(length, 0)) {}

int EmbedStream::readChar() {
    if (limited_) {
        if (remaining_ == 0) return -1;
        --remaining_;
    }
    return source_->readChar();
}

int EmbedStream::peekChar() {
    if (limited_ && remaining_ == 0) return -1;
    return source_->peekChar();
}

int EmbedStream::readBlock(uint8_t* buffer, int count) {
    // With 10 bytes left, a request for 64 becomes 10; comparing in 64 bits keeps a large
    // remainder from being cut before the cast.
    if (limited_) count = static_cast<int>(std::min<int64_t>(count, remaining_));
    if (count <= 0) return 0;
    const int delivered = source_->readBlock(buffer, count);
    // Subtracts what arrived, not what was asked for, so a short read does not use up the limit.
    if (limited_) remaining_ -= delivered;
    return delivered;
}

void EmbedStream::setPos(int64_t, int) {
    reportPdfError(PdfErrorCategory::Internal, -1, "Called setPos() on EmbedStream");
}

std::unique_ptr<BaseStream> EmbedStream::makeSubStream(int64_t, bool, int64_t, PdfObjectValue&&) {
    reportPdfError(PdfErrorCategory::Internal, -1, "Called makeSubStream() on EmbedStream");
    return nullptr;
}

int64_t EmbedStream::getStart() {
    reportPdfError(PdfErrorCategory::Internal, -1, "Called getStart() on EmbedStream");
    return 0;
}

void EmbedStream::moveStart(int64_t) {
    reportPdfError(PdfErrorCategory::Internal, -1, "Called moveStart() on EmbedStream");
}
