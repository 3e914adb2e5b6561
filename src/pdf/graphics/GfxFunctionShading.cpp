/*
 * Reads a function-based shading's domain, matrix and functions, and evaluates the functions at a
 * point after holding it inside the domain.
 */
#include "pdf/graphics/GfxFunctionShading.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/GraphicsSupport.h"

std::unique_ptr<GfxFunctionShading> GfxFunctionShading::parse(const PdfDictionaryObject& dictionary) {
    // Plain new, because make_unique cannot reach the private constructor.
    std::unique_ptr<GfxFunctionShading> shading(new GfxFunctionShading());
    readOptionalNumbers(dictionary, "Domain", 4, shading->domain_);
    readOptionalNumbers(dictionary, "Matrix", 6, shading->matrix_.data());
    if (!shading->parseFunctions(dictionary, false) || !shading->init(dictionary)) return nullptr;
    return shading;
}

std::unique_ptr<GfxShading> GfxFunctionShading::copy() const {
    return std::make_unique<GfxFunctionShading>(*this);
}

void GfxFunctionShading::colorAt(double x, double y, GfxColor& color) const {
    // std::clamp needs its bounds in order, and a file may give them reversed: with bounds 1 and
    // 0, the value 2 is held to 1.
    const auto held = [](double value, double first, double second) {
        return std::isnan(value) ? std::min(first, second)
                                 : std::clamp(value, std::min(first, second), std::max(first, second));
    };
    FunctionValues in{};
    in[0] = held(x, domain_[0], domain_[1]);
    in[1] = held(y, domain_[2], domain_[3]);
    evaluateFunctions(in, color);
}
