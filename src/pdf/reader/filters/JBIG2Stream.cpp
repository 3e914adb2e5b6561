/*
 * Decodes a whole JBIG2 image on restart and then serves its bytes from memory. restart drops the
 * earlier page and segments, parses the globals stream and then the stream's own data into two
 * segment lists, and points the output at the finished page, so that reading just walks that page
 * and inverts it. The big-endian field readers work on the input that decodeStream selects, count
 * the bytes they take and fail at its end. Segment lookup, the work budget and the size check
 * serve the segment decoders.
 */
#include "pdf/reader/filters/JBIG2Stream.h"

#include <algorithm>
#include <cstring>

#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/PdfErrorReporter.h"

namespace {

// An integer decoding context in JBIG2 is nine bits wide, so each integer table has 512 entries.
constexpr int kIntegerContexts = 1 << 9;

// Whether `stream` or any stream below it decodes JBIG2.
bool decodesJBIG2(Stream* stream) {
    // The walk covers the whole filter chain, since a JBIG2 filter may sit below another one; a
    // null stream gives false.
    for (; stream; stream = stream->innerStream()) {
        if (stream->streamKind() == StreamKind::JBIG2) return true;
    }
    return false;
}

}  // namespace

JBIG2Stream::JBIG2Stream(std::unique_ptr<Stream> source, const PdfObjectValue& globals)
    : FilterStream(std::move(source)),
      genericRegionStates_(std::make_unique<MQContextStates>(2)),
      refinementRegionStates_(std::make_unique<MQContextStates>(2)),
      iadhStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iadwStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iaexStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iaaiStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iadtStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iaitStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iafsStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iadsStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iardxStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iardyStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iardwStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iardhStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iariStates_(std::make_unique<MQContextStates>(kIntegerContexts)),
      iaidStates_(std::make_unique<MQContextStates>(2)) {
    globals.copyTo(globals_);
}

JBIG2Stream::~JBIG2Stream() {
    freeSegmentsAndPage();
}

std::unique_ptr<Stream> JBIG2Stream::create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters) {
    PdfObjectValue globals;
    if (parameters) parameters->valueForKey("JBIG2Globals", globals);
    // A globals stream decoded as JBIG2 would decode its own globals in turn.
    if (decodesJBIG2(globals.streamValue())) {
        reportPdfError(PdfErrorCategory::SyntaxError, source->position(),
                       "JBIG2Globals stream is itself JBIG2-coded; ignored");
        globals.initNull();
    }
    return std::make_unique<JBIG2Stream>(std::move(source), globals);
}

void JBIG2Stream::freeSegmentsAndPage() {
    pageBitmap_.reset();
    globalSegments_.clear();
    pageSegments_.clear();
    // An exception during parsing can leave this pointing at the global list, so it is set back
    // here.
    currentList_ = &pageSegments_;
    outputPosition_ = nullptr;
    outputEnd_ = nullptr;
}

// A restart without a close in between starts from nothing as well: the
// previous page and segments are freed first.
void JBIG2Stream::restart() {
    freeSegmentsAndPage();
    pageWidth_ = 0;
    pageHeight_ = 0;
    currentPageHeight_ = 0;
    pageDefaultPixel_ = 0;
    pageDefaultCombinationOperator_ = 0;
    workLeft_ = kWorkBudget;
    budgetReported_ = false;

    if (Stream* globalsStream = globals_.streamValue()) {
        decodeStream(globalsStream, globalSegments_);
        globalsStream->closeStream();
    }
    decodeStream(source(), pageSegments_);
    input_ = nullptr;

    if (pageBitmap_) {
        // The pointers are taken only now because growing the page may move its pixels. The end
        // leaves out the zero byte after the last row. Without a page both stay null and the
        // stream reads as empty.
        outputPosition_ = pageBitmap_->data();
        outputEnd_ = outputPosition_ + int64_t{pageBitmap_->height()} * pageBitmap_->bytesPerRow();
    }
}

void JBIG2Stream::decodeStream(Stream* input, SegmentList& list) {
    currentList_ = &list;
    input_ = input;
    input->restart();
    attachDecoders(input);
    parseSegments();
    currentList_ = &pageSegments_;
}

void JBIG2Stream::attachDecoders(Stream* input) {
    arithmeticDecoder_.attachSource(input);
    huffmanReader_.attachSource(input);
    mmrReader_.attachSource(input);
}

void JBIG2Stream::closeStream() {
    freeSegmentsAndPage();
    FilterStream::closeStream();
}

int JBIG2Stream::readChar() {
    if (outputPosition_ >= outputEnd_) return -1;
    // The page holds black as 1 and the output gives it as 0, so 0xA0 is returned as 0x5F; padding
    // bits are inverted too.
    return *outputPosition_++ ^ 0xFF;
}

int JBIG2Stream::peekChar() {
    if (outputPosition_ >= outputEnd_) return -1;
    return *outputPosition_ ^ 0xFF;
}

