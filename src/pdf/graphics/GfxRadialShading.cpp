/*
 * Builds a radial shading from its dictionary and evaluates its colour at a parameter t. Missing
 * coordinates, bad functions or a failed init() give null, and the partly built shading is freed.
 */
#include "pdf/graphics/GfxRadialShading.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/GraphicsSupport.h"

std::unique_ptr<GfxRadialShading> GfxRadialShading::parse(const PdfDictionaryObject& dictionary) {
    std::unique_ptr<GfxRadialShading> shading(new GfxRadialShading());
    if (!readCoords(dictionary, 6, shading->coords_)) return nullptr;
    readOptionalNumbers(dictionary, "Domain", 2, shading->domain_);
    if (!shading->parseFunctions(dictionary, false)) return nullptr;
    readExtend(dictionary, shading->extendStart_, shading->extendEnd_);
    if (!shading->init(dictionary)) return nullptr;
    return shading;
}

std::unique_ptr<GfxShading> GfxRadialShading::copy() const {
    return std::make_unique<GfxRadialShading>(*this);
}

void GfxRadialShading::colorAt(double t, GfxColor& color) const {
    // Domain may be given in descending order, but std::clamp needs low <= high.
    const double low = std::min(domain_[0], domain_[1]);
    const double high = std::max(domain_[0], domain_[1]);
    FunctionValues in{};
    // std::clamp would pass a NaN through, so it is replaced by the domain's first value.
    in[0] = std::isnan(t) ? domain_[0] : std::clamp(t, low, high);
    evaluateFunctions(in, color);
}
