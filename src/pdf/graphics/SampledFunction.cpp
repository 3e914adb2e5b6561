/*
 * Evaluates a function given as a table of samples by multilinear interpolation. Construction
 * reads the sizes first, since the default encoding, the corner offsets and the sample count
 * depend on them, and the samples last, scaled to 0 to 1. transform answers a repeated input from
 * its cache and otherwise calls evaluate, which finds the grid cell, blends its corners and maps
 * the result through decode_ and the range. Both write to members, the cache and interpolation_,
 * so one object serves one caller at a time.
 */
#include "pdf/graphics/SampledFunction.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"
#include "pdf/reader/Stream.h"

namespace {

// Samples of any width from 1 to 32 bits, most significant bit first, with
// no padding between them.
class SampleBitReader {
public:
    explicit SampleBitReader(Stream& stream) : stream_(stream) {}

    bool read(int bits, uint32_t& value) {
        // Fewer than 8 bits remain after a successful read, so the buffer holds at most 39.
        // Reading 12 bits from the bytes AB CD (hex) takes both, returns ABC and keeps D.
        while (bufferedBits_ < bits) {
            const int byte = stream_.readChar();
            if (byte < 0) return false;
            buffer_ = (buffer_ << 8) | static_cast<uint64_t>(byte);
            bufferedBits_ += 8;
        }
        bufferedBits_ -= bits;
        value = static_cast<uint32_t>((buffer_ >> bufferedBits_) & ((uint64_t{1} << bits) - 1));
        buffer_ &= (uint64_t{1} << bufferedBits_) - 1;
        return true;
    }

private:
    Stream& stream_;
    uint64_t buffer_ = 0;
    int bufferedBits_ = 0;
};

}  // namespace

SampledFunction::SampledFunction(const PdfObjectValue& object, const PdfDictionaryObject& dictionary,
                                 ParseBudget& budget) {
    ok_ = construct(object, dictionary, budget);
}

bool SampledFunction::construct(const PdfObjectValue& object, const PdfDictionaryObject& dictionary,
                                ParseBudget& budget) {
    if (!init(dictionary)) return false;
    if (!hasRange_) {
        reportGraphicsError("Type 0 function is missing range");
        return false;
    }
    if (inputCount_ > kMaxInputs) {
        reportGraphicsError("Sampled functions with more than {0:d} inputs are unsupported", kMaxInputs);
        return false;
    }
    if (!object.isStream()) {
        reportGraphicsError("Type 0 function isn't a stream");
        return false;
    }
    if (!readSizes(dictionary, budget) || !readBitsPerSample(dictionary) || !readEncode(dictionary) ||
        !readDecode(dictionary)) {
        return false;
    }
    computeCornerOffsets();
    readSamples(*object.streamValue());
    return true;
}

bool SampledFunction::readSizes(const PdfDictionaryObject& dictionary, ParseBudget& budget) {
    PdfObjectValue sizes;
    dictionary.valueForKey("Size", sizes);
    if (!sizes.isArray() || sizes.arrayValue()->count() != inputCount_) {
        reportGraphicsError("Function has missing or invalid size array");
        return false;
    }
    PdfObjectValue item;
    for (int i = 0; i < inputCount_; ++i) {
        sizes.arrayValue()->itemAt(i, item);
        if (!item.isInteger()) {
            reportGraphicsError("Illegal value in function size array");
            return false;
        }
        if (item.integerValue() < 1) {
            reportGraphicsError("Illegal non-positive value in function size array");
            return false;
        }
        sizes_[i] = item.integerValue();
    }
    // Checked factor by factor, so that the product can never overflow.
    const int64_t limit = std::min(kMaxSamples, budget.itemsLeft);
    // Counts single values, not grid points: sizes 16 and 16 with 3 outputs give 768.
    int64_t count = outputCount_;
    for (int i = 0; i < inputCount_ && count <= limit; ++i) count *= sizes_[i];
    if (count > limit) {
        reportGraphicsError("Sampled function is too large");
        return false;
    }
    sampleCount_ = count;
    budget.itemsLeft -= count;
    return true;
}

bool SampledFunction::readBitsPerSample(const PdfDictionaryObject& dictionary) {
    PdfObjectValue bits;
    dictionary.valueForKey("BitsPerSample", bits);
    if (!bits.isInteger() || bits.integerValue() < 1 || bits.integerValue() > 32) {
        reportGraphicsError("Function has missing or invalid BitsPerSample");
        return false;
    }
    bitsPerSample_ = bits.integerValue();
    return true;
}

bool SampledFunction::readEncode(const PdfDictionaryObject& dictionary) {
    PdfObjectValue encode;
    dictionary.valueForKey("Encode", encode);
    // An array of another length counts as absent and gives way to the default, while a bad number
    // in one of the right length fails the function.
    if (encode.isArray() && encode.arrayValue()->count() == 2 * inputCount_) {
        if (!readNumbers(*encode.arrayValue(), 2 * inputCount_, &encode_[0][0],
                         "Illegal value in function encode array")) {
            return false;
        }
    } else {
        for (int i = 0; i < inputCount_; ++i) {
            encode_[i][0] = 0.0;
            encode_[i][1] = sizes_[i] - 1;
        }
    }
    for (int i = 0; i < inputCount_; ++i) {
        // A domain of 0 to 1 over 5 samples encodes to 0 to 4 by default, a multiplier of 4: input
        // 0.3 falls at 1.2, between samples 1 and 2.
        inputMultipliers_[i] = (encode_[i][1] - encode_[i][0]) / (domain_[i][1] - domain_[i][0]);
    }
    return true;
}

