#include "pdf/graphics/GfxAxialShading.h"

#include <algorithm>
#include <cmath>

#include "pdf/graphics/GraphicsSupport.h"

std::unique_ptr<GfxAxialShading> GfxAxialShading::parse(const PdfDictionaryObject& dictionary) {
    std::unique_ptr<GfxAxialShading> shading(new GfxAxialShading());
    if (!readCoords(dictionary, 4, shading->coords_)) return nullptr;
    readOptionalNumbers(dictionary, "Domain", 2, shading->domain_);
    if (!shading->parseFunctions(dictionary, false)) return nullptr;
    readExtend(dictionary, shading->extendStart_, shading->extendEnd_);
    if (!shading->init(dictionary)) return nullptr;
    return shading;
}

std::unique_ptr<GfxShading> GfxAxialShading::copy() const {
    return std::make_unique<GfxAxialShading>(*this);
}

// A function's own domain may reach past the shading's, so t is held to the
// shading's domain before any function sees it.
void GfxAxialShading::colorAt(double t, GfxColor& color) const {
    const double low = std::min(domain_[0], domain_[1]);
    const double high = std::max(domain_[0], domain_[1]);
    t = std::isnan(t) ? domain_[0] : std::clamp(t, low, high);
    FunctionValues in{};
    in[0] = t;
    evaluateFunctions(in, color);
}
