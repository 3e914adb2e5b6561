// Generic and refinement regions: the two bitmap decoding procedures every
// other region builds on, their own segments, and the context tables.
#include <algorithm>
#include <optional>

#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/JBIG2Stream.h"

namespace {

constexpr uint32_t kUnknownLength = 0xFFFFFFFFu;
// Bytes of a generic region segment before its data: the region segment
// information, the flags, and nothing else in MMR coding.
constexpr int64_t kGenericRegionHeaderBytes = 18;

constexpr int kGenericContextBits[4] = {16, 13, 10, 10};
constexpr int kRefinementContextBits[2] = {13, 10};
// A generic row's typical-prediction bit shares the context of one fixed
// neighbourhood per template, which the standard numbers 0x9B25, 0x0795,
// 0x00E5 and 0x0195 (its pixels in raster order, the first highest); these
// are the same neighbourhoods in the numbering below. Template 3's is row
// y-1 .##.. from x-3, row y .#.# from x-4 and the AT pixel set: 0x18B.
constexpr int kGenericTypicalContexts[4] = {0x3953, 0x079A, 0x0E3, 0x18B};
// A refinement row's typical-prediction flag shares the context of a pixel
// whose neighbours are all white but the reference pixel at its own place:
// bit 6 of template 0's numbering below, bit 3 of template 1's.
constexpr int kRefinementTypicalContexts[2] = {0x0040, 0x0008};

// One row's neighbours of a context template: pixels `left` to `right` of
// the row `rowOffset` above, kept in a shift register that moves one pixel
// per decoded pixel.
struct TemplateRow {
    int rowOffset;
    int left;
    int right;
    int shift;  // where the row's bits stand in the context
};

struct GenericTemplate {
    TemplateRow rows[3];
    int rowCount;
    int atCount;
};

// Bits high to low: the rows in order, then the AT pixels.
constexpr GenericTemplate kGenericTemplates[4] = {
    {{{2, -1, 1, 13}, {1, -2, 2, 8}, {0, -4, -1, 4}}, 3, 4},
    {{{2, -1, 2, 9}, {1, -2, 2, 4}, {0, -3, -1, 1}}, 3, 1},
    {{{2, -1, 1, 7}, {1, -2, 1, 3}, {0, -2, -1, 1}}, 3, 1},
    {{{1, -3, 1, 5}, {0, -4, -1, 1}, {0, 0, 0, 0}}, 2, 1},
};

// Pixel x of a row (null: a row outside the bitmap), 0 outside.
inline uint32_t rowPixel(const uint8_t* row, int64_t x, int64_t width) {
    if (!row || x < 0 || x >= width) return 0;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// A row near the pixel being decoded, 64 of its pixels at a time. Pixel x
// of the decoded row faces pixel first + x of this one, and pixel
// first + x + o stands at bit 39 - o for o from -24 to 32. The register
// moves one pixel per decoded pixel and takes in 8 pixels at every eighth;
// outside the row it reads 0.
class RowRegister {
public:
    static constexpr int kLeftmost = -24;
    static constexpr int kRightmost = 32;

    // `row` holds `width` pixels; null stands for a row outside the bitmap.
    RowRegister(const uint8_t* row, int64_t width, int64_t first = 0) : row_(row), width_(width), first_(first) {
        // The groups as they stand at pixel 0; group 4 comes in there.
        for (int k = -3; k < 4; ++k) bits_ |= uint64_t{group(k)} << (32 - 8 * k);
    }
    // At pixel 8k.
    void takeByte(int64_t k) { bits_ |= group(k + 4); }
    void advance() { bits_ <<= 1; }
    // Pixels x + left to x + right, the leftmost highest.
    uint32_t pixels(int left, int right) const {
        return static_cast<uint32_t>(bits_ >> (39 - right)) & ((1u << (right - left + 1)) - 1);
    }
    const uint64_t& bits() const { return bits_; }

private:
    // The 8 pixels from first + 8k on, the first highest.
    uint32_t group(int64_t k) const {
        const int64_t from = first_ + 8 * k;
        if (!row_ || from >= width_ || from + 8 <= 0) return 0;
        if (from >= 0 && from + 8 <= width_) {
            const int64_t byte = from >> 3;
            const int shift = static_cast<int>(from & 7);
            if (shift == 0) return row_[byte];
            return ((uint32_t{row_[byte]} << 8 | row_[byte + 1]) >> (8 - shift)) & 0xFF;
        }
        uint32_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = (bits << 1) | rowPixel(row_, from + i, width_);
        return bits;
    }

    const uint8_t* row_;
    int64_t width_;
    int64_t first_;
    uint64_t bits_ = 0;
};

// Where an AT pixel is read from. Pixels of the current row right of the
// one being decoded, and rows below, are not decoded yet: 0.
struct AtSource {
    enum Kind { Zero, CurrentRow, RowAbove1, RowAbove2, Fetch };
    Kind kind = Zero;
    int shift = 0;  // the pixel's bit in its register
};

// The decoded pixels left of x on the current row: pixel x + o at bit -o - 1.
constexpr int kCurrentRowPixels = 64;

AtSource atSourceFor(int atX, int atY) {
    if (atY > 0 || (atY == 0 && atX >= 0)) return {AtSource::Zero, 0};
    if (atY == 0) {
        return -atX <= kCurrentRowPixels ? AtSource{AtSource::CurrentRow, -atX - 1} : AtSource{AtSource::Fetch, 0};
    }
    if (atY >= -2 && atX >= RowRegister::kLeftmost && atX <= RowRegister::kRightmost) {
        return {atY == -1 ? AtSource::RowAbove1 : AtSource::RowAbove2, 39 - atX};
    }
    return {AtSource::Fetch, 0};
}

// One row of a generic region with template T. The template's own pixels
// come from registers, and so do the AT pixels in rows y - 2 to y within the
// registers' reach; the others are fetched with bounds checks, which only
// `kAtInRegisters` false (some AT pixel lies elsewhere) looks for. Skipped
// pixels stay 0.
template <int T, bool kAtInRegisters>
void decodeGenericRow(JBIG2Bitmap& bitmap, int32_t y, const int8_t* atX, const int8_t* atY, const AtSource* at,
                      const JBIG2Bitmap* skip, MQArithmeticDecoder& decoder, MQContextStates& states) {
    constexpr GenericTemplate shape = kGenericTemplates[T];
    const int64_t width = bitmap.width();
    uint8_t* row = bitmap.row(y);
    RowRegister above1(y >= 1 ? bitmap.row(y - 1) : nullptr, width);
    RowRegister above2(y >= 2 ? bitmap.row(y - 2) : nullptr, width);
    uint64_t current = 0;
    const uint64_t zero = 0;
    const uint64_t* atBits[4] = {&zero, &zero, &zero, &zero};
    const uint8_t* atRows[4] = {};
    for (int i = 0; i < shape.atCount; ++i) {
        if (at[i].kind == AtSource::CurrentRow) atBits[i] = &current;
        if (at[i].kind == AtSource::RowAbove1) atBits[i] = &above1.bits();
        if (at[i].kind == AtSource::RowAbove2) atBits[i] = &above2.bits();
        const int64_t atRow = int64_t{y} + atY[i];
        if (atRow >= 0 && atRow < bitmap.height()) atRows[i] = bitmap.row(static_cast<int32_t>(atRow));
    }
    uint32_t byte = 0;
    for (int64_t x = 0; x < width; ++x) {
        if ((x & 7) == 0) {
            above1.takeByte(x >> 3);
            above2.takeByte(x >> 3);
        }
        uint32_t context = 0;
        for (int i = 0; i < shape.rowCount; ++i) {
            const TemplateRow& part = shape.rows[i];
            const uint32_t pixels = part.rowOffset == 0   ? static_cast<uint32_t>(current) & ((1u << -part.left) - 1)
                                    : part.rowOffset == 1 ? above1.pixels(part.left, part.right)
                                                          : above2.pixels(part.left, part.right);
            context |= pixels << part.shift;
        }
        for (int i = 0; i < shape.atCount; ++i) {
            // Fetched pixels lie in rows above or 64 and more to the left,
            // in bytes already written.
            const uint32_t pixel = kAtInRegisters || at[i].kind != AtSource::Fetch
                                       ? static_cast<uint32_t>(*atBits[i] >> at[i].shift) & 1
                                       : rowPixel(atRows[i], x + atX[i], width);
            context |= pixel << (shape.atCount - 1 - i);
        }
        uint32_t pixel = 0;
        if (!skip || !skip->getPixel(x, y))
            pixel = static_cast<uint32_t>(decoder.decodeDecision(static_cast<int>(context), states));
        current = (current << 1) | pixel;
        byte = (byte << 1) | pixel;
        if ((x & 7) == 7) {
            row[x >> 3] = static_cast<uint8_t>(byte);
            byte = 0;
        }
        above1.advance();
        above2.advance();
    }
    if (width & 7) row[width >> 3] = static_cast<uint8_t>(byte << (8 - (width & 7)));
}

template <int T>
void decodeGenericRow(bool atInRegisters, JBIG2Bitmap& bitmap, int32_t y, const int8_t* atX, const int8_t* atY,
                      const AtSource* at, const JBIG2Bitmap* skip, MQArithmeticDecoder& decoder,
                      MQContextStates& states) {
    if (atInRegisters) {
        decodeGenericRow<T, true>(bitmap, y, atX, atY, at, skip, decoder, states);
    } else {
        decodeGenericRow<T, false>(bitmap, y, atX, atY, at, skip, decoder, states);
    }
}

// A region's table starts as the retained one when that has the template's
// size, else zeroed; the table is replaced only when its size changes.
void resetRegionStates(std::unique_ptr<MQContextStates>& table, int count, const MQContextStates* retained) {
    if (retained && retained->count() == count) {
        if (table->count() == count) {
            table->copyFrom(*retained);
        } else {
            table = retained->copy();
        }
    } else if (table->count() == count) {
        table->reset();
    } else {
        table = std::make_unique<MQContextStates>(count);
    }
}

}  // namespace

void JBIG2Stream::resetGenericStates(int templateId, const MQContextStates* retained) {
    resetRegionStates(genericRegionStates_, 1 << kGenericContextBits[templateId & 3], retained);
}

void JBIG2Stream::resetRefinementStates(int templateId, const MQContextStates* retained) {
    resetRegionStates(refinementRegionStates_, 1 << kRefinementContextBits[templateId & 1], retained);
}

void JBIG2Stream::resetIntegerStates(uint32_t symbolCodeLength) {
    for (MQContextStates* states :
         {iadhStates_.get(), iadwStates_.get(), iaexStates_.get(), iaaiStates_.get(), iadtStates_.get(),
          iaitStates_.get(), iafsStates_.get(), iadsStates_.get(), iardxStates_.get(), iardyStates_.get(),
          iardwStates_.get(), iardhStates_.get(), iariStates_.get()}) {
        states->reset();
    }
    const int count = 1 << (std::min<uint32_t>(symbolCodeLength, 30) + 1);
    if (iaidStates_->count() == count) {
        iaidStates_->reset();
    } else {
        iaidStates_ = std::make_unique<MQContextStates>(count);
    }
}

std::unique_ptr<JBIG2Bitmap> JBIG2Stream::decodeGenericBitmap(bool mmr, int32_t width, int32_t height, int templateId,
                                                              bool typicalPrediction, bool useSkip,
                                                              const JBIG2Bitmap* skip, const int8_t* atX,
                                                              const int8_t* atY, JBIG2MMRDataEnd mmrEnd) {
    if (!checkRegionSize(width, height) || !chargeWork(int64_t{width} * height)) return nullptr;
    auto bitmap = std::make_unique<JBIG2Bitmap>(0, width, height);
    bitmap->clear(0);
    if (mmr) {
        decodeGenericMMR(*bitmap, mmrEnd);
    } else {
        decodeGenericArithmetic(*bitmap, templateId & 3, typicalPrediction, useSkip && skip, skip, atX, atY);
    }
    return bitmap;
}

// Context pixels outside the bitmap read as 0.
void JBIG2Stream::decodeGenericArithmetic(JBIG2Bitmap& bitmap, int templateId, bool typicalPrediction, bool useSkip,
                                          const JBIG2Bitmap* skip, const int8_t* atX, const int8_t* atY) {
    const int bytesPerRow = bitmap.bytesPerRow();
    MQContextStates& states = *genericRegionStates_;
    AtSource at[4];
    bool atInRegisters = true;
    for (int i = 0; i < kGenericTemplates[templateId].atCount; ++i) {
        at[i] = atSourceFor(atX[i], atY[i]);
        if (at[i].kind == AtSource::Fetch) atInRegisters = false;
    }
    const JBIG2Bitmap* skipped = useSkip ? skip : nullptr;
    bool typical = false;
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        if (typicalPrediction) {
            if (arithmeticDecoder_.decodeDecision(kGenericTypicalContexts[templateId], states)) typical = !typical;
            if (typical) {
                // The row repeats the one above; the first row stays white.
                uint8_t* row = bitmap.row(y);
                if (y > 0) std::copy(row - bytesPerRow, row, row);
                continue;
            }
        }
        switch (templateId) {
            case 0:
                decodeGenericRow<0>(atInRegisters, bitmap, y, atX, atY, at, skipped, arithmeticDecoder_, states);
                break;
            case 1:
                decodeGenericRow<1>(atInRegisters, bitmap, y, atX, atY, at, skipped, arithmeticDecoder_, states);
                break;
            case 2:
                decodeGenericRow<2>(atInRegisters, bitmap, y, atX, atY, at, skipped, arithmeticDecoder_, states);
                break;
            default:
                decodeGenericRow<3>(atInRegisters, bitmap, y, atX, atY, at, skipped, arithmeticDecoder_, states);
                break;
        }
    }
}

