// The function named "Identity": its 32 inputs are its outputs.
#pragma once

#include "pdf/graphics/Function.h"

class IdentityFunction : public Function {
public:
    IdentityFunction();

    std::unique_ptr<Function> copy() const override;
    FunctionType getType() const override { return FunctionType::Identity; }
    void transform(const FunctionValues& in, FunctionValues& out) override;
    bool isOk() const override { return true; }
};
