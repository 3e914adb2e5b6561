/*
 * Shrinks a stream of image samples into a bitmap while reading the stream once, top to bottom.
 * For both axes spanOf gives the source range behind an output pixel and appendTaps picks the few
 * samples in it that are read. Columns are planned once before the row loop, rows anew for each
 * output row. The chosen samples pass through the caller's pixelOf, gather in one RowSums the
 * width of the bitmap, and are divided out when the output row is complete.
 */
#include "pdf/imagekit/QdPdfImageSampling.h"

#include <algorithm>
#include <vector>

#include "pdf/reader/filters/ImageRowReader.h"
#include "platform/QdBitmap.h"

namespace {

// The source samples [first, end) that output pixel `index` of `count`
// stands for, out of `size`.
struct Span {
    // The range is half open: end is one past the last sample.
    int32_t first;
    int32_t end;
};

// With 10 samples for 4 pixels the spans are [0,2), [2,5), [5,7) and [7,10): while count is at
// most size they touch without gap or overlap. The product is formed in 64 bits because index
// times size can exceed 32, and the max keeps at least one sample in a span.
Span spanOf(int32_t index, int32_t count, int32_t size) {
    const int64_t first = int64_t{index} * size / count;
    const int64_t end = std::max(first + 1, int64_t{index + 1} * size / count);
    return {static_cast<int32_t>(first), static_cast<int32_t>(end)};
}

// The samples of a span that are read: all of a short span, else
// kQdPdfSampleTaps spread evenly over it, in increasing order.
void appendTaps(Span span, std::vector<int32_t>& taps) {
    const int64_t length = span.end - span.first;
    const int64_t count = std::min<int64_t>(length, kQdPdfSampleTaps);
    for (int64_t k = 0; k < count; ++k) {
        // Takes the middle of each of `count` equal parts: a span of 10 from 0 gives 1, 3, 6 and
        // 8. When count equals length the formula reduces to first + k, so a short span is read
        // whole.
        taps.push_back(static_cast<int32_t>(span.first + (2 * k + 1) * length / (2 * count)));
    }
}

// Sums of the taps of one bitmap row, channel by channel; with alpha the
// colour sums are weighted by it.
class RowSums {
public:
    RowSums(int32_t width, int channels)
        : channels_(channels), sums_(static_cast<size_t>(width) * static_cast<size_t>(channels)) {}

    void clear() {
        std::fill(sums_.begin(), sums_.end(), 0);
        taps_ = 0;
    }
    void countRow() { ++taps_; }
    bool empty() const { return taps_ == 0; }

    void add(int32_t x, const uint8_t* pixel) {
        uint64_t* sum = &sums_[static_cast<size_t>(x) * static_cast<size_t>(channels_)];
        if (channels_ == 4) {
            for (int i = 0; i < 3; ++i) sum[i] += uint64_t{pixel[i]} * pixel[3];
            sum[3] += pixel[3];
            return;
        }
        for (int i = 0; i < channels_; ++i) sum[i] += pixel[i];
    }

    // `taps` samples of column x were added in each counted row.
    void write(int32_t x, int taps, uint8_t* out) const {
        const uint64_t* sum = &sums_[static_cast<size_t>(x) * static_cast<size_t>(channels_)];
        // Must not be zero, since it divides below; the caller checks empty() first. A row cut
        // short by the end of the data counts only the rows really read.
        const uint64_t count = static_cast<uint64_t>(taps) * taps_;
        if (channels_ == 4) {
            // Dividing by the alpha sum undoes the weighting in add(). Blue 200 at alpha 255
            // beside a clear pixel sums to 51000 over 255, so blue stays 200 while alpha becomes
            // 128. A wholly clear pixel has no weight to divide by and gets 0.
            for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(sum[3] ? (sum[i] + sum[3] / 2) / sum[3] : 0);
            out[3] = static_cast<uint8_t>((sum[3] + count / 2) / count);
            return;
        }
        for (int i = 0; i < channels_; ++i) out[i] = static_cast<uint8_t>((sum[i] + count / 2) / count);
    }

private:
    int channels_;
    std::vector<uint64_t> sums_;
    int taps_ = 0;
};

}  // namespace

void QdPdfBoundedImageSize(int32_t width, int32_t height, QdPdfPixelBound bound, int32_t& outWidth,
                           int32_t& outHeight) {
    outWidth = bound.width > 0 ? std::min(width, bound.width) : width;
    outHeight = bound.height > 0 ? std::min(height, bound.height) : height;
}

int32_t QdPdfFillFromSamples(Stream& stream, int32_t sourceWidth, int32_t sourceHeight, int components, int bits,
                             QdBitmap& bitmap, QdPdfPixelOfSamples pixelOf, const void* context) {
    ImageRowReader reader(&stream, sourceWidth, components, bits);
    if (!reader.valid() || sourceHeight < 1) return -1;
    reader.restart();
    const int32_t width = bitmap.width();
    const int32_t height = bitmap.height();
    const int channels = bitmap.bytesPerPixel();
    // The sample offsets each column reads, one run per column.
    std::vector<int32_t> columnStarts(static_cast<size_t>(width) + 1);
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < width; ++x) {
        columnStarts[static_cast<size_t>(x)] = static_cast<int32_t>(columns.size());
        appendTaps(spanOf(x, width, sourceWidth), columns);
    }
    // The closing entry lets the last column find its end as the others do, from the start of the
    // next one.
    columnStarts[static_cast<size_t>(width)] = static_cast<int32_t>(columns.size());

    RowSums sums(width, channels);
    std::vector<int32_t> rows;
    uint8_t pixel[4] = {};
    // Lives outside the row loop because the reader is only moved forward: each output row goes on
    // where the one before stopped.
    int32_t sourceRow = 0;
    for (int32_t y = 0; y < height; ++y) {
        const Span span = spanOf(y, height, sourceHeight);
        rows.clear();
        appendTaps(span, rows);
        sums.clear();
        size_t nextRow = 0;
        bool ended = false;
        for (; sourceRow < span.end; ++sourceRow) {
            const uint8_t* samples = reader.nextRow();
            if (!samples) {
                ended = true;
                break;
            }
            // Rows that are not tapped must still be fetched to move the reader on; only their
            // colour work is skipped. The taps are in increasing order, so one index is enough to
            // match them.
            if (nextRow >= rows.size() || rows[nextRow] != sourceRow) continue;
            ++nextRow;
            sums.countRow();
            for (int32_t x = 0; x < width; ++x) {
                for (int32_t c = columnStarts[static_cast<size_t>(x)]; c < columnStarts[static_cast<size_t>(x) + 1];
                     ++c) {
                    pixelOf(context, samples + static_cast<size_t>(columns[static_cast<size_t>(c)]) * components,
                            pixel);
                    sums.add(x, pixel);
                }
            }
        }
        if (!sums.empty()) {
            uint8_t* out = bitmap.row(y);
            for (int32_t x = 0; x < width; ++x, out += channels) {
                sums.write(x, columnStarts[static_cast<size_t>(x) + 1] - columnStarts[static_cast<size_t>(x)], out);
            }
        }
        // When the data ends inside a span, an output row that got at least one tapped row is
        // written from those and counted; one that got none is left alone.
        if (ended) return sums.empty() ? y : y + 1;
    }
    return height;
}