namespace {

// One row of a refinement region with template T. The template's fixed
// pixels come from registers: the row above in the region, and the rows
// above, at and below the pixel's place in the reference. The AT pixels are
// fetched with bounds checks; a decoded pixel is written at once, so that
// an AT pixel on the current row sees it. With `typical`, a pixel whose
// reference neighbourhood is all white or all black takes that colour
// without a decision.
template <int T>
void decodeRefinementRow(JBIG2Bitmap& bitmap, int32_t y, const JBIG2Bitmap& reference, int64_t dx, int64_t dy,
                         bool typical, const int8_t* atX, const int8_t* atY, MQArithmeticDecoder& decoder,
                         MQContextStates& states) {
    const int64_t width = bitmap.width();
    const int64_t referenceWidth = reference.width();
    uint8_t* row = bitmap.row(y);
    const auto ownRow = [&](int64_t r) -> const uint8_t* {
        return r >= 0 && r < bitmap.height() ? bitmap.row(static_cast<int32_t>(r)) : nullptr;
    };
    const auto referenceRow = [&](int64_t r) -> const uint8_t* {
        return r >= 0 && r < reference.height() ? reference.row(static_cast<int32_t>(r)) : nullptr;
    };
    const int64_t ry = int64_t{y} - dy;
    RowRegister above(ownRow(int64_t{y} - 1), width);
    RowRegister referenceAbove(referenceRow(ry - 1), referenceWidth, -dx);
    RowRegister referenceAt(referenceRow(ry), referenceWidth, -dx);
    RowRegister referenceBelow(referenceRow(ry + 1), referenceWidth, -dx);
    const uint8_t* ownAtRow = T == 0 ? ownRow(int64_t{y} + atY[0]) : nullptr;
    const uint8_t* referenceAtRow = T == 0 ? referenceRow(ry + atY[1]) : nullptr;
    uint32_t left = 0;  // the pixel decoded last
    for (int64_t x = 0; x < width; ++x) {
        if ((x & 7) == 0) {
            above.takeByte(x >> 3);
            referenceAbove.takeByte(x >> 3);
            referenceAt.takeByte(x >> 3);
            referenceBelow.takeByte(x >> 3);
        }
        uint32_t pixel;
        const uint32_t near[3] = {referenceAbove.pixels(-1, 1), referenceAt.pixels(-1, 1),
                                  referenceBelow.pixels(-1, 1)};
        if (typical && (near[0] | near[1] | near[2]) == 0) {
            pixel = 0;
        } else if (typical && (near[0] & near[1] & near[2]) == 7) {
            pixel = 1;
        } else {
            uint32_t context;
            if (T == 0) {
                context = above.pixels(0, 1) << 11 | left << 10 | referenceAbove.pixels(0, 1) << 8 | near[1] << 5 |
                          near[2] << 2 | rowPixel(ownAtRow, x + atX[0], width) << 1 |
                          rowPixel(referenceAtRow, x - dx + atX[1], referenceWidth);
            } else {
                context = above.pixels(-1, 1) << 7 | left << 6 | referenceAbove.pixels(0, 0) << 5 | near[1] << 2 |
                          referenceBelow.pixels(0, 1);
            }
            pixel = static_cast<uint32_t>(decoder.decodeDecision(static_cast<int>(context), states));
        }
        if (pixel) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        left = pixel;
        above.advance();
        referenceAbove.advance();
        referenceAt.advance();
        referenceBelow.advance();
    }
}

}  // namespace

