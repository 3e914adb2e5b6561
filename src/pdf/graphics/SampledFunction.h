// Type 0 functions: a table of samples over a grid of inputs, interpolated
// multilinearly.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/graphics/Function.h"

class Stream;

class SampledFunction : public Function {
public:
    static constexpr int kMaxInputs = 16;
    // Samples one function may hold: the table is read into doubles, and a
    // few bytes of a file may declare sizes whose product is enormous.
    static constexpr int64_t kMaxSamples = int64_t{1} << 22;

    SampledFunction(const PdfObjectValue& object, const PdfDictionaryObject& dictionary, ParseBudget& budget);

    std::unique_ptr<Function> copy() const override;
    FunctionType getType() const override { return FunctionType::Sampled; }
    void transform(const FunctionValues& in, FunctionValues& out) override;
    bool isOk() const override { return ok_; }

private:
    bool construct(const PdfObjectValue& object, const PdfDictionaryObject& dictionary, ParseBudget& budget);
    bool readSizes(const PdfDictionaryObject& dictionary, ParseBudget& budget);
    bool readBitsPerSample(const PdfDictionaryObject& dictionary);
    bool readEncode(const PdfDictionaryObject& dictionary);
    bool readDecode(const PdfDictionaryObject& dictionary);
    void computeCornerOffsets();
    void readSamples(Stream& stream);
    void evaluate(const FunctionValues& in, FunctionValues& out);
    // A sample the stream did not supply counts as 0.
    double sampleAt(int64_t index) const {
        return index < static_cast<int64_t>(samples_.size()) ? samples_[index] : 0.0;
    }

    int sizes_[kMaxInputs] = {};
    double encode_[kMaxInputs][2] = {};
    double decode_[kFunctionMaxOutputs][2] = {};
    double inputMultipliers_[kMaxInputs] = {};
    int bitsPerSample_ = 0;
    int64_t sampleCount_ = 0;
    std::vector<int> cornerOffsets_;  // 2^m, one per corner of the interpolation cube
    std::vector<double> samples_;     // normalised to 0..1; fewer than sampleCount_ for a short stream
    std::vector<double> interpolation_;
    bool cacheValid_ = false;
    FunctionValues cacheIn_{};
    FunctionValues cacheOut_{};
    bool ok_ = false;
};
