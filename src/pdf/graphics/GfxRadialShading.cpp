#include "GfxRadialShading.h"

#include "GraphicsSupport.h"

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