std::unique_ptr<JBIG2Bitmap> JBIG2Stream::decodeRefinementBitmap(int32_t width, int32_t height, int templateId,
                                                                 bool typicalPrediction, const JBIG2Bitmap& reference,
                                                                 int32_t dx, int32_t dy, const int8_t* atX,
                                                                 const int8_t* atY) {
    if (!checkRegionSize(width, height) || !chargeWork(int64_t{width} * height)) return nullptr;
    auto bitmap = std::make_unique<JBIG2Bitmap>(0, width, height);
    bitmap->clear(0);
    templateId &= 1;
    MQContextStates& states = *refinementRegionStates_;
    const int typicalContext = kRefinementTypicalContexts[templateId];
    bool typical = false;
    for (int32_t y = 0; y < height; ++y) {
        if (typicalPrediction && arithmeticDecoder_.decodeDecision(typicalContext, states)) typical = !typical;
        if (templateId == 0) {
            decodeRefinementRow<0>(*bitmap, y, reference, dx, dy, typical, atX, atY, arithmeticDecoder_, states);
        } else {
            decodeRefinementRow<1>(*bitmap, y, reference, dx, dy, typical, atX, atY, arithmeticDecoder_, states);
        }
    }
    return bitmap;
}

void JBIG2Stream::decodeGenericRegionSegment(uint32_t number, bool immediate, bool, uint32_t dataLength) {
    JBIG2RegionInfo info;
    uint32_t flags;
    if (!readRegionInfo(info) || !readUInt8(flags)) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return;
    }
    const bool mmr = (flags & 1) != 0;
    const int templateId = static_cast<int>((flags >> 1) & 3);
    const bool typicalPrediction = ((flags >> 3) & 1) != 0;
    int8_t atX[4] = {0, 0, 0, 0};
    int8_t atY[4] = {0, 0, 0, 0};
    if (!mmr) {
        if (!readAtPixels(templateId == 0 ? 4 : 1, atX, atY)) {
            reportSyntaxError("Unexpected EOF in JBIG2 stream");
            return;
        }
        resetGenericStates(templateId, nullptr);
        arithmeticDecoder_.beginDecoding();
    }
    if (!checkRegionSize(info.width, info.height)) return;
    const JBIG2MMRDataEnd mmrEnd = dataLength == kUnknownLength
                                       ? JBIG2MMRDataEnd{}
                                       : JBIG2MMRDataEnd{int64_t{dataLength} - kGenericRegionHeaderBytes, false};
    std::unique_ptr<JBIG2Bitmap> bitmap =
        decodeGenericBitmap(mmr, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height), templateId,
                            typicalPrediction, false, nullptr, atX, atY, mmrEnd);
    if (!bitmap) return;
    if (!immediate) {
        bitmap->setSegmentNumber(number);
        addSegment(std::move(bitmap));
        return;
    }
    drawRegionOnPage(*bitmap, info);
    if (dataLength == kUnknownLength) {
        // The row count that ends data of unknown length says nothing the
        // decoded rows did not.
        uint32_t rowCount;
        readUInt32(rowCount);
    }
}

