// Segment headers, their dispatch, page information and the page bitmap.
#include <cstring>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JBIG2Stream.h"

namespace {

constexpr uint32_t kUnknownLength = 0xFFFFFFFFu;
constexpr uint32_t kUnknownPageHeight = 0xFFFFFFFFu;
// A segment may leave this many bytes of its data unread.
constexpr uint32_t kMaxUnreadSegmentBytes = 65536;

enum SegmentType : uint32_t {
    kSymbolDictionary = 0,
    kIntermediateTextRegion = 4,
    kImmediateTextRegion = 6,
    kImmediateLosslessTextRegion = 7,
    kPatternDictionary = 16,
    kIntermediateHalftoneRegion = 20,
    kImmediateHalftoneRegion = 22,
    kImmediateLosslessHalftoneRegion = 23,
    kIntermediateGenericRegion = 36,
    kImmediateGenericRegion = 38,
    kImmediateLosslessGenericRegion = 39,
    kIntermediateRefinementRegion = 40,
    kImmediateRefinementRegion = 42,
    kImmediateLosslessRefinementRegion = 43,
    kPageInformation = 48,
    kEndOfStripe = 50,
    kProfiles = 52,
    kCodeTable = 53,
    kExtension = 62,
};

bool isRegionSegment(uint32_t type) {
    return (type >= kIntermediateTextRegion && type <= kImmediateLosslessTextRegion) ||
           (type >= kIntermediateHalftoneRegion && type <= kImmediateLosslessRefinementRegion);
}

}  // namespace

void JBIG2Stream::parseSegments() {
    std::vector<uint32_t> referredTo;
    for (;;) {
        uint32_t number;
        // The end of the input before a segment is the end of the data.
        if (!readUInt32(number)) return;
        uint32_t type;
        uint32_t dataLength;
        if (!readSegmentHeader(number, type, referredTo, dataLength)) {
            reportSyntaxError("Unexpected EOF in JBIG2 stream");
            return;
        }
        if (!pageBitmap_ && isRegionSegment(type)) {
            reportSyntaxError("First JBIG2 segment associated with a page must be a page information segment");
            return;
        }
        segmentBytes_ = 0;
        segmentInputEnded_ = false;
        arithmeticDecoder_.resetBytesConsumed();
        huffmanReader_.resetBytesConsumed();
        mmrReader_.resetSegmentBytes();
        if (!dispatchSegment(number, type, referredTo, dataLength)) return;
        if (!checkSegmentLength(type, dataLength)) return;
    }
}

// The header after the segment number. False at the end of the input.
bool JBIG2Stream::readSegmentHeader(uint32_t& number, uint32_t& type, std::vector<uint32_t>& referredTo,
                                    uint32_t& dataLength) {
    uint32_t flags;
    uint32_t countByte;
    if (!readUInt8(flags) || !readUInt8(countByte)) return false;
    type = flags & 0x3F;
    uint32_t count = countByte >> 5;
    if (count == 7) {
        uint32_t low;
        uint32_t high;
        if (!readUInt8(high) || !readUInt16(low)) return false;
        count = ((countByte << 24) | (high << 16) | low) & 0x1FFFFFFF;
        if (!skipBytes((count + 8) / 8)) return false;
    }
    // The count comes from the file: the list grows as numbers arrive, so
    // a count the data cannot back costs nothing.
    referredTo.clear();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t referred;
        bool ok;
        if (number <= 256) {
            ok = readUInt8(referred);
        } else if (number <= 65536) {
            ok = readUInt16(referred);
        } else {
            ok = readUInt32(referred);
        }
        if (!ok) return false;
        referredTo.push_back(referred);
    }
    uint32_t pageAssociation;
    const bool longPageAssociation = (flags & 0x40) != 0;
    if (!(longPageAssociation ? readUInt32(pageAssociation) : readUInt8(pageAssociation))) return false;
    return readUInt32(dataLength);
}