bool SampledFunction::readDecode(const PdfDictionaryObject& dictionary) {
    PdfObjectValue decode;
    dictionary.valueForKey("Decode", decode);
    if (decode.isArray() && decode.arrayValue()->count() == 2 * outputCount_) {
        return readNumbers(*decode.arrayValue(), 2 * outputCount_, &decode_[0][0],
                           "Illegal value in function decode array");
    }
    // Without a Decode array of the right length, the samples spread over the range itself.
    std::copy(&range_[0][0], &range_[0][0] + 2 * kFunctionMaxOutputs, &decode_[0][0]);
    return true;
}

// Bit j of a corner number selects the upper neighbour along input j. The first input varies
// fastest: sizes 4 and 3 with 2 outputs give strides 1 and 4 and the offsets 0, 2, 8 and 10.
void SampledFunction::computeCornerOffsets() {
    const int corners = 1 << inputCount_;
    cornerOffsets_.assign(corners, 0);
    interpolation_.assign(corners, 0.0);
    for (int corner = 0; corner < corners; ++corner) {
        int stride = 1;
        int offset = 0;
        for (int j = 0; j < inputCount_; ++j) {
            // A single sample along an input has no upper neighbour.
            if (((corner >> j) & 1) != 0 && sizes_[j] > 1) offset += stride;
            stride *= sizes_[j];
        }
        cornerOffsets_[corner] = offset * outputCount_;
    }
}

void SampledFunction::readSamples(Stream& stream) {
    const double multiplier = 1.0 / (std::ldexp(1.0, bitsPerSample_) - 1.0);
    // Grown as the data arrives: memory follows what the stream holds, not
    // what its dictionary claims.
    samples_.reserve(static_cast<size_t>(std::min<int64_t>(sampleCount_, 1 << 16)));
    stream.restart();
    SampleBitReader reader(stream);
    uint32_t raw = 0;
    // Data that ends early stops the loop without failing the function, leaving samples_ shorter
    // than sampleCount_.
    for (int64_t i = 0; i < sampleCount_ && reader.read(bitsPerSample_, raw); ++i) {
        samples_.push_back(raw * multiplier);
    }
    stream.closeStream();
}

std::unique_ptr<Function> SampledFunction::copy() const {
    return std::make_unique<SampledFunction>(*this);
}

void SampledFunction::transform(const FunctionValues& in, FunctionValues& out) {
    if (cacheValid_ && std::equal(in.begin(), in.begin() + inputCount_, cacheIn_.begin())) {
        std::copy(cacheOut_.begin(), cacheOut_.begin() + outputCount_, out.begin());
        return;
    }
    evaluate(in, out);
    std::copy(in.begin(), in.begin() + inputCount_, cacheIn_.begin());
    std::copy(out.begin(), out.begin() + outputCount_, cacheOut_.begin());
    cacheValid_ = true;
}

void SampledFunction::evaluate(const FunctionValues& in, FunctionValues& out) {
    double weights[kMaxInputs];
    int64_t cell = 0;
    // Goes from the last input to the first to match the sample order: with sizes 4 and 3 and
    // lower indices 2 and 1, cell becomes 1 × 4 + 2 = 6.
    for (int i = inputCount_ - 1; i >= 0; --i) {
        double x = (in[i] - domain_[i][0]) * inputMultipliers_[i] + encode_[i][0];
        const int last = sizes_[i] - 1;
        // Written as a negation so that NaN becomes 0 too, before the cast to int, which is
        // undefined for it.
        if (!(x >= 0.0)) {
            x = 0.0;
        } else if (x > last) {
            x = last;
        }
        int lower = static_cast<int>(x);
        // At the upper end the cell moves down by one so that its upper neighbour exists: x = 4
        // among 5 samples gives lower 3 and weight 1.
        if (lower == last && last > 0) --lower;
        weights[i] = x - lower;
        cell = cell * sizes_[i] + lower;
    }
    const int64_t base = cell * outputCount_;
    const size_t corners = cornerOffsets_.size();
    for (int j = 0; j < outputCount_; ++j) {
        for (size_t corner = 0; corner < corners; ++corner) {
            interpolation_[corner] = sampleAt(base + cornerOffsets_[corner] + j);
        }
        // Each pass halves the corners by blending pairs that differ only in input i, lowest bit
        // first. A result goes to index k, never past the pair just read, so the folding works in
        // place. Samples 0.2 and 0.6 with weight 0.25 give 0.3.
        for (int i = 0, count = static_cast<int>(corners); i < inputCount_; ++i, count /= 2) {
            const double upper = weights[i];
            for (int k = 0; k < count / 2; ++k) {
                interpolation_[k] = (1.0 - upper) * interpolation_[2 * k] + upper * interpolation_[2 * k + 1];
            }
        }
        out[j] = clampToRange(j, interpolation_[0] * (decode_[j][1] - decode_[j][0]) + decode_[j][0]);
    }
}