void JBIG2Stream::decodeRefinementRegionSegment(uint32_t number, bool immediate, bool, uint32_t,
                                                const std::vector<uint32_t>& referredTo) {
    JBIG2RegionInfo info;
    uint32_t flags;
    if (!readRegionInfo(info) || !readUInt8(flags)) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return;
    }
    const int templateId = static_cast<int>(flags & 1);
    const bool typicalPrediction = ((flags >> 1) & 1) != 0;
    int8_t atX[2] = {0, 0};
    int8_t atY[2] = {0, 0};
    if (templateId == 0 && !readAtPixels(2, atX, atY)) {
        reportSyntaxError("Unexpected EOF in JBIG2 stream");
        return;
    }
    if (!checkRegionSize(info.width, info.height)) return;
    if (referredTo.empty() || immediate) growPageFor(info.y, info.height);

    std::unique_ptr<JBIG2Bitmap> pageRegion;
    const JBIG2Bitmap* reference = nullptr;
    if (referredTo.size() > 1) {
        reportSyntaxError("Bad reference in JBIG2 generic refinement segment");
        return;
    }
    if (referredTo.size() == 1) {
        JBIG2Segment* segment = segmentWithNumber(referredTo[0]);
        if (!segment || segment->kind() != JBIG2SegmentKind::Bitmap) {
            reportSyntaxError("Bad bitmap reference in JBIG2 generic refinement segment");
            return;
        }
        reference = static_cast<const JBIG2Bitmap*>(segment);
    } else {
        pageRegion = pageBitmap_->extractRegion(info.x, info.y, static_cast<int32_t>(info.width),
                                                static_cast<int32_t>(info.height));
        reference = pageRegion.get();
    }

    resetRefinementStates(templateId, nullptr);
    arithmeticDecoder_.beginDecoding();
    std::unique_ptr<JBIG2Bitmap> bitmap =
        decodeRefinementBitmap(static_cast<int32_t>(info.width), static_cast<int32_t>(info.height), templateId,
                               typicalPrediction, *reference, 0, 0, atX, atY);
    if (bitmap) {
        if (immediate) {
            pageBitmap_->combineAt(*bitmap, info.x, info.y, info.combinationOperator);
        } else {
            bitmap->setSegmentNumber(number);
            addSegment(std::move(bitmap));
        }
    }
    if (referredTo.size() == 1) takeOutSegment(referredTo[0]);
}