bool JBIG2Stream::dispatchSegment(uint32_t number, uint32_t type, const std::vector<uint32_t>& referredTo,
                                  uint32_t dataLength) {
    switch (type) {
        case kSymbolDictionary:
            return decodeSymbolDictionarySegment(number, dataLength, referredTo);
        case kIntermediateTextRegion:
        case kImmediateTextRegion:
        case kImmediateLosslessTextRegion:
            decodeTextRegionSegment(number, type != kIntermediateTextRegion, type == kImmediateLosslessTextRegion,
                                    dataLength, referredTo);
            return true;
        case kPatternDictionary:
            decodePatternDictionarySegment(number, dataLength);
            return true;
        case kIntermediateHalftoneRegion:
        case kImmediateHalftoneRegion:
        case kImmediateLosslessHalftoneRegion:
            decodeHalftoneRegionSegment(number, type != kIntermediateHalftoneRegion,
                                        type == kImmediateLosslessHalftoneRegion, dataLength, referredTo);
            return true;
        case kIntermediateGenericRegion:
        case kImmediateGenericRegion:
        case kImmediateLosslessGenericRegion:
            decodeGenericRegionSegment(number, type != kIntermediateGenericRegion,
                                       type == kImmediateLosslessGenericRegion, dataLength);
            return true;
        case kIntermediateRefinementRegion:
        case kImmediateRefinementRegion:
        case kImmediateLosslessRefinementRegion:
            decodeRefinementRegionSegment(number, type != kIntermediateRefinementRegion,
                                          type == kImmediateLosslessRefinementRegion, dataLength, referredTo);
            return true;
        case kPageInformation:
            readPageInfo();
            return true;
        case kEndOfStripe:
        case kProfiles:
        case kExtension:
            // Nothing here changes the image: the length check drops the data.
            return true;
        case kCodeTable:
            if (std::unique_ptr<JBIG2CodeTable> table = decodeCodeTableSegment(number, dataLength, huffmanReader_)) {
                addSegment(std::move(table));
            }
            return true;
        default:
            reportSyntaxError("Unknown segment type in JBIG2 stream");
            if (!skipBytes(dataLength)) {
                reportSyntaxError("Unexpected EOF in JBIG2 stream");
                return false;
            }
            return true;
    }
}

// Skips what the segment's reader left of its data; false when parsing
// ends. Only an immediate generic region may leave its length unknown: its
// reader found the end itself. Data cut short is reported here, as the
// entropy decoders read on past the end of the input without a word,
// unless the segment's reader has already reported a missing field.
bool JBIG2Stream::checkSegmentLength(uint32_t type, uint32_t dataLength) {
    if (type == kImmediateGenericRegion && dataLength == kUnknownLength) return true;
    const uint64_t consumed = uint64_t{segmentBytes_} + arithmeticDecoder_.bytesConsumed() +
                              huffmanReader_.bytesConsumed() + mmrReader_.segmentBytesRead();
    if (consumed > dataLength || dataLength - consumed > kMaxUnreadSegmentBytes) {
        reportSyntaxError("Invalid segment length in JBIG2 stream");
        return false;
    }
    const bool endReported = segmentInputEnded_;
    if (!skipBytes(static_cast<uint32_t>(dataLength - consumed)) && !endReported) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
    }
    return true;
}

bool JBIG2Stream::skipBytes(uint32_t count) {
    uint32_t byte;
    for (uint32_t i = 0; i < count; ++i) {
        if (!readUInt8(byte)) return false;
    }
    return true;
}

void JBIG2Stream::readPageInfo() {
    uint32_t width;
    uint32_t height;
    uint32_t resolutionX;
    uint32_t resolutionY;
    uint32_t flags;
    uint32_t striping;
    if (!readUInt32(width) || !readUInt32(height) || !readUInt32(resolutionX) || !readUInt32(resolutionY) ||
        !readUInt8(flags) || !readUInt16(striping)) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return;
    }
    pageWidth_ = width;
    pageHeight_ = height;
    currentPageHeight_ = height == kUnknownPageHeight ? (striping & 0x7FFF) : height;
    pageDefaultPixel_ = (flags >> 2) & 1;
    pageDefaultCombinationOperator_ = static_cast<int>((flags >> 3) & 3);
    pageBitmap_.reset();
    if (!checkRegionSize(pageWidth_, currentPageHeight_)) return;
    pageBitmap_ =
        std::make_unique<JBIG2Bitmap>(0, static_cast<int32_t>(pageWidth_), static_cast<int32_t>(currentPageHeight_));
    pageBitmap_->clear(pageDefaultPixel_);
}

void JBIG2Stream::growPageFor(int64_t y, int64_t height) {
    if (pageHeight_ != kUnknownPageHeight || !pageBitmap_) return;
    const int64_t bottom = y + height;
    if (bottom > currentPageHeight_ && bottom <= INT32_MAX) {
        pageBitmap_->growToHeight(static_cast<int32_t>(bottom), pageDefaultPixel_);
    }
}

// Positions are signed and sizes unsigned: the bottom is worked out in 64
// bits, and whatever lands outside the page draws nothing.
void JBIG2Stream::drawRegionOnPage(const JBIG2Bitmap& bitmap, const JBIG2RegionInfo& info) {
    growPageFor(info.y, bitmap.height());
    pageBitmap_->combineAt(bitmap, info.x, info.y, info.combinationOperator);
}
