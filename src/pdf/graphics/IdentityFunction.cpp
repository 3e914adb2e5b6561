/*
 * Copies the whole input array to the output; the 0 to 1 domain set for the inputs is not applied
 * to the values.
 */
#include "pdf/graphics/IdentityFunction.h"

IdentityFunction::IdentityFunction() {
    inputCount_ = kFunctionMaxInputs;
    outputCount_ = kFunctionMaxOutputs;
    for (auto& pair : domain_) {
        pair[0] = 0.0;
        pair[1] = 1.0;
    }
}

std::unique_ptr<Function> IdentityFunction::copy() const {
    return std::make_unique<IdentityFunction>(*this);
}

void IdentityFunction::transform(const FunctionValues& in, FunctionValues& out) {
    out = in;
}