namespace {

// The changing elements of one MMR row: positions where the colour changes,
// the first to black. `reference` is the row above with two more entries at
// the width.
class MMRRow {
public:
    MMRRow(std::vector<int64_t>& elements, int64_t width) : elements_(elements), width_(width) { elements_.clear(); }
    int64_t position() const { return position_; }
    int colour() const { return static_cast<int>(elements_.size() & 1); }
    bool full() const { return elements_.size() > static_cast<size_t>(width_) + 1; }
    // A change at `at`, never left of the current position.
    void change(int64_t at) {
        at = std::max(at, position_);
        elements_.push_back(at);
        position_ = at;
        started_ = true;
    }
    // Pass mode: the colour runs on to `at`.
    void moveTo(int64_t at) {
        position_ = std::max(at, position_);
        started_ = true;
    }
    // The imaginary start left of the first pixel counts as position -1 for
    // the search of b1.
    int64_t searchFrom() const { return started_ ? position_ : -1; }

private:
    std::vector<int64_t>& elements_;
    int64_t width_;
    int64_t position_ = 0;
    bool started_ = false;
};

}  // namespace

// Two-dimensional coding of T.6 on arrays of changing elements. A damaged
// code is reported, its row finishes at the width and decoding ends there.
// A known data length
// limits the reader, whose look-ahead would otherwise take the first bytes
// of the next segment.
void JBIG2Stream::decodeGenericMMR(JBIG2Bitmap& bitmap, JBIG2MMRDataEnd end) {
    const int64_t width = bitmap.width();
    mmrReader_.resetBits();
    const auto knownLength = static_cast<uint32_t>(std::clamp<int64_t>(end.length, 0, UINT32_MAX));
    if (end.length >= 0) mmrReader_.limitData(knownLength);
    std::vector<int64_t> reference = {width, width};
    std::vector<int64_t> coding;
    coding.reserve(static_cast<size_t>(width) + 2);
    // After a damaged code the bit position is lost: the rows below stay
    // white.
    bool damaged = false;
    for (int32_t y = 0; y < bitmap.height() && !damaged; ++y) {
        MMRRow row(coding, width);
        size_t b = 0;
        // b1: the first reference change right of a0 to the colour opposite
        // a0's, that is with an index of the parity of a0's colour.
        const auto findB1 = [&] {
            const int64_t from = row.searchFrom();
            while (b > 0 && reference[b - 1] > from) --b;
            while (b + 2 < reference.size() && reference[b] <= from) ++b;
            if ((b & 1) != static_cast<size_t>(row.colour()) && b + 2 < reference.size()) ++b;
        };
        while (row.position() < width && !row.full()) {
            findB1();
            const std::optional<FaxMode> mode = mmrReader_.readTwoDimCode();
            if (!mode) {
                reportSyntaxError("Bad two dim code in JBIG2 MMR stream");
                damaged = true;
                break;
            }
            const int64_t b1 = reference[b];
            switch (*mode) {
                case FaxMode::Pass:
                    row.moveTo(reference[std::min(b + 1, reference.size() - 1)]);
                    break;
                case FaxMode::Horizontal: {
                    const bool white = row.colour() == 0;
                    const int64_t first = readMMRRun(white);
                    const int64_t second = readMMRRun(!white);
                    row.change(row.position() + std::max<int64_t>(first, 0));
                    row.change(row.position() + std::max<int64_t>(second, 0));
                    break;
                }
                case FaxMode::Vertical0:
                case FaxMode::VerticalRight1:
                case FaxMode::VerticalRight2:
                case FaxMode::VerticalRight3:
                    row.change(b1 + (static_cast<int>(*mode) - static_cast<int>(FaxMode::Vertical0)));
                    break;
                case FaxMode::VerticalLeft1:
                case FaxMode::VerticalLeft2:
                case FaxMode::VerticalLeft3: {
                    int64_t at = b1 - (static_cast<int>(*mode) - static_cast<int>(FaxMode::VerticalRight3));
                    if (at < 0) {
                        reportSyntaxError("Invalid JBIG2 MMR code");
                        at = 0;
                    }
                    row.change(at);
                    break;
                }
            }
        }
        finishMMRRow(bitmap, y, coding);
        reference.assign(coding.begin(), coding.end());
        reference.push_back(width);
        reference.push_back(width);
    }
    if (end.endOfBlock) {
        if (damaged) return;
        // The end-of-block pattern: two end-of-line codes.
        if (mmrReader_.readWhiteRun() != kFaxEndOfLine || mmrReader_.readWhiteRun() != kFaxEndOfLine) {
            reportSyntaxError("Missing EOFB in JBIG2 MMR bitmap data");
        }
    } else {
        mmrReader_.skipTo(knownLength);
    }
}

