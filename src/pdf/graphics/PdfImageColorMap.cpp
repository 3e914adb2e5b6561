/*
 * Turns image samples into gray or RGB, with the decoding done once at construction so that a
 * pixel costs only table reads and one colour conversion. Construction checks the sample depth,
 * reads the Decode pairs and fills one row of table entries per component. For Indexed and
 * Separation spaces a second set of tables holds colours already carried into the base or
 * alternate space, which then serves both lookup and conversion. If construction fails, the
 * conversions answer with a zero gray or a default RGB value.
 */
#include "pdf/graphics/PdfImageColorMap.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/Function.h"
#include "pdf/graphics/GfxIndexedColorSpace.h"
#include "pdf/graphics/GfxSeparationColorSpace.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfErrorReporter.h"

PdfImageColorMap::PdfImageColorMap(int bitsPerComponent, const PdfObjectValue& decode,
                                   std::unique_ptr<GfxColorSpace> colorSpace)
    : colorSpace_(std::move(colorSpace)), bitsPerComponent_(bitsPerComponent) {
    ok_ = construct(decode);
}

bool PdfImageColorMap::construct(const PdfObjectValue& decode) {
    if (!colorSpace_ || bitsPerComponent_ < 1 || (bitsPerComponent_ > 8 && bitsPerComponent_ != 16)) return false;
    maxSample_ = (1 << bitsPerComponent_) - 1;
    tableSize_ = std::min(maxSample_, 255) + 1;
    // 16-bit images are looked up by 8-bit samples: entry s stands for sample s * 257, so entry
    // 255 meets 65535, the largest sample. At 4 bits the table has 16 entries and a step of 1.
    sampleStep_ = bitsPerComponent_ == 16 ? 257 : 1;
    if (!readDecode(decode) || componentCount_ < 1) return false;
    buildTables();
    if (colorSpace_->getKind() == GfxColorSpaceKind::Indexed) {
        buildIndexedTables();
    } else if (colorSpace_->getKind() == GfxColorSpaceKind::Separation) {
        buildSeparationTables();
    }
    return true;
}

bool PdfImageColorMap::readDecode(const PdfObjectValue& decode) {
    const int spaceComponents = colorSpace_->getComponentCount();
    if (decode.isNull() || decode.isNone()) {
        componentCount_ = spaceComponents;
        colorSpace_->getDefaultRanges(decodeLow_, decodeRange_, maxSample_);
        return true;
    }
    if (!decode.isArray()) return false;
    const PdfArrayObject& array = *decode.arrayValue();
    // An odd last element is dropped, so 7 elements make 3 pairs. Too few pairs fail, while
    // surplus pairs are only reported.
    componentCount_ = array.count() / 2;
    if (componentCount_ < spaceComponents) return false;
    if (componentCount_ > spaceComponents) {
        reportPdfError(PdfErrorCategory::SyntaxWarning, -1, "Too many elements in Decode array");
        componentCount_ = spaceComponents;
    }
    PdfObjectValue low;
    PdfObjectValue high;
    for (int i = 0; i < componentCount_; ++i) {
        array.itemAt(2 * i, low);
        array.itemAt(2 * i + 1, high);
        if (!low.isNumber() || !high.isNumber()) return false;
        decodeLow_[i] = low.numberValue();
        // The range may be negative: [1 0] gives low 1 and range -1, so at 8 bits sample 255
        // decodes to 0.
        decodeRange_[i] = high.numberValue() - decodeLow_[i];
    }
    return true;
}

void PdfImageColorMap::buildTables() {
    tables_.resize(static_cast<size_t>(componentCount_) * tableSize_);
    for (int i = 0; i < componentCount_; ++i) {
        GfxColorComp* table = tables_.data() + static_cast<size_t>(i) * tableSize_;
        for (int s = 0; s < tableSize_; ++s) {
            table[s] = doubleToColor(decodedValue(i, s));
        }
    }
}

