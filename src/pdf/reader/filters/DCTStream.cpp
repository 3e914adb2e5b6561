#include "pdf/reader/filters/DCTStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pdf/reader/PdfByteString.h"
#include "pdf/reader/PdfErrorReporter.h"
#include "pdf/reader/filters/DCTTransform.h"
#include "pdf/reader/filters/FilterSupport.h"

namespace {

// The planes of a whole-image read hold at most this many pixels: no sound
// image in a PDF comes near it, and a header that asks for more is damaged
// or hostile.
constexpr int64_t kMaxPlanePixels = int64_t{1} << 28;

// Each scan of a whole-image read visits every block of its components, so
// a few bytes of end-of-band runs can cost a pass over a huge image; no
// encoder writes more than a few dozen scans.
constexpr int kMaxScans = 100;

// YCbCr to RGB in 16.16 fixed point, as tables over the chroma value.
struct ColorTables {
    std::array<int, 256> crToR{};
    std::array<int, 256> cbToB{};
    std::array<int, 256> cbToG{};
    std::array<int, 256> crToG{};
};

constexpr ColorTables kColorTables = [] {
    ColorTables tables;
    for (int i = 0; i < 256; ++i) {
        const int chroma = i - 128;
        tables.crToR[i] = (91881 * chroma + 32768) >> 16;
        tables.cbToB[i] = (116130 * chroma + 32768) >> 16;
        tables.cbToG[i] = -22553 * chroma;
        tables.crToG[i] = -46802 * chroma + 32768;
    }
    return tables;
}();

// YCbCr to RGB into out[0..2], inverted for YCCK. Y plus an offset of at
// most 227 stays inside the clipping table's range.
template <bool kInvert>
inline void storeRgb(uint8_t* out, int y, int cb, int cr) {
    const uint8_t* clip = kDCTClip.data() + 256 + y;
    const uint8_t r = clip[kColorTables.crToR[cr]];
    const uint8_t g = clip[(kColorTables.cbToG[cb] + kColorTables.crToG[cr]) >> 16];
    const uint8_t b = clip[kColorTables.cbToB[cb]];
    out[0] = kInvert ? 255 - r : r;
    out[1] = kInvert ? 255 - g : g;
    out[2] = kInvert ? 255 - b : b;
}

// Converts while interleaving; chroma sample x >> kChromaShift, K as coded.
template <int kChromaShift, bool kCmyk>
void convertYCbCr(const std::array<const uint8_t*, 4>& rows, uint8_t* out, int width) {
    constexpr int kStep = kCmyk ? 4 : 3;
    for (int x = 0; x < width; ++x, out += kStep) {
        storeRgb<kCmyk>(out, rows[0][x], rows[1][x >> kChromaShift], rows[2][x >> kChromaShift]);
        if constexpr (kCmyk) out[3] = rows[3][x];
    }
}

// Copies one component's samples into every n-th byte of a row, each
// sample `repeat` times.
void spreadSamples(const uint8_t* samples, uint8_t* out, int width, int step, int repeat) {
    if (repeat == 1) {
        for (int x = 0; x < width; ++x) out[x * step] = samples[x];
        return;
    }
    int left = repeat;
    for (int x = 0; x < width; ++x) {
        out[x * step] = *samples;
        if (--left == 0) {
            left = repeat;
            ++samples;
        }
    }
}

}  // namespace

DCTStream::DCTStream(std::unique_ptr<Stream> source, int colorTransform)
    : FilterStream(std::move(source)), colorTransformParameter_(colorTransform) {}

DCTStream::~DCTStream() = default;

std::unique_ptr<Stream> DCTStream::create(std::unique_ptr<Stream> source, const PdfDictionaryObject* parameters) {
    return std::make_unique<DCTStream>(std::move(source), integerParameter(parameters, "ColorTransform", -1));
}

