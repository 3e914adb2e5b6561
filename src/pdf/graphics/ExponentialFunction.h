// Type 2 functions: C0 + x^N × (C1 − C0) of one input.
#pragma once

#include "pdf/graphics/Function.h"

// Function::parse makes one for FunctionType 2 and drops it unless isOk() holds. The members are
// settled during construction; transform only reads them and caches nothing.
class ExponentialFunction : public Function {
public:
    explicit ExponentialFunction(const PdfDictionaryObject& dictionary);

    std::unique_ptr<Function> copy() const override;
    FunctionType getType() const override { return FunctionType::Exponential; }
    void transform(const FunctionValues& in, FunctionValues& out) override;
    bool isOk() const override { return ok_; }

private:
    bool construct(const PdfDictionaryObject& dictionary);
    bool readC0(const PdfDictionaryObject& dictionary);
    bool readC1(const PdfDictionaryObject& dictionary);

    // Only the first outputCount_ entries of c0_ and c1_ count; the rest stay 0.
    double c0_[kFunctionMaxOutputs] = {};
    double c1_[kFunctionMaxOutputs] = {};
    double exponent_ = 1.0;
    bool ok_ = false;
};