int JBIG2Stream::readBlock(uint8_t* buffer, int count) {
    if (count <= 0 || outputPosition_ >= outputEnd_) return 0;
    const int n = static_cast<int>(std::min<int64_t>(count, outputEnd_ - outputPosition_));
    for (int i = 0; i < n; ++i) buffer[i] = outputPosition_[i] ^ 0xFF;
    outputPosition_ += n;
    return n;
}

void JBIG2Stream::reportSyntaxError(const char* message) {
    reportPdfError(PdfErrorCategory::SyntaxError, position(), "{0:s}", message);
}

bool JBIG2Stream::readUInt8(uint32_t& value) {
    const int c = input_->readChar();
    if (c < 0) {
        segmentInputEnded_ = true;
        return false;
    }
    ++segmentBytes_;
    value = static_cast<uint32_t>(c);
    return true;
}

bool JBIG2Stream::readSignedByte(int32_t& value) {
    uint32_t byte;
    if (!readUInt8(byte)) return false;
    // The cast through int8_t extends the sign: 0xFE becomes -2.
    value = static_cast<int8_t>(static_cast<uint8_t>(byte));
    return true;
}

bool JBIG2Stream::readAtPixels(int count, int8_t* atX, int8_t* atY) {
    for (int i = 0; i < count; ++i) {
        int32_t x;
        int32_t y;
        if (!readSignedByte(x) || !readSignedByte(y)) return false;
        atX[i] = static_cast<int8_t>(x);
        atY[i] = static_cast<int8_t>(y);
    }
    return true;
}

bool JBIG2Stream::readUInt16(uint32_t& value) {
    uint32_t high;
    uint32_t low;
    // The left side of || is evaluated first, which guarantees that the high byte is read first:
    // 0x01 then 0x2C gives 300.
    if (!readUInt8(high) || !readUInt8(low)) return false;
    value = (high << 8) | low;
    return true;
}

bool JBIG2Stream::readUInt32(uint32_t& value) {
    uint32_t high;
    uint32_t low;
    if (!readUInt16(high) || !readUInt16(low)) return false;
    value = (high << 16) | low;
    return true;
}

bool JBIG2Stream::readInt32(int32_t& value) {
    uint32_t bits;
    if (!readUInt32(bits)) return false;
    value = static_cast<int32_t>(bits);
    return true;
}

bool JBIG2Stream::readRegionInfo(JBIG2RegionInfo& info) {
    uint32_t flags;
    if (!readUInt32(info.width) || !readUInt32(info.height) || !readInt32(info.x) || !readInt32(info.y) ||
        !readUInt8(flags)) {
        return false;
    }
    // Three bits allow 0 to 7 but the operators end at 4; JBIG2Bitmap::combineAt draws nothing for
    // 5 to 7.
    info.combinationOperator = static_cast<int>(flags & 7);
    return true;
}

// The global list wins when both hold the number, and within a list the earliest segment does. The
// list keeps ownership, so the pointer lasts until takeOutSegment, a restart or a close frees the
// segment.
JBIG2Segment* JBIG2Stream::segmentWithNumber(uint32_t number) const {
    for (const SegmentList* list : {&globalSegments_, &pageSegments_}) {
        for (const std::unique_ptr<JBIG2Segment>& segment : *list) {
            if (segment->segmentNumber() == number) return segment.get();
        }
    }
    return nullptr;
}

void JBIG2Stream::takeOutSegment(uint32_t number) {
    for (SegmentList* list : {&globalSegments_, &pageSegments_}) {
        auto found = std::find_if(list->begin(), list->end(), [number](const std::unique_ptr<JBIG2Segment>& segment) {
            return segment->segmentNumber() == number;
        });
        if (found != list->end()) {
            // Erasing destroys the segment, so pointers to it end here. The search order matches
            // segmentWithNumber, so this is the segment that lookup finds for the number.
            list->erase(found);
            return;
        }
    }
}

void JBIG2Stream::addSegment(std::unique_ptr<JBIG2Segment> segment) {
    currentList_->push_back(std::move(segment));
}

bool JBIG2Stream::chargeWork(int64_t amount) {
    if (amount <= workLeft_) {
        workLeft_ -= amount;
        return true;
    }
    // A refusal empties the budget, so that later, smaller steps fail as well: with 100 left, a
    // charge of 150 is refused and so is a following 60.
    workLeft_ = 0;
    if (!budgetReported_) {
        budgetReported_ = true;
        reportSyntaxError("JBIG2 stream decodes too many pixels; the rest is dropped");
    }
    return false;
}

bool JBIG2Stream::checkRegionSize(int64_t width, int64_t height) {
    // With 64-bit arguments an unsigned size from the file such as 0xFFFFFFFF can arrive as
    // 4294967295, not as -1, and is refused and reported with its real value.
    if (JBIG2Bitmap::isAllowedSize(width, height)) return true;
    reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad JBIG2 region size ({0:lld} x {1:lld})",
                   static_cast<long long>(width), static_cast<long long>(height));
    return false;
}
