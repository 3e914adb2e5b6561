/*
 * Turns MMR-coded bytes into run lengths and mode codes through a small bit buffer. Each code read
 * fills the buffer to the width of a lookup table, peeks at that many bits and consumes just the
 * matched code's length, so the unused bits stay for the next read. limitData has to follow
 * resetBits, which lifts the limit.
 */
#include "pdf/reader/filters/JBIG2MMRReader.h"

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/Stream.h"

void JBIG2MMRReader::attachSource(Stream* source) {
    source_ = source;
    bitsHeld_ = 0;
}

void JBIG2MMRReader::resetBits() {
    bitsHeld_ = 0;
    dataBytes_ = 0;
    dataLimit_.reset();
}

void JBIG2MMRReader::fill(int count) {
    while (bitsHeld_ < count) {
        // At the limit zero bits are shifted in and neither byte count moves, so the source stays
        // where it is.
        if (dataLimit_ && dataBytes_ >= *dataLimit_) {
            buffer_ <<= 8;
            bitsHeld_ += 8;
            continue;
        }
        const int c = source_->readChar();
        ++dataBytes_;
        ++segmentBytes_;
        // Past the end of the source the data reads as 0xFF bytes.
        buffer_ = (buffer_ << 8) | (c < 0 ? 0xFFu : static_cast<uint32_t>(c));
        bitsHeld_ += 8;
    }
}

std::optional<FaxMode> JBIG2MMRReader::readTwoDimCode() {
    fill(kFaxModeLookupBits);
    const FaxCodeEntry& entry = FaxCodeTables::lookUpMode(peek(kFaxModeLookupBits));
    if (entry.length == 0) return std::nullopt;
    consume(entry.length);
    return static_cast<FaxMode>(entry.value);
}

int JBIG2MMRReader::readWhiteRun() {
    return readRun(FaxCodeTables::lookUpWhiteRun, kFaxWhiteLookupBits, "Bad white code in JBIG2 MMR stream");
}

int JBIG2MMRReader::readBlackRun() {
    return readRun(FaxCodeTables::lookUpBlackRun, kFaxBlackLookupBits, "Bad black code in JBIG2 MMR stream");
}

int JBIG2MMRReader::readRun(const FaxCodeEntry& (*lookUp)(uint32_t), int lookupBits, const char* badCodeMessage) {
    fill(lookupBits);
    const FaxCodeEntry& entry = lookUp(peek(lookupBits));
    if (entry.length == 0) {
        reportPdfError(PdfErrorCategory::SyntaxError, source_->position(), badCodeMessage);
        consume(1);
        return 1;
    }
    consume(entry.length);
    return entry.value;
}

void JBIG2MMRReader::skipTo(uint32_t length) {
    while (dataBytes_ < length) {
        if (source_->readChar() < 0) break;
        ++dataBytes_;
        ++segmentBytes_;
    }
    // Bits still held belong to bytes already counted, so they are dropped and the next code
    // starts at the source's position.
    bitsHeld_ = 0;
}
