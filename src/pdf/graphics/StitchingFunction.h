// Type 3 functions: one input, split by Bounds among sub-functions.
#pragma once

#include <vector>

#include "pdf/graphics/Function.h"

class StitchingFunction : public Function {
public:
    // Sub-functions are parsed at depth + 1 from the same budget.
    StitchingFunction(const PdfDictionaryObject& dictionary, int depth, ParseBudget& budget);
    StitchingFunction(const StitchingFunction& other);
    StitchingFunction& operator=(const StitchingFunction&) = delete;

    std::unique_ptr<Function> copy() const override;
    FunctionType getType() const override { return FunctionType::Stitching; }
    void transform(const FunctionValues& in, FunctionValues& out) override;
    bool isOk() const override { return ok_; }

private:
    bool construct(const PdfDictionaryObject& dictionary, int depth, ParseBudget& budget);
    bool readFunctions(const PdfDictionaryObject& dictionary, int depth, ParseBudget& budget);
    bool readBounds(const PdfDictionaryObject& dictionary);
    bool readEncode(const PdfDictionaryObject& dictionary);

    std::vector<std::unique_ptr<Function>> functions_;
    std::vector<double> bounds_;  // k + 1: the domain's ends around the Bounds entries
    std::vector<double> encode_;  // 2k
    std::vector<double> scale_;   // k
    bool ok_ = false;
};