void DCTStream::restart() {
    releaseBuffers();
    source()->restart();
    inputPos_ = 0;
    inputEnd_ = 0;
    progressive_ = false;
    interleaved_ = false;
    width_ = 0;
    height_ = 0;
    componentCount_ = 0;
    jfifSeen_ = false;
    adobeSeen_ = false;
    restartInterval_ = 0;
    pendingMarker_ = -1;
    quantisation_ = {};
    for (DCTHuffmanTable& table : dcTables_) table.clear();
    for (DCTHuffmanTable& table : acTables_) table.clear();
    dataEnded_ = true;
    rowPos_ = 0;
    rowEnd_ = 0;
    y_ = 0;

    if (readHeaders(false) != HeaderResult::Scan || !prepareFrame()) return;
    rowMode_ = !progressive_ && interleaved_;
    if (rowMode_) {
        resetEntropy();
        expectedRestartMarker_ = 0xd0;
    } else if (!readWholeImage()) {
        return;
    }
    mcuRow_ = -1;
    rowInMcu_ = mcuHeight_;
    dataEnded_ = false;
}

// The MCU layout of the frame. Each component's sampling factors must
// divide the largest ones, so that every sample covers whole pixels.
bool DCTStream::prepareFrame() {
    if (componentCount_ == 1) {
        components_[0].horizontalFactor = 1;
        components_[0].verticalFactor = 1;
    }
    int maxHorizontal = 1;
    int maxVertical = 1;
    for (int i = 0; i < componentCount_; ++i) {
        maxHorizontal = std::max(maxHorizontal, components_[i].horizontalFactor);
        maxVertical = std::max(maxVertical, components_[i].verticalFactor);
    }
    for (int i = 0; i < componentCount_; ++i) {
        Component& component = components_[i];
        if (maxHorizontal % component.horizontalFactor != 0 || maxVertical % component.verticalFactor != 0) {
            reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT sampling factor");
            return false;
        }
        component.hsub = maxHorizontal / component.horizontalFactor;
        component.vsub = maxVertical / component.verticalFactor;
    }
    if (width_ == 0 || height_ == 0) return false;
    mcuWidth_ = 8 * maxHorizontal;
    mcuHeight_ = 8 * maxVertical;
    mcusWide_ = (width_ + mcuWidth_ - 1) / mcuWidth_;
    mcusHigh_ = (height_ + mcuHeight_ - 1) / mcuHeight_;
    for (int i = 0; i < componentCount_; ++i) {
        Component& component = components_[i];
        component.blocksWide = mcusWide_ * component.horizontalFactor;
        component.blocksHigh = mcusHigh_ * component.verticalFactor;
        component.samples.assign(static_cast<size_t>(component.blocksWide) * 64 * component.verticalFactor, 0);
    }
    row_.assign(static_cast<size_t>(width_) * componentCount_, 0);
    decideColorTransform();
    return true;
}

// An Adobe segment's flag overrides the parameter; left to the data, three
// components are YCbCr unless they are named R, G, B without a JFIF segment.
void DCTStream::decideColorTransform() {
    int transform = adobeSeen_ ? adobeTransform_ : colorTransformParameter_;
    if (transform == -1) {
        if (componentCount_ == 3) {
            const bool namedRGB = components_[0].id == 'R' && components_[1].id == 'G' && components_[2].id == 'B';
            transform = jfifSeen_ || !namedRGB ? 1 : 0;
        } else {
            transform = 0;
        }
    }
    colorTransform_ = transform;
}

// Every scan into the coefficient planes. A damaged scan ends with what it
// read; the scans after it are still read when their headers are found.
bool DCTStream::readWholeImage() {
    if (int64_t{mcusWide_} * mcuWidth_ * mcusHigh_ * mcuHeight_ > kMaxPlanePixels) {
        reportPdfError(PdfErrorCategory::SyntaxError, position(), "Invalid image size in DCT stream");
        return false;
    }
    allocatePlanes();
    for (int scan = 1;; ++scan) {
        readScan();
        if (scan == kMaxScans || readHeaders(true) != HeaderResult::Scan) return true;
    }
}

void DCTStream::allocatePlanes() {
    for (int i = 0; i < componentCount_; ++i) {
        Component& component = components_[i];
        const size_t count = static_cast<size_t>(component.blocksWide) * component.blocksHigh * 64;
        // Zeroed pages cost nothing until a scan writes to them.
        component.coefficients.reset(static_cast<int16_t*>(calloc(count, sizeof(int16_t))));
        if (!component.coefficients) throw GMemException();
    }
}

