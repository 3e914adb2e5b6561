// JBIG2Decode: bi-level images coded as a sequence of JBIG2 segments (the
// embedded organisation, without a file header), optionally preceded by the
// shared segments of the JBIG2Globals stream. restart decodes every segment
// into one page bitmap; the page is then read row by row, a black pixel as a
// 0 bit.
//
// The decoding is split by segment family:
// - JBIG2Stream.cpp: the stream, its output and its reading operations;
// - JBIG2StreamSegments.cpp: segment headers, dispatch, page information and
//   drawing regions on the page;
// - JBIG2StreamRegions.cpp: generic and refinement regions and the context
//   tables they use;
// - JBIG2StreamSymbols.cpp: symbol and pattern dictionaries, text and
//   halftone regions.
//
// Sizes and counts come from the file, so every bitmap is checked against
// JBIG2Bitmap's bound before it is made, and one stream decodes at most
// kWorkBudget pixels and placed instances per restart: a hostile stream costs
// bounded memory and time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/reader/FilterStream.h"
#include "pdf/reader/PdfObjectValue.h"
#include "pdf/reader/filters/JBIG2CodeTableSegment.h"
#include "pdf/reader/filters/JBIG2HuffmanReader.h"
#include "pdf/reader/filters/JBIG2MMRReader.h"
#include "pdf/reader/filters/JBIG2Segment.h"
#include "pdf/reader/filters/MQArithmeticDecoder.h"

class PdfDictionaryObject;

// The region segment information field that starts every region segment.
struct JBIG2RegionInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    // Signed positions on the page.
    int32_t x = 0;
    int32_t y = 0;
    int combinationOperator = 0;
};

// Where a bitmap's MMR data ends: with the end-of-block pattern, or after
// `length` bytes from its start (what the rows leave is skipped). A length
// below 0 is unknown; with the pattern, a length bounds what may be read.
struct JBIG2MMRDataEnd {
    int64_t length = -1;
    bool endOfBlock = true;
};

class JBIG2Stream : public FilterStream {
public:
    // Decoded pixels and placed symbol or pattern instances one restart may
    // cost; past it the current segment ends with a report. The fuzzing
    // build, where a decision costs a hundred times more, takes less.
#ifdef QD_FUZZING_BUILD
    static constexpr int64_t kWorkBudget = int64_t{1} << 22;
#else
    static constexpr int64_t kWorkBudget = int64_t{1} << 30;
#endif
    // What a step that decodes integers but no pixels (a placed instance, a
    // height class, an export run) is charged: several integers of a dozen
    // and more decisions each cost about what 64 pixels do.
    static constexpr int64_t kIntegerStepWork = 64;

    // `globals` is the fetched JBIG2Globals value (None or Null when absent);
    // only a stream value is used.
    JBIG2Stream(std::unique_ptr<Stream> source, const PdfObjectValue& globals);
    ~JBIG2Stream() override;
    // The maker of the filter table. A globals stream that is itself decoded
    // with JBIG2Decode is reported and not used.
    static std::unique_ptr<Stream> create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters);

    StreamKind streamKind() const override {
        return StreamKind::JBIG2;
    }
    void restart() override;
    void closeStream() override;
    int readChar() override;
    int peekChar() override;
    int readBlock(uint8_t* buffer, int count) override;