// A run of one colour: make-up codes add up until a terminating code; an
// end-of-line code counts as -2 and ends the run.
int64_t JBIG2Stream::readMMRRun(bool white) {
    int64_t total = 0;
    for (;;) {
        const int code = white ? mmrReader_.readWhiteRun() : mmrReader_.readBlackRun();
        total += code;
        if (code < kFaxFirstMakeUp) return total;
    }
}

// Elements past the width are cut to it, then each pair of changes is a
// black run.
void JBIG2Stream::finishMMRRow(JBIG2Bitmap& bitmap, int32_t y, std::vector<int64_t>& elements) {
    const int64_t width = bitmap.width();
    bool reported = false;
    for (int64_t& element : elements) {
        if (element <= width) continue;
        if (!reported) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "JBIG2 MMR row is wrong length ({0:lld})",
                           static_cast<long long>(element));
            reported = true;
        }
        element = width;
    }
    uint8_t* row = bitmap.row(y);
    for (size_t i = 0; i < elements.size(); i += 2) {
        const int64_t end = i + 1 < elements.size() ? elements[i + 1] : width;
        for (int64_t x = elements[i]; x < end;) {
            if ((x & 7) == 0 && end - x >= 8) {
                row[x >> 3] = 0xFF;
                x += 8;
            } else {
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                ++x;
            }
        }
    }
}