// A scan of one component visits its blocks row by row over the part of
// the plane that the image covers; a scan of several visits whole MCUs.
void DCTStream::readScan() {
    resetEntropy();
    expectedRestartMarker_ = 0xd0;
    if (scanComponentCount_ == 1) {
        Component& component = components_[scanComponents_[0]];
        const int wide = (width_ + 8 * component.hsub - 1) / (8 * component.hsub);
        const int high = (height_ + 8 * component.vsub - 1) / (8 * component.vsub);
        for (int by = 0; by < high; ++by) {
            int16_t* rowBlocks = component.coefficients.get() + static_cast<size_t>(by) * component.blocksWide * 64;
            for (int bx = 0; bx < wide; ++bx) {
                if (restartInterval_ > 0 && restartCounter_ == 0 && !handleRestart()) return;
                if (!decodeBlock(component, rowBlocks + bx * 64)) return;
                --restartCounter_;
            }
        }
        return;
    }
    for (int mcuY = 0; mcuY < mcusHigh_; ++mcuY) {
        for (int mcuX = 0; mcuX < mcusWide_; ++mcuX) {
            if (restartInterval_ > 0 && restartCounter_ == 0 && !handleRestart()) return;
            for (int i = 0; i < scanComponentCount_; ++i) {
                Component& component = components_[scanComponents_[i]];
                for (int v = 0; v < component.verticalFactor; ++v) {
                    const size_t blockRow = static_cast<size_t>(mcuY) * component.verticalFactor + v;
                    int16_t* blocks = component.coefficients.get() +
                                      (blockRow * component.blocksWide + mcuX * component.horizontalFactor) * 64;
                    for (int h = 0; h < component.horizontalFactor; ++h) {
                        if (!decodeBlock(component, blocks + h * 64)) return;
                    }
                }
            }
            --restartCounter_;
        }
    }
}

// Row mode: decodes and transforms the next MCU row into the sample buffers.
bool DCTStream::readMcuRow() {
    int16_t block[64];
    for (int mcuX = 0; mcuX < mcusWide_; ++mcuX) {
        if (restartInterval_ > 0 && restartCounter_ == 0 && !handleRestart()) return false;
        for (int i = 0; i < scanComponentCount_; ++i) {
            Component& component = components_[scanComponents_[i]];
            const int stride = component.blocksWide * 8;
            const uint16_t* quantisation = quantisation_[component.quantSelector].data();
            for (int v = 0; v < component.verticalFactor; ++v) {
                uint8_t* out = component.samples.data() + v * 8 * stride + mcuX * component.horizontalFactor * 8;
                for (int h = 0; h < component.horizontalFactor; ++h) {
                    if (!readBaselineBlock(component, block)) return false;
                    transformDCTBlock(quantisation, block, out + h * 8, stride);
                }
            }
        }
        --restartCounter_;
    }
    return true;
}

// Whole-image mode: transforms the planes' next MCU row into the sample
// buffers, with the quantisation tables as the last scan left them.
void DCTStream::transformMcuRow() {
    for (int i = 0; i < componentCount_; ++i) {
        Component& component = components_[i];
        const int stride = component.blocksWide * 8;
        const uint16_t* quantisation = quantisation_[component.quantSelector].data();
        for (int v = 0; v < component.verticalFactor; ++v) {
            const size_t blockRow = static_cast<size_t>(mcuRow_) * component.verticalFactor + v;
            const int16_t* blocks = component.coefficients.get() + blockRow * component.blocksWide * 64;
            uint8_t* out = component.samples.data() + v * 8 * stride;
            for (int bx = 0; bx < component.blocksWide; ++bx) {
                transformDCTBlock(quantisation, blocks + bx * 64, out + bx * 8, stride);
            }
        }
    }
}