private:
    using SegmentList = std::vector<std::unique_ptr<JBIG2Segment>>;

    // Stream and output (JBIG2Stream.cpp).
    void freeSegmentsAndPage();
    void decodeStream(Stream* input, SegmentList& list);
    void attachDecoders(Stream* input);
    void reportSyntaxError(const char* message);

    // Reading from the current input; each adds to the segment byte count
    // and gives false at the end of the input.
    bool readUInt8(uint32_t& value);
    bool readSignedByte(int32_t& value);
    // `count` adaptive template pixels: x and y, a signed byte each.
    bool readAtPixels(int count, int8_t* atX, int8_t* atY);
    bool readUInt16(uint32_t& value);
    bool readUInt32(uint32_t& value);
    bool readInt32(int32_t& value);
    bool readRegionInfo(JBIG2RegionInfo& info);

    // Segment lookup: the global list first, then the page list.
    JBIG2Segment* segmentWithNumber(uint32_t number) const;
    void takeOutSegment(uint32_t number);
    // Keeps an intermediate result (an intermediate region, a dictionary, a
    // code table) for later segments.
    void addSegment(std::unique_ptr<JBIG2Segment> segment);

    // Takes `amount` from the restart's work budget; false, with one report,
    // once the budget is spent (the caller then ends its segment).
    bool chargeWork(int64_t amount);
    // Whether a bitmap of that size may be decoded; false after a report.
    bool checkRegionSize(int64_t width, int64_t height);

    // Segments (JBIG2StreamSegments.cpp).
    void parseSegments();
    bool readSegmentHeader(uint32_t& number, uint32_t& type, std::vector<uint32_t>& referredTo, uint32_t& dataLength);
    // False when parsing ends.
    bool dispatchSegment(uint32_t number, uint32_t type, const std::vector<uint32_t>& referredTo, uint32_t dataLength);
    bool checkSegmentLength(uint32_t type, uint32_t dataLength);
    bool skipBytes(uint32_t count);
    void readPageInfo();
    // Grows a page of unknown height so that rows up to y + height exist.
    void growPageFor(int64_t y, int64_t height);
    // Draws an immediate region's bitmap on the page (growing a page of
    // unknown height first).
    void drawRegionOnPage(const JBIG2Bitmap& bitmap, const JBIG2RegionInfo& info);

    // Generic and refinement regions (JBIG2StreamRegions.cpp).
    void decodeGenericRegionSegment(uint32_t number, bool immediate, bool lossless, uint32_t dataLength);
    void decodeRefinementRegionSegment(uint32_t number, bool immediate, bool lossless, uint32_t dataLength,
                                       const std::vector<uint32_t>& referredTo);
    // Null, after a report, for a size beyond the bound or a spent budget.
    // The arithmetic path expects the generic table prepared and the
    // arithmetic decoder begun.
    std::unique_ptr<JBIG2Bitmap> decodeGenericBitmap(bool mmr, int32_t width, int32_t height, int templateId,
                                                     bool typicalPrediction, bool useSkip, const JBIG2Bitmap* skip,
                                                     const int8_t* atX, const int8_t* atY, JBIG2MMRDataEnd mmrEnd = {});
    std::unique_ptr<JBIG2Bitmap> decodeRefinementBitmap(int32_t width, int32_t height, int templateId,
                                                        bool typicalPrediction, const JBIG2Bitmap& reference,
                                                        int32_t dx, int32_t dy, const int8_t* atX, const int8_t* atY);
    void decodeGenericArithmetic(JBIG2Bitmap& bitmap, int templateId, bool typicalPrediction, bool useSkip,
                                 const JBIG2Bitmap* skip, const int8_t* atX, const int8_t* atY);
    void decodeGenericMMR(JBIG2Bitmap& bitmap, JBIG2MMRDataEnd end);
    int64_t readMMRRun(bool white);
    void finishMMRRow(JBIG2Bitmap& bitmap, int32_t y, std::vector<int64_t>& elements);
    void resetGenericStates(int templateId, const MQContextStates* retained);
    void resetRefinementStates(int templateId, const MQContextStates* retained);
    void resetIntegerStates(uint32_t symbolCodeLength);

    // Symbol and pattern dictionaries, text and halftone regions
    // (JBIG2StreamSymbols.cpp). False from the symbol dictionary ends
    // parsing.
    bool decodeSymbolDictionarySegment(uint32_t number, uint32_t dataLength, const std::vector<uint32_t>& referredTo);
    void decodeTextRegionSegment(uint32_t number, bool immediate, bool lossless, uint32_t dataLength,
                                 const std::vector<uint32_t>& referredTo);
    std::unique_ptr<JBIG2Bitmap> decodeTextRegionBitmap(
        bool huffman, bool refine, int32_t width, int32_t height, uint32_t instanceCount, uint32_t logStrips,
        uint32_t symbolCount, const JBIG2HuffmanLine* symbolCodeTable, uint32_t symbolCodeLength,
        JBIG2Bitmap* const* symbols, int defaultPixel, int combinationOperator, bool transposed, int referenceCorner,
        int32_t sOffset, const JBIG2HuffmanLine* firstSTable, const JBIG2HuffmanLine* deltaSTable,
        const JBIG2HuffmanLine* deltaTTable, const JBIG2HuffmanLine* refinementWidthTable,
        const JBIG2HuffmanLine* refinementHeightTable, const JBIG2HuffmanLine* refinementXTable,
        const JBIG2HuffmanLine* refinementYTable, const JBIG2HuffmanLine* refinementSizeTable, int refinementTemplate,
        const int8_t* refinementAtX, const int8_t* refinementAtY);
    void decodePatternDictionarySegment(uint32_t number, uint32_t dataLength);
    void decodeHalftoneRegionSegment(uint32_t number, bool immediate, bool lossless, uint32_t dataLength,
                                     const std::vector<uint32_t>& referredTo);

    PdfObjectValue globals_;

    uint32_t pageWidth_ = 0;
    // As given: 0xFFFFFFFF when the page grows as regions arrive.
    uint32_t pageHeight_ = 0;
    uint32_t currentPageHeight_ = 0;
    int pageDefaultPixel_ = 0;
    int pageDefaultCombinationOperator_ = 0;
    std::unique_ptr<JBIG2Bitmap> pageBitmap_;

    // While the globals stream is parsed, new segments go to the global
    // list; afterwards to the page list.
    SegmentList globalSegments_;
    SegmentList pageSegments_;
    SegmentList* currentList_ = &pageSegments_;

    Stream* input_ = nullptr;
    // Bytes of the current segment read through the operations above, and
    // whether one of them met the end of the input (the segment's reader
    // reports a field found missing).
    uint32_t segmentBytes_ = 0;
    bool segmentInputEnded_ = false;
    int64_t workLeft_ = kWorkBudget;
    bool budgetReported_ = false;

    const uint8_t* outputPosition_ = nullptr;
    const uint8_t* outputEnd_ = nullptr;

    MQArithmeticDecoder arithmeticDecoder_;
    JBIG2HuffmanReader huffmanReader_;
    JBIG2MMRReader mmrReader_;

    std::unique_ptr<MQContextStates> genericRegionStates_;
    std::unique_ptr<MQContextStates> refinementRegionStates_;
    // The integer tables of the text region and symbol dictionary
    // procedures, one per integer type, and the symbol ID table.
    std::unique_ptr<MQContextStates> iadhStates_;
    std::unique_ptr<MQContextStates> iadwStates_;
    std::unique_ptr<MQContextStates> iaexStates_;
    std::unique_ptr<MQContextStates> iaaiStates_;
    std::unique_ptr<MQContextStates> iadtStates_;
    std::unique_ptr<MQContextStates> iaitStates_;
    std::unique_ptr<MQContextStates> iafsStates_;
    std::unique_ptr<MQContextStates> iadsStates_;
    std::unique_ptr<MQContextStates> iardxStates_;
    std::unique_ptr<MQContextStates> iardyStates_;
    std::unique_ptr<MQContextStates> iardwStates_;
    std::unique_ptr<MQContextStates> iardhStates_;
    std::unique_ptr<MQContextStates> iariStates_;
    std::unique_ptr<MQContextStates> iaidStates_;
};
