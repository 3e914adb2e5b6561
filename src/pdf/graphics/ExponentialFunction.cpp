/*
 * Builds and evaluates an exponential function of one input. The constructor runs construct, which
 * reads the domain and range, then C0, C1 and N, and leaves the verdict in ok_. The number of
 * outputs is shared between these steps: Range sets it if present, C0 confirms or sets it, and C1
 * must match it. transform relies on that count and on the arrays filled up to it.
 */
#include "pdf/graphics/ExponentialFunction.h"

#include <cmath>

#include "pdf/graphics/GraphicsSupport.h"
#include "pdf/reader/PdfArrayObject.h"
#include "pdf/reader/PdfDictionaryObject.h"

ExponentialFunction::ExponentialFunction(const PdfDictionaryObject& dictionary) {
    ok_ = construct(dictionary);
}

bool ExponentialFunction::construct(const PdfDictionaryObject& dictionary) {
    if (!init(dictionary)) return false;
    // Any count but one is turned down, 0 included, because transform reads in[0] and domain_[0]
    // alone.
    if (inputCount_ != 1) {
        reportGraphicsError("Exponential function with more than one input");
        return false;
    }
    // C0 must come first: without a Range, init leaves outputCount_ at 0 and readC0 settles the
    // count that readC1 checks.
    if (!readC0(dictionary) || !readC1(dictionary)) return false;
    PdfObjectValue exponent;
    dictionary.valueForKey("N", exponent);
    if (!exponent.isNumber()) {
        reportGraphicsError("Function has missing or invalid N");
        return false;
    }
    exponent_ = exponent.numberValue();
    return true;
}

bool ExponentialFunction::readC0(const PdfDictionaryObject& dictionary) {
    PdfObjectValue c0;
    dictionary.valueForKey("C0", c0);
    if (!c0.isArray()) {
        // The default C0 is the single value 0, so it can only serve a function whose Range, if
        // any, describes one output.
        if (hasRange_ && outputCount_ != 1) {
            reportGraphicsError("Function's C0 array is wrong length");
            return false;
        }
        outputCount_ = 1;
        c0_[0] = 0.0;
        return true;
    }
    const int count = c0.arrayValue()->count();
    if (hasRange_ && count != outputCount_) {
        reportGraphicsError("Function's C0 array is wrong length");
        return false;
    }
    // The outputs have room for 32 values only.
    if (count > kFunctionMaxOutputs) {
        reportGraphicsError("Functions with more than {0:d} outputs are unsupported", kFunctionMaxOutputs);
        return false;
    }
    outputCount_ = count;
    return readNumbers(*c0.arrayValue(), count, c0_, "Illegal value in function C0 array");
}

bool ExponentialFunction::readC1(const PdfDictionaryObject& dictionary) {
    PdfObjectValue c1;
    dictionary.valueForKey("C1", c1);
    if (!c1.isArray()) {
        // The default C1 is a single 1, so a C0 of three values needs a C1 of three values as
        // well.
        if (outputCount_ != 1) {
            reportGraphicsError("Function's C1 array is wrong length");
            return false;
        }
        c1_[0] = 1.0;
        return true;
    }
    if (c1.arrayValue()->count() != outputCount_) {
        reportGraphicsError("Function's C1 array is wrong length");
        return false;
    }
    return readNumbers(*c1.arrayValue(), outputCount_, c1_, "Illegal value in function C1 array");
}

std::unique_ptr<Function> ExponentialFunction::copy() const {
    return std::make_unique<ExponentialFunction>(*this);
}

void ExponentialFunction::transform(const FunctionValues& in, FunctionValues& out) {
    // The input is copied before any output is written, so in and out may be the same array.
    double x = in[0];
    if (x < domain_[0][0]) {
        x = domain_[0][0];
    } else if (x > domain_[0][1]) {
        x = domain_[0][1];
    }
    const double power = std::pow(x, exponent_);
    // With C0 0, C1 1 and N 2, an input of 0.5 gives a power of 0.25 and the output 0 + 0.25 × (1
    // − 0) = 0.25, then held to the range.
    for (int j = 0; j < outputCount_; ++j) out[j] = clampToRange(j, c0_[j] + power * (c1_[j] - c0_[j]));
}