bool DCTStream::nextRow() {
    if (dataEnded_) return false;
    if (y_ >= height_) {
        if (rowMode_) checkTrailer();
        dataEnded_ = true;
        return false;
    }
    if (rowInMcu_ == mcuHeight_) {
        ++mcuRow_;
        if (rowMode_) {
            if (!readMcuRow()) {
                dataEnded_ = true;
                return false;
            }
        } else {
            transformMcuRow();
        }
        rowInMcu_ = 0;
    }
    composeRow(rowInMcu_++);
    ++y_;
    rowPos_ = 0;
    rowEnd_ = static_cast<int>(row_.size());
    return true;
}

// The pixels of one image row from the components' sample rows.
void DCTStream::composeRow(int rowInMcu) {
    std::array<const uint8_t*, 4> rows{};
    for (int i = 0; i < componentCount_; ++i) {
        const Component& component = components_[i];
        rows[i] = component.samples.data() + static_cast<size_t>(rowInMcu / component.vsub) * component.blocksWide * 8;
    }
    if (componentCount_ == 1) {
        memcpy(row_.data(), rows[0], static_cast<size_t>(width_));
        return;
    }
    const bool convert = colorTransform_ != 0 && componentCount_ >= 3;
    if (convert && convertRowDirectly(rows)) return;
    for (int i = 0; i < componentCount_; ++i) {
        spreadSamples(rows[i], row_.data() + i, width_, componentCount_, components_[i].hsub);
    }
    if (!convert) return;
    uint8_t* pixel = row_.data();
    for (int x = 0; x < width_; ++x, pixel += componentCount_) {
        if (componentCount_ == 4) {
            storeRgb<true>(pixel, pixel[0], pixel[1], pixel[2]);
        } else {
            storeRgb<false>(pixel, pixel[0], pixel[1], pixel[2]);
        }
    }
}

// The usual layouts, luma (and K) at full width and chroma at full or half
// width, converted while they are interleaved. False for any other layout.
bool DCTStream::convertRowDirectly(const std::array<const uint8_t*, 4>& rows) {
    const int chromaSub = components_[1].hsub;
    if (components_[0].hsub != 1 || components_[2].hsub != chromaSub || chromaSub > 2) return false;
    if (componentCount_ == 4 && components_[3].hsub != 1) return false;
    const bool halfWidth = chromaSub == 2;
    if (componentCount_ == 3) {
        halfWidth ? convertYCbCr<1, false>(rows, row_.data(), width_)
                  : convertYCbCr<0, false>(rows, row_.data(), width_);
    } else {
        halfWidth ? convertYCbCr<1, true>(rows, row_.data(), width_) : convertYCbCr<0, true>(rows, row_.data(), width_);
    }
    return true;
}

void DCTStream::checkTrailer() {
    bitBuffer_ = 0;
    bitCount_ = 0;
    if (readMarker() != 0xd9) reportPdfError(PdfErrorCategory::SyntaxError, position(), "Bad DCT trailer");
}

void DCTStream::releaseBuffers() {
    for (Component& component : components_) {
        component.coefficients.reset();
        std::vector<uint8_t>().swap(component.samples);
    }
    std::vector<uint8_t>().swap(row_);
    rowPos_ = 0;
    rowEnd_ = 0;
}

void DCTStream::closeStream() {
    releaseBuffers();
    dataEnded_ = true;
    FilterStream::closeStream();
}

int DCTStream::readChar() {
    if (rowPos_ == rowEnd_ && !nextRow()) return -1;
    return row_[rowPos_++];
}

int DCTStream::peekChar() {
    if (rowPos_ == rowEnd_ && !nextRow()) return -1;
    return row_[rowPos_];
}

int DCTStream::readBlock(uint8_t* buffer, int count) {
    int delivered = 0;
    while (delivered < count) {
        if (rowPos_ == rowEnd_ && !nextRow()) break;
        const int n = std::min(count - delivered, rowEnd_ - rowPos_);
        memcpy(buffer + delivered, row_.data() + rowPos_, static_cast<size_t>(n));
        rowPos_ += n;
        delivered += n;
    }
    return delivered;
}

std::unique_ptr<PdfByteString> DCTStream::postScriptFilter(int psLevel, const char* indent) {
    return appendPostScriptFilter(source(), psLevel, 2, indent, "<< >> /DCTDecode filter\n");
}