double PdfImageColorMap::decodedValue(int i, int s) const {
    return decodeLow_[i] + static_cast<double>(s) * sampleStep_ * decodeRange_[i] / maxSample_;
}

void PdfImageColorMap::buildIndexedTables() {
    const auto& indexed = static_cast<const GfxIndexedColorSpace&>(*colorSpace_);
    // Borrowed from the object that colorSpace_ owns, so it is valid only as long as that object.
    // Once set, it makes lookUp read secondTables_.
    secondSpace_ = &indexed.getBase();
    secondComponentCount_ = secondSpace_->getComponentCount();
    GfxColorRanges low{};
    GfxColorRanges range{};
    secondSpace_->getDefaultRanges(low, range, indexed.getIndexHigh());
    const std::vector<uint8_t>& lookup = indexed.getLookup();
    const double indexHigh = indexed.getIndexHigh();
    secondTables_.resize(static_cast<size_t>(secondComponentCount_) * tableSize_);
    for (int s = 0; s < tableSize_; ++s) {
        // Limited while still a double, so that any Decode gives an index
        // inside the lookup.
        const double index = std::clamp(std::trunc(decodedValue(0, s) + 0.5), 0.0, indexHigh);
        // Entries are packed bytes: with a three-component base, index 2 starts at byte 6. The
        // lookup must hold every entry up to indexHigh.
        const uint8_t* entry = lookup.data() + static_cast<size_t>(index) * secondComponentCount_;
        for (int j = 0; j < secondComponentCount_; ++j) {
            secondEntry(j, s) = doubleToColor(entry[j] / 255.0 * range[j] + low[j]);
        }
    }
}

void PdfImageColorMap::buildSeparationTables() {
    const auto& separation = static_cast<const GfxSeparationColorSpace&>(*colorSpace_);
    secondSpace_ = &separation.getAlternate();
    secondComponentCount_ = secondSpace_->getComponentCount();
    secondTables_.resize(static_cast<size_t>(secondComponentCount_) * tableSize_);
    // The tint transform runs once per table entry, at most 256 times, instead of once per pixel.
    for (int s = 0; s < tableSize_; ++s) {
        FunctionValues in{};
        FunctionValues out{};
        in[0] = decodedValue(0, s);
        separation.getTintTransform().transform(in, out);
        for (int j = 0; j < secondComponentCount_; ++j) {
            secondEntry(j, s) = doubleToColor(out[j]);
        }
    }
}

void PdfImageColorMap::lookUp(const uint8_t* pixel, GfxColor& color) const {
    const int last = tableSize_ - 1;
    if (secondSpace_) {
        // A sample beyond the table, such as 255 in a 1-bit image, is cut to the last entry. Only
        // the first byte counts here, as the index or tint.
        const int s = std::min<int>(pixel[0], last);
        for (int j = 0; j < secondComponentCount_; ++j) {
            color.c[j] = secondTables_[static_cast<size_t>(j) * tableSize_ + s];
        }
        return;
    }
    for (int i = 0; i < componentCount_; ++i) {
        color.c[i] = tables_[static_cast<size_t>(i) * tableSize_ + std::min<int>(pixel[i], last)];
    }
}

void PdfImageColorMap::toGray(const uint8_t* pixel, GfxGray& gray) const {
    // After a failed construction the tables may be empty, so lookUp must not run.
    if (!ok_) {
        gray = 0;
        return;
    }
    GfxColor color;
    lookUp(pixel, color);
    (secondSpace_ ? secondSpace_ : colorSpace_.get())->toGray(color, gray);
}

void PdfImageColorMap::toRGB(const uint8_t* pixel, GfxRGB& rgb) const {
    if (!ok_) {
        rgb = GfxRGB{};
        return;
    }
    GfxColor color;
    // The components found are those of secondSpace_ when it is set, so the conversion has to go
    // through that same space.
    lookUp(pixel, color);
    (secondSpace_ ? secondSpace_ : colorSpace_.get())->toRGB(color, rgb);
}
