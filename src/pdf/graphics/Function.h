// PDF functions: m numbers in, n numbers out. Tint transforms of Separation
// and DeviceN spaces, shading functions and transfer functions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class PdfDictionaryObject;
class PdfObjectValue;

constexpr int kFunctionMaxInputs = 32;
constexpr int kFunctionMaxOutputs = 32;

// Inputs and outputs always have room for 32 values, so a function may read
// or write as many as it declares whatever its caller expected.
using FunctionValues = std::array<double, kFunctionMaxOutputs>;

enum class FunctionType : int {
    Identity = -1,
    Sampled = 0,
    Exponential = 2,
    Stitching = 3,
    PostScript = 4,
};

class Function {
public:
    // Beyond this nesting of stitching functions a parse gives up.
    static constexpr int kMaxDepth = 9;

    // What a parse may still build. The same sub-function may be named many
    // times in a stitching tree, and one owner may hold many functions, so
    // neither depth nor a per-function cap bounds the number of functions
    // made or the memory they take.
    struct ParseBudget {
        int functionsLeft = 1024;
        // Samples of sampled functions and code items of calculator functions.
        int64_t itemsLeft = int64_t{1} << 22;
    };

    virtual ~Function();

    // A function that constructed soundly, or null with a report. Callers
    // outside the family pass depth 0.
    static std::unique_ptr<Function> parse(const PdfObjectValue& object, int depth = 0);
    // The same, drawing on a budget that all the functions of one owner (the
    // Function array of a shading, say) share.
    static std::unique_ptr<Function> parse(const PdfObjectValue& object, ParseBudget& budget);

    virtual std::unique_ptr<Function> copy() const = 0;
    virtual FunctionType getType() const = 0;
    // Writes the n outputs; entries past n are left as they were. Never
    // fails. Not const: sampled and calculator functions cache their last
    // evaluation.
    virtual void transform(const FunctionValues& in, FunctionValues& out) = 0;
    virtual bool isOk() const = 0;

    int getInputSize() const { return inputCount_; }
    int getOutputSize() const { return outputCount_; }
    double getDomainMin(int i) const { return domain_[i][0]; }
    double getDomainMax(int i) const { return domain_[i][1]; }
    bool hasRange() const { return hasRange_; }
    double getRangeMin(int i) const { return range_[i][0]; }
    double getRangeMax(int i) const { return range_[i][1]; }

protected:
    Function() = default;
    Function(const Function&) = default;
    Function& operator=(const Function&) = default;

    static std::unique_ptr<Function> parse(const PdfObjectValue& object, int depth, ParseBudget& budget);

    // Reads Domain and Range; false with a report when they cannot be used.
    bool init(const PdfDictionaryObject& dictionary);
    // Limits x to the range of output j when the function has one.
    double clampToRange(int j, double x) const;

    int inputCount_ = 0;
    int outputCount_ = 0;
    double domain_[kFunctionMaxInputs][2] = {};
    double range_[kFunctionMaxOutputs][2] = {};
    bool hasRange_ = false;
};
